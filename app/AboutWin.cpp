/*
 * Builds a modal window with a coloured strip on the left and, beside it, a text, two links and a
 * button. The constructor does all the work, and the order matters: the window gets its size
 * first, then the button's preferred height sets where the text and the links end above it.
 */
#include "AboutWin.h"

#include <Button.h>
#include <String.h>
#include <TextView.h>
#include <View.h>

#include <cstring>
#include <iostream>

#include "URLView.h"
#include "VantlerSettings.h"

namespace {

const char aboutText[] =
  "Welcome to Vantler 0.6b\n\n"
  "This program is my first real Linux application that I feel adds cool functionality that "
  "didn't exist for Linux yet.\n"
  "It is, of course still under heavy construction, and it is nowhere near complete, but it "
  "gives you a good feel of what it will become.\n"
  "The program can only become better if you EMAIL me (or get in touch otherwise) so I know "
  "your ideas.\n\n"
  "So PLEASE PLEASE send me suggestions/comments/flames/anything so I can make this app better "
  "for you.";

constexpr rgb_color backgroundGrey = {216, 216, 216, 255};
constexpr rgb_color stripGrey = {184, 184, 184, 255};

} // namespace

AboutWin::AboutWin(BRect frame, const char* title)
  : BWindow(frame, title, B_MODAL_WINDOW, B_NOT_RESIZABLE, B_CURRENT_WORKSPACE)
{
  std::cout << "AboutWin Constructor" << std::endl;
  // Comes before Bounds() because every view below is placed from the resulting size, not from the
  // frame passed in.
  ResizeTo(350, 230);
  leftWidth = 30;
  bottomMargin = 10;
  topMargin = 10;
  const BRect bounds = Bounds();

  bgView = new BView(BRect(leftWidth + 1, 0, bounds.right, bounds.bottom), "BGView",
                     B_FOLLOW_NONE, B_WILL_DRAW);
  bgView->SetViewColor(backgroundGrey);
  AddChild(bgView);

  leftView = new BView(BRect(0, 0, leftWidth, bounds.bottom), "leftView",
                       B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  leftView->SetViewColor(stripGrey);
  AddChild(leftView);

  // A button without a target of its own sends its message to its window, so pressing it asks this
  // window to close.
  okButton = new BButton(BRect(0, 0, 0, 0), "OKButton", "Wow", new BMessage(B_QUIT_REQUESTED),
                         B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
  okButton->ResizeToPreferred();
  float w = 0;
  float h = 0;
  okButton->GetPreferredSize(&w, &h);
  okButton->ResizeTo(w, h);
  // Centred on the window's bounds, in the coordinates of BGView.
  okButton->MoveTo((bounds.right - w) * 0.5f, bounds.bottom - (h + bottomMargin));
  okButton->MakeDefault(true);
  bgView->AddChild(okButton);

  // A copy, so that the new size applies to this text only and not to the system's bold font.
  boldFont = *be_bold_font;
  boldFont.SetSize(14);

  // Ends where the row of links begins: with a button height of 24 and a bottom of 230, the text
  // stops at 176, the links take 176 to 186 and the button starts at 196.
  frameRect = BRect(10, topMargin, bounds.right - leftWidth, bounds.bottom - 30 - h);
  textRect = BRect(0, 0, frameRect.right - leftWidth, bounds.bottom - 30 - h);
  textView = new BTextView(frameRect, "textView", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  textView->MakeSelectable(false);
  textView->MakeEditable(false);
  textView->SetViewColor(backgroundGrey);
  // Needed for the bold first line: without it a text view has one font for all its text.
  textView->SetStylable(true);
  textView->Insert(aboutText);
  // The offset of the first line break, 23 here, so the bold range covers just the welcome line.
  const auto welcomeEnd = static_cast<int32>(std::strchr(aboutText, '\n') - aboutText);
  textView->SetFontAndColor(0, welcomeEnd, &boldFont, B_FONT_ALL, nullptr);
  bgView->AddChild(textView);

  // The two links share the row below the text, half of BGView each.
  const BRect b = bgView->Bounds();
  frameRect = BRect(10, b.bottom - h - bottomMargin - 20, b.right * 0.5f,
                    b.bottom - h - bottomMargin - 10);
  webView = new URLView(frameRect, "webView", "Visit my webpage", HomePageUrl,
                        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  bgView->AddChild(webView);

  const BString mailLink = BString("mailto:") << ContactEmail;
  frameRect = BRect(b.right * 0.5f, b.bottom - h - bottomMargin - 20, b.right,
                    b.bottom - h - bottomMargin - 10);
  emailView = new URLView(frameRect, "emailView", "Send me an Email", mailLink.String(),
                          B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  bgView->AddChild(emailView);
}

// The views need no delete here, as a window deletes the views attached to it.
AboutWin::~AboutWin() = default;
