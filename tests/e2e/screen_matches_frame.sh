#!/usr/bin/env bash
# The X server shows exactly what the kit drew: the program on Xvfb and the
# same window on the headless display (frame_dump), both with the fixture
# add-ons of fixed readings beside them, the same size and the same charts,
# one and then four; once the charts have filled, the X server's picture of
# the window and the headless frame are compared pixel for pixel.
#   screen_matches_frame.sh PATH/TO/Vantler PATH/TO/frame_dump TEST_ADDON_DIR
#                           PATH/TO/menu_places
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"
# shellcheck source=SCRIPTDIR/program-menus.sh
source "$(dirname "${BASH_SOURCE[0]}")/program-menus.sh"

program=$1
frame_dump=$2
addons=$3
menu_places=$4
shots=${SHOTS:-}
running=
dumping=
end_on_exit running dumping

skip_without Xvfb xdotool import compare

# Small, so that the charts fill within seconds: a chart's columns fill one
# a pulse, ten a second.
width=360
height=240
settle=40
failure_logs+=("reference output" dump.out "reference errors" dump.err)

mkdir -p "$work/app/add-ons" "$work/reference/add-ons"
cp "$program" "$work/app/Vantler"
cp "$frame_dump" "$work/reference/frame_dump"
cp "$addons/ThreeInfos" "$addons/TwoCategories" "$work/app/add-ons/"
cp "$addons/ThreeInfos" "$addons/TwoCategories" "$work/reference/add-ons/"
# Their registry: name and category, by index.
names=(First Second Third Alpha Aleph Beta)
categories=(Fixture Fixture Fixture Greek Hebrew Greek)

(cd "$work/reference" && ./frame_dump "$width" "$height" "$settle" 2 0,1,3) \
  >"$work/dump.out" 2>"$work/dump.err" &
dumping=$!

start_xvfb
"$work/app/Vantler" </dev/null >"$work/out" 2>"$work/err" &
running=$!
window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
sleep 0.5
xdotool windowsize "$window" "$width" "$height"
expect_line -F "TarvoWin::FrameResized()"

# Adds row $1 through the Add menu, the rows in $shown being on show.
shown=()
add_row() {
  menus "${shown[@]}" | "$menu_places" 100 100 >"$work/places"
  choose "Add/${categories[$1]}/${names[$1]}"
  expect_line -F "  Add requested for $1"
  shown+=("$1")
  # Away from the window, so that no item is highlighted.
  xdotool mousemove 1200 780
}

# Compares the window on the screen with the reference's picture of step $1.
compare_step() {
  local differing
  for _ in $(seq 200); do
    grep -qx "wrote step-$1.ppm" "$work/dump.out" && break
    sleep 0.5
  done
  grep -qx "wrote step-$1.ppm" "$work/dump.out" || fail "no reference picture of step $1"
  import -display "$DISPLAY" -window "$window" "$work/screen-$1.png"
  differing=$(compare -metric AE "$work/screen-$1.png" "$work/reference/step-$1.ppm" \
    "$work/difference-$1.png" 2>&1 || true)
  if [[ -n "$shots" ]]; then
    cp "$work/screen-$1.png" "$work/difference-$1.png" "$shots/"
  fi
  [[ "$differing" == 0 ]] || fail "step $1: $differing pixels differ from the headless frame"
}

# Third first: its reading shows as a red area; the first one's hardly.
add_row 2
sleep "$settle"
compare_step 1
for row in 0 1 3; do add_row "$row"; done
sleep "$settle"
compare_step 2

kill "$running"
wait "$running" 2>/dev/null || true
running=
wait "$dumping" || fail "the reference failed"
dumping=
echo "PASS"
