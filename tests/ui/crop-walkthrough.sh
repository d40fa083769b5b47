#!/usr/bin/env bash
# Drives the real application window as a user would: opens a 3:2 photo, presses the crop
# button, picks "Square", applies, and checks that the view then shows a square picture; then
# saves the photo through "Save Photo..." (Ctrl+S) and the save dialog and checks that the saved
# file is square and 80 % as tall as the photo.
#
#   tests/ui/crop-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# The window tells the script where its controls are and what state it is in through the map
# that TW_UI_MAP asks it to write; every wait polls that map, a file or the screen, with a bound.
# Exit code 77 means a tool it needs (X display, xdotool, xwd, ImageMagick) is missing.
set -euo pipefail

APP="${1:?usage: crop-walkthrough.sh <application> [screenshot folder]}"
WALK_TOOLS="xdotool xwd convert identify"
. "$(dirname "$0")/walkthrough-lib.sh" "$@"

PW=1800
PH=1200
PHOTO="$WORK/crop-walkthrough-photo.png"
make_photo "$PHOTO" "${PW}x${PH}"
OUT="$WORK/square.png"

# The crop panel's parts: its aspect segments ("Custom" is "0", "Square" is "1") are buttons
# inside the segment row's scroller; Apply is "applyButton".
segment() { button_in SxScrollingSegementControllerScroller "$1"; }
panel_open() { [ -n "$(any_control applyButton)" ]; }
panel_closed() { ! panel_open; }
has_square() { [ -n "$(segment 1)" ]; }
# The length of the picture along a line of the view through its middle: the run of pixels
# around the middle up to where the backdrop starts (four neutral greys of 60 to 130 in a row:
# the view's grey and the picture's shadow).
extent() { # screenshot crop-geometry
  convert "$1" -crop "$2" +repage -strip -depth 8 -compress none ppm:- | tr -s ' \n' '\n' |
    awk 'NR <= 4 { next }
      { c[(NR - 5) % 3] = $1 }
      (NR - 5) % 3 == 2 { i = int((NR - 5) / 3); g[i] = c[0] == c[1] && c[1] == c[2] && c[0] >= 60 && c[0] <= 130; n = i + 1 }
      END {
        m = int(n / 2)
        for (a = m; a >= 0 && !(g[a] && g[a - 1] && g[a - 2] && g[a - 3]); a--);
        for (b = m; b < n && !(g[b] && g[b + 1] && g[b + 2] && g[b + 3]); b++);
        print b - a - 1
      }'
}
# The picture's width and height, each the longest of five lines across it (at 30 % to 70 % of the
# view): a line can only come out short, where the drawn look has a run of neutral grey in it, as
# its settings are drawn at random at each start; five such runs at once are not to be expected.
picture_size() { # view screenshot: "w h" of the fitted picture
  local w h f across=0 down=0 e
  read -r w h < <(identify -format '%w %h\n' "$1")
  for f in 3 4 5 6 7; do
    e="$(extent "$1" "${w}x1+0+$((h * f / 10))")"
    [ "$e" -gt "$across" ] && across="$e"
    e="$(extent "$1" "1x${h}+$((w * f / 10))+0")"
    [ "$e" -gt "$down" ] && down="$e"
  done
  echo "$across $down"
}
# Shoots the view into a file and tells whether its picture's width over height lies between two
# bounds. A settled map says the render is done, not that the screen shows it: under heavy load
# the X server may not have drawn the fitted picture yet, so the walk shoots until it does.
shows_ratio() { # file low high
  local w h
  view_shot "$1"
  read -r w h < <(picture_size "$1")
  awk -v w="$w" -v h="$h" -v lo="$2" -v hi="$3" 'BEGIN { exit !(h > 0 && w / h > lo && w / h < hi) }'
}

# --- The walk -------------------------------------------------------------------------------
start_app "$PHOTO"
wait_until "the window and its menu bar" 90 has_control menuBar
wait_until "the photo's first render" 120 settled
wait_until "the crop button" 20 has_control cropButton
xdotool key ctrl+0
wait_until "the fit to end" 20 settled
if ! try_until 20 shows_ratio "$SHOTS/01-opened.png" 1.47 1.53; then
  read -r OPW OPH < <(picture_size "$SHOTS/01-opened.png")
  fail "the view shows a ${OPW}x${OPH} picture before the crop, not a 3:2 one"
fi

step "Crop, Square, Apply"
for _ in 1 2 3; do
  click_control cropButton
  try_until 10 panel_open && break
done
panel_open || fail "the crop panel did not open"
wait_until "the Square segment" 10 has_square
window_shot "$SHOTS/02-crop-panel.png"
read -r QX QY QW QH < <(segment 1)
# A chosen segment is drawn in the accent colour (green well above red). Under load a press
# that comes as the call-out settles can go unseen: the click is repeated until it shows.
segment_chosen() { # x y
  local p
  p="$(xwd -root -silent | convert xwd:- -format "%[pixel:p{$1,$2}]" info:)"
  echo "$p" | awk -F'[(),]' '{ exit !($3 > $2 + 60) }'
}
for _ in 1 2 3; do
  click_box "$QX" "$QY" "$QW" "$QH"
  try_until 5 segment_chosen $((QX + 10)) $((QY + QH / 2)) && break
done
segment_chosen $((QX + 10)) $((QY + QH / 2)) || fail "the Square segment was not chosen"
window_shot "$SHOTS/03-square-picked.png"
read -r AX AY AW AH _ < <(any_control applyButton)
click_box "$AX" "$AY" "$AW" "$AH"
wait_until "the crop panel to close after Apply" 20 panel_closed
wait_until "the cropped photo's render" 120 settled
xdotool key ctrl+0
wait_until "the fit to end" 20 settled
try_until 20 shows_ratio "$SHOTS/04-cropped.png" 0.97 1.03 || true
read -r IW IH < <(picture_size "$SHOTS/04-cropped.png")
awk -v w="$IW" -v h="$IH" 'BEGIN { r = w / h; exit !(r > 0.97 && r < 1.03) }' ||
  fail "the view shows a ${IW}x${IH} picture after the square crop"
echo "crop: the view shows a ${IW}x${IH} picture (preview $(state image))"

step "Save Photo... with Ctrl+S and the save dialog"
read -r GX GY GW GH < <(view_box)
xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2))
xdotool key ctrl+s
answer_file_dialog "Save Image Location" "$OUT"
wait_until "the saved image" 60 test -s "$OUT"
wait_until "the save to end" 60 idle
read -r OW OH < <(identify -format '%w %h\n' "$OUT" | head -1)
EXPECTED=$((PH * 8 / 10))
echo "save: ${OW}x${OH}"
# The box is kept in fractions of the panel's picture, whose sides are whole pixels: the crop
# may come out a pixel off square.
awk -v w="$OW" -v h="$OH" -v e="$EXPECTED" 'BEGIN { d = w - h; exit !(d <= w / 100 && -d <= w / 100 && h >= e - e / 100 && h <= e + e / 100) }' ||
  fail "the saved image is ${OW}x${OH}, not a square of about ${EXPECTED}"
echo "PASS"
