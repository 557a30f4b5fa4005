#!/usr/bin/env bash
# The program on a real X server (Xvfb, no window manager), run from a
# folder of the test's own with test add-ons beside it, driven through its
# menus with xdotool: the start-up trace, adding and removing charts with
# their trace, the charts' layout read from screenshots (ImageMagick's
# import), a resize, the help alert, the About window's warning when the
# desktop has no web browser, and the close box. Then again with Tachlet
# while a processor is kept busy, with a fake web browser and mailer as the
# desktop's preferred programs: the About window three times (closed by "Wow", Return and Escape), its links, its
# modal hold on the main window, and "File" > "Quit". Screenshots are kept where
# SHOTS says.
#   program_smoke.sh PATH/TO/Vantler TEST_ADDON_DIR PATH/TO/menu_places PATH/TO/wm_close HOME_PAGE CONTACT_EMAIL
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"
# shellcheck source=SCRIPTDIR/program-menus.sh
source "$(dirname "${BASH_SOURCE[0]}")/program-menus.sh"
# shellcheck source=SCRIPTDIR/fake-desk.sh
source "$(dirname "${BASH_SOURCE[0]}")/fake-desk.sh"

program=$1
addons=$2
menu_places=$3
wm_close=$4
home_page=$5
contact_email=$6
shots=${SHOTS:-}
running=
busy=
end_on_exit running busy

# The registry of the test's add-on folder: name and category, by index.
names=(First Second Third Alpha Aleph Beta)
categories=(Fixture Fixture Fixture Greek Hebrew Greek)

# The About windows: the ids of those open, and the screen row just above
# the links' underline (found by its blue), where a click lands on them.
about_windows() {
  xdotool search --name '^About Vantler 0\.6a$' 2>/dev/null || true
}
wait_for_abouts() { # count
  for _ in $(seq 100); do
    [[ $(about_windows | wc -l) -eq $1 ]] && return 0
    sleep 0.1
  done
  fail "$(about_windows | wc -l) About windows open, not $1"
}
link_row() {
  import -display "$DISPLAY" -window root "$work/screen.png"
  convert "$work/screen.png" -crop 1x231+193+150 txt:- |
    awk -F'[,:]' '!row && /#0000FF/ {row = $2 + 150 - 3} END {if (row) print row}'
}
# Clicks the web link (x 196) or the mail link (x 346) of the topmost About window.
click_link() {
  local row
  # Off the links, so that none shows its hover colour.
  xdotool mousemove 160 160
  sleep 0.3
  row=$(link_row)
  [[ -n "$row" ]] || fail "no blue link underline in the About window"
  xdotool mousemove "$1" "$row" click 1
}

skip_without Xvfb
start_xvfb
use_desk none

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
# on its right, added later and so above, shows there the first column of
# its labels. Second (11) and Third (21) are red near their bottom.
choose Add/Fixture/Second
expect_line -F "  Add requested for 1"
layout 0 1
choose Add/Fixture/Third
expect_line -F "  Add requested for 2"
layout 0 1 2
shoot program-three-charts
expect_pixels D8D8D8 $((origin_x + 5)) $high $((origin_x + 233)) $high $((origin_x + 263)) $high \
  $((origin_x + 467)) $high $((origin_x + 497)) $high
expect_pixels C0C0C0 $((origin_x + 31)) $high $((origin_x + 232)) $high $((origin_x + 225)) $low
expect_pixels C7C7C7 $((origin_x + 264)) $high $((origin_x + 466)) $high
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
expect_pixels CDCDCD $((origin_x + 31)) $high $((origin_x + 349)) $high
expect_pixels D8D8D8 $((origin_x + 350)) $high $((origin_x + 380)) $high
expect_pixels C0C0C0 $((origin_x + 381)) $high $((origin_x + 699)) $high

# A resize from outside lays the charts out for the new width; the status
# bar keeps its height on the bottom edge.
xdotool windowsize "$window" 1001 401
expect_line -F "TarvoWin::FrameResized()"
sleep 0.5
status_top=$((status_top + 100))
expect_pixels CDCDCD $((origin_x + 31)) $high $((origin_x + 499)) $high
expect_pixels D8D8D8 $((origin_x + 500)) $high $((origin_x + 530)) $high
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

