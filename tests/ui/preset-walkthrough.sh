#!/usr/bin/env bash
# Drives the real application window as a user would through the preset bar: opens a photo, picks
# the "Worn" style and one of its factory presets, saves the settings as a preset named by typing,
# picks another preset, picks the saved one again, and checks from the files the application
# writes that the look's settings came back exactly (each state is saved as a preset and the
# settings blocks of the files are compared), and from the view that the picture did too.
#
#   tests/ui/preset-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# The window tells the script where its controls are and what state it is in through the map
# that TW_UI_MAP asks it to write; every wait polls that map or a file, with a bound. Exit code 77
# means a tool it needs (X display, xdotool, xwd, ImageMagick, python3) is missing.
set -euo pipefail

APP="${1:?usage: preset-walkthrough.sh <application> [screenshot folder]}"
if [ -z "${TW_UI_OWN_DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  export TW_UI_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
for t in xdotool xwd convert compare python3; do
  command -v "$t" > /dev/null || { echo "missing $t: skipped"; exit 77; }
done

WORK="$(mktemp -d)"
SHOTS="${2:-$WORK/shots}"
mkdir -p "$SHOTS"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export TW_UI_MAP="$WORK/ui.map"
PRESETS="$XDG_CONFIG_HOME/Tarnishworks/EffectPresets/Worn"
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

PHOTO="$WORK/preset-walkthrough-photo.png"
SAMPLE=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
if [ -f "$SAMPLE" ]; then
  convert "$SAMPLE" -scale '900x600!' "$PHOTO"
else
  convert -size 900x600 plasma:fractal -seed 7 "$PHOTO"
fi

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
main_map() { map | awk '$1 == "toplevel" { exit } { print }'; }
any_control() { map | awk -v n="$1" '($1 == "control" && ($2 == n || $3 == n)) { print $5, $6, $7, $8; exit }'; }
control() { main_map | awk -v n="$1" '($1 == "control" && ($2 == n || $3 == n)) { print $5, $6, $7, $8, $9, $10, $11; exit }'; }
has_control() { [ -n "$(control "$1")" ]; }
# A button named $2 that lies inside the box of control $1 (the style row's segments and the
# strip's thumbnails are named by their index).
button_in() { # container name
  local bx by bw bh
  read -r bx by bw bh _ < <(control "$1")
  [ -n "${bx:-}" ] || return 0
  main_map | awk -v n="$2" -v bx="$bx" -v by="$by" -v bw="$bw" -v bh="$bh" \
    '$1 == "control" && $2 == n && $4 == "button" && $5 >= bx && $6 >= by && $5 + $7 <= bx + bw && $6 + $8 <= by + bh { print $5, $6, $7, $8; exit }'
}
count_buttons_in() { # container
  local bx by bw bh
  read -r bx by bw bh _ < <(control "$1")
  [ -n "${bx:-}" ] || { echo 0; return; }
  main_map | awk -v bx="$bx" -v by="$by" -v bw="$bw" -v bh="$bh" \
    '$1 == "control" && $2 ~ /^[0-9]+$/ && $4 == "button" && $7 >= 50 && $6 >= by && $6 + $8 <= by + bh && !seen[$2]++ { n++ } END { print n + 0 }'
}
state() { map | awk -v k="$1" '$1 == "state" { for (i = 2; i < NF; i += 2) if ($i == k) print $(i + 1) }'; }
state_is() { [ "$(state "$1")" = "$2" ]; }
state_not() { [ -n "$(state "$1")" ] && [ "$(state "$1")" != "$2" ]; }
window_box() { map | awk '$1 == "window" { print $3, $4, $5, $6 }'; }
# A click, then the pointer goes to the window's top left corner, so that no hover preview
# covers the view.
click_box() { # x y w h
  local wx wy
  # The pointer comes to rest before the press: a press in the same instant as the move can be lost.
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2))
  sleep 0.15
  xdotool click 1
  sleep 0.2
  read -r wx wy _ < <(window_box)
  xdotool mousemove $((wx + 3)) $((wy + 3))
}
click_control() {
  local x y w h
  read -r x y w h _ < <(control "$1")
  [ -n "${x:-}" ] || fail "no control $1"
  click_box "$x" "$y" "$w" "$h"
}
idle() { state_not image - && state_is rendering 0 && state_is modal 0 && state_is controlsEnabled 1; }
view_box() { control GenericAppDocument | awk '{ print $1, $2, $3, $4 }'; }
view_shot() {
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
  sleep 0.3
  [ "$(view_sum)" = "$a" ]
}
settled() { idle && view_still; }
settle() { # screenshot of the view once the window is idle and the view holds still
  wait_until "the window to settle" 120 settled
  view_shot "$1"
}

