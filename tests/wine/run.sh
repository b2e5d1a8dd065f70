#!/usr/bin/env bash
# The Windows build under Wine on a real X server: every Qt Test suite of the build, then the
# program from the zip as a player meets it (Japanese window, second-start notice, a search on the
# sample save, placement in the registry, the save locked against other Windows programs).
# Usage: run.sh BUILD_DIR DIST_DIR   (what `make windows` left there)
# WINE_SUITES="tst_unit6 tst_unit9" runs only those suites, WINE_REPEAT=N runs each N times, and
# WINE_SUITES_ONLY=1 ends after the suites: to chase a suite that fails now and then.
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
# Wine starts ten times slower than a native program: every wait gets a generous bound.
export X_TIMEOUT=${X_TIMEOUT:-60}
source "$SOURCE_DIR/tests/x11/lib.sh"

BUILD=$(readlink -f "${1:?usage: run.sh BUILD_DIR DIST_DIR}")
ZIP=$(ls "$(readlink -f "${2:?usage: run.sh BUILD_DIR DIST_DIR}")"/veldanox-edit-*-win64.zip | tail -n 1)
# Debian's wine wrapper only adds a hint about 32-bit Wine; the 64-bit loader is what runs.
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || { echo "FATAL: $WINE is missing; run scripts/setup windows" >&2; exit 1; }
locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' || { echo "FATAL: no ja_JP.UTF-8 locale; run scripts/setup windows" >&2; exit 1; }
SUITE_TIMEOUT=${SUITE_TIMEOUT:-300}

x_setup "$WINE"
unset QT_QPA_PLATFORM # the Windows build has its own platform plugin
export LANG=ja_JP.UTF-8 WINEPREFIX="$X_WORK/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
w_cleanup() {
    local rc=$?
    timeout 20 wineserver -k >/dev/null 2>&1 || true
    if [ "$rc" = 0 ]; then x_cleanup; else (exit "$rc") || x_cleanup; fi
}
trap w_cleanup EXIT

log "a fresh Wine prefix"
timeout 120 "$WINE" wineboot -i >"$X_WORK/wineboot.log" 2>&1 || fail "wineboot -i did not finish"
timeout 120 wineserver -w || fail "the prefix was not ready in time"
# One wineserver for the whole run, so that each start finds it warm.
wineserver -p

reg_query() { timeout 60 "$WINE" reg query "$@" 2>/dev/null | tr -d '\r'; }
# The Windows name of a path. A wineserver busy starting can leave winepath without an answer (a
# suite then got "-o ,txt" and ended at once): asked again a few times, then a failure of its own.
w_path() {
    local path tries=0
    until path=$(winepath -w "$1" 2>/dev/null) && [ -n "$path" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 10 ] || fail "winepath gives no Windows name for $1"
        sleep 0.5
    done
    printf '%s\n' "$path"
}
# As a player's Wine has it: no Windows fonts and no font replacements, only the system's fonts
# (Debian's IPA fonts); the program finds a Japanese one itself (tst_fonts checks every caption).
! reg_query 'HKCU\Software\Wine\Fonts\Replacements' | grep -q . || fail "the fresh prefix has font replacements"

# --- The test suites, on Wine's own display driver, each with the registry keys cleared -----------
log "the Qt Test suites of the Windows build"
qt_prefix=$(sed -n 's/^Qt6_DIR:PATH=\(.*\)\/lib\/cmake\/Qt6$/\1/p' "$BUILD/CMakeCache.txt")
[ -d "$qt_prefix/bin" ] || fail "no Qt prefix found in $BUILD/CMakeCache.txt"
gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
thread_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
suite_env=(WINEPATH="$(w_path "$qt_prefix/bin");$(w_path "$gcc_dlls");$(w_path "$thread_dlls")"
    QT_PLUGIN_PATH="$(w_path "$qt_prefix/plugins")")

# Functions that measure something Wine or the Windows style does differently, not the program:
# suite function reason. Each is reported as skipped.
known=(
    "tst_progresspainter positionWaitsForThePaint the Windows style animates progress bars, so they repaint on their own"
    "tst_progresspainter paintsAtMostOncePerFrame the Windows style animates progress bars, so they repaint on their own"
    "tst_progresspainter waitingPercentagePaintedWhenItsFrameComes the Windows style animates progress bars, so they repaint on their own"
    "tst_unit8 startState the Windows style's menu bar is one pixel taller than its size hint"
    "tst_unit8 openOffersSavePlaces the places it checks are Linux folders (Steam's Proton prefixes under \$HOME)"
)

