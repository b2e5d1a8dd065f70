#!/usr/bin/env bash
# Full-width digits, as a Japanese input method in full-width mode gives them, typed or pasted
# into a number field become their ASCII digits; a pasted text holding anything but digits and
# blanks ("-5") is refused with the field's beep (the X server's bell), as a refused key is, and
# the field keeps its text. The run then searches the values typed.
# Usage: test_full_width.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_need xclip
x_setup "$1"
x_build bell_watch "the bell watcher (libx11-dev)" -lX11

SAVE="$X_WORK/data1.dat"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"

"$X_WORK/bell_watch" >"$X_WORK/bells" 2>&1 &
X_PIDS+=($!)
x_until "the bell watcher" grep -qx watching "$X_WORK/bells"
bells() { grep -cx bell "$X_WORK/bells" || true; }
# Waits up to three seconds for more bells than $1.
rang_since() {
    local until=$((SECONDS + 3))
    while [ "$(bells)" -le "$1" ]; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.1
    done
}

# Puts $1 on the clipboard and pastes it with Ctrl+V into the focused field of the main window.
paste_text() {
    printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1
    x_until "the clipboard" sh -c "[ \"\$(xclip -selection clipboard -o)\" = '$1' ]"
    x_key "$main" ctrl+v
    sleep 0.3
}

x_start_main
x_open_file "$main" "$SAVE"

log "full-width digits typed: １２０"
main_click "$main" 96 43 # MaskEdit1, its text selected
xdotool type --delay 80 -- '１２０'
expect_field "$main" "120" "full-width digits typed"

log "full-width digits pasted: １５０"
main_click "$main" 184 43 # MaskEdit2
paste_text '１５０'
expect_field "$main" "150" "full-width digits pasted"

log "a pasted sign is refused with a beep: -5"
before=$(bells)
x_key "$main" Home
paste_text '-5'
expect_field "$main" "150" "a pasted -5"
rang_since "$before" || soft_fail "the refused paste did not beep"

log "a full-width sign typed is refused with a beep, the digit after it taken"
before=$(bells)
x_key "$main" Home
xdotool type --delay 80 -- '－'
rang_since "$before" || soft_fail "the refused key did not beep"
expect_field "$main" "150" "a typed full-width sign"

log "the run searches 120 / 150: the sample's first candidate comes up"
main_click "$main" 121 87 # 検索開始
edit=$(x_window "$app" "$EDIT")
x_abort_run "$edit" "$SAVE" "$SOURCE_DIR/samples/data1.dat"
kill "$app"
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
