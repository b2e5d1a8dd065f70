#!/usr/bin/env bash
# A save file dragged from another program and dropped onto the main window is chosen as the
# open dialog would choose it: the status bar shows the whole path as its tool tip, and 検索開始
# then searches that file.
# Usage: test_drop.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$(dirname "$1")" && pwd)
SOURCE="$BUILD/tests/drag_source"
[ -x "$SOURCE" ] || { echo "FATAL: no $SOURCE; build the tests first" >&2; exit 1; }
x_setup "$1"

# Zeros hold a candidate for the fields' first "0 / 0" at every offset.
SAVE="$X_WORK/ドロップ/data1.dat"
mkdir -p "$(dirname "$SAVE")"
head -c 4096 /dev/zero >"$SAVE"
cp "$SAVE" "$X_WORK/original.dat"

x_start_main

"$SOURCE" "$SAVE" >"$X_WORK/drag.log" 2>&1 &
drag=$!
X_PIDS+=($drag)
source_window=$(x_window "$drag" 'drag source')
log "drag the file from another program onto the main window"
read -r mx my < <(x_client_pos "$main")
read -r sx sy < <(x_client_pos "$source_window")
x_activate "$source_window"
# The press starts the drag; the moves go on once the drag holds the pointer, and the button is let
# go once the main window has said it takes the file.
xdotool mousemove $((sx + 80)) $((sy + 60)) sleep 0.3 mousedown 1
x_until "the drag to start" grep -qx dragging "$X_WORK/drag.log"
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((sx + 80 + (mx + 120 - sx - 80) * step / 8)) $((sy + 60 + (my + 60 - sy - 60) * step / 8)) sleep 0.25
done
x_until "the main window to take the drag" grep -qx accepted "$X_WORK/drag.log"
xdotool mouseup 1
x_wait_exit "$drag" code
[ "$code" = 0 ] || fail "the main window did not take the dropped file (drag source ended with $code)"

log "the status bar's tool tip shows the whole path"
read -r mx my < <(x_client_pos "$main")
height=$(xwininfo -id "$main" | awk '/^ *Height:/ {print $NF}')
before=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)
x_activate "$main"
xdotool mousemove $((mx + 60)) $((my + height - 30)) sleep 0.3
for step in 1 2 3 4 5; do xdotool mousemove $((mx + 100 + step)) $((my + height - 9)) sleep 0.1; done
x_until "the status bar's tool tip" sh -c "[ \$(xdotool search --onlyvisible --pid $app 2>/dev/null | wc -l) -gt $before ]"
xdotool mousemove $((mx + 120)) $((my + 40))

log "検索開始 searches the dropped file"
x_key "$main" Return # Start has the focus
edit=$(x_window "$app" "$EDIT")
x_abort_run "$edit" "$SAVE" "$X_WORK/original.dat"
kill "$app"
log "PASS"
