#!/usr/bin/env bash
# Measures the real program on an X server of its own (Xvfb, no window
# manager) against a bare reader of /proc/stat at 10 Hz (bench/StatReader)
# running beside it in the same minutes:
#   - the time from exec to its window mapped (MapNotify on the root), and
#     from the close box to the process gone, over REPEATS starts;
#   - with four processor charts, in the default window and at 1400 by 600
#     pixels: the program's and the X server's processor time as multiples
#     of the reader's, each over REPEATS spans of SECONDS, and the program's
#     peak resident memory.
# Figures are medians, with the smallest and largest in brackets.
#   bench/measure-program.sh [BUILD_DIR] [SECONDS] [REPEATS]
# BUILD_DIR defaults to build/ (./dev bench builds it, with the tests'
# menu_places and wm_close), SECONDS to 20, REPEATS to 3.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../tests/e2e/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/xvfb-session.sh"

build=${1:-build}
seconds=${2:-20}
repeats=${3:-3}
program="$build/Vantler"
menu_places="$build/tests/menu_places"
wm_close="$build/tests/wm_close"
stat_reader="$build/bench/stat_reader"
map_watch="$build/bench/map_watch"
for file in "$program" "$menu_places" "$wm_close" "$stat_reader" "$map_watch"; do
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
# The median of the numbers on standard input, then the smallest and the
# largest in brackets.
spread() {
  sort -g | awk -v format="$1" '
    { v[NR] = $1 }
    END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf format " (" format " to " format ")\n", m, v[1], v[NR]
    }'
}

start_xvfb

# A copy of the program with Tachlet beside it, as a build has it.
mkdir -p "$work/app/add-ons"
cp "$program" "$work/app/Vantler"
cp "$build/add-ons/Tachlet" "$work/app/add-ons/"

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

# Four charts, chosen through the menus.
start
window=$(window_id)
sleep 0.5
cpus=$(grep -c '^cpu[0-9]' /proc/stat)
{
  echo File; echo "  About"; echo "  Quit"; echo Add; echo "  Processor usage"
  for ((i = 1; i <= cpus; i++)); do echo "    Processor $i usage"; done
} | "$menu_places" 100 100 >"$work/places"
charts=$((cpus < 4 ? cpus : 4))
for ((i = 1; i <= charts; i++)); do
  # Each chart taken moves the later items up by one.
  choose "Add/Processor usage/Processor 1 usage"
  sleep 0.5
done
# Away from the window, so that nothing but the charts moves.
xdotool mousemove 1200 780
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
hwm_default=$(awk '/^VmHWM/ { print $2 }' "/proc/$running/status")
xdotool windowsize "$window" 1400 600
sleep 2
measure wide
hwm_wide=$(awk '/^VmHWM/ { print $2 }' "/proc/$running/status")
close_box "$window"

added=$(grep -c '^  Adding Processor' "$work/out" 2>/dev/null || true)
echo "Vantler with $charts processor charts under Xvfb, $repeats spans of $seconds s each:"
report default "in the default window (701 by 301)"
printf "  peak resident:  %.1f MB\n" "$(awk -v k="$hwm_default" 'BEGIN { print k / 1024 }')"
report wide "at 1400 by 600"
printf "  peak resident:  %.1f MB\n" "$(awk -v k="$hwm_wide" 'BEGIN { print k / 1024 }')"
printf "on screen:        %s ms from exec to MapNotify\n" "$(spread %.1f <"$work/mapped")"
printf "closing:          %s ms from the close box to the process gone\n" "$(spread %.1f <"$work/closed")"
