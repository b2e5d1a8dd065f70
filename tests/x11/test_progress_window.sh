#!/usr/bin/env bash
# The progress window on a real desktop, with the program in an English locale: it comes up
# active with 中止 focused (Return stops the run), its caption offers no minimise or maximise box,
# a minimise brings it straight back, and closing the main window during the run does nothing.
# The save is read from a slow disk (an LD_PRELOAD shim), so the run lasts while we look.
# Usage: test_progress_window.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"
x_slow_read_shim

# Controls by their layout positions; the main window's lie below its menu bar.
MAIN_START=(121 87)
PROGRESS_CANCEL=(125 100)
EDIT_ABORT=(286 138)

# Starts a run on $1 and prints the progress window's id once it is on the screen.
start_run() {
    main_click "$main" "${MAIN_START[@]}"
    x_window "$app" "$PROGRESS" 0.05
}

# Answers the outcome message after taking its picture into $1 (a box's text cannot be read back
# on this platform; each outcome's message has a width and picture of its own).
answer_outcome() { x_dismiss "$app" "$OUTCOME" "$1"; }

# Whether the outcome picture $1 shows the same message as the aborted run's picture: caption,
# icon and text, above the OK button, which the mouse may be over.
is_aborted() {
    convert "$X_WORK/aborted.png" -crop x60+0+0 +repage "$X_WORK/message-aborted.png"
    convert "$1" -crop x60+0+0 +repage "$X_WORK/message.png"
    [ "$(compare -metric AE "$X_WORK/message-aborted.png" "$X_WORK/message.png" null: 2>&1 || true)" = 0 ]
}

mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Only the program runs in the English locale and on the slow disk.
x_start_main LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en LD_PRELOAD="$SHIM" SLOW_READ_MS=20

# 16 MiB with one candidate (HP 120 / 150) in the middle.
BIG="$X_WORK/data2.dat"
truncate -s 16M "$BIG"
printf '\x96\x00\x78\x00\x07\x00\x09\x00\x09\x00\x09\x00\x04' | dd of="$BIG" bs=1 seek=$((8 * 1024 * 1024)) conv=notrunc status=none
# The open dialog keeps no title of its own: the platform's Japanese one shows in an English
# locale, so it is looked for as 開く alone.
x_open_file "$main" "$BIG" 開く
main_type_hp 120 150

log "a run aborted in its dialog: the picture of the aborted outcome"
start_run >/dev/null
x_click "$(x_window "$app" "$EDIT")" "${EDIT_ABORT[@]}"
answer_outcome "$X_WORK/aborted.png"

log "a minimise of the main window while a candidate is shown: the progress window comes straight back"
progress=$(start_run)
dialog=$(x_window "$app" "$EDIT")
xdotool windowminimize "$main"
deadline=$((SECONDS + X_TIMEOUT))
until mapped "$progress" && mapped "$main" && mapped "$dialog"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "after a minimise the run's windows stayed hidden"
    sleep 0.2
done
x_key "$dialog" Escape # スキップ
answer_outcome "$X_WORK/not-found.png"
! is_aborted "$X_WORK/not-found.png" || fail "a skipped candidate gave the picture of an aborted run"

# 1 GiB, sparse, read in 256 pieces of 4 MiB with 20 ms between them: some 5 s in the read.
SLOW="$X_WORK/data1.dat"
truncate -s 1G "$SLOW"
x_open_file "$main" "$SLOW" 開く

for round in 1 2; do
    log "round $round: the progress window comes up active; Return stops the run"
    progress=$(start_run)
    x_until "the progress window to become the active window" sh -c "[ \"\$(xdotool getactivewindow)\" = $progress ]"
    actions=$(xprop -id "$progress" _NET_WM_ALLOWED_ACTIONS)
    log "window manager's actions: ${actions#*= }"
    for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
        [[ "$actions" != *"_NET_WM_ACTION_$action"* ]] || soft_fail "the window manager offers $action on the progress window"
    done
    [ "$round" != 1 ] || x_shot "$progress" "$X_WORK/progress-caption.png"
    xdotool key Return # to whatever has the focus: 中止, as nothing was clicked
    answer_outcome "$X_WORK/outcome-return-$round.png"
    is_aborted "$X_WORK/outcome-return-$round.png" || soft_fail "Return while the file was read did not stop the run"
done

log "closing the main window while the file is read does nothing; 中止 still stops the run"
progress=$(start_run)
x_activate "$main"
xdotool key alt+F4 # the window manager asks the main window to close
xdotool mousemove --window "$progress" "${PROGRESS_CANCEL[@]}" sleep 0.1 click 1
answer_outcome "$X_WORK/outcome-closed.png"
is_aborted "$X_WORK/outcome-closed.png" || soft_fail "中止 clicked after a close of the main window did not stop the run"
sleep 0.5
x_alive "$app" || fail "the program ended: the close of the main window was carried out"
[ "$(x_count "$app" "$MAIN")" = 1 ] || fail "the main window is gone after the run"

if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
