# shellcheck shell=bash
# A scratch folder ($work) and an X server of the script's own, both gone
# when the script exits, however it exits. Sourced by the end-to-end tests
# and bench/measure-program.sh after their `set -euo pipefail`:
#   source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

work=$(mktemp -d)
# The program's state (its session, the add-ons' name lists) and the user's
# own add-on folder (empty) are the script's, never the user's.
export XDG_STATE_HOME="$work/state"
export XDG_DATA_HOME="$work/data"
# The X server's process, once start_xvfb has started it.
xvfb=

# Commands run first on exit, in order (e.g. closing a pipe the program
# reads, so that it ends).
exit_commands=()
# Names of variables holding processes to end on exit. A script empties
# such a variable once it has waited for the process itself, so that no
# later process given the same id is ended.
exit_processes=()

on_exit() {
  exit_commands+=("$1")
}

end_on_exit() {
  exit_processes+=("$@")
}

# Runs the commands, ends the processes and then the X server (so that no
# program loses its display first), and removes $work.
end_session() {
  local command name pid pids=()
  for command in "${exit_commands[@]}"; do
    eval "$command" 2>/dev/null || true
  done
  for name in "${exit_processes[@]}"; do
    pids+=("${!name:-}")
  done
  for pid in "${pids[@]}" "$xvfb"; do
    if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap end_session EXIT

# What fail shows after its reason: pairs of a heading and a file in $work.
failure_logs=("program output" out "program errors" err)

fail() {
  echo "FAIL: $*" >&2
  local i
  for ((i = 0; i < ${#failure_logs[@]}; i += 2)); do
    echo "--- ${failure_logs[i]}:" >&2
    cat "$work/${failure_logs[i + 1]}" >&2 2>/dev/null || true
  done
  exit 1
}

# Forgets the session the program saved when it last quit, so that its next
# start is a first start: the empty window of 701 by 301 at 100 100.
forget_session() {
  rm -f "$XDG_STATE_HOME/vantler/session"
}

# Exits 77, which the tests report as skipped, unless each tool is installed.
skip_without() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# Starts Xvfb on a display number it picks itself and writes to descriptor
# 3, with the further arguments given, and exports DISPLAY for it. Its
# screen is 1280 by 800 unless xvfb_screen says otherwise (WIDTHxHEIGHTx24).
# Without -noreset the server starts over
# whenever its last client leaves, as the tools that look at the screen do
# between the program's starts: a client connecting then waits tens of
# milliseconds for the reset, or is turned away.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1280x800x24}" -nolisten tcp -noreset "$@" 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}

# Runs the command until it succeeds, ten times a second for up to five
# seconds; its status is the last run's:
#   within_5s menu_open || fail "no menu"
within_5s() {
  for _ in $(seq 49); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# Succeeds when the command fails and fails when it succeeds:
#   within_5s not menu_open || fail "the menu stayed open"
not() {
  ! "$@"
}

# Waits up to ten seconds for a whole line of the program's output
# ($work/out) that matches $1, a basic regular expression; with -F before
# it, the text itself.
expect_line() {
  local fixed=()
  if [[ $1 == -F ]]; then
    fixed=(-F)
    shift
  fi
  for _ in $(seq 100); do
    grep -qx "${fixed[@]}" -- "$1" "$work/out" && return 0
    sleep 0.1
  done
  fail "no line '$1'"
}

# The colours of the screen at the points x1 y1 x2 y2 ..., as RRGGBB, one
# line each, from one screenshot (ImageMagick's import).
pixels() {
  local format=
  while [[ $# -gt 0 ]]; do
    format+="%[hex:p{$1,$2}]\n"
    shift 2
  done
  import -display "$DISPLAY" -window root "$work/screen.png"
  convert "$work/screen.png" -format "$format" info: | tr 'a-f' 'A-F' | cut -c1-6
}

# The points x1 y1 x2 y2 ... all show colour $1 within five seconds, since
# presenting follows drawing by a moment.
expect_pixels() {
  local colour=$1 got
  shift
  for _ in $(seq 50); do
    got=$(pixels "$@" | sort -u | tr '\n' ' ')
    [[ "$got" == "$colour " ]] && return 0
    sleep 0.1
  done
  fail "points $* show $got, expected $colour"
}

# A screenshot named $1 in the folder $shots, when the script sets one.
shoot() {
  [[ -n "${shots:-}" ]] || return 0
  import -display "$DISPLAY" -window root "$shots/$1.png"
}

# The override-redirect windows shown (menus, a drag's image), as
# "X Y WIDTH HEIGHT", one a line.
popups() {
  xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}' | while read -r id; do
    local info
    info=$(xwininfo -id "$id" -stats -wm 2>/dev/null) || continue
    grep -q "Override Redirect State: yes" <<<"$info" || continue
    grep -q "Map State: IsViewable" <<<"$info" || continue
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
         /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}' <<<"$info"
  done
}

# Prints popups' lines as soon as one is on show, within five seconds;
# returns 1 if none comes.
wait_for_popup() {
  local shown
  within_5s popup_on_show || return 1
  echo "$shown"
}
# Whether a popup is on show; popups' lines go to the caller's $shown.
popup_on_show() {
  shown=$(popups)
  [[ -n "$shown" ]]
}

# Prints the id of a window whose name matches $1 (a regular expression, as
# xdotool takes it) as soon as there is one, within ten seconds; returns 1
# when there is none by then.
wait_for_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Where menu_places put the menu entry named $1 (TITLE, TITLE/ITEM or
# TITLE/SUBMENU/ITEM), as "X Y", from $work/places.
place() {
  local found
  found=$(grep -m1 -F "at $1 " "$work/places" | awk '{print $(NF-1), $NF}')
  [[ -n "$found" ]] || fail "no menu place for $1"
  echo "$found"
}

# Chooses TITLE/ITEM or TITLE/SUBMENU/ITEM through the menus, as a user
# clicks, rests and clicks.
choose() {
  local title=${1%%/*} x y
  read -r x y <<<"$(place "$title")"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.4
  if [[ "$1" == */*/* ]]; then
    read -r x y <<<"$(place "${1%/*}")"
    xdotool mousemove "$x" "$y"
    sleep 0.7
  fi
  read -r x y <<<"$(place "$1")"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click 1
}

# Waits up to ten seconds for the process in $running to end by itself,
# with exit status 0.
expect_exit_0() {
  local status=0
  for _ in $(seq 100); do
    kill -0 "$running" 2>/dev/null || break
    sleep 0.1
  done
  wait "$running" || status=$?
  running=
  [[ $status -eq 0 ]] || fail "exit status $status"
}
