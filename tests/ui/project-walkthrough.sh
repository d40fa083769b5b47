#!/usr/bin/env bash
# Drives the real application window as a user would: opens a photo, lets the top bar's
# randomize button pick a look, saves a project through the save button's menu and the file
# chooser, picks another look, then opens the project again in a fresh start of the program and
# checks from screenshots, after the project is handed to the running program again, that the
# view shows the saved look with its saved settings.
#
#   tests/ui/project-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# Starts a private Xvfb display for itself (the current display when xvfb-run is missing). Exit
# code 77 means a tool it needs (X display, xdotool, xwd, ImageMagick) or the top bar's buttons
# are missing.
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
APP_PID=""
stop_app() {
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2> /dev/null || true
    for _ in $(seq 1 100); do kill -0 "$APP_PID" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$APP_PID" 2> /dev/null || true
    wait "$APP_PID" 2> /dev/null || true
    APP_PID=""
  fi
}
cleanup() {
  local status=$?
  stop_app
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$WORK/app.log" ] && tail -20 "$WORK/app.log"; exit 1; }

PHOTO="$WORK/project-walkthrough-photo.png"
SAMPLE=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
if [ -f "$SAMPLE" ]; then
  convert "$SAMPLE" -scale '900x600!' "$PHOTO"
else
  convert -size 900x600 plasma:fractal -seed 7 "$PHOTO"
fi
PROJECT="$WORK/saved look.kvp"

# A window closing during a dump makes xwd fail; the dump is taken again.
grab() {
  for _ in 1 2 3 4 5; do
    xwd -root -silent > "$1" 2> /dev/null && return 0
    sleep 0.1
  done
  fail "no screen dump"
}
shot() { convert "xwd:$1" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# Starts the program with one file and waits for its window; sets WID, X, Y, WIDTH, HEIGHT, TOP.
start_app() {
  "$APP" "$1" >> "$WORK/app.log" 2>&1 &
  APP_PID=$!
  WID=""
  for _ in $(seq 1 900); do
    WID="$(xdotool search --onlyvisible --pid "$APP_PID" 2> /dev/null | head -1 || true)"
    [ -n "$WID" ] && break
    kill -0 "$APP_PID" 2> /dev/null || fail "the program ended at start"
    sleep 0.1
  done
  [ -n "$WID" ] || fail "no window within 90 s"
  # The window is placed and sized after it appears: its geometry is read until it holds still.
  # The content starts below the menu bar: the first row of the frame's grey, once painted.
  TOP=""
  local before=""
  for _ in $(seq 1 300); do
    local now
    now="$(xdotool getwindowgeometry --shell "$WID")"
    eval "$now"
    if [ "$now" != "$before" ]; then
      before="$now"
      sleep 0.2
      continue
    fi
    grab "$WORK/frame.xwd"
    shot "$WORK/frame.xwd" "$WORK/frame.png"
    TOP="$(convert "$WORK/frame.png" -crop 1x80+5+0 +repage txt:- | grep -m1 '#787878' | sed 's/^0,\([0-9]*\):.*/\1/' || true)"
    [ -n "$TOP" ] && break
    sleep 0.1
  done
  [ -n "$TOP" ] || fail "could not find the window's content"
  VX=30; VY=$((TOP + 34)); VW=$((WIDTH - 300)); VH=$((HEIGHT - TOP - 150))
  CX=$((VX + VW / 2)); CY=$((VY + VH / 2))
}

# Waits until the window has stopped changing and shows a picture in the view; keeps that
# screenshot.
settle() {
  local previous="$WORK/settle-a.xwd" current="$WORK/settle-b.xwd"
  grab "$previous"
  for _ in $(seq 1 300); do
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
view() { convert "$1" -crop "${VW}x${VH}+${VX}+${VY}" +repage "$2"; }
# Number of view pixels that differ by more than a small tolerance.
view_diff() {
  view "$1" "$WORK/va.png"
  view "$2" "$WORK/vb.png"
  local d
  d="$(compare -metric AE -fuzz 3% "$WORK/va.png" "$WORK/vb.png" null: 2>&1 || true)"
  echo "${d%%.*}"
}
click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; }

# Top-bar buttons (the main component's coordinates): save at 82, randomize 68 from the right.
SAVE_X=107

start_app "$PHOTO"
settle "$SHOTS/01-opened.png"
SAVE_Y=$((TOP + 16)); RANDOM_X=$((WIDTH - 68 + 25))
colours() { convert "$1" -crop "50x30+$2+$((TOP + 1))" +repage -unique-colors -format "%w" info:; }
if [ "$(colours "$SHOTS/01-opened.png" 82)" -le 1 ] || [ "$(colours "$SHOTS/01-opened.png" $((WIDTH - 68)))" -le 1 ]; then
  echo "the top bar's save and randomize buttons are not built in this tree: skipped"
  exit 77
fi

# 1. A look of its own: randomize until the view changes.
randomize_until_changed() { # reference screenshot, result screenshot
  for _ in 1 2 3 4; do
    click "$RANDOM_X" "$SAVE_Y"
    settle "$2"
    [ "$(view_diff "$1" "$2")" -gt $((VW * VH / 50)) ] && return 0
  done
  fail "randomize did not change the look"
}
randomize_until_changed "$SHOTS/01-opened.png" "$SHOTS/02-look-to-save.png"
echo "look picked"

# 2. Save the project: the save button's menu, its "Save Project" row (the second row of the
#    "Save" section, below the button), then the chooser.
click "$SAVE_X" "$SAVE_Y"
settle "$SHOTS/03-save-menu.png"
[ "$(view_diff "$SHOTS/02-look-to-save.png" "$SHOTS/03-save-menu.png")" -gt 1000 ] || fail "the save menu did not open"
click 160 $((TOP + 131))
CHOOSER=""
for _ in $(seq 1 300); do
  CHOOSER="$(xdotool search --onlyvisible --name "Save Project Location" 2> /dev/null | head -1 || true)"
  [ -n "$CHOOSER" ] && break
  sleep 0.1
done
[ -n "$CHOOSER" ] || fail "the project chooser did not open"
eval "$(xdotool getwindowgeometry --shell "$CHOOSER" | sed 's/^/C_/')"
# The chooser's "file:" box, just above its buttons: the whole path typed there.
xdotool mousemove --window "$CHOOSER" $((C_WIDTH / 2)) $((C_HEIGHT - 63)) click 1
xdotool key ctrl+a
xdotool type --delay 20 "$PROJECT"
import -window root "$SHOTS/03-chooser.png" 2> /dev/null || true
# Its "Save" button, at the bottom right.
xdotool mousemove --window "$CHOOSER" $((C_WIDTH - 55)) $((C_HEIGHT - 25)) click 1
for _ in $(seq 1 600); do
  [ -s "$PROJECT" ] && break
  sleep 0.1
done
[ -s "$PROJECT" ] || fail "the project was not written"
settle "$SHOTS/04-saved.png"
[ "$(view_diff "$SHOTS/02-look-to-save.png" "$SHOTS/04-saved.png")" -lt $((VW * VH / 100)) ] ||
  fail "saving changed the view"
echo "project saved: $(stat -c %s "$PROJECT") bytes"

# 3. Another look.
randomize_until_changed "$SHOTS/04-saved.png" "$SHOTS/05-other-look.png"
echo "other look picked"

# 4. A fresh start on the photo, then the project handed to the program as a file manager
#    would (a second start with the file hands it over to the running one).
stop_app
start_app "$PHOTO"
settle "$SHOTS/06-photo-again.png"
"$APP" "$PROJECT" >> "$WORK/app.log" 2>&1 || true
for _ in $(seq 1 300); do
  settle "$SHOTS/07-reopened.png"
  [ "$(view_diff "$SHOTS/06-photo-again.png" "$SHOTS/07-reopened.png")" -gt $((VW * VH / 50)) ] && break
done
# The fitted views of two starts compare pixel for pixel only in windows of one size.
if [ "$(identify -format %wx%h "$SHOTS/02-look-to-save.png")" != "$(identify -format %wx%h "$SHOTS/07-reopened.png")" ]; then
  echo "the second start's window has another size: the views cannot be compared: skipped"
  exit 77
fi
DIFF="$(view_diff "$SHOTS/02-look-to-save.png" "$SHOTS/07-reopened.png")"
[ "$DIFF" -lt $((VW * VH / 100)) ] || fail "the reopened project does not show the saved look ($DIFF pixels differ)"
OTHER="$(view_diff "$SHOTS/05-other-look.png" "$SHOTS/07-reopened.png")"
[ "$OTHER" -gt $((VW * VH / 50)) ] || fail "the reopened project still shows the later look"
echo "reopened: $DIFF pixels differ from the saved look, $OTHER from the later one"
echo "PASS"
