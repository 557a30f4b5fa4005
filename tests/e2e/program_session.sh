#!/usr/bin/env bash
# The program comes back as it was left, on a real X server (Xvfb, no window
# manager), from a folder of the test's own with two test add-ons: a first
# start traces what it always did; three charts of two add-ons at 900 by 400
# and "Quit" save the session, and the next start shows them in that order
# at that size; the close box, SIGTERM, SIGINT, SIGHUP and Control+Q save
# the same; a chart whose add-on is gone is skipped with its line; a FIFO, a
# 1 MB file and garbage as the session file give the empty window and one
# line, and are replaced at the next quit; --fresh starts empty and leaves
# the session alone until it quits. Screenshots are kept where SHOTS says.
#   program_session.sh PATH/TO/Vantler TEST_ADDON_DIR PATH/TO/menu_places PATH/TO/wm_close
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
end_on_exit running

session="$XDG_STATE_HOME/vantler/session"
failure_logs+=("session file" state/vantler/session)

# The registry of the test's add-on folder: name and category, by index.
names=(First Second Third Alpha Aleph Beta)
categories=(Fixture Fixture Fixture Greek Hebrew Greek)

first_start=$'main()\nTarvoApp::TarvoApp\nTarvoWin::TarvoWin()\nAddon ThreeInfos has 3 sub units \nAddon TwoCategories has 3 sub units '
empty_session=$'vantler session 1\nsize 701 301'
three_charts=$'vantler session 1\nsize 900 400\nchart ThreeInfos\tSecond\tFixture\nchart TwoCategories\tBeta\tGreek\nchart ThreeInfos\tFirst\tFixture'

# The start-up trace with the test's add-ons.
scan=$first_start

# Waits until the program has traced the lines of $1 after the start-up
# trace ($scan), then checks that it traced nothing else and wrote $2 (one line, or
# nothing) on standard error.
expect_trace() {
  local want=$scan
  [[ -n "$1" ]] && want+=$'\n'"$1"
  for _ in $(seq 100); do
    [[ $(window_lines) == "$want" ]] && break
    sleep 0.1
  done
  [[ $(window_lines) == "$want" ]] || fail "the trace is not: $want"
  [[ $(cat "$work/err") == "$2" ]] || fail "standard error is not: $2"
}

# The three charts come back, and trace as added from the menus.
expect_three_charts() {
  expect_trace $'  Add requested for 1\n  Adding Second[1] ... \nTarvoWin::RedoChartViews()\n  Add requested for 5\n  Adding Beta[2] ... \nTarvoWin::RedoChartViews()\n  Add requested for 0\n  Adding First[0] ... \nTarvoWin::RedoChartViews()' ""
}

expect_session() {
  [[ -f "$session" && ! -L "$session" ]] || fail "no session file"
  [[ $(cat "$session") == "$1" ]] || fail "the session file is not: $1"
}

skip_without Xvfb xdotool import
start_xvfb
mkdir -p "$work/app/add-ons"
cp "$program" "$work/app/Vantler"
cp "$addons/ThreeInfos" "$addons/TwoCategories" "$work/app/add-ons/"

# The first start traces what it always did; the close box saves the
# empty window.
start
expect_trace "" ""
[[ ! -e "$session" ]] || fail "a session file before the first quit"
"$wm_close" "$window"
expect_end
expect_session "$empty_session"

# Three charts of two add-ons, at 900 by 400, then "Quit".
start
layout
choose Add/Fixture/Second
expect_line -F "  Add requested for 1"
layout 1
choose Add/Greek/Beta
expect_line -F "  Add requested for 5"
layout 1 5
choose Add/Fixture/First
expect_line -F "  Add requested for 0"
layout 1 5 0
xdotool windowsize "$window" 900 400
expect_line -F "TarvoWin::FrameResized()"
choose File/Quit
expect_end
expect_session "$three_charts"

# The next start shows them in that order at that size: Second (reading
# 11) on the left, First (1) on the right, each a third of 900.
launch
[[ $size == 900x400 ]] || fail "the window came back at $size"
expect_three_charts
high=$((origin_y + 80))
expect_pixels C7C7C7 $((origin_x + 40)) $high $((origin_x + 290)) $high
expect_pixels C0C0C0 $((origin_x + 640)) $high $((origin_x + 890)) $high
shoot session-back
"$wm_close" "$window"
expect_end
expect_session "$three_charts"

# Each quit signal, and Control+Q, saves as the close box does.
for way in TERM INT HUP ctrl+q; do
  launch
  expect_three_charts
  if [[ $way == ctrl+q ]]; then
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool key ctrl+q
  else
    kill -"$way" "$running"
  fi
  expect_end
  expect_session "$three_charts"
done

# A chart whose add-on is gone is skipped with one line; the others come
# back, and the next quit saves what shows.
mv "$work/app/add-ons/TwoCategories" "$work/TwoCategories"
scan=${first_start%$'\n'*}
launch
[[ $size == 900x400 ]] || fail "the window came back at $size"
expect_trace $'  Add requested for 1\n  Adding Second[1] ... \nTarvoWin::RedoChartViews()\n  Add requested for 0\n  Adding First[0] ... \nTarvoWin::RedoChartViews()' \
  'Vantler: session: chart "Beta" in "Greek" of add-on TwoCategories skipped, no add-on of that name was found'
"$wm_close" "$window"
expect_end
expect_session $'vantler session 1\nsize 900 400\nchart ThreeInfos\tSecond\tFixture\nchart ThreeInfos\tFirst\tFixture'
mv "$work/TwoCategories" "$work/app/add-ons/"
scan=$first_start

# What is no session gives the empty window and one line, without
# blocking on a FIFO; the next quit replaces it.
bad_files=(fifo "not a regular file" large "larger than 64 KiB" garbage "not a session this program wrote")
for ((i = 0; i < ${#bad_files[@]}; i += 2)); do
  rm -f "$session"
  case ${bad_files[i]} in
    fifo) mkfifo "$session" ;;
    large) head -c 1000000 /dev/zero | tr '\0' 'x' >"$session" ;;
    garbage) head -c 4096 "$program" >"$session" ;;
  esac
  launch
  [[ $size == 701x301 ]] || fail "${bad_files[i]}: the window opened at $size"
  expect_trace "" "Vantler: session $session: ignored: ${bad_files[i + 1]}"
  "$wm_close" "$window"
  expect_end
  expect_session "$empty_session"
done

# --fresh starts empty and leaves the saved session alone until it quits.
printf '%s\n' "$three_charts" >"$session"
cp "$session" "$work/saved"
launch --fresh
[[ $size == 701x301 ]] || fail "--fresh opened the window at $size"
expect_trace "" ""
cmp -s "$session" "$work/saved" || fail "--fresh changed the session before it quit"
"$wm_close" "$window"
expect_end
expect_session "$empty_session"
