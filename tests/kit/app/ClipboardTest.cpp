// Clipboards: the desktop's ("system"), offered through the headless
// display served from a thread of the test's own, and the process's own.

#include <Clipboard.h>

#include <AppServerPort.h>
#include <SystemInfo.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "HeadlessBackend.h"
#include "HeadlessDisplayThread.h"

namespace {

class DesktopClipboard : public testing::Test {
protected:
  static HeadlessBackend& Headless() { return HeadlessBackend::Default(); }

  // Puts text, with its NUL, on the clipboard of that name.
  static void Copy(const char* name, const char* text)
  {
    BClipboard clipboard(name);
    ASSERT_TRUE(clipboard.Lock());
    ASSERT_EQ(clipboard.Clear(), B_OK);
    ASSERT_EQ(clipboard.Data()->AddData("text/plain", B_MIME_TYPE, text,
                                        static_cast<ssize_t>(std::strlen(text) + 1)),
              B_OK);
    ASSERT_EQ(clipboard.Commit(), B_OK);
    clipboard.Unlock();
  }

  // The "text/plain" bytes the clipboard of that name holds, or "<none>".
  static std::string Held(const char* name)
  {
    BClipboard clipboard(name);
    EXPECT_TRUE(clipboard.Lock());
    const void* bytes = nullptr;
    ssize_t size = 0;
    if (clipboard.Data()->FindData("text/plain", B_MIME_TYPE, &bytes, &size) != B_OK)
      return "<none>";
    return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
  }

  HeadlessDisplay display;
};

TEST_F(DesktopClipboard, TheSystemClipboardOffersItsTextToTheDesktopWithoutTheNul)
{
  Copy("system", "someone@example.org");
  ASSERT_TRUE(Headless().WaitUntilServed(5000000));
  const HeadlessClipboard offered = Headless().Clipboard();
  EXPECT_TRUE(offered.owned);
  EXPECT_TRUE(offered.hasText);
  EXPECT_STREQ(offered.text.String(), "someone@example.org");
  EXPECT_EQ(offered.text.Length(), 19);
  // Another object of the same name holds it, zero byte and all.
  EXPECT_EQ(Held("system"), std::string("someone@example.org\0", 20));

  // Clearing and committing offers an empty clipboard.
  {
    BClipboard clipboard("system");
    ASSERT_TRUE(clipboard.Lock());
    ASSERT_EQ(clipboard.Clear(), B_OK);
    ASSERT_EQ(clipboard.Commit(), B_OK);
  }
  ASSERT_TRUE(Headless().WaitUntilServed(5000000));
  EXPECT_TRUE(Headless().Clipboard().owned);
  EXPECT_FALSE(Headless().Clipboard().hasText);
  EXPECT_EQ(Held("system"), "<none>");
}

TEST_F(DesktopClipboard, AnotherProgramTakingTheClipboardEmptiesOurs)
{
  Copy("system", "http://vantler.example.org/");
  ASSERT_TRUE(Headless().WaitUntilServed(5000000));
  Headless().InjectClipboardTaken();
  ASSERT_TRUE(Headless().WaitUntilServed(5000000));
  EXPECT_FALSE(Headless().Clipboard().owned);
  EXPECT_EQ(Held("system"), "<none>");

  // A copy after that is ours and offered again.
  Copy("system", "second");
  ASSERT_TRUE(Headless().WaitUntilServed(5000000));
  EXPECT_TRUE(Headless().Clipboard().owned);
  EXPECT_STREQ(Headless().Clipboard().text.String(), "second");
  EXPECT_EQ(Held("system"), std::string("second\0", 7));
}

TEST_F(DesktopClipboard, OtherClipboardsStayInTheProcess)
{
  ASSERT_TRUE(Headless().WaitUntilServed(5000000));
  const int32 offers = Headless().Clipboard().offers;
  Copy("notes", "kept here");
  ASSERT_TRUE(Headless().WaitUntilServed(5000000));
  EXPECT_EQ(Headless().Clipboard().offers, offers);
  EXPECT_EQ(Held("notes"), std::string("kept here\0", 10));
  EXPECT_STREQ(BClipboard("notes").Name(), "notes");
}

TEST(Clipboard, OnlyWhileLocked)
{
  BClipboard clipboard("unlocked");
  EXPECT_EQ(clipboard.Data(), nullptr);
  EXPECT_EQ(clipboard.Clear(), B_NOT_ALLOWED);
  EXPECT_EQ(clipboard.Commit(), B_NOT_ALLOWED);
  EXPECT_EQ(clipboard.Revert(), B_NOT_ALLOWED);

  // What is not committed goes with Revert, or with the unlock.
  ASSERT_TRUE(clipboard.Lock());
  ASSERT_EQ(clipboard.Data()->AddInt32("n", 1), B_OK);
  ASSERT_EQ(clipboard.Revert(), B_OK);
  EXPECT_TRUE(clipboard.Data()->IsEmpty());
  ASSERT_EQ(clipboard.Data()->AddInt32("n", 2), B_OK);
  clipboard.Unlock();
  ASSERT_TRUE(clipboard.Lock());
  EXPECT_TRUE(clipboard.Data()->IsEmpty());
  clipboard.Unlock();
}

// One thread at a time: a second thread's Lock waits for the first's
// Unlock, and then sees what the first committed.
TEST(Clipboard, ThreadsTakeTurns)
{
  BClipboard first("turns");
  ASSERT_TRUE(first.Lock());
  std::atomic<bool> locked{false};
  std::atomic<int32> seen{0};
  std::thread second([&] {
    BClipboard other("turns");
    (void)other.Lock();
    locked = true;
    int32 value = 0;
    (void)other.Data()->FindInt32("n", &value);
    seen = value;
    other.Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(locked);
  ASSERT_EQ(first.Data()->AddInt32("n", 7), B_OK);
  ASSERT_EQ(first.Commit(), B_OK);
  first.Unlock();
  second.join();
  EXPECT_TRUE(locked);
  EXPECT_EQ(seen, 7);
}

} // namespace
