#!/usr/bin/env bash
# Starts the real application on a photograph with its folders booby-trapped as anyone with
# access to them could leave them: a named pipe where each scan expects a file (presets and
# their pictures, reminder records and pictures, the shown-notifications list, projects, the
# colour history, colour palettes, the image cache, crash reports and their settings, a program
# of the send-to folder, a program's desktop entry and its icon) and two links back into the
# application folder. Reading a pipe waits for a writer that never comes, and a walk through the
# links never ends. Checks that the window opens the photo, answers a key and quits on Ctrl+Q,
# and prints how long the start took.
#
#   tests/ui/hostile-folders-walkthrough.sh <Tarnishworks binary> [folder for the screenshots]
#
# The send-to folder lies under the global applications folder (/opt); as root the script makes
# it in a private mount namespace, so nothing of the machine's /opt is touched or seen. Without
# that (not root, or no unshare) that part is left out and the rest still runs. Exit code 77
# means a tool it needs (X display, xdotool, xwd, ImageMagick) is missing.
set -euo pipefail

APP="${1:?usage: hostile-folders-walkthrough.sh <application> [screenshot folder]}"
APP="$(readlink -f "$APP")"
[ -x "$APP" ] || { echo "no program at $APP"; exit 1; }
if [ -z "${TW_HOSTILE_NAMESPACE:-}" ] && [ "$(id -u)" = 0 ] && command -v unshare > /dev/null &&
  unshare -m --propagation private true 2> /dev/null; then
  export TW_HOSTILE_NAMESPACE=1
  exec unshare -m --propagation private "$0" "$APP" "${@:2}"
fi
WALK_TOOLS="xdotool xwd convert"
. "$(dirname "$0")/walkthrough-lib.sh" "$APP" "${@:2}"

A="$XDG_CONFIG_HOME/Tarnishworks"
pipe() { mkdir -p "$(dirname "$1")" && mkfifo "$1"; }

step "Booby-trapping the folders"
mkdir -p "$A"
# Reminders are due once more than five images were saved.
cat > "$A/Tarnishworks.plist" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="currentSaveCount_v2" val="9"/>
</PROPERTIES>
EOF
for style in Classic Pop Bleached Distressed Gritty Worn "Worn Pop"; do
  pipe "$A/EffectPresets/$style/Hostile.pre"
  pipe "$A/EffectPresets/$style/Hostile.jpg"
done
pipe "$A/EffectPresets/Projects/Hostile.kvp"
pipe "$A/RemindNotifications/piped.brivNotification"
# A sound record whose picture is a pipe.
cat > "$A/RemindNotifications/pictured.brivNotification" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>notificationID</key><string>pictured</string></dict></plist>
EOF
pipe "$A/RemindNotifications/pictured.brivPicture"
pipe "$A/Notifications/notification.plist"
pipe "$A/Color History.plist"
pipe "$A/ColorPalettes/Hostile.kvl"
pipe "$A/ImageCache/Hostile.jpg"
pipe "$A/RecommendedApps/com.example.hostile.png"
pipe "$XDG_CONFIG_HOME/BrivaneCommon/CrashDumps/hostile.dump"
pipe "$XDG_CONFIG_HOME/BrivaneCommon/Crashes.plist"
ln -s . "$A/a"
ln -s . "$A/b"

if [ -n "${TW_HOSTILE_NAMESPACE:-}" ] && mount -t tmpfs tw-hostile-opt /opt 2> /dev/null; then
  SEND_TO="/opt/Brivane Software"
  mkdir -p "$SEND_TO"
  printf '#!/bin/sh\nexit 0\n' > "$SEND_TO/Painter"
  printf '#!/bin/sh\nexit 0\n' > "$SEND_TO/Sketcher"
  chmod 755 "$SEND_TO/Painter" "$SEND_TO/Sketcher"
  printf '[Desktop Entry]\nIcon=painter.png\n' > "$SEND_TO/Painter.desktop"
  pipe "$SEND_TO/painter.png"
  pipe "$SEND_TO/Sketcher.desktop"
  pipe "$SEND_TO/Piper"
  chmod 755 "$SEND_TO/Piper"
  echo "send-to folder: $SEND_TO (private to this walk)"
else
  echo "send-to folder: left out (needs root and a private mount namespace)"
fi

PHOTO="$WORK/hostile-walkthrough-photo.png"
make_photo "$PHOTO" 900x600

step "Start on the photograph"
START_NS="$(date +%s%N)"
start_app "$PHOTO"
opened() { state_not image -; }
# Generous bounds: a start held up by a pipe never ends, so any bound tells it apart.
wait_until "the window to open the photo" 60 opened
wait_until "the side panel" 30 has_control effectControlComponent
wait_until "the side panel to come to rest" 30 bash -c \
  "a=\"\$(grep -m1 '^control effectControlComponent ' '$TW_UI_MAP')\"; sleep 0.3; [ \"\$a\" = \"\$(grep -m1 '^control effectControlComponent ' '$TW_UI_MAP')\" ]"
PX="$(field effectControlComponent 1)"
key_until Tab 10 field_not effectControlComponent 1 "$PX" || fail "the window did not answer the Tab key"
ANSWERED_NS="$(date +%s%N)"
echo "start: the photo was open and the window answered a key $(((ANSWERED_NS - START_NS) / 1000000)) ms after the start"
window_shot "$SHOTS/01-answered.png"

step "Ctrl+Q quits"
xdotool key ctrl+q
ended() { ! kill -0 "$APP_PID" 2> /dev/null; }
if ! try_until 10 ended; then
  focus_window
  xdotool key ctrl+q
  wait_until "the application to end after Ctrl+Q" 20 ended
fi
wait "$APP_PID" || true
APP_PID=""
QUIT_NS="$(date +%s%N)"
echo "quit: ended $(((QUIT_NS - ANSWERED_NS) / 1000000)) ms after the key was answered"

# Everything the walk left in the folders is still a pipe, a file or a folder: nothing hung on
# them, and a pipe in our place was never taken for a file of ours.
for p in "$A/EffectPresets/Classic/Hostile.pre" "$A/RemindNotifications/piped.brivNotification"; do
  [ ! -e "$p" ] || [ -p "$p" ] || fail "$p is no longer a pipe"
done
echo "PASS: hostile folders"
