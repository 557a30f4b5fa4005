// The quit signals, in a process of their own each: once a process has
// taken one, the next ends it.

#include <Application.h>
#include <Looper.h>
#include <QuitSignals.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <unistd.h>

#include "ApplicationDriver.h"
#include "Journal.h"

namespace {

constexpr const char* kSignature = "application/x.vnd.tolvane.vantler";

class Window : public BLooper {
public:
  Window(Journal& journal, bool agree) : BLooper("window"), journal(journal), agree(agree) {}
  ~Window() override { journal.Add("window deleted"); }
  bool QuitRequested() override
  {
    journal.Add("window asked");
    return agree;
  }

private:
  Journal& journal;
  const bool agree;
};

} // namespace

// As the close box does: the windows are asked and deleted, and Run returns.
TEST(QuitSignals, ASignalQuitsTheApplication)
{
  ASSERT_EQ(quit_on_signals(), B_OK);
  Journal journal;
  BApplication app(kSignature);
  ASSERT_GT((new Window(journal, true))->Run(), 0);
  ApplicationDriver driver([] { ASSERT_EQ(kill(getpid(), SIGTERM), 0); });
  app.Run();
  EXPECT_TRUE(journal.Has("window asked"));
  EXPECT_TRUE(journal.Has("window deleted"));
}

// A window that will not close keeps the program running after the first
// signal; the second ends it as the signal does by default.
TEST(QuitSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      if (quit_on_signals() != B_OK)
        std::_Exit(1);
      Journal journal;
      BApplication app(kSignature);
      if ((new Window(journal, false))->Run() <= 0)
        std::_Exit(1);
      ApplicationDriver driver([&] {
        kill(getpid(), SIGHUP);
        if (!journal.WaitFor("window asked"))
          std::_Exit(1);
        kill(getpid(), SIGINT);
      });
      app.Run();
      std::_Exit(2);
    },
    testing::KilledBySignal(SIGINT), "");
}
