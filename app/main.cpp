// The program: the application, its loop, and nothing else. The
// application object lives to the end of the process.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>

#include <QuitSignals.h>

#include "ProgramOptions.h"
#include "SessionFile.h"
#include "TarvoApp.h"
#include "VantlerSettings.h"

namespace {

// Standard input, output and error closed by whoever started the program
// open on /dev/null, before anything else opens a file: otherwise the next
// file opened (the display connection, say) would become one of them, and
// the trace or an add-on's output would be written into it.
void OpenMissingStandardFiles()
{
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1 && open("/dev/null", O_RDWR) == -1)
      return;
  }
}

} // namespace

int main(int argc, char** argv)
{
  const ProgramOptions options(argc, argv);
  switch (options.What()) {
  case ProgramOptions::Request::Help:
    std::cout << ProgramOptions::HelpText();
    return 0;
  case ProgramOptions::Request::Version:
    std::cout << "Vantler " << ProgramVersion << "\n";
    return 0;
  case ProgramOptions::Request::Refuse:
    std::cerr << "vantler: " << options.Refusal() << "; see vantler --help\n";
    return 2;
  case ProgramOptions::Request::Run:
    break;
  }

  OpenMissingStandardFiles();
  // Each trace line reaches a file or a pipe as it is written, not when a
  // later line happens to flush it; a reader that goes away ends the trace
  // (the writes fail), not the program.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::signal(SIGPIPE, SIG_IGN);
  // One allocation arena for all threads: each window thread would
  // otherwise get an arena of its own, a few hundred kilobytes of pages
  // for the little it allocates outside its pulses. Set before any
  // thread starts; if it fails, threads simply get their own arenas.
  mallopt(M_ARENA_MAX, 1);
  // Before any thread starts, so that every thread has them blocked.
  (void)quit_on_signals();
  std::cout << "main()" << std::endl;
  // Trying add-ons (--add-on) leaves the saved session alone, neither
  // restored nor replaced, so that the next ordinary start shows the
  // user's charts as they were left.
  const bool tryingAddOns = !options.Places().files.empty();
  auto* app = new TarvoApp(tryingAddOns ? std::nullopt : std::optional(SessionFile::ForUser()),
                           options.Fresh() ? SessionStart::Fresh : SessionStart::Saved,
                           options.Places());
  app->Run();
  std::cout << "main() done" << std::endl;
  return 0;
}
