#!/usr/bin/env bash
# `veldanox-edit [FILE]`: --help prints one Japanese usage line and ends with 0 without a
# display; a save named on the command line (a path relative to the working folder, or a file:
# address as a file manager may hand over) is chosen as the open dialog would choose it, so
# 検索開始 searches it; a folder is refused with a message; a second start with a file shows the
# notice and leaves the running instance's choice alone.
# Usage: test_command_line.sh path/to/veldanox-edit
source "$(dirname "$0")/lib.sh"
x_setup "$1"

log "--help: one Japanese line, exit 0, no display needed"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$EXE" --help) || fail "--help ended with $?"
[ "$(wc -l <<<"$out")" = 1 ] && [[ "$out" == 使い方:\ veldanox-edit* ]] || fail "--help printed '$out'"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY "$EXE" -h >/dev/null || code=$?
[ "$code" = 0 ] || fail "-h ended with $code"

SAVES="$X_WORK/セーブ 1"
mkdir -p "$SAVES/folder"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVES/data1.dat"

# Starts the program in the folder $1 with the arguments after it.
start_in() {
    local folder=$1 n=${#X_PIDS[@]}
    shift
    (cd "$folder" && exec "$EXE" "$@") >"$X_WORK/app-$n.log" 2>&1 &
    X_PIDS+=($!)
    app=$!
    main=$(x_window "$app" "$MAIN")
    sleep 0.5
}

# 検索開始 with 120 / 150: the sample's first candidate comes up, the run is aborted.
searches_the_sample() {
    main_type_hp 120 150
    main_click "$main" 121 87
    local edit
    edit=$(x_window "$app" "$EDIT")
    x_abort_run "$edit" "$SAVES/data1.dat" "$SOURCE_DIR/samples/data1.dat"
}

log "a relative path: chosen, and 検索開始 searches it"
start_in "$SAVES" data1.dat
[ "$(x_count "$app" "$IO_ERROR")" = 0 ] || fail "a save named on the command line was refused"
searches_the_sample

log "a second start with a file: the notice, and the first instance's choice stays"
n=${#X_PIDS[@]}
(cd "$SAVES" && exec "$EXE" folder) >"$X_WORK/app-$n.log" 2>&1 &
second=$!
X_PIDS+=($second)
x_answer_notice "$second"
[ "$(x_count "$app" "$IO_ERROR")" = 0 ] || fail "the second start's folder reached the first instance"
searches_the_sample
x_quit

log "a file: address, as a file manager may give it"
url="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$SAVES/data1.dat")"
start_in "$X_WORK" "$url"
[ "$(x_count "$app" "$IO_ERROR")" = 0 ] || fail "the file: address was refused"
searches_the_sample
x_quit

log "a folder: refused with a message, nothing chosen"
start_in "$SAVES" folder
x_dismiss "$app" "$IO_ERROR"
main_click "$main" 121 87 # 検索開始 with no file
x_dismiss "$app" "$IO_ERROR"
x_quit

log "two files or an unknown option: the usage on standard error, nothing started"
for args in "a.dat b.dat" "--bogus"; do
    code=0
    err=$("$EXE" $args 2>&1 >/dev/null) || code=$?
    [ "$code" = 0 ] && [[ "$err" == *使い方:\ veldanox-edit* ]] || fail "'$args' ended with $code and said '$err'"
done
[ "$(x_count "$app" "$MAIN")" = 0 ] || fail "a refused command line opened a window"
log "PASS"
