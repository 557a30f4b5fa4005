#!/usr/bin/env bash
# The program on a real X server (Xvfb) with every add-on of the build
# beside it: the start-up trace lists each add-on with as many infos as its
# objects offer, and a Memory chart and a Network chart, added through the
# menus, scroll: their red curves grow from the right edge leftwards at the
# charts' pulse, the network one while the loopback carries a flood of
# datagrams. Then an interface goes between the scan and its chart: the
# chart comes under its name and the program runs on; and FIFOs put where
# the add-on reads hold nothing up. Screenshots are kept where SHOTS says.
#   addons_smoke.sh PATH/TO/Vantler ADDON_DIR PATH/TO/menu_places PATH/TO/addon_infos PATH/TO/wm_close
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"
# shellcheck source=SCRIPTDIR/program-menus.sh
source "$(dirname "${BASH_SOURCE[0]}")/program-menus.sh"

program=$1
addons=$2
menu_places=$3
addon_infos=$4
wm_close=$5
shots=${SHOTS:-}
running=
flood=
end_on_exit running flood
failure_logs+=("add-on infos" infos)

# The leftmost red pixel between x $1 and $2 on row $3, or "none".
leftmost_red() {
  import -display "$DISPLAY" -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$(($2 - $1 + 1))x1+$1+$3" +repage txt:- |
    awk -F'[,:]' -v from="$1" '/#FF0000/ { print from + $1; found = 1; exit } END { if (!found) print "none" }'
}

# Waits until the red curve between x $1 and $2 on row $3 reaches further
# left than x $4; prints where it reaches.
expect_growth() {
  local edge
  for _ in $(seq 50); do
    edge=$(leftmost_red "$1" "$2" "$3")
    if [[ $edge != none && $edge -lt $4 ]]; then
      echo "$edge"
      return 0
    fi
    sleep 0.1
  done
  fail "the curve between $1 and $2 on row $3 did not grow past $4 (it reaches $edge)"
}

skip_without Xvfb
start_xvfb

