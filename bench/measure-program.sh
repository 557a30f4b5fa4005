#!/usr/bin/env bash
# Measures the real program on an X server of its own (Xvfb, no window
# manager), with every add-on of the build beside it, against a bare reader
# of /proc/stat at 10 Hz (bench/StatReader) running beside it in the same
# minutes:
#   - the time from exec to its window mapped (MapNotify on the root), and
#     from the close box to the process gone, over REPEATS starts;
#   - four processor charts in the default window, then fifteen charts
#     (processors first, then the other add-ons' infos) at 1400 by 600
#     pixels: the program's and the X server's processor time as multiples
#     of the reader's, each over REPEATS spans of SECONDS;
#   - the program's peak resident memory with four charts in the default
#     window and at 2560 by 1440 pixels, and with fifteen at 1400 by 600;
#   - the four processor charts again on a desktop of twice the scale
#     (VANTLER_SCALE=2: four times the device pixels), the program's time
#     against the 1x run's.
# Every chart is chosen through the menus, and the run fails unless the
# program added exactly the charts chosen.
# Figures are medians, with the smallest and largest in brackets.
#   bench/measure-program.sh [BUILD_DIR] [SECONDS] [REPEATS]
# BUILD_DIR defaults to build/ (the bench preset builds it, with the tests'
# menu_places, addon_infos and wm_close), SECONDS to 20, REPEATS to 3.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../tests/e2e/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/xvfb-session.sh"
# shellcheck source=SCRIPTDIR/../tests/e2e/program-menus.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/program-menus.sh"

build=${1:-build}
seconds=${2:-20}
repeats=${3:-3}
program="$build/Vantler"
menu_places="$build/tests/menu_places"
addon_infos="$build/tests/addon_infos"
wm_close="$build/tests/wm_close"
stat_reader="$build/bench/stat_reader"
map_watch="$build/bench/map_watch"
for file in "$program" "$menu_places" "$addon_infos" "$wm_close" "$stat_reader" "$map_watch"; do
  [[ -x "$file" ]] || { echo "measure-program: no $file; build it first" >&2; exit 2; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "measure-program: $tool is not installed" >&2; exit 2; }
done

running=
reader=
end_on_exit running reader

# Nanoseconds a process's threads have run so far (the scheduler's own
# account, finer than the clock ticks of /proc/PID/stat).
run_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'
}
now_ns() {
  date +%s%N
}
# The median of the numbers on standard input, the smallest and the
# largest: "MEDIAN SMALLEST LARGEST".
median() {
  sort -g | awk '
    { v[NR] = $1 }
    END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.17g %.17g %.17g\n", m, v[1], v[NR]
    }'
}
# The same as "MEDIAN (SMALLEST to LARGEST)", each in the printf format $1.
spread() {
  median | awk -v format="$1" '{ printf format " (" format " to " format ")\n", $1, $2, $3 }'
}
peak_mb() {
  awk '/^VmHWM/ { printf "%.1f\n", $2 / 1024 }' "/proc/$running/status"
}

# Room for a window of 2560 by 1440 pixels.
xvfb_screen=2600x1500x24
start_xvfb

