#!/usr/bin/env bash
# Going back by keys alone on a real X server with a window manager: the walkthrough's search heals
# アルト (120 -> 150), then File > バックアップから戻す lists the run's backup first and Return writes it
# back; the save's bytes are the sample's again, and both versions lie beside it as backups. A FIFO
# named like the newest backup is left out of the list (no hang), and a save that is gone is made
# again from its newest backup, with nothing backed up first.
# Usage: test_restore.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"
X_SETTLE=0.3

SAVE="$X_WORK/saves/data1.dat"
mkdir "$X_WORK/saves"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"
cp "$SAVE" "$X_WORK/original.dat"

backups() { find "$X_WORK/saves" -maxdepth 1 -type f -name 'data1.dat.*.bak' | sort; }

x_start_main

log "File > バックアップから戻す with no file chosen asks for one"
x_key "$main" alt+f r
x_dismiss "$app" "$IO_ERROR"

log "the save chosen by keys, HP 120 / 150 typed, 検索開始"
x_open_file "$main" "$SAVE"
# 検索開始 has the focus; Tab Tab reaches the current HP, Tab the maximum HP.
x_key "$main" Tab Tab
type_field "$main" 120
x_key "$main" Tab
type_field "$main" 150
x_key "$main" Tab Return

log "the first candidate skipped (Escape), the second healed to 150 and accepted (Return)"
first=$(x_window "$app" "$EDIT")
x_key "$first" Escape
second=$(another_window "$app" "$EDIT" "$first")
sleep 0.3
# 変更 has the focus; past スキップ and 書き換え中止, Tab reaches the HP field.
x_key "$second" Tab Tab Tab
type_field "$second" 150
x_key "$second" Return
x_dismiss "$app" "$OUTCOME"
cmp -s "$X_WORK/original.dat" "$SAVE" && fail "the run did not write the save"
[ "$(backups | wc -l)" = 1 ] || fail "not one backup after the run: $(backups)"
cmp -s "$X_WORK/original.dat" "$(backups)" || fail "the run's backup is not the sample"
cp "$SAVE" "$X_WORK/edited.dat"
run_backup=$(backups)

log "File > バックアップから戻す (Alt+F R): the list has the focus, Return restores the newest"
x_key "$main" alt+f r
x_dismiss "$app" "$RESTORE"
x_dismiss "$app" "$OUTCOME"
cmp -s "$X_WORK/original.dat" "$SAVE" || fail "the save is not the sample again: $(cmp -l "$X_WORK/original.dat" "$SAVE" | head -n 5)"
[ "$(backups | wc -l)" = 2 ] || fail "not two backups after the restore: $(backups)"
cmp -s "$X_WORK/original.dat" "$run_backup" || fail "the chosen backup changed"
new_backup=$(backups | grep -vxF "$run_backup")
cmp -s "$X_WORK/edited.dat" "$new_backup" || fail "the restore's backup is not the edited save"

log "the list again: Escape closes it, nothing changes; its placement is stored"
x_key "$main" alt+f r
restore=$(x_window "$app" "$RESTORE")
x_key "$restore" Escape
x_window_gone "$app" "$RESTORE"
cmp -s "$X_WORK/original.dat" "$SAVE" || fail "Escape changed the save"
[ "$(backups | wc -l)" = 2 ] || fail "Escape made a backup"
hive=$(if [ "$(head -c 2 "$HIVE" | od -An -tx1 | tr -d ' ')" = fffe ]; then iconv -f UTF-16LE -t UTF-8 "$HIVE"; else cat "$HIVE"; fi)
grep -A4 -F '[HKEY_LOCAL_MACHINE\SOFTWARE\TALQEN\VELDANOX\Restore]' <<<"$hive" | grep -c '=dword:' | grep -qx 4 \
    || fail "the list's placement is not stored: $hive"

log "a FIFO named like the newest backup: the list opens without it, Return restores the edited save"
mkfifo "$X_WORK/saves/data1.dat.20991231-235959.bak"
x_key "$main" alt+f r
x_dismiss "$app" "$RESTORE"
x_dismiss "$app" "$OUTCOME"
cmp -s "$X_WORK/edited.dat" "$SAVE" || fail "the save is not the edited one after the second restore"
[ -p "$X_WORK/saves/data1.dat.20991231-235959.bak" ] || fail "the FIFO is gone"
[ "$(backups | wc -l)" = 3 ] || fail "not three backups after the second restore: $(backups)"

log "the save removed: the list still opens for its name, Return makes it again from the newest backup"
newest=$(backups | grep -vxF -e "$run_backup" -e "$new_backup")
cmp -s "$X_WORK/original.dat" "$newest" || fail "the second restore's backup is not the sample"
rm "$SAVE"
x_key "$main" alt+f r
x_dismiss "$app" "$RESTORE"
x_dismiss "$app" "$OUTCOME"
cmp -s "$X_WORK/original.dat" "$SAVE" || fail "the save was not made again from the newest backup"
[ "$(backups | wc -l)" = 3 ] || fail "a backup was made although there was no save: $(backups)"
[ -z "$(find "$X_WORK/saves" -name '*.tmp')" ] || fail "a temporary is left: $(ls -a "$X_WORK/saves")"

log "PASS"
