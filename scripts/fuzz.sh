#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on unless
# TW_FUZZ_SANITIZE=OFF) into build-fuzz (or $TW_FUZZ_BUILD_DIR) and runs each one for SECONDS
# seconds (default 30; targets that share a run take their part of it) from a freshly generated
# seed corpus. Fails on any finding.
#   scripts/fuzz.sh [SECONDS] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
shift || true
BUILD_DIR="${TW_FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${TW_JOBS:-$(nproc)}"
# The generators of an instrumented build are slow; a plain build's (TW_HOST_TOOLS) serve as well,
# and its framework library is linked as it is (the fuzzers look for faults in our readers).
HOST_TOOLS="${TW_HOST_TOOLS:-}"
JUCE_LIBRARY=""
[ -n "$HOST_TOOLS" ] && JUCE_LIBRARY="$HOST_TOOLS/libtw_juce.a"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTW_FUZZ=ON -DTW_SANITIZE="${TW_FUZZ_SANITIZE:-ON}" -DTW_WERROR=OFF \
  -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTW_HOST_TOOLS="$HOST_TOOLS" -DTW_JUCE_LIBRARY="$JUCE_LIBRARY" -DTW_UNITY_BUILD="${TW_UNITY_BUILD:-ON}" \
  > "$BUILD_DIR.configure.log" 2>&1 || { cat "$BUILD_DIR.configure.log"; exit 1; }
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]/#/fuzz_}"
CORPUS="$BUILD_DIR/corpus"
python3 fuzz/make_seeds.py "$CORPUS"
# Targets that read the same records share one run's time, each running for its part of SECONDS:
# the saved-record readers' target took half of the hand-tint strokes' run rather than adding one.
declare -A SHARES=([HandTintStrokes]=2 [SavedRecordReaders]=2)
# Each target runs on one core; up to TW_JOBS of them run at once. One input that takes over 20 s
# counts as a hang. Every run goes to its end, and the script fails when any of them found a fault.
run_target() {
  local t="$1"
  local log="$BUILD_DIR/findings/$t.log"
  local seconds=$((SECONDS_EACH / ${SHARES[$t]:-1}))
  [ "$seconds" -ge 1 ] || seconds=1
  mkdir -p "$CORPUS/$t" "$BUILD_DIR/findings/$t"
  if ! "$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -artifact_prefix="$BUILD_DIR/findings/$t/" "$CORPUS/$t" > "$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$t found a fault; see $BUILD_DIR/findings/$t"
    return 1
  fi
  echo "== fuzz_$t for ${seconds} s: $(tail -n 1 "$log")"
}
pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
  run_target "$t" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
