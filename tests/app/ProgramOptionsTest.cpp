// The command line: which action it asks for, which add-on files, and the
// folders of a user's program when it names none.

#include <ProgramOptions.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "VantlerSettings.h"

namespace {

using Action = ProgramOptions::Action;

ProgramOptions Parse(std::vector<const char*> arguments)
{
  arguments.insert(arguments.begin(), "vantler");
  return ProgramOptions::Parse(static_cast<int>(arguments.size()), arguments.data());
}

// Sets or unsets an environment variable for the life of the object.
class ScopedVariable {
public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name(name)
  {
    if (const char* old = std::getenv(name))
      saved = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable()
  {
    if (saved)
      setenv(name, saved->c_str(), 1);
    else
      unsetenv(name);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
  const char* name;
  std::optional<std::string> saved;
};

TEST(ProgramOptionsTest, Arguments)
{
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<const char*> arguments;
    Action action;
    std::vector<std::string> files;
    std::string problem = "";
  };
  const Case cases[] = {
    {{"--help"}, Action::ShowHelp, {}},
    {{"--version", "--bogus"}, Action::ShowVersion, {}},
    {{"--add-on", "/a/One", "--help"}, Action::ShowHelp, {}},
    // Relative files are taken from the folder the program starts in, and
    // a bare name is not one of the add-on folder's.
    {{"--add-on", "/a/One", "--add-on=Two", "--add-on", "b/../Three"}, Action::Run,
     {"/a/One", here + "/Two", here + "/b/../Three"}},
    {{"--add-on=/a/One", "--add-on", "/a/One"}, Action::Run, {"/a/One", "/a/One"}},
    {{"--add-on"}, Action::Refuse, {}, "--add-on needs the add-on file to load"},
    {{"--add-on="}, Action::Refuse, {}, "--add-on needs the add-on file to load"},
    {{"--add-on", ""}, Action::Refuse, {}, "--add-on needs the add-on file to load"},
    {{"--add-ons=/a/One"}, Action::Refuse, {}, "unknown argument \"--add-ons=/a/One\""},
    {{"/a/One"}, Action::Refuse, {}, "unknown argument \"/a/One\""},
    {{"--bogus", "--help"}, Action::Refuse, {}, "unknown argument \"--bogus\""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* argument : c.arguments)
      line += std::string(argument) + " ";
    SCOPED_TRACE(line);
    const ProgramOptions options = Parse(c.arguments);
    EXPECT_EQ(options.action, c.action);
    if (c.action == Action::Run) {
      EXPECT_EQ(options.addOnPlaces.files, c.files);
      EXPECT_TRUE(options.addOnPlaces.folders.empty()) << "files named, no folder";
    }
    EXPECT_EQ(options.problem, c.problem);
  }
}

TEST(ProgramOptionsTest, FoldersOfAUsersProgram)
{
  struct Case {
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    std::vector<std::string> folders;
  };
  const std::string local = LocalAddOnFolder;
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
    const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
    const ScopedVariable home("HOME", c.home);
    const ProgramOptions options = Parse({});
    EXPECT_EQ(options.action, Action::Run);
    EXPECT_TRUE(options.addOnPlaces.files.empty());
    EXPECT_EQ(options.addOnPlaces.folders, c.folders);
  }
}

} // namespace
