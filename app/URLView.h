#pragma once

// A hyperlink label: one line of text, underlined and coloured like a link,
// that stands for a URL (a web page, a local file, an ftp server or an
// e-mail address). The pointer on the text shows a hand with a raised
// finger and, with hover enabled, the hover colour; a press on the text
// shows the click colour, and its release on the text, without a drag in
// between, opens the link with the program the desktop prefers for its
// kind, or shows a warning when there is none. The label always starts at
// the view's left edge.
//
// All hooks run in the thread of the window that holds the view.

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <StorageDefs.h>
#include <String.h>
#include <StringView.h>

class BCursor;
class BList;
class BMessage;
class BPopUpMenu;

// One extra attribute for the files made from a dragged link; the view owns
// both strings.
struct AttributePair {
  BString* name;
  BString* value;
};

class URLView : public BStringView {
public:
  URLView(BRect frame, const char* name, const char* label, const char* url,
          uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
  ~URLView() override;

  // Handles the drop target's answer to a drag of the link, a B_COPY_TARGET
  // message naming a folder ("directory") and a file in it ("name"): that
  // file becomes a bookmark of the link, or for an e-mail link a person.
  // Every other message is ignored.
  void MessageReceived(BMessage* message) override;

  // Takes the state colour, and the parent's view colour as its low and
  // view colour.
  void AttachedToWindow() override;
  // The underline and the label in the current high colour; the update
  // rectangle plays no part.
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

  // None of the setters redraws: the new value shows at the next change of
  // colour or update.
  void SetColor(rgb_color newColor) { color = newColor; }
  void SetClickColor(rgb_color newColor) { clickColor = newColor; }
  void SetHoverColor(rgb_color newColor) { hoverColor = newColor; }
  void SetHoverEnabled(bool enabled) { hoverEnabled = enabled; }
  void SetDraggable(bool enabled) { draggable = enabled; }
  void SetUnderlineThickness(int thickness) { underlineThickness = thickness; }
  // Stores B_MINI_ICON for B_MINI_ICON, B_LARGE_ICON for anything else.
  void SetIconSize(icon_size size);
  // Appends a copy of both strings to the extra attributes.
  void AddAttribute(const char* name, const char* value);

  rgb_color Color() const { return color; }
  rgb_color ClickColor() const { return clickColor; }
  rgb_color HoverColor() const { return hoverColor; }
  bool IsHoverEnabled() const { return hoverEnabled; }
  bool IsDraggable() const { return draggable; }
  int32 UnderlineThickness() const { return underlineThickness; }
  icon_size IconSize() const { return iconSize; }
  const char* URL() const { return url->String(); }
  // The extra attributes, AttributePair items in the order they were added.
  const BList* Attributes() const { return attributes; }

  // Whether the link begins with "mailto:", or with "ftp://"; the case
  // counts.
  bool IsEmailLink() const;
  bool IsFTPLink() const;
  // The bare address of an e-mail link, the whole link otherwise.
  BString GetImportantURL() const;
  // Where the label lies, in view coordinates: from the left edge as wide
  // as the label (or, for GetURLRect, as the link), from the font's ascent
  // above the underline to the row above the view's bottom edge.
  BRect GetTextRect() const;
  BRect GetURLRect() const;
  // Draws the view at once, over what is there, without an update.
  void Redraw();
  // The context menu of the link: "Send e-mail to this address using ",
  // "Connect to this server using " or "Open this link using " followed by
  // the name of the program the desktop prefers for the link's kind, when
  // it has one, then "Copy this link to the clipboard". The caller owns it.
  BPopUpMenu* CreatePopupMenu();
  // Replaces the desktop's clipboard with the link's important part, as
  // "text/plain" with its NUL; a clipboard that cannot be locked keeps
  // what it has.
  void CopyToClipboard();

  // What dragging the link offers: a bookmark file, or for an e-mail link a
  // person file, named after the label, with the link as "text/plain".
  BMessage GetDragMessage() const;
  // Start a drag of the link as a bookmark or a person, with an image of
  // the type's icon beside the link or the label at half opacity.
  void DoBookmarkDrag();
  void DoPersonDrag();
  // Give the file at path, which must exist already as a regular file
  // (never a symbolic link, nor a file with a second hard link), the type
  // and attributes of a bookmark of the link or of a person, with title as
  // its title or name, then the extra attributes. Where the file system keeps no attributes nothing is
  // written; failures are silent.
  void CreateBookmark(const BString* path, const BString* title);
  void CreatePerson(const BString* path, const BString* title);
  // Writes the extra attributes, in the order they were added, each as a
  // string with its NUL, into the file open as fd.
  void WriteAttributes(int fd);

  // Opens the link with the desktop's preferred program for its kind:
  // "mailto:" links with the mailer, "http://" and "file://" links with the
  // web browser, "ftp://" links with the ftp client. Other links open
  // nothing. When the program cannot be started, a warning alert says so
  // and the call returns once the user has dismissed it.
  void LaunchURL();

private:
  struct LinkKind;
  struct FileKind;
  // How the links of each prefix open; the web browser's kind.
  static const LinkKind linkKinds[4];
  static const LinkKind& webKind;
  static const FileKind bookmarkFile;
  static const FileKind personFile;

  // The kind of the link by its prefix; null for none of them.
  const LinkKind* KindOfLink() const;
  // Opens the link with the program for kind, or warns that there is none.
  void LaunchAs(const LinkKind& kind);
  // The first item of the menu: as LaunchURL, and a link of no known kind
  // with the web browser the item named.
  void OpenFromMenu();
  // Drags the link as a file of that kind.
  void DragAs(const FileKind& kind);
  // Writes the file of that kind at path (see CreateBookmark).
  void WriteFile(const BString* path, const FileKind& kind, const BString& title);
  // Where the label's baseline lies, in view coordinates.
  float Baseline() const;
  BRect LabelRect(const char* text) const;
  // The "buttons" of the message being handled.
  int32 CurrentButtons() const;
  void ShowNormal();
  void ShowHover();
  // Makes this press a drag of the link, as a person for an e-mail link and
  // a bookmark otherwise: its release opens nothing, and no other drag
  // starts before it.
  void StartDrag();

  BString* url;
  rgb_color color;
  rgb_color clickColor;
  rgb_color hoverColor;
  bool hoverEnabled = true;
  bool draggable = true;
  int32 underlineThickness = 1;
  icon_size iconSize = B_MINI_ICON;
  bool pressed = false;    // a press on the text is not released yet
  bool hovering = false;   // the hover colour shows
  bool dragging = false;   // a drag began during this press
  bool rightClick = false; // this press is of the secondary button alone
  BCursor* linkCursor;
  BPoint pressPoint;       // where this press landed
  BList* attributes;
};
