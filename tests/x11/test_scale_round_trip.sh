#!/usr/bin/env bash
# A placement stored at one scale comes back at another with the same inside, in the units of
# scale 1: the main window and the About box closed at scale 2 (QT_SCALE_FACTOR=2) open at
# scale 1 with the inside they had, and the reverse; each also where it was left, and closed
# there unmoved, each stores the same four numbers again.
# Usage: test_scale_round_trip.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"
X_SETTLE=0.5

# The inside of window $1 in the units of scale $2: "width height".
inside() { xwininfo -id "$1" | awk -v s="$2" '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w / s, h / s}'; }
# The outer corner of window $1 in the units of scale $2: "x y".
corner() { x_frame_geometry "$1" | awk -v s="$2" '{print int($1 / s), int($2 / s)}'; }

start_at() { if [ "$1" = 2 ]; then x_start_main QT_SCALE_FACTOR=2; else x_start_main; fi; }

open_about() {
    x_key "$main" alt
    xdotool key --delay 150 Right Right Return
    about=$(x_window "$app" "$ABOUT")
    sleep 0.5
}

# The values the hive holds for the two windows.
stored() { tr -d '\r' <"$HIVE" | grep -A4 -E '\\(UNIT8|Aboutman)\]$'; }

for pair in "2 1" "1 2"; do
    read -r from to <<<"$pair"
    rm -f "$HIVE"
    log "stored at scale $from, restored at scale $to"
    start_at "$from"
    x_move "$main" $((200 * from)) $((160 * from))
    # A size of the user's own, so that nothing designed hides a wrong one.
    xdotool windowsize "$main" $((300 * from)) $((260 * from))
    sleep 1
    main_inside=$(inside "$main" "$from")
    main_corner=$(corner "$main" "$from")
    open_about
    x_move "$about" $((420 * from)) $((300 * from))
    about_inside=$(inside "$about" "$from")
    about_corner=$(corner "$about" "$from")
    x_key "$about" Return
    x_window_gone "$app" "$ABOUT"
    x_quit
    log "left at scale $from: main $main_corner inside $main_inside, About $about_corner inside $about_inside"
    before=$(stored)

    start_at "$to"
    [ "$(inside "$main" "$to")" = "$main_inside" ] \
        || soft_fail "scale $from to $to: the main window's inside is $(inside "$main" "$to"), not $main_inside"
    [ "$(corner "$main" "$to")" = "$main_corner" ] \
        || soft_fail "scale $from to $to: the main window is at $(corner "$main" "$to"), not $main_corner"
    open_about
    [ "$(inside "$about" "$to")" = "$about_inside" ] \
        || soft_fail "scale $from to $to: the About box's inside is $(inside "$about" "$to"), not $about_inside"
    [ "$(corner "$about" "$to")" = "$about_corner" ] \
        || soft_fail "scale $from to $to: the About box is at $(corner "$about" "$to"), not $about_corner"
    x_key "$about" Return
    x_window_gone "$app" "$ABOUT"
    x_quit
    [ "$(stored)" = "$before" ] || soft_fail "scale $from to $to: closed unmoved, the windows stored other numbers: $(stored | tr '\n' ' ') after $(tr '\n' ' ' <<<"$before")"
done
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
