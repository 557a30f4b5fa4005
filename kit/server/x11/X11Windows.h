#pragma once

// The program's windows on the X server and what the window manager reads
// of them: their kind, title, class, icon, size hints, owner and protocols;
// the cursor they show; showing, hiding, moving, resizing, raising and
// focusing them, and the pointer grab of an open menu, as the server
// decides. Display thread only.

#include <span>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

#include "DisplayBackend.h"
#include "X11Atoms.h"
#include "X11Presenter.h"

class X11Windows {
public:
  struct Window {
    int32 id = 0;
    xcb_window_t xid = 0;
    bool popup = false;
    bool resizable = true;
    BRect frame;              // the content area on the screen, as last known
    xcb_window_t parent = 0;  // the window manager's frame, or the root
    int32 askedWidth = 0;     // the size Resize asked for, until it comes
    int32 askedHeight = 0;
  };

  // Every window's frames go to presenter.
  explicit X11Windows(X11Presenter& presenter) : presenter(presenter) {}

  // Windows are made on screen with visual, of depth, in colormap (0: the
  // screen's own).
  void Open(xcb_connection_t* connection, const xcb_screen_t* screen, xcb_visualid_t visual,
            uint8 depth, xcb_colormap_t colormap, const X11Atoms& atoms);
  // Destroys every window.
  void Close();

  [[nodiscard]] status_t Create(int32 window, const WindowSpec& windowSpec, BString& whyNot);
  void Destroy(int32 window);
  void Show(int32 window);
  void Hide(int32 window);
  void SetTitle(int32 window, const char* title);
  void Move(int32 window, BPoint screenLeftTop);
  void Resize(int32 window, int32 width, int32 height);
  void SetResizable(int32 window, bool resizable);
  // time: of the user's last input.
  void Activate(int32 window, xcb_timestamp_t time);
  void Focus(int32 window, xcb_timestamp_t time);
  void Raise(int32 window);
  void SetOwner(int32 window, int32 owner);
  bool GrabPointer(int32 window);
  BRect Frame(int32 window) const;
  void SetIcon(std::span<const uint32> icon);
  // The cursor of every window from now on.
  void SetCursor(xcb_cursor_t cursor);

  Window* Find(int32 window);
  Window* FindX(xcb_window_t xid);
  // The server's id of an X window, 0 for none of ours.
  int32 IdOf(xcb_window_t xid) const;
  bool Empty() const { return windows.empty(); }

  // What the X server said about the windows.
  void Mapped(xcb_window_t xid);
  // Another client destroyed xid: the window is forgotten; its id, 0 for
  // none of ours.
  int32 Vanished(xcb_window_t xid);
  void Reparented(xcb_window_t xid, xcb_window_t parent);
  // The window was configured to leftTop (on the screen), width by height.
  // moved and resized say what changed; resized is false for the size that
  // Resize asked for.
  void Configured(Window& window, BPoint leftTop, int32 width, int32 height, bool& moved,
                  bool& resized);

private:
  void SetProperty(xcb_window_t xid, xcb_atom_t property, xcb_atom_t type, uint8 format,
                   uint32 count, const void* data);
  void SetProperties(const Window& made, const WindowSpec& windowSpec);
  void PutTitle(xcb_window_t xid, const char* title);
  void SetSizeHints(const Window& window);
  void PutIcon(const Window& window);
  void ApplyCursor(xcb_window_t xid);
  // Forgets the window, whose X window is gone or going.
  void Forget(int32 window, xcb_window_t xid);

  using enum X11Atom;

  X11Presenter& presenter;
  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  xcb_visualid_t visual = 0;
  uint8 depth = 0;
  xcb_colormap_t colormap = 0;
  X11Atoms atoms;

  std::unordered_map<int32, Window> windows;
  std::unordered_map<xcb_window_t, int32> ids;
  std::vector<uint32> icon;
  xcb_cursor_t cursor = 0; // shown on every window
};