mkdir -p "$work/app/add-ons"
cp "$program" "$work/app/Vantler"
cp "$addons"/* "$work/app/add-ons/"
# addon_infos keeps every add-on loaded to its end, where the leak check's
# walk of the threads' TLS blocks takes a SIGSEGV (the fleet add-on's
# libcurl and OpenSSL among them): that walk is left out for it.
LSAN_OPTIONS="${LSAN_OPTIONS:-}:use_tls=0" "$addon_infos" "$work/app/add-ons" >"$work/infos" || fail "addon_infos failed"
names=() categories=()
while IFS=$'\t' read -r category name; do
  categories+=("${category#info }")
  names+=("$name")
done < <(grep '^info ' "$work/infos")
for addon in Disk Memory Network Tachlet Temperature Threads; do
  grep -q "^addon $addon [0-9]*$" "$work/infos" || fail "no add-on $addon"
done

start
{
  printf '%s\n' "main()" "TarvoApp::TarvoApp" "TarvoWin::TarvoWin()"
  awk '$1 == "addon" { printf "Addon %s has %d sub units \n", $2, $3 }' "$work/infos"
} >"$work/expected"
diff -u "$work/expected" "$work/out" >&2 || fail "start-up trace"
layout
read -r font < <(awk '$1 == "font" {print $2}' "$work/places")
status_top=$(awk -v o="$origin_y" -v f="$font" 'BEGIN { printf "%d", o + 301 - (f + 4) + 0.5 }')
# The lowest row of the chart area, where any reading above 0 is red.
bottom=$((status_top - 2))

row_of() {
  local i
  for ((i = 0; i < ${#names[@]}; i++)); do
    [[ ${names[i]} == "$1" ]] && { echo "$i"; return 0; }
  done
  fail "no info named $1"
}
memory=$(row_of "Memory used")

# One chart across the window: its curve starts at the right edge and grows
# leftwards, one column a pulse.
choose "Add/Memory/Memory used"
expect_line -F "  Adding Memory used[0] ... "
first=$(expect_growth $((origin_x + 31)) $((origin_x + 699)) "$bottom" $((origin_x + 699)))
sleep 1
expect_growth $((origin_x + 31)) $((origin_x + 699)) "$bottom" $((first - 5)) >/dev/null
shoot addons-memory

# Then the loopback's receiving, while it carries a flood: the two charts
# share the window, the network one on the right.
timeout 60 bash -c 'exec 3>/dev/udp/127.0.0.1/9; while :; do printf "%60000s" "" >&3 2>/dev/null || true; done' &
flood=$!
layout "$memory"
choose "Add/Network/lo receive"
# Its index among the network add-on's infos.
index=$(($(grep $'^info Network\t' "$work/infos" | grep -n $'\tlo receive$' | cut -d: -f1) - 1))
expect_line -F "  Adding lo receive[$index] ... "
first=$(expect_growth $((origin_x + 381)) $((origin_x + 699)) "$bottom" $((origin_x + 699)))
sleep 1
expect_growth $((origin_x + 381)) $((origin_x + 699)) "$bottom" $((first - 5)) >/dev/null
shoot addons-memory-network
# The memory chart, now on the left, still scrolls.
expect_growth $((origin_x + 31)) $((origin_x + 349)) "$bottom" $((origin_x + 349)) >/dev/null
kill "$flood" 2>/dev/null || true
wait "$flood" 2>/dev/null || true
flood=

"$wm_close" "$window"
expect_end

# An interface that goes between the scan and the chart, on a fake machine
# of the test's own with the network add-on alone: its chart still comes,
# under its name, reads 0, and the program runs on until "File" > "Quit".
machine="$work/machine"
net_dev() {
  printf '%s\n' "Inter-|   Receive                            |  Transmit" \
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed"
  local name
  for name in "$@"; do echo "$name: 1000 1 0 0 0 0 0 0 2000 1 0 0 0 0 0 0"; done
}
mkdir -p "$machine/proc/net" "$machine/sys/class/net/enfix0/device" "$machine/sys/class/net/enfix1/device"
net_dev enfix0 enfix1 >"$machine/proc/net/dev"
rm -r "$work/app/add-ons"
mkdir "$work/app/add-ons"
cp "$addons/Network" "$work/app/add-ons/"
export VANTLER_ADDON_ROOT="$machine" XDG_STATE_HOME="$work/state-machine"
LSAN_OPTIONS="${LSAN_OPTIONS:-}:use_tls=0" "$addon_infos" "$work/app/add-ons" >"$work/infos" || fail "addon_infos failed"
names=("enfix0 receive" "enfix0 transmit" "enfix1 receive" "enfix1 transmit")
categories=(Network Network Network Network)
[[ $(grep -c '^info Network' "$work/infos") -eq 4 ]] || fail "the fake machine's interfaces"
start
expect_line -F "Addon Network has 4 sub units "
net_dev enfix1 >"$machine/proc/net/dev"
rm -r "$machine/sys/class/net/enfix0"
layout
choose "Add/Network/enfix0 receive"
expect_line -F "  Adding enfix0 receive[0] ... "
sleep 1
kill -0 "$running" 2>/dev/null || fail "the program ended"
# A reading of 0: the chart area's grey down to its lowest row, no curve.
expect_pixels C0C0C0 $((origin_x + 31)) "$bottom" $((origin_x + 699)) "$bottom" $((origin_x + 400)) \
  $((bottom - 100))
shoot addons-gone-interface
layout 0
choose File/Quit
expect_end

# FIFOs for the network add-on's name list and for a file it reads once
# held the program's start in open() for good: no window, nothing said.
# Now the window comes, the list is ignored with one line on stderr from
# each loading of the add-on (the scan's, and the one the charts keep), and
# the chart comes as before.
export XDG_STATE_HOME="$work/state-fifo"
mkdir -p "$XDG_STATE_HOME/vantler"
mkfifo "$XDG_STATE_HOME/vantler/Network.list" "$machine/sys/class/net/enfix1/speed"
start
expect_line -F "Addon Network has 2 sub units "
names=("enfix1 receive" "enfix1 transmit")
categories=(Network Network)
layout
choose "Add/Network/enfix1 receive"
expect_line -F "  Adding enfix1 receive[0] ... "
layout 0
choose File/Quit
expect_end
said="Vantler: add-on Network: the name list $XDG_STATE_HOME/vantler/Network.list is ignored: not a regular file"
[[ $(cat "$work/err") == "$said"$'\n'"$said" ]] || fail "stderr: $(cat "$work/err")"
[[ -p "$XDG_STATE_HOME/vantler/Network.list" ]] || fail "the FIFO was replaced"
echo "PASS"
