#pragma once

// The About window: a welcome text, a link to the home page, a link that
// writes to the contact address, and a button that closes the window. It is
// modal to the application's other windows and cannot be resized; whatever
// frame it is given, it opens 351 by 231 pixels at the frame's top left.
// Everything is built by the constructor; the window's views and the
// platform do the rest, the button's B_QUIT_REQUESTED included.

#include <Font.h>
#include <Rect.h>
#include <Window.h>

class BButton;
class BTextView;
class BView;
class URLView;

class AboutWin : public BWindow {
public:
  // Hidden until Show.
  AboutWin(BRect frame, const char* title);
  ~AboutWin() override;

private:
  float leftWidth;    // the right edge of the grey strip on the left
  float bottomMargin; // below the button
  float topMargin;    // above the text
  BRect frameRect;    // each child's frame while it is built
  BRect textRect;     // the text view's text rectangle
  BFont boldFont;     // the welcome line's

  // The views belong to the window.
  BView* bgView;      // "BGView": the light background of the rest
  BView* leftView;    // "leftView": the strip
  BTextView* textView;
  BButton* okButton;
  URLView* webView;
  URLView* emailView;
};
