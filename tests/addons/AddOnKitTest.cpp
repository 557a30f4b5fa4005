#include <CounterRate.h>
#include <FileText.h>
#include <KeptOpenFile.h>
#include <NameList.h>
#include <NameText.h>
#include <TextScan.h>

#include "FinishesInTime.h"
#include "OpenDescriptors.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text)
{
  // The temporary stream closes at the end of this statement, so the text is in the file on
  // return. Truncating keeps the same file, so a descriptor already open on it sees the new text.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadFile(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Points XDG_STATE_HOME at a scratch folder while it lives.
class StateHome {
public:
  StateHome() { setenv("XDG_STATE_HOME", scratch.Path().c_str(), 1); }
  ~StateHome() { unsetenv("XDG_STATE_HOME"); }
  fs::path List(const std::string& addOn) const { return fs::path(scratch / ("vantler/" + addOn + ".list")); }
  TempFolder scratch;
};

using Names = std::vector<std::string>;

} // namespace

TEST(TextScan, FindsLinesAndNumbers)
{
  const std::string_view meminfo = "MemTotal:  24680640 kB\nMemFree: 100 kB\nMemAvailable:   77 kB\n";
  EXPECT_EQ(NumberAfter(meminfo, "MemTotal:"), 24680640u);
  EXPECT_EQ(NumberAfter(meminfo, "MemAvailable:"), 77u);
  // "Mem" does start a line, but "Total:" follows it where the number should be.
  EXPECT_EQ(NumberAfter(meminfo, "Mem"), std::nullopt) << "not followed by a number";
  EXPECT_EQ(NumberAfter(meminfo, "Free:"), std::nullopt) << "only at the start of a line";
  EXPECT_EQ(NumberAfter(meminfo, "SwapTotal:"), std::nullopt);
  // The result is the whole line, key included.
  EXPECT_EQ(FindLine("a 1\nb 2", "b"), "b 2") << "a last line without its newline";

  struct Case {
    std::string_view line;
    int field;
    std::optional<uint64_t> want;
  };
  const Case cases[] = {
    {"   8  0 vda 44683 9702", 3, 44683},
    {"   8  0 vda 44683 9702", 4, 9702},
    {"   8  0 vda 44683 9702", 5, std::nullopt},
    {"   8  0 vda 44683 9702", 2, std::nullopt}, // a name
    {"processes 18446744073709551615", 1, UINT64_MAX},
    {"processes 18446744073709551616", 1, std::nullopt}, // too large
    {"\t7\t8", 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " field " + std::to_string(c.field));
    EXPECT_EQ(NumberField(c.line, c.field), c.want);
  }
}

