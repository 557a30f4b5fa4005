// The About window on the headless display: where it opens, what it holds
// and where, its pixels, and how it closes.

#include <AboutWin.h>

#include <gtest/gtest.h>

#include <string>

#include <Application.h>
#include <Button.h>
#include <TextView.h>

#include "HeadlessDisplay.h"
#include "URLView.h"
#include "VantlerSettings.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

constexpr const char* kTitle = "About Vantler 0.6a";

// Each test opens the window itself, finds it on the display by kTitle, and has to see it closed
// before another one opens under the same title.
class AboutTest : public ::testing::Test {
protected:
  // Opens one as the main window does; whatever frame it is given, only its
  // top left counts.
  AboutWin* Open(BRect frame = BRect(150, 150, 300, 300))
  {
    // The capture covers the constructor alone, so each test also checks its trace line, and
    // output from Show or the window's thread stays out of it.
    CaptureStdout();
    auto* about = new AboutWin(frame, kTitle);
    EXPECT_EQ(GetCapturedStdout(), "AboutWin Constructor\n");
    about->Show();
    return about;
  }
  template <typename T>
  T* Child(AboutWin* about, const char* name)
  {
    // Null for a missing view and for one of another class alike.
    return dynamic_cast<T*>(about->FindView(name));
  }

  // Declared before app so that it is built first and destroyed last.
  HeadlessDisplay display;
  BApplication app{"application/x.vnd.test-about"};
};

TEST_F(AboutTest, OpensModalAndFixedAtTheFramesTopLeft)
{
  // The second frame is 750 wide and 10 high, yet the window has to come out the same.
  for (BRect frame : {BRect(150, 150, 300, 300), BRect(150, 150, 900, 160)}) {
    AboutWin* about = Open(frame);
    const int32 id = ServerWindow(kTitle);
    ASSERT_NE(id, 0);
    const HeadlessWindowState state = Headless().StateOf(id);
    // 351 by 231 pixels.
    EXPECT_EQ(state.frame, BRect(150, 150, 500, 380));
    EXPECT_TRUE(state.modal);
    EXPECT_FALSE(state.resizable);
    EXPECT_FALSE(state.popup);
    EXPECT_EQ(Locked(about, [&] { return about->Bounds(); }), BRect(0, 0, 350, 230));
    QuitWindow(about);
    // The next round looks the window up by the same title, so the closed one has to be gone
    // first.
    ASSERT_TRUE(WaitFor([&] { return !Headless().StateOf(id).exists; }));
  }
}

TEST_F(AboutTest, ViewsWhereTheyBelong)
{
  AboutWin* about = Open();
  ASSERT_NE(ServerWindow(kTitle), 0);
  // A failed ASSERT in this lambda leaves only the lambda, so QuitWindow below still runs.
  Locked(about, [&] {
    BView* background = about->FindView("BGView");
    BView* strip = about->FindView("leftView");
    auto* button = Child<BButton>(about, "OKButton");
    auto* text = Child<BTextView>(about, "textView");
    auto* web = Child<URLView>(about, "webView");
    auto* email = Child<URLView>(about, "emailView");
    ASSERT_TRUE(background && strip && button && text && web && email);

    // Columns 31 to 350, next to the strip's 0 to 30: together the window's 351.
    EXPECT_EQ(background->Frame(), BRect(31, 0, 350, 230));
    EXPECT_EQ(background->ResizingMode(), B_FOLLOW_NONE);
    EXPECT_EQ(strip->Frame(), BRect(0, 0, 30, 230));
    const rgb_color grey = background->ViewColor(), dark = strip->ViewColor();
    EXPECT_EQ(std::to_string(grey.red) + std::to_string(grey.green) + std::to_string(grey.blue),
              "216216216");
    EXPECT_EQ(std::to_string(dark.red) + std::to_string(dark.green) + std::to_string(dark.blue),
              "184184184");

    // The button at its preferred size, centred on x = 175 of BGView (206
    // of the window), 10 pixels above the bottom.
    float w = 0, h = 0;
    button->GetPreferredSize(&w, &h);
    EXPECT_EQ(button->Parent(), background);
    EXPECT_STREQ(button->Label(), "Wow");
    EXPECT_TRUE(button->IsDefault());
    EXPECT_EQ(button->Frame(), BRect((350 - w) / 2, 220 - h, (350 - w) / 2 + w, 220));
    EXPECT_EQ((button->Frame().left + button->Frame().right) / 2 + 31, 206);
    EXPECT_EQ(button->Message()->what, B_QUIT_REQUESTED);

    EXPECT_EQ(text->Parent(), background);
    EXPECT_EQ(text->Frame(), BRect(10, 10, 320, 200 - h));
    EXPECT_EQ(text->TextRect(), BRect(0, 0, 290, 200 - h));
    EXPECT_EQ(text->ResizingMode(), B_FOLLOW_ALL_SIDES);
    EXPECT_FALSE(text->IsSelectable());
    EXPECT_FALSE(text->IsEditable());
    EXPECT_TRUE(text->IsStylable());
    EXPECT_TRUE(std::string(text->Text()).starts_with("Welcome to Vantler 0.6b\n\nThis program"));
    EXPECT_TRUE(std::string(text->Text()).ends_with("better for you."));
    // At the plain font's 10 pixels the whole text fits its rectangle:
    // twelve lines, the last paragraph too.
    EXPECT_EQ(text->CountLines(), 12);
    // Height() is the bottom less the top, one less than the rows of pixels, hence the + 1.
    EXPECT_LE(text->TextHeight(0, text->CountLines() - 1), text->TextRect().Height() + 1);
    EXPECT_NE(std::string(text->Text())
                .find("\n\nThis program is my first real Linux application that I feel adds "
                      "cool functionality that didn't exist for Linux yet.\nIt is, of course"),
              std::string::npos);
    // Only the welcome line is bold at 14.
    BFont font;
    text->GetFontAndColor(0, &font);
    EXPECT_TRUE(font.IsBold());
    EXPECT_EQ(font.Size(), 14);
    // The welcome line is 23 characters, offsets 0 to 22; 23 and 24 are the two line ends after it
    // and already plain.
    text->GetFontAndColor(22, &font);
    EXPECT_TRUE(font.IsBold());
    for (int32 offset : {23, 24, 100}) {
      SCOPED_TRACE(offset);
      text->GetFontAndColor(offset, &font);
      EXPECT_TRUE(font == *be_plain_font);
    }

    // The links share the row below the text, a half of BGView each.
    EXPECT_EQ(web->Parent(), background);
    // BGView spans 0 to 319, so its middle is 159.5, where the first link ends and the second
    // begins.
    EXPECT_EQ(web->Frame(), BRect(10, 200 - h, 159.5f, 210 - h));
    EXPECT_STREQ(web->Text(), "Visit my webpage");
    EXPECT_STREQ(web->URL(), HomePageUrl);
    EXPECT_EQ(email->Frame(), BRect(159.5f, 200 - h, 319, 210 - h));
    EXPECT_STREQ(email->Text(), "Send me an Email");
    EXPECT_EQ(std::string(email->URL()), std::string("mailto:") + ContactEmail);
    EXPECT_TRUE(email->IsEmailLink());
  });
  QuitWindow(about);
}

