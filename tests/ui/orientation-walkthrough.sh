#!/usr/bin/env bash
# Opens a camera JPEG stored sideways (Exif orientation 6: the picture is turned a quarter to the
# right for showing) in the real window, and checks that the window shows it upright: the working
# image is portrait, and the stored top rows (white) are the right side of the view while the
# stored bottom rows (black) are its left side.
#
#   tests/ui/orientation-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# Exit code 77 means a tool it needs (X display, xdotool, xwd, ImageMagick, exiftool) is missing.
set -euo pipefail

APP="${1:?usage: orientation-walkthrough.sh <application> [screenshot folder]}"
WALK_TOOLS="xdotool xwd convert exiftool"
. "$(dirname "$0")/walkthrough-lib.sh" "$@"

# Stored landscape, 900 x 600: white above, black below, a grey band between so the look has an
# edge to work on. Shown upright it is 600 x 900 with white on the right.
PHOTO="$WORK/sideways-photo.jpg"
convert -size 900x600 xc:black -fill white -draw "rectangle 0,0 899,269" -fill gray50 \
  -draw "rectangle 0,270 899,329" -quality 95 "$PHOTO"
exiftool -q -overwrite_original -n -Orientation=6 "$PHOTO"
[ "$(exiftool -s3 -n -Orientation "$PHOTO")" = 6 ] || fail "the test photo has no orientation 6"

step "Open the sideways photo"
start_app "$PHOTO"
wait_until "the window and its menu bar" 90 has_control menuBar
wait_until "the photo's first render" 120 settled
SIZE="$(state image)"
W="${SIZE%x*}"
H="${SIZE#*x}"
echo "working image: $SIZE"
[ "$H" -gt "$W" ] || fail "the working image is $SIZE: not turned upright (portrait)"

step "White on the right, black on the left"
view_shot "$SHOTS/01-sideways-upright.png"
read -r _ _ VW VH < <(view_box)
# Columns a little left and right of the view's centre, over the middle half of its height: the
# fitted picture is centred, and these columns lie inside it.
band=$((VW / 12))
mean_of() { # x0: mean brightness (0..1) of a band of columns starting at x0
  convert "$SHOTS/01-sideways-upright.png" -crop "${band}x$((VH / 2))+$1+$((VH / 4))" +repage \
    -colorspace Gray -format "%[fx:mean]" info:
}
LEFT="$(mean_of $((VW / 2 - band - 4)))"
RIGHT="$(mean_of $((VW / 2 + 4)))"
echo "left of centre $LEFT, right of centre $RIGHT"
awk -v l="$LEFT" -v r="$RIGHT" 'BEGIN { exit !(r > l + 0.25) }' ||
  fail "the right side is not the stored top: the photo is not shown upright"
echo "PASS"