TEST(TextScan, ReadsDecimalNumbers)
{
  struct Case {
    std::string_view text;
    std::optional<double> want;
    std::string_view rest; // what the cursor is left at
  };
  const Case cases[] = {
    {"0.52 0.58", 0.52, " 0.58"},
    {"  17", 17, ""},
    {"\t-2.75kB", -2.75, "kB"},
    {".5", 0.5, ""},
    {"5.", 5, ""},
    {"1e3", 1, "e3"}, // no exponent
    {"1/1234", 1, "/1234"},
    {"123456789012345678901234567890", 123456789012345678901234567890.0, ""},
    {"", std::nullopt, ""},
    {"-", std::nullopt, "-"},
    {" .", std::nullopt, " ."},
    {"-.x", std::nullopt, "-.x"},
    {"inf", std::nullopt, "inf"},
    {"nan", std::nullopt, "nan"},
    {"+1", std::nullopt, "+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    std::string_view cursor = c.text;
    EXPECT_EQ(ReadDecimal(cursor), c.want);
    EXPECT_EQ(cursor, c.rest);
  }
  const std::string_view loadavg = "0.52 0.58 0.59 1/1234 5678\n";
  EXPECT_EQ(DecimalField(loadavg, 0), 0.52);
  EXPECT_EQ(DecimalField(loadavg, 2), 0.59);
  EXPECT_EQ(DecimalField(loadavg, 4), 5678);
  EXPECT_EQ(DecimalField(loadavg, 5), std::nullopt);
  const std::string_view pressure = "some avg10=1.25 avg60=0.80\nfull avg10=0.00 avg60=0.00\n";
  EXPECT_EQ(DecimalAfter(pressure, "some avg10="), 1.25);
  EXPECT_EQ(DecimalAfter(pressure, "full avg10="), 0);
  EXPECT_EQ(DecimalAfter(pressure, "avg60="), std::nullopt) << "only at the start of a line";
}

// Names from outside reach menus, titles and the trace on a terminal.
TEST(NameText, CleanNamesHoldNoControlsOnlyUtf8AndAtMost256Bytes)
{
  const std::string e = "\xC3\xA9";            // é
  const std::string bad = "\xEF\xBF\xBD";      // U+FFFD
  std::string accents = "a";
  for (int i = 0; i < 200; ++i)
    accents += e;
  struct Case {
    const char* why;
    std::string raw;
    std::string clean;
  };
  const Case cases[] = {
    {"plain", "eth0", "eth0"},
    {"UTF-8", "caf" + e, "caf" + e},
    {"a terminal's title and bell", "\x1b]0;owned\x07" "eth0", "]0;ownedeth0"},
    {"C0, DEL, tab and line end", "a\tb\x7f" "c\r\nd\x01", "abcd"},
    {"C1 as UTF-8 (CSI)", "a\xC2\x9B" "31m", "a31m"},
    {"a stray byte", "a\x9B" "b\xFF", "a" + bad + "b" + bad},
    {"an overlong slash", "\xC0\xAF", bad + bad},
    {"a surrogate", "\xED\xA0\x80", bad + bad + bad},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
    {"cut short", "ab\xE2\x82", "ab" + bad + bad},
    {"long", std::string(300, 'a'), std::string(256, 'a')},
    {"long, cut at a character", accents, accents.substr(0, 255)},
    {"nothing left", "\x1b\x07", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CleanName(c.raw), c.clean);
    EXPECT_EQ(CleanName(c.clean), c.clean) << "cleaning a clean name changes nothing";
  }
  EXPECT_EQ(CleanName("abc" + e, 4), "abc");
  EXPECT_EQ(CleanName(std::string(1 << 20, 'x')).size(), longestName);
}

TEST(CounterRate, GivesTheChangePerSecondAndZeroOverAReset)
{
  constexpr int64_t second = 1'000'000'000;
  CounterRate rate;
  EXPECT_EQ(rate.Update(1000, 5 * second), 0) << "the first reading is a baseline";
  // 500 more in half a second is 1000 per second.
  EXPECT_DOUBLE_EQ(rate.Update(1500, 5 * second + second / 2), 1000);
  // The same time again would mean dividing by zero; the last rate is repeated instead.
  EXPECT_DOUBLE_EQ(rate.Update(1500, 5 * second + second / 2), 1000) << "no time passed";
  // 2000 more over 2 seconds.
  EXPECT_DOUBLE_EQ(rate.Update(3500, 7 * second + second / 2), 1000);
  EXPECT_EQ(rate.Update(10, 8 * second), 0) << "the counter went down";
  // The reading of 10 became the new baseline, so this is 100 in one second.
  EXPECT_DOUBLE_EQ(rate.Update(110, 9 * second), 100) << "measured from the reset";
  rate.Forget();
  // After Forget the next reading is a baseline again: 0, although the counter rose by 4890.
  EXPECT_EQ(rate.Update(5000, 10 * second), 0);
  rate.Start(0, 0);
  // Start sets the baseline itself, so the first Update already gives a rate, here over the full
  // range of the counter.
  EXPECT_DOUBLE_EQ(rate.Update(UINT64_MAX, second), static_cast<double>(UINT64_MAX));
  EXPECT_GT(MonotonicNanoseconds(), 0);
}

TEST(KeptOpenFile, ReadsTheWholeTextAnewFromItsStart)
{
  TempFolder scratch;
  const fs::path path = scratch / "counters";
  WriteFile(path, "first 1\n");
  KeptOpenFile file(path.string(), 16);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Read(), "first 1\n");
  EXPECT_EQ(file.Read(), "first 1\n") << "a second read starts at offset 0 again";
  // Rewritten in place, as the kernel regenerates its text on each read.
  WriteFile(path, "second 22\n");
  EXPECT_EQ(file.Read(), "second 22\n");
  // Grown past the buffer (four times the first text, at least 16 bytes),
  // as a host's table of interfaces grows: read again into a larger one.
  const std::string grown = "line one\nline two\nline three\nline four\n";
  WriteFile(path, grown);
  EXPECT_EQ(file.Read(), grown);
  // Past the largest buffer: only whole lines come back.
  std::string huge;
  while (huge.size() <= KeptOpenFile::largestCapacity)
    huge += "a line of the table that never ends\n";
  WriteFile(path, huge);
  const std::string_view cut = file.Read();
  EXPECT_GT(cut.size(), KeptOpenFile::largestCapacity - 64);
  EXPECT_LE(cut.size(), KeptOpenFile::largestCapacity);
  EXPECT_EQ(cut.back(), '\n');
  EXPECT_EQ(huge.compare(0, cut.size(), cut), 0);

  KeptOpenFile missing(scratch / "gone");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_TRUE(missing.Read().empty());
  KeptOpenFile moved = std::move(file);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
}

