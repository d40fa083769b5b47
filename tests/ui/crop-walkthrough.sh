#!/usr/bin/env bash
# Drives the real application window as a user would: opens a 3:2 photo, presses the crop
# button, picks "Square", applies, and checks that the view then shows a square picture; then
# saves the photo through "Save Photo..." (Ctrl+S) and checks that the saved file is square and
# 80 % as tall as the photo.
#
#   tests/ui/crop-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# Starts a private Xvfb display for itself. Exit code 77 means a tool it needs (X display,
# xdotool, xwd, ImageMagick) is missing.
set -euo pipefail

APP="${1:?usage: crop-walkthrough.sh <application> [screenshot folder]}"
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
fail() { echo "FAIL: $*"; exit 1; }

PW=1800; PH=1200
PHOTO="$WORK/crop-walkthrough-photo.png"
SAMPLE=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
if [ -f "$SAMPLE" ]; then
  convert "$SAMPLE" -scale "${PW}x${PH}!" "$PHOTO"
else
  convert -size "${PW}x${PH}" plasma:fractal -seed 7 "$PHOTO"
fi

# The window writes where its named parts are (see app/UiProbe.h): the crop button, the view.
export TW_UI_MAP="$WORK/ui.map"
"$APP" "$PHOTO" > "$WORK/app.log" 2>&1 &
APP_PID=$!
WID="$(timeout 90 xdotool search --sync --onlyvisible --name crop-walkthrough-photo | head -1)" ||
  fail "no window titled with the photo's name within 90 s"
eval "$(xdotool getwindowgeometry --shell "$WID")" # X, Y, WIDTH, HEIGHT

map() { cat "$TW_UI_MAP" 2> /dev/null || true; }
# "x y w h" (screen) of the first showing control with that name.
control() { map | awk -v n="$1" '$1 == "control" && $2 == n { print $5, $6, $7, $8; exit }'; }
state() { map | awk -v k="$1" '$1 == "state" { for (i = 2; i < NF; i += 2) if ($i == k) print $(i + 1) }'; }
# Polls a condition every 0.1 s, at most $2 seconds.
wait_until() { # description seconds command...
  local what="$1" limit="$2"
  shift 2
  for _ in $(seq 1 $((limit * 10))); do
    if "$@" 2> /dev/null; then return 0; fi
    sleep 0.1
  done
  fail "waited ${limit} s for: $what"
}
# The layout has stayed put for a second (the panels slide in after the start) and the first
# render is shown.
LAYOUT=""
STEADY=0
steady_layout() {
  local now
  now="$(map | grep '^control ' | md5sum)"
  if [ "$now" = "$LAYOUT" ] && [ "$(state rendering)" = 0 ] && [ "$(state image)" != - ]; then
    STEADY=$((STEADY + 1))
  else
    STEADY=0
  fi
  LAYOUT="$now"
  [ "$STEADY" -ge 10 ]
}
wait_until "the window to settle into its layout" 60 steady_layout

