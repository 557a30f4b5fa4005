#!/usr/bin/env bash
# Menus on a real X server: Xvfb without a window manager, xdotool choosing
# an item of a submenu, and screenshots (import) kept where SHOTS says.
#   menus_smoke.sh PATH/TO/menus_smoke
# Exit 77 (skipped) when Xvfb or xdotool is not installed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/xvfb-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

program=$1
shots=${SHOTS:-}
smoke=
end_on_exit smoke

# The screen position the program gave for an item: "X Y".
place() {
  grep -m1 "^at $1 " "$work/out" | cut -d' ' -f3-
}

skip_without Xvfb xdotool
start_xvfb

"$program" >"$work/out" 2>"$work/err" &
smoke=$!
expect_line "shown"
sleep 0.5
shoot default-button

# Edit, then rest on More until its submenu opens, then choose Deep in it.
read -r x y <<<"$(place Edit)"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
read -r x y <<<"$(place More)"
xdotool mousemove "$x" "$y"
sleep 0.6
shoot menu-and-submenu
read -r x y <<<"$(place Deep)"
xdotool mousemove "$x" "$y"
sleep 0.2
xdotool click 1
expect_line "got DEEP Number=7"

# The disabled item does nothing; Escape closes without a choice.
read -r x y <<<"$(place Edit)"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
read -r x y <<<"$(place Cut)"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
xdotool key Escape
sleep 0.3
if grep -q "got CUT_" "$work/out"; then fail "a disabled item sent its message"; fi

# File > About opens an alert; Escape is its button's shortcut.
read -r x y <<<"$(place File)"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
read -r x y <<<"$(place About)"
xdotool mousemove "$x" "$y" click 1
expect_line "got BOUT"
sleep 0.5
shoot alert
xdotool key Escape
sleep 0.3

# Enter presses the default button of the focused window.
main=$(xdotool search --name '^Menus$' | head -n1)
xdotool windowfocus --sync "$main"
xdotool key Return
expect_line "got WOW_"

# File > Quit ends the program.
read -r x y <<<"$(place File)"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
read -r x y <<<"$(place Quit)"
xdotool mousemove "$x" "$y" click 1
expect_line "done"
wait "$smoke" || fail "the program failed"
smoke=
echo "PASS"
