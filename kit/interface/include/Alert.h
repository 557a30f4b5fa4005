#pragma once

// A small modal window that tells the user something and waits for one of
// up to three buttons. It sizes itself to its text, sits in the middle of
// the screen, and deletes itself once a button is pressed.

#include <memory>

#include "Window.h"

class BButton;
class BInvoker;
class BTextView;

enum button_width : int32 {
  B_WIDTH_AS_USUAL,       // every button at least the usual width
  B_WIDTH_FROM_WIDEST,    // every button as wide as the widest label needs
  B_WIDTH_FROM_LABEL,     // each button as wide as its label needs
};

enum alert_type : int32 {
  B_EMPTY_ALERT,
  B_INFO_ALERT,
  B_IDEA_ALERT,
  B_WARNING_ALERT,
  B_STOP_ALERT,
};

class BAlert : public BWindow {
public:
  // button0 is required; the buttons stand left to right, the last one the
  // default (Enter presses it).
  BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
         const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
         alert_type type = B_INFO_ALERT);
  ~BAlert() override;

  // Typing key presses the button at index, as a click does.
  void SetShortcut(int32 index, char key);
  char Shortcut(int32 index) const;
  BButton* ButtonAt(int32 index) const;
  BTextView* TextView() const { return textView; }

  // Shows the alert and waits: the index of the button pressed. The alert
  // has deleted itself by the time Go returns. Blocks only the calling
  // thread; the display goes on serving.
  int32 Go();
  // Shows the alert and returns at once. With an invoker, its message goes
  // out with "which" (int32), the index of the button pressed. The invoker
  // must outlive the alert.
  status_t Go(BInvoker* invoker);

  void MessageReceived(BMessage* message) override;
  void DispatchMessage(BMessage* message, BHandler* handler) override;

private:
  struct Result;

  BButton* buttons[3] = {};
  char shortcuts[3] = {};
  int32 count = 0;
  BTextView* textView;
  BInvoker* invoker = nullptr;
  std::shared_ptr<Result> result;
};
