/*
 * Keeps UTF-8 text, a sorted list of style runs and a selection, all measured in byte offsets, and
 * draws and edits them as wrapped lines. Edits by key or by call go through Insert and Delete,
 * which shift the style and selection offsets along with the text and then call Changed. That only
 * marks the layout stale; Layout() rebuilds it when drawing, hit testing or a line query next
 * needs it. The style list is never empty and its first run starts at 0, which the lookups depend
 * on.
 */
#include "TextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ControlLook.h"
#include "TextLayout.h"

// The view's own font and high colour become the first style run, so the list holds one even
// before there is text.
BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), textRect(textRect), layout(std::make_unique<TextLayout>())
{
  SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
  SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
  text_run first;
  GetFont(&first.font);
  first.color = HighColor();
  styles.push_back(first);
}

// Defined here, where TextLayout is complete, because the unique_ptr needs the whole type to
// delete it.
BTextView::~BTextView() = default;

const TextLayout& BTextView::Layout() const
{
  if (layoutStale) {
    // Width() is right minus left but the edges are included, so a text rectangle from 0 to 99
    // wraps at 100 pixels.
    layout->Build(text, styles, textRect.Width() + 1);
    layoutStale = false;
  }
  return *layout;
}

void BTextView::Changed()
{
  layoutStale = true;
  Invalidate();
}

int32 BTextView::Clamp(int32 offset) const
{
  return std::clamp(offset, int32{0}, TextLength());
}

// With the two bytes 0xc3 0xa9 as the text, offset 2 steps back over 0xa9 and stops at 0; offset 0
// stays where it is.
int32 BTextView::PreviousCharacter(int32 offset) const
{
  // Back over UTF-8 continuation bytes to the character's first byte.
  while (offset > 0 && (static_cast<uint8>(text.ByteAt(--offset)) & 0xc0) == 0x80) {
  }
  return offset;
}

int32 BTextView::NextCharacter(int32 offset) const
{
  if (offset >= TextLength())
    return TextLength();
  while (++offset < TextLength() && (static_cast<uint8>(text.ByteAt(offset)) & 0xc0) == 0x80) {
  }
  return offset;
}

void BTextView::SetText(const char* newText, const text_run_array* runs)
{
  text = "";
  styles.resize(1);
  styles.front().offset = 0;
  selectionStart = selectionEnd = 0;
  Insert(0, newText, -1, runs);
  // Inserting at 0 pushes a selection at 0 behind the new text, so it is reset once more.
  selectionStart = selectionEnd = 0;
}

void BTextView::Insert(const char* newText, const text_run_array* runs)
{
  Insert(selectionStart, newText, -1, runs);
}

// Takes at most length bytes, all of them when it is negative. newText must end in a zero byte
// even when length is given, since strlen reads it first.
void BTextView::Insert(int32 offset, const char* newText, int32 length, const text_run_array* runs)
{
  if (newText == nullptr)
    return;
  const auto available = static_cast<int32>(std::strlen(newText));
  length = length < 0 ? available : std::min(length, available);
  if (length == 0)
    return;
  offset = Clamp(offset);

  // The new bytes join the style of the text before them.
  for (text_run& style : styles)
    if (style.offset > offset || (style.offset == offset && offset > 0))
      style.offset += length;
  text.Insert(BString(newText, length).String(), offset);
  if (runs != nullptr && stylable) {
    for (std::size_t i = 0; i < runs->runs.size(); ++i) {
      const text_run& run = runs->runs[i];
      // Run offsets count from the start of the inserted text, and a run ends where the next
      // begins. Runs at 0 and 4 in 10 bytes inserted at 20 restyle 20 to 24 and 24 to 30.
      const int32 end = i + 1 < runs->runs.size() ? runs->runs[i + 1].offset : length;
      Restyle(offset + std::max(run.offset, int32{0}), offset + std::min(end, length), &run.font,
              B_FONT_ALL, &run.color);
    }
  } else if (runs != nullptr && !runs->runs.empty()) {
    // A view with one style takes the first run's for all its text.
    Restyle(0, TextLength(), &runs->runs.front().font, B_FONT_ALL, &runs->runs.front().color);
  }
  MergeStyles();
  // An offset at the insertion point moves too: a caret at 5 goes to 8 when 3 bytes go in there,
  // and a selection starting at 5 does not take them in.
  if (selectionStart >= offset)
    selectionStart += length;
  if (selectionEnd >= offset)
    selectionEnd += length;
  Changed();
}

void BTextView::Delete(int32 start, int32 end)
{
  start = Clamp(start);
  end = Clamp(end);
  if (start >= end)
    return;
  const int32 length = end - start;
  text.Remove(start, length);
  // Styles that began inside the cut collapse onto start, where MergeStyles keeps the last, the
  // one that held at end. Cutting 2 to 6 with styles at 0, 3 and 5 leaves the first and, at 2, the
  // one from 5.
  for (text_run& style : styles) {
    if (style.offset >= end)
      style.offset -= length;
    else if (style.offset > start)
      style.offset = start;
  }
  MergeStyles();
  auto shift = [&](int32 offset) {
    return offset >= end ? offset - length : std::min(offset, start);
  };
  selectionStart = shift(selectionStart);
  selectionEnd = shift(selectionEnd);
  Changed();
}

