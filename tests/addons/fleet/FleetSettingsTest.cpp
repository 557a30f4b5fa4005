#include <FleetSettings.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

// A folder of the test's own, gone with it.
class Folder {
public:
  Folder()
  {
    char name[] = "/tmp/fleet-settings-XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string Write(const std::string& leaf, const std::string& text) const
  {
    std::ofstream(path + "/" + leaf) << text;
    return path + "/" + leaf;
  }
  std::string path;
};

} // namespace

TEST(FleetSettings, ReadsTheServerAndTheToken)
{
  Folder folder;
  folder.Write("token", "s3cr3t-t0ken\n");
  folder.Write("broken-token", "one\ntwo\n");
  folder.Write("empty-token", "\n");
  struct Case {
    const char* what;
    std::string text;
    std::string url;
    std::string shown;
    std::string authorization;
    std::string problem;
  } cases[] = {
    {"nothing", "", "http://127.0.0.1:9090", "http://127.0.0.1:9090", "", ""},
    {"a server", "url = http://prom.example:9090\n", "http://prom.example:9090",
     "http://prom.example:9090", "", ""},
    {"comments, blanks, no spaces", "# where\n\n  url=https://prom.example/metrics/  \n",
     "https://prom.example/metrics", "https://prom.example/metrics", "", ""},
    {"a user and password", "url = http://me:pass@prom.example:9090", "http://me:pass@prom.example:9090",
     "http://prom.example:9090", "", ""},
    {"a token beside the settings", "url = http://a:1\nbearer_token_file = token", "http://a:1",
     "http://a:1", "Authorization: Bearer s3cr3t-t0ken", ""},
    {"a token by its path", "bearer_token_file = " + folder.path + "/token", "http://127.0.0.1:9090",
     "http://127.0.0.1:9090", "Authorization: Bearer s3cr3t-t0ken", ""},
    {"no token file", "bearer_token_file = missing", "", "", "",
     "line 1: the bearer token file " + folder.path + "/missing cannot be read"},
    {"a token on two lines", "bearer_token_file = broken-token", "", "", "",
     "line 1: the bearer token file " + folder.path + "/broken-token holds no token on one line"},
    {"an empty token", "bearer_token_file = empty-token", "", "", "",
     "line 1: the bearer token file " + folder.path + "/empty-token holds no token on one line"},
    {"a file address", "url = file:///etc/passwd", "", "", "", "line 1: the url is neither http nor https"},
    {"no address", "url = ::", "", "", "", "line 1: the url is no address"},
    {"a query", "url = http://a:1/?x=1", "", "", "", "line 1: the url has a query or fragment"},
    {"a misspelt name", "\nulr = http://a:1", "", "", "", "line 2: unknown setting 'ulr'"},
    {"no value", "url =", "", "", "", "line 1: not a 'name = value' line"},
    {"no equals sign", "url http://a:1", "", "", "", "line 1: not a 'name = value' line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FleetSettings settings = ParseFleetSettings(c.text, folder.path);
    EXPECT_EQ(settings.problem, c.problem);
    if (!c.problem.empty())
      continue;
    EXPECT_EQ(settings.url, c.url);
    EXPECT_EQ(settings.shownUrl, c.shown);
    EXPECT_EQ(settings.authorization, c.authorization);
  }
}

TEST(FleetSettings, ReadsTheSelectorTheSignInAndTheAuthorities)
{
  Folder folder;
  folder.Write("password", " pass word \n");
  folder.Write("token", "t0ken\n");
  folder.Write("ca.pem", "certificates\n");
  struct Case {
    const char* what;
    std::string text;
    std::string selector;
    std::string username;
    std::string password;
    std::string caFile;
    std::string problem;
  } cases[] = {
    {"a selector", R"(match = { job = "node" , env=~'prod|test', rack!="a\"}"  ,})", R"(job="node",env=~'prod|test',rack!="a\"}")", "", "", "", ""},
    {"an empty selector", "match = {}", "", "", "", "", ""},
    {"a user and password", "username = me\npassword_file = password", "", "me", "pass word", "", ""},
    {"a user alone", "username = me", "", "me", "", "", ""},
    {"authorities beside the settings", "ca_file = ca.pem", "", "", "", folder.path + "/ca.pem", ""},
    {"no authorities", "ca_file = /nowhere/ca.pem", "", "", "", "", "line 1: the ca_file /nowhere/ca.pem cannot be read"},
    {"no password file", "username = me\npassword_file = missing", "", "", "", "",
     "line 2: the password file " + folder.path + "/missing cannot be read"},
    {"a password without a user", "password_file = password", "", "", "", "", "a password_file needs a username"},
    {"a token and a user", "bearer_token_file = token\nusername = me", "", "", "", "",
     "a bearer token and a username cannot both be set"},
    {"a colon in the user", "username = me:you", "", "", "", "", "line 1: the username holds a colon or a control character"},
  };
  const std::string refused = R"(match takes a label selector such as {job="node"})";
  const char* const notSelectors[] = {
    R"(job="node")", R"({job="node"} or up)", R"({job="node"}})", R"({job="node")", R"({job=node})",
    R"({job=="node"})", R"({job="node" env="prod"})", R"({1job="node"})", R"({__name__="up"})",
    R"({job="no\"})", R"({job="a"} + {job="b"})", "{job=\"a\tb\"}", R"({job=~"a",,})", "{,}",
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FleetSettings settings = ParseFleetSettings(c.text, folder.path);
    EXPECT_EQ(settings.problem, c.problem);
    if (!c.problem.empty())
      continue;
    EXPECT_EQ(settings.selector, c.selector);
    EXPECT_EQ(settings.username, c.username);
    EXPECT_EQ(settings.password, c.password);
    EXPECT_EQ(settings.caFile, c.caFile);
  }
  for (const char* text : notSelectors) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseLabelSelector(text), std::nullopt);
    EXPECT_EQ(ParseFleetSettings(std::string("\nmatch = ") + text, folder.path).problem,
              "line 2: " + refused);
  }
}

