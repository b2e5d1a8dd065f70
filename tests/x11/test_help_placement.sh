#!/usr/bin/env bash
# The help window (F1) lies wholly on the screen that holds its owner, within that screen's free
# area: with a panel along the top (a dock with a strut), with the main window at a corner, near
# the right and bottom edges and at the top, at scale 1 and 2 (QT_SCALE_FACTOR); and with two
# monitors (RandR monitors on one X screen), on the monitor of the main window.
# Usage: test_help_placement.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"
x_build monitors "the monitor tool (libxrandr-dev)" -lX11 -lXrandr
X_SETTLE=0.5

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

x_panel_top 48
AREA=$(workarea)
for scale in 1 2; do
    CASE="panel at the top, scale $scale"
    x_start_main QT_SCALE_FACTOR=$scale
    help_at 100 120 "$AREA"
    help_at 0 48 "$AREA"
    help_at 1020 790 "$AREA"
    help_at 1030 60 "$AREA"
    x_quit
done

log "two monitors side by side: the help window stays on the main window's"
x_panel_gone
"$X_WORK/monitors" 640x1024+0+0 640x1024+640+0 || fail "the X server took no monitors"
for scale in 1 2; do
    CASE="two monitors, scale $scale"
    x_start_main QT_SCALE_FACTOR=$scale
    help_at 660 300 "640 0 640 1024"
    help_at 100 300 "0 0 640 1024"
    x_quit
done
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
