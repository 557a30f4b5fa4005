// The command line: the options, in any order, and what is refused; and the
// add-on folders of a user's program when it names no add-on file.

#include <ProgramOptions.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScopedVariable.h"
#include "VantlerSettings.h"

namespace {

// Puts a program name in front as argv[0], so the callers list just what follows it. Unlike main's
// argv, this array has no null pointer after the last argument, so the count alone bounds it. The
// array itself is gone once Parse returns; the strings are literals and remain.
ProgramOptions Parse(const std::vector<const char*>& arguments)
{
  std::vector<const char*> argv = {"vantler"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ProgramOptions(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(ProgramOptionsTest, EachArgumentIsAnOptionOrTheLineIsRefused)
{
  using Request = ProgramOptions::Request;
  // Relative files are expected joined to this folder as text, with nothing folded: "b/../Three"
  // gives here + "/b/../Three", not here + "/Three".
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<const char*> arguments;
    Request request;
    // The defaults let a case stop at the last field that matters to it; a bare {{}, Request::Run}
    // expects no fresh start and no refusal.
    bool fresh = false;
    std::string refusal = "";
    std::vector<std::string> files = {};
  };
  const std::string needsFile = "--add-on needs the add-on file to load";
  // The first --help or --version decides, so "--version --help" is Version. What came before the
  // deciding or refused argument still counts: "--fresh file" is refused with Fresh() true.
  const std::vector<Case> cases = {
    {{}, Request::Run},
    {{"--fresh"}, Request::Run, true},
    {{"--fresh", "--fresh"}, Request::Run, true},
    {{"--help"}, Request::Help},
    {{"--fresh", "--help"}, Request::Help, true},
    {{"--version", "--help"}, Request::Version},
    {{"--frsh"}, Request::Refuse, false, "unknown argument '--frsh'"},
    {{"--fresh", "file"}, Request::Refuse, true, "unknown argument 'file'"},
    {{"-fresh"}, Request::Refuse, false, "unknown argument '-fresh'"},
    {{""}, Request::Refuse, false, "unknown argument ''"},
    // Files in order, relative ones from the folder the program starts in,
    // and a bare name is not one of the add-on folder's.
    {{"--add-on", "/a/One", "--fresh", "--add-on=Two", "--add-on", "b/../Three"}, Request::Run,
     true, "", {"/a/One", here + "/Two", here + "/b/../Three"}},
    {{"--add-on=/a/One", "--add-on", "/a/One"}, Request::Run, false, "", {"/a/One", "/a/One"}},
    {{"--add-on", "/a/One", "--help"}, Request::Help},
    {{"--add-on"}, Request::Refuse, false, needsFile},
    {{"--add-on="}, Request::Refuse, false, needsFile},
    {{"--add-on", ""}, Request::Refuse, false, needsFile},
    {{"--add-ons=/a/One"}, Request::Refuse, false, "unknown argument '--add-ons=/a/One'"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* argument : c.arguments)
      line += std::string(" ") + argument;
    SCOPED_TRACE("vantler" + line);
    const ProgramOptions options = Parse(c.arguments);
    EXPECT_EQ(options.What(), c.request);
    EXPECT_EQ(options.Fresh(), c.fresh);
    EXPECT_EQ(options.Refusal(), c.refusal);
    // A Run case without files leaves its places unchecked here, because the folders then depend
    // on the environment, which FoldersOfAUsersProgram sets for itself.
    if (c.request == Request::Run && !c.files.empty()) {
      EXPECT_EQ(options.Places().files, c.files);
      EXPECT_TRUE(options.Places().folders.empty()) << "files named, no folder";
    }
  }
  // The help names the options, the machine's add-on folder and the file.
  const std::string help = ProgramOptions::HelpText();
  for (const char* text : {"--fresh", "--add-on FILE", LocalAddOnFolder, "$XDG_STATE_HOME/vantler/session"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(ProgramOptionsTest, FoldersOfAUsersProgram)
{
  // An empty optional stands for an unset variable, which is a different input from one set to "".
  struct Case {
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    std::vector<std::string> folders;
  };
  const std::string local = LocalAddOnFolder;
  // The machine's folder comes first in each row, whatever the variables hold. The user's folder
  // follows if one can be found: a relative "data" is passed over, and "/home/u" yields
  // "/home/u/.local/share/vantler/add-ons".
  const Case cases[] = {
    {"/data", "/home/u", {local, "/data/vantler/add-ons"}},
    {std::nullopt, "/home/u", {local, "/home/u/.local/share/vantler/add-ons"}},
    // Empty and relative values are to be ignored.
    {"", "/home/u", {local, "/home/u/.local/share/vantler/add-ons"}},
    {"data", "/home/u", {local, "/home/u/.local/share/vantler/add-ons"}},
    {"/data", std::nullopt, {local, "/data/vantler/add-ons"}},
    {std::nullopt, std::nullopt, {local}},
    {std::nullopt, "", {local}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_DATA_HOME " + c.dataHome.value_or("unset") + ", HOME " +
                 c.home.value_or("unset"));
    // Both variables must be in place before Parse and stay until the folders are compared, so the
    // result holds whether the environment is read by the constructor or by Places().
    const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
    const ScopedVariable home("HOME", c.home);
    // An argument that names no add-on file, so the folders come into play.
    const ProgramOptions options = Parse({"--fresh"});
    EXPECT_EQ(options.What(), ProgramOptions::Request::Run);
    EXPECT_TRUE(options.Places().files.empty());
    EXPECT_EQ(options.Places().folders, c.folders);
  }
}
