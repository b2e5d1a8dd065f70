#!/usr/bin/env bash
# What a screen reader reads of each window, through AT-SPI as Orca reads it (tests/x11/atspi_tree.py
# on a private session bus): the main window with each number field's valid values, the edit
# dialog with its buttons in the keyboard order and its fields' valid values, the named progress
# bar behind it, the error box's cause (named, given the focus, reached by Tab), the About box's
# credits as text, and the help window as a window of its own that Escape closes. The program runs
# under the C locale: the open dialog's dates and type names still read Japanese.
# Usage: test_accessibility.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
command -v dbus-daemon >/dev/null && [ -e /usr/libexec/at-spi-bus-launcher ] \
    || { echo "FATAL: dbus-daemon or at-spi2-core is missing; install them with scripts/setup test" >&2; exit 1; }
# Debian's python3-pyatspi: the first Python that has it.
PYTHON=
for candidate in python3 /usr/bin/python3; do
    if command -v "$candidate" >/dev/null && "$candidate" -c 'import pyatspi' 2>/dev/null; then
        PYTHON=$candidate
        break
    fi
done
[ -n "$PYTHON" ] || { echo "FATAL: no Python with pyatspi; install python3-pyatspi with scripts/setup test" >&2; exit 1; }
x_setup "$1"

