#!/usr/bin/env bash
# The program as a window of the desktop, on a real X server (Xvfb): the
# properties a window manager reads, the help alert as a modal dialog of the
# main window that a click on it brings back, the first click while another
# client has the focus, an open menu closing when another client takes the
# focus or holds the pointer, a crafted drag message naming no window, the
# close box, another client destroying the About window and the main
# window, and the X server going away under a running chart. Then under
# openbox, when it is installed: the window's place and title, a menu, its
# close box and a resize by the border.
#   window_manners.sh PATH/TO/Vantler PATH/TO/Tachlet PATH/TO/menu_places
#                     PATH/TO/wm_close PATH/TO/send_client_message
#                     PATH/TO/destroy_window PATH/TO/grab_pointer
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

program=$1
tachlet=$2
menu_places=$3
wm_close=$4
send_client_message=$5
destroy_window=$6
grab_pointer=$7
running=
holder=
manager=
watcher=
grabber=
end_on_exit running holder manager watcher grabber

skip_without Xvfb xdotool xprop xwininfo xmessage xev

mkdir -p "$work/app/add-ons"
cp "$program" "$work/app/Vantler"
cp "$tachlet" "$work/app/add-ons/"

# Whether the window is shown.
viewable() {
  xwininfo -id "$1" | grep -q "Map State: IsViewable"
}

# The value of a window's property as xprop prints it after " = ".
property() {
  xprop -id "$1" "$2" | sed -n 's/^[^=]*= //p'
}

start() {
  forget_session
  "$work/app/Vantler" </dev/null >"$work/out" 2>"$work/err" &
  running=$!
  window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
  sleep 0.5
}

# Where the menu items lie for the window at $1 $2 with Tachlet's menus,
# for place and choose.
layout() {
  local cpus
  cpus=$(grep -c '^cpu[0-9]' /proc/stat)
  {
    echo File; echo "  About"; echo "  Quit"; echo Add; echo "  Processor usage"
    for ((i = 1; i <= cpus; i++)); do echo "    Processor $i usage"; done
    echo Remove; echo Preferences; echo "  No items to change"; echo "  -"
    echo "  General preferences"; echo 'Help!'; echo "  How does it work?"
  } | "$menu_places" "$1" "$2" >"$work/places"
}

# Whether a menu window is on the screen.
menu_open() {
  local id
  for id in $(xdotool search --onlyvisible --name '^menu$' 2>/dev/null); do
    return 0
  done
  return 1
}

# Ends the program through its window's close box (the command $@ presses
# it) and checks it is gone soon, with status 0: within a second here, with
# the sanitizers' checks at exit and a shared machine; bench/measure-program.sh
# measures the real figure on an optimised build.
close_soon() {
  local begin end status=0
  begin=$(date +%s%N)
  "$@"
  while kill -0 "$running" 2>/dev/null; do sleep 0.002; done
  end=$(date +%s%N)
  wait "$running" || status=$?
  running=
  [[ $status -eq 0 ]] || fail "exit status $status after the close box"
  (((end - begin) / 1000000 <= 1000)) ||
    fail "the process lingered $(((end - begin) / 1000000)) ms after the close box"
}

start_xvfb
start
layout 100 100

# What a window manager and a task bar read.
[[ $(property "$window" WM_CLASS) == '"vantler", "Vantler"' ]] || fail "WM_CLASS"
[[ $(property "$window" _NET_WM_NAME) == '"Vantler"' ]] || fail "_NET_WM_NAME"
[[ $(property "$window" _NET_WM_PID) == "$running" ]] || fail "_NET_WM_PID"
[[ $(property "$window" WM_CLIENT_MACHINE) == "\"$(hostname)\"" ]] || fail "WM_CLIENT_MACHINE"
xprop -id "$window" WM_PROTOCOLS | grep -q "WM_DELETE_WINDOW, _NET_WM_PING" || fail "WM_PROTOCOLS"
[[ $(property "$window" _NET_WM_WINDOW_TYPE) == _NET_WM_WINDOW_TYPE_NORMAL ]] ||
  fail "_NET_WM_WINDOW_TYPE"
xprop -id "$window" WM_NORMAL_HINTS | grep -q "user specified location: 100, 100" ||
  fail "the place is not the program's own"

# A window manager's ping is answered to the root window.
xev -root -event substructure >"$work/root-events" 2>/dev/null &
watcher=$!
sleep 0.5
"$send_client_message" "$window" WM_PROTOCOLS _NET_WM_PING 4242 "$window"
within_5s grep -q "(WM_PROTOCOLS)" "$work/root-events" || fail "no answer to _NET_WM_PING"
kill "$watcher"
wait "$watcher" 2>/dev/null || true
watcher=

# The first click on the main window, while another client has the focus,
# opens the menu.
xmessage -geometry +900+600 "another client" &
holder=$!
other=$(wait_for_window '^xmessage$') || fail "no other client"
xdotool windowfocus --sync "$other"
read -r x y <<<"$(place File)"
xdotool mousemove "$x" "$y" click 1
within_5s menu_open || fail "the first click did not open the File menu"
xdotool key Escape
within_5s not menu_open || fail "Escape left the menu open"

# An open menu closes when another program takes the focus.
xdotool mousemove "$x" "$y" click 1
within_5s menu_open || fail "the File menu did not open again"
xdotool windowfocus --sync "$other"
within_5s not menu_open || fail "the menu stayed open when another program took the focus"

