#!/usr/bin/env bash
# The rooms of src/ in their order, lowest first: a file includes headers of its own room and of
# lower rooms only, and a room's library links only lower rooms' libraries. The program's entry,
# src/main.cpp, stands above them all. No X server needed.
# Usage: test_layering.sh [anything]   (the suites' loop passes the executable; it is not needed)
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
rooms=(record save settings desktop app widgets forms)

level() {
    local i
    for i in "${!rooms[@]}"; do
        [ "${rooms[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

failed=0
complain() {
    echo "FAIL: $*" >&2
    failed=1
}

cd "$SOURCE_DIR/src"
for dir in */; do
    dir=${dir%/}
    [ "$(level "$dir")" -ge 0 ] || complain "src/$dir/ has no place in the order (${rooms[*]}): add it to tests/tools/test_layering.sh and CONTRIBUTING.md"
done

checked=0
while IFS= read -r -d '' file; do
    room=${file%%/*}
    own=$(level "$room")
    # Quoted includes of sources, and the headers a form layout names for its custom controls.
    while IFS= read -r header; do
        used=$(level "${header%%/*}")
        if [ "$used" -gt "$own" ]; then
            complain "src/$file includes $header, but $room/ stands below ${header%%/*}/"
        fi
    done < <(sed -n -E -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' \
        -e 's/^[[:space:]]*<header>([^<]+)<\/header>.*/\1/p' "$file")
    checked=$((checked + 1))
done < <(find . -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' -o -name '*.ui' \) -printf '%P\0')
[ "$checked" -gt 50 ] || complain "only $checked files found under src/"

for room in "${rooms[@]}"; do
    own=$(level "$room")
    for target in $(grep -oE 'veldanox_[a-z]+' "$room/CMakeLists.txt" | sort -u); do
        used=$(level "${target#veldanox_}")
        [ "$used" -le "$own" ] || complain "src/$room/CMakeLists.txt uses $target, but $room/ stands below ${target#veldanox_}/"
    done
done

[ "$failed" = 0 ] && echo "PASS: $checked files keep to the order ${rooms[*]}"
exit "$failed"
