#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (ASan + UBSan) in ./build-fuzz and
# runs each from its corpus for SECONDS (default 60). A finding fails the run;
# its input is copied into the target's corpus, where the replay tests of
# every build keep checking it once it is fixed.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# With TK_FUZZ_DEADLINE (seconds since the epoch, as `date +%s`) each target
# runs for less than SECONDS where that is needed for all of them to end by
# then, but never less than MIN_SECONDS.
source "$(dirname "$0")/common.sh"

seconds="${1:-60}"
shift || true
install_missing
install_fuzz_tools

BUILD_DIR="$ROOT/build-fuzz"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE
fi
build_start=$SECONDS
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target tk_fuzzers
echo "== fuzz build took $(( SECONDS - build_start ))s"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$ROOT"/tests/fuzz/fuzz_*.cpp; do
    t="$(basename "$f" .cpp)"; targets+=("${t#fuzz_}")
  done
fi

# libFuzzer's own start (corpus loading) and end per target, on a slow machine.
OVERHEAD_SECONDS=10
MIN_SECONDS=10
if [ -n "${TK_FUZZ_DEADLINE:-}" ]; then
  left=$(( TK_FUZZ_DEADLINE - $(date +%s) ))
  fits=$(( left / ${#targets[@]} - OVERHEAD_SECONDS ))
  if [ "$fits" -lt "$seconds" ]; then
    seconds=$(( fits > MIN_SECONDS ? fits : MIN_SECONDS ))
    echo "== ${left}s left before the deadline for ${#targets[@]} targets: ${seconds}s each"
    [ "$fits" -lt "$MIN_SECONDS" ] && echo "warning: fuzzing for ${MIN_SECONDS}s each passes the deadline" >&2
  fi
fi

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LC_ALL=C.UTF-8 TZ=UTC
work="$BUILD_DIR/fuzz-work"
failed=()
summary=()
for t in "${targets[@]}"; do
  bin="$BUILD_DIR/bin/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz_$t was not built (does clang support -fsanitize=fuzzer?)" >&2; exit 1; }
  corpus="$ROOT/tests/fuzz/corpus/$t"
  rm -rf "$work/$t" && mkdir -p "$work/$t/new" "$work/$t/findings"
  echo "== fuzz_$t for ${seconds}s"
  # New inputs go to a scratch folder; the corpus in the tree only grows by findings.
  if "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$work/$t/findings/" \
       "$work/$t/new" "$corpus" > "$work/$t/log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$t")
    for finding in "$work/$t/findings"/*; do
      [ -f "$finding" ] || continue
      cp "$finding" "$corpus/regression-$(basename "$finding")"
      echo "finding kept as tests/fuzz/corpus/$t/regression-$(basename "$finding")"
    done
    grep -E 'ERROR|fuzz property failed|SUMMARY' "$work/$t/log" | head -5
  fi
  runs="$(grep -E '^stat::number_of_executed_units' "$work/$t/log" | awk '{print $2}' | tail -1)"
  summary+=("fuzz_$t: ${runs:-?} executions in ${seconds}s, $status")
done

echo "== fuzz summary"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (logs in $work)" >&2
  exit 1
fi
