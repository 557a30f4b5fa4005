#pragma once

// A block of styled text, wrapped at word boundaries to the width of its
// text rectangle. The user may select it with the mouse when it is
// selectable and type into it when it is editable; a view that is neither
// takes no part in the mouse or the keys.

#include <memory>
#include <vector>

#include "Font.h"
#include "String.h"
#include "View.h"

// A style from offset on, to the next run's offset.
struct text_run {
  int32 offset = 0;
  BFont font;
  rgb_color color = make_color(0, 0, 0);
};

// Runs in order of offset; offsets count bytes of the text they style.
struct text_run_array {
  std::vector<text_run> runs;
};

class TextLayout;

class BTextView : public BView {
public:
  // textRect is where the text goes, in the view's coordinates; its width
  // is the width the lines wrap to.
  BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
  ~BTextView() override;

  // Replaces the whole text; without runs it takes the view's font and
  // colour. The selection becomes empty at the start.
  void SetText(const char* text, const text_run_array* runs = nullptr);
  // Inserts at the start of the selection, which then follows the new
  // text; without runs the text takes the style of the text before it (the
  // view's font and colour at the start).
  void Insert(const char* text, const text_run_array* runs = nullptr);
  // Inserts length bytes of text (to its end when negative) at offset,
  // clamped to the text.
  void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
  // Removes the bytes from start to end, clamped to the text.
  void Delete(int32 start, int32 end);
  const char* Text() const { return text.String(); }
  int32 TextLength() const { return text.Length(); }

  // Applies the properties of font named by mode (B_FONT_ALL...) and, when
  // given, the colour to the bytes from start to end. A view that is not
  // stylable has one style: the whole text takes it.
  void SetFontAndColor(int32 start, int32 end, const BFont* font, uint32 mode = B_FONT_ALL,
                       const rgb_color* color = nullptr);
  // The style of the byte at offset.
  void GetFontAndColor(int32 offset, BFont* font, rgb_color* color = nullptr) const;
  void SetStylable(bool stylable);
  bool IsStylable() const { return stylable; }

  void MakeSelectable(bool selectable = true);
  bool IsSelectable() const { return selectable; }
  void MakeEditable(bool editable = true);
  bool IsEditable() const { return editable; }
  // Byte offsets, clamped to the text; start is at most end.
  void Select(int32 start, int32 end);
  void GetSelection(int32* start, int32* end) const;

  void SetTextRect(BRect rect);
  BRect TextRect() const { return textRect; }
  // The lines of the text as it is wrapped now, and the height of them all.
  int32 CountLines() const;
  // The line that holds the byte at offset.
  int32 LineAt(int32 offset) const;
  float TextHeight(int32 startLine, int32 endLine) const;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void MakeFocus(bool focus = true) override;

private:
  const TextLayout& Layout() const;
  void Changed();
  // Splits the styles so that one starts at offset.
  std::size_t SplitAt(int32 offset);
  void MergeStyles();
  // Applies a style to the bytes from start to end, splitting styles there.
  void Restyle(int32 start, int32 end, const BFont* font, uint32 mode, const rgb_color* color);
  int32 Clamp(int32 offset) const;
  // Back or forward to the previous or next character boundary.
  int32 PreviousCharacter(int32 offset) const;
  int32 NextCharacter(int32 offset) const;
  void ReplaceSelection(const char* bytes, int32 length);

  BString text;
  std::vector<text_run> styles; // the first at offset 0, offsets increasing
  BRect textRect;
  bool stylable = false;
  bool selectable = true;
  bool editable = true;
  int32 selectionStart = 0;
  int32 selectionEnd = 0;
  int32 anchor = 0;       // where a selecting drag began
  bool tracking = false;  // a press selects until its release
  mutable std::unique_ptr<TextLayout> layout; // rebuilt when stale
  mutable bool layoutStale = true;
};
