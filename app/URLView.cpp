/*
 * Shows a link as underlined text that can be clicked, dragged out or used through a popup menu.
 * The mouse hooks share flags: a press on the text sets pressed, moving away may turn it into a
 * drag, and the release launches the link or opens the menu, then clears the flags. A file drop
 * takes a second step: the target answers the drag message with a folder and a name, and
 * MessageReceived writes the link into that file's attributes. The link's prefix decides the
 * program, the menu's wording and the file type.
 */
#include "URLView.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Clipboard.h>
#include <Cursor.h>
#include <Entry.h>
#include <File.h>
#include <FileAttributes.h>
#include <List.h>
#include <Menu.h>
#include <MenuItem.h>
#include <MimeType.h>
#include <NodeInfo.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <Roster.h>
#include <SoleFile.h>
#include <TypeConstants.h>
#include <Window.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

// How a link of each kind is opened, by the prefix of the link.
struct URLView::LinkKind {
  const char* prefix;
  // The roster looks up the program to launch by this type, not by the link itself.
  const char* mimeType;
  // The alert appears only when that launch fails.
  const char* alertTitle;
  const char* alertText;
};

// What a dragged link becomes: its file type and its two own attributes.
struct URLView::FileKind {
  const char* type;
  const char* description;
  const char* titleAttribute; // holds the label
  const char* linkAttribute;  // holds the link, or the bare address
};

const URLView::LinkKind URLView::linkKinds[4] = {
  {"mailto:", "text/x-email", "E-mail Warning",
   "There is no e-mail program on your machine that is configured as the default program to "
   "send e-mail."},
  {"http://", "text/html", "Web Browser Warning",
   "There is no web browser on your machine that is configured as the default program to view "
   "web pages."},
  {"file://", "text/html", "Web Browser Warning",
   "There is no web browser on your machine that is configured as the default program to view "
   "web pages."},
  {"ftp://", "x-scheme-handler/ftp", "FTP Warning",
   "There is no FTP client on your machine that is configured as the default program to connect "
   "to an FTP server."},
};

const URLView::LinkKind& URLView::webKind = linkKinds[1];

// DragAs and WriteFile recognise a bookmark by this object's address, so pass the object itself; a
// copy would be handled as a person file.
const URLView::FileKind URLView::bookmarkFile = {"application/x-bookmark", "bookmark",
                                                 "META:title", "META:url"};
const URLView::FileKind URLView::personFile = {"application/x-person", "person", "META:name",
                                               "META:email"};

namespace {

constexpr char emailPrefix[] = "mailto:";
constexpr char copyLabel[] = "Copy this link to the clipboard";
// The first item names the program by this when its file's name cannot be
// read.
constexpr char unnamedProgram[] = "the default program";

// A name the drop target gave that stays inside the folder it named.
bool IsPlainLeaf(const char* name)
{
  // "note" passes; an empty name, "..", and "a/b" are refused, since joined to a folder they would
  // name the folder itself, its parent or something deeper.
  return name[0] != '\0' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
         std::strchr(name, '/') == nullptr;
}

// Whether fd is open on the file that stat described, still a sole
// regular file.
bool IsSameFile(int fd, const struct stat& expected)
{
  // Device and inode together identify a file, whatever its path leads to by now.
  struct stat opened = {};
  return fstat(fd, &opened) == 0 && IsSoleRegularFile(opened) && opened.st_dev == expected.st_dev &&
         opened.st_ino == expected.st_ino;
}

// Writes text with its NUL as the string attribute name.
void WriteString(int fd, const char* name, const BString& text)
{
  (void)fs_write_attr(fd, name, B_STRING_TYPE, 0, text.String(),
                      static_cast<size_t>(text.Length()) + 1);
}

bool StartsWith(const char* text, const char* prefix)
{
  // Compares bytes, so case counts: "MAILTO:me" does not start with "mailto:".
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

// The view owns the string, the cursor and the attribute list made here, and the destructor frees
// them. The three colours are the starting values for the normal, pressed and hover states.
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
  // The list holds bare pointers and frees none of the pairs, so each pair and its two strings go
  // first.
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
  // Any size other than the mini one becomes the large one, so DragAs has just two icon sizes to
  // deal with.
  iconSize = size == B_MINI_ICON ? B_MINI_ICON : B_LARGE_ICON;
}

// Keeps its own copies of both texts. The pairs are written in the order they were added, after
// the link's own two attributes.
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
  // "mailto:me" gives "me"; any other link comes back whole.
  if (IsEmailLink())
    return BString(url->String() + std::strlen(emailPrefix));
  return *url;
}

