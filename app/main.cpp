// The program: the application, its loop, and nothing else. The
// application object lives to the end of the process.

#include <malloc.h>

#include <iostream>

#include "TarvoApp.h"

int main()
{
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
