#!/usr/bin/env bash
# Times the potrace program (Debian: potrace, the same library as libpotrace) tracing a PBM bitmap
# with its defaults (turdsize 2, alphamax 1) into an SVG that is thrown away. Prints
# "potrace_trace milliseconds" for each of RUNS runs; the time includes starting the program,
# reading the PBM and writing the SVG. Prints nothing without the program.
set -euo pipefail
BITMAP="$1" RUNS="${2:-3}"
command -v potrace > /dev/null || exit 0
for _ in $(seq "$RUNS"); do
  t0=$(date +%s%N)
  potrace --svg --turdsize 2 --alphamax 1 --output /dev/null "$BITMAP"
  t1=$(date +%s%N)
  echo "potrace_trace $(( (t1 - t0) / 1000000 ))"
done
