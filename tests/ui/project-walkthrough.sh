#!/usr/bin/env bash
# Drives the real application window as a user would: opens a photo, lets the top bar's
# randomize button pick a look, saves a project through the save button's menu and the file
# dialog, picks another look, opens the project again through the open button's pop-over and
# the file dialog, and checks that the look and every slider of its panel are the saved ones,
# and that the fitted view shows the saved picture again.
#
#   tests/ui/project-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# The window tells the script where its controls are and what state it is in through the map
# that TW_UI_MAP asks it to write; every wait polls that map, with a bound. Exit code 77 means a
# tool it needs (X display, xdotool, xwd, ImageMagick) or the top bar's buttons are missing.
set -euo pipefail

APP="${1:?usage: project-walkthrough.sh <application> [screenshot folder]}"
if [ -z "${TW_UI_OWN_DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  export TW_UI_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
for t in xdotool xwd convert compare; do
  command -v "$t" > /dev/null || { echo "missing $t: skipped"; exit 77; }
done

WORK="$(mktemp -d)"
SHOTS="${2:-$WORK/shots}"
mkdir -p "$SHOTS"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$HOME/Documents"
chmod 700 "$XDG_RUNTIME_DIR"
export TW_UI_MAP="$WORK/ui.map"
APP_PID=""
cleanup() {
  local status=$?
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2> /dev/null || true
    wait "$APP_PID" 2> /dev/null || true
  fi
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || { echo "--- window map ---"; cat "$TW_UI_MAP" 2> /dev/null || true; echo "--- log ---"; tail -40 "$WORK/app.log" 2> /dev/null || true; }
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

PHOTO="$WORK/project-walkthrough-photo.png"
SAMPLE=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
if [ -f "$SAMPLE" ]; then
  convert "$SAMPLE" -scale '900x600!' "$PHOTO"
else
  convert -size 900x600 plasma:fractal -seed 7 "$PHOTO"
fi
PROJECT="$WORK/saved look.kvp"

# --- Reading the window's map --------------------------------------------------------------
wait_until() { # description seconds command...
  local what="$1" limit="$2"
  shift 2
  for _ in $(seq 1 $((limit * 10))); do
    if "$@" 2> /dev/null; then return 0; fi
    sleep 0.1
  done
  fail "waited ${limit} s for: $what"
}
try_until() { # seconds command...
  local limit="$1"
  shift
  for _ in $(seq 1 $((limit * 10))); do
    if "$@" 2> /dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}
map() { cat "$TW_UI_MAP" 2> /dev/null || true; }
# The main window's part of the map (pop-ups and dialogs follow it as "toplevel" blocks).
main_map() { map | awk '$1 == "toplevel" { exit } { print }'; }
# The part of the map that belongs to the pop-up or dialog whose name starts with $1.
popup_map() { map | awk -v n="$1" '$1 == "toplevel" { inside = index($2, n) == 1; next } inside { print }'; }
control() { main_map | awk -v n="$1" '$1 == "control" && $2 == n { print $5, $6, $7, $8, $9, $10, $11; exit }'; }
has_control() { [ -n "$(control "$1")" ]; }
state() { map | awk -v k="$1" '$1 == "state" { for (i = 2; i < NF; i += 2) if ($i == k) print $(i + 1) }'; }
state_is() { [ "$(state "$1")" = "$2" ]; }
state_not() { [ -n "$(state "$1")" ] && [ "$(state "$1")" != "$2" ]; }
toplevel_named() { map | grep -q "^toplevel $1 "; }
popup_open() { map | grep -q '^toplevel '; }
no_popup() { ! popup_open; }
# The pointer comes to rest before the press: a press in the same instant as the move can be lost.
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 1
}
click_box() { click_at $(($1 + $3 / 2)) $(($2 + $4 / 2)); } # x y w h
click_control() {
  local x y w h
  read -r x y w h _ < <(control "$1")
  [ -n "${x:-}" ] || fail "no control $1"
  click_box "$x" "$y" "$w" "$h"
}
# The look and the values of the sliders its panel shows: the settings the project keeps.
settings() {
  echo "effect $(state effect)"
  main_map | awk '$1 == "control" && $4 == "slider" { print $2, $3, $11 }' | sort
}
settings_are() { [ "$(settings)" = "$1" ]; }
settings_not() { [ "$(settings)" != "$1" ]; }
idle() { state_not image - && state_is rendering 0 && state_is modal 0 && state_is controlsEnabled 1; }
view_box() { control GenericAppDocument | awk '{ print $1, $2, $3, $4 }'; }
view_shot() { # file: the image view's area of the screen
  local x y w h
  read -r x y w h < <(view_box)
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage "$1"
}
view_sum() {
  local x y w h
  read -r x y w h < <(view_box)
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage -scale 64x64! -depth 8 rgb:- | md5sum | cut -c1-32
}
view_still() {
  local a
  a="$(view_sum)"
  sleep 0.2
  [ "$(view_sum)" = "$a" ]
}
settled() { idle && view_still; }
# Types a full path into the file dialog that is open and confirms it.
answer_file_dialog() { # title path
  local name
  name="$(echo "$1" | tr ' ' _)"
  wait_until "the \"$1\" dialog" 20 toplevel_named "$name"
  local lx ly lw lh
  read -r lx ly lw lh _ < <(popup_map "$name" | awk '$1 == "control" && $2 == "f" { print $5, $6, $7, $8; exit }')
  [ -n "${lx:-}" ] || fail "no name box in the \"$1\" dialog"
  xdotool mousemove $((lx + lw + 60)) $((ly + lh / 2)) click 1
  xdotool key ctrl+a
  xdotool type --delay 5 "$2"
  xdotool key Return
  sleep 0.2
  if toplevel_named "$name"; then xdotool key Return; fi
  wait_until "the \"$1\" dialog to close" 20 bash -c "! grep -q '^toplevel $name ' '$TW_UI_MAP'"
}
# Clicks the row of a pop-up (found by the name or the ID the map gives it).
# "x y w h" of a button named (or with the ID) $2 that lies inside the box of control $1: the
# rows of the save menu and of the open pop-over are named by their number.
button_in() { # container name
  local bx by bw bh
  read -r bx by bw bh < <(map | awk -v n="$1" '$1 == "control" && ($2 == n || $3 == n) { print $5, $6, $7, $8; exit }')
  [ -n "${bx:-}" ] || return 0
  map | awk -v n="$2" -v bx="$bx" -v by="$by" -v bw="$bw" -v bh="$bh" \
    '$1 == "control" && ($2 == n || $3 == n) && $4 == "button" && $5 >= bx && $6 >= by && $5 + $7 <= bx + bw && $6 + $8 <= by + bh { print $5, $6, $7, $8; exit }'
}
has_button_in() { [ -n "$(button_in "$1" "$2")" ]; }
click_button_in() { # container name
  local x y w h
  read -r x y w h < <(button_in "$1" "$2")
  [ -n "${x:-}" ] || return 1
  click_box "$x" "$y" "$w" "$h"
}

# --- The walk -------------------------------------------------------------------------------
"$APP" "$PHOTO" > "$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until "the window and its menu bar" 90 has_control menuBar
wait_until "the photo's first render" 120 settled
if ! has_control randomizeButton || ! has_control savePhotoButton; then
  echo "the top bar's save and randomize buttons are not built in this tree: skipped"
  exit 77
fi
view_shot "$SHOTS/01-opened.png"

# Randomizes until the look's settings differ from $1 (a few tries: a draw may repeat one).
randomize_away_from() {
  for _ in 1 2 3 4 5; do
    click_control randomizeButton
    if try_until 15 settings_not "$1"; then
      wait_until "the new look's render" 120 settled
      return 0
    fi
  done
  fail "randomize did not change the look"
}

step "A look of its own from the randomize button"
START="$(settings)"
randomize_away_from "$START"
SAVED_SETTINGS="$(settings)"
view_shot "$SHOTS/02-look-to-save.png"
echo "look to save: $(state effect), $(($(echo "$SAVED_SETTINGS" | wc -l) - 1)) sliders"

step "Save Project from the save button's menu and the file dialog"
for _ in 1 2 3; do
  click_control savePhotoButton
  try_until 5 has_button_in SxProShareControllerScroller 1 && break
done
click_button_in SxProShareControllerScroller 1 || fail "no \"Save Project\" row in the save menu"
answer_file_dialog "Save Project Location" "$PROJECT"
wait_until "the project file" 60 test -s "$PROJECT"
wait_until "the save to end" 60 settled
settings_are "$SAVED_SETTINGS" || fail "saving the project changed the settings"
echo "project saved: $(stat -c %s "$PROJECT") bytes"

step "Another look"
randomize_away_from "$SAVED_SETTINGS"
OTHER_SETTINGS="$(settings)"
view_shot "$SHOTS/03-other-look.png"
echo "other look: $(state effect)"

step "Open Project from the open button's pop-over and the file dialog"
if has_control getPhotoButton; then
  for _ in 1 2 3; do
    click_control getPhotoButton
    try_until 5 has_button_in SxPopoverComponentScroller 1 && break
  done
  click_button_in SxPopoverComponentScroller 1 || fail "no \"Open Project\" row in the open pop-over"
else
  fail "no open button in the top bar"
fi
answer_file_dialog "Image Selection" "$PROJECT"
if ! try_until 60 settings_are "$SAVED_SETTINGS"; then
  diff <(echo "$SAVED_SETTINGS") <(settings) || true
  fail "the reopened project does not have the saved look's settings"
fi
wait_until "the reopened project's render" 120 settled
settings_are "$SAVED_SETTINGS" || fail "the settings changed after the reopened project's render"
# The view is fitted to the same photo in the same window, so the pictures compare directly.
xdotool key ctrl+0
wait_until "the fit to end" 20 settled
view_shot "$SHOTS/04-reopened.png"
SIZE_A="$(identify -format %wx%h "$SHOTS/02-look-to-save.png")"
[ "$SIZE_A" = "$(identify -format %wx%h "$SHOTS/04-reopened.png")" ] || fail "the view changed its size"
diff_of() { local d; d="$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true)"; echo "${d%%.*}"; }
PIXELS=$(($(identify -format '%w*%h' "$SHOTS/02-look-to-save.png")))
SAME="$(diff_of "$SHOTS/02-look-to-save.png" "$SHOTS/04-reopened.png")"
OTHER="$(diff_of "$SHOTS/03-other-look.png" "$SHOTS/04-reopened.png")"
echo "reopened: $(state effect); $SAME of $PIXELS view pixels differ from the saved look, $OTHER from the later one"
[ "$SAME" -lt $((PIXELS / 100)) ] || fail "the reopened project does not show the saved look"
[ "$OTHER" -gt $((PIXELS / 50)) ] || fail "the reopened project still shows the later look"
echo "PASS"
