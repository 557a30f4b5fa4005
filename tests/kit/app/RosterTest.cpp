// The roster against desktops of the test's own: desktop entries and a
// mimeapps.list in private XDG folders, with fake handlers that write their
// arguments to a file. The desktop's choices are read once per process, so
// each desktop is tried by a child run of this program.

#include <Roster.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Path.h>

namespace fs = std::filesystem;

namespace {

// A desktop of its own in a scratch folder: bin/ holds the handlers, each
// writing its process id to out/<name>.pid and then its arguments, one a
// line, to out/<name>.
class Desk {
public:
  Desk()
  {
    char name[] = "/tmp/vantler-roster-XXXXXX";
    root = mkdtemp(name) != nullptr ? fs::path(name) : fs::path();
    for (const char* folder : {"bin", "out", "data/applications", "config", "system"})
      fs::create_directories(root / folder);
  }
  ~Desk() { fs::remove_all(root); }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // A handler script bin/<program> and its entry <id>.desktop whose Exec is
  // exec followed by the field code.
  void Handler(const std::string& id, const std::string& program, const std::string& exec,
               const std::string& field = "%u")
  {
    const fs::path script = root / "bin" / program;
    std::ofstream(script) << "#!/bin/sh\necho $$ > " << (root / "out" / program) << ".pid\n"
                          << "printf '%s\\n' \"$@\" > " << (root / "out" / program)
                          << ".part && mv " << (root / "out" / program) << ".part "
                          << (root / "out" / program) << "\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(root / "data/applications" / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Display " << id << "\nExec=" << exec << " "
        << field << "\n";
  }
  // type=id lines of [Default Applications].
  void Defaults(const std::vector<std::pair<std::string, std::string>>& defaults)
  {
    std::ofstream list(root / "config/mimeapps.list");
    list << "[Default Applications]\n";
    for (const auto& [type, id] : defaults)
      list << type << "=" << id << ".desktop\n";
  }

  // Runs the child test named test with this desktop and bin/ first on the
  // PATH; "" when it passed, its output otherwise.
  std::string RunChild(const std::string& test) const
  {
    const std::string command =
        "env -u XDG_CURRENT_DESKTOP XDG_DATA_HOME=" + (root / "data").string() +
        " XDG_CONFIG_HOME=" + (root / "config").string() +
        " XDG_DATA_DIRS=" + (root / "system").string() +
        " XDG_CONFIG_DIRS=" + (root / "system").string() + " VANTLER_TEST_DESK=" + root.string() +
        " PATH=" + (root / "bin").string() + ":/usr/bin:/bin " +
        fs::read_symlink("/proc/self/exe").string() +
        " --gtest_also_run_disabled_tests --gtest_filter=RosterChild.DISABLED_" + test + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
      return "popen failed";
    std::string output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, got);
    return pclose(pipe) == 0 ? "" : output;
  }

  fs::path root;
};

fs::path ChildDesk()
{
  const char* root = std::getenv("VANTLER_TEST_DESK");
  return root != nullptr ? fs::path(root) : fs::path();
}

