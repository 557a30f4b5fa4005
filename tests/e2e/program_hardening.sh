#!/usr/bin/env bash
# The program on a real X server (Xvfb) as it is started from outside in
# ways its windows do not show: its output piped into `head -1`, ended by
# SIGTERM, SIGINT and SIGHUP, its output redirected to a file that is read
# while it runs, and its output closed; and ended by the keys every window
# takes (Control+Q, Control+W, F10 and the menu's keys).
#   program_hardening.sh PATH/TO/Vantler TEST_ADDON_DIR PATH/TO/menu_places PATH/TO/wm_close
# Exit 77 (skipped) when Xvfb or xdotool is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

program=$1
addons=$2
menu_places=$3
wm_close=$4
running=
end_on_exit running

skip_without Xvfb xdotool
start_xvfb
mkdir -p "$work/app/add-ons"
cp "$program" "$work/app/Vantler"
cp "$addons/ThreeInfos" "$work/app/add-ons/"

# Starts the program with standard output as given ($1: a file, "closed",
# or "pipe" for the fifo $work/pipe), and waits for its window. Background
# jobs of a script start with SIGINT ignored; the program gets it as a
# terminal would give it.
start() {
  forget_session
  case $1 in
    closed) env --default-signal=INT "$work/app/Vantler" </dev/null >&- 2>"$work/err" & ;;
    pipe) env --default-signal=INT "$work/app/Vantler" </dev/null >"$work/pipe" 2>"$work/err" & ;;
    *) env --default-signal=INT "$work/app/Vantler" </dev/null >"$1" 2>"$work/err" & ;;
  esac
  running=$!
}

find_window() {
  window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
  read -r origin_x origin_y < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
}

# Chooses Add/Fixture/First through the menus, where menu_places puts them.
add_first() {
  printf '%s\n' File "  About" "  Quit" Add "  Fixture" "    First" "    Second" "    Third" \
    Remove Preferences "  No items to change" "  -" "  General preferences" 'Help!' \
    "  How does it work?" | "$menu_places" "$origin_x" "$origin_y" >"$work/places"
  local path x y
  for path in Add Add/Fixture Add/Fixture/First; do
    read -r x y < <(grep -m1 -F "at $path " "$work/places" | awk '{print $(NF-1), $NF}')
    xdotool mousemove "$x" "$y"
    [[ $path == Add ]] && xdotool click 1
    sleep 0.7
  done
  xdotool click 1
  bar_bottom=$(awk '$1 == "bar" {print $2}' "$work/places")
  area_top=$((origin_y + ${bar_bottom%.*} + 15))
}

# Whether the file $1 has the line $2 within $3 milliseconds.
line_within() {
  local deadline=$(($(date +%s%N) + $3 * 1000000))
  while (($(date +%s%N) < deadline)); do
    grep -qxF -- "$2" "$1" && return 0
    sleep 0.01
  done
  grep -qxF -- "$2" "$1"
}

# A closed pipe ends the trace, not the program: after `head -1` has gone,
# a resize writes more trace, and the program runs on until its close box.
mkfifo "$work/pipe"
start pipe
head -n1 <"$work/pipe" >"$work/head"
[[ $(cat "$work/head") == "main()" ]] || fail "head read '$(cat "$work/head")'"
find_window
xdotool windowsize "$window" 801 401
sleep 1
kill -0 "$running" 2>/dev/null || fail "the program ended when its reader went away"
wait_for_window '^Vantler$' >/dev/null || fail "the window is gone"
"$wm_close" "$window"
expect_exit_0

# Each signal quits as the close box does.
for signal in TERM INT HUP; do
  start "$work/out"
  find_window
  sleep 0.5
  kill -s "$signal" "$running"
  expect_exit_0
  [[ $(tail -n3 "$work/out") == $'TarvoWin::QuitRequested()\nTarvoWin::~TarvoWin()\nmain() done' ]] ||
    fail "SIG$signal did not end with the quit trace"
done

# Control+Q quits as "Quit" does, Control+W as the close box does, and F10
# opens "File", where the arrows and Return choose "Quit".
for keys in ctrl+q ctrl+w "F10 Down Down Return"; do
  start "$work/out"
  find_window
  xdotool windowfocus --sync "$window"
  sleep 0.5
  for key in $keys; do
    xdotool key "$key"
    sleep 0.3
  done
  expect_exit_0
  [[ $(tail -n3 "$work/out") == $'TarvoWin::QuitRequested()\nTarvoWin::~TarvoWin()\nmain() done' ]] ||
    fail "$keys did not end with the quit trace"
done

# Redirected to a file, every trace line is there as soon as it is written:
# the chart's lines with the command's, and a click's value.
start "$work/out"
find_window
add_first
line_within "$work/out" "  Adding First[0] ... " 5000 || fail "no 'Adding' line"
line_within "$work/out" "ChartView::AttachedToWindow()" 200 || fail "the chart's lines came late"
xdotool mousemove $((origin_x + 300)) $((area_top + 40)) click 1
line_within "$work/out" "1" 200 || fail "the click's value came late"
grep -qxF "ChartView::MouseDown()" "$work/out" || fail "no MouseDown line"
"$wm_close" "$window"
expect_exit_0

# With standard output closed the trace goes nowhere, and the window still
# works: the chart comes and is drawn in the grey of First's reading.
start closed
find_window
add_first
expect_pixels C0C0C0 $((origin_x + 100)) $((area_top + 40)) $((origin_x + 600)) $((area_top + 40))
kill -0 "$running" 2>/dev/null || fail "the program ended"
"$wm_close" "$window"
expect_exit_0
echo "PASS"
