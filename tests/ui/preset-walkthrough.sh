#!/usr/bin/env bash
# Drives the real application window as a user would through the preset bar: opens a photo, picks
# the "Worn" style and one of its factory presets, saves the settings as a preset named by typing,
# picks another preset, picks the saved one again, and checks from the files the application
# writes that the look's settings came back exactly (each state is saved as a preset and the
# settings blocks of the files are compared), and from screenshots that the picture did too.
#
#   tests/ui/preset-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# Starts a private Xvfb display for itself (the current display when xvfb-run is missing). Exit
# code 77 means a tool it needs (X display, xdotool, xwd, ImageMagick, python3) is missing.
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
PRESETS="$XDG_CONFIG_HOME/Tarnishworks/EffectPresets/Worn"
APP_PID=""
cleanup() {
  local status=$?
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2> /dev/null || true
    wait "$APP_PID" 2> /dev/null || true
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$WORK/app.log" ] && tail -20 "$WORK/app.log"
  exit 1
}

PHOTO="$WORK/preset-walkthrough-photo.png"
SAMPLE=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
if [ -f "$SAMPLE" ]; then
  convert "$SAMPLE" -scale '900x600!' "$PHOTO"
else
  convert -size 900x600 plasma:fractal -seed 7 "$PHOTO"
fi

"$APP" "$PHOTO" > "$WORK/app.log" 2>&1 &
APP_PID=$!
WID="$(timeout 90 xdotool search --sync --onlyvisible --name preset-walkthrough-photo | head -1)" ||
  fail "no window titled with the photo's name within 90 s"
eval "$(xdotool getwindowgeometry --shell "$WID")" # X, Y, WIDTH, HEIGHT

grab() { xwd -root -silent > "$1"; }
shot() { convert "xwd:$1" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

grab "$WORK/frame.xwd"
shot "$WORK/frame.xwd" "$WORK/frame.png"
TOP="$(convert "$WORK/frame.png" -crop 1x80+5+0 +repage txt:- | grep -m1 '#787878' | sed 's/^0,\([0-9]*\):.*/\1/' || true)"
[ -n "$TOP" ] || fail "could not find the window's content"
# The image view as the frame places it, and the preset bar docked along the bottom (140 high:
# the style row's 28 pixels, then the thumbnail strip).
VX=30; VY=$((TOP + 34)); VW=$((WIDTH - 300)); VH=$((HEIGHT - TOP - 150))
CX=$((VX + VW / 2)); CY=$((VY + VH / 2))
BAR=$((HEIGHT - 140))

# Waits (bounded) until the screen stops changing with a picture in the view and keeps it.
settle() {
  local previous="$WORK/settle-a.xwd" current="$WORK/settle-b.xwd"
  grab "$previous"
  for _ in $(seq 1 150); do
    sleep 0.1
    grab "$current"
    if cmp -s "$previous" "$current"; then
      shot "$current" "$1"
      [ "$(pixel "$1" "$CX" "$CY")" != "srgb(120,120,120)" ] && return 0
    fi
    mv "$current" "$previous"
  done
  fail "the window did not settle"
}
# Waits (bounded) for a file to appear.
wait_for_file() {
  for _ in $(seq 1 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 was not written"
}
# A click, then the pointer goes to the top left corner, so that no hover preview covers the view.
click() {
  xdotool mousemove --window "$WID" "$1" "$2" click 1
  sleep 0.2
  xdotool mousemove --window "$WID" 3 $((TOP + 3))
}

xdotool mousemove --window "$WID" 3 $((TOP + 3))
settle "$SHOTS/01-opened.png"
# The bar slid in: the strip's grey lies left of its first thumbnail.
[ "$(pixel "$SHOTS/01-opened.png" 2 $((BAR + 28 + 50)))" = "srgb(77,77,77)" ] || fail "the preset bar is not shown"
ls "$PRESETS"/*.pre > /dev/null 2>&1 || fail "no factory presets of Worn were installed"

# 1. The "Worn" style: segment 5 of the seven 107-pixel segments centred in the style frame
#    (60 pixels from the left, 110 from the right).
FRAME_W=$((WIDTH - 170))
ROW_X=$((60 + (FRAME_W - 749) / 2))
click $((ROW_X + 5 * 107 + 53)) $((BAR + 14))
sleep 0.5
settle "$SHOTS/02-worn-style.png"

# Thumbnail i of the strip (76 pixels every 81 from x 5; the row is centred while it is narrow).
thumb_x() {
  local n i="$1" inside
  n="$(ls "$PRESETS" | grep -c '\.pre')"
  inside=$((81 * n + 5))
  if [ "$inside" -lt $((WIDTH - 60)) ]; then echo $(((WIDTH - inside) / 2 + 5 + 81 * i + 38)); else echo $((5 + 81 * i + 38)); fi
}
THUMB_Y=$((BAR + 28 + 5 + 38))
# The strip's order: the preset files sorted ignoring case.
index_of() { ls "$PRESETS" | grep '\.pre' | sort -f | grep -n -x -F "$1" | cut -d: -f1 | awk '{print $1 - 1}'; }

FIRST="$(ls "$PRESETS" | grep '\.pre' | sort -f | sed -n 3p)"
SECOND="$(ls "$PRESETS" | grep '\.pre' | sort -f | sed -n 5p)"
[ -n "$FIRST" ] && [ -n "$SECOND" ] || fail "too few Worn presets"

# 2. A factory preset.
click "$(thumb_x "$(index_of "$FIRST")")" "$THUMB_Y"
settle "$SHOTS/03-factory-preset.png"

# 3. Saves it as a preset named by typing.
save_as() {
  click $((WIDTH - 103 + 22)) $((BAR + 14))
  sleep 0.6
  xdotool windowfocus --sync "$WID" 2> /dev/null || true
  xdotool type --delay 40 "$1"
  xdotool key Return
  wait_for_file "$PRESETS/$1.pre"
  sleep 0.6 # the strip lists it 400 ms after the save
}
save_as "Mine"
settle "$SHOTS/04-saved.png"

# 4. Another preset, then the saved one again.
click "$(thumb_x "$(index_of "$SECOND")")" "$THUMB_Y"
settle "$SHOTS/05-other-preset.png"
save_as "Other"
click "$(thumb_x "$(index_of "Mine.pre")")" "$THUMB_Y"
settle "$SHOTS/06-saved-again.png"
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
convert "$SHOTS/03-factory-preset.png" -crop "${VW}x${VH}+${VX}+${VY}" +repage "$WORK/view-a.png"
convert "$SHOTS/06-saved-again.png" -crop "${VW}x${VH}+${VX}+${VY}" +repage "$WORK/view-b.png"
convert "$SHOTS/05-other-preset.png" -crop "${VW}x${VH}+${VX}+${VY}" +repage "$WORK/view-c.png"
SAME="$(compare -metric AE -fuzz 2% "$WORK/view-a.png" "$WORK/view-b.png" null: 2>&1 || true)"
OTHERDIFF="$(compare -metric AE -fuzz 2% "$WORK/view-a.png" "$WORK/view-c.png" null: 2>&1 || true)"
echo "picture: ${SAME%%.*} pixels differ from before the save (the other preset: ${OTHERDIFF%%.*})"
[ "${SAME%%.*}" -lt $((VW * VH / 100)) ] || fail "the picture differs after picking the saved preset again"
echo "PASS"
