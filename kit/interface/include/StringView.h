#pragma once

// One line of text that the user cannot change, in the view's font, on the
// low colour; the text is clipped to the view.

#include "String.h"
#include "View.h"

class BStringView : public BView {
public:
  BStringView(BRect frame, const char* name, const char* text,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
  ~BStringView() override;

  // Null reads as empty.
  void SetText(const char* newText);
  const char* Text() const { return text.String(); }
  // B_ALIGN_LEFT, B_ALIGN_RIGHT or B_ALIGN_CENTER within the bounds.
  void SetAlignment(alignment flag);
  alignment Alignment() const { return align; }

  // Takes the parent's view colour as its view and low colour.
  void AttachedToWindow() override;
  // The text on the baseline that centres the font's height in the bounds.
  void Draw(BRect updateRect) override;
  // The text's width and the font's height.
  void GetPreferredSize(float* width, float* height) override;

private:
  BString text;
  alignment align = B_ALIGN_LEFT;
};
