#!/usr/bin/env bash
# The Debian package, built by cpack from the build tree: lintian finds
# nothing to warn of, it holds exactly install-tree.txt under /usr, its
# desktop entry and metadata validate, it names its home page and credits
# what it holds, its manual page names every add-on; unpacked with dpkg-deb -x into a
# scratch root, its program runs on a real X server (Xvfb), finds its
# add-ons beside itself, and "Add" offers the processors.
#   package_install.sh BUILD_DIR PATH/TO/cpack PATH/TO/menu_places PATH/TO/wm_close PATH/TO/addon_infos
# Exit 77 (skipped) when dpkg-deb, lintian or Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"
# shellcheck source=SCRIPTDIR/program-menus.sh
source "$(dirname "${BASH_SOURCE[0]}")/program-menus.sh"

build=$1
cpack=$2
menu_places=$3
wm_close=$4
addon_infos=$5
shots=${SHOTS:-}
failure_logs=(cpack cpack lintian lintian out out err err)
program=
end_on_exit program
skip_without dpkg-deb lintian desktop-file-validate appstreamcli Xvfb

(cd "$build" && "$cpack" -G DEB -B "$work/package") >"$work/cpack" 2>&1 || fail "cpack failed"
deb=$(echo "$work"/package/vantler_*_*.deb)
[[ -f "$deb" ]] || fail "no package vantler_<version>_<architecture>.deb"
[[ $(dpkg-deb -f "$deb" Package) == vantler ]] || fail "the package is not called vantler"
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "no dependencies from the libraries"

# lintian's exit status counts errors and warnings, not informational tags.
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || fail "lintian complains"

tree="$(dirname "${BASH_SOURCE[0]}")/install-tree.txt"
held=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)
[[ "$held" == "$(sort "$tree")" ]] || fail "the package holds: $(dpkg-deb -c "$deb")"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/vantler.desktop" >"$work/validate" 2>&1 ||
  fail "the desktop entry does not validate: $(cat "$work/validate")"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/validate" 2>&1 ||
  fail "the metadata does not validate: $(cat "$work/validate")"
[[ $("$root/usr/bin/vantler" --version) == "Vantler $(dpkg-deb -f "$deb" Version)" ]] ||
  fail "--version does not name the package's version"
# It says where it comes from and credits the JSON library built into the
# fleet add-on; its manual page names every add-on it ships.
[[ $(dpkg-deb -f "$deb" Homepage) == http://* ]] || fail "the package has no Homepage"
copyright="$root/usr/share/doc/vantler/copyright"
grep -q '^Source: http://' "$copyright" || fail "the copyright has no Source"
grep -q 'Niels Lohmann' "$copyright" || fail "the copyright does not credit nlohmann-json"
manual=$(zcat "$root/usr/share/man/man1/vantler.1.gz")
for addon in "$root"/usr/lib/vantler/add-ons/*; do
  grep -qF "($(basename "$addon"))" <<<"$manual" || fail "the manual page leaves out $(basename "$addon")"
done

# A state folder of the test's own, shared by the program and addon_infos,
# which lists what the scan finds for the menus' places.
export XDG_STATE_HOME="$work/state"
# addon_infos keeps every add-on loaded to its end, where the leak check's
# walk of the threads' TLS blocks takes a SIGSEGV (the fleet add-on's
# libcurl and OpenSSL among them): that walk is left out for it.
LSAN_OPTIONS="${LSAN_OPTIONS:-}:use_tls=0" "$addon_infos" "$root/usr/lib/vantler/add-ons" >"$work/infos" || fail "addon_infos failed"
names=() categories=()
while IFS=$'\t' read -r category name; do
  categories+=("${category#info }")
  names+=("$name")
done < <(grep '^info ' "$work/infos")

start_xvfb
"$root/usr/bin/vantler" </dev/null >"$work/out" 2>"$work/err" &
program=$!
window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
sleep 0.5
cpus=$(grep -c '^cpu[0-9]' /proc/stat)
grep -qxF "Addon Tachlet has $cpus sub units " "$work/out" || fail "Tachlet was not found"
read -r origin_x origin_y < <(xdotool getwindowgeometry "$window" |
  sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
layout
choose "Add/Processor usage/Processor $cpus usage"
expect_line -F "  Adding Processor $cpus usage[$((cpus - 1))] ... "
shoot package-chart
"$wm_close" "$window"
status=0
wait "$program" || status=$?
program=
[[ $status -eq 0 ]] || fail "exit status $status"
echo "PASS"