float URLView::Baseline() const
{
  font_height height;
  GetFontHeight(&height);
  // Leaves room below the text for the underline and half the descent. With a bottom of 20, a
  // descent of 4 and a thickness of 1 the baseline is 20 - 2 - 1 = 17, and Draw puts the line at
  // 18.
  return Bounds().bottom - height.descent * 0.5f - static_cast<float>(underlineThickness);
}

BRect URLView::LabelRect(const char* text) const
{
  font_height height;
  GetFontHeight(&height);
  const BRect r = Bounds();
  // The area that counts as the link, which may be smaller than the view. With a bottom of 20, an
  // ascent of 10 and a thickness of 1 it runs from 20 - 10 = 10 down to 19.
  return BRect(r.left, r.bottom - (height.ascent + static_cast<float>(underlineThickness) - 1),
               r.left + StringWidth(text), r.bottom - 1);
}

BRect URLView::GetTextRect() const
{
  return LabelRect(Text());
}

BRect URLView::GetURLRect() const
{
  // Measures the link, not the label, for the bookmark's drag image, which shows the link.
  return LabelRect(url->String());
}

void URLView::AttachedToWindow()
{
  SetHighColor(color);
  // Taking both colours from the parent lets the smoothed text edges blend into the background
  // around the view.
  if (BView* parent = Parent()) {
    SetLowColor(parent->ViewColor());
    SetViewColor(parent->ViewColor());
  }
}

// Uses whatever high colour is set. The mouse hooks choose the colour first and then call Redraw,
// so the look of the link depends on that order.
void URLView::Draw(BRect)
{
  const BRect r = Bounds();
  const float baseline = Baseline();
  MovePenTo(r.left, baseline);
  DrawString(Text());
  // After the text, whose smoothed edges reaching down to it would show the
  // low colour.
  FillRect(BRect(r.left, baseline + 1, StringWidth(Text()),
                 baseline + static_cast<float>(underlineThickness)),
           B_SOLID_HIGH);
}

void URLView::Redraw()
{
  // Paints at once instead of waiting for an update, so the view must be attached and its window
  // locked, as it is inside the hooks.
  Draw(Bounds());
}

int32 URLView::CurrentButtons() const
{
  // Stays 0 without a window, a current message or a "buttons" field, which callers read as no
  // button held.
  int32 buttons = 0;
  if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
    (void)Window()->CurrentMessage()->FindInt32("buttons", &buttons);
  return buttons;
}

void URLView::ShowNormal()
{
  // Leaves hovering as it is; a caller that ends a hover clears the flag itself.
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
  // Stays set until MouseUp, so further movement neither starts a second drag nor recolours the
  // link.
  dragging = true;
  if (IsEmailLink())
    DoPersonDrag();
  else
    DoBookmarkDrag();
}

void URLView::MouseDown(BPoint where)
{
  // Taken from the message being handled, so it tells which buttons made this press.
  const int32 buttons = CurrentButtons();
  if (!GetTextRect().Contains(where))
    return;
  SetHighColor(clickColor);
  Redraw();
  pressed = true;
  // Keeps movements and the release coming while the pointer is outside the view. Without it a
  // release elsewhere could leave pressed set.
  SetMouseEventMask(B_POINTER_EVENTS);
  // Start of the distance test in MouseMoved, and the grip point of the drag image.
  pressPoint = where;
  // Both buttons together count as a plain press.
  if (buttons == B_SECONDARY_MOUSE_BUTTON)
    rightClick = true;
}

