#!/usr/bin/env bash
# The help window (F1) lies wholly on the screen that holds its owner, within that screen's free
# area: with a panel along the top (a dock with a strut), with the main window at a corner, near
# the right and bottom edges and at the top, at scale 1 and 2 (QT_SCALE_FACTOR); and with two
# monitors (RandR monitors on one X screen), on the monitor of the main window.
# Usage: test_help_placement.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
x_setup "$1"
command -v cc >/dev/null || fail "no C compiler for the panel and monitor tools (scripts/setup installs g++)"
cc -o "$X_WORK/panel" "$SOURCE_DIR/tests/x11/panel.c" -lX11 || fail "cannot build the panel (libx11-dev)"
cc -o "$X_WORK/monitors" "$SOURCE_DIR/tests/x11/monitors.c" -lX11 -lXrandr || fail "cannot build the monitor tool (libxrandr-dev)"

MAIN='検索画面'
HELP='veldanox-edit ヘルプ'

# The free area of the screen as the window manager tells it: "x y width height".
workarea() { xprop -root _NET_WORKAREA | sed 's/.*= *//; s/,//g' | awk '{print $1, $2, $3, $4}'; }

# Window $1's frame lies within the rectangle "x y width height" $2; $3 names the case.
check_within() {
    local g a
    g=($(x_frame_geometry "$1")) || fail "$3: the help window vanished"
    a=($2)
    if [ "${g[0]}" -lt "${a[0]}" ] || [ "${g[1]}" -lt "${a[1]}" ] \
        || [ $((g[0] + g[2])) -gt $((a[0] + a[2])) ] || [ $((g[1] + g[3])) -gt $((a[1] + a[3])) ]; then
        soft_fail "$3: the help window's frame ${g[*]} is not within ${a[*]}"
    else
        log "$3: help at ${g[*]}, within ${a[*]}"
    fi
}

# F1 with the main window's frame at $1,$2 (device pixels); the help window must lie within $3.
help_at() {
    x_move "$main" "$1" "$2"
    x_key "$main" F1
    local help
    help=$(x_window "$app" "$HELP")
    sleep 0.5
    check_within "$help" "$3" "$CASE, main at $1,$2"
    x_key "$help" Escape
    x_window_gone "$app" "$HELP"
}

start() {
    local n=${#X_PIDS[@]}
    env "$@" "$EXE" >"$X_WORK/app-$n.log" 2>&1 &
    X_PIDS+=($!)
    app=$!
    main=$(x_window "$app" "$MAIN")
    sleep 0.5
}

quit() {
    x_key "$main" alt+F4
    x_wait_exit "$app" code
    [ "$code" = 0 ] || fail "the program ended with $code"
}

"$X_WORK/panel" top 48 >"$X_WORK/panel.log" 2>&1 &
panel=$!
X_PIDS+=($panel)
x_until "the panel" grep -qx mapped "$X_WORK/panel.log"
x_until "the window manager to leave the panel out" sh -c "xprop -root _NET_WORKAREA | grep -q '= 0, 48,'"
AREA=$(workarea)
for scale in 1 2; do
    CASE="panel at the top, scale $scale"
    start QT_SCALE_FACTOR=$scale
    help_at 100 120 "$AREA"
    help_at 0 48 "$AREA"
    help_at 1020 790 "$AREA"
    help_at 1030 60 "$AREA"
    quit
done

log "two monitors side by side: the help window stays on the main window's"
kill "$panel"
x_until "the panel to go" sh -c "xprop -root _NET_WORKAREA | grep -q '= 0, 0,'"
"$X_WORK/monitors" 640x1024+0+0 640x1024+640+0 || fail "the X server took no monitors"
for scale in 1 2; do
    CASE="two monitors, scale $scale"
    start QT_SCALE_FACTOR=$scale
    help_at 660 300 "640 0 640 1024"
    help_at 100 300 "0 0 640 1024"
    quit
done
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
