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
# Steps whose controls the window does not have are reported as skipped. Exit code 77 means a
# tool it needs (X display, xdotool, xwd, ImageMagick) is missing.
set -euo pipefail

APP="${1:?usage: menu-walkthrough.sh <application> [screenshot folder]}"
if [ -z "${TW_UI_OWN_DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  export TW_UI_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
for t in xdotool xwd convert identify; do
  command -v "$t" > /dev/null || { echo "missing $t: skipped"; exit 77; }
done

WORK="$(mktemp -d)"
SHOTS="${2:-$WORK/shots}"
mkdir -p "$SHOTS"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export TW_UI_MAP="$WORK/ui.map"
APP_PID=""
cleanup() {
  local status=$?
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2> /dev/null || true
    wait "$APP_PID" 2> /dev/null || true
  fi
  [ "$status" -eq 0 ] || { echo "--- window map ---"; cat "$TW_UI_MAP" 2> /dev/null || true; echo "--- log ---"; cat "$WORK/app.log" 2> /dev/null || true; }
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

# A photograph with a known size and resolution.
PHOTO_NAME="walkthrough-photo.jpg"
PHOTO="$WORK/photos/$PHOTO_NAME"
mkdir -p "$WORK/photos"
SAMPLE=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
if [ -f "$SAMPLE" ]; then
  convert "$SAMPLE" -scale '1200x800!' -units PixelsPerInch -density 180 -quality 92 "$PHOTO"
else
  convert -size 1200x800 plasma:fractal -seed 7 -units PixelsPerInch -density 180 -quality 92 "$PHOTO"
fi
SAVED="$WORK/photos/walkthrough-saved.tif"

# --- Reading the window's map --------------------------------------------------------------
# Polls a condition (a shell command) every 0.1 s, at most $2 seconds.
wait_until() { # description seconds command...
  local what="$1" limit="$2"
  shift 2
  for _ in $(seq 1 $((limit * 10))); do
    if "$@" 2> /dev/null; then return 0; fi
    sleep 0.1
  done
  fail "waited ${limit} s for: $what"
}
map() { cat "$TW_UI_MAP" 2> /dev/null || true; }
# "x y w h enabled alpha [value]" of the first showing control with that name.
control() { map | awk -v n="$1" '$1 == "control" && $2 == n { print $5, $6, $7, $8, $9, $10, $11; exit }'; }
has_control() { [ -n "$(control "$1")" ]; }
# A word of the state line: state controlsEnabled 1 showingOriginal 0 ... image 1200x800 ...
state() { map | awk -v k="$1" '$1 == "state" { for (i = 2; i < NF; i += 2) if ($i == k) print $(i + 1) }'; }
state_is() { [ "$(state "$1")" = "$2" ]; }
state_not() { [ -n "$(state "$1")" ] && [ "$(state "$1")" != "$2" ]; }
toplevel_named() { map | grep -q "^toplevel $1 "; }
# Clicks the middle of a control found in the map.
click_control() {
  local x y w h
  read -r x y w h _ < <(control "$1")
  [ -n "${x:-}" ] || fail "no control $1"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
# The window is idle: a photo shown, no render in flight, the controls enabled, no pop-up.
idle() { state_not image - && state_is rendering 0 && state_is modal 0 && state_is controlsEnabled 1; }
grab() { # file: the window's area of the screen
  local wx wy ww wh
  read -r _ _ wx wy ww wh < <(map | awk '$1 == "window"')
  xwd -root -silent | convert xwd:- -crop "${ww}x${wh}+${wx}+${wy}" +repage "$1"
}
# The pixels of the image view, to tell renders apart.
view_sum() {
  local x y w h
  read -r x y w h _ < <(control GenericAppDocument)
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage -scale 64x64! -depth 8 rgb:- | md5sum | cut -c1-32
}
# "x y w h" of a menu bar title.
menu_title() { map | awk -v n="$1" '$1 == "menu" && $2 == n { print $3, $4, $5, $6; exit }'; }
# Opens a menu of the menu bar with a click on its title.
open_menu() {
  local x y w h
  read -r x y w h < <(menu_title "$1")
  [ -n "${x:-}" ] || fail "no menu $1 in the menu bar"
  # A click that only gave the window the focus back opens nothing: a few tries.
  for _ in 1 2 3; do
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    try_until 3 popup_open && return 0
  done
  fail "the $1 menu did not open"
}
# Opens a menu and picks its n-th item that can be chosen (0 = first) with the keys: Down
# highlights the first item, each further Down the next one that can be chosen.
pick_menu_item() { # menu index
  open_menu "$1"
  for _ in $(seq 0 "$2"); do xdotool key Down; done
  xdotool key Return
}
popup_open() { map | grep -q '^toplevel '; }
no_popup() { ! popup_open; }
window_named() { xdotool search --onlyvisible --name "$1" > /dev/null; }
# Types a full path into the file dialog that is open and confirms it (the dialog's name box
# takes the path; a second Return presses the dialog's button).
answer_file_dialog() { # title path
  wait_until "the \"$1\" dialog" 20 toplevel_named "$(echo "$1" | tr ' ' _)"
  local x y w h
  read -r x y w h < <(map | awk -v n="$(echo "$1" | tr ' ' _)" '$1 == "toplevel" && $2 == n { print $3, $4, $5, $6; exit }')
  # A click into the name box (right of its label "file:"), which takes the keys from then on.
  local lx ly lw lh
  read -r lx ly lw lh _ < <(control f)
  [ -n "${lx:-}" ] || fail "no name box in the \"$1\" dialog"
  xdotool mousemove $((lx + lw + 60)) $((ly + lh / 2)) click 1
  xdotool key ctrl+a
  xdotool type --delay 5 "$2"
  xdotool key Return
  sleep 0.2
  xdotool key Return
  wait_until "the \"$1\" dialog to close" 20 bash -c "! grep -q '^toplevel $(echo "$1" | tr ' ' _) ' '$TW_UI_MAP'"
}

# Like wait_until, but a time-out only makes it return false.
try_until() { # seconds command...
  local limit="$1"
  shift
  for _ in $(seq 1 $((limit * 10))); do
    if "$@" 2> /dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}
field() { control "$1" | awk -v i="$2" '{ print $i }'; } # field 1 x, 2 y, 3 w, 4 h, 5 enabled, 6 alpha, 7 value
field_is() { [ "$(field "$1" "$2")" = "$3" ]; }
field_not() { [ "$(field "$1" "$2")" != "$3" ]; }
view_not() { [ "$(view_sum)" != "$1" ]; }
window_box() { map | awk '$1 == "window" { print $3, $4, $5, $6 }'; }
panel_in_view() {
  local px wx ww
  px="$(field effectControlComponent 1)"
  read -r wx _ ww _ < <(window_box)
  [ -n "$px" ] && [ "$px" -lt $((wx + ww)) ]
}
# The view has stopped changing: two grabs 0.2 s apart are the same.
view_still() {
  local a
  a="$(view_sum)"
  sleep 0.2
  [ "$(view_sum)" = "$a" ]
}
settled() { idle && view_still; }

# --- The walk -------------------------------------------------------------------------------
"$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until "the window and its menu bar" 90 has_control menuBar
wait_until "the window to be drawn" 30 window_named Tarnishworks
grab "$SHOTS/01-started.png"

step "File > Get Photo... and the file dialog"
pick_menu_item File 0
answer_file_dialog "Image Selection" "$PHOTO"
wait_until "the photo in the window's title" 60 window_named "$PHOTO_NAME"
wait_until "the photo's first render" 90 settled
grab "$SHOTS/02-opened.png"
echo "opened: preview $(state image)"

# Panels, looks and sliders come with the interface; each step below needs its own controls.
step "Tab hides and shows the panels"
if has_control effectControlComponent; then
  PX="$(field effectControlComponent 1)"
  xdotool key Tab
  wait_until "the side panel to move" 10 field_not effectControlComponent 1 "$PX"
  wait_until "the slide to end" 20 settled
  PX2="$(field effectControlComponent 1)"
  grab "$SHOTS/03-panels-toggled.png"
  xdotool key Tab
  wait_until "the side panel to come back" 10 field_is effectControlComponent 1 "$PX"
  wait_until "the slide to end" 20 settled
  echo "side panel at x=$PX, after Tab x=$PX2, after a second Tab x=$PX"
else
  echo "SKIP: the window has no side panel yet"
fi
if has_control effectControlComponent && ! panel_in_view; then
  xdotool key Tab
  wait_until "the side panel in view" 10 panel_in_view
  wait_until "the slide to end" 20 settled
fi

RENDER_A="$(view_sum)"
step "Pick another look"
EFFECT_A="$(state effect)"
LOOK=""
for name in Classic Pop Bleached Distressed Gritty Worn Worn_Pop; do
  has_control "$name" && field_is "$name" 5 1 || continue
  click_control "$name"
  if try_until 10 state_not effect "$EFFECT_A"; then
    LOOK="$name"
    break
  fi
done
if [ -n "$LOOK" ]; then
  wait_until "the new look's render" 90 settled
  echo "look: $EFFECT_A -> $(state effect) (clicked $LOOK)"
  grab "$SHOTS/04-other-look.png"
else
  echo "SKIP: the window offers no look to pick yet (the look is $EFFECT_A)"
fi
RENDER_B="$(view_sum)"

step "Move a slider"
SLIDER="$(map | awk '$1 == "control" && $4 == "slider" && $9 == 1 { print $2; exit }')"
if [ -n "$SLIDER" ]; then
  read -r sx sy sw sh _ _ before < <(control "$SLIDER")
  xdotool mousemove $((sx + sw / 4)) $((sy + sh / 2)) click 1
  wait_until "the slider's value to change" 10 field_not "$SLIDER" 7 "$before"
  wait_until "the slider's render" 90 settled
  echo "slider $SLIDER: $before -> $(field "$SLIDER" 7)"
  grab "$SHOTS/05-slider-moved.png"
else
  echo "SKIP: the window shows no slider yet"
fi
RENDER_C="$(view_sum)"

step "Undo and redo with the keys"
read -r gx gy gw gh _ < <(control GenericAppDocument)
xdotool mousemove $((gx + gw / 2)) $((gy + gh / 2))
wait_until "the view under the pointer" 10 settled
RENDER_P="$(view_sum)"
[ "$RENDER_P" = "$RENDER_C" ] || echo "note: the view changed when the pointer came over it"
UNDO_C="$(state undo)"
xdotool key ctrl+z
if [ "$RENDER_C" != "$RENDER_A" ]; then
  wait_until "Ctrl+Z to change the picture back" 30 view_not "$RENDER_C"
  wait_until "the undo's render" 60 settled
  RENDER_U="$(view_sum)"
  xdotool key ctrl+shift+z
  wait_until "Ctrl+Shift+Z to bring the change back" 30 view_not "$RENDER_U"
  wait_until "the redo's render" 60 settled
  [ "$(view_sum)" = "$RENDER_C" ] || fail "Ctrl+Shift+Z did not bring back the picture before the undo"
  echo "undo and redo: the picture went back and came again (undo index $UNDO_C -> $(state undo))"
else
  wait_until "Ctrl+Z to be handled" 10 settled
  xdotool key ctrl+shift+z
  wait_until "Ctrl+Shift+Z to be handled" 10 settled
  [ "$(state undo)" = "$UNDO_C" ] || fail "undo and redo moved the undo index ($UNDO_C -> $(state undo)) with nothing to undo"
  [ "$(view_sum)" = "$RENDER_P" ] || { grab "$SHOTS/undo-changed.png"; fail "undo and redo changed the picture with nothing to undo"; }
  echo "undo and redo with nothing changed before: the picture stayed as it was"
fi

step "Zoom in and fit again with the keys"
ZOOM_A="$(view_sum)"
xdotool key ctrl+equal
wait_until "Ctrl+= to zoom in" 10 view_not "$ZOOM_A"
wait_until "the zoom to end" 20 settled
grab "$SHOTS/06-zoomed.png"
ZOOM_B="$(view_sum)"
xdotool key ctrl+0
wait_until "Ctrl+0 to fit the picture again" 10 view_not "$ZOOM_B"
wait_until "the fit to end" 20 settled
echo "zoom keys: the view zoomed in and was fitted again"

step "Save the image with Ctrl+S and the save dialog"
xdotool key ctrl+s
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
grab "$SHOTS/07-file-menu.png"
xdotool key Escape
wait_until "the menu to close" 10 no_popup
pick_menu_item Help 0
wait_until "the about box" 10 has_control aboutBox
wait_until "the menu to close" 10 no_popup
wait_until "the about box drawn" 10 view_still
grab "$SHOTS/08-about-box.png"
state_is controlsEnabled 0 || fail "the controls stayed enabled under the about box"
echo "about box: $(control AboutBoxNameLabel >/dev/null; map | awk '$1 == "control" && $2 ~ /^AboutBox/ { print $2 }' | tr '\n' ' ')"
# A click outside the box closes it and gives the controls back.
read -r gx gy gw gh _ < <(control GenericAppDocument)
xdotool mousemove $((gx + 20)) $((gy + 20)) click 1
wait_until "the about box to close" 10 bash -c '! grep -q "^control aboutBox " "$TW_UI_MAP"'
wait_until "the controls back" 10 state_is controlsEnabled 1
echo "PASS"
