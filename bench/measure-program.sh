#!/usr/bin/env bash
# Measures the real program on an X server of its own (Xvfb): the time from
# its start to its window on the screen, then, with four processor charts
# on show, over one minute: its processor use (user plus system time, as a
# share of one core), the X server's over the same minute, the wake-ups of
# its threads, and its peak resident memory.
#   bench/measure-program.sh [BUILD_DIR] [SECONDS]
# BUILD_DIR defaults to build/ (./dev bench builds it; the tests' menu_places
# must be there too, to find the menu items), SECONDS to 60.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../tests/e2e/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/xvfb-session.sh"

build=${1:-build}
seconds=${2:-60}
program="$build/Vantler"
menu_places="$build/tests/menu_places"
for file in "$program" "$menu_places"; do
  [[ -x "$file" ]] || { echo "measure-program: no $file; build it first" >&2; exit 2; }
done
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "measure-program: $tool is not installed" >&2; exit 2; }
done

running=
end_on_exit running

# User plus system time of a process so far, in clock ticks.
ticks() {
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
# Voluntary and involuntary context switches of all threads of a process.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

start_xvfb

# A copy of the program with Tachlet beside it, as a build has it.
mkdir -p "$work/app/add-ons"
cp "$program" "$work/app/Vantler"
cp "$build/add-ons/Tachlet" "$work/app/add-ons/"

start=$(now_ms)
"$work/app/Vantler" </dev/null >"$work/out" 2>"$work/err" &
running=$!
shown=
for _ in $(seq 2000); do
  if xwininfo -name Vantler 2>/dev/null | grep -q 'Map State: IsViewable'; then
    shown=$(now_ms)
    break
  fi
done
[[ -n "$shown" ]] || fail "no window on the screen"
on_screen=$((shown - start))

# Four charts, chosen through the menus.
cpus=$(grep -c '^cpu[0-9]' /proc/stat)
{
  echo File; echo "  About"; echo "  Quit"; echo Add; echo "  Processor usage"
  for ((i = 1; i <= cpus; i++)); do echo "    Processor $i usage"; done
} | "$menu_places" 100 100 >"$work/places"
place() { grep -m1 -F "at $1 " "$work/places" | awk '{print $(NF-1), $NF}'; }
charts=$((cpus < 4 ? cpus : 4))
for ((i = 1; i <= charts; i++)); do
  # Each chart taken moves the later items up by one.
  read -r x y <<<"$(place Add)"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.4
  read -r x y <<<"$(place "Add/Processor usage")"
  xdotool mousemove "$x" "$y"
  sleep 0.7
  read -r x y <<<"$(place "Add/Processor usage/Processor 1 usage")"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click 1
  sleep 0.5
done
# Away from the window, so that nothing but the charts moves.
xdotool mousemove 1200 780
sleep 2
added=$(grep -c '^  Adding Processor' "$work/out" || true)
[[ $added -eq $charts ]] || fail "only $added of $charts charts added"

hz=$(getconf CLK_TCK)
program_before=$(ticks "$running")
xvfb_before=$(ticks "$xvfb")
switches_before=$(switches "$running")
begin=$(now_ms)
sleep "$seconds"
end=$(now_ms)
program_after=$(ticks "$running")
xvfb_after=$(ticks "$xvfb")
switches_after=$(switches "$running")
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$running/status")

awk -v p=$((program_after - program_before)) -v x=$((xvfb_after - xvfb_before)) \
    -v w=$((switches_after - switches_before)) -v hz="$hz" -v ms=$((end - begin)) \
    -v hwm="$hwm" -v shown="$on_screen" -v charts="$charts" '
  BEGIN {
    s = ms / 1000
    printf "Vantler with %d processor charts, %.1f s under Xvfb:\n", charts, s
    printf "  program:        %.3f%% of one core (user+system %.2f s)\n", 100 * p / hz / s, p / hz
    printf "  X server:       %.3f%% of one core (user+system %.2f s)\n", 100 * x / hz / s, x / hz
    printf "  wake-ups:       %.1f a second (context switches of its threads)\n", w / s
    printf "  peak resident:  %.1f MB (VmHWM %d kB)\n", hwm / 1024, hwm
    printf "  on screen:      %d ms after start\n", shown
  }'
