#!/usr/bin/env bash
# Drives the real application window as a user would: opens a photo, drags it with the mouse and
# double-clicks it twice, and checks from screenshots that the picture moved with the pointer,
# zoomed in about the clicked point and came back to the fitted view.
#
#   tests/ui/pan-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# Starts a private Xvfb display for itself (the current display when xvfb-run is missing). Exit
# code 77 means a tool it needs (X display, xdotool, xwd, ImageMagick) is missing.
set -euo pipefail

APP="${1:?usage: pan-walkthrough.sh <application> [screenshot folder]}"
WALK_TOOLS="xdotool xwd convert compare"
. "$(dirname "$0")/walkthrough-lib.sh" "$@"

# A photo larger than the view, so that the fitted zoom is below 1 and a double-click zooms in.
PHOTO="$WORK/pan-walkthrough-photo.png"
make_photo "$PHOTO" 1800x1200

# The window writes where its named parts are (see app/UiProbe.h); the image view is found there.
start_app "$PHOTO"
WID="$(timeout 90 xdotool search --sync --onlyvisible --name pan-walkthrough-photo | head -1)" ||
  fail "no window titled with the photo's name within 90 s"
eval "$(xdotool getwindowgeometry --shell "$WID")" # X, Y, WIDTH, HEIGHT

# Screen dumps are cheap to take and to compare byte for byte; only the kept ones become PNGs
# cropped to the window.
grab() { xwd -root -silent > "$1"; }
shot() { convert "xwd:$1" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
# The image view's pixels alone, to tell when the window has answered a click.
view_dump() { xwd -root -silent | convert xwd:- -crop "${VW}x${VH}+$((X + VX))+$((Y + VY))" +repage "rgb:$1"; }
view_not() { view_dump "$WORK/view-now.rgb" && ! cmp -s "$1" "$WORK/view-now.rgb"; }
# Double-clicks where the pointer is and waits until the view has changed. A busy window can hold
# the screen still for longer than settle waits before it takes the clicks, so the view must first
# have changed. On a loaded machine xdotool itself can be held between press and release or
# between the clicks for longer than a double-click may take; the window then sees two single
# clicks, which leave a fitted view as it is, and the walk clicks again as a user would (the log
# says so).
double_click() { # what
  local attempt end
  view_dump "$WORK/view-before.rgb"
  for attempt in 1 2 3; do
    xdotool click --repeat 2 --delay 80 1
    end=$((SECONDS + 15))
    while [ "$SECONDS" -lt "$end" ]; do
      view_not "$WORK/view-before.rgb" && return 0
      sleep 0.1
    done
    echo "$1: the view did not change within 15 s (attempt $attempt); double-clicking again"
  done
  fail "$1: the view never answered"
}

# The image view's place in the window, from the window's own map.
# The panels slide in after the start, so the place counts once it has stayed put for a second.
VIEW=""
STEADY=0
for _ in $(seq 1 300); do
  NOW="$(grep -m1 '^control GenericAppDocument ' "$TW_UI_MAP" 2> /dev/null || true)"
  if [ -n "$NOW" ] && [ "$NOW" = "$VIEW" ] && grep -q '^state .* rendering 0 ' "$TW_UI_MAP"; then
    STEADY=$((STEADY + 1))
    [ "$STEADY" -ge 10 ] && break
  else
    STEADY=0
  fi
  VIEW="$NOW"
  sleep 0.1
done
[ -n "$VIEW" ] || fail "the window did not say where its image view is"
read -r _ _ _ _ SX SY VW VH _ <<< "$VIEW"
VX=$((SX - X)); VY=$((SY - Y))
CX=$((VX + VW / 2)); CY=$((VY + VH / 2))

# Waits until the view has stopped changing (the render shown, a zoom animation ended) and keeps
# that screenshot. A busy machine can hold the window still for a moment in the middle of a zoom,
# so the screen must stay the same for 0.6 s with no render in flight.
settle() {
  local previous="$WORK/settle-a.xwd" current="$WORK/settle-b.xwd" same=0
  grab "$previous"
  for _ in $(seq 1 150); do
    sleep 0.1
    grab "$current"
    if cmp -s "$previous" "$current" && grep -q '^state .* rendering 0 ' "$TW_UI_MAP"; then
      same=$((same + 1))
      if [ "$same" -ge 6 ]; then
        shot "$current" "$1"
        [ "$(pixel "$1" "$CX" "$CY")" != "srgb(120,120,120)" ] && return 0
      fi
    else
      same=0
    fi
    mv "$current" "$previous"
  done
  fail "the view did not settle"
}
# Where a patch of one screenshot lies in a region of another: prints "x y" (window coordinates).
find_patch() { # patch region-x region-y region-w region-h screenshot
  local out
  convert "$6" -crop "${4}x${5}+${2}+${3}" +repage "$WORK/region.png"
  out="$(compare -metric RMSE -subimage-search "$WORK/region.png" "$1" null: 2>&1 || true)"
  echo "$out" | sed -n 's/.*@ \([0-9]*\),\([0-9]*\).*/\1 \2/p' | head -1 | awk -v x="$2" -v y="$3" '{print $1 + x, $2 + y}'
}
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }
calc() { awk "BEGIN { v = $1; printf \"%d\", (v < 0 ? v - 0.5 : v + 0.5) }"; }

