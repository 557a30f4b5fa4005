#!/usr/bin/env bash
# The program on a desktop of twice the scale (Xft.dpi 192 in the root
# window's resources, as a laptop's 200 % sets it): the window in device
# pixels, the pointer read back in logical ones, and a change of Xft.dpi
# while it runs laying every window out again; then at a scale of 1, the
# About window showing all of its text and whole links; the link's drag
# image drawn at each scale.
#   desktop_scale.sh PATH/TO/Vantler PATH/TO/menu_places
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"
# shellcheck source=SCRIPTDIR/program-menus.sh
source "$(dirname "${BASH_SOURCE[0]}")/program-menus.sh"

program=$1
menu_places=$2
running=
end_on_exit running

skip_without Xvfb xdotool xprop xwininfo import convert

# No add-ons: the fixed menus alone.
mkdir -p "$work/app/add-ons"
cp "$program" "$work/app/Vantler"
names=()
categories=()

resources() {
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$1"
}

# Waits up to five seconds for the window $1 to stand at X,Y with the size
# WxH given as "X,Y WxH".
expect_geometry() {
  local got
  for _ in $(seq 50); do
    got=$(xdotool getwindowgeometry "$1" |
      sed -n 's/.*Position: \([0-9,]*\).*/\1/p; s/.*Geometry: \([0-9x]*\).*/\1/p' | tr '\n' ' ')
    [[ "$got" == "$2 " ]] && return 0
    sleep 0.1
  done
  fail "the window is at ${got:-nothing}, not $2"
}

# A menu window at +X+Y (device pixels) within five seconds.
expect_menu_at() {
  for _ in $(seq 50); do
    xwininfo -root -tree | grep -q "\"menu\".*x[0-9]*+$1 " && return 0
    sleep 0.1
  done
  fail "no menu at +$1: $(xwininfo -root -tree | grep '"menu"' || true)"
}

start_xvfb
resources $'Xft.dpi:\t192\n'
forget_session
"$work/app/Vantler" </dev/null >"$work/out" 2>"$work/err" &
running=$!
window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
# 701 by 301 logical pixels at (100, 100), twice that on the device.
expect_geometry "$window" "200,200 1402x602"
# Device point (120, 16) is twice the logical point inside the "Add" title:
# the Add menu opens below it, at twice its logical place (33, 21).
xdotool mousemove $((200 + 120)) $((200 + 16)) click 1
expect_menu_at 266+242
xdotool key Escape

# The web link's drag image, the link pressed at the device point $1 $2 and
# dragged away: prints its window's "WIDTH HEIGHT" and keeps its pixels in
# $work/drag-$3.png.
drag_image() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  xdotool mousemove $(($1 + 10)) $(($2 + 30))
  sleep 0.2
  xdotool mousemove $(($1 + 200)) $(($2 + 200))
  local shown x y w h
  shown=$(wait_for_popup) || fail "no drag image"
  read -r x y w h <<<"$shown"
  sleep 0.2
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/drag-$3.png"
  xdotool key Escape mouseup 1
  echo "$w $h"
}
# The About window's web link (logical 196, 326) dragged at twice the
# scale: the image is drawn at the device's resolution, so it is not made
# of two by two blocks as the 1x image enlarged would be; its size is
# checked against the 1x image's below.
origin_x=100 origin_y=100 desktop_scale=2
layout
choose "File/About"
wait_for_window '^About Vantler' >/dev/null || fail "no About window at twice the scale"
sleep 1
read -r drag_width drag_height <<<"$(drag_image 392 652 2)"
convert "$work/drag-2.png" -scale 50% -scale 200% "$work/drag-blocks.png"
sharp=$(compare -metric AE "$work/drag-2.png" "$work/drag-blocks.png" null: 2>&1 || true)
((sharp > 100)) || fail "the drag image at twice the scale is the 1x image enlarged ($sharp pixels differ)"
xdotool key Escape
desktop_scale=1

# The desktop's scale changes while the program runs: one and a half, then
# one; the window keeps its logical place and size, and no resize reaches
# the program.
resources $'Xft.dpi:\t144\n'
# 1051.5 by 451.5 device pixels: the 1051 by 451 whose centres are inside,
# every one drawn, the last column and row too (the status bar's grey).
expect_geometry "$window" "150,150 1051x451"
expect_pixels D8D8D8 1200 600 1200 590 1190 600
resources $'Xft.dpi:\t96\n'
expect_geometry "$window" "100,100 701x301"
grep -q "FrameResized" "$work/out" && fail "a change of scale resized the window"
kill "$running"
wait "$running" 2>/dev/null || true
running=

# At a scale of 1: the About window's twelve lines of text (two of them
# empty) stand above its links, and the links' letters begin below the top
# row of their views (row 170 of the window, the 200 - h of the layout with
# the button's 30 pixels), not cut off by it.
xprop -root -remove RESOURCE_MANAGER
start
origin_x=100 origin_y=100
layout
choose "File/About"
about=$(wait_for_window '^About Vantler') || fail "no About window"
expect_geometry "$about" "150,150 351x231"
sleep 1
import -window root "$work/screen.png"
# The rows of the About window's text column (x 41 to 340) holding pixels
# that pass the test $1 (ImageMagick's -fx), one number each.
rows_with() {
  convert "$work/screen.png" -crop 300x231+191+150 +repage -fx "$1" -filter box \
    -resize '1x231!' -depth 8 txt:- | awk -F'[,: ]+' 'NR > 1 && $0 !~ /#000000/ {print $2}'
}
# Runs of consecutive numbers, as "first-last" words.
runs() {
  awk 'NR == 1 {first = $1} NR > 1 && $1 != last + 1 {print first "-" last; first = $1}
       {last = $1} END {if (NR) print first "-" last}'
}
text=$(rows_with 'r < 0.5 && g < 0.5 && b < 0.5' | awk '$1 < 170' | runs)
links=$(rows_with 'b > 0.75 && r < 0.375 && g < 0.375' | runs)
[[ $(wc -w <<<"$text") -eq 10 ]] || fail "the text shows in rows $text, not ten runs"
[[ $(wc -w <<<"$links") -eq 1 ]] || fail "the links show in rows $links"
link_top=${links%-*} link_bottom=${links#*-}
((link_top > 170 && link_bottom == 180)) || fail "the links show in rows $links, not below 170 to 180"
read -r one_width one_height <<<"$(drag_image 196 326 1)"
[[ "$drag_width $drag_height" == "$((2 * one_width)) $((2 * one_height))" ]] ||
  fail "the drag image is ${drag_width}x$drag_height at twice the scale, ${one_width}x$one_height at 1"
echo "PASS"
