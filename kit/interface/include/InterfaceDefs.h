#pragma once

// Constants and small types shared by windows, views and bitmaps.

#include "GraphicsDefs.h"
#include "SupportDefs.h"

// Resizing modes. Each of a view's four edges follows one edge (or the
// centre) of its parent: a nibble per edge, ordered top, left, bottom, right.
// Modes and flags are plain constants, so that they combine freely.
enum : uint32 {
  _VIEW_TOP_ = 1,
  _VIEW_LEFT_ = 2,
  _VIEW_BOTTOM_ = 3,
  _VIEW_RIGHT_ = 4,
  _VIEW_CENTER_ = 5,
};

constexpr uint32 _rule_(uint32 left, uint32 top, uint32 right, uint32 bottom)
{
  return (top << 12) | (left << 8) | (bottom << 4) | right;
}

inline constexpr uint32 B_FOLLOW_NONE = 0;
inline constexpr uint32 B_FOLLOW_LEFT = _rule_(_VIEW_LEFT_, 0, _VIEW_LEFT_, 0);
inline constexpr uint32 B_FOLLOW_RIGHT = _rule_(_VIEW_RIGHT_, 0, _VIEW_RIGHT_, 0);
inline constexpr uint32 B_FOLLOW_LEFT_RIGHT = _rule_(_VIEW_LEFT_, 0, _VIEW_RIGHT_, 0);
inline constexpr uint32 B_FOLLOW_H_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0);
inline constexpr uint32 B_FOLLOW_TOP = _rule_(0, _VIEW_TOP_, 0, _VIEW_TOP_);
inline constexpr uint32 B_FOLLOW_BOTTOM = _rule_(0, _VIEW_BOTTOM_, 0, _VIEW_BOTTOM_);
inline constexpr uint32 B_FOLLOW_TOP_BOTTOM = _rule_(0, _VIEW_TOP_, 0, _VIEW_BOTTOM_);
inline constexpr uint32 B_FOLLOW_V_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_);
inline constexpr uint32 B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM;
inline constexpr uint32 B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES;

// View flags; they share a word with the resizing mode, above its 16 bits.
inline constexpr uint32 B_FULL_UPDATE_ON_RESIZE = 0x80000000u;
inline constexpr uint32 B_WILL_DRAW = 0x20000000u;
inline constexpr uint32 B_PULSE_NEEDED = 0x10000000u;
inline constexpr uint32 B_NAVIGABLE_JUMP = 0x08000000u;
inline constexpr uint32 B_FRAME_EVENTS = 0x04000000u;
inline constexpr uint32 B_NAVIGABLE = 0x02000000u;
inline constexpr uint32 B_SUBPIXEL_PRECISE = 0x01000000u;
inline constexpr uint32 B_DRAW_ON_CHILDREN = 0x00800000u;

enum drawing_mode : int32 {
  B_OP_COPY,
  B_OP_OVER,
  B_OP_ALPHA,
};

// Where the alpha of B_OP_ALPHA comes from: the high colour's alpha for the
// whole drawing, or each source pixel's own.
enum source_alpha : int32 {
  B_PIXEL_ALPHA,
  B_CONSTANT_ALPHA,
};

enum alpha_function : int32 {
  B_ALPHA_OVERLAY,
  B_ALPHA_COMPOSITE,
};

// An 8 by 8 one-bit pattern, a row per byte, the leftmost pixel in the high
// bit; a set bit takes the high colour, a clear one the low colour.
struct pattern {
  uint8 data[8];
};

inline constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

enum color_space : uint32 {
  B_NO_COLOR_SPACE = 0,
  B_CMAP8 = 0x0004,
  B_RGB32 = 0x0008,
  B_RGBA32 = 0x2008,
};

// The colour index that B_CMAP8 bitmaps treat as transparent.
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;

// The kit's 256-colour map: color_list gives each index its colour,
// index_map gives each 15-bit colour (5 bits each of red, green, blue, red
// highest) its nearest index.
struct color_map {
  rgb_color color_list[256];
  uint8 index_map[32768];
};

const color_map* system_colors();
uint8 index_for_color(rgb_color color);

// Mouse buttons, as the "buttons" field of mouse messages carries them.
enum : int32 {
  B_PRIMARY_MOUSE_BUTTON = 0x01,
  B_SECONDARY_MOUSE_BUTTON = 0x02,
  B_TERTIARY_MOUSE_BUTTON = 0x04,
};