# The pointer rests on the view, away from the preset strip whose hover preview would cover it.
xdotool mousemove --window "$WID" "$CX" "$CY"
# The opening fit may come while the preset bar is still sliding in, and the view keeps its zoom
# when it is resized; Ctrl+0 fits the picture to the view as it now is, the zoom that the
# double-click below starts from.
xdotool key ctrl+0
settle "$SHOTS/01-fitted.png"

# 1. Drag from the view's centre 70 px right and 45 px down: the picture follows the pointer.
DX=70; DY=45
xdotool mousemove --window "$WID" "$CX" "$CY" mousedown 1
for step in 1 2 3 4 5 6 7; do
  xdotool mousemove --window "$WID" $((CX + DX * step / 7)) $((CY + DY * step / 7))
  sleep 0.03
done
xdotool mouseup 1
settle "$SHOTS/02-dragged.png"
P=32
convert "$SHOTS/01-fitted.png" -crop "${P}x${P}+$((CX - P / 2))+$((CY - P / 2))" +repage "$WORK/patch.png"
read -r FX FY < <(find_patch "$WORK/patch.png" $((CX - P / 2 + DX - 6)) $((CY - P / 2 + DY - 6)) $((P + 12)) $((P + 12)) "$SHOTS/02-dragged.png")
[ -n "${FX:-}" ] || fail "the dragged picture was not found"
near "$FX" $((CX - P / 2 + DX)) 1 && near "$FY" $((CY - P / 2 + DY)) 1 ||
  fail "the picture moved to $FX,$FY instead of $((CX - P / 2 + DX)),$((CY - P / 2 + DY))"
echo "drag: picture moved by $((FX - CX + P / 2)),$((FY - CY + P / 2))"

# 2. Double-click left of and above the centre: the view zooms from the fit (0.95 of the fitting
#    zoom) to twice 85 % of it, and the clicked point moves only half as far out as the zoom
#    would carry it.
QX=$((CX - 90)); QY=$((CY - 40))
xdotool mousemove --window "$WID" "$QX" "$QY"
double_click "the first double-click"
settle "$SHOTS/03-close-up.png"
RATIO="(2 * 0.85 / 0.95)"
S=$(calc "$P * $RATIO")
convert "$SHOTS/02-dragged.png" -crop "${P}x${P}+$((QX - P / 2))+$((QY - P / 2))" +repage -resize "${S}x${S}!" "$WORK/patch.png"
# The clicked point lands at centre + ratio / 2 x (point - centre).
EX=$(calc "$VX + int($VW / 2) + $RATIO / 2 * ($QX - $VX - int($VW / 2)) - $S / 2")
EY=$(calc "$VY + int($VH / 2) + $RATIO / 2 * ($QY - $VY - int($VH / 2)) - $S / 2")
read -r ZX ZY < <(find_patch "$WORK/patch.png" $((EX - 8)) $((EY - 8)) $((S + 16)) $((S + 16)) "$SHOTS/03-close-up.png")
[ -n "${ZX:-}" ] || fail "the close-up was not found"
near "$ZX" "$EX" 3 && near "$ZY" "$EY" 3 || fail "the clicked point is at $ZX,$ZY instead of $EX,$EY"
# Closer in, the picture covers part of the view's left margin, which was grey when fitted. The
# top and bottom margins are too thin to test now that the picture casts a shadow; the left one
# is tested halfway between where the picture's left edge was (fitted, less its shadow) and where
# the close-up puts it.
FIT=$(awk -v w="$VW" -v h="$VH" 'BEGIN { a = w / 1800; b = h / 1200; printf "%.6f", 0.95 * (a < b ? a : b) }')
FL=$(calc "int($VW / 2) - 1800 * $FIT / 2")
CL=$(calc "int($VW / 2) + $RATIO * ($FL + $DX - int($VW / 2)) + $RATIO / 2 * (int($VW / 2) - ($QX - $VX))")
[ $((FL - 8 - CL)) -ge 8 ] || fail "the walk no longer zooms over the left margin (edge $FL fitted, $CL closer in)"
MX=$((VX + (CL + FL - 8) / 2))
[ "$(pixel "$SHOTS/01-fitted.png" "$MX" "$CY")" = "srgb(120,120,120)" ] || fail "no margin in the fitted view at $MX,$CY"
[ "$(pixel "$SHOTS/03-close-up.png" "$MX" "$CY")" != "srgb(120,120,120)" ] || fail "the close-up left the margin at $MX,$CY grey"
echo "double-click: zoomed in about $QX,$QY"

# 3. A second double-click fits the picture again: the view is the one the photo opened with.
double_click "the second double-click"
settle "$SHOTS/04-fitted-again.png"
convert "$SHOTS/01-fitted.png" -crop "${VW}x${VH}+${VX}+${VY}" +repage "$WORK/view-a.png"
convert "$SHOTS/04-fitted-again.png" -crop "${VW}x${VH}+${VX}+${VY}" +repage "$WORK/view-b.png"
DIFF="$(compare -metric AE -fuzz 3% "$WORK/view-a.png" "$WORK/view-b.png" null: 2>&1 || true)"
[ "${DIFF%%.*}" -lt $((VW * VH / 100)) ] || fail "the second double-click did not bring back the fitted view ($DIFF pixels differ)"
echo "double-click again: fitted ($DIFF pixels differ from the first view)"
echo "PASS"
