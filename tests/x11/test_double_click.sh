#!/usr/bin/env bash
# A double click never acts twice: a double click on スキップ skips one candidate (the next one's
# dialog, which opens at the same place, stays), one on 変更 changes once, and one on the outcome
# box's OK leaves the main window behind it alone (no new run starts, no field under it takes the
# focus). Other quick clicks are taken: one far from the window a click closed, and one beside
# a click in a window that stays.
# Usage: test_double_click.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_need xclip
x_setup "$1"

EDIT_CHANGE=(286 42) # Button1 変更: 236,27, 100 x 30
EDIT_SKIP=(286 90)   # Button3 スキップ: 236,75, 100 x 30

# The sample's two candidates for HP 120 of 150: the flagship, then the unit of the walkthrough.
SAVE="$X_WORK/data1.dat"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"


# Two clicks at $2,$3 of window $1, 150 ms apart: well inside the double-click
# interval, and long enough for the next window to come up under the pointer.
double_click() {
    x_activate "$1"
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click --repeat 2 --delay "${DOUBLE_CLICK_GAP:-150}" 1
}

# Nothing new of the program comes up for a while.
stays_quiet() {
    local until=$((SECONDS + 2))
    while [ "$SECONDS" -lt "$until" ]; do
        [ "$(x_count "$app" "$PROGRESS")" = 0 ] && [ "$(x_count "$app" "$EDIT")" = 0 ] \
            && [ "$(x_count "$app" "$OUTCOME")" = 0 ] || return 1
        sleep 0.1
    done
}

x_start_main
x_open_file "$main" "$SAVE"
main_type_hp 120 150

log "a double click on スキップ: the next candidate's dialog comes up and stays"
main_click "$main" 121 87
first=$(x_window "$app" "$EDIT")
sleep 0.5
double_click "$first" "${EDIT_SKIP[@]}"
second=$(another_window "$app" "$EDIT" "$first")
sleep 1.5
[ "$(x_count "$app" "$EDIT")" = 1 ] && [ "$(x_count "$app" "$OUTCOME")" = 0 ] \
    || fail "the second click of the double click skipped the next candidate as well"

log "a double click on 変更: one change, one outcome box"
double_click "$second" "${EDIT_CHANGE[@]}"
outcome=$(x_window "$app" "$OUTCOME")
sleep 1
[ "$(x_count "$app" "$OUTCOME")" = 1 ] || fail "the outcome box is gone after a double click on 変更"
cmp -s "$SAVE" "$SOURCE_DIR/samples/data1.dat" || fail "変更 with nothing changed altered the save"

log "a double click on the outcome box's OK: the box closes, nothing under it is clicked"
ok=($(x_client_pos "$outcome") $(xdotool getwindowgeometry "$outcome" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'))
OK_AT=($((ok[2] - 52)) $((ok[3] - 24))) # the box's one button, at its foot on the right
# Start under OK, so that a stray second click would start a run.
x_move "$main" $((ok[0] + OK_AT[0] - 121)) $((ok[1] + OK_AT[1] - 87 - $(main_menu_height "$main")))
log "main window at $(x_frame_geometry "$main"), OK at $((ok[0] + OK_AT[0])),$((ok[1] + OK_AT[1]))"
x_activate "$outcome"
double_click "$outcome" "${OK_AT[@]}"
x_window_gone "$app" "$OUTCOME"
stays_quiet || fail "the second click of the double click on OK was taken by the window behind it"
x_alive "$app" || fail "the program ended"

# A run that ends at once with its outcome box (the first candidate aborted).
outcome_box() {
    main_click "$main" 121 87
    local edit
    edit=$(x_window "$app" "$EDIT")
    x_click "$edit" 286 138 # 書き換え中止
    outcome=$(x_window "$app" "$OUTCOME")
    sleep 0.5
    ok=($(x_client_pos "$outcome") $(xdotool getwindowgeometry "$outcome" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'))
    OK_AT=($((ok[2] - 52)) $((ok[3] - 24)))
}

log "a double click on OK over a number field: the field does not take the focus"
outcome_box
x_move "$main" $((ok[0] + OK_AT[0] - 96)) $((ok[1] + OK_AT[1] - 43 - $(main_menu_height "$main")))
x_activate "$outcome"
double_click "$outcome" "${OK_AT[@]}"
x_window_gone "$app" "$OUTCOME"
sleep 1
focused=$(FIELD_WAIT=3 field_text "$main")
[ "$focused" = 'nothing copied' ] || fail "the second click of the double click on OK gave the field under it the focus (it reads '$focused')"

log "a quick click far from the closed box is taken: 終了 asks"
x_move "$main" 100 100
outcome_box
read -r mx my < <(x_client_pos "$main")
x_activate "$outcome"
# OK, then 終了 (26,110, 191 x 28 below the menu bar) 150 ms later: well inside the double-click interval.
xdotool mousemove --window "$outcome" "${OK_AT[@]}" sleep 0.1 click 1 sleep 0.15 \
    mousemove $((mx + 121)) $((my + 124 + $(main_menu_height "$main"))) click 1
question=$(x_window "$app" "$QUIT")
x_key "$question" n # いいえ
x_window_gone "$app" "$QUIT"

log "a quick click beside a click in a window that stays is taken: 終了 asks"
x_key "$main" F1
help=$(x_window "$app" "$HELP")
read -r mx my < <(x_client_pos "$main")
hw=$(xwininfo -id "$help" | awk '/^ *Width:/ {print $NF}')
# The help window's inside ends 24 px into the main window's inside, 2 px before 終了 (at 26).
x_move "$help" $((mx + 25 - hw)) $((my - 60))
read -r hx hy < <(x_client_pos "$help")
right=$((hx + hw - 1))
y=$((my + 124 + $(main_menu_height "$main")))
[ "$right" -lt $((mx + 26)) ] || fail "the help window covers 終了 (its inside ends at $right, 終了 begins at $((mx + 26)))"
x_activate "$help"
xdotool mousemove "$right" "$y" sleep 0.1 click 1 sleep 0.15 mousemove $((mx + 28)) "$y" click 1
log "clicks at $right,$y in the help window and $((mx + 28)),$y on 終了"
question=$(x_window "$app" "$QUIT")
x_key "$question" n
x_window_gone "$app" "$QUIT"
x_key "$help" Escape
x_window_gone "$app" "$HELP"

x_quit
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
