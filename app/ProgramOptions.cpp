/*
 * Reads the arguments from left to right into one request, and for a run also into the fresh flag
 * and the places to look for add-ons. Help, version and a refusal end the reading at once, so the
 * first of them decides and later arguments are not looked at. Only a command line read to its end
 * without naming a file gets the user's folders.
 */
#include "ProgramOptions.h"

#include "VantlerSettings.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// Before and after the machine's add-on folder, which the build chooses.
constexpr char helpHead[] =
  "Usage: vantler [--fresh] [--add-on FILE]...\n"
  "       vantler --help | --version\n"
  "Live charts of system measurements, from the monitor add-ons beside the program,\n"
  "in ";
constexpr char helpTail[] =
  " and in $XDG_DATA_HOME/vantler/add-ons.\n"
  "\n"
  "  --add-on FILE  load the add-on FILE, and no add-on folder, to try it; may be\n"
  "                 given more than once; the saved session is left alone\n"
  "  --fresh        start with the empty window; the saved session stays as it is\n"
  "                 until the program quits and saves the session it then shows\n"
  "  --help         print this text\n"
  "  --version      print the program's name and version\n"
  "\n"
  "When the program quits it saves the window's size and its charts, in order, to\n"
  "$XDG_STATE_HOME/vantler/session (~/.local/state/vantler/session when\n"
  "XDG_STATE_HOME is unset), and shows them again at the next start.\n"
  "See vantler(1).\n";

constexpr std::string_view addOnOption = "--add-on";

// The file as the program will load it later, whatever folder it is in
// then: absolute, and never a bare name, which the loader would look up in
// the add-on folder instead.
std::string AbsoluteFile(std::string_view file)
{
  // With an error code the call reports failure here instead of throwing; the name is then kept as
  // it was given.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return error ? std::string(file) : absolute.string();
}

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
    std::string_view file;
    if (argument == addOnOption) {
      // The option takes the next argument whatever it looks like, so "--add-on --fresh" names a
      // file called --fresh. As the last argument it has nothing to take.
      if (++i == argc) {
        Refuse("--add-on needs the add-on file to load");
        return;
      }
      file = argv[i];
    } else if (argument.starts_with(addOnOption) && argument[addOnOption.size()] == '=') {
      // The bare option was taken above, so an argument with this prefix is longer and the index
      // stays inside it. "--add-ons" has an s there, not an equals sign, and is refused as
      // unknown.
      file = argument.substr(addOnOption.size() + 1);
    } else {
      Refuse("unknown argument '" + std::string(argument) + "'");
      return;
    }
    if (file.empty()) {
      Refuse("--add-on needs the add-on file to load");
      return;
    }
    places.files.push_back(AbsoluteFile(file));
  }
  if (places.files.empty())
    places = AddOnPlaces::ForUser();
}

void ProgramOptions::Refuse(std::string why)
{
  request = Request::Refuse;
  refusal = std::move(why);
}

const char* ProgramOptions::HelpText()
{
  // Joined on the first call and kept until the program ends, so the returned pointer stays valid.
  static const std::string text = helpHead + std::string(LocalAddOnFolder) + helpTail;
  return text.c_str();
}
