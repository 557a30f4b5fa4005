#!/usr/bin/env bash
# The program on a real X server (Xvfb) with the fleet add-on alone beside
# it and a local Prometheus scraping a fake machine of four processors, one
# of them busy: "Fleet summary", "Fleet CPU usage" and "Fleet memory
# usage" are in the Add menu, the machine named by its host name; a chart
# of the machine chosen there fills from the right at a quarter of its height as
# its samples come, and keeps moving, and "Quit" ends the program with the
# add-on's thread running. Screenshots are kept where SHOTS says.
#   fleet_program.sh PATH/TO/Vantler PATH/TO/Fleet PATH/TO/local_prometheus PATH/TO/menu_places
# Exit 77 (skipped) when Xvfb, Prometheus or its node exporter is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

program=$1
fleet=$2
local_prometheus=$3
menu_places=$4
shots=${SHOTS:-}
prometheus=
running=
end_on_exit running prometheus
failure_logs=(prometheus prometheus "program output" out "program errors" err)

skip_without Xvfb
"$local_prometheus" >"$work/prometheus" 2>&1 &
prometheus=$!
for _ in $(seq 600); do
  grep -q '^url ' "$work/prometheus" && break
  kill -0 "$prometheus" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^url ' "$work/prometheus"; then
  status=0
  wait "$prometheus" || status=$?
  prometheus=
  [[ $status -eq 77 ]] && { cat "$work/prometheus"; exit 77; }
  fail "no local Prometheus"
fi
url=$(sed -n 's/^url //p' "$work/prometheus")

mkdir -p "$work/app/add-ons" "$work/config/vantler"
cp "$program" "$work/app/Vantler"
cp "$fleet" "$work/app/add-ons/Fleet"
echo "url = $url" >"$work/config/vantler/fleet.conf"
# Loopback only: a proxy the environment names is not asked.
export XDG_CONFIG_HOME="$work/config" no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
start_xvfb

"$work/app/Vantler" </dev/null >"$work/out" 2>"$work/err" &
running=$!
window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
sleep 0.5
expect_line -F "Addon Fleet has 7 sub units "
# The exporter gives this machine's host name.
host=$(uname -n)
read -r origin_x origin_y < <(xdotool getwindowgeometry "$window" |
  sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')

# The menu bar with the fleet's two infos, where the kit lays it out.
"$menu_places" "$origin_x" "$origin_y" >"$work/places" <<MENUS
File
  About
  Quit
Add
  Fleet summary
    Fleet CPU average
    Fleet CPU busiest
    Fleet memory average
    Fleet memory fullest
    Machines down
  Fleet CPU usage
    $host CPU usage
  Fleet memory usage
    $host memory used
Remove
Preferences
  No items to change
  -
  General preferences
Help!
  How does it work?
MENUS
place() {
  local found
  found=$(grep -m1 -F "at $1 " "$work/places" | awk '{print $(NF-1), $NF}')
  [[ -n "$found" ]] || fail "no menu place for $1"
  echo "$found"
}
read -r x y <<<"$(place Add)"
xdotool mousemove "$x" "$y" click 1
sleep 0.4
read -r x y <<<"$(place "Add/Fleet CPU usage")"
xdotool mousemove "$x" "$y"
sleep 0.7
shoot fleet-menu
read -r x y <<<"$(place "Add/Fleet CPU usage/$host CPU usage")"
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool click 1
expect_line -F "  Adding $host CPU usage[5] ... "

# The chart area, between the menu bar and the status bar; its columns
# take one sample each, the newest on the right, ten a second.
read -r bar_bottom < <(awk '$1 == "bar" {print $2}' "$work/places")
read -r font < <(awk '$1 == "font" {print $2}' "$work/places")
area_top=$((origin_y + ${bar_bottom%.*} + 15))
status_top=$(awk -v o="$origin_y" -v f="$font" 'BEGIN { printf "%d", o + 301 - (f + 4) + 0.5 }')
area_bottom=$((status_top - 1))
height=$((area_bottom - area_top))
# Rows a tenth of the area above its bottom, inside the busy quarter, and
# a tenth below its top, far above it.
low=$((area_bottom - height / 10))
high=$((area_top + height / 10))
right=$((origin_x + 695))

# Samples arrive: the right end is red at the bottom, grey at the top.
expect_pixels FF0000 "$right" "$low" $((right - 5)) "$low"
[[ $(pixels "$right" "$high") != FF0000 ]] || fail "the chart reads more than a quarter"
# 20 s of samples further left have not come yet; they come as the chart
# scrolls.
[[ $(pixels $((right - 200)) "$low") != FF0000 ]] || fail "the chart is full at once"
sleep 6
shoot fleet-chart
expect_pixels FF0000 $((right - 50)) "$low"
[[ $(pixels $((right - 200)) "$low") != FF0000 ]] || fail "the chart did not scroll by samples"
grep -q "Fleet:" "$work/err" && fail "the add-on complained"

# Beside it the fleet's average, which reads what the one machine does.
read -r x y <<<"$(place Add)"
xdotool mousemove "$x" "$y" click 1
sleep 0.4
read -r x y <<<"$(place "Add/Fleet summary")"
xdotool mousemove "$x" "$y"
sleep 0.7
read -r x y <<<"$(place "Add/Fleet summary/Fleet CPU average")"
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool click 1
expect_line -F "  Adding Fleet CPU average[0] ... "
sleep 3
shoot fleet-summary

# "File" > "Quit" ends the program, and the add-on's thread with it.
read -r x y <<<"$(place File)"
xdotool mousemove "$x" "$y" click 1
sleep 0.4
read -r x y <<<"$(place File/Quit)"
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool click 1
for _ in $(seq 100); do
  kill -0 "$running" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$running" || status=$?
running=
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(tail -n1 "$work/out") == "main() done" ]] || fail "'main() done' is not the last line"
echo "PASS"
