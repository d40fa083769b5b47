#!/usr/bin/env bash
# Many unattended runs started together, all writing to one output name that already exists:
# every run must end with its own complete file under its own numbered name, and none of them
# may leave a temporary file behind. At most TW_JOBS of them (all cores when unset, never fewer
# than 2, so that runs still race for the names) run at one time: each starts a handful of threads,
# and 48 at once on a small machine that runs other tests beside them is hundreds of threads.
#   parallel_unattended_runs.sh <program> [runs]
set -uo pipefail
program="$1"
runs="${2:-48}"
at_once="${TW_JOBS:-$(nproc)}"
[ "$at_once" -ge 2 ] 2>/dev/null || at_once=2
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${DISPLAY:-}" ]; then
    echo "needs a display (run under xvfb-run)"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$work/out"
python3 "$here/make_test_png.py" "$work/in.png" 96 64 || exit 1
echo "an older result" > "$work/out/result.png"

# Each run leaves its exit status in a file: `wait -n`, which makes room for the next run, takes
# the status of the run it waited for with it.
for i in $(seq 1 "$runs"); do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
        wait -n
    done
    (
        timeout 300 "$program" -r "$work/in.png,$work/out/result.png" > "$work/log.$i" 2>&1
        echo $? > "$work/status.$i"
    ) &
done
wait
failed=0
for i in $(seq 1 "$runs"); do
    if [ "$(cat "$work/status.$i" 2>/dev/null)" != 0 ]; then
        echo "run $i failed (exit status $(cat "$work/status.$i" 2>/dev/null)):"
        cat "$work/log.$i"
        failed=1
    fi
done
[ "$failed" = 0 ] || exit 1

status=0
if [ "$(cat "$work/out/result.png")" != "an older result" ]; then
    echo "the existing file was replaced"
    status=1
fi
results=()
for n in $(seq 1 "$runs"); do
    results+=("$work/out/result ($n).png")
done
for f in "${results[@]}"; do
    [ -f "$f" ] || { echo "missing: $(basename "$f")"; status=1; }
done
python3 "$here/check_png.py" "${results[@]}" || status=1
count="$(find "$work/out" -type f | wc -l)"
if [ "$count" != "$((runs + 1))" ]; then
    echo "expected $((runs + 1)) files in the output folder, found $count:"
    ls -la "$work/out"
    status=1
fi
leftovers="$(find "$XDG_CONFIG_HOME" -type f \( -name '.~tw-partial-*' -o -name '*_temp*' -o -name '*.tmp' \) | wc -l)"
if [ "$leftovers" != 0 ]; then
    echo "temporary files left in the application folder:"
    find "$XDG_CONFIG_HOME" -type f \( -name '.~tw-partial-*' -o -name '*_temp*' -o -name '*.tmp' \)
    status=1
fi
[ "$status" = 0 ] && echo "$runs runs, $at_once at a time: $runs distinct complete files"
exit "$status"
