// The session's text and the file it is kept in: names of any bytes come
// back exactly, whatever is not a whole session is refused, and the file is
// replaced whole or not at all.

#include <Session.h>
#include <SessionFile.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ScopedVariable.h"
#include "TempFolder.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller reads it. Binary mode keeps line ends as given.
void WriteFile(const fs::path& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Stream buffer iterators take the bytes raw, white space included. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Sorted, because a directory is listed in no particular order and the callers compare whole
// lists.
std::vector<std::string> Names(const fs::path& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const Session twoCharts{900, 400, {{"Tachlet", "Processor 1 usage", "Processor usage"},
                                   {"Memory", "Memory used", "Memory"}}};

// Every byte, the zero byte too.
std::string AllBytes()
{
  std::string bytes;
  // The counter is an int because a char cannot reach 256, and the loop would not end.
  for (int byte = 0; byte < 256; ++byte)
    bytes += static_cast<char>(byte);
  return bytes;
}

} // namespace

TEST(SessionTest, TheTextIsLinesOfEscapedNames)
{
  // Tabs separate the names and a newline ends the line, so a tab inside a name has to be escaped:
  // "A\tB" is written as A, \x09, B. The backslash that starts an escape is itself written as
  // \x5c.
  const Session session{701, 301, {{"Tachlet", "Processor 1 usage", "Processor usage"},
                                   {"A\tB", "back\\slash", "\x1b[31mred\x7f"}}};
  EXPECT_EQ(session.Text(), "vantler session 1\n"
                            "size 701 301\n"
                            "chart Tachlet\tProcessor 1 usage\tProcessor usage\n"
                            "chart A\\x09B\tback\\x5cslash\t\\x1b[31mred\\x7f\n");
}

TEST(SessionTest, NamesOfAnyBytesComeBackExactly)
{
  // Covers both ends of the size range, a chart whose names are all empty (two tabs remain on its
  // line), and two equal charts, which must both come back.
  const std::vector<Session> sessions = {
    {1, 1, {}},
    {Session::largestSide, Session::largestSide, {{"", "", ""}}},
    {900, 400, {{AllBytes(), AllBytes(), AllBytes()}, {"Réseau", "eth0 réception", "Réseau"}}},
    // Invalid UTF-8 and line ends of other systems.
    {640, 480, {{"\xff\xfe", "a\r\nb", "\xc3"}, {"x", "x", "x"}, {"x", "x", "x"}}},
  };
  for (const Session& session : sessions) {
    SCOPED_TRACE(session.Text());
    EXPECT_EQ(Session::Parse(session.Text()), session);
  }
}

TEST(SessionTest, WhatIsNotAWholeSessionIsRefused)
{
  const std::string head = "vantler session 1\nsize 900 400\n";
  const std::string chart = "chart Memory\tMemory used\tMemory\n";
  // Shows that the base text is accepted, so that a refusal below comes from what was changed in
  // it.
  ASSERT_TRUE(Session::Parse(head + chart));
  // Sizes must be bare decimal digits one space apart, and an escape needs two hex digits, so \x4
  // and \n are refused. The last text gives the zero byte an explicit length; as a plain literal
  // it would add nothing and leave a valid session.
  const std::vector<std::string> texts = {
    "",
    "vantler session 1\n",
    "vantler session 2\nsize 900 400\n",
    "Vantler session 1\nsize 900 400\n",
    "vantler session 1\r\nsize 900 400\r\n",
    head + "chart Memory\tMemory used\tMemory",     // cut short
    head.substr(0, head.size() - 1),
    "vantler session 1\nsize 0 400\n",
    "vantler session 1\nsize 900 32768\n",
    "vantler session 1\nsize -900 400\n",
    "vantler session 1\nsize +900 400\n",
    "vantler session 1\nsize 900  400\n",
    "vantler session 1\nsize 900\n",
    "vantler session 1\nsize 900 400 1\n",
    "vantler session 1\nsize 0x10 400\n",
    "vantler session 1\nsize 99999999999 400\n",
    "vantler session 1\n" + chart + "size 900 400\n",
    head + "size 900 400\n",
    head + "window 900 400\n",
    head + "\n",
    head + "chart Memory\tMemory used\n",
    head + "chart Memory\tMemory used\tMemory\tMore\n",
    head + "chart Memory\\x4\tMemory used\tMemory\n",
    head + "chart Memory\\xzz\tMemory used\tMemory\n",
    head + "chart Memory\\n\tMemory used\tMemory\n",
    head + "chart Memory\\\tMemory used\tMemory\n",
    head + "chart Mem\x1bory\tMemory used\tMemory\n", // a raw control byte
    head + "chart Memory\tMemory used\tMemory\r\n",
    head + chart + std::string("\0", 1),
  };
  for (const std::string& text : texts) {
    // Escaped, since some texts hold control bytes or a zero byte that would garble the trace.
    SCOPED_TRACE(Session::Escaped(text));
    EXPECT_FALSE(Session::Parse(text));
  }
}

TEST(SessionFileTest, WritesANewFileInAPrivateFolderAndReadsItBack)
{
  TempFolder scratch;
  // Nothing has made "state" or "vantler" yet, so Write has to make both levels.
  const fs::path folder = scratch / "state/vantler";
  const SessionFile file((folder / "session").string());
  CaptureStderr();
  EXPECT_FALSE(file.Read()); // none yet, without a word
  ASSERT_TRUE(file.Write(twoCharts));
  EXPECT_EQ(file.Read(), twoCharts);
  const Session empty{701, 301, {}};
  // The second session is shorter than the first, so bytes left over from the first write would
  // spoil the read.
  ASSERT_TRUE(file.Write(empty));
  EXPECT_EQ(file.Read(), empty);
  EXPECT_EQ(GetCapturedStderr(), "");

  struct stat status;
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  // The mask drops the file type bits from the mode and leaves the permissions: the owner alone
  // may enter.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Nothing but the file is left beside it.
  EXPECT_EQ(Names(folder), std::vector<std::string>{"session"});
}

TEST(SessionFileTest, WhatIsNoSessionIsIgnoredWithALineAndReplacedAtTheNextWrite)
{
  const std::string largest = twoCharts.Text();
  // A session of exactly the largest size, padded in its last name.
  Session padded = twoCharts;
  // An 'm' needs no escape, so each one adds exactly one byte to the text; a backslash would add
  // four.
  padded.charts.back().category += std::string(SessionFile::largestFile - largest.size(), 'm');
  ASSERT_EQ(padded.Text().size(), SessionFile::largestFile);
  Session over = padded;
  over.charts.back().category += 'm';

  struct Case {
    const char* name;
    std::function<void(const fs::path& path)> make;
    std::optional<Session> read;
    std::string line; // after "Vantler: session <path>: "; empty for none
    // False where the next write must fail as well and leave what is there.
    bool replaced = true;
  };
  // Opening a FIFO that has no writer can block, so Read has to turn it down without waiting. The
  // garbage literal is split after \x7f because the E of "ELF" would otherwise be read as another
  // hex digit.
  const std::vector<Case> cases = {
    {"a FIFO", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
     std::nullopt, "ignored: not a regular file"},
    {"a folder", [](const fs::path& path) { fs::create_directory(path); }, std::nullopt,
     "ignored: not a regular file", false},
    {"1 MB", [](const fs::path& path) { WriteFile(path, std::string(1 << 20, 'x')); },
     std::nullopt, "ignored: larger than 64 KiB"},
    {"1 byte over", [&](const fs::path& path) { WriteFile(path, over.Text()); }, std::nullopt,
     "ignored: larger than 64 KiB"},
    {"garbage", [](const fs::path& path) { WriteFile(path, "\x7f" "ELF\x02\x01\x01 garbage"); },
     std::nullopt, "ignored: not a session this program wrote"},
    {"empty", [](const fs::path& path) { WriteFile(path, ""); }, std::nullopt,
     "ignored: not a session this program wrote"},
    {"the largest", [&](const fs::path& path) { WriteFile(path, padded.Text()); }, padded, ""},
    {"a link to a session",
     [](const fs::path& path) {
       WriteFile(path.string() + "-target", twoCharts.Text());
       fs::create_symlink(path.string() + "-target", path);
     },
     twoCharts, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder scratch;
    const fs::path path = scratch / "session";
    c.make(path);
    const SessionFile file(path.string());
    CaptureStderr();
    EXPECT_EQ(file.Read(), c.read);
    const std::string errors = GetCapturedStderr();
    EXPECT_EQ(errors, c.line.empty() ? "" : "Vantler: session " + path.string() + ": " + c.line + "\n");

    const Session next{800, 600, {{"Memory", "Swap used", "Memory"}}};
    // Captured apart from the read, so that a line about the old content is not taken for one
    // about the write.
    CaptureStderr();
    EXPECT_EQ(file.Write(next), c.replaced);
    const std::string writeErrors = GetCapturedStderr();
    // Only the start of the message is fixed; the system's reason follows it.
    if (!c.replaced) {
      EXPECT_NE(writeErrors.find("Vantler: session " + path.string() + ": not saved: "),
                std::string::npos) << writeErrors;
      continue;
    }
    EXPECT_EQ(writeErrors, "");
    // symlink_status does not follow links, so the link case passes only if the link itself gave
    // way to a regular file. Following it would find the target and prove nothing.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(ReadFile(path), next.Text());
  }
}

TEST(SessionFileTest, AWriteThatFailsSaysSoAndLeavesTheOldFile)
{
  TempFolder scratch;
  // The folder's place is taken by a file.
  const fs::path blocked = scratch / "blocked";
  WriteFile(blocked, "not a folder");
  CaptureStderr();
  EXPECT_FALSE(SessionFile((blocked / "session").string()).Write(twoCharts));
  // Searching backwards from position 0 can match only there, so a result of 0 means that the
  // errors begin with this text.
  EXPECT_EQ(GetCapturedStderr().rfind("Vantler: session " + (blocked / "session").string() +
                                        ": not saved, its folder cannot be made: ", 0),
            0u);
  EXPECT_EQ(ReadFile(blocked), "not a folder");

  // A name too long for the new file beside the old one.
  const fs::path longName = scratch / std::string(250, 's');
  // 250 bytes fit the usual limit of 255 for a file name, so the old file can exist, but a new
  // name more than five bytes longer cannot.
  WriteFile(longName, twoCharts.Text());
  CaptureStderr();
  EXPECT_FALSE(SessionFile(longName.string()).Write(Session{1, 1, {}}));
  EXPECT_NE(GetCapturedStderr().find(": not saved, no new file beside it: "), std::string::npos);
  EXPECT_EQ(ReadFile(longName), twoCharts.Text());
  EXPECT_EQ(Names(scratch.Path()), (std::vector<std::string>{"blocked", std::string(250, 's')}));
}

TEST(SessionFileTest, ASessionTooLargeForTheFileKeepsTheChartsThatFit)
{
  TempFolder scratch;
  const SessionFile file(scratch / "session");
  Session many{900, 400, {}};
  // A chart's line takes 120 to 122 bytes, so a thousand need about 119 KiB, and some 537 fit in
  // 64 KiB. The check for more than 400 leaves room below that.
  for (int i = 0; i < 1000; ++i)
    many.charts.push_back({std::string(100, 'a'), "chart " + std::to_string(i), "Many"});
  CaptureStderr();
  // Dropping charts still counts as a successful write; the line on stderr tells of the loss.
  ASSERT_TRUE(file.Write(many));
  const std::string errors = GetCapturedStderr();
  const std::optional<Session> read = file.Read();
  ASSERT_TRUE(read);
  // Also guards the comparison below, which reads as many charts from the second list as the first
  // one has.
  ASSERT_LT(read->charts.size(), many.charts.size());
  EXPECT_GT(read->charts.size(), 400u);
  EXPECT_TRUE(std::equal(read->charts.begin(), read->charts.end(), many.charts.begin()));
  EXPECT_EQ(errors, "Vantler: session " + file.Path() + ": the last " +
                      std::to_string(many.charts.size() - read->charts.size()) +
                      " charts not saved, they do not fit in 64 KiB\n");
}

TEST(SessionFileTest, TheUsersFileFollowsTheBaseDirectoryRules)
{
  struct Case {
    std::optional<std::string> state; // none: unset
    std::optional<std::string> home;
    std::string path;
  };
  // A relative XDG_STATE_HOME is passed over in favour of HOME; when neither is absolute, the path
  // is empty.
  const std::vector<Case> cases = {
    {"/state", "/home/u", "/state/vantler/session"},
    {std::nullopt, "/home/u", "/home/u/.local/state/vantler/session"},
    {"", "/home/u", "/home/u/.local/state/vantler/session"},
    {"relative/state", "/home/u", "/home/u/.local/state/vantler/session"},
    {"relative/state", "relative/home", ""},
    {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state.value_or("(unset)") + " " + c.home.value_or("(unset)"));
    const ScopedVariable state("XDG_STATE_HOME", c.state);
    const ScopedVariable home("HOME", c.home);
    EXPECT_EQ(SessionFile::ForUser().Path(), c.path);
  }

  // One capture spans both calls, so the single expected line shows that reading without a path is
  // silent and writing is not.
  CaptureStderr();
  EXPECT_FALSE(SessionFile("").Read());
  EXPECT_FALSE(SessionFile("").Write(twoCharts));
  EXPECT_EQ(GetCapturedStderr(), "Vantler: session not saved, no state folder (neither "
                                 "XDG_STATE_HOME nor HOME is an absolute path)\n");
}
