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
WALK_TOOLS="xdotool xwd convert compare"
. "$(dirname "$0")/walkthrough-lib.sh" "$@"

PHOTO="$WORK/project-walkthrough-photo.png"
make_photo "$PHOTO" 900x600
PROJECT="$WORK/saved look.kvp"

# --- Reading the window's map --------------------------------------------------------------
# The look and the values of the sliders its panel shows: the settings the project keeps.
settings() {
  echo "effect $(state effect)"
  main_map | awk '$1 == "control" && $4 == "slider" { print $2, $3, $11 }' | sort
}
settings_are() { [ "$(settings)" = "$1" ]; }
settings_not() { [ "$(settings)" != "$1" ]; }

# --- The walk -------------------------------------------------------------------------------
start_app "$PHOTO"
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
# A click on the row is lost now and then under load (no press reaches the application): when no
# dialog follows, the menu is opened and the row clicked again, as a user would, and the log says so.
for attempt in 1 2 3; do
  for _ in 1 2 3; do
    click_control savePhotoButton
    try_until 5 has_button_in SxProShareControllerScroller 1 && break
  done
  click_button_in SxProShareControllerScroller 1 || fail "no \"Save Project\" row in the save menu"
  try_until 15 toplevel_named Save_Project_Location && break
  echo "the \"Save Project\" row opened no dialog (try $attempt); clicking it again"
done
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
has_control getPhotoButton || fail "no open button in the top bar"
# The other look is an unsaved change: the document asks whether to save it, before the dialog
# or after it.
dialog_or_question() { toplevel_named Open_Project || toplevel_named "Save_Image?"; }
# As with "Save Project" above, a click on the row is lost now and then under load: when neither
# the dialog nor the question follows, the row (the pop-over opened again if it closed) is clicked
# again, and the log says so.
for attempt in 1 2 3; do
  # A click that opened nothing (or a pop-over still building) is tried again after a pause with
  # the pointer away from the button, four times at the most.
  for _ in 1 2 3 4 5; do
    has_button_in SxPopoverComponentScroller 1 && break
    click_control getPhotoButton
    try_until 6 has_button_in SxPopoverComponentScroller 1 && break
    park_pointer
    sleep 0.5
  done
  click_button_in SxPopoverComponentScroller 1 || fail "no \"Open Project\" row in the open pop-over"
  try_until 15 dialog_or_question && break
  echo "the \"Open Project\" row opened no dialog (try $attempt); clicking it again"
done
wait_until "the open dialog or the question about unsaved changes" 20 dialog_or_question
ANSWERED_BEFORE=false
if toplevel_named "Save_Image?"; then
  ANSWERED_BEFORE=true
  read -r qx qy qw qh _ < <(popup_map "Save_Image?" | awk '!found && $1 == "control" && $2 == "No" { print $5, $6, $7, $8; found = 1 }')
  [ -n "${qx:-}" ] || fail "no No button in the question about unsaved changes"
  click_box "$qx" "$qy" "$qw" "$qh"
  echo "the question about unsaved changes: answered No"
fi
answer_file_dialog "Open Project" "$PROJECT"
# The other look is a change made after the project was saved: opening a project asks about it
# (after the file dialog, before anything is replaced). No lets it go.
if ! $ANSWERED_BEFORE; then
  wait_until "the question about the change since the save" 30 toplevel_named "Save_Image?"
  wait_until "the question drawn" 10 view_still
  window_shot "$SHOTS/03b-unsaved-question.png"
  click_dialog_button "Save_Image?" No
  echo "the question about unsaved changes: answered No"
fi
park_pointer
# The window names the project it shows.
title_is_project() { [ "$(map | awk '$1 == "window" { print $2 }')" = "$(basename "$PROJECT" | tr ' ' _)" ]; }
wait_until "the project's name in the window's title" 60 title_is_project
if ! try_until 60 settings_are "$SAVED_SETTINGS"; then
  diff <(echo "$SAVED_SETTINGS") <(settings) || true
  fail "the reopened project does not have the saved look's settings"
fi
wait_until "the reopened project's render" 120 settled
settings_are "$SAVED_SETTINGS" || fail "the settings changed after the reopened project's render"
# The view is fitted to the same photo in the same window, so the pictures compare directly.
xdotool key ctrl+0
wait_until "the fit to end" 20 settled
# The file dialog's button was where the style row is now: a look's hover preview would cover the
# view in the picture.
park_pointer
wait_until "the view to rest" 20 settled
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
