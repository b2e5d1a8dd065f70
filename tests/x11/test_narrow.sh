#!/usr/bin/env bash
# The narrowing by an earlier save as a player drives it, by keys alone: ten units of 300/300 in
# the save, one of them (リコ) at 250/300 in the earlier copy. File > 前のセーブで絞り込む names the
# copy and 250/300; 検索開始 then shows that one unit only, and its edit lands in its record. An
# earlier save that is gone by the time of the search is named, and no search starts; cleared, the
# search shows every unit again.
# Usage: test_narrow.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"
X_SETTLE=0.3

RIKO_AT=28988 # リコ's record in samples/data2.dat (tools/make_sample.py prints every record)

SAVE="$X_WORK/data2.dat"
EARLIER="$X_WORK/copy/data2.dat" # the player's copy, under the save's own name
mkdir -p "$X_WORK/copy"
cp "$SOURCE_DIR/samples/data2.dat" "$SAVE"
cp "$SOURCE_DIR/samples/data2-before.dat" "$EARLIER"
cp "$SAVE" "$X_WORK/original.dat"
cp "$EARLIER" "$X_WORK/earlier-original.dat"

# 検索開始 keeps the focus after a search, so Return presses it again.
start_search() { x_key "$main" Return; }

log "start; Ctrl+O, the save; Tab Tab to the HP fields: 300 / 300"
x_start_main
x_open_file "$main" "$SAVE"
x_key "$main" Tab Tab
type_field "$main" 300
x_key "$main" Tab
type_field "$main" 300

log "Alt+F N: the earlier copy's path, Tab Tab to its HP (300 from the main window), 250, Return"
x_key "$main" alt+f n
narrow=$(x_window "$app" "$NARROW")
x_type "$narrow" "$EARLIER"
x_key "$narrow" Tab Tab
type_field "$narrow" 250
x_shot "$narrow" "$X_WORK/narrow-dialog.png"
x_key "$narrow" Return
x_window_gone "$app" "$NARROW"
x_shot "$main" "$X_WORK/main-narrowed.png"

log "Tab to 検索開始, Return: one candidate, skipped with Escape, and the search ends with no other"
x_key "$main" Tab
start_search
first=$(x_window "$app" "$EDIT")
x_key "$first" Escape
outcome=$(x_window "$app" "$OUTCOME")
[ "$(x_count "$app" "$EDIT")" = 0 ] || fail "a second candidate came up"
x_key "$outcome" Return
x_window_gone "$app" "$OUTCOME"
cmp -s "$SAVE" "$X_WORK/original.dat" || fail "the skipped run changed the save"

log "検索開始 again: the one candidate gets HP 280 (Tab Tab Tab, Home, 280, Return)"
start_search
only=$(x_window "$app" "$EDIT")
sleep 0.3
x_shot "$only" "$X_WORK/narrowed-candidate.png"
# The dialog opens with the focus on 変更; 変更, スキップ, 書き換え中止, then the HP field.
x_key "$only" Tab Tab Tab
type_field "$only" 280
x_key "$only" Return
x_dismiss "$app" "$OUTCOME"
expected=$(printf '%d %o %o' $((RIKO_AT + 2 + 1)) 44 24) # 300 = 0x12C became 280 = 0x118
actual=$({ cmp -l "$X_WORK/original.dat" "$SAVE" || true; } | tr -s " " | sed "s/^ //")
[ "$actual" = "$expected" ] || fail "bytes changed: '${actual:0:200}', expected '$expected'"
[ "$(stat -c %s "$SAVE")" = "$(stat -c %s "$X_WORK/original.dat")" ] || fail "the save's length changed"
cmp -s "$EARLIER" "$X_WORK/earlier-original.dat" || fail "the earlier save changed"
log "exactly リコ's HP changed: $actual; the earlier save is as it was"

log "the earlier copy moved away: 検索開始 names it, and no search starts"
mv "$EARLIER" "$EARLIER.away"
start_search
box=$(x_window "$app" "$IO_ERROR")
[ "$(x_count "$app" "$PROGRESS")" = 0 ] || fail "the search started"
x_shot "$box" "$X_WORK/earlier-missing.png"
x_key "$box" Return
x_window_gone "$app" "$IO_ERROR"
[ "$(x_count "$app" "$EDIT")" = 0 ] || fail "a candidate came up"
mv "$EARLIER.away" "$EARLIER"

log "Alt+F N, Alt+C (解除): 検索開始 shows the units again; Alt+F4 on the first aborts"
cp "$SAVE" "$X_WORK/rewritten.dat"
x_key "$main" alt+f n
narrow=$(x_window "$app" "$NARROW")
x_key "$narrow" alt+c
x_window_gone "$app" "$NARROW"
start_search
first=$(x_window "$app" "$EDIT")
x_key "$first" alt+F4
x_dismiss "$app" "$OUTCOME"
cmp -s "$SAVE" "$X_WORK/rewritten.dat" || fail "the aborted run changed the save"

x_quit
if [ "$X_SOFT_FAILURES" = 0 ]; then log "PASS"; fi
