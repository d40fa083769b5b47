#!/usr/bin/env bash
# The window as a desktop user meets it, run under a window manager (WALK_WM=openbox) and
# without one. After the window has sat idle for 12 s, each menu title is tapped, the pointer put
# on it and pressed in the same instant (as a touch screen's tap does): every menu must open on that
# first press. Then what closes must leave nothing drawn behind, within 0.3 s of its closing: the
# crop button's tooltip when the pointer moves onto the picture, and the menu whose item opened the
# preferences panel, the about box or the Open Project dialog, while that is still up.
#
#   tests/ui/desktop-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# The 12 s and the 4 s between taps are the point of the test (the idle time after which a press
# once lost its menu); every other wait polls the map, the window list or the screen, with a
# bound. Exit code 77: a tool is missing.
set -euo pipefail

APP="${1:?usage: desktop-walkthrough.sh <application> [screenshot folder]}"
WALK_TOOLS="xdotool xwd convert compare xwininfo xrefresh"
. "$(dirname "$0")/walkthrough-lib.sh" "$@"

PHOTO="$WORK/desktop-photo.png"
make_photo "$PHOTO" 1200x800
LIMIT_MS=300

# "x y w h" of a pop-up window of ours on the screen other than a menu (a tooltip): a mapped child
# of the root no higher than 60 pixels and more than one wide (a window manager's 1x1 check window
# is left out).
tip_box() {
  local id
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
    xwininfo -id "$id" 2> /dev/null | awk '
      /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
      /Width:/ { w = $2 } /Height:/ { h = $2 } /Map State: IsViewable/ { v = 1 }
      END { if (v && w > 1 && h > 1 && h <= 60) print x, y, w, h }'
  done | head -1
}
tip_shown() { [ -n "$(tip_box)" ]; }
tip_gone() { ! tip_shown; }
menu_gone() { ! map | grep -q '^toplevel menu '; }

# Opens a menu with keys after a tap on its title and waits until it is gone and the map shows
# what its item opened, then checks the menu's area.
menu_item_by_keys() { # menu keys what test-of-what-opened
  local menu="$1" keys="$2" what="$3" mx my mw mh t0
  shift 3
  open_menu "$menu"
  wait_until "the $menu menu drawn" 10 view_still
  read -r mx my mw mh < <(menu_box)
  [ -n "${mx:-}" ] || fail "the $menu menu is not in the map"
  # shellcheck disable=SC2086
  xdotool key $keys
  wait_until "the menu to close" 10 menu_gone
  wait_until "$what" 20 "$@"
  t0="$(map_written_ms)"
  expect_repainted "$menu menu under $what" "$t0" refresh "$mx $my $mw $mh"
}

start_app "$PHOTO"
wait_until "the window and its menu bar" 90 has_control menuBar
wait_until "the photo's first render" 120 settled
park_pointer
wait_until "the window to settle" 30 settled
window_shot "$SHOTS/01-started.png"

step "each menu title tapped after the window sat idle"
sleep 12
for title in File Edit Window Help; do
  read -r x y w h < <(menu_title "$title")
  [ -n "${x:-}" ] || fail "no menu $title in the menu bar"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  try_until 3 popup_open || fail "the $title menu did not open on the first tap"
  wait_until "the $title menu drawn" 10 view_still
  window_shot "$SHOTS/02-tapped-$title.png"
  xdotool key Escape
  wait_until "the $title menu to close" 10 no_popup
  park_pointer
  # Past the time after which the framework drops a window's picture, as the first wait was.
  sleep 4
done

step "the crop button's tooltip leaves nothing behind"
wait_until "the window to settle" 30 settled
read -r cx cy cw ch _ < <(control cropButton)
[ -n "${cx:-}" ] || fail "no crop button"
xdotool mousemove $((cx + cw / 2)) $((cy + ch / 2))
wait_until "the crop button's tooltip" 10 tip_shown
read -r tx ty tw th < <(tip_box)
window_shot "$SHOTS/03-tooltip.png"
read -r gx gy gw gh < <(view_box)
xdotool mousemove $((gx + gw / 2)) $((gy + gh / 2))
wait_until "the tooltip to go" 10 tip_gone
expect_repainted "tooltip" "$(now_ms)" refresh "$tx $ty $tw $th"
window_shot "$SHOTS/04-tooltip-gone.png"
park_pointer

step "File > Preferences: the menu goes while the panel is up"
menu_item_by_keys File "Up Up Return" "the preferences panel" has_control savePreferenceDoneButton
window_shot "$SHOTS/05-preferences.png"
click_control savePreferenceDoneButton
wait_until "the panel to close" 20 idle

step "Help > About: the menu goes while the box is up"
menu_item_by_keys Help "Down Return" "the about box" has_control aboutBox
window_shot "$SHOTS/06-about.png"
park_pointer
read -r gx gy gw gh < <(view_box)
click_at $((gx + 10)) $((gy + gh - 10))
wait_until "the about box to close" 10 bash -c '! grep -q "^control aboutBox " "$TW_UI_MAP"'
wait_until "the window to settle" 30 settled

step "File > Open Project: the menu goes while the dialog is up"
menu_item_by_keys File "Down Down Down Return" "the Open Project dialog" toplevel_named Open_Project
xwd -root -silent | convert xwd:- "$SHOTS/07-open-project.png"
# Escape closes it, also with the keyboard in its name field.
key_until Escape 5 dialog_gone Open_Project || fail "Escape did not close the Open Project dialog"
wait_until "the window to settle" 30 settled
echo "desktop walkthrough passed"
