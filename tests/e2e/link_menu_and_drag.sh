#!/usr/bin/env bash
# The About window's links on a real X server (Xvfb, no window manager):
# the context menu of a secondary click, 6 pixels above the release, whose
# first item starts the fake handler; copying each link to the desktop's
# clipboard and reading it back with xclip, then another program's copy
# taking its place; and dragging each link into the folder window of a
# real file manager (Thunar, and PCManFM where it is installed), which
# makes a bookmark or a person file there with its type and attributes,
# each attribute with its zero byte; a drop on the root window or on a
# window that speaks no XDND, or a drag ended by Escape, writes nothing;
# the open menu goes with the About window when another client destroys
# that. Screenshots are kept where SHOTS says.
#   link_menu_and_drag.sh PATH/TO/Vantler PATH/TO/menu_places HOME_PAGE CONTACT_EMAIL
#                         PATH/TO/destroy_window
# Exit 77 (skipped) without Xvfb, xdotool, xclip, getfattr or Thunar.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"
# shellcheck source=SCRIPTDIR/program-menus.sh
source "$(dirname "${BASH_SOURCE[0]}")/program-menus.sh"
# shellcheck source=SCRIPTDIR/fake-desk.sh
source "$(dirname "${BASH_SOURCE[0]}")/fake-desk.sh"

program=$1
menu_places=$2
home_page=$3
contact_email=$4
destroy_window=$5
shots=${SHOTS:-}
running=
manager=
end_on_exit running manager
failure_logs+=("file manager errors" manager-err)

# No add-ons: the menus hold only the fixed items.
names=() categories=()

# The About window is at 150 150; its web link is at x 196, its mail link
# at x 346, on the row just above their underline.
web_x=196
mail_x=346
link_row() {
  import -display "$DISPLAY" -window root "$work/screen.png"
  convert "$work/screen.png" -crop 1x231+193+150 txt:- |
    awk -F'[,:]' '!row && /#0000FF/ {row = $2 + 150 - 3} END {if (row) print row}'
}

wait_no_popup() {
  for _ in $(seq 50); do
    [[ -z "$(popups)" ]] && return 0
    sleep 0.1
  done
  fail "a menu stayed open"
}

# A secondary click on the link at x $1: the menu opens with its top left
# 6 pixels above the release; prints its geometry.
open_menu() {
  xdotool mousemove "$1" "$row" click 3
  local menu
  menu=$(wait_for_popup) || fail "no menu after a secondary click at $1 $row"
  read -r mx my _ _ <<<"$menu"
  [[ "$mx $my" == "$1 $((row - 6))" ]] || fail "the menu is at $mx $my, not $1 $((row - 6))"
  echo "$menu"
}
# Chooses the item at index $1 of the open menu with the keyboard.
choose_item() {
  local i
  for ((i = 0; i <= $1; i++)); do xdotool key Down; done
  xdotool key Return
  wait_no_popup
}

# The clipboard holds $1 as its target $2 (UTF8_STRING unless given).
expect_clipboard() {
  local got= target=${2:-UTF8_STRING}
  for _ in $(seq 30); do
    got=$(timeout 5 xclip -o -selection clipboard -t "$target" 2>/dev/null || true)
    [[ "$got" == "$1" ]] && return 0
    sleep 0.1
  done
  fail "the clipboard holds '$got' as $target, not '$1'"
}

# Drags the link at x $1 to the point $2 $3, in steps, as a hand would,
# pressing Escape before the release when $4 is "escape".
drag_link() {
  xdotool mousemove "$1" "$row" mousedown 1
  sleep 0.2
  xdotool mousemove $(($1 + 5)) $((row + 15))
  sleep 0.2
  local step
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $(($1 + ($2 - $1) * step / 6)) $((row + ($3 - row) * step / 6))
    sleep 0.15
  done
  sleep 0.3
  if [[ ${4:-} == escape ]]; then
    xdotool key Escape
    sleep 0.3
  fi
  xdotool mouseup 1
}

# The attribute $2 of file $1 in hex, as getfattr shows it ("" for none).
attribute_hex() {
  getfattr -n "$2" -e hex "$1" 2>/dev/null | sed -n "s/^$2=0x//p" || true
}
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }

# The file $1 is a bookmark or a person ($2 the type) with the attributes
# $3 and $4 holding $5 and $6, each with its zero byte.
expect_link_file() {
  local file=$1
  for _ in $(seq 100); do
    [[ -n "$(attribute_hex "$file" "user.$4")" ]] && break
    sleep 0.1
  done
  [[ -f "$file" ]] || fail "no file '$file': $(ls -A "$(dirname "$file")")"
  getfattr -d "$file" >"$work/attributes" 2>&1 || true
  grep -qxF "user.mime_type=\"$2\"" "$work/attributes" ||
    fail "'$file' has not the type $2: $(cat "$work/attributes")"
  [[ "$(attribute_hex "$file" "user.$3")" == "$(hex "$5")00" ]] ||
    fail "'$file': $3 is $(attribute_hex "$file" "user.$3")"
  [[ "$(attribute_hex "$file" "user.$4")" == "$(hex "$6")00" ]] ||
    fail "'$file': $4 is $(attribute_hex "$file" "user.$4")"
  [[ ! -s "$file" ]] || fail "'$file' has data"
}

