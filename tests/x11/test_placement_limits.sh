#!/usr/bin/env bash
# Where a stored placement meets the screen's limits on a real window manager: a size beyond the
# screen gets the free area that a panel (a dock with a strut) leaves, not the whole screen; a
# window stored smaller than its layout allows comes up at its stored place with its layout's
# smallest size, and one centred for want of its height comes up centred with that size; at scale 2 (QT_SCALE_FACTOR) a window stored at 0,0 has its whole frame on the
# screen; with two monitors of different sizes (RandR monitors on one X screen) a size is
# bounded by the monitor the window is stored on.
# Usage: test_placement_limits.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
x_setup "$1"
command -v cc >/dev/null || fail "no C compiler for the panel and monitor tools (scripts/setup installs g++)"
cc -o "$X_WORK/panel" "$SOURCE_DIR/tests/x11/panel.c" -lX11 || fail "cannot build the panel (libx11-dev)"
cc -o "$X_WORK/monitors" "$SOURCE_DIR/tests/x11/monitors.c" -lX11 -lXrandr || fail "cannot build the monitor tool (libxrandr-dev)"

MAIN='検索画面'
RESTORE='バックアップから戻す'
HIVE="$XDG_CONFIG_HOME/veldanox-edit/HKEY_LOCAL_MACHINE.reg"
mkdir -p "$(dirname "$HIVE")"

# Writes the hive with one key per "name top left width height" argument.
write_hive() {
    {
        printf 'Windows Registry Editor Version 5.00\r\n'
        local key
        for key in "$@"; do
            set -- $key
            printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\%s]\r\n' "$1"
            printf '"Top"=dword:%08x\r\n"Left"=dword:%08x\r\n"Width"=dword:%08x\r\n"Height"=dword:%08x\r\n' \
                $(($2 & 0xffffffff)) $(($3 & 0xffffffff)) $(($4 & 0xffffffff)) $(($5 & 0xffffffff))
        done
    } >"$HIVE"
}

start() {
    local n=${#X_PIDS[@]}
    env "$@" "$EXE" >"$X_WORK/app-$n.log" 2>&1 &
    X_PIDS+=($!)
    app=$!
    main=$(x_window "$app" "$MAIN")
    sleep 0.8
}

# Alt+F4, as a player closes the window: the program ends at once, with nothing to ask.
quit() {
    x_key "$main" alt+F4
    local until=$((SECONDS + X_TIMEOUT))
    while x_alive "$app" && [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
    if x_alive "$app"; then
        # What its threads are doing, for the report.
        command -v gdb >/dev/null && gdb -p "$app" -batch -ex 'thread apply all bt 25' >"$X_WORK/stuck.txt" 2>&1 || true
        fail "Alt+F4 left the main window open (the program's stacks: $X_WORK/stuck.txt)"
    fi
    x_wait_exit "$app" code
    [ "$code" = 0 ] || fail "the program ended with $code"
}

log "a panel along the top: a size beyond the screen gets the free area"
"$X_WORK/panel" top 48 >"$X_WORK/panel.log" 2>&1 &
panel=$!
X_PIDS+=($panel)
x_until "the panel" grep -qx mapped "$X_WORK/panel.log"
x_until "the window manager to leave the panel out" sh -c "xprop -root _NET_WORKAREA | grep -q '= 0, 48, 1280, 976'"
write_hive "UNIT8 48 0 5000 5000"
start
g=($(x_frame_geometry "$main"))
[ "${g[2]}" -le 1280 ] && [ "${g[3]}" -le 976 ] \
    || soft_fail "a main window stored 5000 x 5000 is ${g[2]} x ${g[3]}, more than the free area 1280 x 976"
log "main window stored 5000 x 5000: frame ${g[*]}"
quit

log "smaller than its layout: the smallest size the layout allows, at the stored place"
SAVE="$X_WORK/data1.dat"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"
write_hive "Restore 200 300 10 10"
start
x_open_file "$main" "$SAVE"
x_key "$main" alt+f
xdotool key --delay 150 r
restore=$(x_window "$app" "$RESTORE")
sleep 1
g=($(x_frame_geometry "$restore"))
[ "${g[0]} ${g[1]}" = "300 200" ] || soft_fail "the restore dialog stored at 300,200 opened at ${g[0]},${g[1]}"
[ "${g[2]}" -gt 100 ] && [ "${g[3]}" -gt 80 ] || soft_fail "the restore dialog stored 10 x 10 is ${g[2]} x ${g[3]}"
log "restore dialog stored 10 x 10 at 300,200: frame ${g[*]}"
x_key "$restore" Escape
x_window_gone "$app" "$RESTORE"

log "smaller than its layout, its height missing: centred with the layout's smallest size"
write_hive "UNIT8 100 100 300 250"
printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\Restore]\r\n"Top"=dword:000000c8\r\n"Left"=dword:0000012c\r\n"Width"=dword:0000000a\r\n' >>"$HIVE"
x_key "$main" alt+f
xdotool key --delay 150 r
restore=$(x_window "$app" "$RESTORE")
sleep 1
g=($(x_frame_geometry "$restore"))
dx=$((2 * g[0] + g[2] - 1280)) dy=$((2 * g[1] + g[3] - 1024))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] && [ "${g[2]}" -gt 100 ] \
    || soft_fail "the restore dialog stored 10 wide without a height is at ${g[*]}, not centred with its smallest size"
log "restore dialog stored 10 wide, no height: frame ${g[*]}"
x_key "$restore" Escape
x_window_gone "$app" "$RESTORE"
quit

kill "$panel"
x_until "the panel to go" sh -c "xprop -root _NET_WORKAREA | grep -q '= 0, 0, 1280, 1024'"

log "scale 2: a window stored at 0,0 has its whole frame on the screen"
write_hive "UNIT8 0 0 300 250"
start QT_SCALE_FACTOR=2
g=($(x_frame_geometry "$main"))
[ "${g[0]}" -ge 0 ] && [ "${g[1]}" -ge 0 ] && [ "${g[0]}" -le 1 ] && [ "${g[1]}" -le 1 ] \
    || soft_fail "at scale 2 a main window stored at 0,0 has its frame at ${g[0]},${g[1]} (extents $(xprop -id "$main" _NET_FRAME_EXTENTS))"
log "scale 2, stored at 0,0: frame ${g[*]}"
quit

log "two monitors of different sizes: a size is bounded by the monitor it is stored on"
"$X_WORK/monitors" 900x1024+0+0 380x600+900+0 || fail "the X server took no monitors"
write_hive "UNIT8 50 950 3000 3000"
start
g=($(x_frame_geometry "$main"))
[ "${g[2]}" -le 380 ] && [ "${g[3]}" -le 600 ] \
    || soft_fail "a main window stored on the small monitor is ${g[2]} x ${g[3]}, more than its 380 x 600"
log "stored on the small monitor: frame ${g[*]}"
quit
write_hive "UNIT8 10 10 3000 3000"
start
g=($(x_frame_geometry "$main"))
[ "${g[2]}" -gt 380 ] && [ "${g[2]}" -le 900 ] && [ "${g[3]}" -gt 600 ] && [ "${g[3]}" -le 1024 ] \
    || soft_fail "a main window stored 3000 x 3000 on the large monitor is ${g[2]} x ${g[3]}, not bounded by its 900 x 1024"
log "stored on the large monitor: frame ${g[*]}"
quit
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
