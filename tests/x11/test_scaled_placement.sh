#!/usr/bin/env bash
# Every window comes up exactly where it belongs, at scale 1 and at scale 2 (QT_SCALE_FACTOR,
# QT_SCREEN_SCALE_FACTORS and Xft.dpi: 192), fresh start after fresh start: the main window, the
# About box, the progress window and the edit dialog centred with their designed sizes (insides
# twice as large at 2; the frame stays as the window manager draws it), the edit dialog's next
# candidate and the next start at the places stored, the stored numbers in the same units at both
# scales. The About box's frame offers no minimise or
# maximise. Run it beside a loaded machine too.
# Usage: test_scaled_placement.sh path/to/veldanox-edit   (X_STARTS fresh starts per scale, 3)
source "$(dirname "$0")/lib.sh"
x_setup "$1"
STARTS=${X_STARTS:-3}
X_SETTLE=0.3
x_slow_read_shim

SCREEN=($(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}'))

# 16 MiB, read in four slow pieces, with two candidates (HP 120 / 150) at 12 and 4 MiB.
SAVE="$X_WORK/data1.dat"
truncate -s 16M "$SAVE"
for at in 4 12; do
    printf '\x96\x00\x78\x00\x07\x00\x09\x00\x09\x00\x09\x00\x04' | dd of="$SAVE" bs=1 seek=$((at * 1024 * 1024)) conv=notrunc status=none
done

inside_size() { xwininfo -id "$1" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}'; }

# Whether a and b (numbers) differ by at most $3.
near() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ]; }

# Window $1 (named $2) has its frame centred on the screen, within $SLACK device pixels.
check_centred() {
    local g
    g=($(x_frame_geometry "$1")) || fail "$2 vanished"
    near "${g[0]}" $(((SCREEN[0] - g[2]) / 2)) "$SLACK" && near "${g[1]}" $(((SCREEN[1] - g[3]) / 2)) "$SLACK" \
        || soft_fail "$MODE, start $start: $2 is at ${g[0]},${g[1]} (${g[2]}x${g[3]}), not centred"
}

# The inside of window $1 (named $2) is $3 x $4 pixels of scale 1, times the scale.
check_inside() {
    local s
    s=($(inside_size "$1"))
    [ "${s[0]}" = $(($3 * SCALE)) ] && [ "${s[1]}" = $(($4 * SCALE)) ] \
        || soft_fail "$MODE, start $start: $2 has an inside of ${s[0]}x${s[1]}, not $(($3 * SCALE))x$(($4 * SCALE))"
}