# Nor does it stay open when another client holds the pointer: F10 opens it
# from the keyboard, the pointer being held.
xdotool windowfocus --sync "$window"
xdotool key F10
within_5s menu_open || fail "F10 opened no menu"
xdotool key Escape
within_5s not menu_open || fail "Escape left F10's menu open"
"$grab_pointer" >"$work/grab" &
grabber=$!
within_5s grep -q grabbed "$work/grab" || fail "the pointer could not be grabbed"
xdotool key F10
sleep 1
menu_open && fail "the menu stayed open without the pointer, which another client holds"
kill "$grabber"
wait "$grabber" 2>/dev/null || true
grabber=
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=

# The help alert is a modal dialog of the main window.
choose 'Help!/How does it work?'
alert=$(wait_for_window '^How does it work\?$') || fail "no help alert"
within_5s viewable "$alert" || fail "the help alert is not shown"
transient=$(xprop -id "$alert" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
[[ $((transient)) -eq $((window)) ]] || fail "the alert is transient for '$transient', not the main window"
[[ $(property "$alert" _NET_WM_WINDOW_TYPE) == _NET_WM_WINDOW_TYPE_DIALOG ]] || fail "not a dialog"
[[ $(property "$alert" _NET_WM_STATE) == _NET_WM_STATE_MODAL ]] || fail "not modal"
# Taken off the screen, as a window manager minimising it alone does, it
# comes back when the window it blocks is clicked.
xdotool windowunmap --sync "$alert"
xdotool mousemove 700 350 click 1
within_5s viewable "$alert" ||
  fail "the alert taken off the screen did not come back on a click on the main window"
xdotool key Escape
within_5s not xdotool search --name '^How does it work\?$' >/dev/null 2>&1 ||
  fail "Escape left the help alert open"

# A drag entering from a window that does not exist changes nothing.
"$send_client_message" "$window" XdndEnter 0x3fffff0 0x5000000 0 0 0
"$send_client_message" "$window" XdndPosition 0x3fffff0 0 $(((200 << 16) | 200)) 0 0
sleep 0.5
kill -0 "$running" 2>/dev/null || fail "a drag message from no window ended the program"
[[ ! -s "$work/err" ]] || fail "a drag message from no window was reported"
read -r x y <<<"$(place File)"
xdotool mousemove "$x" "$y" click 1
within_5s menu_open || fail "the menus no longer open after a drag message from no window"
xdotool key Escape
sleep 0.3

close_soon "$wm_close" "$window"

# Any client may destroy our windows. The About window destroyed leaves
# the main window unblocked; the main window destroyed ends the program as
# its close box does. Errors about the windows gone, if any, are logged
# once for each kind.
start
choose File/About
about=$(wait_for_window '^About Vantler') || fail "no About window"
sleep 0.5
"$destroy_window" "$about"
sleep 0.5
kill -0 "$running" 2>/dev/null || fail "the program ended with its About window destroyed"
choose "Add/Processor usage/Processor 1 usage"
expect_line -F "  Adding Processor 1 usage[0] ... "
close_soon "$destroy_window" "$window"
grep -qxF "TarvoWin::QuitRequested()" "$work/out" && [[ $(tail -n1 "$work/out") == "main() done" ]] ||
  fail "the main window destroyed did not end the program as its close box does"
[[ $(grep -cv "X error" "$work/err") -eq 0 ]] || fail "other lines than X errors"
[[ $(sort "$work/err" | uniq -d | wc -l) -eq 0 ]] || fail "an X error logged twice"

# The X server going away under a running chart: one line, status 1.
start
choose "Add/Processor usage/Processor 1 usage"
expect_line -F "  Adding Processor 1 usage[0] ... "
sleep 1
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=
status=0
within_5s not kill -0 "$running" 2>/dev/null || fail "the program went on when the X server went away"
wait "$running" || status=$?
running=
[[ $status -eq 1 ]] || fail "exit status $status when the X server went away"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "not one line on standard error when the X server went away"
grep -q "lost the display" "$work/err" || fail "no reason given when the X server went away"

# Under a real window manager.
if ! command -v openbox >/dev/null; then
  echo "PASS (openbox is not installed: the window manager part was skipped)"
  exit 0
fi
start_xvfb
openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
start
read -r left top < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
[[ "$left $top" == "100 100" ]] || fail "under openbox the window is at $left $top"
[[ $(property "$window" _NET_WM_NAME) == '"Vantler"' ]] || fail "the title under openbox"

# A menu holds the pointer under a window manager too: it opens and stays.
read -r x y <<<"$(place File)"
xdotool mousemove "$x" "$y" click 1
within_5s menu_open || fail "the File menu did not open under openbox"
sleep 0.5
menu_open || fail "the File menu did not stay open under openbox"
xdotool key Escape
within_5s not menu_open || fail "Escape left the menu open under openbox"

# A drag of the frame's bottom right corner resizes the window.
read -r _ _ _ bottom_extent < <(property "$window" _NET_FRAME_EXTENTS | tr -d ,)
corner_x=$((100 + 701))
corner_y=$((100 + 301 + bottom_extent - 2))
xdotool mousemove "$corner_x" "$corner_y" mousedown 1
sleep 0.2
xdotool mousemove $((corner_x + 50)) $((corner_y + 30))
sleep 0.2
xdotool mousemove $((corner_x + 100)) $((corner_y + 60))
sleep 0.2
xdotool mouseup 1
expect_line -F "TarvoWin::FrameResized()"
xwininfo -id "$window" | grep -q "Width: 801" || fail "not resized to 801 wide by the border"

# The close box in openbox's title bar.
read -r _ right_extent top_extent _ < <(property "$window" _NET_FRAME_EXTENTS | tr -d ,)
close_soon xdotool mousemove $((100 + 801 + right_extent - 12)) $((100 - top_extent / 2)) click 1
echo "PASS"
