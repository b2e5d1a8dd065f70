#!/usr/bin/env bash
# samples/data1.dat, data2.dat and data2-before.dat are exactly what tools/make_sample.py writes,
# with the walkthroughs' candidates (two, ten, and one narrowed) and no others (the generator
# checks that itself), which the tour relies on. No X server needed.
# Usage: test_sample.sh [path/to/veldanox-edit]   (the argument is not used)
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
# 77: skipped, as ctest is told (scripts/setup test installs python3).
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: python3 is not installed, the generator cannot run"
    exit 77
fi
python3 "$SOURCE_DIR/tools/make_sample.py" "$SOURCE_DIR/samples" --check
echo "PASS: the samples are the generator's output"