void URLView::MouseMoved(BPoint where, uint32 transit, const BMessage*)
{
  // A button held without pressed means that the press began elsewhere; such a pointer passing
  // over changes neither cursor nor hover colour.
  const bool down = CurrentButtons() != 0;
  const bool onText = GetTextRect().Contains(where);
  switch (transit) {
  case B_ENTERED_VIEW:
    if (!onText || dragging)
      return;
    if (!down)
      ShowCursor(linkCursor);
    // Coming back with the button still down shows the pressed colour again.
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
        // Small movements still count as a click. From a press at x = 20, reaching x = 30 does not
        // start a drag but x = 31 does; either axis is enough.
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
    // Leaving the text with the button down needs no minimum distance: a draggable link starts its
    // drag at once, any other just loses the pressed colour.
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
    // A fast movement can leave the view without a step outside the text in between, so the drag
    // has to be able to start here too.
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
  // The menu opens on release, and only when the press was made with the secondary button alone
  // and the pointer is still on the text.
  if (rightClick && GetTextRect().Contains(where)) {
    BPopUpMenu* menu = CreatePopupMenu();
    where.y -= 6;
    // Waits for the choice, which comes back as an item or null; the items carry no message.
    BMenuItem* chosen = menu->Go(ConvertToScreen(where), false, true, false);
    if (chosen != nullptr) {
      const char* label = chosen->Label();
      // The choice is told by words in its label, so these must match the texts in
      // CreatePopupMenu. The opening words are tested first: a program whose name contains "Copy"
      // still opens the link.
      if (std::strstr(label, "Open") != nullptr || std::strstr(label, "Send") != nullptr ||
          std::strstr(label, "Connect") != nullptr)
        OpenFromMenu();
      else if (std::strstr(label, "Copy") != nullptr)
        CopyToClipboard();
    } else {
      ShowNormal();
    }
    // The menu owns its items, so chosen and its label are valid only up to here.
    delete menu;
  }
  // A press begun elsewhere, a finished drag and a secondary click all fail the test below, so
  // none of them launches the link.
  const bool onText = GetTextRect().Contains(where);
  if (pressed && onText && !dragging && !rightClick)
    LaunchURL();
  // Cleared only now, because the decisions above depend on them.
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

// The caller owns the menu and deletes it. When no program is found for the link's type, it holds
// the copy item alone.
BPopUpMenu* URLView::CreatePopupMenu()
{
  auto* menu = new BPopUpMenu("URLView Popup", false, false, B_ITEMS_IN_COLUMN);
  const char* mimeType = "text/html";
  const char* prefix = "Open this link using ";
  if (IsEmailLink()) {
    mimeType = "text/x-email";
    prefix = "Send e-mail to this address using ";
  } else if (IsFTPLink()) {
    mimeType = "x-scheme-handler/ftp";
    prefix = "Connect to this server using ";
  }
  entry_ref app;
  if (be_roster->FindApp(mimeType, &app) == B_OK) {
    char name[B_FILE_NAME_LENGTH] = {};
    BString label(prefix);
    if (BEntry(&app).GetName(name) == B_OK && name[0] != '\0')
      label << name;
    else
      label << unnamedProgram;
    (void)menu->AddItem(new BMenuItem(label.String(), nullptr));
  }
  (void)menu->AddItem(new BMenuItem(copyLabel, nullptr));
  return menu;
}

void URLView::OpenFromMenu()
{
  // The menu offered the web browser for a link of no known kind: it is
  // given the link, as the item said.
  const LinkKind* kind = KindOfLink();
  LaunchAs(kind != nullptr ? *kind : webKind);
}

void URLView::CopyToClipboard()
{
  BClipboard clipboard("system");
  // An e-mail link is copied as the bare address, without its prefix.
  const BString text = GetImportantURL();
  // The clipboard is shared between programs: the lock covers clearing, filling and committing,
  // and every path after it must reach Unlock.
  if (!clipboard.Lock())
    return;
  (void)clipboard.Clear();
  if (BMessage* data = clipboard.Data()) {
    (void)data->AddData("text/plain", B_MIME_TYPE, text.String(), text.Length() + 1, true);
    (void)clipboard.Commit();
  }
  clipboard.Unlock();
}

void URLView::LaunchURL()
{
  // Null means that no prefix matched, and then neither a program nor an alert appears.
  if (const LinkKind* kind = KindOfLink())
    LaunchAs(*kind);
}

const URLView::LinkKind* URLView::KindOfLink() const
{
  // The first matching row wins. The result points into the static table, so it stays valid and
  // nobody frees it.
  for (const LinkKind& kind : linkKinds) {
    if (StartsWith(url->String(), kind.prefix))
      return &kind;
  }
  return nullptr;
}

void URLView::LaunchAs(const LinkKind& kind)
{
  // The program gets the whole link, prefix included, as its single argument.
  const char* args[] = {url->String()};
  const status_t status = be_roster->Launch(kind.mimeType, 1, args);
  // A program that is already running is no failure, so it brings up no alert.
  if (status == B_OK || status == B_ALREADY_RUNNING)
    return;
  // Go without an invoker returns once the button is pressed, and the alert deletes itself.
  auto* alert = new BAlert(kind.alertTitle, kind.alertText, "Ok", nullptr, nullptr,
                           B_WIDTH_AS_USUAL, B_WARNING_ALERT);
  (void)alert->Go();
}

// Offers the link in two ways: the "drag:" fields let a target ask for a file, which it does with
// the B_COPY_TARGET answer that MessageReceived handles, and "text/plain" serves a target that
// only wants text.
BMessage URLView::GetDragMessage() const
{
  const bool person = IsEmailLink();
  const FileKind& kind = person ? personFile : bookmarkFile;
  BMessage message(B_MIME_TYPE);
  (void)message.AddInt32("drag:actions", static_cast<int32>(B_COPY_TARGET));
  (void)message.AddString("drag:types", "application/octet-stream");
  (void)message.AddString("drag:filetypes", kind.type);
  (void)message.AddString("drag:type_descriptions", kind.description);
  (void)message.AddString("drag:clip_name", Text());
  // Only a bookmark carries this field; a person's address travels as plain text.
  if (!person)
    (void)message.AddString("drag:url", url->String());
  const BString text = GetImportantURL();
  (void)message.AddData("text/plain", B_MIME_TYPE, text.String(), text.Length() + 1, true);
  return message;
}

void URLView::DoBookmarkDrag()
{
  DragAs(bookmarkFile);
}

void URLView::DoPersonDrag()
{
  DragAs(personFile);
}

void URLView::DragAs(const FileKind& kind)
{
  // Compares addresses, not contents. A bookmark's image shows the underlined link in the link's
  // colour, a person's shows the label in black.
  const bool bookmark = &kind == &bookmarkFile;
  BMessage message = GetDragMessage();
  const float side = static_cast<float>(iconSize);
  // Drawn at the screen's resolution, shown at the image's logical size.
  const float scale = BScreen(Window()).Scale();

  auto* icon = new BBitmap(BRect(0, 0, side - 1, side - 1), 0, B_CMAP8, scale);
  (void)BMimeType(kind.type).GetIcon(icon, iconSize == B_MINI_ICON ? B_MINI_ICON : B_LARGE_ICON);

  BRect frame = bookmark ? GetURLRect() : GetTextRect();
  // Room for the icon and a gap of 4 before the text.
  frame.right += side + 4;
  const float height = frame.bottom - frame.top;
  if (side > height) {
    // Makes the image at least as high as the icon. With a side of 32 and a text height of 12 each
    // edge moves by 10 + 1 = 11, which gives 34.
    const float grow = std::trunc((side - height) * 0.5f) + 1;
    frame.top -= grow;
    frame.bottom += grow;
  }
  // Moves the top to 0, so that the heights below can be measured from the image's top edge.
  frame.OffsetTo(frame.left, 0);
  const float imageHeight = frame.Height();

  auto* image = new BBitmap(frame, B_BITMAP_ACCEPTS_VIEWS, B_RGBA32, scale);
  // Belongs to the bitmap once added, and is deleted along with it.
  auto* view = new BView(frame, "Drag View", 0, 0);
  image->Lock();
  image->AddChild(view);
  // Clears the image first, so that only the icon and the text show while dragging.
  view->SetHighColor(B_TRANSPARENT_COLOR);
  view->FillRect(view->Frame(), B_SOLID_HIGH);

  font_height linkFont;
  GetFontHeight(&linkFont);
  const float thickness = static_cast<float>(underlineThickness);
  // With an image height of 34, a descent of 3 and a thickness of 1 this gives 17 + 4 = 21, a
  // little below the middle, which centres the text by eye.
  const float baseline =
      std::trunc(imageHeight * 0.5f) + std::trunc(linkFont.descent + thickness);
  view->SetDrawingMode(B_OP_ALPHA);
  view->SetHighColor(bookmark ? make_color(color.red, color.green, color.blue, 128)
                              : make_color(0, 0, 0, 128));
  // The constant alpha comes from the high colour, so 128 draws the icon and the text about half
  // transparent.
  view->SetBlendingMode(B_CONSTANT_ALPHA, B_ALPHA_COMPOSITE);
  view->DrawBitmap(icon, BPoint(frame.left, std::trunc(imageHeight * 0.5f) - side / 2));
  BFont font;
  GetFont(&font);
  // The link's own font, set before drawing and measuring; otherwise the text would not fit the
  // frame computed from it.
  view->SetFont(&font, B_FONT_ALL);
  const float textLeft = frame.left + side + 4;
  view->DrawString(bookmark ? url->String() : Text(), BPoint(textLeft, baseline));
  if (bookmark)
    view->FillRect(BRect(textLeft, baseline + 1, view->StringWidth(url->String()) + side + 4,
                         baseline + thickness),
                   B_SOLID_HIGH);
  // Drawing is buffered. Waiting for it here ensures that the image is complete before it is
  // dragged and that the icon is no longer needed when it is deleted.
  view->Sync();
  image->Unlock();
  delete icon;

  // The pointer keeps its place along the label; a label of no width is
  // held at the image's left edge.
  const float textWidth = GetTextRect().Width();
  // Scales the press from the label to the image: a press at 40 on a label 80 wide, with the
  // image's right edge at 200, holds the image at 100.
  BPoint offset(textWidth > 0 ? pressPoint.x / textWidth * frame.right : 0,
                bookmark ? imageHeight * 0.5f + 2 : (imageHeight + thickness) * 0.5f + 2);
  // The system takes over the bitmap, so it is not deleted here. Passing this as the reply target
  // brings the drop's answer to MessageReceived.
  DragMessage(&message, image, B_OP_ALPHA, offset, this);
  dragging = true;
}

void URLView::MessageReceived(BMessage* message)
{
  if (message->what != B_COPY_TARGET)
    return;
  // Without a usable "directory" the ref stays unset and folder gets no path; without a "name" the
  // text stays empty. The check below stops both.
  entry_ref ref;
  (void)message->FindRef("directory", &ref);
  BPath folder;
  (void)BEntry(&ref).GetPath(&folder);
  const char* name = "";
  (void)message->FindString("name", &name);
  // The answer comes from another program: only a file right inside the
  // folder it named is written.
  if (folder.InitCheck() != B_OK || !IsPlainLeaf(name))
    return;
  BString path(folder.Path());
  path << "/" << name;
  const BString title(Text());
  // The same test that StartDrag makes, so the attributes match the file type offered in the drag.
  if (IsEmailLink())
    CreatePerson(&path, &title);
  else
    CreateBookmark(&path, &title);
}

void URLView::CreateBookmark(const BString* path, const BString* title)
{
  WriteFile(path, bookmarkFile, *title);
}

void URLView::CreatePerson(const BString* path, const BString* title)
{
  WriteFile(path, personFile, *title);
}

void URLView::WriteFile(const BString* path, const FileKind& kind, const BString& title)
{
  // Every opening must find the regular file that is there now, so that a
  // link put in its place writes nothing anywhere.
  struct stat there = {};
  // Nothing is created here: the file must already exist under this name. lstat looks at a link
  // itself instead of following it.
  if (lstat(path->String(), &there) != 0 || !IsSoleRegularFile(there))
    return;
  {
    BFile file(path->String(), B_WRITE_ONLY);
    // The path is looked up again on opening, so what was opened is compared with what was found
    // above.
    if (file.InitCheck() != B_OK || !IsSameFile(file.Descriptor(), there))
      return;
    BNodeInfo info(&file);
    (void)info.SetType(kind.type);
  }
  attr_dir* attributesThere = fs_open_attr_dir(path->String());
  // The type is already set at this point; only the attributes are left out.
  if (attributesThere == nullptr)
    return;
  // O_NOFOLLOW fails on a link in the last place of the path, and O_NONBLOCK keeps the call from
  // waiting if the name now belongs to a pipe.
  const int fd = open(path->String(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    // This second opening may find another file than the first did, so it is checked in its turn.
    if (IsSameFile(fd, there)) {
      WriteString(fd, kind.titleAttribute, title);
      // A bookmark stores the full link, a person file the address without "mailto:".
      WriteString(fd, kind.linkAttribute, &kind == &bookmarkFile ? *url : GetImportantURL());
      WriteAttributes(fd);
    }
    (void)close(fd);
  }
  (void)fs_close_attr_dir(attributesThere);
}

void URLView::WriteAttributes(int fd)
{
  for (int32 i = 0; i < attributes->CountItems(); ++i) {
    const auto* pair = static_cast<const AttributePair*>(attributes->ItemAt(i));
    // Each value is stored as a string, whatever its name; a failed write is ignored and the next
    // pair still gets its turn.
    WriteString(fd, pair->name->String(), *pair->value);
  }
}
