#!/usr/bin/env bash
# Where a stored placement meets the screen's limits on a real window manager: a size beyond the
# screen gets the free area that a panel (a dock with a strut) leaves, not the whole screen; a
# window stored smaller than its layout allows comes up at its stored place with its layout's
# smallest size, and one centred for want of its height comes up centred with that size; at scale 2 (QT_SCALE_FACTOR) a window stored at 0,0 has its whole frame on the
# screen; with two monitors of different sizes (RandR monitors on one X screen) a size is
# bounded by the monitor the window is stored on.
# Usage: test_placement_limits.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"
x_build monitors "the monitor tool (libxrandr-dev)" -lX11 -lXrandr
X_SETTLE=0.8

log "a panel along the top: a size beyond the screen gets the free area"
x_panel_top 48
x_write_hive "UNIT8 48 0 5000 5000"
x_start_main
g=($(x_frame_geometry "$main"))
[ "${g[2]}" -le 1280 ] && [ "${g[3]}" -le 976 ] \
    || soft_fail "a main window stored 5000 x 5000 is ${g[2]} x ${g[3]}, more than the free area 1280 x 976"
log "main window stored 5000 x 5000: frame ${g[*]}"
x_quit

log "smaller than its layout: the smallest size the layout allows, at the stored place"
SAVE="$X_WORK/data1.dat"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"
x_write_hive "Restore 200 300 10 10"
x_start_main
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
x_write_hive "UNIT8 100 100 300 250"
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
x_quit

x_panel_gone

log "scale 2: a window stored at 0,0 has its whole frame on the screen"
x_write_hive "UNIT8 0 0 300 250"
x_start_main QT_SCALE_FACTOR=2
g=($(x_frame_geometry "$main"))
[ "${g[0]}" -ge 0 ] && [ "${g[1]}" -ge 0 ] && [ "${g[0]}" -le 1 ] && [ "${g[1]}" -le 1 ] \
    || soft_fail "at scale 2 a main window stored at 0,0 has its frame at ${g[0]},${g[1]} (extents $(xprop -id "$main" _NET_FRAME_EXTENTS))"
log "scale 2, stored at 0,0: frame ${g[*]}"
x_quit

log "two monitors of different sizes: a size is bounded by the monitor it is stored on"
"$X_WORK/monitors" 900x1024+0+0 380x600+900+0 || fail "the X server took no monitors"
x_write_hive "UNIT8 50 950 3000 3000"
x_start_main
g=($(x_frame_geometry "$main"))
[ "${g[2]}" -le 380 ] && [ "${g[3]}" -le 600 ] \
    || soft_fail "a main window stored on the small monitor is ${g[2]} x ${g[3]}, more than its 380 x 600"
log "stored on the small monitor: frame ${g[*]}"
x_quit
x_write_hive "UNIT8 10 10 3000 3000"
x_start_main
g=($(x_frame_geometry "$main"))
[ "${g[2]}" -gt 380 ] && [ "${g[2]}" -le 900 ] && [ "${g[3]}" -gt 600 ] && [ "${g[3]}" -le 1024 ] \
    || soft_fail "a main window stored 3000 x 3000 on the large monitor is ${g[2]} x ${g[3]}, not bounded by its 900 x 1024"
log "stored on the large monitor: frame ${g[*]}"
x_quit
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
