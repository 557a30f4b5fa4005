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
  // Opens the link with the desktop's preferred program for its kind:
  // "mailto:" links with the mailer, "http://" and "file://" links with the
  // web browser, "ftp://" links with the ftp client. Other links open
  // nothing. When the program cannot be started, a warning alert says so
  // and the call returns once the user has dismissed it.
  void LaunchURL();

private:
  // Where the label's baseline lies, in view coordinates.
  float Baseline() const;
  BRect LabelRect(const char* text) const;
  // The "buttons" of the message being handled.
  int32 CurrentButtons() const;
  void ShowNormal();
  void ShowHover();
  // Makes this press a drag of the link: its release opens nothing, and no
  // other drag starts before it.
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
