# shellcheck shell=bash
# The program started from $work/app and driven through its menus, for the
# end-to-end tests; sourced after xvfb-session.sh. The menus follow the
# registry in the arrays names and categories (by registry index);
# menu_places is the tool that says where the kit puts them.
# shellcheck disable=SC2154 # those, and work, are the sourcing script's

# The menu bar as the program builds it with the rows $@ on show, in the
# indented form menu_places reads.
menus() {
  local -A active=()
  local row
  for row in "$@"; do active[$row]=1; done
  echo File; echo "  About"; echo "  Quit"
  local menu want category seen
  for menu in Add Remove; do
    echo "$menu"
    seen=" "
    for ((row = 0; row < ${#names[@]}; row++)); do
      category=${categories[row]}
      [[ "$seen" == *" $category "* ]] && continue
      seen+="$category "
      local first=1 other
      for ((other = row; other < ${#names[@]}; other++)); do
        [[ ${categories[other]} == "$category" ]] || continue
        want=; [[ -n "${active[$other]:-}" ]] && want=1
        if [[ ( $menu == Add && -z "$want" ) || ( $menu == Remove && -n "$want" ) ]]; then
          ((first)) && echo "  $category"
          first=0
          echo "    ${names[other]}"
        fi
      done
    done
  done
  echo Preferences; echo "  No items to change"; echo "  -"; echo "  General preferences"
  echo 'Help!'; echo "  How does it work?"
}

# Lays the menus out for the rows on show ($@) for place and choose
# (xvfb-session.sh); on a desktop of the scale in $desktop_scale (1 when
# unset) the places are the device pixels of the logical ones.
layout() {
  if [[ ${desktop_scale:-1} == 1 ]]; then
    menus "$@" | "$menu_places" "$origin_x" "$origin_y" >"$work/places"
    return
  fi
  menus "$@" | "$menu_places" "$origin_x" "$origin_y" |
    awk -v s="$desktop_scale" '{ $(NF - 1) = int($(NF - 1) * s); $NF = int($NF * s); print }' \
      >"$work/places"
}
# Starts $work/app/Vantler with the arguments given, as it comes back from
# the session it saved when it last quit, with its process in running
# (which the script ends on exit), its window in window, its content's
# origin on the screen in origin_x and origin_y and its size in size
# (WIDTHxHEIGHT). SIGINT reaches it as a terminal would give it (background
# jobs of a script start with it ignored).
launch() {
  env --default-signal=INT "$work/app/Vantler" "$@" </dev/null >"$work/out" 2>"$work/err" &
  running=$!
  window=$(wait_for_window '^Vantler$') || fail "no window named Vantler"
  sleep 0.5
  read -r origin_x origin_y size < <(xdotool getwindowgeometry "$window" |
    awk '/Position:/ {split($2, at, ",")} /Geometry:/ {print at[1], at[2], $2}')
  [[ "$origin_x $origin_y" == "100 100" ]] || fail "the window is at $origin_x $origin_y"
}
# The same as a first start: the window opens at 100 100, 701 by 301.
start() {
  forget_session
  launch
  [[ $size == 701x301 ]] || fail "not 701 by 301 but $size"
}

# The program's output without the lines of its charts.
window_lines() {
  grep -v -e '^ChartView::' -e '^CircArray::' -e '^Destructing CircArray' -e '^infoIndex = ' \
    "$work/out" || true
}

# Waits for the program to end by itself, with status 0 and "main() done"
# as its last line.
expect_end() {
  expect_exit_0
  [[ $(tail -n1 "$work/out") == "main() done" ]] || fail "'main() done' is not the last line"
}
