#!/usr/bin/env bash
# An add-on written outside the tree, as its author would: `cmake --install`
# into a scratch prefix gives the development files; the example, taken
# from docs/writing-add-ons.md as printed (which must be the example's
# files), is built against them with the guide's pkg-config command, and
# the installed example is built with its CMakeLists.txt through
# find_package(VantlerAddon); both export only the contract. A copy built
# against headers of a newer contract version is made too. On a real X
# server (Xvfb) the installed program finds the two in the user's add-on
# folder beside its own add-ons and refuses the newer one with its line;
# with --add-on it loads the files named and nothing else, and leaves the
# saved session alone.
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
export PKG_CONFIG_PATH="$prefix/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/pkgconfig"
read -r -a flags <<<"$(pkg-config --cflags --libs vantler-addon)" || fail "pkg-config finds no vantler-addon"
variable() { pkg-config --variable="$1" vantler-addon; }
[[ $(variable addondir) == /usr/local/lib/vantler/add-ons ]] || fail "addondir is $(variable addondir)"
[[ $(variable useraddondir) == '~/.local/share/vantler/add-ons' ]] ||
  fail "useraddondir is $(variable useraddondir)"
[[ $(realpath -m "$(variable packageaddondir)") == "$prefix/lib/vantler/add-ons" ]] ||
  fail "packageaddondir is $(variable packageaddondir)"

# The guide's files: each code block after a line ending in `NAME`:.
printed="$work/printed"
mkdir "$printed"
awk -v dir="$printed" '
  match($0, /`[A-Za-z.]+`:$/) { name = substr($0, RSTART + 1, RLENGTH - 3); next }
  /^```(cpp|cmake)$/ && name != "" { file = dir "/" name; printf "" >file; inside = 1; next }
  /^```$/ && inside { inside = 0; close(file); name = ""; next }
  inside { print >>file }
' "$source/docs/writing-add-ons.md"
installed="$prefix/share/doc/vantler-dev/examples/example"
[[ $(cd "$printed" && echo *) == "$(cd "$installed" && echo *)" ]] ||
  fail "the guide prints $(cd "$printed" && echo *), the example has $(cd "$installed" && echo *)"
for file in "$installed"/*; do
  diff -u "$file" "$printed/$(basename "$file")" >>"$work/compile" ||
    fail "the guide's $(basename "$file") is not the example's"
done
for file in "$source"/addons/example/*.{cpp,h}; do
  cmp -s "$file" "$installed/$(basename "$file")" || fail "$(basename "$file") is not installed as it is"
done

# With pkg-config, as the guide prints it, from the printed files.
addons=()
(cd "$printed" && g++ -std=c++20 -O2 "${extra[@]}" -shared -fPIC -o "$work/Example" \
  ExampleInfo.cpp Example.cpp "${flags[@]}") >>"$work/compile" 2>&1 ||
  fail "the example does not build as the guide prints it"
addons+=("$work/Example")
# With CMake, from the installed example, its files alone copied elsewhere.
cp -r "$installed" "$work/cmake-example"
cmake -S "$work/cmake-example" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="${extra[*]}" -DCMAKE_MODULE_LINKER_FLAGS="${extra[*]}" >>"$work/compile" 2>&1 &&
  cmake --build "$work/cmake-build" >>"$work/compile" 2>&1 ||
  fail "the installed example does not build with CMake"
addons+=("$work/cmake-build/Example")
# Against the headers of a contract one version newer than the program's.
mkdir -p "$work/newer/vantler"
cp "$prefix"/include/vantler/*.h "$work/newer/vantler/"
sed -i 's/^#define VANTLER_ADDON_API_VERSION 1$/#define VANTLER_ADDON_API_VERSION 2/' \
  "$work/newer/vantler/MasterTarvoInfo.h"
grep -q 'VERSION 2$' "$work/newer/vantler/MasterTarvoInfo.h" || fail "no contract version to raise"
(cd "$printed" && g++ -std=c++20 -O2 "${extra[@]}" -I"$work/newer/vantler" -shared -fPIC \
  -o "$work/Newer" ExampleInfo.cpp Example.cpp "${flags[@]}") >>"$work/compile" 2>&1 ||
  fail "the newer example does not build"
addons+=("$work/Newer")
for addon in "${addons[@]}"; do
  cmake -DREADELF=readelf -DADDON="$addon" -P "$source/tests/addons/CheckExports.cmake" \
    >>"$work/compile" 2>&1 || fail "$addon exports more than the contract"
done

"$prefix/bin/vantler" --help | grep -q -- '--add-on FILE' || fail "--help does not tell of --add-on"
status=0
"$prefix/bin/vantler" --add-ons "$work/Example" >/dev/null 2>"$work/err" || status=$?
[[ $status -eq 2 && $(cat "$work/err") == "vantler: unknown argument '--add-ons'; see vantler --help" ]] ||
  fail "an unknown argument gives status $status"

skip_without Xvfb
start_xvfb
newer="Vantler: add-on Newer: skipped, built against add-on contract version 2, this program takes version 1"

# Runs the installed program with the arguments from another folder until
# its window shows, then closes it; its output is in out and err.
run_program() {
  (cd "$work" && exec "$prefix/bin/vantler" "$@") </dev/null >"$work/out" 2>"$work/err" &
  program=$!
  local window
  window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
  "$wm_close" "$window"
  local status=0
  wait "$program" || status=$?
  program=
  [[ $status -eq 0 ]] || fail "exit status $status"
  [[ $(tail -n1 "$work/out") == "main() done" ]] || fail "'main() done' is not the last line"
}

# The user's folder, after the program's own.
user="$XDG_DATA_HOME/vantler/add-ons"
mkdir -p "$user"
cp "$work/Example" "$user/Example"
cp "$work/cmake-build/Example" "$user/CMakeExample"
cp "$work/Newer" "$user/Newer"
run_program
grep "^Addon " "$work/out" >"$work/scan"
for addon in Memory Threads Network Disk Tachlet CMakeExample Example; do
  grep -q "^Addon $addon has [1-9][0-9]* sub units $" "$work/scan" || fail "no infos of $addon"
done
[[ $(tail -n2 "$work/scan" | cut -d' ' -f2) == "CMakeExample
Example" ]] || fail "the user's add-ons are not scanned last"
grep -qxF "$newer" "$work/err" || fail "the newer add-on was not refused"

# Named files alone, and why one is skipped; the saved session is neither
# restored (its chart would be skipped with a line) nor replaced.
session="$XDG_STATE_HOME/vantler/session"
printf 'vantler session 1\nsize 900 400\nchart Memory\tMemory used\tMemory\n' >"$session"
cp "$session" "$work/session-before"
run_program --add-on "$work/cmake-build/Example" --add-on "$work/Newer" --add-on "$work/Gone"
cmp -s "$session" "$work/session-before" || fail "--add-on replaced the session: $(cat "$session")"
[[ $(grep "^Addon " "$work/out") == "Addon Example has 1 sub units " ]] ||
  fail "--add-on scanned $(grep "^Addon " "$work/out" | tr '\n' ' ')"
[[ $(cat "$work/err") == "$newer
Vantler: add-on Gone: skipped, not loadable: No such file or directory" ]] ||
  fail "--add-on says on standard error: $(cat "$work/err")"
echo "PASS"
