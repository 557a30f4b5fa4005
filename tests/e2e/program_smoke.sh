#!/usr/bin/env bash
# The program on a real X server (Xvfb, no window manager), run from a
# folder of the test's own with test add-ons beside it, driven through its
# menus with xdotool: the start-up trace, adding and removing charts with
# their trace, the charts' layout read from screenshots (ImageMagick's
# import), a resize, the help alert and the close box. Then again with
# Tachlet while a processor is kept busy, ended by "File" > "Quit".
# Screenshots are kept where SHOTS says.
#   program_smoke.sh PATH/TO/Vantler TEST_ADDON_DIR PATH/TO/menu_places PATH/TO/wm_close
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"
# shellcheck source=SCRIPTDIR/program-menus.sh
source "$(dirname "${BASH_SOURCE[0]}")/program-menus.sh"

program=$1
addons=$2
menu_places=$3
wm_close=$4
shots=${SHOTS:-}
running=
busy=
end_on_exit running busy

# The program's output without the lines of its charts.
window_lines() {
  grep -v -e '^ChartView::' -e '^CircArray::' -e '^Destructing CircArray' -e '^infoIndex = ' \
    "$work/out" || true
}

# Lays the menus out for the rows on show ($@) for place and choose.
layout() {
  menus "$@" | "$menu_places" "$origin_x" "$origin_y" >"$work/places"
}

start() {
  "$work/app/Vantler" </dev/null >"$work/out" 2>"$work/err" &
  running=$!
  window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
  sleep 0.5
  read -r origin_x origin_y < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
  [[ "$origin_x $origin_y" == "100 100" ]] || fail "the window is at $origin_x $origin_y"
  xdotool getwindowgeometry "$window" | grep -q "Geometry: 701x301" || fail "not 701 by 301"
}

# Waits for the program to end by itself, with status 0 and "main() done"
# as its last line.
expect_end() {
  local status=0
  for _ in $(seq 100); do
    kill -0 "$running" 2>/dev/null || break
    sleep 0.1
  done
  wait "$running" || status=$?
  running=
  [[ $status -eq 0 ]] || fail "exit status $status"
  [[ $(tail -n1 "$work/out") == "main() done" ]] || fail "'main() done' is not the last line"
}

skip_without Xvfb
start_xvfb

mkdir -p "$work/app/add-ons/Folder"
cp "$program" "$work/app/Vantler"
cp "$addons/ThreeInfos" "$addons/TwoCategories" "$addons/NoFactory" "$work/app/add-ons/"
echo "A text file among the add-ons." >"$work/app/add-ons/ReadMe.txt"

start
expected_start=$'main()\nTarvoApp::TarvoApp\nTarvoWin::TarvoWin()\nAddon ThreeInfos has 3 sub units \nAddon TwoCategories has 3 sub units '
[[ $(cat "$work/out") == "$expected_start" ]] || fail "start-up trace"
layout
shoot program-start
read -r bar_bottom < <(awk '$1 == "bar" {print $2}' "$work/places")
read -r font < <(awk '$1 == "font" {print $2}' "$work/places")
# The charts reach from the menu bar's bottom edge to the status bar's top.
top=$((origin_y + ${bar_bottom%.*}))
status_top=$(awk -v o="$origin_y" -v f="$font" 'BEGIN { printf "%d", o + 301 - (f + 4) + 0.5 }')
area_top=$((top + 15))
area_height=$((status_top - 1 - area_top))
# Rows of the chart area: high in it, and near its bottom.
high=$((area_top + 40))
low=$((area_top + area_height * 95 / 100))

# One chart across the window: the labels' column, then the chart area in
# the grey of First's reading (1 of 100), red only at its very bottom.
choose Add/Fixture/First
expect_line -F "TarvoWin::RedoChartViews()"
layout 0
expect_pixels D8D8D8 $((origin_x + 5)) $high $((origin_x + 30)) $high
expect_pixels C0C0C0 $((origin_x + 31)) $high $((origin_x + 700)) $high $((origin_x + 690)) $low
expect_pixels 000000 $((origin_x + 701)) $high

# Three charts: left edges at 0, 700/3 and 1400/3, drawn at the nearest
# pixels 0, 233 and 467. Neighbours share that edge column, and the chart
# area on its left, drawn on every pulse, covers it; the next chart's
# labels' column follows. Second (11) and Third (21) are red near their
# bottom.
choose Add/Fixture/Second
expect_line -F "  Add requested for 1"
layout 0 1
choose Add/Fixture/Third
expect_line -F "  Add requested for 2"
layout 0 1 2
shoot program-three-charts
expect_pixels D8D8D8 $((origin_x + 5)) $high $((origin_x + 234)) $high $((origin_x + 263)) $high \
  $((origin_x + 468)) $high $((origin_x + 497)) $high
expect_pixels C0C0C0 $((origin_x + 31)) $high $((origin_x + 233)) $high $((origin_x + 225)) $low
expect_pixels C7C7C7 $((origin_x + 264)) $high $((origin_x + 467)) $high
expect_pixels CDCDCD $((origin_x + 498)) $high $((origin_x + 700)) $high
expect_pixels FF0000 $((origin_x + 460)) $low $((origin_x + 690)) $low

