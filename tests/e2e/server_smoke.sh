#!/usr/bin/env bash
# The X11 back-end on a real X server: Xvfb without a window manager, driven
# by xdotool, with screenshots taken by ImageMagick's import.
#   server_smoke.sh PATH/TO/server_smoke PATH/TO/cursor_shown
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

program=$1
cursor_shown=$2
smoke=
end_on_exit smoke
on_exit 'exec 4>&-'

# Whether the cursor shown (WxH+X+Y) matches the pattern $1 and not $2.
cursor_is() {
  local shown
  shown=$("$cursor_shown")
  # shellcheck disable=SC2053
  [[ $shown == $1 && $shown != ${2:-} ]]
}

# Waits up to five seconds for the cursor to be as cursor_is says.
expect_cursor() {
  within_5s cursor_is "$@" || fail "the cursor is $("$cursor_shown"), not $1"
}

refuse_line() {
  if grep -q -- "$1" "$work/out"; then fail "unexpected line matching '$1'"; fi
}

# Without a display the program says why in one line and exits non-zero.
if env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR \
    "$program" 100 120 499 419 </dev/null >"$work/out" 2>"$work/err"; then
  fail "started without a display"
fi
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "not one line on standard error without a display"
grep -q "cannot open a display" "$work/err" || fail "no reason given without a display"

skip_without Xvfb
start_xvfb

# Starts the program, reading commands from descriptor 4, and checks the
# pattern at the frame's screen position, unless told "unchecked" (the
# pattern is drawn in device pixels at a scale of 1).
start_smoke() {
  "$program" 100 120 499 419 <"$work/in" >"$work/out" 2>"$work/err" &
  smoke=$!
  exec 4>"$work/in"
  expect_line "ready"
  [[ ${1:-} == unchecked ]] && return
  expect_pixels FF8000 115 135
  expect_pixels 2060A0 300 300 499 419
  expect_pixels 000000 500 420
}
# Asks the program to quit; it must exit 0.
quit_smoke() {
  local status=0
  echo "quit" >&4
  wait "$smoke" || status=$?
  smoke=
  exec 4>&-
  [[ $status -eq 0 ]] || fail "exit status $status $1"
}

mkfifo "$work/in"
start_smoke
expect_pixels 000000 90 110
main=$(xdotool search --name '^ServerSmoke$' | head -n1)
[[ -n "$main" ]] || fail "no window named ServerSmoke"

# Pointer and buttons, in window coordinates.
xdotool mousemove 130 160
expect_line "main MouseMoved 30 40 b0"
xdotool click 1
expect_line "main MouseDown 30 40 b1 c1"
expect_line "main MouseUp 30 40 b0"
# The wheel: a step down, then one up, where the pointer is.
xdotool click 5
expect_line "main MouseWheel 30 40 b0 0 1"
xdotool click 4
expect_line "main MouseWheel 30 40 b0 0 -1"

# A popup at an exact screen position, made from another thread.
echo "popup 800 500" >&4
expect_line "popup shown"
expect_pixels 00C000 805 505
expect_pixels 00C000 859 539
expect_pixels 000000 860 540

# Cursors set synchronously from another thread: each call returns once
# the display thread has shown it.
echo "cursor" >&4
expect_line "cursor set"
# The theme's hand at its size of 24 pixels, the pointer being on the window.
[[ $("$cursor_shown") == 24x24+* ]] || fail "the hand is $("$cursor_shown"), not 24 pixels"

# The application's icon goes on the window, not on the menu.
echo "icon" >&4
expect_line "icon set"
has_icon() {
  xprop -id "$main" _NET_WM_ICON | grep -q "Icon (2 x 2)"
}
within_5s has_icon || fail "no icon on the window"
popup_window=$(xdotool search --name '^ServerSmokePopup$' | head -n1)
xprop -id "$popup_window" _NET_WM_ICON | grep -q "not found" || fail "an icon on the popup"

# A press in the main window keeps the mouse until the release, over the
# popup (shown last) and in main's coordinates.
sleep 0.6 # no double click
xdotool mousemove 150 170 mousedown 1
expect_line "main MouseDown 50 50 b1 c1"
xdotool mousemove 810 510
expect_line "main MouseMoved 710 390 b1"
xdotool mouseup 1
expect_line "main MouseUp 710 390 b0"
expect_line "main MouseExited"
refuse_line "^popup Mouse"

# Keys go to the open popup, even with the main window focused.
xdotool windowfocus --sync "$main"
xdotool key Return
expect_line "popup KeyDown 0a"
xdotool type a
expect_line "popup KeyDown 61"
# The keypad's keys, Num Lock off: Home and Enter give their bytes, + its text.
xdotool key KP_Home KP_Enter KP_Add
expect_line "popup KeyDown 01"
expect_line "popup KeyDown 2b"
[[ $(grep -cx "popup KeyDown 0a" "$work/out") -eq 2 ]] || fail "Enter on the keypad gave no 0a"
refuse_line "^main Key"

# A resize from outside (there is no window manager) reaches the window,
# which paints its new area.
xdotool windowsize "$main" 600 450
expect_line "main Resized 600 450"
expect_line "painted 600 450"
expect_pixels 2060A0 690 560
expect_pixels FF8000 115 135

# A resize from the program gives no Resized event.
echo "resize 300 200" >&4
expect_line "resized 300 200"
xdotool getwindowgeometry "$main" | grep -q "Geometry: 300x200" || fail "not resized to 300x200"
refuse_line "main Resized 300 200"
expect_pixels 2060A0 390 310
expect_pixels 000000 410 330

quit_smoke "with shared memory"

# Without shared memory (as on a remote display) the rows are sent instead.
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
start_xvfb -extension MIT-SHM
start_smoke
main=$(xdotool search --name '^ServerSmoke$' | head -n1)
xdotool windowsize "$main" 600 450
expect_line "painted 600 450"
expect_pixels 2060A0 690 560
# A position beyond the 16 bits X11 keeps stays at their edge.
echo "popup 100000 500" >&4
expect_line "popup shown"
far_popup_at_edge() {
  popups | grep -qx "32767 500 60 40"
}
within_5s far_popup_at_edge || fail "the far popup is at $(popups | tr '\n' ' ')"
quit_smoke "without shared memory"

# At the scale of a desktop with Xft.dpi 192, twice: the theme's cursors
# at 48 pixels, the kit's 16 by 16 ones at 32 with their hot spot scaled;
# when the desktop names a cursor size, at that size, from the moment it
# does.
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
start_xvfb
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
start_smoke unchecked
xdotool mousemove 250 300
echo "cursor" >&4
expect_line "cursor set"
expect_cursor '48x48+*'
echo "cursor cross" >&4
expect_cursor 32x32+15+15
# The hand again; the desktop then names a size, and the hand shown is
# made again at it.
echo "cursor" >&4
expect_cursor '48x48+*'
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\nXcursor.size:\t32\n'
expect_cursor '32x32+*' 32x32+15+15
quit_smoke "at twice the scale"
echo "PASS"