// Makes a style run begin at offset and returns its index, copying the run that holds it if
// needed: with runs at 0 and 10, offset 4 adds a copy of the first at index 1. The offset must not
// be negative, or no run would precede it.
std::size_t BTextView::SplitAt(int32 offset)
{
  auto after = std::upper_bound(styles.begin(), styles.end(), offset,
                                [](int32 at, const text_run& s) { return at < s.offset; });
  const auto holding = after - 1;
  if (holding->offset == offset)
    return static_cast<std::size_t>(holding - styles.begin());
  text_run split = *holding;
  split.offset = offset;
  // Taken before the insertion, which invalidates the iterators.
  const auto index = static_cast<std::size_t>(after - styles.begin());
  styles.insert(after, split);
  return index;
}

void BTextView::MergeStyles()
{
  // Of styles that start at the same place the last one holds; neighbours
  // that look the same become one; none is kept past the end but the first.
  std::vector<text_run> merged;
  for (const text_run& style : styles) {
    // The first style stays even when no text is left, so that text typed later has a look.
    if (!merged.empty() && style.offset >= TextLength())
      break;
    if (!merged.empty() && merged.back().offset == style.offset) {
      merged.back() = style;
      continue;
    }
    if (!merged.empty() && merged.back().font == style.font && merged.back().color == style.color)
      continue;
    merged.push_back(style);
  }
  merged.front().offset = 0;
  styles = std::move(merged);
}

// Changes the runs between start and end, splitting those that straddle either edge. It neither
// merges runs nor marks the layout stale; the callers do both.
void BTextView::Restyle(int32 start, int32 end, const BFont* font, uint32 mode,
                        const rgb_color* color)
{
  start = std::max(start, int32{0});
  // Empty text counts as one byte long here, so that its style can still be set.
  end = std::min(end, std::max(TextLength(), int32{1}));
  if (start >= end)
    return;
  const std::size_t first = SplitAt(start);
  // Splitting at end second keeps first valid, because a run added there comes after it.
  const std::size_t last = end < TextLength() ? SplitAt(end) : styles.size();
  for (std::size_t i = first; i < last; ++i) {
    if (font != nullptr)
      styles[i].font.CopyFrom(*font, mode);
    if (color != nullptr)
      styles[i].color = *color;
  }
}

// A view with one style ignores the range and restyles all its text.
void BTextView::SetFontAndColor(int32 start, int32 end, const BFont* font, uint32 mode,
                                const rgb_color* color)
{
  if (!stylable) {
    styles.resize(1);
    start = 0;
    end = std::max(TextLength(), int32{1});
  }
  Restyle(start, end, font, mode, color);
  MergeStyles();
  Changed();
}

void BTextView::GetFontAndColor(int32 offset, BFont* font, rgb_color* color) const
{
  auto after = std::upper_bound(styles.begin(), styles.end(), Clamp(offset),
                                [](int32 at, const text_run& s) { return at < s.offset; });
  const text_run& style = *(after - 1);
  if (font != nullptr)
    *font = style.font;
  if (color != nullptr)
    *color = style.color;
}

void BTextView::SetStylable(bool newStylable)
{
  stylable = newStylable;
}

// Turning selection off shrinks the current one to a caret at its start.
void BTextView::MakeSelectable(bool newSelectable)
{
  if (newSelectable == selectable)
    return;
  selectable = newSelectable;
  if (!selectable)
    Select(selectionStart, selectionStart);
}

void BTextView::MakeEditable(bool newEditable)
{
  if (newEditable == editable)
    return;
  editable = newEditable;
  Invalidate();
}

void BTextView::Select(int32 start, int32 end)
{
  start = Clamp(start);
  end = Clamp(end);
  if (start > end)
    std::swap(start, end);
  if (start == selectionStart && end == selectionEnd)
    return;
  selectionStart = start;
  selectionEnd = end;
  Invalidate();
}

void BTextView::GetSelection(int32* start, int32* end) const
{
  if (start != nullptr)
    *start = selectionStart;
  if (end != nullptr)
    *end = selectionEnd;
}

void BTextView::SetTextRect(BRect rect)
{
  if (rect == textRect)
    return;
  textRect = rect;
  Changed();
}

int32 BTextView::CountLines() const
{
  return static_cast<int32>(Layout().Lines().size());
}

int32 BTextView::LineAt(int32 offset) const
{
  return Layout().LineOf(Clamp(offset));
}

// Both lines are included and clamped to those that exist; an endLine before startLine counts as
// startLine.
float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
  const auto& lines = Layout().Lines();
  if (lines.empty())
    return 0;
  const auto last = static_cast<int32>(lines.size()) - 1;
  startLine = std::clamp(startLine, int32{0}, last);
  endLine = std::clamp(endLine, startLine, last);
  return lines[static_cast<std::size_t>(endLine)].bottom - lines[static_cast<std::size_t>(startLine)].top;
}