# The category is gone from "Add", which now starts with Greek.
choose Add/Greek/Alpha
expect_line -F "  Add requested for 3"
layout 0 1 2 3
choose Remove/Fixture/Second
expect_line -F "p = 1"
expect_line -F "TarvoWin::RedoChartViews()"
layout 0 2 3
choose Remove/Fixture/First
expect_line -F "p = 0"
layout 2 3
# Two charts left: Third, then Alpha (reading 1), half the width each.
expect_pixels CDCDCD $((origin_x + 31)) $high $((origin_x + 350)) $high
expect_pixels D8D8D8 $((origin_x + 351)) $high $((origin_x + 380)) $high
expect_pixels C0C0C0 $((origin_x + 381)) $high $((origin_x + 699)) $high

# A resize from outside lays the charts out for the new width; the status
# bar keeps its height on the bottom edge.
xdotool windowsize "$window" 1001 401
expect_line -F "TarvoWin::FrameResized()"
sleep 0.5
status_top=$((status_top + 100))
expect_pixels CDCDCD $((origin_x + 31)) $high $((origin_x + 500)) $high
expect_pixels D8D8D8 $((origin_x + 501)) $high $((origin_x + 530)) $high
expect_pixels C0C0C0 $((origin_x + 531)) $high $((origin_x + 999)) $high
expect_pixels D8D8D8 $((origin_x + 990)) $((status_top + 5)) $((origin_x + 999)) $((status_top + 5))
expect_pixels 000000 $((origin_x + 1001)) $((status_top + 5)) $((origin_x + 990)) $((status_top + 20))
shoot program-resized

# The help alert opens without stopping the charts; Escape closes it.
choose 'Help!/How does it work?'
wait_for_window '^How does it work\?$' >/dev/null || fail "no help alert"
sleep 0.5
shoot program-help
xdotool key Escape
for _ in $(seq 50); do
  xdotool search --name '^How does it work\?$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --name '^How does it work\?$' >/dev/null 2>&1 && fail "Escape left the help alert open"

# The close box ends the program.
"$wm_close" "$window"
expect_end
cat >"$work/expected" <<'EOF'
main()
TarvoApp::TarvoApp
TarvoWin::TarvoWin()
Addon ThreeInfos has 3 sub units 
Addon TwoCategories has 3 sub units 
  Add requested for 0
  Adding First[0] ... 
TarvoWin::RedoChartViews()
  Add requested for 1
  Adding Second[1] ... 
TarvoWin::RedoChartViews()
  Add requested for 2
  Adding Third[2] ... 
TarvoWin::RedoChartViews()
  Add requested for 3
  Adding Alpha[0] ... 
TarvoWin::RedoChartViews()
  Removing 1 : Second[1] ... 
Result of RemoveChild:1
Still alive
Advancing pointer by 1, p = 0
end() = 4
Still alive
p = 1
Still alive
TarvoWin::RedoChartViews()
  Removing 0 : First[0] ... 
Result of RemoveChild:1
Still alive
end() = 3
Still alive
p = 0
Still alive
TarvoWin::RedoChartViews()
TarvoWin::FrameResized()
TarvoWin::RedoChartViews()
TarvoWin::QuitRequested()
TarvoWin::~TarvoWin()
main() done
EOF
window_lines >"$work/got"
diff -u "$work/expected" "$work/got" >&2 || fail "the trace differs"

# Tachlet alone, while processor 1 is kept busy: its chart turns red to the
# top. Then up to four charts, and "File" > "Quit".
rm -r "$work/app/add-ons"
mkdir "$work/app/add-ons"
cp "$addons/Tachlet" "$work/app/add-ons/"
cpus=$(grep -c '^cpu[0-9]' /proc/stat)
names=() categories=()
for ((i = 1; i <= cpus; i++)); do
  names+=("Processor $i usage")
  categories+=("Processor usage")
done
taskset -c 0 timeout 60 sh -c 'while :; do :; done' &
busy=$!
start
grep -qxF "Addon Tachlet has $cpus sub units " "$work/out" || fail "Tachlet's trace line"
layout
choose "Add/Processor usage/Processor 1 usage"
expect_line -F "  Adding Processor 1 usage[0] ... "
sleep 3
expect_pixels FF0000 $((origin_x + 690)) $high $((origin_x + 680)) $((area_top + 5))
shoot program-one-chart
charts=(0)
for ((i = 1; i < 4 && i < cpus; i++)); do
  layout "${charts[@]}"
  choose "Add/Processor usage/Processor $((i + 1)) usage"
  expect_line -F "  Add requested for $i"
  charts+=("$i")
done
sleep 3
shoot program-four-charts
# The busy processor's chart, now the first, is red to the top on its right.
expect_pixels FF0000 $((origin_x + 160)) $high
layout "${charts[@]}"
choose File/Quit
expect_end
kill "$busy" 2>/dev/null || true
wait "$busy" 2>/dev/null || true
busy=
[[ $(grep -cxF "TarvoWin::QuitRequested()" "$work/out") -eq 2 ]] ||
  fail "\"Quit\" did not ask the window twice, by the command and by the application"
echo "PASS"
