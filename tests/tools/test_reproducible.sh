#!/usr/bin/env bash
# The same sources give the same .deb wherever they are built: scripts/package in a folder of
# another name and depth than test_package's gives the .deb that test_package left, byte for byte.
# No X server needed.
# Usage: test_reproducible.sh path/to/veldanox-edit   (test_package ran first: a ctest fixture)
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
REFERENCE=$(cd "$(dirname "$1")" && pwd)/package-reference
debs=("$REFERENCE"/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no .deb of test_package in $REFERENCE (run test_package first)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/veldanox-again.XXXXXX")
trap 'rm -rf "$work"' EXIT
folder="$work/another/and/deeper/build"
echo "scripts/package in $folder"
if ! JOBS=${JOBS:-$("$SOURCE/scripts/jobs")} "$SOURCE/scripts/package" "$folder" >"$work/package.log" 2>&1; then
    tail -n 30 "$work/package.log" >&2
    echo "FAIL: scripts/package failed" >&2
    exit 1
fi
again="$folder/$(basename "${debs[0]}")"
if ! cmp "${debs[0]}" "$again"; then
    # Where they differ, file by file.
    for deb in "${debs[0]}" "$again"; do
        mkdir -p "$deb.x" && dpkg-deb -R "$deb" "$deb.x"
    done
    diff -r "${debs[0]}.x" "$again.x" >&2 || true
    rm -rf "${debs[0]}.x"
    echo "FAIL: a build in another folder gives another package" >&2
    exit 1
fi
echo "PASS: the same $(basename "$again")"
