#!/usr/bin/env bash
# Stored placements that would leave nothing to use, on a real window manager: a size of 0 gives
# the smallest window at the stored place (the About box is shown all the same), a window stored
# where no screen is comes up centred with its size, a partly visible one stays where it was, a
# size beyond the screen gets the screen's free area; a maximised window stores what the window
# manager reports.
# Usage: test_restored_placement.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"

SCREEN=($(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}'))

# Waits until the frame of window $1 is "x y width height" as given by $2 (a pattern).
frame_is() {
    local deadline=$((SECONDS + X_TIMEOUT)) g
    until g=$(x_frame_geometry "$1") && [[ "$g" == $2 ]]; do
        [ "$SECONDS" -lt "$deadline" ] || { soft_fail "window $1 has the frame $g, expected $2"; return 0; }
        sleep 0.2
    done
    log "window $1: frame $g"
}

log "Height 0 and an About box of 0 x 0: the smallest windows, at their stored places"
x_write_hive "UNIT8 100 200 247 0" "Aboutman 150 300 0 0"
x_start_main
frame_is "$main" '200 100 247 *'
g=($(x_frame_geometry "$main"))
[ "${g[3]}" -gt 20 ] && [ "${g[3]}" -lt 100 ] || soft_fail "the main window is ${g[3]} px high, not its smallest height"
x_shot "$main" "$X_WORK/main-height-0.png"
x_key "$main" alt
xdotool key --delay 150 Right Right Return
about=$(x_window "$app" "$ABOUT")
frame_is "$about" '300 150 *'
xwininfo -id "$about" | grep -q 'Map State: IsViewable' || fail "the About box is not on the screen"
x_key "$about" Return
x_window_gone "$app" "$ABOUT"
x_quit

log "a main window stored with Left -5000 comes up centred with its stored size; nothing is rewritten"
x_write_hive "UNIT8 100 -5000 300 250"
before=$(md5sum <"$HIVE")
x_start_main
frame_is "$main" "$(((SCREEN[0] - 300) / 2)) $(((SCREEN[1] - 250) / 2)) 300 250"
[ "$(md5sum <"$HIVE")" = "$before" ] || fail "showing the window rewrote the stored placement"
x_quit

# (openbox itself keeps some 30 px of a window on the screen, so the check stays clear of that)
log "a window partly on the screen stays exactly where it was stored"
x_write_hive "UNIT8 100 -200 300 250"
x_start_main
frame_is "$main" "-200 100 300 250"
x_quit

# Stored sizes beyond the screen: the window gets the screen's free area at the stored place (or
# centred, when no screen would show it), the start does not stall, the hive stays as it was.
AREA="${SCREEN[0]} ${SCREEN[1]}" # Xvfb with openbox: no panels, the whole screen is free
for row in "65536 x 65536:0 0 65536 65536:0 0 $AREA" \
    "0x7fffffff high:0 0 300 2147483647:0 0 300 ${SCREEN[1]}" \
    "0x7fffffff both, at 100,50:50 100 2147483647 2147483647:100 50 $AREA" \
    "a negative height:100 200 247 -2147483648:200 100 247 *" \
    "65536 wide at Left -5000:100 -5000 65536 250:0 $(((SCREEN[1] - 250) / 2)) ${SCREEN[0]} 250"; do
    IFS=: read -r what stored expected <<<"$row"
    log "stored $what"
    x_write_hive "UNIT8 $stored"
    before=$(md5sum <"$HIVE")
    started=$SECONDS
    x_start_main
    frame_is "$main" "$expected"
    [ $((SECONDS - started)) -lt 10 ] || soft_fail "stored $what: the window took $((SECONDS - started)) s to come up"
    [ "$(md5sum <"$HIVE")" = "$before" ] || soft_fail "stored $what: the restore rewrote the hive"
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$app/status")
    [ "$rss" -lt 400000 ] || soft_fail "stored $what: the program holds $rss KiB"
    x_quit
done

# The caption's maximise button, then Alt+F4: what is stored is the rectangle the window manager
# reports, and the next start opens in the normal state with it.
log "a maximised main window stores the outer rectangle the window manager reports"
rm -f "$HIVE"
x_start_main
g=($(x_frame_geometry "$main"))
xdotool mousemove $((g[0] + g[2] - 28)) $((g[1] + 10)) sleep 0.2 click 1 # openbox: close, maximise, minimise
x_until "the main window to be maximised" sh -c "xprop -id $main _NET_WM_STATE | grep -q MAXIMIZED_HORZ"
frame_is "$main" "0 0 ${SCREEN[0]} ${SCREEN[1]}"
maximised=$(x_frame_geometry "$main")
x_quit
stored=
for hex in $(tr -d '\r' <"$HIVE" | awk -F'dword:' '/UNIT8/ {on = 1} on && /dword/ {print $2}'); do
    stored+="$((16#$hex)) "
done
[ "$stored" = "0 0 ${SCREEN[0]} ${SCREEN[1]} " ] || soft_fail "the maximised window stored Top Left Width Height $stored, the manager reported $maximised"
x_start_main
frame_is "$main" "0 0 ${SCREEN[0]} ${SCREEN[1]}"
xprop -id "$main" _NET_WM_STATE | grep -q MAXIMIZED && soft_fail "the next start opened maximised, not in the normal state"
x_quit

if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
