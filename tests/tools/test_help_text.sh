#!/usr/bin/env bash
# The help document in the words of each system: the one the build put beside the program speaks
# of Linux only, the Windows one (written from the same source the way the Windows build writes it)
# and the zip's README.txt of Windows only. No X server needed.
# Usage: test_help_text.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$(dirname "$1")" && pwd)
source "$SOURCE_DIR/tests/tools/system_words.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for system in linux windows; do
    cmake -DIN="$SOURCE_DIR/resources/help/veldanox-edit.HLP" -DOUT="$work/$system.HLP" -DSYSTEM="$system" \
        -P "$SOURCE_DIR/cmake/system_text.cmake"
done
cmp -s "$BUILD/veldanox-edit.HLP" "$work/linux.HLP" || { echo "FAIL: the build's help document is not the Linux one" >&2; exit 1; }
check_words linux "$BUILD/veldanox-edit.HLP"
check_words windows "$work/windows.HLP" "$SOURCE_DIR/resources/windows/README.txt"
grep -qF veldanox-edit.html "$SOURCE_DIR/resources/windows/README.txt" || { echo "FAIL: README.txt never names veldanox-edit.html" >&2; exit 1; }

# Both systems' words come from one source: each marked block stays for its system alone.
printf 'a<!--linux-->L<!--/linux-->b<!--windows-->W1<!--/windows-->c<!--windows-->W2<!--/windows-->\n' >"$work/marked"
for system in linux windows; do
    cmake -DIN="$work/marked" -DOUT="$work/marked.$system" -DSYSTEM="$system" -P "$SOURCE_DIR/cmake/system_text.cmake"
done
[ "$(cat "$work/marked.linux")" = aLbc ] || { echo "FAIL: linux kept '$(cat "$work/marked.linux")'" >&2; exit 1; }
[ "$(cat "$work/marked.windows")" = abW1cW2 ] || { echo "FAIL: windows kept '$(cat "$work/marked.windows")'" >&2; exit 1; }
for broken in 'a<!--linux-->L' 'a<!--/windows-->b'; do
    printf '%s\n' "$broken" >"$work/broken"
    if cmake -DIN="$work/broken" -DOUT="$work/out" -DSYSTEM=linux -P "$SOURCE_DIR/cmake/system_text.cmake" 2>/dev/null; then
        echo "FAIL: an unclosed or stray marker passed: $broken" >&2
        exit 1
    fi
done
echo "PASS: each system's help and README speak of it alone"
