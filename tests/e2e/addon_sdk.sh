#!/usr/bin/env bash
# An add-on written outside the tree: `cmake --install` into a scratch
# prefix, the example add-on compiled from its sources against the installed
# headers and archives with nothing but `pkg-config --cflags --libs
# vantler-addon`, put into the installed program's add-on folder, checked
# for its exports, and found by the installed program on a real X server
# (Xvfb) beside the add-ons that came with it.
#   addon_sdk.sh BUILD_DIR SOURCE_DIR PATH/TO/wm_close [EXTRA_CXXFLAGS]
# EXTRA_CXXFLAGS are the build's sanitizer flags: the archives were built
# with them. Exit 77 (skipped) after the build checks when Xvfb is not
# installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

build=$1
source=$2
wm_close=$3
read -r -a extra <<<"${4:-}"
prefix="$work/prefix"
failure_logs=(install install compile compile out out err err)
program=
end_on_exit program

cmake --install "$build" --prefix "$prefix" >"$work/install" 2>&1 || fail "cmake --install failed"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
read -r -a flags <<<"$(pkg-config --cflags --libs vantler-addon)" || fail "pkg-config finds no vantler-addon"
# Out of the source tree: the sources alone, copied elsewhere.
mkdir "$work/example"
cp "$source"/addons/example/*.cpp "$source"/addons/example/*.h "$work/example/"
addon="$prefix/lib/vantler/add-ons/Example"
g++ -std=c++20 "${extra[@]}" -shared -fPIC -o "$addon" "$work"/example/*.cpp "${flags[@]}" \
  >"$work/compile" 2>&1 || fail "the example does not build against the installed kit"
cmake -DREADELF=readelf -DADDON="$addon" -P "$source/tests/addons/CheckExports.cmake" \
  >>"$work/compile" 2>&1 || fail "the example exports more than its factory"

skip_without Xvfb
start_xvfb
# The add-ons' lists of names in a state folder of the test's own.
export XDG_STATE_HOME="$work/state"
(cd "$work" && exec "$prefix/bin/vantler") </dev/null >"$work/out" 2>"$work/err" &
program=$!
window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
expect_line -F "Addon Example has 1 sub units "
for addon in Memory Threads Network Disk Tachlet; do
  grep -q "^Addon $addon has [1-9][0-9]* sub units $" "$work/out" || fail "no infos of $addon"
done
"$wm_close" "$window"
status=0
wait "$program" || status=$?
program=
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(tail -n1 "$work/out") == "main() done" ]] || fail "'main() done' is not the last line"
echo "PASS"
