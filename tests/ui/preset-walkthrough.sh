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
WALK_TOOLS="xdotool xwd convert compare python3"
. "$(dirname "$0")/walkthrough-lib.sh" "$@"
PRESETS="$XDG_CONFIG_HOME/Tarnishworks/EffectPresets/Worn"
# A view that holds still this long has finished its render.
VIEW_STILL_GAP=0.3
# After each click the pointer leaves for the window's corner, so that no hover preview covers
# the view.
WALK_PARK_POINTER=1

PHOTO="$WORK/preset-walkthrough-photo.png"
make_photo "$PHOTO" 900x600

# --- Reading the window's map --------------------------------------------------------------
count_buttons_in() { # container
  local bx by bw bh
  read -r bx by bw bh _ < <(control "$1")
  [ -n "${bx:-}" ] || { echo 0; return; }
  main_map | awk -v bx="$bx" -v by="$by" -v bw="$bw" -v bh="$bh" \
    '$1 == "control" && $2 ~ /^[0-9]+$/ && $4 == "button" && $7 >= 50 && $6 >= by && $6 + $8 <= by + bh && !seen[$2]++ { n++ } END { print n + 0 }'
}
# A thumbnail's hover preview can still be up over the view after the pointer was parked (it
# closes by itself at the latest after ten seconds): the pointer is parked again and the shot
# waits for it to go.
no_hover_preview() { ! has_control hoverOverComponent; }
settle() { # screenshot of the view once the window is idle and the view holds still
  wait_until "the window to settle" 120 settled
  if ! try_until 2 no_hover_preview; then
    park_pointer
    wait_until "the hover preview to close" 20 no_hover_preview
    wait_until "the window to settle" 120 settled
  fi
  view_shot "$1"
}

# --- The walk -------------------------------------------------------------------------------
start_app "$PHOTO"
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
    '!found && $1 == "control" && $2 == n && $4 == "button" && $7 >= 50 && $6 >= by && $6 + $8 <= by + bh { print $5, $6, $7, $8; found = 1 }'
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
  # Typing that went to no window leaves the naming box open and empty-handed: it is typed again
  # (the old text selected first), twice at the most.
  for _ in 1 2 3; do
    read -r x y w h _ < <(any_control presetNameBox)
    [ -n "${x:-}" ] || break
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    try_until 7 test -s "$PRESETS/$1.pre" && break
  done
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

step "A cancelled Save Preset gives the keyboard back"
for _ in 1 2 3; do
  click_control addPresetButton
  try_until 5 bash -c 'grep -q "^control [^ ]* presetNameBox " "$TW_UI_MAP"' && break
done
wait_until "the naming dialog" 1 bash -c 'grep -q "^control [^ ]* presetNameBox " "$TW_UI_MAP"'
wait_until "the naming dialog to land" 10 view_still
xdotool key Escape
wait_until "the naming dialog to close" 10 bash -c '! grep -q "^control [^ ]* presetNameBox " "$TW_UI_MAP"'
wait_until "the window idle" 20 idle
# One Tab, with no click into the window first: the side panel slides.
PX="$(field effectControlComponent 1)"
xdotool key Tab
wait_until "Tab to move the side panel after the cancelled dialog" 10 field_not effectControlComponent 1 "$PX"
echo "keyboard: Tab acted right after Escape closed the naming dialog"

step "Quit with unsaved edits: Don't Save quits"
wait_until "the window idle" 20 idle
ask_to_quit
click_dialog_button "Quit_Tarnishworks?" "Don't_Save"
wait_until "the application to end" 60 app_gone
APP_PID=""
echo "PASS"