# A copy of the program with every add-on of the build beside it, as the
# package installs them, and a folder of its own for settings.
mkdir -p "$work/app/add-ons"
cp "$program" "$work/app/Vantler"
cp "$build"/add-ons/* "$work/app/add-ons/"
export XDG_CONFIG_HOME="$work/config"
# It keeps every add-on loaded to its end, where the leak check of a
# sanitizer build could not walk the TLS of the fleet add-on's libraries.
LSAN_OPTIONS="${LSAN_OPTIONS:-}:use_tls=0" "$addon_infos" "$work/app/add-ons" >"$work/infos" ||
  fail "addon_infos failed"
names=() categories=()
while IFS=$'\t' read -r category name; do
  categories+=("${category#info }")
  names+=("$name")
done < <(grep '^info ' "$work/infos")

# Starts the program, sets $running and appends the time to its window.
start() {
  forget_session
  local line
  "$map_watch" "$work/app/Vantler" </dev/null >"$work/out" 2>"$work/err" ||
    fail "no window on the screen"
  line=$(grep -m1 '^map_watch: ' "$work/out")
  line=${line#map_watch: }
  running=${line%% *}
  echo "${line#* }" >>"$work/mapped"
}
window_id() {
  wait_for_window '^Vantler$' || fail "no window named Vantler"
}
# Whether the process still runs: it is not map_watch's child any more, so
# whoever reaps it may take a while, and as a zombie it has ended.
alive() {
  local state
  state=$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ -n "$state" && "$state" != Z ]]
}
# Presses the close box and appends the time until the process has ended.
close_box() {
  local begin end
  begin=$(now_ns)
  "$wm_close" "$1"
  while alive "$running"; do sleep 0.001; done
  end=$(now_ns)
  running=
  echo $(((end - begin) / 1000)) | awk '{ print $1 / 1000 }' >>"$work/closed"
}

for ((i = 0; i < repeats; i++)); do
  start
  window=$(window_id)
  sleep 1
  close_box "$window"
done

# The infos to chart, in the order they are added: the processors first.
order=()
for ((row = 0; row < ${#names[@]}; row++)); do
  [[ ${categories[row]} == "Processor usage" ]] && order+=("$row")
done
for ((row = 0; row < ${#names[@]}; row++)); do
  [[ ${categories[row]} != "Processor usage" ]] && order+=("$row")
done
shown=()
# Adds charts through the menus until $1 are on show, and fails unless the
# program added each one chosen.
add_charts() {
  local row
  while ((${#shown[@]} < $1 && ${#shown[@]} < ${#order[@]})); do
    row=${order[${#shown[@]}]}
    layout "${shown[@]}"
    choose "Add/${categories[row]}/${names[row]}"
    expect_line -F "  Adding ${names[row]}[$(info_index "$row")] ... "
    shown+=("$row")
    sleep 0.3
  done
  local added
  added=$(grep -c '^  Adding .*\] \.\.\. $' "$work/out" || true)
  ((added == ${#shown[@]})) || fail "the program added $added charts, not ${#shown[@]}"
  ((${#shown[@]} == $1)) || echo "measure-program: only ${#shown[@]} infos to chart, not $1" >&2
}
# The index of the info in row among its add-on's infos.
info_index() {
  local addon count row=0 first
  while read -r _ addon count; do
    first=$row
    row=$((row + count))
    if (($1 < row)); then
      echo $(($1 - first))
      return 0
    fi
  done < <(grep '^addon ' "$work/infos")
  fail "no add-on holds row $1"
}

start
window=$(window_id)
origin_x=100 origin_y=100
sleep 0.5
add_charts 4
charts_default=${#shown[@]}
# Away from the window, so that nothing but the charts moves.
xdotool mousemove 2590 1490
"$stat_reader" &
reader=$!
sleep 2

# Appends, for each of $repeats spans, the program's and the X server's
# processor time as multiples of the reader's to $work/$1.
measure() {
  local p0 x0 r0 p1 x1 r1
  for ((i = 0; i < repeats; i++)); do
    p0=$(run_ns "$running"); x0=$(run_ns "$xvfb"); r0=$(run_ns "$reader")
    sleep "$seconds"
    p1=$(run_ns "$running"); x1=$(run_ns "$xvfb"); r1=$(run_ns "$reader")
    echo "$((p1 - p0)) $((x1 - x0)) $((r1 - r0))" >>"$work/$1"
  done
}
report() {
  echo "$2:"
  printf "  program:        %s times the reader\n" "$(awk '{ print $1 / $3 }' "$work/$1" | spread %.2f)"
  printf "  X server:       %s times the reader\n" "$(awk '{ print $2 / $3 }' "$work/$1" | spread %.2f)"
  printf "  reader:         %s%% of one core\n" \
    "$(awk -v s="$seconds" '{ print 100 * $3 / (s * 1e9) }' "$work/$1" | spread %.3f)"
  printf "  program:        %s%% of one core\n" \
    "$(awk -v s="$seconds" '{ print 100 * $1 / (s * 1e9) }' "$work/$1" | spread %.3f)"
}

measure default
peak_default=$(peak_mb)
xdotool windowsize "$window" 2560 1440
sleep 3
peak_large=$(peak_mb)
xdotool windowsize "$window" 1400 600
sleep 1
add_charts 15
charts_wide=${#shown[@]}
xdotool mousemove 2590 1490
sleep 2
measure wide
peak_wide=$(peak_mb)
close_box "$window"

export VANTLER_SCALE=2
desktop_scale=2
start
window=$(window_id)
sleep 0.5
shown=()
add_charts 4
charts_double=${#shown[@]}
xdotool mousemove 2590 1490
sleep 2
measure double
close_box "$window"
unset VANTLER_SCALE desktop_scale

echo "Vantler with every add-on of $build under Xvfb, $repeats spans of $seconds s each:"
report default "$charts_default processor charts in the default window (701 by 301)"
printf "  peak resident:  %s MB\n" "$peak_default"
printf "  peak resident at 2560 by 1440: %s MB\n" "$peak_large"
report wide "$charts_wide charts at 1400 by 600"
printf "  peak resident:  %s MB (the highest since the start)\n" "$peak_wide"
report double "$charts_double processor charts in the default window at twice the scale (1402 by 602)"
# The medians' ratio, and the smallest and largest the spans allow.
printf "  program at 2x:  %s times its time at 1x\n" "$(
  for span in default double; do
    awk '{ printf "%.17g\n", $1 / $3 }' "$work/$span" | median
  done | awk 'NR == 1 { one = $1; low = $2; high = $3 }
              NR == 2 { printf "%.2f (%.2f to %.2f)", $1 / one, $2 / high, $3 / low }')"
printf "on screen:        %s ms from exec to MapNotify\n" "$(spread %.1f <"$work/mapped")"
printf "closing:          %s ms from the close box to the process gone\n" "$(spread %.1f <"$work/closed")"
