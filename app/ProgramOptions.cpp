#include "ProgramOptions.h"

#include <string_view>

namespace {

constexpr char helpText[] =
  "Usage: vantler [--fresh]\n"
  "       vantler --help | --version\n"
  "Live charts of system measurements, from the monitor add-ons beside the program.\n"
  "\n"
  "  --fresh    start with the empty window; the saved session stays as it is\n"
  "             until the program quits and saves the session it then shows\n"
  "  --help     print this text\n"
  "  --version  print the program's name and version\n"
  "\n"
  "When the program quits it saves the window's size and its charts, in order, to\n"
  "$XDG_STATE_HOME/vantler/session (~/.local/state/vantler/session when\n"
  "XDG_STATE_HOME is unset), and shows them again at the next start.\n"
  "See vantler(1).\n";

} // namespace

ProgramOptions::ProgramOptions(int argc, const char* const* argv)
{
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      request = Request::Help;
      return;
    }
    if (argument == "--version") {
      request = Request::Version;
      return;
    }
    if (argument == "--fresh") {
      fresh = true;
      continue;
    }
    request = Request::Refuse;
    refusal = "unknown argument '" + std::string(argument) + "'";
    return;
  }
}

const char* ProgramOptions::HelpText()
{
  return helpText;
}
