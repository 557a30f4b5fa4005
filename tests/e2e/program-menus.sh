# shellcheck shell=bash
# The program's menu bar with the test add-ons (ThreeInfos, TwoCategories)
# beside it, for menu_places. Sourced by the end-to-end tests that drive the
# program through its menus.

# The registry of the test's add-on folder: name and category, by index.
names=(First Second Third Alpha Aleph Beta)
categories=(Fixture Fixture Fixture Greek Hebrew Greek)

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
