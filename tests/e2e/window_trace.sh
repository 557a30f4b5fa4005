#!/usr/bin/env bash
# An application's window and view on a real X server (Xvfb, no window
# manager), driven by xdotool: the hooks' trace, and the view's pixels on
# the screen read from screenshots taken by ImageMagick's import.
#   window_trace.sh PATH/TO/window_trace PATH/TO/wm_close
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

program=$1
wm_close=$2
traced=
end_on_exit traced

# The number of the first line matching $1.
line_number() {
  grep -nx -- "$1" "$work/out" | head -n1 | cut -d: -f1
}

# Without a display the program says why in one line and exits non-zero.
if env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR \
    "$program" 100 100 399 299 </dev/null >"$work/out" 2>"$work/err"; then
  fail "started without a display"
fi
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "not one line on standard error without a display"
grep -q "^window_trace: cannot open a display: ." "$work/err" ||
  fail "no reason given without a display"

skip_without Xvfb
start_xvfb

# The frame 100, 100, 399, 299 is 300 by 200 pixels on the screen.
"$program" 100 100 399 299 </dev/null >"$work/out" 2>"$work/err" &
traced=$!
expect_line "AttachedToWindow"
expect_line "Draw 0 0 299 199"
window=$(xdotool search --name '^WindowTrace$' | head -n1)
[[ -n "$window" ]] || fail "no window named WindowTrace"
xdotool getwindowgeometry "$window" | grep -q "Geometry: 300x200" || fail "not 300 by 200"

expect_pixels 2060A0 100 100 130 130 389 289 300 250
expect_pixels FF8000 110 110 129 129
expect_pixels 00C000 390 290 399 299
expect_pixels 000000 99 99 400 300 400 150

# The pointer, in the view's coordinates, with its transits.
xdotool mousemove 130 140
expect_line "MouseMoved 30 40 entered"
xdotool mousemove 131 142
expect_line "MouseMoved 31 42 inside"
xdotool click 1
expect_line "MouseDown 31 42 b1"
expect_line "MouseUp 31 42 b0"
# The exit comes with the pointer's last place, wherever that is.
xdotool mousemove 700 500
expect_line "MouseMoved [0-9]* [0-9]* exited"
expect_line "Pulse 2"

# Moved from outside (there is no window manager): the window hears where it
# is, and the view's pixels and coordinates follow.
xdotool windowmove "$window" 200 150
expect_line "Window FrameMoved 200 150"
expect_pixels FF8000 210 160 229 179
expect_pixels 000000 110 110
xdotool mousemove 230 190
expect_line "MouseMoved 30 40 entered"

# Resized from outside: the view follows its resizing mode, then both hooks
# run, the view's first; the corner square moves with the bottom right edge.
xdotool windowsize "$window" 400 250
expect_line "FrameResized 399 249"
expect_line "Window FrameResized 399 249"
[[ $(line_number "FrameResized 399 249") -lt $(line_number "Window FrameResized 399 249") ]] ||
  fail "the window's FrameResized came before the view's"
expect_line "Draw 0 0 399 249"
expect_pixels 00C000 590 390 599 399
expect_pixels 2060A0 499 349 580 380
expect_pixels FF8000 210 160

# The close box asks the window, which asks the application to quit; Run
# returns once the window's thread has ended, and the program exits 0.
"$wm_close" "$window"
expect_line "QuitRequested"
status=0
wait "$traced" || status=$?
traced=
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(grep -cx "QuitRequested" "$work/out") -eq 1 ]] || fail "QuitRequested more than once"
[[ $(tail -n1 "$work/out") == "Run returned" ]] || fail "'Run returned' is not the last line"
echo "PASS"