// How the pointer moved relative to a view, passed to MouseMoved.
enum : uint32 {
  B_ENTERED_VIEW = 0,
  B_INSIDE_VIEW,
  B_EXITED_VIEW,
  B_OUTSIDE_VIEW,
};

// Event masks for SetMouseEventMask: the view gets every pointer event until
// the buttons are released.
enum : uint32 {
  B_POINTER_EVENTS = 0x00000001,
  B_KEYBOARD_EVENTS = 0x00000002,
};

// Options of SetMouseEventMask.
enum : uint32 {
  B_LOCK_WINDOW_FOCUS = 0x00000001,
  B_SUSPEND_VIEW_FOCUS = 0x00000002,
  B_NO_POINTER_HISTORY = 0x00000004,
};

// Modifier keys, as the "modifiers" field carries them.
enum : uint32 {
  B_SHIFT_KEY = 0x00000001,
  B_COMMAND_KEY = 0x00000002,
  B_CONTROL_KEY = 0x00000004,
  B_OPTION_KEY = 0x00000040,
};

// Bytes of a few keys, as the key messages carry them.
enum : uint8 {
  B_BACKSPACE = 0x08,
  B_TAB = 0x09,
  B_ENTER = 0x0a,
  B_RETURN = 0x0a,
  B_FUNCTION_KEY = 0x10, // every function key; "key" tells which
  B_SPACE = 0x20,
  B_ESCAPE = 0x1b,
  B_LEFT_ARROW = 0x1c,
  B_RIGHT_ARROW = 0x1d,
  B_UP_ARROW = 0x1e,
  B_DOWN_ARROW = 0x1f,
  B_DELETE = 0x7f,
};

// Colours of the desktop's elements.
enum color_which : int32 {
  B_PANEL_BACKGROUND_COLOR = 1,
  B_MENU_BACKGROUND_COLOR = 2,
  B_WINDOW_TAB_COLOR = 3,
  B_KEYBOARD_NAVIGATION_COLOR = 4,
  B_DESKTOP_COLOR = 5,
  B_MENU_SELECTION_BACKGROUND_COLOR = 6,
  B_MENU_ITEM_TEXT_COLOR = 7,
  B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
  B_PANEL_TEXT_COLOR = 10,
  B_DOCUMENT_BACKGROUND_COLOR = 11,
  B_DOCUMENT_TEXT_COLOR = 12,
  B_CONTROL_BACKGROUND_COLOR = 13,
  B_CONTROL_TEXT_COLOR = 14,
  B_CONTROL_BORDER_COLOR = 15,
  B_CONTROL_HIGHLIGHT_COLOR = 16,
  B_TOOL_TIP_BACKGROUND_COLOR = 20,
  B_TOOL_TIP_TEXT_COLOR = 21,
  B_SHINE_COLOR = 100,
  B_SHADOW_COLOR = 101,
};

// The classic grey desktop's colour for each element; black for an unknown one.
rgb_color ui_color(color_which which);

// Window looks and behaviours, and the flags that refine them.
enum window_type : int32 {
  B_UNTYPED_WINDOW = 0,
  B_TITLED_WINDOW = 1,
  B_MODAL_WINDOW = 3,
  B_DOCUMENT_WINDOW = 11,
  B_BORDERED_WINDOW = 20,
  B_FLOATING_WINDOW = 21,
};

inline constexpr uint32 B_NOT_MOVABLE = 0x00000001;
inline constexpr uint32 B_NOT_CLOSABLE = 0x00000020;
inline constexpr uint32 B_NOT_ZOOMABLE = 0x00000040;
inline constexpr uint32 B_NOT_MINIMIZABLE = 0x00004000;
inline constexpr uint32 B_NOT_RESIZABLE = 0x00000002;
inline constexpr uint32 B_NOT_H_RESIZABLE = 0x00000004;
inline constexpr uint32 B_NOT_V_RESIZABLE = 0x00000008;
inline constexpr uint32 B_AVOID_FOCUS = 0x00002000;
inline constexpr uint32 B_WILL_ACCEPT_FIRST_CLICK = 0x00000010;
inline constexpr uint32 B_ASYNCHRONOUS_CONTROLS = 0x00080000;
inline constexpr uint32 B_QUIT_ON_WINDOW_CLOSE = 0x00100000;

// Workspaces are not modelled; windows show on the current one.
enum : uint32 {
  B_CURRENT_WORKSPACE = 0,
  B_ALL_WORKSPACES = 0xffffffffu,
};

enum alignment : int32 {
  B_ALIGN_LEFT,
  B_ALIGN_RIGHT,
  B_ALIGN_CENTER,
};
