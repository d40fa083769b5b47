# Shared by the shell peers: sourced after RUNS is set.

# Runs a command RUNS times, printing "name milliseconds" for each run (start of the program
# included, output discarded).
timed() {
  local name="$1"
  shift
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    "$@" > /dev/null
    t1=$(date +%s%N)
    us=$(( (t1 - t0) / 1000 ))
    printf '%s %d.%03d\n' "$name" $(( us / 1000 )) $(( us % 1000 ))
  done
}

# IM: the ImageMagick command (7's "magick" or 6's "convert"), empty when none is installed; a
# "convert" that is not ImageMagick's does not count.
IM=""
for candidate in magick convert-im6.q16 convert; do
  if command -v "$candidate" > /dev/null && "$(command -v "$candidate")" -version 2> /dev/null | grep -q ImageMagick; then
    IM="$(command -v "$candidate")"
    break
  fi
done