grab() { xwd -root -silent > "$1"; }
shot() { convert "xwd:$1" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"; }
# Waits until the window has stopped changing and keeps that screenshot.
settle() {
  local previous="$WORK/settle-a.xwd" current="$WORK/settle-b.xwd"
  grab "$previous"
  for _ in $(seq 1 150); do
    sleep 0.2
    grab "$current"
    if cmp -s "$previous" "$current"; then
      shot "$current" "$1"
      return 0
    fi
    mv "$current" "$previous"
  done
  fail "the window did not settle"
}
# The bounding box "w h x y" of the pixels of one colour in a screenshot (nothing when none).
colour_box() {
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format "%@" info: 2> /dev/null |
    sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4/p'
}

settle "$WORK/frame.png"
# The image view, in window coordinates.
read -r VX VY VW VH < <(control GenericAppDocument) || true
[ -n "${VX:-}" ] || fail "the window did not say where its image view is"
VX=$((VX - X)); VY=$((VY - Y))

read -r BX BY BW BH < <(control cropButton) || true
[ -n "${BX:-}" ] || fail "the window shows no crop button"
xdotool mousemove $((BX + BW / 2)) $((BY + BH / 2)) click 1
settle "$SHOTS/crop-panel-opened.png"

# The panel is a square of min(W, H) / 1.5 whose title strip is the only (72, 72, 72) area.
D=$(( (WIDTH / 3 * 2) < (HEIGHT / 3 * 2) ? (WIDTH * 2 / 3) : (HEIGHT * 2 / 3) ))
read -r SW SH SX SY < <(colour_box "$SHOTS/crop-panel-opened.png" '#484848') || true
[ -n "${SX:-}" ] || fail "the crop panel did not open (no title strip)"
[ "$SH" -ge 20 ] && [ "$SW" -ge $((D * 9 / 10)) ] || fail "unexpected title strip ${SW}x${SH} at $SX,$SY"
PX=$SX; PY=$SY; PD=$SW
echo "crop panel: ${PD}x${PD} at $PX,$PY"

# "Square" is the right one of two 100-px segments centred at the panel's foot.
xdotool mousemove --window "$WID" $((PX + PD / 2 + 50)) $((PY + PD - 76 + 13)) click 1
settle "$SHOTS/crop-panel-square.png"
xdotool mousemove --window "$WID" $((PX + PD / 2)) $((PY + PD - 40 + 15)) click 1
sleep 1
settle "$SHOTS/cropped.png"
# The panel's title strip is gone (the picture may have a few pixels of that grey itself).
STRIP="$(convert "$SHOTS/cropped.png" -crop "${PD}x20+${PX}+${PY}" +repage -fill black +opaque '#484848' \
  -fill white -opaque '#484848' -format '%[fx:mean]' info:)"
awk -v m="$STRIP" 'BEGIN { exit !(m < 0.5) }' || fail "the crop panel is still open after Apply"

# The view now shows the cropped photo fitted: the picture is the part that is not the view's
# grey (120, 120, 120) in the view's area.
convert "$SHOTS/cropped.png" -crop "${VW}x${VH}+${VX}+${VY}" +repage "$WORK/view.png"
read -r IW IH _ _ < <(convert "$WORK/view.png" -fuzz 2% -fill black -opaque '#787878' -fill white +opaque black \
  -format "%@" info: | sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4/p') || true
[ -n "${IW:-}" ] || fail "no picture in the view after the crop"
awk -v w="$IW" -v h="$IH" 'BEGIN { r = w / h; exit !(r > 0.97 && r < 1.03) }' ||
  fail "the view shows a ${IW}x${IH} picture after the square crop"
echo "crop: the view shows a ${IW}x${IH} picture"

# Save Photo... (Ctrl+S), into a file typed into the save chooser's name box.
OUT="$WORK/square.png"
toplevel_open() { map | grep -q "^toplevel Save_Image_Location "; }
xdotool mousemove $((X + VX + VW / 2)) $((Y + VY + VH / 2))
xdotool key ctrl+s
wait_until "the save chooser after Ctrl+S" 20 toplevel_open
read -r LX LY LW LH < <(control f) || true
[ -n "${LX:-}" ] || fail "no name box in the save chooser"
xdotool mousemove $((LX + LW + 60)) $((LY + LH / 2)) click 1
xdotool key ctrl+a
xdotool type --delay 5 "$OUT"
xdotool key Return
sleep 0.2
xdotool key Return
wait_until "the save chooser to close" 20 bash -c '! grep -q "^toplevel Save_Image_Location " "$TW_UI_MAP"'
wait_until "the saved image" 60 test -s "$OUT"
wait_until "the save to end" 60 bash -c 'grep -q "^state .* rendering 0 .* modal 0 " "$TW_UI_MAP"'
read -r OW OH < <(identify -format '%w %h\n' "$OUT" | head -1)
EXPECTED=$((PH * 8 / 10))
awk -v w="$OW" -v h="$OH" -v e="$EXPECTED" 'BEGIN { d = w - h; exit !(d <= w / 100 && -d <= w / 100 && h >= e - e / 100 && h <= e + e / 100) }' ||
  fail "the saved image is ${OW}x${OH}, not a square of about ${EXPECTED}"
echo "save: ${OW}x${OH}"
echo "PASS"
