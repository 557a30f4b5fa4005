/*
 * Turns X key codes into the kit's key events with a keymap and state that mirror the server's.
 * Open sets up XKB, reads both and subscribes to changes. HandleXkbEvent then has to be given the
 * XKB events, or the modifiers and layout used by Translate go stale. Translate reports a physical
 * key from a fixed table, and its text or control byte from the mirrored state. Keymap and state
 * are replaced together, and a null state means there is no keyboard to read.
 */
#include "X11Keyboard.h"

#include <array>

// The XKB header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

namespace {

// USB HID usages (keyboard page) of the Linux input event codes, which are
// the X key codes less 8.
constexpr std::array<uint8, 128> HidUsages = {
    0x00, 0x29, 0x1e, 0x1f, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2d, 0x2e, 0x2a, 0x2b,
    0x14, 0x1a, 0x08, 0x15, 0x17, 0x1c, 0x18, 0x0c, 0x12, 0x13, 0x2f, 0x30, 0x28, 0xe0, 0x04, 0x16,
    0x07, 0x09, 0x0a, 0x0b, 0x0d, 0x0e, 0x0f, 0x33, 0x34, 0x35, 0xe1, 0x31, 0x1d, 0x1b, 0x06, 0x19,
    0x05, 0x11, 0x10, 0x36, 0x37, 0x38, 0xe5, 0x55, 0xe2, 0x2c, 0x39, 0x3a, 0x3b, 0x3c, 0x3d, 0x3e,
    0x3f, 0x40, 0x41, 0x42, 0x43, 0x53, 0x47, 0x5f, 0x60, 0x61, 0x56, 0x5c, 0x5d, 0x5e, 0x57, 0x59,
    0x5a, 0x5b, 0x62, 0x63, 0x00, 0x94, 0x64, 0x44, 0x45, 0x87, 0x92, 0x93, 0x8a, 0x88, 0x8b, 0x8c,
    0x58, 0xe4, 0x54, 0x46, 0xe6, 0x00, 0x4a, 0x52, 0x4b, 0x50, 0x4f, 0x4d, 0x51, 0x4e, 0x49, 0x4c,
    0x00, 0x7f, 0x81, 0x80, 0x66, 0x67, 0xd7, 0x48, 0x00, 0x85, 0x90, 0x91, 0x89, 0xe3, 0xe7, 0x65,
};
// Function keys F13 to F24 are input codes 183 to 194.
constexpr uint32 FirstHighFunctionCode = 183;
constexpr uint32 LastHighFunctionCode = 194;

int32 HidUsage(xcb_keycode_t keycode)
{
  // X key codes begin at 8, so lower ones have no input code. Elsewhere 0 likewise means no known
  // usage. Key code 38 is input code 30 and gives 0x04, while 191 is code 183 and gives 0x68, the
  // first of the high function keys.
  if (keycode < 8)
    return 0;
  const uint32 code = keycode - 8u;
  if (code < HidUsages.size())
    return HidUsages[code];
  if (code >= FirstHighFunctionCode && code <= LastHighFunctionCode)
    return static_cast<int32>(0x68 + code - FirstHighFunctionCode);
  return 0;
}

// The byte of a key that types no text (see InputEvent), or 0. The keypad's
// keys give their own byte, whichever way Num Lock is.
uint8 ControlByte(xkb_keysym_t symbol)
{
  // Works on the symbol and not on the key code, so a remapped key acts as what it now means. Zero
  // sends Translate on to look for text.
  switch (symbol) {
  case XKB_KEY_Return:
  case XKB_KEY_KP_Enter:
  case XKB_KEY_ISO_Enter: return 0x0a;
  case XKB_KEY_BackSpace: return 0x08;
  // Shift and Tab usually give ISO_Left_Tab. It shares Tab's byte, and the modifiers tell the two
  // apart.
  case XKB_KEY_Tab:
  case XKB_KEY_KP_Tab:
  case XKB_KEY_ISO_Left_Tab: return 0x09;
  case XKB_KEY_Escape: return 0x1b;
  case XKB_KEY_Delete:
  case XKB_KEY_KP_Delete: return 0x7f;
  case XKB_KEY_Insert:
  case XKB_KEY_KP_Insert: return 0x05;
  case XKB_KEY_Home:
  case XKB_KEY_KP_Home: return 0x01;
  case XKB_KEY_End:
  case XKB_KEY_KP_End: return 0x04;
  case XKB_KEY_Prior:
  case XKB_KEY_KP_Prior: return 0x0b;
  case XKB_KEY_Next:
  case XKB_KEY_KP_Next: return 0x0c;
  case XKB_KEY_Left:
  case XKB_KEY_KP_Left: return 0x1c;
  case XKB_KEY_Right:
  case XKB_KEY_KP_Right: return 0x1d;
  case XKB_KEY_Up:
  case XKB_KEY_KP_Up: return 0x1e;
  case XKB_KEY_Down:
  case XKB_KEY_KP_Down: return 0x1f;
  default:
    // Function keys share one byte; which of them it was shows in the event's key field.
    if ((symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F35) ||
        (symbol >= XKB_KEY_KP_F1 && symbol <= XKB_KEY_KP_F4))
      return 0x10;
    return 0;
  }
}

// The text of a symbol, without the control characters that xkbcommon
// makes of Control and a letter: shortcuts want the letter.
BString Text(xkb_keysym_t symbol)
{
  char text[8] = {};
  const int length = xkb_keysym_to_utf8(symbol, text, sizeof text);
  // The length includes the closing NUL: "a" gives 2, a symbol without text 0, and a buffer too
  // small -1. Control characters that a symbol stands for by itself are dropped as well.
  if (length <= 1 || static_cast<uint8>(text[0]) < 0x20 || text[0] == 0x7f)
    return BString();
  return BString(text);
}

} // namespace

