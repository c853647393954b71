#!/usr/bin/env bash
# Runs the libFuzzer targets built in a build folder.
#   run.sh replay BUILD          every target once over its saved seeds
#   run.sh fuzz BUILD SECONDS    every target for SECONDS, JOBS of them at a time
#   run.sh short BUILD SECONDS   every target, JOBS at a time, all of them
#                                within about SECONDS (make test: a change
#                                that breaks a target's property fails there)
# Seeds live in tests/fuzz/<target>/. Fuzzing keeps what it learns in
# BUILD/corpus/<target>/ and writes inputs that fail to BUILD/findings/<target>/;
# copy a finding into tests/fuzz/<target>/ once it is fixed, so it stays fixed.
set -euo pipefail

mode=${1:?replay or fuzz}
build=$(cd "${2:?build folder}" && pwd)
seconds=${3:-60}
jobs=${JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)

targets=()
for t in "$build"/*_fuzzer; do [ -x "$t" ] && targets+=("$(basename "$t")"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build" >&2; exit 1; }

# A failed check or a sanitizer report stops the target with an error.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

case "$mode" in
replay)
  failed=0
  for t in "${targets[@]}"; do
    log="$build/replay-$t.log"
    if "$build/$t" -runs=0 "$here/$t" >"$log" 2>&1; then
      echo "fuzz replay $t: ok"
    else
      echo "fuzz replay $t: FAILED (log: $log)"
      tail -n 30 "$log"
      failed=$((failed + 1))
    fi
  done
  echo "$(( ${#targets[@]} - failed )) passed, $failed failed"
  [ "$failed" -eq 0 ]
  ;;
short)
  # As many rounds as the targets need at JOBS a time, SECONDS shared among
  # them; at least two seconds each, what a broken property needs to show.
  rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
  each=$(( seconds / rounds ))
  [ "$each" -ge 2 ] || each=2
  exec "$0" fuzz "$build" "$each"
  ;;
fuzz)
  run_one() {
    local t=$1 build=$2 here=$3 seconds=$4
    mkdir -p "$build/corpus/$t" "$build/findings/$t"
    if "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -artifact_prefix="$build/findings/$t/" -print_final_stats=1 \
      "$build/corpus/$t" "$here/$t" >"$build/fuzz-$t.log" 2>&1; then
      echo "fuzz $t: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz-$t.log" | cut -d' ' -f2) runs, nothing found"
    else
      echo "fuzz $t: FOUND something (log: $build/fuzz-$t.log, inputs in $build/findings/$t/)"
      return 1
    fi
  }
  export -f run_one
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$build" "$here" "$seconds"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
