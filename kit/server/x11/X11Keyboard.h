#pragma once

// The keyboard of an X display through xkbcommon: the server's keymap and
// its state, kept up to date from the XKB events, and key presses turned
// into the kit's key fields.

#include <memory>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include "DisplayBackend.h"

class X11Keyboard {
public:
  X11Keyboard() = default;
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  // Sets up XKB on the connection and reads the core keyboard's keymap.
  // False, saying why, when the server has no usable XKB.
  bool Open(xcb_connection_t* connection, BString& whyNot);
  void Close();
  // The first event code of XKB: its events come as this response type.
  uint8 EventBase() const { return eventBase; }
  // An XKB event: the state or the keymap changed.
  void HandleXkbEvent(const xcb_generic_event_t* event);

  // Fills in key, bytes, rawChar and modifiers of a key press or release.
  void Translate(xcb_keycode_t keycode, InputEvent& input) const;
  // The kit's modifier bits now.
  int32 Modifiers() const;

private:
  struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
  };
  struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
  };
  struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
  };

  bool ReadKeymap();

  xcb_connection_t* connection = nullptr;
  int32 device = -1;
  uint8 eventBase = 0;
  std::unique_ptr<xkb_context, ContextDeleter> context;
  std::unique_ptr<xkb_keymap, KeymapDeleter> keymap;
  std::unique_ptr<xkb_state, StateDeleter> state;
};
