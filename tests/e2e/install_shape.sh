#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the program with its add-ons
# folder beside it under lib/vantler/, bin/vantler a relative link to it,
# and exactly the files of the three install-tree files, each in the
# install manifest;
# the desktop entry and the metadata pass their validators. Then the
# installed program, started
# through the link on a real X server (Xvfb), finds its add-ons beside the
# real file and closes by its close box.
#   install_shape.sh BUILD_DIR PATH/TO/wm_close
# Exit 77 (skipped) after the shape checks when Xvfb is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

build=$1
wm_close=$2
prefix="$work/prefix with space"
failure_logs=(install install out out err err)
program=
end_on_exit program

cmake --install "$build" --prefix "$prefix" >"$work/install" 2>&1 || fail "cmake --install failed"

[[ -x "$prefix/lib/vantler/Vantler" && ! -L "$prefix/lib/vantler/Vantler" ]] ||
  fail "no program file lib/vantler/Vantler"
[[ -f "$prefix/lib/vantler/add-ons/Tachlet" ]] || fail "no add-on lib/vantler/add-ons/Tachlet"
addons="Disk Fleet Memory Network Tachlet Temperature Threads"
installed_addons=$(cd "$prefix/lib/vantler/add-ons" && echo *)
[[ $installed_addons == "$addons" ]] || fail "add-ons installed: $installed_addons"
[[ -L "$prefix/bin/vantler" ]] || fail "bin/vantler is no symbolic link"
[[ $(readlink "$prefix/bin/vantler") == "../lib/vantler/Vantler" ]] ||
  fail "bin/vantler points to $(readlink "$prefix/bin/vantler")"
cmp -s "$prefix/lib/vantler/Vantler" "$build/Vantler" || fail "the installed program is not the built one"

entry="$prefix/share/applications/vantler.desktop"
grep -qx "Exec=vantler" "$entry" || fail "the entry does not start vantler"
grep -qx "Icon=vantler" "$entry" || fail "the entry names no icon"
desktop-file-validate "$entry" >"$work/validate" 2>&1 ||
  fail "the desktop entry does not validate: $(cat "$work/validate")"
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >"$work/validate" 2>&1 ||
  fail "the metadata does not validate: $(cat "$work/validate")"
# The files of the three packages: what runs, the fleet add-on, and what an
# add-on built elsewhere needs.
here="$(dirname "${BASH_SOURCE[0]}")"
tree=$(cat "$here/install-tree.txt" "$here/install-tree-fleet.txt" "$here/install-tree-dev.txt" |
  sed "s|{multiarch}|$(dpkg-architecture -qDEB_HOST_MULTIARCH)|" | sort)
[[ $(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) == "$tree" ]] ||
  fail "installed files: $(cd "$prefix" && find . ! -type d | sort | tr '\n' ' ')"
[[ $(sed "s|^$prefix/||" "$build/install_manifest.txt" | sort) == "$tree" ]] ||
  fail "install manifest: $(tr '\n' ' ' <"$build/install_manifest.txt")"

skip_without Xvfb
start_xvfb

# Started through the link from another folder: the add-ons are found
# beside the real file.
(cd "$work" && exec "$prefix/bin/vantler") </dev/null >"$work/out" 2>"$work/err" &
program=$!
cpus=$(grep -c '^cpu[0-9]' /proc/stat)
window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
grep -qx "Addon Tachlet has $cpus sub units " "$work/out" || fail "Tachlet was not found"
"$wm_close" "$window"
status=0
wait "$program" || status=$?
program=
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(tail -n1 "$work/out") == "main() done" ]] || fail "'main() done' is not the last line"
echo "PASS"
