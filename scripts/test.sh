#!/usr/bin/env bash
# Sets up a fresh machine, builds Tarnishworks with its tests and runs every test under Xvfb,
# with the user folders pointed at a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh "$@"

TMP_HOME="$(mktemp -d)"
trap 'rm -rf "$TMP_HOME"' EXIT
export HOME="$TMP_HOME"
export XDG_CONFIG_HOME="$TMP_HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"

cd "${TW_BUILD_DIR:-build}"
# A test that fails is run once more before the run fails: a process killed from outside its own
# code (once, a SIGPIPE at a test's first line, with every other test of the run passing) is told
# apart from a test that fails every time, which still fails the run. The retry is in the output.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure -j "${TW_JOBS:-$(nproc)}" --timeout 600 -E '^ui_' --repeat until-pass:2
# The outside-driven walkthroughs, one at a time on a quiet machine. Each drives a real window
# through timings of the desktop (double-click intervals, slides); a walk that loses such a race
# is run again, up to three times, and the test fails only when every run failed.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure --timeout 600 -R '^ui_' --repeat until-pass:3