TEST(FleetSettings, AFifoInPlaceOfAFileIsRefusedWithoutAWait)
{
  Folder folder;
  ASSERT_EQ(mkfifo((folder.path + "/fifo").c_str(), 0600), 0);
  const std::string fifo = folder.path + "/fifo";
  const struct {
    const char* key;
    std::string problem;
  } cases[] = {
    {"bearer_token_file", "line 1: the bearer token file " + fifo + " cannot be read"},
    {"password_file", "line 1: the password file " + fifo + " cannot be read"},
    {"ca_file", "line 1: the ca_file " + fifo + " cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ParseFleetSettings(std::string(c.key) + " = fifo\nusername = me", folder.path).problem,
              c.problem);
  }
  std::filesystem::create_directories(folder.path + "/config/vantler");
  ASSERT_EQ(mkfifo((folder.path + "/config/vantler/fleet.conf").c_str(), 0600), 0);
  setenv("XDG_CONFIG_HOME", (folder.path + "/config").c_str(), 1);
  EXPECT_EQ(LoadFleetSettings().problem, folder.path + "/config/vantler/fleet.conf cannot be read");
}

TEST(FleetSettings, ComeFromTheConfigFolder)
{
  Folder folder;
  std::filesystem::create_directories(folder.path + "/config/vantler");
  folder.Write("config/vantler/fleet.conf", "url = http://from-config:9090\n");
  setenv("XDG_CONFIG_HOME", (folder.path + "/config").c_str(), 1);
  EXPECT_EQ(FleetSettingsPath(), folder.path + "/config/vantler/fleet.conf");
  EXPECT_EQ(LoadFleetSettings().url, "http://from-config:9090");

  // A relative folder counts as none: HOME's .config is next.
  setenv("XDG_CONFIG_HOME", "config", 1);
  setenv("HOME", folder.path.c_str(), 1);
  EXPECT_EQ(FleetSettingsPath(), folder.path + "/.config/vantler/fleet.conf");
  EXPECT_EQ(LoadFleetSettings().url, "http://127.0.0.1:9090");
  EXPECT_TRUE(LoadFleetSettings().Usable());

  // A problem names the file.
  std::filesystem::create_directories(folder.path + "/.config/vantler");
  folder.Write(".config/vantler/fleet.conf", "port = 9090\n");
  EXPECT_EQ(LoadFleetSettings().problem,
            folder.path + "/.config/vantler/fleet.conf: line 1: unknown setting 'port'");
}
