# Shared set-up and helpers of the walkthrough scripts, which drive the real application window
# from outside as a user would. A script sets WALK_TOOLS (the programs it needs besides bash) and
# sources this file with its own arguments:
#
#   WALK_TOOLS="xdotool xwd convert"
#   . "$(dirname "$0")/walkthrough-lib.sh" "$@"
#
# The script then runs on a private Xvfb display of its own (so that no other test's window lies
# over the one it photographs), in a private home and runtime folder under $WORK (settings stay
# there, and no other running copy of the application takes the photo over as a second instance
# would), with $SHOTS for its screenshots ($2, else under $WORK) and TW_UI_MAP asking the window
# to write its map (see app/UiProbe.h). Whatever the script starts as $APP_PID is ended on exit.
# Exit code 77 means a tool it needs is missing.
#
# Every wait polls the map, a file or the screen, with a bound; none waits for a fixed time
# except the short rests that let xdotool's pointer come to rest before a press.

if [ -z "${TW_UI_OWN_DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  export TW_UI_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
for t in ${WALK_TOOLS:-xdotool xwd convert} ${WALK_WM:-} ${WALK_WM:+xprop}; do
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
WM_PID=""
walk_cleanup() {
  local status=$?
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2> /dev/null || true
    wait "$APP_PID" 2> /dev/null || true
  fi
  if [ -n "$WM_PID" ]; then
    kill "$WM_PID" 2> /dev/null || true
    wait "$WM_PID" 2> /dev/null || true
  fi
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    echo "--- window map ---"
    cat "$TW_UI_MAP" 2> /dev/null || true
    echo "--- log ---"
    tail -40 "$WORK/app.log" 2> /dev/null || true
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap walk_cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

# WALK_WM names a window manager (openbox) to run on the display before the window comes: a
# desktop's focus, stacking and configure notices then reach the window as a user's would. The
# manager has taken the display once it has set the root window's supporting-manager property.
if [ -n "${WALK_WM:-}" ]; then
  "$WALK_WM" > "$WORK/wm.log" 2>&1 &
  WM_PID=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' || fail "the window manager did not start"
fi

# Starts the application (arguments passed on) with its output in $WORK/app.log.
start_app() {
  "$APP" "$@" > "$WORK/app.log" 2>&1 &
  APP_PID=$!
}

# A test photo: the build's sample photograph (generated/ of the build that made $APP) scaled to
# exactly WxH; more convert options (resolution, quality) may follow.
make_photo() { # file WxH [convert options...]
  local file="$1" size="$2"
  shift 2
  local sample
  sample="$(dirname "$(readlink -f "$APP")")/../generated/sample-photo.png"
  [ -f "$sample" ] || fail "no sample photograph at $sample"
  convert "$sample" -scale "${size}!" "$@" "$file"
}

# --- Waiting -----------------------------------------------------------------------------------
# Polls a condition (a command) every 0.1 s, at most $2 seconds; a time-out fails the walk.
wait_until() { # description seconds command...
  local what="$1" limit="$2"
  shift 2
  for _ in $(seq 1 $((limit * 10))); do
    if "$@" 2> /dev/null; then return 0; fi
    sleep 0.1
  done
  fail "waited ${limit} s for: $what"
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

# --- Reading the window's map ------------------------------------------------------------------
# The readers below take the first match with a flag rather than by leaving awk early: under
# pipefail, a writer cut off by a reader that left would fail the whole walk with SIGPIPE once
# the map outgrows the pipe's buffer.
map() { cat "$TW_UI_MAP" 2> /dev/null || true; }
# The main window's part of the map (pop-ups and dialogs follow it as "toplevel" blocks).
main_map() { map | awk '$1 == "toplevel" { top = 1 } !top { print }'; }
# The part of the map that belongs to the pop-up or dialog whose name starts with $1.
popup_map() { map | awk -v n="$1" '$1 == "toplevel" { inside = index($2, n) == 1; next } inside { print }'; }
# "x y w h enabled alpha [value]" (screen) of the first showing control of the main window with
# that name or ID.
control() { main_map | awk -v n="$1" '!found && $1 == "control" && ($2 == n || $3 == n) { print $5, $6, $7, $8, $9, $10, $11; found = 1 }'; }
# The same anywhere, pop-ups and dialogs included.
any_control() { map | awk -v n="$1" '!found && $1 == "control" && ($2 == n || $3 == n) { print $5, $6, $7, $8, $9, $10, $11; found = 1 }'; }
has_control() { [ -n "$(control "$1")" ]; }
field() { control "$1" | awk -v i="$2" '{ print $i }'; } # 1 x, 2 y, 3 w, 4 h, 5 enabled, 6 alpha, 7 value
field_is() { [ "$(field "$1" "$2")" = "$3" ]; }
field_not() { [ "$(field "$1" "$2")" != "$3" ]; }
# A word of the state line: state controlsEnabled 1 showingOriginal 0 ... image 1200x800 ...
state() { map | awk -v k="$1" '$1 == "state" { for (i = 2; i < NF; i += 2) if ($i == k) print $(i + 1) }'; }
state_is() { [ "$(state "$1")" = "$2" ]; }
state_not() { [ -n "$(state "$1")" ] && [ "$(state "$1")" != "$2" ]; }
window_box() { map | awk '$1 == "window" { print $3, $4, $5, $6 }'; }
toplevel_named() { map | grep -q "^toplevel $1 "; }
popup_open() { map | grep -q '^toplevel '; }
no_popup() { ! popup_open; }
# "x y w h" of a menu bar title.
menu_title() { map | awk -v n="$1" '!found && $1 == "menu" && $2 == n { print $3, $4, $5, $6; found = 1 }'; }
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
# The map has changed since it was $1 (a copy taken with "$(map)").
map_changed() { [ "$(map)" != "$1" ]; }
# "x y w h" of a button named (or with the ID) $2 that lies inside the box of control $1 (the
# style row's segments, the strip's thumbnails and the rows of pop-ups are named by number).
button_in() { # container name
  local bx by bw bh
  read -r bx by bw bh < <(map | awk -v n="$1" '!found && $1 == "control" && ($2 == n || $3 == n) { print $5, $6, $7, $8; found = 1 }')
  [ -n "${bx:-}" ] || return 0
  map | awk -v n="$2" -v bx="$bx" -v by="$by" -v bw="$bw" -v bh="$bh" \
    '!found && $1 == "control" && ($2 == n || $3 == n) && $4 == "button" && $5 >= bx && $6 >= by && $5 + $7 <= bx + bw && $6 + $8 <= by + bh { print $5, $6, $7, $8; found = 1 }'
}
has_button_in() { [ -n "$(button_in "$1" "$2")" ]; }
# The window is idle: a photo shown, no render in flight, the controls enabled, no modal pop-up.
idle() { state_not image - && state_is rendering 0 && state_is modal 0 && state_is controlsEnabled 1; }

# --- Acting on the window ----------------------------------------------------------------------
# The pointer comes to rest before the press: a press in the same instant as the move can be lost.
# With WALK_PARK_POINTER set, the pointer then goes to the window's corner (see park_pointer).
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 1
  if [ -n "${WALK_PARK_POINTER:-}" ]; then
    sleep 0.2
    park_pointer
  fi
}
click_box() { click_at $(($1 + $3 / 2)) $(($2 + $4 / 2)); } # x y w h
# Gives the application's window the keyboard (Xvfb runs no window manager to hand it back when a
# dialog closes).
focus_window() {
  local wid
  wid="$(xdotool search --onlyvisible --pid "$APP_PID" 2> /dev/null | head -1)" || true
  [ -n "$wid" ] && xdotool windowfocus --sync "$wid" 2> /dev/null || true
}
# Presses the key and waits up to the seconds for the command to hold. A press that changed
# nothing went to no window: the window is given the keyboard and the key pressed again, twice
# at the most.
key_until() { # key seconds command...
  local key="$1" seconds="$2"
  shift 2
  for _ in 1 2 3; do
    xdotool key "$key"
    try_until "$seconds" "$@" && return 0
    focus_window
  done
  return 1
}
click_control() {
  local x y w h
  read -r x y w h _ < <(control "$1")
  [ -n "${x:-}" ] || fail "no control $1"
  click_box "$x" "$y" "$w" "$h"
}
click_button_in() { # container name
  local x y w h
  read -r x y w h < <(button_in "$1" "$2")
  [ -n "${x:-}" ] || return 1
  click_box "$x" "$y" "$w" "$h"
}
# The pointer to the window's top left corner, where no hover preview covers the view.
park_pointer() {
  local wx wy
  read -r wx wy _ < <(window_box)
  xdotool mousemove $((wx + 3)) $((wy + 3))
}
# Types a full path into the file dialog titled $1 and confirms it: a click into the name box
# (right of its label "file:"), the path, Return; a second Return presses the dialog's button
# when the first only completed the name.
answer_file_dialog() { # title path
  local name lx ly lw lh
  name="$(echo "$1" | tr ' ' _)"
  wait_until "the \"$1\" dialog" 20 toplevel_named "$name"
  read -r lx ly lw lh _ < <(popup_map "$name" | awk '!found && $1 == "control" && $2 == "f" { print $5, $6, $7, $8; found = 1 }')
  [ -n "${lx:-}" ] || fail "no name box in the \"$1\" dialog"
  xdotool mousemove $((lx + lw + 60)) $((ly + lh / 2)) click 1
  xdotool key ctrl+a
  xdotool type --delay 5 "$2"
  xdotool key Return
  # The first Return may only have completed the name (a path typed in full moves the dialog to
  # its folder): the dialog's own button confirms it, whichever window has the keyboard by then.
  local bx by bw bh
  for _ in 1 2 3; do
    try_until 2 dialog_gone "$name" && break
    read -r bx by bw bh _ < <(popup_map "$name" | awk '!found && $1 == "control" && ($2 == "Save" || $2 == "Open") && $4 == "button" { print $5, $6, $7, $8; found = 1 }')
    if [ -n "${bx:-}" ]; then click_box "$bx" "$by" "$bw" "$bh"; else xdotool key Return; fi
  done
  wait_until "the \"$1\" dialog to close" 20 dialog_gone "$name"
}
# The dialog is no longer in the map, or the application has ended (a save on the way out quits
# before it can write the map again).
dialog_gone() { ! grep -q "^toplevel $1 " "$TW_UI_MAP" || app_gone; }

# The text a text field of the pop-up or dialog (name starting with $1) holds.
dialog_text() { popup_map "$1" | awk '!found && $1 == "control" && $4 == "text" { print $11; found = 1 }'; }
# Clicks the button named $2 (spaces as "_") of the pop-up or dialog whose name starts with $1.
click_dialog_button() { # dialog button
  local bx by bw bh
  read -r bx by bw bh _ < <(popup_map "$1" | awk -v n="$2" '!found && $1 == "control" && $2 == n { print $5, $6, $7, $8; found = 1 }')
  [ -n "${bx:-}" ] || fail "no button $2 in \"$1\""
  click_box "$bx" "$by" "$bw" "$bh"
}
app_running() { [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2> /dev/null && ! grep -q '^State:.*Z' "/proc/$APP_PID/status" 2> /dev/null; }
app_gone() { ! app_running; }
# Asks the window to quit with Ctrl+Q and waits for the question about unsaved edits.
ask_to_quit() {
  key_until ctrl+q 5 toplevel_named "Quit_Tarnishworks?" || fail "Ctrl+Q with unsaved edits asked nothing"
  wait_until "the question drawn" 10 view_still
}

# --- Looking at the view -----------------------------------------------------------------------
view_box() { control GenericAppDocument | awk '{ print $1, $2, $3, $4 }'; }
view_shot() { # file: the image view's area of the screen
  local x y w h
  read -r x y w h < <(view_box)
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage "$1"
}
window_shot() { # file: the window's area of the screen
  local x y w h
  read -r x y w h < <(window_box)
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage "$1"
}
# A digest of the view's pixels, to tell renders apart.
view_sum() {
  local x y w h
  read -r x y w h < <(view_box)
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage -scale 64x64! -depth 8 rgb:- | md5sum | cut -c1-32
}
view_not() { [ "$(view_sum)" != "$1" ]; }
# The view has stopped changing: two looks VIEW_STILL_GAP seconds apart are the same.
view_still() {
  local a
  a="$(view_sum)"
  sleep "${VIEW_STILL_GAP:-0.2}"
  [ "$(view_sum)" = "$a" ]
}
settled() { idle && view_still; }

# --- Comparing the screen ----------------------------------------------------------------------
menu_box() { map | awk '!found && $1 == "toplevel" && $2 == "menu" { print $3, $4, $5, $6; found = 1 }'; }
now_ms() { date +%s%3N; }

# The pixels of a screen box in a screenshot file: "x y w h" relative to the screen.
crop_of() { # file x y w h out
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$6"
}
# How many pixels of the boxes ("x y w h" each, on the screen) differ between two screenshots
# (a few may differ in their anti-aliasing).
pixels_differing() { # before-file now-file box...
  local before="$1" now="$2" box diff total=0
  shift 2
  for box in "$@"; do
    # shellcheck disable=SC2086
    crop_of "$before" $box "$WORK/a.png"
    # shellcheck disable=SC2086
    crop_of "$now" $box "$WORK/b.png"
    diff="$(compare -metric AE -fuzz 4% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true)"
    diff="${diff%% *}"
    total=$((total + ${diff%.*}))
  done
  echo "$total"
}
# When the window wrote its map last (ms): the moment it reported the state just waited for.
map_written_ms() { stat -c %.3Y "$TW_UI_MAP" | tr -d .; }
# Screenshots from t0 (ms) on, as fast as they can be taken, until one begun after LIMIT_MS
# (default 500); then, in order, a shot showing the boxes as before passes and a stale one begun after the
# limit fails. (On a loaded machine the first shot may come late: one that is already clean
# shows that the repaint came in time.) With "refresh" for the before-file, the screen as it should
# be is taken after the shots: every window is made to paint all of itself again (xrefresh), so
# that what a dialog or panel left open shows needs no picture taken before it opened.
expect_repainted() { # what t0 before-file box...
  local what="$1" t0="$2" before="$3" n=0 t f d limit="${LIMIT_MS:-500}"
  shift 3
  rm -f "$WORK"/shot-*.xwd
  while :; do
    t="$(now_ms)"
    xwd -root -silent > "$WORK/shot-$n-$((t - t0)).xwd"
    n=$((n + 1))
    [ $((t - t0)) -le "$limit" ] || break
  done
  if [ "$before" = refresh ]; then
    xrefresh
    sleep 0.5
    before="$WORK/refreshed.png"
    xwd -root -silent | convert xwd:- "$before"
  fi
  for f in $(ls "$WORK"/shot-*.xwd | sort -t- -k2 -n); do
    t="${f##*-}"
    t="${t%.xwd}"
    convert "xwd:$f" "$WORK/now.png"
    d="$(pixels_differing "$before" "$WORK/now.png" "$@")"
    echo "$what: ${t} ms after it closed, ${d} pixels differ"
    [ "$d" -le 20 ] && return 0
    [ "$t" -le "$limit" ] || break
  done
  cp "$WORK/now.png" "$SHOTS/stale-$(echo "$what" | tr ' ' -).png" 2> /dev/null || true
  fail "$what: the area it covered was not repainted within ${limit} ms of its closing"
}