TEST_F(AboutTest, PixelsOfStripBackgroundAndLinks)
{
  AboutWin* about = Open();
  const int32 id = ServerWindow(kTitle);
  ASSERT_NE(id, 0);
  float h = 0;
  Locked(about, [&] { about->FindView("OKButton")->GetPreferredSize(nullptr, &h); });
  // The links' underline: the row below the baseline of a view 11 pixels
  // high, in the window.
  const auto underline = static_cast<int32>(200 - h + 10 - 1.5f - 1 + 1);
  // Polls until the first link's underline has been painted. The last frame taken is returned even
  // when that does not happen, so the checks below can report the colours found.
  const HeadlessFrame frame = [&] {
    HeadlessFrame shown;
    WaitFor([&] { return (shown = Headless().FrameOf(id)).At(41 + 5, underline) == 0x0000ff; });
    return shown;
  }();
  EXPECT_EQ(frame.At(5, 5), 0xb8b8b8u);
  // Columns 30 and 31 are the last of the strip and the first of the background.
  EXPECT_EQ(frame.At(30, 229), 0xb8b8b8u);
  EXPECT_EQ(frame.At(31, 3), 0xd8d8d8u);
  EXPECT_EQ(frame.At(349, 229), 0xd8d8d8u);
  // Each link is looked at 5 and 80 pixels from its left edge, so the line has to run along the
  // text. The second link starts at 31 + 159.5, taken as 31 + 160.
  for (int32 x : {41 + 5, 41 + 80, 31 + 160 + 5, 31 + 160 + 80}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(frame.At(x, underline), 0x0000ffu);
  }
  QuitWindow(about);
}

TEST_F(AboutTest, WowAndEnterCloseIt)
{
  for (const char* how : {"Wow", "Enter"}) {
    SCOPED_TRACE(how);
    AboutWin* about = Open();
    const int32 id = ServerWindow(kTitle);
    ASSERT_NE(id, 0);
    // Input is held back until the window has been presented once.
    ASSERT_TRUE(WaitFor([&] { return Headless().PresentCount(id) > 0; }));
    if (std::string(how) == "Enter") {
      Headless().InjectKeyDown(id, "\n");
    } else {
      // The click is given in the window's coordinates. The view converts to screen coordinates,
      // from which the window's top left, 150, 150 in the frame Open uses by default, is taken off
      // again.
      const BRect button = Locked(about, [&] {
        BView* view = about->FindView("OKButton");
        return view->ConvertToScreen(view->Bounds()).OffsetByCopy(-150, -150);
      });
      const BPoint centre((button.left + button.right) / 2, (button.top + button.bottom) / 2);
      Headless().InjectMouseDown(id, centre);
      Headless().InjectMouseUp(id, centre);
    }
    // The window closes itself here, so about must not be used after this and there is no
    // QuitWindow.
    EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(id).exists; }));
  }
}

} // namespace