passed=0 failed=0 skipped=0 failed_suites=()
suite_exes=()
for ((round = 0; round < ${WINE_REPEAT:-1}; ++round)); do
    if [ -n "${WINE_SUITES:-}" ]; then
        for name in $WINE_SUITES; do suite_exes+=("$BUILD/$name.exe"); done
    else
        suite_exes+=("$BUILD"/tst_*.exe)
    fi
done
for exe in "${suite_exes[@]}"; do
    suite=$(basename "$exe" .exe)
    [ -f "$exe" ] || fail "no suite $exe"
    functions=()
    skip_here=()
    for entry in "${known[@]}"; do
        read -r s f reason <<<"$entry"
        [ "$s" = "$suite" ] && skip_here+=("$f")
    done
    if [ ${#skip_here[@]} -gt 0 ]; then
        all=$(env "${suite_env[@]}" timeout "$SUITE_TIMEOUT" "$WINE" "$exe" -functions 2>/dev/null | tr -d '\r' | sed 's/()$//')
        for f in $all; do
            if printf '%s\n' "${skip_here[@]}" | grep -qx "$f"; then
                skipped=$((skipped + 1))
                log "skipped $suite::$f: $(printf '%s\n' "${known[@]}" | sed -n "s/^$suite $f //p")"
            else
                functions+=("$f")
            fi
        done
    fi
    timeout 60 "$WINE" reg delete 'HKLM\SOFTWARE\TALQEN' /f >/dev/null 2>&1 || true
    home="$X_WORK/suites/$suite"
    [ "${WINE_REPEAT:-1}" = 1 ] || { mkdir -p "$X_WORK/suites"; home=$(mktemp -d "$X_WORK/suites/$suite.XXXX"); }
    mkdir -p "$home/config"
    result="$home/result.txt"
    # Qt Test's own output file: a console program's stdout does not reach a redirected Unix file.
    rc=0
    (cd "$BUILD" && env "${suite_env[@]}" XDG_CONFIG_HOME="$home/config" \
        timeout "$SUITE_TIMEOUT" "$WINE" "$exe" -o "$(w_path "$result"),txt" "${functions[@]}" \
        >"$home/wine.log" 2>&1) || rc=$?
    totals=$(tr -d '\r' <"$result" 2>/dev/null | grep -a '^Totals:' || true)
    p=$(sed -n 's/^Totals: \([0-9]*\) passed.*/\1/p' <<<"$totals")
    f=$(sed -n 's/.* \([0-9]*\) failed.*/\1/p' <<<"$totals")
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
    if [ "$rc" != 0 ] || [ -z "$totals" ]; then
        failed_suites+=("$suite")
        [ -n "$totals" ] || failed=$((failed + 1))
        echo "FAIL: $suite (exit code $rc)" >&2
        grep -a -A4 '^FAIL' "$result" 2>/dev/null | tr -d '\r' | head -n 40 >&2 || true
    else
        log "$suite: ${totals#Totals: }"
    fi
done
log "suites: $passed passed, $failed failed, $skipped skipped"
[ ${#failed_suites[@]} = 0 ] || fail "suites failed under Wine: ${failed_suites[*]}"
[ -z "${WINE_SUITES_ONLY:-}" ] || exit 0

# --- The program from the zip, with only the DLLs that the zip brings ----------------------------
log "the program from $(basename "$ZIP")"
unzip -q "$ZIP" -d "$X_WORK/app"
APP_EXE=$(ls "$X_WORK"/app/*/veldanox-edit.exe)
APP_DIR=$(dirname "$APP_EXE")
# Dated from the last commit, as the Debian package is, not from the build (zip keeps UTC here, in
# steps of two seconds, rounded up).
epoch=$("$SOURCE_DIR/scripts/source-date")
want_date=$(TZ=UTC date -d "@$(((epoch + 1) / 2 * 2))" +%Y%m%d.%H%M%S)
other_dates=$(TZ=UTC unzip -Z -T "$ZIP" | awk -v want="$want_date" '/^[-dl][-rwxsStT]{9} / && $7 != want')
[ -z "$other_dates" ] || fail "files of the zip not dated from the last commit ($want_date): $other_dates"

log "the program says what it is: its icon, version block and manifest, all under language 1041"
command -v wrestool >/dev/null || fail "wrestool is missing; run scripts/setup windows"
version=$(sed -n 's/^project(veldanox-edit VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
resources=$(wrestool -l "$APP_EXE")
for want in "--type=14 --name='MAINICON' --language=1041" "--type=16 --name=1 --language=1041" \
    "--type=24 --name=1 --language=1041"; do
    grep -qF -- "$want" <<<"$resources" || fail "no resource $want in the program: $resources"
done
! grep -v -- '--language=1041 ' <<<"$resources" | grep -q . || fail "resources in another language: $resources"
block=$(x86_64-w64-mingw32-windres -i "$APP_EXE" -O rc | tr -d '\r' | sed -n '/VERSIONINFO/,/^END/p')
for want in " FILEVERSION ${version//./, }, 0" " PRODUCTVERSION ${version//./, }, 0" 'BLOCK "041104b0"' \
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" 'VALUE "ProductName", "veldanox-edit"' \
    'VALUE "OriginalFilename", "veldanox-edit.exe"' 'VALUE "LegalCopyright", "(C) 2026' 'VALUE "Translation", 0x411, 1200'; do
    grep -qF -- "$want" <<<"$block" || fail "the version block lacks '$want': $block"
done
wrestool -x --raw --type=16 "$APP_EXE" | iconv -c -f UTF-16LE -t UTF-8 | grep -aqF 'ヴェルダ・ノクス ユニット能力値エディタ' ||
    fail "the version block has no Japanese FileDescription"
manifest=$(wrestool -x --raw --type=24 --name=1 "$APP_EXE")
for want in "version=\"$version.0\"" 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>PerMonitorV2</dpiAwareness>' \
    '>true/pm</dpiAware>' '<requestedExecutionLevel level="asInvoker"'; do
    grep -qF -- "$want" <<<"$manifest" || fail "the manifest lacks '$want'"
done
log "version $version, Japanese descriptions, common controls 6 and per-monitor DPI awareness"

log "what a player reads in the zip speaks of Windows alone; the help lies beside it as .html too"
source "$SOURCE_DIR/tests/tools/system_words.sh"
check_words windows "$APP_DIR/veldanox-edit.HLP" "$APP_DIR/README.txt" || fail "the zip speaks of another system"
cmp -s "$APP_DIR/veldanox-edit.HLP" "$APP_DIR/veldanox-edit.html" || fail "veldanox-edit.html is not the help document"
grep -qF veldanox-edit.html "$APP_DIR/README.txt" || fail "README.txt never names veldanox-edit.html"
log "README.txt and the help name every key of the registry and say when the save is locked"
for doc in "$APP_DIR/README.txt" "$APP_DIR/veldanox-edit.HLP"; do
    for key in UNIT8 UNIT9 Restore Aboutman; do
        grep -qF "$key（" "$doc" || fail "$(basename "$doc") does not name the key $key"
    done
    grep -qF 'バックアップから戻している間' "$doc" || fail "$(basename "$doc") does not say that a restore locks the save"
    ! grep -qF 'ツールが開いている間' "$doc" || fail "$(basename "$doc") says the save is locked while the tool is open"
done
PROBE="$BUILD/open_probe.exe"
UNIT8='HKLM\SOFTWARE\TALQEN\VELDANOX\UNIT8'
timeout 60 "$WINE" reg delete 'HKLM\SOFTWARE\TALQEN' /f >/dev/null 2>&1 || true

w_start() {
    local var=$1 n=${#X_PIDS[@]}
    (cd "$APP_DIR" && exec "$WINE" "$APP_EXE") >"$X_WORK/app-$n.log" 2>&1 &
    X_PIDS+=($!)
    printf -v "$var" '%s' "$!"
    log "started veldanox-edit.exe as pid ${!var}"
}

# The four placement values of a key as "Top Left Width Height", each a REG_DWORD.
placement() {
    local out name value
    out=$(reg_query "$1") || return 1
    for name in Top Left Width Height; do
        value=$(awk -v n="$name" '$1 == n && $2 == "REG_DWORD" {print $3}' <<<"$out")
        [[ "$value" == 0x* ]] || return 1
        printf '%d ' "$(( (16#${value#0x} ^ 0x80000000) - 0x80000000 ))"
    done
}

# Skips the first candidate's dialog $1 and gives the second one HP 150, as the README's search does.
skip_then_heal() {
    local second
    x_key "$1" Escape
    second=$(another_window "$app" "$EDIT" "$1")
    sleep 0.5
    x_click "$second" 88 43
    type_field "$second" 150
    x_key "$second" Return
}

started=$SECONDS
w_start app
main=$(x_window "$app" "$MAIN")
log "the main window \"$(xdotool getwindowname "$main")\" is up after $((SECONDS - started)) s"
x_shot "$main" "$X_WORK/main-window.png"

log "F1 opens the help document beside the program, named with its drive letter"
x_key "$main" F1
help=$(x_window "$app" "$HELP")
x_key "$help" alt+F4
x_window_gone "$app" "$HELP"

log "a second start shows the notice and ends with 0"
w_start second
x_answer_notice "$second" "$X_WORK/notice.png"
x_alive "$app" || fail "the first instance ended"

log "a search on the sample save: skip the flagship, change アルト's HP from 120 to 150"
SAVE="$X_WORK/data1.dat"
cp "$SOURCE_DIR/samples/data1.dat" "$SAVE"
cp "$SAVE" "$X_WORK/original.dat"
x_open_file "$main" "$(w_path "$SAVE")"
main_type_hp 120 150
main_click "$main" 121 87
first=$(x_window "$app" "$EDIT")

log "while the run holds the save, another Windows program cannot open it"
probe=0
probe_out=$(timeout 60 "$WINE" "$PROBE" "$(w_path "$SAVE")" 2>/dev/null | tr -d '\r') || probe=$?
[ "$probe" = 32 ] || fail "a second Wine process opened the save while the run held it: exit $probe ($probe_out)"
log "open_probe: $probe_out (ERROR_SHARING_VIOLATION)"

skip_then_heal "$first"
changed_at=$SECONDS
outcome=$(x_window "$app" "$OUTCOME")
log "the outcome after $((SECONDS - changed_at)) s"
x_shot "$outcome" "$X_WORK/outcome.png"
x_key "$outcome" Return
x_window_gone "$app" "$OUTCOME"
expected=$(printf '%d %o %o' $((118812 + 2 + 1)) 120 150)
actual=$(cmp -l "$X_WORK/original.dat" "$SAVE" || true)
[ "$actual" = "$expected" ] || fail "bytes changed: '${actual:0:200}', expected '$expected'"
[ "$(stat -c %s "$SAVE")" = "$(stat -c %s "$X_WORK/original.dat")" ] || fail "the file's length changed"
log "exactly the README's byte changed: $actual"
probe=0
timeout 60 "$WINE" "$PROBE" "$(w_path "$SAVE")" >/dev/null 2>&1 || probe=$?
[ "$probe" = 0 ] || fail "the save stayed locked after the run: exit $probe"
backups=("$SAVE".*.bak)
[ ${#backups[@]} = 1 ] && [ -f "${backups[0]}" ] || fail "not one backup beside the save: ${backups[*]}"
cmp -s "${backups[0]}" "$X_WORK/original.dat" || fail "the backup is not the save as it was read"
log "beside it the backup $(basename "${backups[0]}"), the save as it was read"

log "File > バックアップから戻す (Alt+F R): Return restores the run's backup, newest first"
x_key "$main" alt+f r
restore=$(x_window "$app" "$RESTORE")
x_shot "$restore" "$X_WORK/restore.png"
x_key "$restore" Return
x_window_gone "$app" "$RESTORE"
x_dismiss "$app" "$OUTCOME"
cmp -s "$SAVE" "$X_WORK/original.dat" || fail "the save is not the sample again: $(cmp -l "$X_WORK/original.dat" "$SAVE" | head -n 5)"
cmp -s "${backups[0]}" "$X_WORK/original.dat" || fail "the chosen backup changed"
restored=("$SAVE".*.bak)
[ ${#restored[@]} = 2 ] || fail "not two backups after the restore: ${restored[*]}"
stored=$(placement 'HKLM\SOFTWARE\TALQEN\VELDANOX\Restore') || fail "the list's placement is not in the registry"
log "the save is the sample again, the edited one lies beside it; Restore placement: $stored"

log "a Linux program writes while the dialog is open (share modes bind Windows programs only): nothing is written"
OTHER="$X_WORK/data2.dat"
cp "$X_WORK/original.dat" "$OTHER"
x_open_file "$main" "$(w_path "$OTHER")"
main_click "$main" 121 87
first=$(x_window "$app" "$EDIT")
printf 'GAME' | dd of="$OTHER" bs=1 seek=100 conv=notrunc status=none
cp "$OTHER" "$X_WORK/theirs.dat"
skip_then_heal "$first"
x_dismiss "$app" "$OUTCOME" "$X_WORK/outcome-changed.png"
cmp -s "$OTHER" "$X_WORK/theirs.dat" || fail "the other program's bytes were overwritten"
! ls "$OTHER".*.bak >/dev/null 2>&1 || fail "a backup was made although nothing was written"

log "File > 前のセーブで絞り込む (Alt+F N): ten units of 300/300, narrowed by an earlier copy to リコ alone"
SQUAD="$X_WORK/squad/data2.dat"
BEFORE="$X_WORK/squad-before/data2.dat"
mkdir -p "$X_WORK/squad" "$X_WORK/squad-before"
cp "$SOURCE_DIR/samples/data2.dat" "$SQUAD"
cp "$SOURCE_DIR/samples/data2-before.dat" "$BEFORE"
x_open_file "$main" "$(w_path "$SQUAD")"
main_type_hp 300 300
x_key "$main" alt+f n
narrow=$(x_window "$app" "$NARROW")
x_type "$narrow" "$(w_path "$BEFORE")"
x_key "$narrow" Tab Tab
type_field "$narrow" 250
x_shot "$narrow" "$X_WORK/narrow.png"
x_key "$narrow" Return
x_window_gone "$app" "$NARROW"
main_click "$main" 121 87
only=$(x_window "$app" "$EDIT")
sleep 0.5
# 変更, スキップ, 書き換え中止, then the HP field: 280, and Return presses 変更.
x_key "$only" Tab Tab Tab
type_field "$only" 280
x_key "$only" Return
outcome=$(x_window "$app" "$OUTCOME")
[ "$(x_count "$app" "$EDIT")" = 0 ] || fail "another candidate came up beside the narrowed one"
x_key "$outcome" Return
x_window_gone "$app" "$OUTCOME"
expected=$(printf '%d %o %o' $((28988 + 2 + 1)) 44 24)
actual=$({ cmp -l "$SOURCE_DIR/samples/data2.dat" "$SQUAD" || true; } | tr -s ' ' | sed 's/^ //')
[ "$actual" = "$expected" ] || fail "bytes changed: '${actual:0:200}', expected '$expected'"
cmp -s "$BEFORE" "$SOURCE_DIR/samples/data2-before.dat" || fail "the earlier copy changed"
log "exactly リコ's HP changed: $actual; the earlier copy is as it was"
x_key "$main" alt+f n
narrow=$(x_window "$app" "$NARROW")
x_key "$narrow" alt+c
x_window_gone "$app" "$NARROW"

log "move the main window, close it: the placement lands in the registry"
x_move "$main" 100 120
left=$(x_frame_geometry "$main")
x_quit
stored=$(placement "$UNIT8") || fail "no four REG_DWORD values under $UNIT8: $(reg_query "$UNIT8")"
log "$UNIT8: Top Left Width Height = $stored (the frame was at $left)"
read -r top left_x width height <<<"$stored"
read -r fx fy fw fh <<<"$left"
# Wine's idea of the outer rectangle and the window manager's frame differ by a few pixels.
near() { [ $(($1 - $2)) -le 8 ] && [ $(($2 - $1)) -le 8 ]; }
near "$left_x" "$fx" && near "$top" "$fy" && near "$width" "$fw" && near "$height" "$fh" ||
    soft_fail "stored Left $left_x Top $top Width $width Height $height, but the frame was $fx $fy $fw $fh"

log "start again: the window opens where it was left"
w_start again
main=$(x_window "$again" "$MAIN")
now=$(x_frame_at "$main" "$left")
[ "$now" = "$left" ] || soft_fail "the main window reopened at $now, not at $left"
log "F1 with the main window there: the help window lies wholly within the screen's free area"
x_key "$main" F1
help=$(x_window "$again" "$HELP")
sleep 1
g=($(x_frame_geometry "$help"))
area=($(xprop -root _NET_WORKAREA | sed 's/.*= *//; s/,//g'))
# Within the slack by which Wine's frame and the window manager's differ (see the placement below).
s=8
[ $((g[0] + s)) -ge "${area[0]}" ] && [ $((g[1] + s)) -ge "${area[1]}" ] \
    && [ $((g[0] + g[2] - s)) -le $((area[0] + area[2])) ] && [ $((g[1] + g[3] - s)) -le $((area[1] + area[3])) ] \
    || soft_fail "the help window's frame ${g[*]} is not within the free area ${area[*]:0:4}"
log "help window at ${g[*]}"
x_key "$help" alt+F4
x_window_gone "$again" "$HELP"
x_quit "$main" "$again"
again_stored=$(placement "$UNIT8") || fail "the values under $UNIT8 are gone"
[ "$again_stored" = "$stored" ] || soft_fail "closing without a move stored $again_stored, not $stored"

if [ "$X_SOFT_FAILURES" = 0 ]; then
    log "PASS"
    echo "wine: $((passed + 1)) passed, $failed failed, $skipped skipped"
fi
