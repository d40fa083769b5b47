#!/usr/bin/env bash
# Drives the real application window as a user would, through its menus, dialogs and keys:
# opens a photograph with File > Get Photo... and the file dialog, picks another look, moves a
# slider, undoes and redoes with the keys, hides and shows the panels with Tab, saves the image
# with the save key and the save dialog, and checks the saved file's size, format and resolution.
#
#   tests/ui/menu-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# The window tells the script where its controls are and what state it is in through the map
# that TW_UI_MAP asks it to write; every wait polls that map or the window list, with a bound.
# Exit code 77 means a tool it needs (X display, xdotool, xwd, ImageMagick) is missing.
set -euo pipefail

APP="${1:?usage: menu-walkthrough.sh <application> [screenshot folder]}"
WALK_TOOLS="xdotool xwd convert identify compare"
. "$(dirname "$0")/walkthrough-lib.sh" "$@"

# A photograph with a known size and resolution.
PHOTO_NAME="walkthrough-photo.jpg"
PHOTO="$WORK/photos/$PHOTO_NAME"
mkdir -p "$WORK/photos"
make_photo "$PHOTO" 1200x800 -units PixelsPerInch -density 180 -quality 92
SAVED="$WORK/photos/walkthrough-saved.tif"

# --- Menus ------------------------------------------------------------------------------------
# Opens a menu and clicks its first item, whose row starts just below the menu's top edge.
pick_first_menu_item() { # menu
  local mx my
  open_menu "$1"
  read -r mx my _ < <(map | awk '!found && $1 == "toplevel" && $2 == "menu" { print $3, $4; found = 1 }')
  [ -n "${mx:-}" ] || fail "the $1 menu is not in the map"
  # The menu highlights the row under the pointer on its own timer and a release on a row that is
  # not yet highlighted chooses nothing: move onto the row, nudge, and give the timer a moment.
  xdotool mousemove $((mx + 58)) $((my + 12))
  sleep 0.2
  xdotool mousemove $((mx + 60)) $((my + 12))
  sleep 0.4
  xdotool click 1
}
# Help > About until the about box is up: a release that chose nothing leaves no box, so the
# menu is closed and picked again, twice at the most.
open_about_box() {
  for _ in 1 2 3; do
    pick_first_menu_item Help
    try_until 5 has_control aboutBox && break
    if popup_open; then
      xdotool key Escape
      try_until 5 no_popup || true
    fi
  done
  wait_until "the about box" 10 has_control aboutBox
  wait_until "the menu to close" 10 no_popup
}
window_named() { xdotool search --onlyvisible --name "$1" > /dev/null; }
# The side panel's slide has ended: its place holds for 0.3 s.
panel_still() {
  local a
  a="$(field effectControlComponent 1)"
  sleep 0.3
  [ "$(field effectControlComponent 1)" = "$a" ]
}
panel_in_view() {
  local px wx ww
  px="$(field effectControlComponent 1)"
  read -r wx _ ww _ < <(window_box)
  [ -n "$px" ] && [ "$px" -lt $((wx + ww)) ]
}
# --- The walk -------------------------------------------------------------------------------
start_app
wait_until "the window and its menu bar" 90 has_control menuBar
wait_until "the window to be drawn" 30 window_named Tarnishworks
window_shot "$SHOTS/01-started.png"

step "File > Get Photo... and the file dialog, typed into at once"
pick_first_menu_item File
# The dialog comes up with the keyboard in its name field: the path typed at once, without a
# click, shows there.
wait_until "the \"Image Selection\" dialog" 20 toplevel_named Image_Selection
xdotool type --delay 5 "$PHOTO"
wait_until "the typed path in the dialog's name field" 10 bash -c '[ "$(awk '"'"'$1 == "toplevel" { inside = $2 == "Image_Selection" } inside && $1 == "control" && $4 == "text" { print $11 }'"'"' "$TW_UI_MAP")" = "$0" ]' "$PHOTO"
xwd -root -silent | convert xwd:- "$SHOTS/01b-open-dialog-typed.png"
answer_file_dialog "Image Selection" "$PHOTO"
wait_until "the photo in the window's title" 60 window_named "$PHOTO_NAME"
wait_until "the photo's first render" 90 settled
# The closed dialog took the keyboard with it (Xvfb runs no window manager to hand it back): a
# click on the picture, which changes nothing, gives it to the window again, as a user would.
read -r GX GY GW GH < <(view_box)
click_at $((GX + GW / 2)) $((GY + GH / 2))
window_shot "$SHOTS/02-opened.png"
echo "opened: preview $(state image)"

step "Tab hides and shows the panels"
wait_until "the side panel" 20 has_control effectControlComponent
PX="$(field effectControlComponent 1)"
key_until Tab 5 field_not effectControlComponent 1 "$PX" || fail "the side panel did not move after Tab"
wait_until "the slide to end" 20 panel_still
wait_until "the window to settle" 20 settled
PX2="$(field effectControlComponent 1)"
window_shot "$SHOTS/03-panels-toggled.png"
key_until Tab 5 field_is effectControlComponent 1 "$PX" || fail "the side panel did not come back after Tab"
wait_until "the slide to end" 20 panel_still
wait_until "the window to settle" 20 settled
panel_in_view || fail "the side panel is not in the window after the second Tab"
echo "side panel at x=$PX, after Tab x=$PX2, after a second Tab x=$PX"

