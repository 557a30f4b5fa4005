#!/usr/bin/env bash
# The Debian packages, built by one cpack run from the build tree: vantler,
# vantler-fleet and vantler-dev, each <name>_<version>_<architecture>.deb,
# with the dependencies between them; lintian finds nothing to warn of (and,
# in a build without sanitizers, nothing at all but the tags the packages
# keep on purpose); each holds exactly its install-tree file under /usr; the
# desktop entry and metadata validate; the program's package names its home
# page and credits what it holds, its manual page names every add-on.
# Unpacked together with dpkg-deb -x into a scratch root, the program runs
# on a real X server (Xvfb), finds its add-ons beside itself, and "Add"
# offers the processors.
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
skip_without dpkg-deb dpkg-architecture lintian desktop-file-validate appstreamcli Xvfb

(cd "$build" && "$cpack" -G DEB -B "$work/package") >"$work/cpack" 2>&1 || fail "cpack failed"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
architecture=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
here="$(dirname "${BASH_SOURCE[0]}")"
root="$work/root"
declare -A trees=([vantler]=install-tree.txt [vantler-fleet]=install-tree-fleet.txt
                  [vantler-dev]=install-tree-dev.txt)
debs=()
for name in vantler vantler-fleet vantler-dev; do
  deb="$work/package/${name}_${version}_${architecture}.deb"
  [[ -f "$deb" ]] || fail "no package $(basename "$deb"): $(ls "$work/package")"
  [[ $(dpkg-deb -f "$deb" Package) == "$name" ]] || fail "$deb is not called $name"
  held=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)
  [[ "$held" == "$(sed "s|{multiarch}|$multiarch|" "$here/${trees[$name]}" | sort)" ]] ||
    fail "$name holds: $(dpkg-deb -c "$deb")"
  dpkg-deb -x "$deb" "$root"
  debs+=("$deb")
done
depends() { dpkg-deb -f "$work/package/${1}_${version}_${architecture}.deb" Depends; }
depends vantler | grep -q 'libc6 (>=' || fail "no dependencies from the libraries"
# Only the fleet add-on needs libcurl; the add-on packages need this very program.
depends vantler | grep -q libcurl && fail "vantler depends on libcurl: $(depends vantler)"
depends vantler-fleet | grep -q '^vantler (= '"$version"'), .*libcurl' ||
  fail "vantler-fleet depends on: $(depends vantler-fleet)"
[[ $(dpkg-deb -f "${debs[1]}" Suggests) == prometheus-node-exporter ]] ||
  fail "vantler-fleet suggests: $(dpkg-deb -f "${debs[1]}" Suggests)"
[[ $(depends vantler-dev) == "vantler (= $version)" ]] ||
  fail "vantler-dev depends on: $(depends vantler-dev)"

# lintian's exit status counts errors and warnings, not informational tags.
lintian --fail-on error,warning "${debs[@]}" >"$work/lintian" 2>&1 || fail "lintian complains"
# Kept on purpose: the program lives in lib/vantler beside its add-on
# folder; and the five add-ons whose only calls that fortifying knows
# (pread into the buffer sized at opening) have no size it can check when
# compiling, though they are built with the same flags as the program.
# Sanitizer builds have no hardening flags, so only other builds are held
# to this.
if ! grep -q '^VANTLER_SANITIZER:STRING=.' "$build/CMakeCache.txt"; then
  lintian -I -E --pedantic "${debs[@]}" 2>/dev/null | sed 's/ \[.*//' | sort -u >"$work/lintian"
  more=$(grep -vx -e "I: vantler: hardening-no-fortify-functions" \
    -e "X: vantler: executable-in-usr-lib" "$work/lintian" || true)
  [[ -z "$more" ]] || fail "lintian -I -E --pedantic tags more: $more"
fi

desktop-file-validate "$root/usr/share/applications/vantler.desktop" >"$work/validate" 2>&1 ||
  fail "the desktop entry does not validate: $(cat "$work/validate")"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/validate" 2>&1 ||
  fail "the metadata does not validate: $(cat "$work/validate")"
[[ $("$root/usr/bin/vantler" --version) == "Vantler $version" ]] ||
  fail "--version does not name the package's version"
# It says where it comes from and credits the JSON library built into the
# fleet add-on; its manual page names every add-on it ships.
[[ $(dpkg-deb -f "${debs[0]}" Homepage) == http://* ]] || fail "the package has no Homepage"
copyright="$root/usr/share/doc/vantler/copyright"
grep -q '^Source: http://' "$copyright" || fail "the copyright has no Source"
grep -q 'Niels Lohmann' "$copyright" || fail "the copyright does not credit nlohmann-json"
manual=$(zcat "$root/usr/share/man/man1/vantler.1.gz")
for addon in "$root"/usr/lib/vantler/add-ons/*; do
  grep -qF "($(basename "$addon"))" <<<"$manual" || fail "the manual page leaves out $(basename "$addon")"
done

# addon_infos lists what the scan finds, for the menus' places. It keeps
# every add-on loaded to its end, where the leak check's walk of the
# threads' TLS blocks takes a SIGSEGV (the fleet add-on's libcurl and
# OpenSSL among them): that walk is left out for it.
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
