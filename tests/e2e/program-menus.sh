# shellcheck shell=bash
# Driving the program's menus with xdotool, for the end-to-end tests that
# run the real program. Sourced after xvfb-session.sh; the caller sets
# names and categories (the registry: each row's info name and category, by
# index), menu_places (the helper that lays the menus out) and origin_x,
# origin_y (the window's top left on the screen).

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

# Lays the menus out for the rows on show ($@); place then gives "X Y".
layout() {
  menus "$@" | "$menu_places" "$origin_x" "$origin_y" >"$work/places"
}
place() {
  local found
  found=$(grep -m1 -F "at $1 " "$work/places" | awk '{print $(NF-1), $NF}')
  [[ -n "$found" ]] || fail "no menu place for $1"
  echo "$found"
}

# Chooses TITLE/CATEGORY/ITEM (or TITLE/ITEM) through the menus.
choose() {
  local title=${1%%/*} x y
  read -r x y <<<"$(place "$title")"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.4
  if [[ "$1" == */*/* ]]; then
    read -r x y <<<"$(place "${1%/*}")"
    xdotool mousemove "$x" "$y"
    sleep 0.7
  fi
  read -r x y <<<"$(place "$1")"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click 1
}