# Runs the file manager $1 on the folder $2 under a session bus of its
# own, with the system's data (its icons, the MIME database) rather than
# the program's fake desktop, its window moved to 600 0, right of the
# About window.
start_manager() {
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME XDG_DATA_DIRS=/usr/local/share:/usr/share \
    XDG_CONFIG_DIRS=/etc/xdg HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1 \
    GVFS_DISABLE_FUSE=1 DBUS_SESSION_BUS_ADDRESS= \
    dbus-run-session -- "$1" "$2" </dev/null >"$work/manager-out" 2>"$work/manager-err" &
  manager=$!
  local id=
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$(basename "$2")" 2>/dev/null | head -n1 || true)
    [[ -n "$id" ]] && break
    sleep 0.1
  done
  [[ -n "$id" ]] || fail "no $1 window for $2"
  xdotool windowmove "$id" 600 0
  sleep 1
}
stop_manager() {
  kill "$manager" 2>/dev/null || true
  wait "$manager" 2>/dev/null || true
  manager=
  sleep 0.5
}

skip_without Xvfb xdotool xclip getfattr thunar dbus-run-session xwininfo
start_xvfb
mkdir -p "$work/home" "$work/runtime" "$work/app/add-ons"
chmod 700 "$work/runtime"
cp "$program" "$work/app/Vantler"
use_desk fakes
add_handler fake-browser x-scheme-handler/http x-scheme-handler/https text/html
add_handler fake-mailer x-scheme-handler/mailto

start
layout
choose File/About
about=$(wait_for_window '^About Vantler 0\.6a$') || fail "no About window"
sleep 0.5
xdotool mousemove 160 160
sleep 0.3
row=$(link_row)
[[ -n "$row" ]] || fail "no blue link underline in the About window"

# The context menu: two items, the first starting the handler.
for link in web mail; do
  x=${link}_x
  open_menu "${!x}" >"$work/menu"
  shoot "link-menu-$link"
  choose_item 0
  if [[ $link == web ]]; then
    expect_args fake-browser "$home_page"
  else
    expect_args fake-mailer "mailto:$contact_email"
  fi
done
# Closed without a choice, it opens nothing.
open_menu $web_x >/dev/null
xdotool key Escape
wait_no_popup
sleep 0.5
[[ ! -e "$work/fake-browser.args" ]] || fail "closing the menu opened the link"

# Copying: the bare address, and the whole web link; then another
# program's copy replaces ours.
open_menu $mail_x >/dev/null
choose_item 1
expect_clipboard "$contact_email"
open_menu $web_x >/dev/null
choose_item 1
expect_clipboard "$home_page"
# As GTK and Qt programs offer it: bare text/plain too.
timeout 5 xclip -o -selection clipboard -t TARGETS | grep -qx 'text/plain' \
  || fail "the clipboard offers no text/plain"
expect_clipboard "$home_page" text/plain
printf 'copied elsewhere' | xclip -selection clipboard -loops 2
expect_clipboard "copied elsewhere"

# Drops on the root window and on a window that speaks no XDND (the
# program's own main window, at 100 100) write nothing, and the program
# goes on: the link still opens.
drag_link $web_x 1100 700
drag_link $web_x 300 420
sleep 1
written=$(find "$work" -name 'Visit my webpage')
[[ -z "$written" ]] || fail "a drop nowhere wrote $written"
xdotool mousemove $web_x "$row" click 1
expect_args fake-browser "$home_page"
xdotool getwindowname "$about" >/dev/null || fail "the About window has gone"

managers=(thunar)
command -v pcmanfm >/dev/null && managers+=(pcmanfm)
for fm in "${managers[@]}"; do
  folder=$work/Drops-$fm
  mkdir -p "$folder"
  start_manager "$fm" "$folder"
  # Escape before the release: nothing is dropped.
  drag_link $web_x 900 250 escape
  sleep 1
  [[ -z "$(ls -A "$folder")" ]] || fail "a drag ended by Escape wrote $(ls -A "$folder")"
  drag_link $web_x 900 250
  expect_link_file "$folder/Visit my webpage" application/x-bookmark \
    META:title META:url "Visit my webpage" "$home_page"
  shoot "link-drop-$fm"
  drag_link $mail_x 950 300
  expect_link_file "$folder/Send me an Email" application/x-person \
    META:name META:email "Send me an Email" "$contact_email"
  stop_manager
done

# A menu never stays on the screen after its window is gone: another
# client destroys the About window under its link's open menu.
open_menu $web_x >/dev/null
"$destroy_window" "$about"
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1 &&
  fail "the link's menu stayed open with the About window destroyed"
sleep 0.3
kill -0 "$running" 2>/dev/null || fail "the program ended"
