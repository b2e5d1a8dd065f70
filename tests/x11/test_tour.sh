#!/usr/bin/env bash
# The program as a player meets it, on a real X server with a window manager, driven by real
# keys and clicks only: choose the save, search, skip one candidate, change the next, check the
# bytes; a search aborted in its dialog; the second-instance notice; About; and the main window
# reopening where it was left. With --screenshots DIR it leaves the README's pictures in DIR.
# Usage: test_tour.sh path/to/veldanox-edit [--screenshots DIR]
source "$(dirname "$0")/lib.sh"

SHOTS=
if [ "${2:-}" = --screenshots ]; then
    [ -n "${3:-}" ] || { echo "usage: $0 EXE [--screenshots DIR]" >&2; exit 2; }
    mkdir -p "$3"
    SHOTS=$(cd "$3" && pwd)
fi
x_setup "$1"
# A slow disk (an LD_PRELOAD shim), so that the largest save's read outlasts the click on 中止.
x_slow_read_shim
OUT=${SHOTS:-$X_WORK/shots}
mkdir -p "$OUT"

# The walkthrough of the README: HP 120 of 150. The first candidate from the end is the
# flagship (376/406, same low bytes), the second the unit whose HP we change to 150.
HP=120
MAX_HP=150
NEW_HP=150
RECORD_AT=118812 # アルト's record in the sample (tools/make_sample.py prints every record)
SAVE="$X_WORK/data1.dat" # short enough for the status bar of the screenshot
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"
ORIGINAL="$X_WORK/original.dat"
cp "$SAVE" "$ORIGINAL"

# Controls by their layout positions inside the window (the main window's lie below its menu bar).
MAIN_START=(121 87)  # Button1: 26,75, 191 x 25
MAIN_QUIT=(121 124)  # Button2: 26,110, 191 x 28
EDIT_HP=(88 43)      # TForm9 MaskEdit1: group box 16,8 + 40,24
ABOUT_VIEW=(20 56 300 200) # pbxView: Panel1 12,4 + 8,52
ABOUT_OK=(170 280)    # TfrmAboutMan Button1: 120,268, 101 x 25
EDIT_ABORT=(286 138)  # TForm9 Button2 書き換え中止: 236,123, 100 x 30
PROGRESS_CANCEL=(125 100) # TfrmProgress1 btnCancel1 中止: 88,88, 75 x 25


log "start"
x_start_main LD_PRELOAD="$SHIM" SLOW_READ_MS=10

log "Ctrl+O, the sample's path typed into the open dialog"
x_open_file "$main" "$SAVE"

log "HP $HP / $MAX_HP"
main_type_hp "$HP" "$MAX_HP"
x_shot "$main" "$OUT/main-window.png"

log "Start: skip the first candidate"
main_click "$main" "${MAIN_START[@]}"
first=$(x_window "$app" "$EDIT")
x_shot "$first" "$X_WORK/candidate-1.png"
# Moved by the user, the dialog of the next candidate opens where this one was left.
x_move "$first" 620 60
dialog_left=$(x_frame_geometry "$first")
x_key "$first" Escape

log "the second candidate: HP $NEW_HP, accepted with Return (変更)"
second=$(another_window "$app" "$EDIT" "$first")
dialog_now=$(x_frame_at "$second" "$dialog_left")
[ "$dialog_now" = "$dialog_left" ] || soft_fail "the next candidate's dialog opened at $dialog_now, not at $dialog_left"
x_click "$second" "${EDIT_HP[@]}"
type_field "$second" "$NEW_HP"
x_shot "$second" "$OUT/unit-edit-dialog.png"
x_key "$second" Return
x_dismiss "$app" "$OUTCOME" "$OUT/outcome-message.png"
[ "$(x_count "$app" "$PROGRESS")" = 0 ] || fail "the progress window outlived the run"

log "the save file holds what was typed, and nothing else changed"
# cmp -l lists every byte that differs (offset from 1, values in octal): only the low byte of HP.
expected=$(printf '%d %o %o' $((RECORD_AT + 2 + 1)) $((HP % 256)) $((NEW_HP % 256)))
actual=$(cmp -l "$ORIGINAL" "$SAVE" || true)
[ "$actual" = "$expected" ] || fail "bytes changed: '${actual:0:200}', expected '$expected'"
[ "$(stat -c %s "$SAVE")" = "$(stat -c %s "$ORIGINAL")" ] || fail "the file's length changed"
log "record at $RECORD_AT now $(od -A n -t x1 -j "$RECORD_AT" -N 13 "$SAVE")"

