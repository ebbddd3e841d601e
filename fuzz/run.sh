#!/bin/bash
# Builds the libFuzzer targets of the two loopback request readers with clang
# (address and undefined-behaviour sanitizers on) and runs each for a bounded
# time. The seed corpus in fuzz/corpus is copied, never written to; findings
# land in <build>/findings.
#
#   fuzz/run.sh [seconds per target]   (default 60; BUILD_DIR to choose the folder)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${BUILD_DIR:-$source_dir/build-fuzz}

command -v clang++ > /dev/null || { echo "clang++ not found: apt-get install clang" >&2; exit 1; }
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILLANE_FUZZ=ON -DQUILLANE_BUILD_TESTS=OFF > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target bridge_request_fuzzer callback_request_fuzzer -j"$(nproc)"

mkdir -p "$build/findings"
status=0
for target in bridge_request_fuzzer callback_request_fuzzer; do
  name=${target%_fuzzer}
  work="$build/corpus/$name"
  mkdir -p "$work"
  cp -n "$source_dir/fuzz/corpus/$name/"* "$work/" 2>/dev/null || true
  log="$build/$name.log"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "$work" > "$log" 2>&1; then
    status=1
    echo "   FINDING (see $log and $build/findings)"
    grep -E "ERROR|SUMMARY|deadly signal" "$log" | head -5 || true
  fi
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | awk '{print $2}')
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  echo "   executions: ${runs:-?}  ${cov}  corpus files: $(ls "$work" | wc -l)  findings: $(ls "$build/findings" | grep -c "^$name-" || true)"
done
exit $status