// Every object of an add-on reads its files through one descriptor per
// path, however many there are: the program keeps one per chart for good.
TEST(KeptOpenFile, ReadersOfOnePathShareOneDescriptor)
{
  TempFolder scratch;
  const fs::path path = scratch / "meminfo";
  WriteFile(path, "MemTotal: 1 kB\n");
  const long before = OpenDescriptors();
  {
    std::vector<KeptOpenFile> readers;
    for (int i = 0; i < 200; ++i)
      readers.emplace_back(path.string());
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(readers.back().Read(), "MemTotal: 1 kB\n");
    // A file put in the path's place is another file: a reader made now
    // opens it, and those made before go on reading theirs.
    WriteFile(scratch / "new", "MemTotal: 2 kB\n");
    fs::rename(scratch / "new", path);
    KeptOpenFile later(path.string());
    EXPECT_EQ(later.Read(), "MemTotal: 2 kB\n");
    EXPECT_EQ(readers.front().Read(), "MemTotal: 1 kB\n");
    EXPECT_EQ(OpenDescriptors(), before + 2);
  }
  EXPECT_EQ(OpenDescriptors(), before) << "the last reader closes the file";
}

// A FIFO where a kernel file is expected would hold an open for reading
// until something writes to it; devices and sockets are no text either.
TEST(KeptOpenFile, OnlyRegularFilesAreOpenedAndNothingWaits)
{
  TempFolder scratch;
  const fs::path fifo = scratch / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(scratch / "folder");
  for (const fs::path& path : {fifo, fs::path(scratch / "folder"), fs::path("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(FinishesWithin(5, [&] {
      return !KeptOpenFile(path.string()).IsOpen() && !ReadSmallFile(path.string());
    }));
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(KeptOpenFile(fifo.string()).IsOpen());
  EXPECT_FALSE(KeptOpenFile(fifo.string()).IsOpen());
  EXPECT_FALSE(KeptOpenFile(scratch / "missing").IsOpen());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "Vantler: add-on addon_kit_tests: cannot read " + fifo.string() +
                    ": not a regular file\n")
    << "once, and nothing for a file that is not there";
  // The kernel's own files are regular files.
  EXPECT_FALSE(KeptOpenFile("/proc/self/status").Read().empty());
  EXPECT_TRUE(ReadSmallFile("/proc/sys/kernel/pid_max"));
}

