// The program: the application, its loop, and nothing else. The
// application object lives to the end of the process.

#include <malloc.h>

#include <cstring>
#include <iostream>

#include "TarvoApp.h"
#include "VantlerSettings.h"

int main(int argc, char** argv)
{
  // What every installed program answers; any other argument is ignored,
  // as the program takes none.
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << "Usage: vantler (live charts of system measurements; see vantler(1))\n";
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "Vantler " << ProgramVersion << "\n";
    return 0;
  }

  // One allocation arena for all threads: each window thread would
  // otherwise get an arena of its own, a few hundred kilobytes of pages
  // for the little it allocates outside its pulses. Set before any
  // thread starts; if it fails, threads simply get their own arenas.
  mallopt(M_ARENA_MAX, 1);
  std::cout << "main()" << std::endl;
  auto* app = new TarvoApp;
  app->Run();
  std::cout << "main() done" << std::endl;
  return 0;
}