RENDER_A="$(view_sum)"
step "Pick another look from the style row"
EFFECT_A="$(state effect)"
wait_until "the style row" 20 has_control presetSegmentController
LOOK=""
# The style row's segments are buttons named by their place, "0" to "6".
for i in 0 1 2 3 4 5 6; do
  has_button_in presetSegmentController "$i" || continue
  click_button_in presetSegmentController "$i"
  if try_until 10 state_not effect "$EFFECT_A"; then
    LOOK="$i"
    break
  fi
done
[ -n "$LOOK" ] || fail "no segment of the style row picks another look (the look is $EFFECT_A)"
wait_until "the new look's render" 90 settled
echo "look: $EFFECT_A -> $(state effect) (segment $LOOK)"
window_shot "$SHOTS/04-other-look.png"

step "Drag a slider"
# The first slider of the look's page that can be moved, dragged from its thumb a quarter of
# its track towards the middle (values run from 0 to 1 along the track).
SLIDER="$(main_map | awk '!found && $1 == "control" && $4 == "slider" && $9 == 1 && $7 >= 60 { print $2; found = 1 }')"
[ -n "$SLIDER" ] || fail "the look's page shows no slider"
# A row and its slider can share a name: the slider is the line of that kind.
slider() { main_map | awk -v n="$1" '!found && $1 == "control" && $2 == n && $4 == "slider" { print $5, $6, $7, $8, $9, $10, $11; found = 1 }'; }
slider_value() { slider "$1" | awk '{ print $7 }'; }
slider_value_not() { [ "$(slider_value "$1")" != "$2" ]; }
drag_slider() { # name
  local sx sy sw sh v x0 y0 dx
  read -r sx sy sw sh _ _ v < <(slider "$1")
  x0=$(awk -v x="$sx" -v w="$sw" -v v="$v" 'BEGIN { if (v < 0) v = 0; if (v > 1) v = 1; printf "%d", x + v * w }')
  y0=$((sy + sh / 2))
  if [ "$x0" -lt $((sx + sw / 2)) ]; then dx=$((sw / 4)); else dx=$((-sw / 4)); fi
  xdotool mousemove "$x0" "$y0"
  sleep 0.15
  xdotool mousedown 1
  for k in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((x0 + dx * k / 8)) "$y0"
    sleep 0.03
  done
  xdotool mouseup 1
}
BEFORE="$(slider_value "$SLIDER")"
drag_slider "$SLIDER"
wait_until "the slider's value to change" 10 slider_value_not "$SLIDER" "$BEFORE"
wait_until "the slider's render" 90 settled
echo "slider $SLIDER: $BEFORE -> $(slider_value "$SLIDER")"
window_shot "$SHOTS/05-slider-moved.png"

step "Undo and redo with the keys"
# The pointer leaves the slider for the view, so that the slider's tooltip leaves the picture.
read -r gx gy gw gh _ < <(control GenericAppDocument)
xdotool mousemove $((gx + gw / 2)) $((gy + gh / 2))
wait_until "the view under the pointer" 10 settled
RENDER_P="$(view_sum)"
view_shot "$WORK/before-undo.png"
[ "$RENDER_P" != "$RENDER_A" ] || fail "the look and the slider left the picture as it was"
UNDO_C="$(state undo)"
xdotool key ctrl+z
wait_until "Ctrl+Z to change the picture back" 30 view_not "$RENDER_P"
wait_until "the undo's render" 60 settled
RENDER_U="$(view_sum)"
xdotool key ctrl+shift+z
wait_until "Ctrl+Shift+Z to bring the change back" 30 view_not "$RENDER_U"
wait_until "the redo's render" 60 settled
view_shot "$SHOTS/05-redone.png"
REDO_DIFF="$(compare -metric AE -fuzz 3% "$WORK/before-undo.png" "$SHOTS/05-redone.png" null: 2>&1 || true)"
REDO_DIFF="${REDO_DIFF%%.*}"
echo "redo: $REDO_DIFF view pixels differ from before the undo"
[ "$REDO_DIFF" -lt $((gw * gh / 50)) ] || fail "Ctrl+Shift+Z did not bring back the picture before the undo"
echo "undo and redo: the picture went back and came again (undo index $UNDO_C -> $(state undo))"

step "Zoom in and fit again with the keys"
ZOOM_A="$(view_sum)"
xdotool key ctrl+equal
wait_until "Ctrl+= to zoom in" 10 view_not "$ZOOM_A"
wait_until "the zoom to end" 20 settled
window_shot "$SHOTS/06-zoomed.png"
ZOOM_B="$(view_sum)"
xdotool key ctrl+0
wait_until "Ctrl+0 to fit the picture again" 10 view_not "$ZOOM_B"
wait_until "the fit to end" 20 settled
echo "zoom keys: the view zoomed in and was fitted again"

