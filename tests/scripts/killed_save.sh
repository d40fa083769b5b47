#!/usr/bin/env bash
# An unattended run killed (kill -9) while it writes its picture beside the user's files, then one
# more start of the program: that start removes the hidden temporary the killed save left beside
# the user's file, and changes nothing else in the user's folder (their files, a hidden file, a
# link, a file under the same prefix that no save of ours made).
#   killed_save.sh <program> [tries]
set -uo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
tries="${2:-5}"
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
records="$XDG_CONFIG_HOME/Tarnishworks/Pending writes"

python3 "$here/make_test_png.py" "$work/small.png" 96 64 || exit 1
# A photo large enough that writing its result takes a while (12 MP), made quickly.
python3 - "$work/big.png" 4000 3000 << 'PY' || exit 1
import struct, sys, zlib
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
base = bytes((i * 7 + (i // 3) * 13) & 255 for i in range(w * 3 + 768))
raw = b"".join(b"\0" + base[(y % 256) * 3:(y % 256) * 3 + w * 3] for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
PY

# The first start installs the factory presets; the killed run is a later one.
if ! "$program" -r "$work/small.png,$work/first.png" > "$work/first.log" 2>&1; then
    echo "the first run failed"
    cat "$work/first.log"
    exit 1
fi

# The user's folder, with a picture of the output's name already there (the run writes a numbered
# name beside it).
pictures="$work/Pictures"
mkdir -p "$pictures/Album" "$work/elsewhere"
echo "the user's earlier result" > "$pictures/out.png"
echo "notes" > "$pictures/notes.txt"
echo "hidden" > "$pictures/.hidden"
echo "not ours" > "$pictures/.~tw-partial-1-1-00000001.png"
echo "nor this" > "$pictures/Album/.~tw-partial-1-2-00000002.png"
echo "photo" > "$work/elsewhere/photo.jpg"
ln -s ../elsewhere/photo.jpg "$pictures/link.jpg"

listing() {
    (cd "$pictures" && find . -mindepth 1 -printf '%p %y %l\n' | sort
     find . -type f -print0 | sort -z | xargs -0 sha256sum)
}

temp=""
for try in $(seq 1 "$tries"); do
    "$program" -r "$work/big.png,$pictures/out.png" > "$work/killed.log" 2>&1 &
    pid=$!
    # Waits for the save's temporary to appear (bounded, so that a run that never gets there
    # fails the check instead of hanging it), then kills the run on the spot.
    started=$SECONDS
    while kill -0 "$pid" 2>/dev/null; do
        temp="$(find "$pictures" -maxdepth 1 -name ".~tw-partial-$pid-*" -print -quit)"
        [ -n "$temp" ] && break
        if [ $((SECONDS - started)) -gt 300 ]; then
            echo "try $try: the run never began to write its picture"
            kill -9 "$pid"
            wait "$pid" 2>/dev/null
            exit 1
        fi
        # A short pause: looking without one keeps a core busy that the run needs.
        sleep 0.01
    done
    if [ -n "$temp" ]; then
        kill -9 "$pid"
        wait "$pid" 2>/dev/null
        break
    fi
    # The run ended before it was seen writing: its result is one more picture of the user's.
    wait "$pid" 2>/dev/null
    echo "try $try: the run finished before its save was seen; again"
done
if [ -z "$temp" ] || [ ! -f "$temp" ]; then
    echo "no save was caught part-way in $tries tries"
    exit 1
fi
if ! grep -rqF "$temp" "$records"; then
    echo "the killed save left no record of $temp"
    ls -la "$records"
    exit 1
fi
echo "killed $pid while it wrote $(basename "$temp") ($(stat -c %s "$temp") bytes)"

before="$(listing | grep -vF "$(basename "$temp")")"
mkdir -p "$work/other"
if ! "$program" -r "$work/small.png,$work/other/out.png" > "$work/next.log" 2>&1; then
    echo "the next start failed"
    cat "$work/next.log"
    exit 1
fi

status=0
if [ -e "$temp" ] || [ -L "$temp" ]; then
    echo "the next start left $temp"
    status=1
fi
after="$(listing)"
if [ "$after" != "$before" ]; then
    echo "the next start changed the user's folder:"
    diff <(echo "$before") <(echo "$after")
    status=1
fi
left="$(find "$records" -type f | wc -l)"
if [ "$left" != 0 ]; then
    echo "$left records left"
    status=1
fi
[ "$status" = 0 ] && echo "the next start removed the temporary and nothing else"
exit "$status"
