#!/usr/bin/env bash
# The window on a virtual screen, as scripts/run.sh starts it without a display, ended by Ctrl+C
# (SIGINT to its process group, as a terminal sends it): at once, while Xvfb is still starting
# (before the program is started), and once the program has become the running instance. Each
# time it must end, and leave no socket, no folder of xvfb-run's and no process of its own behind.
#   interrupted_virtual_screen_run.sh <program>
set -uo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
runner="$here/../../scripts/run-on-virtual-screen.sh"

for tool in xvfb-run Xvfb setsid; do
    if ! command -v "$tool" > /dev/null; then
        echo "needs $tool"
        exit 77
    fi
done

work="$(mktemp -d)"
# Only this shell cleans up: a child forked for the run and interrupted before it starts the
# script would run this trap too.
trap '[ "$BASHPID" = "$$" ] && rm -rf "$work"' EXIT
python3 "$here/make_test_png.py" "$work/in.png" 96 64 || exit 1

# Processes whose environment names this run's temporary folder: what the run started.
ours() {
    grep -lsF "TMPDIR=$work/tmp" /proc/[0-9]*/environ 2> /dev/null | cut -d/ -f3 | while read -r pid; do
        [ "$pid" != "$$" ] && [ "$pid" != "$BASHPID" ] && echo "$pid"
    done
}

# Waits until the command given succeeds, while the run lives: at most LIMIT tries STEP seconds
# apart. Says what never came, with the run's output, and fails otherwise.
wait_while_running() {
    local pid="$1" limit="$2" step="$3" what="$4" waited=0
    shift 4
    until "$@"; do
        if ! kill -0 "$pid" 2> /dev/null || [ "$waited" -gt "$limit" ]; then
            echo "$what"
            cat "$work/run.log"
            return 1
        fi
        sleep "$step"
        waited=$((waited + 1))
    done
}

status=0
check_round() {
    local when="$1" ok=1
    rm -rf "${work:?}/home" "${work:?}/run" "${work:?}/tmp"
    mkdir -p "$work/home" "$work/run" "$work/tmp"
    chmod 700 "$work/run"
    # As a command started from a terminal: SIGINT not ignored (a shell without job control ignores
    # it in what it starts in the background) and a process group of its own, which Ctrl+C goes to.
    env --default-signal=INT -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
        setsid "$runner" "$program" "$work/in.png" "$work/shot.png" > "$work/run.log" 2>&1 &
    local pid=$!
    own_group() { [ "$(cut -d' ' -f5 "/proc/$pid/stat" 2> /dev/null)" = "$pid" ]; }
    xvfb_folder_made() { [ -n "$(find "$work/tmp" -maxdepth 1 -name 'xvfb-run.*')" ]; }
    wait_while_running "$pid" 6000 0.01 "$when: the run never got a process group of its own" own_group || ok=0
    if [ "$when" = "while Xvfb starts" ]; then
        # xvfb-run has made its folder and is starting Xvfb; the program is not started yet.
        wait_while_running "$pid" 12000 0.01 "$when: xvfb-run never started" xvfb_folder_made || ok=0
    elif [ "$when" = started ]; then
        # The state to wait for: the program listening as the one instance (bounded, so that a start
        # that never gets there fails instead of hanging).
        wait_while_running "$pid" 1200 0.1 "$when: the program never became the running instance" \
            test -S "$work/run/Tarnishworks.socket" || ok=0
    fi
    kill -INT -- "-$pid" 2> /dev/null
    local waited=0
    while kill -0 "$pid" 2> /dev/null && [ "$waited" -lt 600 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "$when: still running a minute after Ctrl+C"
        ok=0
    fi
    # xvfb-run runs in a session of its own: give what it started a moment to be gone from /proc.
    waited=0
    while [ -n "$(ours)" ] && [ "$waited" -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    local left
    left="$(ours)"
    if [ -n "$left" ]; then
        echo "$when: processes left after Ctrl+C:"
        for p in $left; do
            tr '\0\n' '  ' < "/proc/$p/cmdline" 2> /dev/null | cut -c1-100
            kill -TERM "$p" 2> /dev/null
        done
        ok=0
    fi
    [ "$ok" = 1 ] || kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    if [ -e "$work/run/Tarnishworks.socket" ]; then
        echo "$when: the socket was left behind"
        ok=0
    fi
    if [ -n "$(find "$work/tmp" -mindepth 1 -maxdepth 1)" ]; then
        echo "$when: left in the temporary folder:"
        find "$work/tmp" -mindepth 1 -maxdepth 1
        ok=0
    fi
    if [ "$ok" = 1 ]; then
        echo "Ctrl+C $when: ok"
    else
        status=1
    fi
}

check_round "at once"
check_round "while Xvfb starts"
check_round started
exit "$status"
