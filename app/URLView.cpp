/*
 * Draws a link label and turns the pointer's messages into colour changes, drags and launches. The
 * mouse hooks share a few flags: MouseDown marks a press that lands on the text, MouseMoved may
 * turn that press into a drag, and MouseUp opens the link if no drag began, then clears the press.
 * The colour on show is the view's high colour, which Draw uses for both underline and label, so a
 * hook sets that colour first and redraws after it.
 */
#include "URLView.h"

#include <Alert.h>
#include <Application.h>
#include <Cursor.h>
#include <List.h>
#include <Roster.h>
#include <Window.h>

#include <cmath>
#include <cstring>

namespace {

constexpr rgb_color blue = {0, 0, 255, 0};
constexpr rgb_color red = {255, 0, 0, 0};
constexpr rgb_color dark_blue = {0, 0, 120, 0};

// A hand with a raised index finger, its tip at the hot spot (row 1,
// column 2).
const uint8 url_cursor[68] = {
  16, 1, 1, 2,
  // image
  0x00, 0x00, 0x38, 0x00, 0x24, 0x00, 0x24, 0x00,
  0x13, 0xe0, 0x12, 0x5c, 0x09, 0x2a, 0x08, 0x01,
  0x3c, 0x21, 0x4c, 0x71, 0x42, 0x71, 0x30, 0xf9,
  0x0c, 0xf9, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,
  // mask
  0x00, 0x00, 0x38, 0x00, 0x3c, 0x00, 0x3c, 0x00,
  0x1f, 0xe0, 0x1f, 0xfc, 0x0f, 0xfe, 0x0f, 0xff,
  0x3f, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x3f, 0xff,
  0x0f, 0xff, 0x03, 0xfe, 0x01, 0xf8, 0x00, 0x00,
};

// How a link of each kind is opened, by the prefix of the link.
struct LinkKind {
  const char* prefix;
  // Handed to the roster, which picks the program to start by this type.
  const char* mimeType;
  const char* alertTitle;
  const char* alertText;
};

// No prefix here is the start of another, so at most one row fits a link and the order of the rows
// does not matter.
const LinkKind linkKinds[] = {
  {"mailto:", "text/x-email", "E-mail Warning",
   "There is no e-mail program on your machine that is configured as the default program to "
   "send e-mail."},
  {"http://", "text/html", "Web Browser Warning",
   "There is no web browser on your machine that is configured as the default program to view "
   "web pages."},
  {"file://", "text/html", "Web Browser Warning",
   "There is no web browser on your machine that is configured as the default program to view "
   "web pages."},
  {"ftp://", "application/x-vnd.Be.URL.ftp", "FTP Warning",
   "There is no FTP client on your machine that is configured as the default program to connect "
   "to an FTP server."},
};

constexpr char emailPrefix[] = "mailto:";

bool StartsWith(const char* text, const char* prefix)
{
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Shown at once, before the call returns.
void ShowCursor(const BCursor* cursor)
{
  if (be_app != nullptr)
    be_app->SetCursor(cursor, true);
}

// The desktop's own pointer.
void ShowStandardCursor()
{
  if (be_app != nullptr)
    be_app->SetCursor(B_HAND_CURSOR);
}

} // namespace

// The 14 is the step by which the list grows, not a limit on the attributes.
URLView::URLView(BRect frame, const char* name, const char* label, const char* url,
                 uint32 resizingMode, uint32 flags)
  : BStringView(frame, name, label, resizingMode, flags),
    url(new BString(url)),
    color(blue),
    clickColor(red),
    hoverColor(dark_blue),
    linkCursor(new BCursor(url_cursor)),
    attributes(new BList(14))
{
}

URLView::~URLView()
{
  delete url;
  delete linkCursor;
  // The list holds bare pointers, so each pair and its two strings must go before the list does.
  for (int32 i = 0; i < attributes->CountItems(); ++i) {
    auto* pair = static_cast<AttributePair*>(attributes->ItemAt(i));
    delete pair->name;
    delete pair->value;
    delete pair;
  }
  delete attributes;
}

void URLView::SetIconSize(icon_size size)
{
  iconSize = size == B_MINI_ICON ? B_MINI_ICON : B_LARGE_ICON;
}

void URLView::AddAttribute(const char* name, const char* value)
{
  (void)attributes->AddItem(new AttributePair{new BString(name), new BString(value)});
}

bool URLView::IsEmailLink() const
{
  return StartsWith(url->String(), emailPrefix);
}

bool URLView::IsFTPLink() const
{
  return StartsWith(url->String(), "ftp://");
}

BString URLView::GetImportantURL() const
{
  // Skips the seven characters of the prefix: "mailto:someone" gives "someone".
  if (IsEmailLink())
    return BString(url->String() + std::strlen(emailPrefix));
  return *url;
}

float URLView::Baseline() const
{
  font_height height;
  GetFontHeight(&height);
  // Half the descent stays free below the underline. With bottom 19, descent 4 and thickness 1 the
  // baseline is 19 - 2 - 1 = 16; a thicker underline moves the label up instead of growing
  // downwards.
  return Bounds().bottom - height.descent * 0.5f - static_cast<float>(underlineThickness);
}

BRect URLView::LabelRect(const char* text) const
{
  font_height height;
  GetFontHeight(&height);
  const BRect r = Bounds();
  // With bottom 19, ascent 12 and thickness 1 this spans rows 7 to 18. The mouse hooks test the
  // pointer against it, so it decides what counts as being on the text.
  return BRect(r.left, r.bottom - (height.ascent + static_cast<float>(underlineThickness) - 1),
               r.left + StringWidth(text), r.bottom - 1);
}

BRect URLView::GetTextRect() const
{
  return LabelRect(Text());
}

BRect URLView::GetURLRect() const
{
  return LabelRect(url->String());
}

void URLView::AttachedToWindow()
{
  SetHighColor(color);
  if (BView* parent = Parent()) {
    // Text edges are blended towards the low colour, so it has to match the background that the
    // view colour paints.
    SetLowColor(parent->ViewColor());
    SetViewColor(parent->ViewColor());
  }
}

void URLView::Draw(BRect)
{
  const BRect r = Bounds();
  const float baseline = Baseline();
  // Rectangles include both edges: with baseline 16 and thickness 1 this fills row 17 alone, with
  // thickness 2 and baseline 15 rows 16 and 17.
  FillRect(BRect(r.left, baseline + 1, StringWidth(Text()),
                 baseline + static_cast<float>(underlineThickness)),
           B_SOLID_HIGH);
  MovePenTo(r.left, baseline);
  DrawString(Text());
}

void URLView::Redraw()
{
  Draw(Bounds());
}

int32 URLView::CurrentButtons() const
{
  // Stays 0, read as no button held, when the view has no window or no message is being handled.
  int32 buttons = 0;
  if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
    (void)Window()->CurrentMessage()->FindInt32("buttons", &buttons);
  return buttons;
}

// Leaves the hovering flag as it is; a caller that ends a hover clears it itself.
void URLView::ShowNormal()
{
  SetHighColor(color);
  Redraw();
}

void URLView::ShowHover()
{
  SetHighColor(hoverColor);
  Redraw();
  hovering = true;
}

void URLView::StartDrag()
{
  dragging = true;
}

void URLView::MouseDown(BPoint where)
{
  const int32 buttons = CurrentButtons();
  if (!GetTextRect().Contains(where))
    return;
  SetHighColor(clickColor);
  Redraw();
  pressed = true;
  // Keeps pointer messages coming until the button is released, even outside the view, so that
  // MouseUp can end a press whose pointer has left.
  SetMouseEventMask(B_POINTER_EVENTS);
  pressPoint = where;
  // Both buttons together count as a plain press.
  if (buttons == B_SECONDARY_MOUSE_BUTTON)
    rightClick = true;
}

void URLView::MouseMoved(BPoint where, uint32 transit, const BMessage*)
{
  const bool down = CurrentButtons() != 0;
  const bool onText = GetTextRect().Contains(where);
  switch (transit) {
  case B_ENTERED_VIEW:
    if (!onText || dragging)
      return;
    // A button held here may belong to a press made elsewhere, so the link's cursor and the hover
    // colour wait until none is down.
    if (!down)
      ShowCursor(linkCursor);
    if (pressed) {
      SetHighColor(clickColor);
      Redraw();
    } else if (hoverEnabled && !down) {
      ShowHover();
    }
    return;
  case B_INSIDE_VIEW:
    if (dragging)
      return;
    if (onText) {
      if (!down)
        ShowCursor(linkCursor);
      if (pressed && draggable) {
        // More than 10 in either direction starts the drag: from (5, 5), a move to (15, 15) is
        // still a click, one to (16, 5) is a drag.
        if (std::fabs(where.x - pressPoint.x) > 10 || std::fabs(where.y - pressPoint.y) > 10) {
          StartDrag();
          ShowNormal();
        }
      } else if (pressed) {
        SetHighColor(clickColor);
        Redraw();
      } else if (hoverEnabled && !down) {
        ShowHover();
      }
      return;
    }
    ShowStandardCursor();
    // Leaving the text with the press held starts a drag at whatever distance. When dragging is
    // disabled the press stays alive instead: coming back shows the click colour again, and a
    // release there still opens the link.
    if (pressed) {
      ShowNormal();
      if (draggable)
        StartDrag();
    } else if (hovering) {
      ShowNormal();
      hovering = false;
    }
    return;
  case B_EXITED_VIEW:
    if (pressed && !dragging) {
      ShowStandardCursor();
      ShowNormal();
      if (draggable)
        StartDrag();
      return;
    }
    // The pointer may leave straight from the text, which starts at the
    // view's edge: the link's cursor must not stay behind.
    ShowStandardCursor();
    if (hovering && !down) {
      ShowNormal();
      hovering = false;
    }
    return;
  default:
    return;
  }
}

void URLView::MouseUp(BPoint where)
{
  const bool onText = GetTextRect().Contains(where);
  if (pressed && onText && !dragging && !rightClick)
    LaunchURL();
  // Cleared wherever the release lands, so that the next press starts afresh.
  pressed = false;
  dragging = false;
  rightClick = false;
  if (onText && hoverEnabled) {
    SetHighColor(hoverColor);
    // The hover colour shows, so that leaving the text takes it away.
    hovering = true;
  } else if (!hovering) {
    SetHighColor(color);
  }
  Redraw();
}

void URLView::LaunchURL()
{
  for (const LinkKind& kind : linkKinds) {
    if (!StartsWith(url->String(), kind.prefix))
      continue;
    const char* args[] = {url->String()};
    const status_t status = be_roster->Launch(kind.mimeType, 1, args);
    // A program that is already running counts as success, since the roster passes the link on to
    // it.
    if (status == B_OK || status == B_ALREADY_RUNNING)
      return;
    // The alert deletes itself when Go returns, so nothing frees it here.
    auto* alert = new BAlert(kind.alertTitle, kind.alertText, "Ok", nullptr, nullptr,
                             B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    (void)alert->Go();
    return;
  }
}
