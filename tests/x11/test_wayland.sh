#!/usr/bin/env bash
# Inside a Wayland session with an X server at hand and no platform chosen, the program runs on
# X11; with a compositor alone (weston's headless one) it runs natively, restores the stored
# sizes and keeps the stored position, which a Wayland client cannot know.
# Usage: test_wayland.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$(dirname "$1")" && pwd)
x_need weston
x_setup "$1"

x_weston

log "Wayland session with XWayland, no platform chosen: the program runs on X11"
pid=0
env -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$SOCKET" XDG_SESSION_TYPE=wayland "$EXE" >"$X_WORK/app-x11.log" 2>&1 &
pid=$!
X_PIDS+=($pid)
x_window "$pid" "$MAIN" >/dev/null
kill "$pid"

log "Wayland alone: the program runs natively"
env -u QT_QPA_PLATFORM -u DISPLAY WAYLAND_DISPLAY="$SOCKET" XDG_SESSION_TYPE=wayland "$EXE" >"$X_WORK/app-wayland.log" 2>&1 &
pid=$!
X_PIDS+=($pid)
sleep 3
x_alive "$pid" || { cat "$X_WORK/app-wayland.log" >&2; fail "the program did not stay up on Wayland"; }
[ "$(x_count "$pid" "$MAIN")" = 0 ] || fail "the program opened its window on the X server, not on Wayland"
grep -q . "$X_WORK/app-wayland.log" && { cat "$X_WORK/app-wayland.log" >&2; fail "the program said something on Wayland"; }
kill "$pid"

log "Wayland alone: stored sizes restored, the stored position kept"
out=$(env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$SOCKET" \
    "$BUILD/tests/tst_windowsystem" waylandKeepsStoredPosition 2>&1) || { echo "$out" >&2; fail "placements on Wayland"; }
for row in 'all four stored' 'only the size stored'; do
    grep -qF "PASS   : tst_WindowSystem::waylandKeepsStoredPosition($row)" <<<"$out" \
        || { echo "$out" >&2; fail "placements on Wayland: \"$row\" did not run"; }
done
log "PASS"
