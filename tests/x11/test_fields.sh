#!/usr/bin/env bash
# The number fields, the buttons and the keyboard menu as a player meets them, by real keys and
# clicks on a real X server with a window manager: Escape after the field's own refusal, a click
# into a field, Return on a focused button, the keyboard menu while a field holds a bad text, and
# an edit dialog whose refused field is taken back before 変更 (the save's bytes are compared).
# Usage: test_fields.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_need xclip
x_setup "$1"
X_SETTLE=0.3

ERROR='veldanox-edit' # the standard error display, captioned with the application title

MAIN_HP=(96 43)     # MaskEdit1: group box 16,16 + 48,16, centre of 65 x 23
MAIN_MAX_HP=(184 43) # MaskEdit2
EDIT_HP=(88 43)     # the edit dialog's MaskEdit1

# Passes when no window titled $2 of pid $1 comes up within a second.
expect_no_window() {
    sleep 1
    [ "$(x_count "$1" "$2")" = 0 ] || { soft_fail "$3: a window \"$2\" came up"; x_dismiss "$1" "$2"; }
}

fresh_app() {
    if [ -n "${app:-}" ] && x_alive "$app"; then
        kill -9 "$app"
        x_wait_exit "$app" code
    fi
    x_start_main
}

for round in 1 2 3; do
    log "round $round: Escape after the refusal of an emptied field (Tab Tab Delete Tab, OK, Escape)"
    fresh_app
    x_key "$main" Tab Tab Delete Tab
    x_dismiss "$app" "$ERROR"
    x_key "$main" Escape
    expect_field "$main" "0  " "Escape after the refusal of an emptied field"

    log "round $round: 150, Home Delete Tab, OK, Escape gives 150 back, and the field is left quietly"
    x_type "$main" 150
    x_key "$main" Tab shift+Tab Home Delete Tab
    x_dismiss "$app" "$ERROR"
    x_key "$main" Escape
    expect_field "$main" "150" "Escape after the refusal of ' 50'"
    x_key "$main" Tab
    expect_no_window "$app" "$ERROR" "leaving the restored field"

    log "round $round: a click into the middle of a field without the focus selects it; typing replaces it"
    main_click "$main" "${MAIN_HP[@]}"
    x_type "$main" 7
    expect_field "$main" "7  " "a click into the field, then 7"

    log "round $round: Return on a focused 検索開始 and 終了"
    fresh_app
    x_key "$main" Return # 検索開始 has the focus at start; no file chosen
    x_dismiss "$app" "$IO_ERROR"
    x_key "$main" Tab Return
    question=$(x_window "$app" "$QUIT")
    x_key "$question" Escape # No
    x_window_gone "$app" "$QUIT"
    x_alive "$app" || fail "No to the question ended the program"

    log "round $round: About from the keyboard menu, then Tab Space presses 終了"
    fresh_app
    x_key "$main" alt+h Right Return
    x_dismiss "$app" "$ABOUT"
    x_key "$main" Tab space
    question=$(x_window "$app" "$QUIT")
    x_key "$question" Escape
    x_window_gone "$app" "$QUIT"

    log "round $round: the keyboard menu while a field holds '1 0' is no exit"
    main_click "$main" "${MAIN_MAX_HP[@]}"
    x_type "$main" 150
    x_key "$main" Home Right Delete
    x_key "$main" alt
    expect_no_window "$app" "$ERROR" "a tap on Alt"
    x_key "$main" Escape
    expect_field "$main" "1 0" "after Alt and Escape"
    x_key "$main" alt+f o
    dialog=$(x_window "$app" "$OPEN")
    x_key "$dialog" Escape
    x_window_gone "$app" "$OPEN"
    [ "$(x_count "$app" "$ERROR")" = 0 ] || soft_fail "File > Open from a field with '1 0' brought an error"
    expect_field "$main" "1 0" "after File > Open, cancelled"
    x_key "$main" alt+h Right Return
    x_dismiss "$app" "$ABOUT"
    expect_field "$main" "1 0" "after About..."
    # Leaving for another control is the exit: the conversion error comes now.
    x_key "$main" Tab
    x_dismiss "$app" "$ERROR"
done

log "the edit dialog: HP 120, Home Delete Tab, OK, Escape, Return writes 120 back, not 2"
SAVE="$X_WORK/data1.dat"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"
cp "$SAVE" "$X_WORK/original.dat"
fresh_app
x_open_file "$main" "$SAVE"
main_click "$main" "${MAIN_HP[@]}"
x_type "$main" 120
main_click "$main" "${MAIN_MAX_HP[@]}"
x_type "$main" 150
x_key "$main" Tab Return # 検索開始
first=$(x_window "$app" "$EDIT")
x_key "$first" Escape # the flagship, 376/406: skip
deadline=$((SECONDS + X_TIMEOUT))
while :; do
    second=$(xdotool search --all --onlyvisible --pid "$app" --name "^$EDIT\$" 2>/dev/null | grep -vx "$first" | head -n 1 || true)
    [ -n "$second" ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "no dialog for the second candidate"
    sleep 0.2
done
sleep 0.3
x_click "$second" "${EDIT_HP[@]}"
x_key "$second" Home Delete Tab
x_dismiss "$app" "$ERROR"
x_key "$second" Escape Return
x_dismiss "$app" "$OUTCOME"
cmp -s "$X_WORK/original.dat" "$SAVE" || fail "the save changed: $(cmp -l "$X_WORK/original.dat" "$SAVE" | head -n 5)"

if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
