# shellcheck shell=bash
# A desktop of the test's own, read by the program's GIO as it starts:
# desktop entries in $work/desk-NAME/data, a mimeapps.list in
# $work/desk-NAME/config, and no system folders. A fake handler writes its
# argument count and then its arguments, one a line, to $work/<name>.args.
# Sourced after xvfb-session.sh.
# shellcheck disable=SC2154 # work is the sourcing script's

use_desk() { # name
  local desk=$work/desk-$1
  mkdir -p "$desk/data/applications" "$desk/config" "$work/system"
  printf '[Default Applications]\n' >"$desk/config/mimeapps.list"
  export XDG_DATA_HOME=$desk/data XDG_CONFIG_HOME=$desk/config
  export XDG_DATA_DIRS=$work/system XDG_CONFIG_DIRS=$work/system
  unset XDG_CURRENT_DESKTOP
}
add_handler() { # name type...
  local name=$1 type
  shift
  printf '#!/bin/sh\n{ echo "$#"; printf "%%s\\n" "$@"; } >"%s.part"\nmv "%s.part" "%s"\n' \
    "$work/$name.args" "$work/$name.args" "$work/$name.args" >"$work/$name"
  chmod +x "$work/$name"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%u\n' "$name" "$work/$name" \
    >"$XDG_DATA_HOME/applications/$name.desktop"
  for type in "$@"; do echo "$type=$name.desktop" >>"$XDG_CONFIG_HOME/mimeapps.list"; done
}
# Waits for $work/$1.args and checks that it holds exactly one argument, $2.
expect_args() {
  for _ in $(seq 50); do
    [[ -s "$work/$1.args" ]] && break
    sleep 0.1
  done
  [[ -s "$work/$1.args" ]] || fail "$1 was not started"
  [[ "$(cat "$work/$1.args")" == "1"$'\n'"$2" ]] ||
    fail "$1 was given: $(tr '\n' ' ' <"$work/$1.args")"
  rm "$work/$1.args"
}