bool X11Keyboard::Open(xcb_connection_t* newConnection, BString& whyNot)
{
  // Drops what an earlier Open left, so that a failure below cannot leave an old keymap in use.
  Close();
  connection = newConnection;
  uint8 firstError = 0;
  if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                   XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                   &eventBase, &firstError)) {
    whyNot = "the X server has no keyboard extension (XKB)";
    return false;
  }
  device = xkb_x11_get_core_keyboard_device_id(connection);
  context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  // The order matters, as ReadKeymap needs both the device and the context. If it fails, state
  // stays null and Translate still gives the key's usage, without text or modifiers.
  if (device < 0 || context == nullptr || !ReadKeymap()) {
    whyNot = "cannot read the keyboard's keymap";
    return false;
  }
  constexpr uint16 events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                            XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr uint16 mapParts =
      XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
      XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
      XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  // Each mask is passed twice, once for what to change and once for what to turn on in full.
  xcb_xkb_select_events(connection, static_cast<xcb_xkb_device_spec_t>(device), events, 0, events,
                        mapParts, mapParts, nullptr);
  // A held key repeats presses without releases in between.
  xcb_discard_reply(connection,
                    xcb_xkb_per_client_flags(connection, static_cast<xcb_xkb_device_spec_t>(device),
                                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                        .sequence);
  return true;
}

void X11Keyboard::Close()
{
  // With state gone, HandleXkbEvent and Modifiers return early and Translate stops after the
  // usage.
  state.reset();
  keymap.reset();
  context.reset();
  connection = nullptr;
  device = -1;
}

bool X11Keyboard::ReadKeymap()
{
  // Both objects are built before either member is replaced. A state belongs to the keymap it was
  // made from, so a failure halfway must leave the old pair whole. The new state starts from the
  // device's present one, which carries held and locked modifiers over.
  std::unique_ptr<xkb_keymap, KeymapDeleter> newKeymap(
      xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (newKeymap == nullptr)
    return false;
  std::unique_ptr<xkb_state, StateDeleter> newState(
      xkb_x11_state_new_from_device(newKeymap.get(), connection, device));
  if (newState == nullptr)
    return false;
  keymap = std::move(newKeymap);
  state = std::move(newState);
  return true;
}

void X11Keyboard::HandleXkbEvent(const xcb_generic_event_t* event)
{
  if (state == nullptr)
    return;
  // Every XKB event starts with its kind and the device.
  struct Head {
    uint8 responseType;
    uint8 xkbType;
    uint16 sequence;
    xcb_timestamp_t time;
    uint8 deviceId;
  };
  const auto* head = reinterpret_cast<const Head*>(event);
  // Other devices' events are ignored, since the state mirrors the core keyboard alone.
  if (head->deviceId != device)
    return;
  switch (head->xkbType) {
  case XCB_XKB_NEW_KEYBOARD_NOTIFY:
  case XCB_XKB_MAP_NOTIFY:
    // Keeps the old keymap if the new one cannot be read.
    ReadKeymap();
    return;
  case XCB_XKB_STATE_NOTIFY: {
    const auto* changed = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
    // The event carries the complete masks and groups, which replace the old ones. Key presses are
    // therefore not fed into the state as well; the server has already worked out their effect.
    xkb_state_update_mask(state.get(), changed->baseMods, changed->latchedMods, changed->lockedMods,
                          static_cast<xkb_layout_index_t>(changed->baseGroup),
                          static_cast<xkb_layout_index_t>(changed->latchedGroup),
                          changed->lockedGroup);
    return;
  }
  default:
    return;
  }
}

int32 X11Keyboard::Modifiers() const
{
  if (state == nullptr)
    return 0;
  auto active = [this](const char* name) {
    // Effective covers held, latched and locked modifiers. A name the keymap does not know gives a
    // negative result, which counts as not active.
    return xkb_state_mod_name_is_active(state.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  int32 modifiers = 0;
  if (active(XKB_MOD_NAME_SHIFT))
    modifiers |= InputEvent::ShiftKey;
  // Control sets two flags, so Control with Shift reports ShiftKey, ControlKey and CommandKey.
  if (active(XKB_MOD_NAME_CTRL))
    modifiers |= InputEvent::ControlKey | InputEvent::CommandKey;
  if (active(XKB_MOD_NAME_ALT))
    modifiers |= InputEvent::OptionKey;
  if (active(XKB_MOD_NAME_CAPS))
    modifiers |= InputEvent::CapsLock;
  return modifiers;
}

void X11Keyboard::Translate(xcb_keycode_t keycode, InputEvent& input) const
{
  // Set before the state is checked, so that even without a keymap the event names its key.
  input.key = HidUsage(keycode);
  input.modifiers = Modifiers();
  if (state == nullptr)
    return;
  const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state.get(), keycode);
  if (const uint8 control = ControlByte(symbol); control != 0) {
    // The length is given because the byte has no NUL after it. These keys leave here with the
    // same value in bytes and rawChar.
    input.bytes = BString(reinterpret_cast<const char*>(&control), 1);
    input.rawChar = control;
    return;
  }
  input.bytes = Text(symbol);
  // The key's character at its first level, as if no modifier were held.
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), keycode);
  const xkb_keysym_t* plain = nullptr;
  // Level 0 of the layout in effect: on a Latin layout Shift and A give the text "A" but the
  // rawChar 97, "a". A key without symbols there leaves rawChar as the caller set it.
  if (xkb_keymap_key_get_syms_by_level(keymap.get(), keycode, layout, 0, &plain) > 0)
    input.rawChar = static_cast<int32>(xkb_keysym_to_utf32(plain[0]));
}
