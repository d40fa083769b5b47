#!/usr/bin/env bash
# An unattended run started where there is no display at all (over ssh, from a batch job): with
# DISPLAY unset it must do its work and end with 0 for a JPEG, a PNG and a TIFF result, each a
# complete image of the photo's size. A start that would open the window says in one line why it
# cannot and ends with an error instead of crashing.
#   headless_unattended_run.sh <program>
set -uo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
python3 "$here/make_test_png.py" "$work/in.png" 96 64 || exit 1
cd "$work"

status=0
for out in out.jpg out.png out.tif; do
    env -u DISPLAY timeout 120 "$program" -r "in.png,$out" > "$work/log" 2>&1
    rc=$?
    if [ "$rc" != 0 ]; then
        echo "$out: the run ended with $rc"
        cat "$work/log"
        status=1
        continue
    fi
    # The size as the file's own header gives it (JPEG SOF, PNG IHDR, TIFF tags).
    size="$(python3 - "$work/$out" << 'EOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
if d[:8] == b"\x89PNG\r\n\x1a\n":
    print("%dx%d" % struct.unpack(">II", d[16:24]))
elif d[:2] == b"\xff\xd8" and d[-2:] == b"\xff\xd9":
    i = 2
    while i + 9 < len(d):
        marker, length = d[i + 1], struct.unpack(">H", d[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", d[i + 5:i + 9])
            print("%dx%d" % (w, h))
            break
        i += 2 + length
elif d[:4] in (b"II*\x00", b"MM\x00*"):
    e = "<" if d[:2] == b"II" else ">"
    (ifd,) = struct.unpack(e + "I", d[4:8])
    (n,) = struct.unpack(e + "H", d[ifd:ifd + 2])
    tags = {}
    for k in range(n):
        tag, kind, count = struct.unpack(e + "HHI", d[ifd + 2 + 12 * k:ifd + 10 + 12 * k])
        raw = d[ifd + 10 + 12 * k:ifd + 14 + 12 * k]
        tags[tag] = struct.unpack(e + ("H" if kind == 3 else "I"), raw[:2] if kind == 3 else raw)[0]
    print("%dx%d" % (tags.get(256, 0), tags.get(257, 0)))
EOF
)"
    if [ "$size" != "96x64" ]; then
        echo "$out: expected a 96x64 image, found '${size}' ($(wc -c < "$work/$out" 2> /dev/null) bytes)"
        status=1
    fi
done

# Only the window needs a screen: without one the program says so and ends with an error.
env -u DISPLAY timeout 60 "$program" in.png > "$work/log" 2>&1
rc=$?
if [ "$rc" = 0 ] || [ "$rc" -ge 124 ] || [ "$(wc -l < "$work/log")" != 1 ] || ! grep -q "display" "$work/log"; then
    echo "a start with the window but no display ended with $rc, saying:"
    cat "$work/log"
    status=1
fi
[ "$status" = 0 ] && echo "unattended runs without a display: JPEG, PNG and TIFF written"
exit "$status"
