#!/usr/bin/env bash
# The benchmarks are built with the suites, run, and end with the lines their goals are read from,
# each with a figure: a benchmark that no longer builds or says nothing is caught here, not at the
# next measurement. One short pass (BENCH_QUICK=1, three rounds on X); no figure is judged, speed
# is the benchmarks' business.
# Usage: test_benchmarks.sh path/to/veldanox-edit   (the benchmarks lie in bench/ beside it)
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$(dirname "$1")" && pwd)
[ -d "$BUILD/bench" ] || { echo "FAIL: no benchmarks in $BUILD/bench (scripts/setup test installs libbenchmark-dev)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0

# Runs one of the scripts into $out/NAME.txt; its end is shown when it fails.
run() {
    local name=$1 status=0
    shift
    "$@" >"$out/$name.txt" 2>&1 || status=$?
    if [ "$status" != 0 ]; then
        tail -n 30 "$out/$name.txt" >&2
        echo "FAIL: scripts/$name ended with $status" >&2
        exit 1
    fi
}
BENCH_QUICK=1 run bench "$SOURCE_DIR/scripts/bench" "$BUILD" 1
run bench-x "$SOURCE_DIR/scripts/bench-x" "$BUILD" 3

number='[0-9]+(\.[0-9]+)?'
for line in "run/read: $number" "accept/floor: $number" 'scan way: (AVX2|SSE2|plain)' \
    "scan/memrchr 327KB by [A-Za-z0-9]+: memory $number hot $number" "hive 32000/3200 lines: $number" \
    "restore list: shown in $number ms"; do
    grep -Eq "^$line" "$out/bench.txt" || { echo "FAIL: make bench's output has no line '$line'" >&2; failed=1; }
done
for line in "run/minimal: $number \[$number, $number\]" "start-up/minimal: $number \[$number, $number\]"; do
    grep -Eq "^$line" "$out/bench-x.txt" || { echo "FAIL: make bench-x's output has no line '$line'" >&2; failed=1; }
done
if [ "$failed" != 0 ]; then
    tail -n 15 "$out/bench.txt" "$out/bench-x.txt" >&2
    exit 1
fi
echo "PASS: every benchmark runs and ends with its lines"
