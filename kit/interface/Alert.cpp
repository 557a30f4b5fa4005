/*
 * Shows a modal alert and reports which of up to three buttons was clicked. The constructor
 * measures the text and buttons before it sizes and centres the window. A click, or a shortcut key
 * that DispatchMessage turns into one, reaches MessageReceived, which wakes a thread waiting in
 * the blocking Go, invokes the invoker given to the other Go, and quits the window. The waiting
 * thread and the alert share only a Result, since the window may be gone before Go returns.
 */
#include "Alert.h"

#include <algorithm>
#include <cmath>

#include "AlertIcon.h"
#include "Button.h"
#include "Invoker.h"
#include "Rendezvous.h"
#include "ServerPort.h"
#include "TextView.h"

namespace {

constexpr uint32 kButtonMessage = '_alb';
constexpr float kStripWidth = 30;     // the darker strip along the left edge
constexpr float kIconLeft = kStripWidth + 10;
// 32 is the icon's side and 12 the gap after it: the text starts at 30 + 10 + 32 + 12 = 84.
constexpr float kTextLeft = kIconLeft + 32 + 12;
constexpr float kTextWidth = 300;     // the text wraps to this
constexpr float kMargin = 10;
constexpr float kUsualButtonWidth = 74;
constexpr float kButtonGap = 8;

} // namespace

// Carries the clicked button's index, or -1, from the alert's thread to the one waiting in Go.
struct BAlert::Result : Rendezvous<int32> {};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, 99, 99), title, B_MODAL_WINDOW, B_NOT_RESIZABLE)
{
  // The window is still 100 by 100 pixels here; the follow modes stretch this view and the strip
  // when ResizeTo sets the final size below.
  auto* background = new BView(Bounds(), "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  auto* strip = new BView(BRect(0, 0, kStripWidth, Bounds().bottom), "strip",
                          B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW);
  strip->SetViewColor(184, 184, 184);
  background->AddChild(strip);
  AddChild(background);

  // The text, wrapped to its width, as tall as its lines.
  textView = new BTextView(BRect(kTextLeft, kMargin + 2, kTextLeft + kTextWidth - 1, kMargin + 2),
                           "text", BRect(0, 0, kTextWidth - 1, 0), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                           B_WILL_DRAW);
  textView->MakeEditable(false);
  textView->MakeSelectable(false);
  textView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  textView->SetText(text != nullptr ? text : "");
  const float textHeight = textView->TextHeight(0, textView->CountLines() - 1);
  textView->ResizeTo(kTextWidth - 1, std::max(textHeight - 1, 0.0f));
  background->AddChild(textView);
  if (type != B_EMPTY_ALERT)
    background->AddChild(new AlertIcon(BPoint(kIconLeft, kMargin + 2), type));

  const char* labels[3] = {button0, button1, button2};
  float widest = 0;
  for (const char* label : labels) {
    // The first null label ends the row, so a label after it is ignored.
    if (label == nullptr)
      break;
    auto* message = new BMessage(kButtonMessage);
    (void)message->AddInt32("which", count);
    buttons[count] = new BButton(BRect(0, 0, 0, 0), label, label, message);
    buttons[count]->ResizeToPreferred();
    widest = std::max(widest, buttons[count]->Bounds().Width());
    ++count;
  }
  float rowWidth = 0;
  for (int32 i = 0; i < count; ++i) {
    BButton* button = buttons[i];
    float w = button->Bounds().Width();
    if (width == B_WIDTH_FROM_WIDEST)
      w = widest;
    else if (width == B_WIDTH_AS_USUAL)
      w = std::max(w, kUsualButtonWidth);
    button->ResizeTo(w, button->Bounds().Height());
    // Width() is one less than the pixels covered, hence the + 1. Three buttons of the usual width
    // take 3 * 75 + 2 * 8 = 241.
    rowWidth += w + 1 + (i > 0 ? kButtonGap : 0);
  }

  // The icon's height counts even for B_EMPTY_ALERT, so the buttons never start above 43 + 14 =
  // 57.
  const float contentBottom = std::max(textView->Frame().bottom, kMargin + 2 + AlertIcon::Size - 1);
  const float windowWidth = std::max(kTextLeft + kTextWidth + kMargin, kTextLeft + rowWidth + kMargin);
  // The row is flush right: in a window 394 wide, a row of 241 starts at 143 and leaves the margin
  // of 10 free.
  float x = windowWidth - kMargin - rowWidth;
  const float buttonTop = contentBottom + kMargin + 4;
  float bottom = buttonTop;
  for (int32 i = 0; i < count; ++i) {
    buttons[i]->MoveTo(std::round(x), buttonTop);
    x += buttons[i]->Bounds().Width() + 1 + kButtonGap;
    bottom = buttonTop + buttons[i]->Bounds().Height();
    background->AddChild(buttons[i]);
  }
  if (count > 0)
    buttons[count - 1]->MakeDefault(true);

  ResizeTo(windowWidth - 1, bottom + kMargin);
  // The middle of the screen, when there is one.
  const BRect screen = server_port().ScreenFrame();
  if (screen.IsValid())
    MoveTo(std::round(screen.left + (screen.Width() - Frame().Width()) / 2),
           std::round(screen.top + (screen.Height() - Frame().Height()) / 2));
}

BAlert::~BAlert()
{
  // Closed some other way than by a button: a waiting Go learns of it.
  if (result != nullptr)
    result->Finish(-1);
}

void BAlert::SetShortcut(int32 index, char key)
{
  if (index >= 0 && index < count)
    shortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
  return index >= 0 && index < count ? shortcuts[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
  return index >= 0 && index < count ? buttons[index] : nullptr;
}

int32 BAlert::Go()
{
  // The alert deletes itself in its own thread: keep what is waited on.
  std::shared_ptr<Result> waited = std::make_shared<Result>();
  // Set before Show, because a button can be clicked as soon as the window is up.
  result = waited;
  Show();
  return waited->Wait();
}

status_t BAlert::Go(BInvoker* newInvoker)
{
  // Only the pointer is kept, so the invoker must live until the alert has closed.
  invoker = newInvoker;
  Show();
  return B_OK;
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
  const char* bytes = nullptr;
  // Only a key of exactly one byte can match; testing bytes[0] first keeps an empty string from
  // being read past its NUL.
  if (message->what == B_KEY_DOWN && message->FindString("bytes", &bytes) == B_OK &&
      bytes[0] != 0 && bytes[1] == 0) {
    for (int32 i = 0; i < count; ++i) {
      if (shortcuts[i] != 0 && shortcuts[i] == bytes[0]) {
        (void)buttons[i]->Invoke();
        return;
      }
    }
  }
  BWindow::DispatchMessage(message, handler);
}

void BAlert::MessageReceived(BMessage* message)
{
  int32 which = -1;
  if (message->what != kButtonMessage || message->FindInt32("which", &which) != B_OK) {
    BWindow::MessageReceived(message);
    return;
  }
  if (result != nullptr)
    result->Finish(which);
  if (invoker != nullptr && invoker->Message() != nullptr) {
    // The index goes into a copy, which leaves the invoker's own message unchanged.
    BMessage sent(*invoker->Message());
    (void)sent.AddInt32("which", which);
    (void)invoker->Invoke(&sent);
  }
  Quit();
}