TEST(FileText, ReadsSmallFilesAndFolders)
{
  TempFolder scratch;
  WriteFile(scratch / "speed", "1000\n");
  WriteFile(scratch / "name", "coretemp\n");
  WriteFile(scratch / "bad", "12x\n");
  fs::create_directory(scratch / "folder");
  EXPECT_EQ(ReadNumberFile(scratch / "speed"), 1000);
  EXPECT_EQ(ReadNumberFile(scratch / "bad"), std::nullopt);
  EXPECT_EQ(ReadNumberFile(scratch / "missing"), std::nullopt);
  EXPECT_EQ(ReadSmallFile(scratch / "name"), "coretemp");
  EXPECT_EQ(FolderEntries(scratch.Path()), (Names{"bad", "folder", "name", "speed"}));
  EXPECT_TRUE(FolderEntries(scratch / "missing").empty());
}

TEST(NameList, KnownNamesKeepTheirIndexAndNewOnesFollow)
{
  StateHome state;
  EXPECT_EQ(NameList::PathFor("Network"), state.List("Network").string());
  EXPECT_EQ(NameList::Merge("Network", {"eth0", "wlan0", "lo"}), (Names{"eth0", "wlan0", "lo"}));
  EXPECT_EQ(ReadFile(state.List("Network")), "eth0\nwlan0\nlo\n");
  // wlan0 went, usb0 came: wlan0 keeps its place, usb0 is appended.
  EXPECT_EQ(NameList::Merge("Network", {"eth0", "usb0", "lo"}), (Names{"eth0", "wlan0", "lo", "usb0"}));
  EXPECT_EQ(ReadFile(state.List("Network")), "eth0\nwlan0\nlo\nusb0\n");
  // Nothing live at all: the list still stands.
  EXPECT_EQ(NameList::Merge("Network", {}), (Names{"eth0", "wlan0", "lo", "usb0"}));
  // Each add-on has a list of its own; empty names and copies are not
  // offered, and a line break is no part of a name.
  EXPECT_EQ(NameList::Merge("Disk", {"vda", "", "bad\nname", "vda"}), (Names{"vda", "badname"}));
  EXPECT_EQ(FolderEntries(state.List("Network").parent_path().string()),
            (Names{"Disk.list", "Network.list"})) << "a scratch file stayed";
  EXPECT_EQ(fs::status(state.List("Disk").parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
}

// Something other than a file at the list's name is no list of ours: it is
// ignored, said once, and left alone.
TEST(NameList, AListThatIsNoRegularFileIsIgnoredWithoutWaiting)
{
  const Names live{"eth0", "lo"};
  StateHome state;
  fs::create_directories(state.List("Network").parent_path());
  ASSERT_EQ(mkfifo(state.List("Network").c_str(), 0600), 0);
  EXPECT_TRUE(FinishesWithin(5, [&] {
    return NameList::Merge("Network", live) == live && NameList::Merge("Disk", live) == live;
  }));
  testing::internal::CaptureStderr();
  EXPECT_EQ(NameList::Merge("Network", live), live);
  EXPECT_EQ(NameList::Merge("Network", live), live);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Vantler: add-on addon_kit_tests: the name list " + state.List("Network").string() +
              " is ignored: not a regular file\n");
  EXPECT_TRUE(fs::is_fifo(state.List("Network")));
  EXPECT_EQ(ReadFile(state.List("Disk")), "eth0\nlo\n");
}

// A list anyone could have written: its names are cleaned as they are
// read, and so are the live ones.
TEST(NameList, NamesAreOfferedClean)
{
  StateHome state;
  fs::create_directories(state.List("Network").parent_path());
  WriteFile(state.List("Network"), "eth\x1b]0;x\x07" "0\n\x1b\n" + std::string(1000, 'v') + "\neth0\n");
  EXPECT_EQ(NameList::Merge("Network", {"lo\x07", "wlan\xFF"}),
            (Names{"eth]0;x0", std::string(256, 'v'), "eth0", "lo", "wlan\xEF\xBF\xBD"}));
  EXPECT_EQ(NameList::Merge("Disk", {"vda\x1b", "vda"}), Names{"vda"});
}

TEST(NameList, AFullListOffersNoNewNames)
{
  StateHome state;
  Names many;
  // Fills the list to exactly its limit, so that the next new name is one too many.
  for (size_t i = 0; i < NameList::largestList; ++i)
    many.push_back("veth" + std::to_string(i));
  ASSERT_EQ(NameList::Merge("Network", many), many);
  // eth0 is new and finds no room; veth3 is already known and keeps its place.
  EXPECT_EQ(NameList::Merge("Network", {"eth0", "veth3"}), many);
}

TEST(NameList, ListsThatCannotBeReadOrWrittenGiveTheLiveNames)
{
  const Names live{"eth0", "lo"};
  {
    StateHome state;
    // WriteFile creates no folders, so the list's folder must exist first.
    fs::create_directories(state.List("Network").parent_path());
    WriteFile(state.List("Network"), "usb0\nwlan0"); // cut short: no list of ours
    EXPECT_EQ(NameList::Merge("Network", live), live);
    EXPECT_EQ(ReadFile(state.List("Network")), "usb0\nwlan0") << "a foreign file is left alone";
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end.
    WriteFile(state.List("Disk"), std::string("vda\n\0\n", 6));
    EXPECT_EQ(NameList::Merge("Disk", live), live);
  }
  if (geteuid() != 0) {
    // Root writes to read-only folders regardless.
    StateHome state;
    fs::create_directories(state.List("Network").parent_path());
    // Read and execute rights let Merge look into the folder but not create a file there.
    fs::permissions(state.List("Network").parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(NameList::Merge("Network", live), live);
  }
  {
    // The state folder is a file.
    StateHome state;
    WriteFile(state.List("Network").parent_path(), "");
    EXPECT_EQ(NameList::Merge("Network", live), live);
  }
  {
    // The list is a folder: it cannot be read, nor replaced.
    StateHome state;
    fs::create_directories(state.List("Network"));
    EXPECT_EQ(NameList::Merge("Network", live), live);
  }
  // No state folder at all: a relative XDG_STATE_HOME is ignored, and so is a missing HOME.
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("XDG_STATE_HOME", "relative", 1);
  // HOME was copied into a std::string beforehand, since the pointer from getenv may not survive a
  // change to the environment.
  unsetenv("HOME");
  // An empty path means that there is no place for a list; Merge then still returns the live
  // names.
  EXPECT_EQ(NameList::PathFor("Network"), "");
  EXPECT_EQ(NameList::Merge("Network", live), live);
  unsetenv("XDG_STATE_HOME");
  // An empty copy means HOME was unset or empty at the start, so it stays unset.
  if (!home.empty())
    setenv("HOME", home.c_str(), 1);
}

// Programs that merge at the same time lose none of each other's names, and
// each sees its own earlier list as the start of every later one.
TEST(NameList, ProgramsMergingAtOnceLoseNoNames)
{
  StateHome state;
  constexpr int programs = 4;
  constexpr int rounds = 20;
  std::vector<pid_t> children;
  for (int program = 0; program < programs; ++program) {
    // The child inherits XDG_STATE_HOME, so all the processes merge into the same list file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Names before;
      for (int round = 0; round < rounds; ++round) {
        const Names now = NameList::Merge(
          "Network", {"if" + std::to_string(program) + "-" + std::to_string(round)});
        // The size is compared first because std::equal reads as many names from now as before
        // has. Then before must be an unchanged prefix of now: names may be added behind it, but
        // not moved or lost.
        if (now.size() < before.size() || !std::equal(before.begin(), before.end(), now.begin()))
          _exit(1);
        before = now;
      }
      // _exit ends the child here. Returning would destroy state, removing the folder the other
      // processes still use, and would run the remaining tests in the child as well.
      _exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    // Waiting for every child ensures that all merges are done before the final count.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a list changed under a program";
  }
  // Merging no names returns the stored list as it stands.
  const Names all = NameList::Merge("Network", {});
  // Every name differs by program and round, such as "if2-7", so 4 programs of 20 rounds must
  // leave 80 names; a lost update would leave fewer.
  EXPECT_EQ(all.size(), static_cast<size_t>(programs * rounds));
}