# Window $1 (named $2) has the outer size $3 x $4 of scale 1: its inside is that less the frame as
# the screen shows it (the window manager draws it the same at every scale), times the scale.
check_outer() {
    local g e w h
    g=($(x_frame_geometry "$1"))
    e=($(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g'))
    w=$((($3 - e[0] - e[1]) * SCALE + e[0] + e[1]))
    h=$((($4 - e[2] - e[3]) * SCALE + e[2] + e[3]))
    near "${g[2]}" "$w" "$SLACK" && near "${g[3]}" "$h" "$SLACK" \
        || soft_fail "$MODE, start $start: $2 is ${g[2]}x${g[3]}, not ${w}x${h} (frame ${e[*]})"
}

# Window $1 (named $2) has the frame geometry $3 exactly.
check_at() {
    local g
    g=$(x_frame_geometry "$1")
    [ "$g" = "$3" ] || soft_fail "$MODE, start $start: $2 opened at $g, not where it was left ($3)"
}

# A stored value of key $1 as a signed number.
stored() {
    local hex
    hex=$(tr -d '\r' <"$HIVE" | awk -v key="\\\\$1]" -v name="\"$2\"" '
        index($0, "[") == 1 {inside = (substr($0, length($0) - length(key) + 1) == key)}
        inside && index($0, name "=dword:") == 1 {sub(/.*dword:/, ""); print}')
    [ -n "$hex" ] || { echo "missing"; return 0; }
    echo $((16#$hex >= 2147483648 ? 16#$hex - 4294967296 : 16#$hex))
}


open_about() {
    x_key "$main" alt
    xdotool key --delay 150 Right Right Return
    x_window "$app" "$ABOUT"
}

# One start: main window, About box, a run with both candidates skipped. The first start of a
# scale finds no placement; the others find the first start's.
one_start() {
    x_start_main "${ENV[@]}" LD_PRELOAD="$SHIM" SLOW_READ_MS=250
    if [ "$start" = 1 ]; then
        check_centred "$main" "the main window"
        MAIN_AT=$(x_frame_geometry "$main")
    else
        check_at "$main" "the main window" "$MAIN_AT"
    fi
    s=($(inside_size "$main"))
    [ "${s[0]}" = $((239 * SCALE)) ] || soft_fail "$MODE, start $start: the main window is ${s[0]} wide, not $((239 * SCALE))"

    about=$(open_about)
    sleep 0.3
    check_inside "$about" "the About box" 344 302
    # A fixed dialog frame: moved and closed, never minimised (which would hide the main window
    # with it) or maximised.
    actions=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS)
    for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT FULLSCREEN; do
        [[ "$actions" != *"_NET_WM_ACTION_$action"* ]] || soft_fail "$MODE: the window manager offers $action on the About box"
    done
    for action in MOVE CLOSE; do
        [[ "$actions" == *"_NET_WM_ACTION_$action"* ]] || soft_fail "$MODE: the window manager does not offer $action on the About box"
    done
    if [ "$start" = 1 ]; then
        check_centred "$about" "the About box"
        ABOUT_AT=$(x_frame_geometry "$about")
    else
        check_at "$about" "the About box" "$ABOUT_AT"
    fi
    x_key "$about" Return
    x_window_gone "$app" "$ABOUT"

    x_open_file "$main" "$SAVE"
    x_click "$main" $((96 * SCALE)) $((43 * SCALE + $(main_menu_height "$main" "$SCALE"))) && type_field "$main" 120
    x_click "$main" $((184 * SCALE)) $((43 * SCALE + $(main_menu_height "$main" "$SCALE"))) && type_field "$main" 150
    x_click "$main" $((121 * SCALE)) $((87 * SCALE + $(main_menu_height "$main" "$SCALE")))
    progress=$(x_window "$app" "$PROGRESS" 0.02)
    sleep 0.2
    if x_alive "$app" && [ "$(x_count "$app" "$PROGRESS")" = 1 ]; then
        check_inside "$progress" "the progress window" 251 118
        check_centred "$progress" "the progress window"
    fi
    dialog=$(x_window "$app" "$EDIT")
    sleep 0.3
    check_outer "$dialog" "the edit dialog" 358 263
    if [ "$start" = 1 ]; then
        check_centred "$dialog" "the edit dialog"
        EDIT_AT=$(x_frame_geometry "$dialog")
    else
        check_at "$dialog" "the edit dialog" "$EDIT_AT"
    fi
    x_key "$dialog" Escape # スキップ
    second=$(another_window "$app" "$EDIT" "$dialog")
    sleep 0.3
    check_at "$second" "the next candidate's dialog" "$EDIT_AT"
    x_key "$second" Escape
    x_dismiss "$app" "$OUTCOME"
    x_quit

    # In the units of scale 1 at every scale: the edit dialog's designed outer size.
    [ "$(stored UNIT9 Width) $(stored UNIT9 Height)" = "358 263" ] \
        || soft_fail "$MODE, start $start: the edit dialog stored $(stored UNIT9 Width) x $(stored UNIT9 Height), not 358 x 263"
}

for MODE in "scale 1" "QT_SCALE_FACTOR=2" "QT_SCREEN_SCALE_FACTORS=2" "Xft.dpi: 192"; do
    case "$MODE" in
    "scale 1") SCALE=1 SLACK=0 ENV=() ;;
    "QT_SCALE_FACTOR=2") SCALE=2 SLACK=2 ENV=(QT_SCALE_FACTOR=2) ;;
    "QT_SCREEN_SCALE_FACTORS=2") SCALE=2 SLACK=2 ENV=(QT_SCREEN_SCALE_FACTORS=2) ;;
    "Xft.dpi: 192") SCALE=2 SLACK=2 ENV=() ;;
    esac
    if [ "$MODE" = "Xft.dpi: 192" ]; then
        xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192"
    fi
    rm -f "$HIVE"
    for start in $(seq "$STARTS"); do
        log "$MODE: start $start of $STARTS"
        one_start
    done
done

if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
