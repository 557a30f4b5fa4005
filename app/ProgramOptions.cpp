#include "ProgramOptions.h"

#include <filesystem>
#include <string_view>
#include <system_error>

const char ProgramOptions::usage[] =
  "Usage: vantler [--add-on FILE]...\n"
  "       vantler --help | --version\n"
  "Live scrolling charts of system measurements; see vantler(1).\n"
  "\n"
  "  --add-on FILE  load the add-on FILE, and no add-on folder; may be given\n"
  "                 more than once\n"
  "  --help         show this help and exit\n"
  "  --version      show the version and exit\n";

namespace {

constexpr std::string_view addOnOption = "--add-on";

// The file as the program will load it later, whatever folder it is in
// then: absolute, and never a bare name, which the loader would look up in
// the add-on folder instead.
std::string AbsoluteFile(std::string_view file)
{
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return error ? std::string(file) : absolute.string();
}

} // namespace

ProgramOptions ProgramOptions::Parse(int argc, const char* const* argv)
{
  ProgramOptions options;
  const auto refuse = [&](std::string problem) {
    options.action = Action::Refuse;
    options.problem = std::move(problem);
    return options;
  };
  for (int at = 1; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (argument == "--help" || argument == "--version") {
      options.action = argument == "--help" ? Action::ShowHelp : Action::ShowVersion;
      return options;
    }
    std::string_view file;
    if (argument == addOnOption) {
      if (++at == argc)
        return refuse("--add-on needs the add-on file to load");
      file = argv[at];
    } else if (argument.starts_with(addOnOption) && argument[addOnOption.size()] == '=') {
      file = argument.substr(addOnOption.size() + 1);
    } else {
      return refuse("unknown argument \"" + std::string(argument) + "\"");
    }
    if (file.empty())
      return refuse("--add-on needs the add-on file to load");
    options.addOnPlaces.files.push_back(AbsoluteFile(file));
  }
  if (options.addOnPlaces.files.empty())
    options.addOnPlaces = AddOnPlaces::ForUser();
  return options;
}
