#pragma once

// A window on the screen: a looper with its own thread (from the first
// Show), its views, and the pixels they draw.
//
// Threads. Every hook of the window and of its views runs in the window's
// thread with the window locked. Other threads lock the window (Lock, or
// through a messenger) before they touch it or its views. Before the first
// Show the window has no thread; whoever made it may set it up unlocked.
//
// Quitting. The window's thread deletes the window; see BLooper. Pressing
// the close box asks QuitRequested.

#include <functional>
#include <memory>
#include <vector>

#include "InterfaceDefs.h"
#include "Looper.h"
#include "Point.h"
#include "Rect.h"
#include "String.h"

class BMenuBar;
class BView;
class WindowCanvas;
class WindowInput;
struct DragOffer;

class BWindow : public BLooper {
public:
  // frame is the content area in screen coordinates, edges included: a frame
  // of 100, 100, 800, 400 is 701 by 301 pixels. B_MODAL_WINDOW takes the
  // input of the application's other windows while it is shown;
  // B_NOT_RESIZABLE keeps the user from resizing it. Workspaces are ignored.
  BWindow(BRect frame, const char* title, window_type type, uint32 flags,
          uint32 workspaces = B_CURRENT_WORKSPACE);
  // Detaches and deletes the views, then the window leaves the screen.
  ~BWindow() override;

  // Hooks.
  // After the user (or the window manager) resized the window, once the
  // views have followed their resizing modes: the new Bounds().Width(),
  // Height().
  virtual void FrameResized(float newWidth, float newHeight);
  virtual void FrameMoved(BPoint newPosition);
  virtual void WindowActivated(bool active);

  // Shows the window; the first Show starts its thread. Show and Hide nest:
  // a window hidden twice needs two Shows.
  void Show();
  void Hide();
  bool IsHidden() const;
  // See BLooper::Quit.
  void Quit() override;

  // The views at the top of the window.
  void AddChild(BView* child, BView* before = nullptr);
  bool RemoveChild(BView* child);
  int32 CountChildren() const;
  BView* ChildAt(int32 index) const;
  BView* FindView(const char* name) const;
  // The view that gets the keys; null when none.
  BView* CurrentFocus() const { return focus; }
  // The first menu bar among the window's own views, which F10 opens; null
  // when none.
  BMenuBar* KeyMenuBar() const;

  // Frame in screen coordinates; Bounds at (0, 0).
  BRect Frame() const { return frame; }
  BRect Bounds() const { return frame.OffsetToCopy(0, 0); }
  void MoveTo(BPoint where);
  void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
  void MoveBy(float dx, float dy) { MoveTo(frame.left + dx, frame.top + dy); }
  // The new Bounds().Width() and Height(). The views follow their modes;
  // FrameResized is for the user's resizes only.
  void ResizeTo(float width, float height);
  void ResizeBy(float dw, float dh) { ResizeTo(frame.Width() + dw, frame.Height() + dh); }

  void SetTitle(const char* newTitle);
  const char* Title() const { return title.String(); }
  window_type Type() const { return type; }
  uint32 Flags() const { return flags; }
  bool IsActive() const { return active; }

  // Every interval microseconds (absolute deadlines: late pulses do not push
  // the later ones back) the window calls Pulse of every view with
  // B_PULSE_NEEDED. 0 or less stops the pulses. Setting the rate it already
  // has changes nothing.
  void SetPulseRate(bigtime_t interval);
  bigtime_t PulseRate() const { return pulseRate; }

  // The view that gets the Enter key when the focus view does not exist.
  void SetDefaultButton(BView* button) { defaultButton = button; }
  BView* DefaultButton() const { return defaultButton; }

  // Present what the views drew, now.
  void Flush() const;
  void Sync() const;

  // Mouse, key and window messages from the display are handled here;
  // everything else goes on to BLooper.
  void DispatchMessage(BMessage* message, BHandler* handler) override;

protected:
  // A popup, such as an open menu: placed exactly, undecorated, above the
  // other windows; while it is shown it gets the keys, and the presses on
  // the application's other windows.
  // A menu opened in place, or one opened from a menu bar.
  enum class Popup { No, InPlace, FromMenuBar };
  BWindow(BRect frame, const char* title, Popup);

  bigtime_t NextDeadline() override;
  void DeadlineReached() override;

private:
  friend class BView; // keeps the window told of itself, its focus and its drags

  BWindow(BRect frame, const char* title, window_type type, uint32 flags, Popup popup);

  void HandleMouse(BMessage* message);
  void HandleKey(BMessage* message);
  // The keys every window takes before its views: Control+Q asks the
  // application to quit; Control+W, and Escape in a modal window, close the
  // window as its close box does; F10 opens the first menu of the menu bar.
  // True when the key was one of them.
  bool HandleWindowKey(const BMessage* message, const char* bytes);
  void HandleResized(int32 width, int32 height);
  // Draws what is invalid and presents what changed.
  void UpdateAndPresent();
  // A view joined the window's tree, or is leaving it (each view of a
  // subtree): it handles the window's messages meanwhile.
  void AttachView(BView* view);
  void DetachView(BView* view);
  // view gets every pointer event until the buttons are released; only
  // while a press is going on.
  void HoldPointer(BView* view);
  // Offers the drag out of the window while the press in it lasts (see
  // ServerPort::StartDrag).
  void StartDrag(DragOffer offer, std::function<void(const BString&, const BString&)> saved);

  BRect frame;
  BString title;
  window_type type;
  uint32 flags;
  std::unique_ptr<WindowCanvas> canvas;
  std::unique_ptr<WindowInput> input; // where the server delivers the window's input
  std::unique_ptr<BView> top; // the root of the views
  int32 serverWindow;
  int32 showLevel = 0;
  bool active = false;
  bool everShown = false;

  BView* focus = nullptr;
  BView* defaultButton = nullptr;
  BView* mouseTarget = nullptr;    // asked for the pointer's events until release
  BView* underPointer = nullptr;   // the view the pointer was last over
  BPoint lastPointer;              // where it was, window coordinates
  bool targetHadPointer = false;

  bigtime_t pulseRate = 0;
  bigtime_t nextPulse = 0;
  std::vector<BView*> pulsing; // reused by every pulse
};
