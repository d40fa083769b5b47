#!/usr/bin/env bash
# Sets up a fresh machine, builds Tarnishworks with its tests and benchmarks and runs every test
# under Xvfb, with the user folders, the runtime folder and the temporary folder pointed at a
# private folder. Both stages (the unit tests, then the walkthroughs) always run; the command
# fails when either failed, when either ran no test, or when the tests left anything behind in
# the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Tests and benchmarks on whatever an earlier configure (./scripts/run.sh turns both off) left in
# the cache; arguments given here still come last and win.
./scripts/build.sh -DTW_BUILD_TESTS=ON -DTW_BUILD_BENCH=ON "$@"

TMP_HOME="$(mktemp -d)"
trap 'rm -rf "$TMP_HOME"' EXIT
export HOME="$TMP_HOME/home"
export XDG_CONFIG_HOME="$TMP_HOME/home/.config"
export XDG_RUNTIME_DIR="$TMP_HOME/run"
export TMPDIR="$TMP_HOME/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"

# -noreset: by default the X server resets whenever its last client leaves. Test programs come and
# go by the hundred, and one that connects while the server resets has its connection dropped
# mid-handshake: it fails to open the display or is killed by SIGPIPE at its first window.
XVFB_ARGS="-screen 0 1920x1080x24 -noreset"

cd "${TW_BUILD_DIR:-build}"
units=0
walks=0
# A test that fails is run once more before the run fails: a process killed from outside its own
# code is told apart from a test that fails every time, which still fails the run. The retry is in
# the output.
xvfb-run -a -s "$XVFB_ARGS" \
  ctest --output-on-failure --no-tests=error -j "${TW_JOBS:-$(nproc)}" --timeout 600 -E '^ui_' \
  --repeat until-pass:2 || units=$?
leftovers="$(find "$TMPDIR" -mindepth 1 -maxdepth 1 | sort)"
# A walk ended at its time-out is killed before it can clean up, so what the walkthroughs leave
# is only reported: they get a temporary folder of their own.
export TMPDIR="$TMP_HOME/tmp-walks"
mkdir -p "$TMPDIR"
# The outside-driven walkthroughs, one at a time on a quiet machine. Each drives a real window
# through timings of the desktop (double-click intervals, slides); a walk that loses such a race
# is run again, up to three times, and the test fails only when every run failed.
xvfb-run -a -s "$XVFB_ARGS" \
  ctest --output-on-failure --no-tests=error --timeout 600 -R '^ui_' --repeat until-pass:3 || walks=$?
walk_leftovers="$(find "$TMPDIR" -mindepth 1 -maxdepth 1 | sort)"

echo "==== unit tests: $([ "$units" = 0 ] && echo passed || echo "FAILED ($units)")"
echo "==== walkthroughs: $([ "$walks" = 0 ] && echo passed || echo "FAILED ($walks)")"
if [ -n "$leftovers" ]; then
  echo "==== FAILED: left in the temporary folder by the unit tests:"
  echo "$leftovers"
fi
if [ -n "$walk_leftovers" ]; then
  echo "==== left in the temporary folder by walkthroughs ended at their time-out:"
  echo "$walk_leftovers"
fi
[ "$units" = 0 ] && [ "$walks" = 0 ] && [ -z "$leftovers" ]