step "Save the image with Ctrl+S and the save dialog"
xdotool key ctrl+s
wait_until "the save dialog" 30 toplevel_named Save_Image_Location
# The proposed name is new, beside the photo: the photo itself is never the default target.
wait_until "a proposed name" 10 bash -c '[ -n "$(awk '"'"'$1 == "toplevel" { inside = $2 == "Save_Image_Location" } inside && $1 == "control" && $4 == "text" { print $11 }'"'"' "$TW_UI_MAP")" ]'
PROPOSED="$(dialog_text Save_Image_Location)"
window_shot "$SHOTS/06b-save-dialog.png"
echo "save dialog proposes: $PROPOSED"
[ "$PROPOSED" = "walkthrough-photo-tarnished.jpg" ] || fail "the save dialog proposes \"$PROPOSED\", not a new name beside the photo"
[ ! -e "$WORK/photos/$PROPOSED" ] || fail "the proposed name is taken"
answer_file_dialog "Save Image Location" "$SAVED"
wait_until "the saved file" 120 test -s "$SAVED"
wait_until "the save to end" 120 settled
read -r FORMAT W H RX RY UNITS < <(identify -format '%m %w %h %x %y %U\n' "$SAVED" | head -1)
echo "saved: $FORMAT ${W}x${H} at ${RX}x${RY} $UNITS"
[ "$FORMAT" = TIFF ] || fail "the saved file is $FORMAT, not TIFF"
[ "$W" = 1200 ] && [ "$H" = 800 ] || fail "the saved image is ${W}x${H}, not 1200x800"
RES_OK=$(awk -v x="$RX" -v y="$RY" -v u="$UNITS" 'BEGIN { if (u == "PixelsPerCentimeter") { x *= 2.54; y *= 2.54 } d = x - 180; e = y - 180; print (d < 0.5 && d > -0.5 && e < 0.5 && e > -0.5) ? 1 : 0 }')
[ "$RES_OK" = 1 ] || fail "the saved resolution is ${RX}x${RY} $UNITS, not 180 pixels per inch"

step "The menu bar open, and Help > About"
open_menu File
window_shot "$SHOTS/07-file-menu.png"
xdotool key Escape
wait_until "the menu to close" 10 no_popup
open_about_box
wait_until "the about box drawn" 10 view_still
window_shot "$SHOTS/08-about-box.png"
state_is controlsEnabled 0 || fail "the controls stayed enabled under the about box"
echo "about box: $(control AboutBoxNameLabel >/dev/null; map | awk '$1 == "control" && $2 ~ /^AboutBox/ { print $2 }' | tr '\n' ' ')"
# A click outside the box closes it and gives the controls back.
read -r gx gy gw gh _ < <(control GenericAppDocument)
xdotool mousemove $((gx + 20)) $((gy + 20)) click 1
wait_until "the about box to close" 10 bash -c '! grep -q "^control aboutBox " "$TW_UI_MAP"'
wait_until "the controls back" 10 state_is controlsEnabled 1
# Escape closes it too.
open_about_box
key_until Escape 5 bash -c '! grep -q "^control aboutBox " "$TW_UI_MAP"' || fail "Escape left the about box up"
wait_until "the controls back after Escape" 10 state_is controlsEnabled 1
echo "about box: a click outside and Escape close it"

step "The Window menu names one key an item"
open_menu Window
wait_until "the menu drawn" 10 view_still
xwd -root -silent | convert xwd:- "$SHOTS/07b-window-menu-screen.png"
xdotool key Escape
wait_until "the menu to close" 10 no_popup

step "Quit with unsaved edits: Cancel keeps the window, Save writes the picture first"
BEFORE="$(slider_value "$SLIDER")"
drag_slider "$SLIDER"
wait_until "the slider's value to change" 10 slider_value_not "$SLIDER" "$BEFORE"
wait_until "the slider's render" 90 settled
ask_to_quit
window_shot "$SHOTS/09-quit-question.png"
xwd -root -silent | convert xwd:- "$SHOTS/09-quit-question-screen.png"
click_dialog_button "Quit_Tarnishworks?" Cancel
wait_until "the question to close" 10 bash -c '! grep -q "^toplevel Quit_Tarnishworks? " "$TW_UI_MAP"'
wait_until "the window back" 10 idle
app_running || fail "Cancel quit the application"
echo "quit question: Cancel kept the window"
ask_to_quit
click_dialog_button "Quit_Tarnishworks?" Save...
# A name typed without an extension takes the last saved picture's (the TIFF saved above, not
# the opened photo's .jpg).
answer_file_dialog "Save Image Location" "$WORK/photos/quit-saved"
wait_until "the picture saved on the way out" 120 test -s "$WORK/photos/quit-saved.tif"
wait_until "the application to end after the save" 60 app_gone
[ ! -e "$WORK/photos/quit-saved.jpg" ] || fail "the typed name took the opened photo's extension"
[ "$(identify -format %m "$WORK/photos/quit-saved.tif")" = TIFF ] || fail "quit-saved.tif is not a TIFF"
echo "quit question: Save wrote quit-saved.tif and the application ended"
APP_PID=""
echo "PASS"