# --- The walk -------------------------------------------------------------------------------
"$APP" "$PHOTO" > "$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until "the window and its menu bar" 90 has_control menuBar
read -r WX WY _ < <(window_box)
xdotool mousemove $((WX + 3)) $((WY + 3))
settle "$SHOTS/01-opened.png"
wait_until "the preset bar" 20 has_control presetSegmentController
ls "$PRESETS"/*.pre > /dev/null 2>&1 || fail "no factory presets of Worn were installed"

step "The Worn style from the style row"
if ! state_is effect Worn; then
  for i in 5 0 1 2 3 4 6 7 8; do
    read -r x y w h < <(button_in presetSegmentController "$i")
    [ -n "${x:-}" ] || continue
    click_box "$x" "$y" "$w" "$h"
    try_until 10 state_is effect Worn && break
  done
fi
state_is effect Worn || fail "no segment of the style row picks Worn (the look is $(state effect))"
settle "$SHOTS/02-worn-style.png"

# The strip: the preset files sorted ignoring case, one thumbnail button each, named by index.
STRIP=presetImageList
strip_found() { has_control presetImageList; }
n_presets() { ls "$PRESETS" | grep -c '\.pre$'; }
strip_lists_all() { [ "$(count_buttons_in "$STRIP")" -eq "$(n_presets)" ]; }
wait_until "the preset strip" 20 strip_found
wait_until "the strip to list the Worn presets" 20 strip_lists_all
index_of() { ls "$PRESETS" | grep '\.pre$' | sort -f | grep -n -x -F "$1" | cut -d: -f1 | awk '{print $1 - 1}'; }
# "x y w h" of thumbnail $1 wherever it lies in the strip (maybe scrolled out of sight).
thumb() { # index
  local by bh
  read -r _ by _ bh _ < <(control "$STRIP")
  main_map | awk -v n="$1" -v by="$by" -v bh="$bh" \
    '$1 == "control" && $2 == n && $4 == "button" && $7 >= 50 && $6 >= by && $6 + $8 <= by + bh { print $5, $6, $7, $8; exit }'
}
thumb_in_sight() { [ -n "$(button_in "$STRIP" "$1")" ]; }
pick() { # preset file name
  local i x y w h sx sy sw sh
  i="$(index_of "$1")"
  [ -n "$i" ] || fail "$1 is not in the preset folder"
  # A thumbnail out of sight is scrolled into it with the strip's arrows (or the wheel).
  for _ in $(seq 1 40); do
    thumb_in_sight "$i" && break
    read -r x _ < <(thumb "$i")
    read -r sx sy sw sh _ < <(control "$STRIP")
    [ -n "${x:-}" ] || fail "no thumbnail $i for $1 in the strip"
    if [ "$x" -ge $((sx + sw / 2)) ]; then arrow=rightArrowButton wheel=5; else arrow=leftArrowButton wheel=4; fi
    if has_control "$arrow" && [ "$(control "$arrow" | awk '{ print $5 }')" = 1 ]; then
      click_control "$arrow"
    else
      xdotool mousemove $((sx + sw / 2)) $((sy + sh / 2)) click "$wheel"
    fi
    try_until 2 bash -c '[ "$(cat "$TW_UI_MAP")" != "$0" ]' "$(map)" || true
  done
  read -r x y w h < <(button_in "$STRIP" "$i")
  [ -n "${x:-}" ] || fail "thumbnail $i for $1 could not be scrolled into sight"
  click_box "$x" "$y" "$w" "$h"
}
view_not() { [ "$(view_sum)" != "$1" ]; }
# Picks a preset and waits for its picture: the view changes (a preset that looks like the one
# before may not change it: then the wait only ends with the time bound) and settles.
pick_and_settle() { # preset file name, screenshot
  local before
  before="$(view_sum)"
  pick "$1"
  try_until 30 view_not "$before" || echo "note: the view did not change when $1 was picked"
  settle "$2"
}

FIRST="$(ls "$PRESETS" | grep '\.pre$' | sort -f | sed -n 3p)"
SECOND="$(ls "$PRESETS" | grep '\.pre$' | sort -f | sed -n 5p)"
[ -n "$FIRST" ] && [ -n "$SECOND" ] || fail "too few Worn presets"

step "A factory preset: $FIRST"
pick_and_settle "$FIRST" "$SHOTS/03-factory-preset.png"

# Saves the settings as a preset named by typing.
save_as() {
  local before
  before="$(n_presets)"
  for _ in 1 2 3; do
    click_control addPresetButton
    try_until 5 bash -c 'grep -q "^control [^ ]* presetNameBox " "$TW_UI_MAP"' && break
  done
  wait_until "the naming dialog" 1 bash -c 'grep -q "^control [^ ]* presetNameBox " "$TW_UI_MAP"'
  local x y w h
  read -r x y w h < <(any_control presetNameBox)
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_until "$1.pre" 20 test -s "$PRESETS/$1.pre"
  wait_until "the naming dialog to close" 10 bash -c '! grep -q "^control [^ ]* presetNameBox " "$TW_UI_MAP"'
  wait_until "the strip to list $1" 20 strip_lists_all
  wait_until "the window to settle after the save" 60 settled
}
step "Save it as Mine"
save_as "Mine"

step "Another preset: $SECOND"
pick_and_settle "$SECOND" "$SHOTS/05-other-preset.png"
save_as "Other"

step "The saved preset again"
pick_and_settle "Mine.pre" "$SHOTS/06-saved-again.png"
save_as "Again"

# The settings blocks (from byte 12 to the picture's offset) of the presets written.
settings_of() {
  python3 - "$1" << 'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'VER3', 'not a project-form preset'
offset, length = struct.unpack('<ii', data[4:12])
assert 12 <= offset and offset + length == len(data), 'bad picture offset'
sys.stdout.write(data[12:offset].hex())
PY
}
MINE="$(settings_of "$PRESETS/Mine.pre")" || fail "Mine.pre is damaged"
OTHER="$(settings_of "$PRESETS/Other.pre")" || fail "Other.pre is damaged"
AGAIN="$(settings_of "$PRESETS/Again.pre")" || fail "Again.pre is damaged"
[ "$MINE" != "$OTHER" ] || fail "the second preset did not change the settings"
[ "$MINE" = "$AGAIN" ] || fail "picking the saved preset did not restore the settings"
echo "settings: restored exactly (${#MINE} hex digits)"

# The view shows the same picture as before the save.
diff_of() { local d; d="$(compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 || true)"; echo "${d%%.*}"; }
PIXELS=$(($(identify -format '%w*%h' "$SHOTS/03-factory-preset.png")))
SAME="$(diff_of "$SHOTS/03-factory-preset.png" "$SHOTS/06-saved-again.png")"
OTHERDIFF="$(diff_of "$SHOTS/03-factory-preset.png" "$SHOTS/05-other-preset.png")"
echo "picture: $SAME of $PIXELS pixels differ from before the save (the other preset: $OTHERDIFF)"
[ "$SAME" -lt $((PIXELS / 100)) ] || fail "the picture differs after picking the saved preset again"
echo "PASS"