# With no web browser, the web link warns; Enter dismisses the warning and
# "Wow" closes the About window.
choose File/About
wait_for_abouts 1
sleep 0.5
click_link 196
wait_for_window '^Web Browser Warning$' >/dev/null || fail "no warning without a browser"
sleep 0.3
shoot program-no-browser
xdotool key Return
for _ in $(seq 50); do
  xdotool search --name '^Web Browser Warning$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --name '^Web Browser Warning$' >/dev/null 2>&1 && fail "Enter left the warning open"
# "Wow": centred at x 206 of the window, 10 pixels above its bottom.
xdotool mousemove $((150 + 206)) $((150 + 230 - 20)) click 1
wait_for_abouts 0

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
AboutWin Constructor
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
use_desk fakes
add_handler fake-browser x-scheme-handler/http x-scheme-handler/https text/html
add_handler fake-mailer x-scheme-handler/mailto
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

# The main window moves out of the About windows' way, so that its charts
# show beside them.
xdotool windowmove "$window" 520 100
sleep 0.5
origin_x=520
layout "${charts[@]}"
# Opens an About window through the menu and checks where it is.
open_about() {
  choose File/About
  wait_for_abouts 1
  xwininfo -id "$(about_windows)" >"$work/about-geometry"
  for want in "Absolute upper-left X:  150" "Absolute upper-left Y:  150" "Width: 351" "Height: 231"; do
    grep -qF "$want" "$work/about-geometry" || fail "the About window: not '$want'"
  done
  sleep 0.5
  # "Wow" is centred at x 206 of the window: its first and last columns
  # right of the strip, in a row through it.
  import -display "$DISPLAY" -window root "$work/screen.png"
  local edges
  edges=$(convert "$work/screen.png" -crop 320x1+181+360 txt:- |
    awk -F'[,:]' 'NR > 1 && !/#D8D8D8/ {if (first == "") first = $1; last = $1}
                  END {print first + last + 2 * 31}')
  [[ "$edges" == 412 || "$edges" == 413 ]] || fail "\"Wow\" is not centred at 206: $edges / 2"
}
open_about
shoot program-about

# The links start the preferred programs with the link as their one argument.
click_link 196
expect_args fake-browser "$home_page"
click_link 346
expect_args fake-mailer "mailto:$contact_email"

# The main window takes no input: a click on "File" opens no menu there.
read -r x y <<<"$(place File/About)"
before=$(pixels "$x" "$y")
read -r fx fy <<<"$(place File)"
xdotool mousemove "$fx" "$fy" click 1
sleep 0.7
[[ $(pixels "$x" "$y") == "$before" ]] || fail "a click on the main window's menu bar opened its menu"
# Its charts go on: the busy processor goes idle, and its chart scrolls
# that in.
kill "$busy" 2>/dev/null || true
wait "$busy" 2>/dev/null || true
busy=
sleep 0.5
import -display "$DISPLAY" -window root -crop 701x301+520+100 "$work/chart-1.png"
sleep 1
import -display "$DISPLAY" -window root -crop 701x301+520+100 "$work/chart-2.png"
[[ $(compare -metric AE "$work/chart-1.png" "$work/chart-2.png" null: 2>&1 || true) != 0 ]] ||
  fail "the charts stood still while the About windows were open"

# "Wow" closes it. The next one opens at the same place; a click on the
# main window gives it the keys, and Enter closes it.
xdotool mousemove $((150 + 206)) $((150 + 230 - 20)) click 1
wait_for_abouts 0
open_about
xdotool mousemove "$fx" "$fy" click 1
sleep 0.3
xdotool key Return
wait_for_abouts 0
# So does Escape.
open_about
xdotool mousemove "$fx" "$fy" click 1
sleep 0.3
xdotool key Escape
wait_for_abouts 0

# The help alert and Escape, as before.
layout "${charts[@]}"
choose 'Help!/How does it work?'
wait_for_window '^How does it work\?$' >/dev/null || fail "no help alert"
sleep 0.5
xdotool key Escape
for _ in $(seq 50); do
  xdotool search --name '^How does it work\?$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --name '^How does it work\?$' >/dev/null 2>&1 && fail "Escape left the help alert open"

choose File/Quit
expect_end
kill "$busy" 2>/dev/null || true
wait "$busy" 2>/dev/null || true
busy=
[[ $(grep -cxF "AboutWin Constructor" "$work/out") -eq 3 ]] || fail "not three About windows"
[[ $(grep -cxF "TarvoWin::QuitRequested()" "$work/out") -eq 2 ]] ||
  fail "\"Quit\" did not ask the window twice, by the command and by the application"
echo "PASS"
