#!/usr/bin/env bash
# What closes is repainted at once and leaves the window usable: the Help menu closed with
# Escape, then Help > About and the about box closed with a click outside it; each time, from the
# moment the window's map says the menu or the box is gone, the screen where it lay must show the
# window as it was before within half a second (compared with a screenshot taken before it
# opened). Then a preset name the file system refuses ("a/b"): one alert says why, inside the
# window; Return closes it, the naming dialog comes back with the name, Escape closes that, and
# the window's keys work at once (Tab slides the side panel) without a click.
#
#   tests/ui/closing-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# Every wait polls the window's map or the screen with a bound; the half second is the one
# measured limit, counted from the state the map reports. Exit code 77: a tool is missing.
set -euo pipefail

APP="${1:?usage: closing-walkthrough.sh <application> [screenshot folder]}"
WALK_TOOLS="xdotool xwd convert compare"
. "$(dirname "$0")/walkthrough-lib.sh" "$@"

PHOTO="$WORK/repaint-photo.png"
make_photo "$PHOTO" 1200x800
LIMIT_MS=500

about_box() { control aboutBox | awk '{ print $1, $2, $3, $4 }'; }
about_shown() { [ -n "$(about_box)" ]; }
about_gone() { ! about_shown && state_is controlsEnabled 1 && state_is modal 0; }


start_app "$PHOTO"
wait_until "the window and its menu bar" 90 has_control menuBar
wait_until "the photo's first render" 120 settled
WALK_PARK_POINTER=1
park_pointer
wait_until "the window to settle" 30 settled
xwd -root -silent | convert xwd:- "$WORK/before.png"
window_shot "$SHOTS/01-before.png"

step "Help menu closed with Escape"
open_menu Help
wait_until "the menu drawn" 10 view_still
read -r mx my mw mh < <(menu_box)
[ -n "${mx:-}" ] || fail "the Help menu is not in the map"
window_shot "$SHOTS/02-help-menu.png"
park_pointer
xdotool key Escape
wait_until "the menu to close" 10 no_popup
t0="$(map_written_ms)"
expect_repainted "Help menu" "$t0" "$WORK/before.png" "$mx $my $mw $mh"
window_shot "$SHOTS/03-menu-closed.png"

step "Help > About, closed with a click outside it"
# A release that chose nothing leaves no about box: the menu is closed and picked again, twice at
# the most. The menu highlights the row under the pointer on its own timer and a release on a row
# not yet highlighted chooses nothing: onto the row, a nudge, and a moment for the timer.
for _ in 1 2 3; do
  open_menu Help
  wait_until "the menu drawn" 10 view_still
  read -r mx my mw mh < <(menu_box)
  xdotool mousemove $((mx + 58)) $((my + 12))
  sleep 0.2
  xdotool mousemove $((mx + 60)) $((my + 12))
  sleep 0.4
  xdotool click 1
  try_until 5 about_shown && break
  if popup_open; then
    xdotool key Escape
    try_until 5 no_popup || true
  fi
done
wait_until "the about box" 10 about_shown
wait_until "the menu to close" 10 no_popup
read -r ax ay aw ah < <(about_box)
read -r vx vy vw vh < <(view_box)
park_pointer
wait_until "the about box drawn" 10 view_still
window_shot "$SHOTS/04-about.png"
# A click on the view beside the box closes it (the pan tool changes nothing with a click).
click_at $((vx + 20)) $((vy + vh - 20))
wait_until "the about box to close" 20 about_gone
t0="$(map_written_ms)"
expect_repainted "About box and Help menu" "$t0" "$WORK/before.png" "$mx $my $mw $mh" "$ax $ay $aw $ah"
window_shot "$SHOTS/05-about-closed.png"

step "A refused preset name: one alert inside the window, then the keyboard"
name_box_up() { grep -q "^control [^ ]* presetNameBox " "$TW_UI_MAP"; }
alerts_named() { map | grep -c "^toplevel $1 " || true; }
alert_gone() { [ "$(alerts_named Preset_Not_Saved)" = 0 ]; }
for _ in 1 2 3; do
  click_control addPresetButton
  try_until 5 name_box_up && break
done
wait_until "the naming dialog" 1 name_box_up
wait_until "the naming dialog to land" 10 view_still
xdotool type --delay 5 "a/b"
xdotool key Return
wait_until "the alert saying why" 20 toplevel_named Preset_Not_Saved
wait_until "the alert drawn" 10 view_still
[ "$(alerts_named Preset_Not_Saved)" = 1 ] || fail "more than one alert"
read -r ax ay aw ah < <(map | awk '!found && $1 == "toplevel" && $2 == "Preset_Not_Saved" { print $3, $4, $5, $6; found = 1 }')
read -r wx wy ww wh < <(window_box)
[ "$ax" -ge "$wx" ] && [ "$ay" -ge "$wy" ] && [ $((ax + aw)) -le $((wx + ww)) ] && [ $((ay + ah)) -le $((wy + wh)) ] ||
  fail "the alert lies outside the window"
own_windows="$(xdotool search --onlyvisible --name "Preset Not Saved" 2> /dev/null | wc -l || true)"
[ "$own_windows" = 0 ] || fail "the alert is a window of its own, which a window manager may put behind"
window_shot "$SHOTS/06-preset-not-saved.png"
xdotool key Return
wait_until "the alert to close on Return" 10 alert_gone
wait_until "the naming dialog back with the name" 10 name_box_up
[ "$(alerts_named Preset_Not_Saved)" = 0 ] || fail "Return stacked another alert"
[ "$(map | awk '!found && $1 == "control" && $3 == "presetNameBox" { print $11; found = 1 }')" = "a/b" ] ||
  fail "the naming dialog came back without the name"
wait_until "the naming dialog to land" 10 view_still
window_shot "$SHOTS/07-name-to-mend.png"
xdotool key Escape
wait_until "the naming dialog to close" 10 bash -c '! grep -q "^control [^ ]* presetNameBox " "$TW_UI_MAP"'
wait_until "the window idle, its controls enabled" 20 idle
PX="$(field effectControlComponent 1)"
xdotool key Tab
wait_until "Tab to move the side panel without a click" 10 field_not effectControlComponent 1 "$PX"
echo "keyboard: Tab acted right after the alert and the dialog closed"

step "Quit: nothing was changed, so nothing is asked"
xdotool key ctrl+q
wait_until "the application to end" 30 app_gone
APP_PID=""
echo "closing walkthrough passed"
