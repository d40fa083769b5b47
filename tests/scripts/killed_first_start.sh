#!/usr/bin/env bash
# A first start killed at some moment (before, during or after the factory presets are
# installed, picked at random by the number of preset files on disk), then one more start:
# afterwards every factory preset must be in place, exactly as after an uninterrupted first start,
# and no temporary file may be left.
#   killed_first_start.sh <program> [kills]
set -uo pipefail
program="$1"
kills="${2:-20}"
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${DISPLAY:-}" ]; then
    echo "needs a display (run under xvfb-run)"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_test_png.py" "$work/in.png" 48 32 || exit 1

presets_of() { (cd "$1/Tarnishworks/EffectPresets" 2>/dev/null && find . -type f | sort); }
count_presets() { find "$1/Tarnishworks/EffectPresets" -type f 2>/dev/null | wc -l; }

# The reference: one uninterrupted first start.
export XDG_CONFIG_HOME="$work/reference" HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
timeout 300 "$program" -r "$work/in.png,$work/ref.png" > "$work/ref.log" 2>&1 || { cat "$work/ref.log"; exit 1; }
presets_of "$XDG_CONFIG_HOME" > "$work/expected.txt"
total="$(wc -l < "$work/expected.txt")"
if [ "$total" -lt 100 ]; then
    echo "the reference start installed only $total preset files"
    exit 1
fi

status=0
for k in $(seq 1 "$kills"); do
    export XDG_CONFIG_HOME="$work/config$k"
    mkdir -p "$XDG_CONFIG_HOME"
    target=$((RANDOM % (total + 1)))
    "$program" > "$work/first$k.log" 2>&1 &
    pid=$!
    # Wait for the chosen moment: the program's own progress, not a time (bounded, so that a
    # start that never gets there fails the check instead of hanging it).
    started=$SECONDS
    while kill -0 "$pid" 2>/dev/null && [ "$(count_presets "$XDG_CONFIG_HOME")" -lt "$target" ]; do
        if [ $((SECONDS - started)) -gt 120 ]; then
            echo "kill $k: the first start never reached $target preset files"
            status=1
            break
        fi
        # A short pause: counting without one keeps a core busy that the starting program needs.
        sleep 0.01
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    at="$(count_presets "$XDG_CONFIG_HOME")"

    if ! timeout 300 "$program" -r "$work/in.png,$work/out$k.png" > "$work/second$k.log" 2>&1; then
        echo "kill $k (at $at files): the next start failed"
        cat "$work/second$k.log"
        status=1
        continue
    fi
    if ! presets_of "$XDG_CONFIG_HOME" | cmp -s - "$work/expected.txt"; then
        echo "kill $k (at $at files): presets differ after the next start"
        presets_of "$XDG_CONFIG_HOME" | diff - "$work/expected.txt" | head
        status=1
    fi
    left="$(find "$XDG_CONFIG_HOME" "$work" -maxdepth 99 -type f \( -name '.~tw-partial-*' -o -name '*_temp*' -o -path "$XDG_CONFIG_HOME/Tarnishworks/*.tmp" \) | wc -l)"
    if [ "$left" != 0 ]; then
        echo "kill $k (at $at files): temporary files left:"
        find "$XDG_CONFIG_HOME" "$work" -type f \( -name '.~tw-partial-*' -o -name '*_temp*' -o -path "$XDG_CONFIG_HOME/Tarnishworks/*.tmp" \)
        status=1
    fi
    echo "kill $k at $at of $total preset files: $( [ "$status" = 0 ] && echo ok || echo FAILED so far)"
done
exit "$status"