// What the handler program wrote, once it has; "" after five seconds.
std::string WaitForOutput(const std::string& program)
{
  const fs::path file = ChildDesk() / "out" / program;
  for (int i = 0; i < 500 && !fs::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// This process's children and their states ("Z" for a zombie).
std::vector<std::string> Children()
{
  std::vector<std::string> children;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    // pid (comm) state ppid ...: comm may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == self)
      children.push_back(entry.path().filename().string() + " " + state);
  }
  return children;
}

std::string Leaf(const entry_ref& ref)
{
  return ref.name;
}

std::string PathOf(const entry_ref& ref)
{
  BEntry entry(&ref);
  BPath path;
  if (entry.GetPath(&path) != B_OK)
    return "";
  return path.Path();
}

TEST(Roster, EveryKindOfLinkToItsSchemesHandler)
{
  Desk desk;
  desk.Handler("browser-entry", "fake-browser", (desk.root / "bin/fake-browser").string());
  // Named by its bare name: found on the PATH.
  desk.Handler("mailer-entry", "fake-mailer", "fake-mailer");
  // Takes file names only, so it cannot be given a link.
  desk.Handler("files-entry", "fake-files", (desk.root / "bin/fake-files").string(), "%f");
  desk.Defaults({{"x-scheme-handler/http", "browser-entry"},
                 {"text/html", "files-entry"},
                 {"x-scheme-handler/mailto", "mailer-entry"},
                 {"x-scheme-handler/ftp", "files-entry"}});
  EXPECT_EQ(desk.RunChild("EveryHandler"), "");
}

TEST(RosterChild, DISABLED_EveryHandler)
{
  const fs::path desk = ChildDesk();
  entry_ref ref;
  ASSERT_EQ(be_roster->FindApp("text/html", &ref), B_OK);
  EXPECT_EQ(Leaf(ref), "fake-browser");
  EXPECT_EQ(PathOf(ref), (desk / "bin/fake-browser").string());
  ASSERT_EQ(be_roster->FindApp("text/x-email", &ref), B_OK);
  EXPECT_EQ(PathOf(ref), (desk / "bin/fake-mailer").string());
  EXPECT_EQ(be_roster->FindApp("x-scheme-handler/ftp", &ref),
            B_LAUNCH_FAILED_NO_PREFERRED_APP);
  EXPECT_EQ(be_roster->FindApp("text/html", nullptr), B_BAD_VALUE);
  EXPECT_EQ(be_roster->FindApp(nullptr, &ref), B_BAD_VALUE);

  // The link arrives whole as one argument, and no shell sees it.
  const std::string link = "http://example.com/a b;touch " + (desk / "out/touched").string() +
                           " $(touch " + (desk / "out/substituted").string() + ")'\"";
  const char* args[] = {link.c_str()};
  team_id team = -1;
  ASSERT_EQ(be_roster->Launch("text/html", 1, args, &team), B_OK);
  EXPECT_GT(team, 0);
  EXPECT_EQ(WaitForOutput("fake-browser"), link + "\n");
  // The id given is the handler's own.
  EXPECT_EQ(WaitForOutput("fake-browser.pid"), std::to_string(team) + "\n");
  EXPECT_FALSE(fs::exists(desk / "out/touched"));
  EXPECT_FALSE(fs::exists(desk / "out/substituted"));

  const char* mail[] = {"mailto:someone@example.org"};
  EXPECT_EQ(be_roster->Launch("text/x-email", 1, mail), B_OK);
  EXPECT_EQ(WaitForOutput("fake-mailer"), "mailto:someone@example.org\n");

  const char* ftp[] = {"ftp://example.org/"};
  EXPECT_EQ(be_roster->Launch("x-scheme-handler/ftp", 1, ftp),
            B_LAUNCH_FAILED_NO_PREFERRED_APP);
  EXPECT_EQ(be_roster->Launch("text/plain", 1, ftp), B_LAUNCH_FAILED_NO_PREFERRED_APP);
  EXPECT_EQ(be_roster->Launch(nullptr, 1, ftp), B_BAD_VALUE);
  EXPECT_EQ(be_roster->Launch("text/html", 1, nullptr), B_BAD_VALUE);
  EXPECT_EQ(be_roster->Launch("text/html", -1, ftp), B_BAD_VALUE);
  EXPECT_FALSE(fs::exists(desk / "out/fake-files"));

  // The handlers have been started and have ended: none of them is a child
  // of ours, let alone a zombie.
  EXPECT_EQ(Children(), std::vector<std::string>{});
}

TEST(Roster, WebLinksFallBackToTheHandlerOfHtml)
{
  Desk desk;
  desk.Handler("html-entry", "fake-viewer", (desk.root / "bin/fake-viewer").string());
  desk.Defaults({{"text/html", "html-entry"}});
  EXPECT_EQ(desk.RunChild("HtmlOnly"), "");
}

TEST(RosterChild, DISABLED_HtmlOnly)
{
  entry_ref ref;
  ASSERT_EQ(be_roster->FindApp("text/html", &ref), B_OK);
  EXPECT_EQ(Leaf(ref), "fake-viewer");
  const char* args[] = {"file:///tmp/page.html"};
  EXPECT_EQ(be_roster->Launch("text/html", 1, args), B_OK);
  // A link to a local file reaches the handler as the file's path, as the
  // desktop hands local files to every program.
  EXPECT_EQ(WaitForOutput("fake-viewer"), "/tmp/page.html\n");
  EXPECT_EQ(be_roster->FindApp("text/x-email", &ref), B_LAUNCH_FAILED_NO_PREFERRED_APP);
  const char* mail[] = {"mailto:someone@example.org"};
  EXPECT_EQ(be_roster->Launch("text/x-email", 1, mail), B_LAUNCH_FAILED_NO_PREFERRED_APP);
}

} // namespace