# A session bus of the test's own, started after x_setup so the accessibility bus it starts
# keeps to the test's home and runtime folders.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$X_WORK/bus.address" 4>"$X_WORK/bus.pid"
X_PIDS+=("$(cat "$X_WORK/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS=$(cat "$X_WORK/bus.address")
# The accessibility bus and its registry up before the program asks for them.
"$PYTHON" "$(dirname "$0")/atspi_tree.py" 1 >/dev/null 2>&1 || true
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# The lines of the tree of window $2 of pid $1 (depth, role, name, description), once it is there.
tree() {
    local out deadline=$((SECONDS + X_TIMEOUT))
    until out=$("$PYTHON" "$(dirname "$0")/atspi_tree.py" "$1" "$2" 2>>"$X_WORK/atspi.log") && [ -n "$out" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "AT-SPI shows no window \"$2\""
        sleep 0.3
    done
    printf '%s\n' "$out" | cut -f2- >"$X_WORK/tree-$3.txt"
}
# Fails unless the tree $1 holds the line "role<TAB>name<TAB>description".
expect() {
    grep -qxF "$(printf '%s\t%s\t%s' "$2" "$3" "${4:-}")" "$X_WORK/tree-$1.txt" \
        || soft_fail "$1: no $2 \"$3\" \"${4:-}\" in $X_WORK/tree-$1.txt"
}

SAVE="$X_WORK/data1.dat"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"
# The program under the C locale (its UTF-8 form, so that Xlib writes the titles xdotool reads).
x_start_main LANG=C.UTF-8

log "the main window"
tree "$app" '検索画面' main
expect main frame 検索画面
expect main 'push button' 検索開始
expect main 'push button' 終了
expect main text 現在のＨＰ '有効値は（0～999）です。'
expect main text 最大ＨＰ '有効値は（0～999）です。'

log "the open dialog under the C locale: Japanese dates and type names"
mkdir "$X_WORK/saves"
touch -d '2026-12-24 18:05' "$X_WORK/saves" "$SAVE"
x_key "$main" ctrl+o
dialog=$(x_window "$app" '開く')
x_type "$dialog" "$X_WORK/"
x_key "$dialog" Return
sleep 1
tree "$app" '開く' open
expect open 'table cell' saves
expect open 'table cell' フォルダ
expect open 'table cell' '2026/12/24 18:05'
grep -qP '\t(Folder|unknown)\t' "$X_WORK/tree-open.txt" && soft_fail "the open dialog reads English type names"
x_key "$dialog" Escape
x_window_gone "$app" '開く'

log "the help window: a frame, closed by Escape"
x_key "$main" F1
help=$(x_window "$app" 'veldanox-edit ヘルプ')
tree "$app" 'veldanox-edit ヘルプ' help
[ "$(head -n 1 "$X_WORK/tree-help.txt" | cut -f1)" = frame ] || soft_fail "the help window reads as $(head -n 1 "$X_WORK/tree-help.txt")"
x_key "$help" Escape
sleep 1
if [ "$(x_count "$app" 'veldanox-edit ヘルプ')" != 0 ]; then
    soft_fail "Escape left the help window open"
    x_key "$help" alt+F4
fi
x_window_gone "$app" 'veldanox-edit ヘルプ'

log "the edit dialog and the progress window behind it"
x_open_file "$main" "$SAVE"
main_type_hp 120 150
main_click "$main" 121 87 # 検索開始
edit=$(x_window "$app" 'ヴェルダ・ノクス')
tree "$app" 'ヴェルダ・ノクス' edit
expect edit dialog ヴェルダ・ノクス
buttons=$(grep -P '^push button\t' "$X_WORK/tree-edit.txt" | cut -f2 | paste -sd,)
[ "$buttons" = 変更,スキップ,書き換え中止 ] || soft_fail "the buttons read $buttons, not in the keyboard order 変更,スキップ,書き換え中止"
expect edit text 現在のＨＰ '有効値は（0～999）です。'
expect edit text 最大ＨＰ '有効値は（0～999）です。'
expect edit text ＢＥＡＭ '有効値は（0～99）です。'
for name in ＩＭＰＡＣＴ ＥＸＰＬＯＤＥ Ｓ．Ｃ．Ｄ; do
    expect edit text "$name" '有効値は（0～999）です。'
done
expect edit text ＭＯＶＥ '有効値は（0～16）です。'
tree "$app" 'データ検索中...' progress
expect progress 'progress bar' データ検索中
x_abort_run "$edit" "$SAVE" "$SOURCE_DIR/samples/data1.dat"

log "the About box reads its credits"
x_activate "$main"
x_key "$main" alt
xdotool key --delay 150 Right Right Return
about=$(x_window "$app" 'About\.\.\.')
tree "$app" 'About...' about
expect about dialog About...
expect about 'push button' OK
credits=$("$PYTHON" "$(dirname "$0")/atspi_tree.py" "$app" 'About...' --text "$(grep -P '^label\tヴェルダ・ノクス\\n' "$X_WORK/tree-about.txt" | cut -f2 | sed 's/\\n/\n/g')" 2>>"$X_WORK/atspi.log" || true)
[[ "$credits" == 'ヴェルダ・ノクス\n改造プログラム\nVersion 1.00\n'*'All rights reserved.' ]] \
    || soft_fail "the credits view reads as text '$credits'"
x_click "$about" 170 280 # OK
x_window_gone "$app" 'About\.\.\.'

log "the error box's cause: named, given the focus, reached by Tab"
command -v flock >/dev/null || fail "no flock (util-linux)"
# The holder is the one process that keeps the lock, so the cleanup's kill leaves nothing behind.
(exec 9<"$SAVE" && flock -x 9 && exec sleep 600) </dev/null >/dev/null 2>&1 &
X_PIDS+=($!)
x_until "the save to be locked" sh -c "! flock -xn '$SAVE' true"
x_activate "$main"
main_click "$main" 121 87 # 検索開始: the save cannot be opened exclusively
outcome=$(x_window "$app" 'ファイル書き換え処理')
x_until "the details button" "$PYTHON" "$(dirname "$0")/atspi_tree.py" "$app" 'ファイル書き換え処理' --press 詳細を表示...
sleep 1
tree "$app" 'ファイル書き換え処理' error
grep -qP '^text\t詳細\t' "$X_WORK/tree-error.txt" || soft_fail "the cause is no text named 詳細 (see $X_WORK/tree-error.txt)"
focused() { "$PYTHON" "$(dirname "$0")/atspi_tree.py" "$app" 'ファイル書き換え処理' --focused 2>>"$X_WORK/atspi.log" || true; }
x_until "the cause to take the focus" sh -c "\"$PYTHON\" \"$(dirname "$0")/atspi_tree.py\" $app 'ファイル書き換え処理' --focused | grep -qxP 'text\t詳細'" \
    || true
[ "$(focused)" = "$(printf 'text\t詳細')" ] || soft_fail "the shown cause does not have the focus: $(focused)"
reached=
for tab in 1 2 3 4; do
    xdotool key Tab
    sleep 0.4
    now=$(focused)
    [ "$tab" = 1 ] && [ "$now" = "$(printf 'text\t詳細')" ] && soft_fail "Tab stays in the cause"
    if [ "$tab" -gt 1 ] && [ "$now" = "$(printf 'text\t詳細')" ]; then reached=1; break; fi
done
[ -n "$reached" ] || soft_fail "Tab never comes back to the cause"
x_key "$outcome" Escape
x_window_gone "$app" 'ファイル書き換え処理'
kill "$app"
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