void BTextView::Draw(BRect updateRect)
{
  const TextLayout& laidOut = Layout();
  const BPoint at = textRect.LeftTop();
  const rgb_color savedHigh = HighColor();
  const drawing_mode savedMode = DrawingMode();
  BFont savedFont;
  GetFont(&savedFont);

  for (const TextLayout::Line& line : laidOut.Lines()) {
    // A line's bottom is exclusive, the update rectangle's is not, hence the different
    // comparisons.
    if (line.bottom + at.y <= updateRect.top || line.top + at.y > updateRect.bottom)
      continue;
    // The selection behind the text.
    const int32 from = std::max(selectionStart, line.start);
    const int32 to = std::min(selectionEnd, line.end);
    if (selectable && from < to) {
      SetHighColor(ControlLook::Darken(ViewColor(), 0.25f));
      FillRect(BRect(at.x + laidOut.CaretX(line, from), at.y + line.top,
                     at.x + laidOut.CaretX(line, to) - 1, at.y + line.bottom - 1));
    }
    // Over the background and the selection both: no one low colour lies
    // under all of the text.
    SetDrawingMode(B_OP_OVER);
    for (const TextLayout::Piece& piece : line.pieces) {
      const text_run& style = styles[static_cast<std::size_t>(piece.style)];
      SetFont(&style.font);
      SetHighColor(style.color);
      DrawString(text.String() + piece.offset, piece.length,
                 BPoint(at.x + piece.x, at.y + line.baseline));
    }
    // Back to the caller's mode before the next line's selection is filled.
    SetDrawingMode(savedMode);
  }
  // The caret of an empty selection while the view takes the keys.
  if (editable && IsFocus() && selectionStart == selectionEnd) {
    const auto& lines = laidOut.Lines();
    if (!lines.empty()) {
      const TextLayout::Line& line = lines[static_cast<std::size_t>(laidOut.LineOf(selectionStart))];
      const float x = at.x + laidOut.CaretX(line, selectionStart);
      SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
      StrokeLine(BPoint(x, at.y + line.top), BPoint(x, at.y + line.bottom - 1));
    }
  }
  SetFont(&savedFont);
  SetHighColor(savedHigh);
}

void BTextView::MouseDown(BPoint where)
{
  if (!selectable && !editable)
    return;
  if (editable)
    MakeFocus(true);
  const int32 offset = Layout().OffsetAt(where - textRect.LeftTop());
  // The fixed end of a drag; MouseMoved orders it and the pointer's offset, so dragging backwards
  // works too.
  anchor = offset;
  tracking = true;
  Select(offset, offset);
  SetMouseEventMask(B_POINTER_EVENTS);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
  if (!tracking || !selectable)
    return;
  const int32 offset = Layout().OffsetAt(where - textRect.LeftTop());
  Select(std::min(anchor, offset), std::max(anchor, offset));
}

void BTextView::MouseUp(BPoint where)
{
  if (!tracking)
    return;
  // Takes in the release position, which must happen before tracking is cleared or MouseMoved
  // would ignore it.
  MouseMoved(where, B_INSIDE_VIEW, nullptr);
  tracking = false;
}

void BTextView::ReplaceSelection(const char* bytes, int32 length)
{
  // Kept because Delete and Insert both move the selection. Typing one byte over 2 to 5 deletes
  // those, inserts at 2 and leaves the caret at 3.
  const int32 start = selectionStart;
  Delete(selectionStart, selectionEnd);
  Insert(start, bytes, length);
  Select(start + length, start + length);
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
  if (!editable || numBytes < 1)
    return;
  // Unsigned, so that the first byte of a multi-byte character, 0x80 or more, is not taken for a
  // control byte below.
  const auto key = static_cast<uint8>(bytes[0]);
  switch (key) {
  case B_BACKSPACE:
    if (selectionStart == selectionEnd)
      Delete(PreviousCharacter(selectionStart), selectionStart);
    else
      Delete(selectionStart, selectionEnd);
    return;
  case B_DELETE:
    if (selectionStart == selectionEnd)
      Delete(selectionStart, NextCharacter(selectionStart));
    else
      Delete(selectionStart, selectionEnd);
    return;
  case B_LEFT_ARROW: {
    // With a selection the arrow only collapses it to the near edge; a caret moves by a character.
    const int32 to = selectionStart == selectionEnd ? PreviousCharacter(selectionStart) : selectionStart;
    Select(to, to);
    return;
  }
  case B_RIGHT_ARROW: {
    const int32 to = selectionStart == selectionEnd ? NextCharacter(selectionEnd) : selectionEnd;
    Select(to, to);
    return;
  }
  default:
    break;
  }
  // Text, and the Enter key as a line break; other control bytes type nothing.
  if (key < B_SPACE && key != B_ENTER)
    return;
  ReplaceSelection(bytes, numBytes);
}

void BTextView::MakeFocus(bool focus)
{
  BView::MakeFocus(focus);
  // Draw shows the caret only with the focus, so gaining or losing it needs a redraw.
  Invalidate();
}
