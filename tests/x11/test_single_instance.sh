#!/usr/bin/env bash
# Only one instance runs: a second start shows the notice and ends with 0, a killed instance
# leaves no guard behind, and two starts in the same instant never both run.
# Usage: test_single_instance.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"

config_state() { (cd "$XDG_CONFIG_HOME" && find . -type f -exec md5sum {} + | sort); }

SCREEN=($(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}'))
# Whether window $1 is centred on the screen by its frame, to a pixel.
centred() {
    local g
    g=($(x_frame_geometry "$1")) || return 1
    local dx=$((2 * g[0] + g[2] - SCREEN[0])) dy=$((2 * g[1] + g[3] - SCREEN[1]))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}

# How wide the caption text is that the window manager draws on window $1 (white on its active
# title bar); a caption cut short for want of room is drawn narrower, with an ellipsis.
caption_width() {
    local g top
    x_activate "$1"
    g=($(x_frame_geometry "$1"))
    top=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= *//' | cut -d, -f3 | tr -d ' ')
    import -window root -crop "${g[2]}x$((top - 6))+${g[0]}+$((g[1] + 3))" +repage "$X_WORK/caption-$1.png"
    convert "$X_WORK/caption-$1.png" -colorspace Gray -threshold 97% -trim -format '%w' info:
}

log "first instance"
x_start_app first
main_window=$(x_window "$first" "$MAIN")
# Qt keeps the MIME database mapped once it has read it: the start up to the mapped window never did.
if [ -f /usr/share/mime/mime.cache ] && grep -q '/mime/mime.cache' "/proc/$first/maps"; then
    fail "the start read the MIME database"
fi

log "second instance while the first runs"
before=$(config_state)
x_start_app second
notice=$(x_window "$second" "$NOTICE")
x_shot "$notice" "$X_WORK/notice.png"
# Placed once, before it is mapped: centred as soon as it is seen.
centred "$notice" || fail "the notice came up at $(x_frame_geometry "$notice"), not centred on the screen"
# The same caption on a window with room to spare.
xmessage -title "$NOTICE" -geometry 600x80+10+10 reference >/dev/null 2>&1 &
X_PIDS+=($!)
reference_pid=$!
x_until "the reference window" sh -c "xdotool search --onlyvisible --name '^$NOTICE\$' | grep -qv '^$notice\$'"
reference=$(xdotool search --onlyvisible --name "^$NOTICE\$" | grep -v "^$notice\$" | head -n 1)
whole=$(caption_width "$reference")
shown=$(caption_width "$notice")
log "caption text: $shown px on the notice, $whole px with room to spare"
[ "$shown" = "$whole" ] || fail "the notice's caption is cut short ($shown px of $whole)"
kill "$reference_pid"
[ "$(x_count "$second" "$MAIN")" = 0 ] || fail "the refused instance opened a main window"
x_key "$notice" Return
x_wait_exit "$second" code
[ "$code" = 0 ] || fail "the refused instance ended with $code, not 0"
x_alive "$first" || fail "the first instance died"
[ "$(x_count "$first" "$MAIN")" = 1 ] || fail "the first instance lost its main window"
[ "$(config_state)" = "$before" ] || fail "the refused instance changed the configuration"

log "the running instance ends while a notice is still up: a further start runs at once"
x_start_app waiting
notice=$(x_window "$waiting" "$NOTICE")
kill -9 "$first"
x_wait_exit "$first" code
x_start_app next
x_window "$next" "$MAIN" >/dev/null
x_alive "$waiting" || fail "the refused instance ended before its notice was answered"
x_key "$notice" Return
x_wait_exit "$waiting" code
[ "$code" = 0 ] || fail "the refused instance ended with $code, not 0"
first=$next

log "kill -9 the running instance, then start again"
kill -9 "$first"
x_wait_exit "$first" code
x_start_app third
X_TIMEOUT=15 x_window "$third" "$MAIN" >/dev/null # at once, as a start goes on a busy machine: nothing is left to wait for
sleep 0.5
[ "$(x_count "$third" "$NOTICE")" = 0 ] || fail "a start after SIGKILL was refused"
kill -9 "$third"
x_wait_exit "$third" code

log "a guard held by another program refuses the start too"
command -v flock >/dev/null || fail "flock (util-linux) is missing"
# The guard of the instance killed just before may take a moment to be let go by the system.
x_until "the killed instance's guard to be free" flock -n "$XDG_RUNTIME_DIR/AppMutex" true
flock -w 60 --no-fork "$XDG_RUNTIME_DIR/AppMutex" sleep 60 &
holder=$!
X_PIDS+=("$holder")
x_until "the other program's lock" sh -c "! flock -n '$XDG_RUNTIME_DIR/AppMutex' true"
x_start_app refused
x_answer_notice "$refused"
kill "$holder"
x_wait_exit "$holder" code

for round in 1 2 3; do
    log "two starts in the same instant, round $round"
    "$EXE" >"$X_WORK/app-a$round.log" 2>&1 &
    a=$!
    "$EXE" >"$X_WORK/app-b$round.log" 2>&1 &
    b=$!
    X_PIDS+=("$a" "$b")
    deadline=$((SECONDS + X_TIMEOUT))
    until [ $(($(x_count "$a" "$MAIN") + $(x_count "$b" "$MAIN"))) = 1 ] \
        && [ $(($(x_count "$a" "$NOTICE") + $(x_count "$b" "$NOTICE"))) = 1 ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "expected one main window and one notice"
        sleep 0.2
    done
    if [ "$(x_count "$a" "$NOTICE")" = 1 ]; then refused=$a runner=$b; else refused=$b runner=$a; fi
    sleep 1 # a late second main window would show up by now
    [ $(($(x_count "$a" "$MAIN") + $(x_count "$b" "$MAIN"))) = 1 ] || fail "both instances run"
    x_answer_notice "$refused"
    x_alive "$runner" || fail "the running instance died"
    kill -9 "$runner"
    x_wait_exit "$runner" code
done

log "PASS"
