// The command line: the options, in any order, and what is refused.

#include <ProgramOptions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProgramOptionsTest, EachArgumentIsAnOptionOrTheLineIsRefused)
{
  using Request = ProgramOptions::Request;
  struct Case {
    std::vector<const char*> arguments;
    Request request;
    bool fresh = false;
    std::string refusal = "";
  };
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
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"vantler"};
    std::string line;
    for (const char* argument : c.arguments) {
      argv.push_back(argument);
      line += std::string(" ") + argument;
    }
    SCOPED_TRACE("vantler" + line);
    const ProgramOptions options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.What(), c.request);
    EXPECT_EQ(options.Fresh(), c.fresh);
    EXPECT_EQ(options.Refusal(), c.refusal);
  }
  // The help names the option and the file.
  const std::string help = ProgramOptions::HelpText();
  EXPECT_NE(help.find("--fresh"), std::string::npos);
  EXPECT_NE(help.find("$XDG_STATE_HOME/vantler/session"), std::string::npos);
}