log "beside it, a backup of the save as it was read, with its mode"
backups=("$SAVE".*.bak)
[ ${#backups[@]} = 1 ] && [ -f "${backups[0]}" ] || fail "not one backup beside the save: ${backups[*]}"
[[ "${backups[0]}" =~ /data1\.dat\.[0-9]{8}-[0-9]{6}\.bak$ ]] || fail "backup named ${backups[0]}"
cmp -s "${backups[0]}" "$ORIGINAL" || fail "the backup is not the save as it was read"
[ "$(stat -c %a "${backups[0]}")" = "$(stat -c %a "$SAVE")" ] || fail "the backup's mode differs from the save's"

log "a 16 MiB save with one candidate in the middle: the progress window, then 書き換え中止"
BIG="$X_WORK/data2.dat"
truncate -s 16M "$BIG"
# MaxHp, Hp (little-endian), then the five byte fields with a reserved byte between each two.
printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((MAX_HP % 256)) $((MAX_HP / 256)) $((HP % 256)) $((HP / 256)))\x07\0\x09\0\x09\0\x09\0\x04" |
    dd of="$BIG" bs=1 seek=$((8 * 1024 * 1024)) conv=notrunc status=none
cp "$BIG" "$X_WORK/original2.dat"
x_open_file "$main" "$BIG"
main_click "$main" "${MAIN_START[@]}"
dialog=$(x_window "$app" "$EDIT")
progress=$(x_window "$app" "$PROGRESS")
# The dialog opens over the progress window; move it aside as a user would.
x_move "$dialog" 30 30
x_shot "$progress" "$OUT/progress-window.png"
x_click "$dialog" "${EDIT_ABORT[@]}"
x_dismiss "$app" "$OUTCOME" "$X_WORK/outcome-aborted.png"
[ "$(x_count "$app" "$PROGRESS")" = 0 ] || fail "the progress window outlived the run"
cmp -s "$BIG" "$X_WORK/original2.dat" || fail "the aborted run changed the file"

log "the same search, the dialog closed by its frame (Alt+F4): aborted as well"
main_click "$main" "${MAIN_START[@]}"
dialog=$(x_window "$app" "$EDIT")
x_key "$dialog" alt+F4
outcome=$(x_window "$app" "$OUTCOME")
# Same message as after 書き換え中止, so the same picture (「書き換え箇所が見つかりませんでした。」 is wider).
x_shot "$outcome" "$X_WORK/outcome-closed.png"
differ=$(compare -metric AE "$X_WORK/outcome-aborted.png" "$X_WORK/outcome-closed.png" null: 2>&1 || true)
[ "$differ" = 0 ] || soft_fail "closing the dialog did not give the message of 書き換え中止 ($differ pixels differ)"
x_key "$outcome" Return
x_window_gone "$app" "$OUTCOME"
[ "$(x_count "$app" "$EDIT")" = 0 ] || fail "the dialog closed by its frame is still there"
cmp -s "$BIG" "$X_WORK/original2.dat" || fail "the run whose dialog was closed changed the file"

log "another program writes 4 bytes while the dialog is open: 変更 writes nothing and says why"
main_click "$main" "${MAIN_START[@]}"
dialog=$(x_window "$app" "$EDIT")
printf 'GAME' | dd of="$BIG" bs=1 seek=100 conv=notrunc status=none
cp "$BIG" "$X_WORK/theirs2.dat"
x_key "$dialog" Return
x_dismiss "$app" "$OUTCOME" "$X_WORK/outcome-changed.png"
cmp -s "$BIG" "$X_WORK/theirs2.dat" || fail "the other program's bytes were overwritten"
! ls "$BIG".*.bak >/dev/null 2>&1 || fail "a backup was made although nothing was written"
grep -q "veldanox-edit: $BIG: 読み込んだ後に他のプログラムが書き込みました" "$X_WORK"/app-*.log ||
    fail "no line on standard error naming the file and the cause"

log "a 2047 MiB save (the largest) without candidates: the progress window is painted, and 中止 stops the run"
HUGE="$X_WORK/data3.dat"
# Sparse, so no disk is used; reading it into memory (from the slow disk: 512 pieces, 10 ms apart)
# and scanning it takes several seconds, during which the run dispatches nothing: a click on 中止
# waits in the queue for the next cancel poll.
truncate -s 2047M "$HUGE"
x_open_file "$main" "$HUGE"
x_activate "$main"
import -window root "$X_WORK/screen-before.png"
xdotool mousemove --window "$main" "${MAIN_START[0]}" $((MAIN_START[1] + $(main_menu_height "$main"))) click 1
progress=$(x_window "$app" "$PROGRESS" 0.05)
# A window left unpainted shows what lay under it before; on a busy machine the first paint may
# come late, so look again while the window is up.
inside=$(xwininfo -id "$progress" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
convert "$X_WORK/screen-before.png" -crop "$inside" +repage "$X_WORK/inside-before.png"
deadline=$((SECONDS + X_TIMEOUT))
while :; do
    import -window root "$X_WORK/screen-scanning.png"
    convert "$X_WORK/screen-scanning.png" -crop "$inside" +repage "$X_WORK/inside-scanning.png"
    same=$(compare -metric AE "$X_WORK/inside-before.png" "$X_WORK/inside-scanning.png" null: 2>&1 || true)
    [ "${same%%[^0-9]*}" -le 2000 ] && [ "$(x_count "$app" "$PROGRESS")" = 1 ] && [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.2
done
log "pixels of the progress window that differ from what lay under it: $same"
[ "${same%%[^0-9]*}" -gt 2000 ] || soft_fail "the progress window is not painted while the file is read and scanned"
frame=($(x_frame_geometry "$progress" || true))
[ "${#frame[@]}" != 4 ] || convert "$X_WORK/screen-scanning.png" -crop "${frame[2]}x${frame[3]}+${frame[0]}+${frame[1]}" +repage "$X_WORK/progress-scanning.png"
# The window may be gone already on a fast machine; that case is told below.
xdotool mousemove --window "$progress" "${PROGRESS_CANCEL[@]}" sleep 0.1 click 1 2>/dev/null || true
clicked_while_scanning=$(x_count "$app" "$PROGRESS")
outcome=$(x_window "$app" "$OUTCOME")
x_shot "$outcome" "$X_WORK/outcome-cancelled.png"
differ=$(compare -metric AE "$X_WORK/outcome-aborted.png" "$X_WORK/outcome-cancelled.png" null: 2>&1 || true)
if [ "$clicked_while_scanning" = 0 ]; then
    soft_fail "the run was over before 中止 was clicked, although its read was slowed"
elif [ "$differ" != 0 ]; then
    soft_fail "中止 clicked while the progress window was up did not abort the run (the outcome message is another one)"
fi
x_key "$outcome" Return
x_window_gone "$app" "$OUTCOME"
[ "$(stat -c %s "$HUGE")" = $((2047 * 1024 * 1024)) ] && [ "$(du -k "$HUGE" | cut -f1)" = 0 ] \
    || fail "the cancelled run wrote to the file"
rm -f "$HUGE"

log "a second instance is refused"
x_start_app second
x_answer_notice "$second" "$X_WORK/notice.png"
x_alive "$app" || fail "the running instance died"

log "About: the credits move"
x_key "$main" alt
xdotool key --delay 150 Right Right Return
about=$(x_window "$app" "$ABOUT")
# The credits enter the view from below after about a second (later on a busy machine).
deadline=$((SECONDS + X_TIMEOUT))
while :; do
    sleep 1.5
    import -window "$about" -crop "${ABOUT_VIEW[2]}x${ABOUT_VIEW[3]}+${ABOUT_VIEW[0]}+${ABOUT_VIEW[1]}" +repage "$X_WORK/credits-2.png"
    if [ -e "$X_WORK/credits-1.png" ]; then
        changed=$(compare -metric AE "$X_WORK/credits-1.png" "$X_WORK/credits-2.png" null: 2>&1 || true)
        [ "${changed%%[^0-9]*}" -gt 100 ] 2>/dev/null || [ "$SECONDS" -ge "$deadline" ] && break
    fi
    mv "$X_WORK/credits-2.png" "$X_WORK/credits-1.png"
done
log "pixels of the credits view changed between the two shots: $changed"
[ "${changed%%[^0-9]*}" -gt 100 ] 2>/dev/null || fail "the credits did not move ($changed pixels changed)"
[ -z "$SHOTS" ] || sleep 8 # the picture for the README: the credits half-way up the view
x_shot "$about" "$OUT/about-box.png"
x_click "$about" "${ABOUT_OK[@]}"
x_window_gone "$app" "$ABOUT"

log "move the main window, quit with 終了 and Yes"
x_move "$main" 100 120
left=$(x_frame_geometry "$main")
main_click "$main" "${MAIN_QUIT[@]}"
question=$(x_window "$app" "$QUIT")
x_key "$question" Return
x_wait_exit "$app" code
[ "$code" = 0 ] || fail "the program ended with $code"

log "start again: the window is where it was left ($left)"
x_start_app again
main=$(x_window "$again" "$MAIN")
now=$(x_frame_at "$main" "$left")
[ "$now" = "$left" ] || soft_fail "the main window reopened at $now, not at $left"
x_quit "$main" "$again"

log "the whole tour left one settings file: the hive (Qt's dialog wrote no QtProject.conf)"
# Beside it only the empty file that the stores lock, which holds nothing.
settings=$(cd "$XDG_CONFIG_HOME" && find . -type f ! \( -name HKEY_LOCAL_MACHINE.reg.lock -empty \) | sort)
[ "$settings" = ./veldanox-edit/HKEY_LOCAL_MACHINE.reg ] || fail "settings files after the tour: $(echo $settings)"

if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
