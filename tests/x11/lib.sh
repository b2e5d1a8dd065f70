# Shared helpers for the scripts that drive the real program on a real X server.
# Source it, then call x_setup "$exe". Every wait is bounded by X_TIMEOUT seconds, which is long
# enough for two busy cores: a wait ends as soon as what it waits for happens. It names the
# program's windows (MAIN, EDIT, ...) and SOURCE_DIR; x_setup sets HIVE, the settings' file.

set -euo pipefail

X_TIMEOUT=${X_TIMEOUT:-60}
X_FAILED=0
X_PIDS=()
X_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOURCE_DIR=$(cd "$X_LIB_DIR/../.." && pwd)

# The program's windows by their whole titles, as x_window and x_count take them (regexes).
MAIN='検索画面'
EDIT='ヴェルダ・ノクス'
PROGRESS='データ検索中\.\.\.'
OUTCOME='ファイル書き換え処理'
ABOUT='About\.\.\.'
RESTORE='バックアップから戻す'
NARROW='前のセーブで絞り込む'
HELP='veldanox-edit ヘルプ'
IO_ERROR='ファイルＩ／Ｏエラー'
QUIT='終了' # the question 終了 asks
NOTICE='veldanox-edit' # the notice of a second start
OPEN='(Open|開く)' # the open dialog, in either language

for tool in Xvfb xdotool openbox import compare xprop xwininfo xdpyinfo timeout cmp od cc; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FATAL: '$tool' is missing; install it with scripts/setup (xvfb xdotool openbox x11-utils imagemagick gcc libx11-dev)" >&2
        exit 1
    fi
done

log() { printf '[%s] %s\n' "$(date +%T)" "$*"; }

# Everything on the screen, for a failure report.
x_dump() {
    echo "--- windows on the screen ---" >&2
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        printf '  %s "%s" frame x y w h: %s\n' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)" \
            "$(x_frame_geometry "$w" 2>/dev/null)" >&2
    done
    if [ -n "${X_WORK:-}" ] && [ -n "${DISPLAY:-}" ]; then
        local shot="$X_WORK/failure-$(date +%H%M%S)-$RANDOM.png"
        import -window root "$shot" 2>/dev/null && echo "  screenshot: $shot" >&2
    fi
    local f
    for f in "$X_WORK"/app-*.log; do
        [ -s "$f" ] && { echo "--- $f ---" >&2; tail -n 20 "$f" >&2; }
    done
    return 0
}

# Also works inside $(...): the marker file tells the main shell that the report is out.
fail() {
    echo "FAIL: $*" >&2
    X_FAILED=1
    if [ -n "${X_WORK:-}" ] && [ ! -e "$X_WORK/failed" ]; then
        : >"$X_WORK/failed"
        x_dump
    fi
    exit 1
}

# A failed check after which the rest of the script still means something: report it, go on,
# and fail at the end.
X_SOFT_FAILURES=0
soft_fail() {
    echo "FAIL (going on): $*" >&2
    X_SOFT_FAILURES=$((X_SOFT_FAILURES + 1))
    local shot="$X_WORK/failure-$(date +%H%M%S)-$RANDOM.png"
    import -window root "$shot" 2>/dev/null && echo "  screenshot: $shot" >&2
    return 0
}

x_cleanup() {
    local rc=$?
    if [ "$rc" = 0 ] && [ "$X_SOFT_FAILURES" != 0 ]; then
        echo "FAIL: $X_SOFT_FAILURES check(s) failed, see above" >&2
        rc=1
        : >"$X_WORK/failed"
    fi
    if [ "$rc" != 0 ] && [ ! -e "$X_WORK/failed" ]; then
        echo "FAIL: exit code $rc" >&2
        x_dump || true
    fi
    local pid
    for pid in "${X_PIDS[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    for pid in "${X_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ "$X_FAILED" = 1 ] || [ "$rc" != 0 ]; then
        echo "kept for inspection: $X_WORK" >&2
    else
        rm -rf "$X_WORK"
    fi
    exit "$rc"
}

# Private folders, a virtual screen on a free display and a window manager.
x_setup() {
    EXE=$(readlink -f "$1")
    [ -x "$EXE" ] || { echo "FATAL: no executable at $1" >&2; exit 1; }
    X_WORK=$(mktemp -d "${TMPDIR:-/tmp}/veldanox.XXXXXX")
    trap x_cleanup EXIT
    trap 'exit 130' INT TERM
    mkdir -m 0700 "$X_WORK/config" "$X_WORK/runtime"
    export XDG_CONFIG_HOME="$X_WORK/config" XDG_RUNTIME_DIR="$X_WORK/runtime"
    export HOME="$X_WORK"
    HIVE="$XDG_CONFIG_HOME/veldanox-edit/HKEY_LOCAL_MACHINE.reg"
    if locale -a 2>/dev/null | grep -qi '^ja_JP.utf-\?8$'; then export LANG=ja_JP.UTF-8; else export LANG=C.UTF-8; fi
    unset LC_ALL WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER
    export QT_QPA_PLATFORM=xcb

    # Xvfb picks a free display itself and writes its number to the given descriptor. Without
    # -noreset it resets when its last client leaves, and a client connecting just then fails.
    local fifo="$X_WORK/displayfd"
    : >"$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >"$X_WORK/xvfb.log" 2>&1 &
    X_PIDS+=($!)
    local waited=0
    while ! grep -q '[0-9]' "$fifo"; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((X_TIMEOUT * 10)) ] || { cat "$X_WORK/xvfb.log" >&2; fail "Xvfb did not start"; }
    done
    # The number ends with a newline once it is all written.
    waited=0
    until [ "$(tail -c 1 "$fifo" | od -An -c | tr -d ' ')" = '\n' ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((X_TIMEOUT * 10)) ] || fail "Xvfb did not finish writing its display number"
    done
    export DISPLAY=":$(tr -dc '0-9' <"$fifo")"
    log "Xvfb on $DISPLAY"
    x_until "the X server to accept a client" xdpyinfo

    local wm starts=0 deadline=$((SECONDS + X_TIMEOUT))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        if [ "$starts" = 0 ] || ! x_alive "$wm"; then
            if [ "$starts" = 3 ]; then
                cat "$X_WORK/openbox.log" >&2
                fail "the window manager ended at its start, three times"
            fi
            [ "$starts" = 0 ] || { log "the window manager ended at its start; starting it again"; cat "$X_WORK/openbox.log"; }
            openbox --sm-disable >"$X_WORK/openbox.log" 2>&1 &
            wm=$!
            X_PIDS+=($wm)
            starts=$((starts + 1))
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for the window manager"
        sleep 0.2
    done

    # The first key xdotool sends comes from the server's test keyboard, not the core one it had
    # so far: the server announces a new keyboard, and openbox then lets go of all its key
    # bindings and takes them back one by one. A binding typed meanwhile (Alt+F4) reaches the
    # focused window instead of the manager. So one key now, before any window, and the manager
    # done with it.
    x_build wm_sync "the window manager's sync (libx11-dev)" -lX11
    xdotool key shift
    "$X_WORK/wm_sync" "$X_TIMEOUT" || fail "the window manager did not take its keys back"
}

# Builds tests/x11/$1.c into $X_WORK/$1, linked with the libraries after $2, which names it for a failure.
x_build() {
    local name=$1 what=$2
    shift 2
    cc -o "$X_WORK/$name" "$X_LIB_DIR/$name.c" "$@" || fail "cannot build $what"
}

# A slow disk for the program: SHIM is an LD_PRELOAD shim whose reads wait SLOW_READ_MS each.
x_slow_read_shim() {
    SHIM="$X_WORK/slow_read.so"
    cc -shared -fPIC -o "$SHIM" "$X_LIB_DIR/slow_read.c" -ldl || fail "cannot build the slow-disk shim"
}

# Fails at once unless each tool named is on the PATH.
x_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "FATAL: '$tool' is missing; install it with scripts/setup test" >&2; exit 1; }
    done
}

# A panel along the top, $1 px high (a dock with a strut), once the window manager leaves it out of
# the free area; x_panel_gone takes it away again.
x_panel_top() {
    x_build panel "the panel (libx11-dev)" -lX11
    "$X_WORK/panel" top "$1" >"$X_WORK/panel.log" 2>&1 &
    X_PANEL=$!
    X_PIDS+=($X_PANEL)
    x_until "the panel" grep -qx mapped "$X_WORK/panel.log"
    x_until "the window manager to leave the panel out" sh -c "xprop -root _NET_WORKAREA | grep -q '= 0, $1, 1280, $((1024 - $1))'"
}
x_panel_gone() {
    kill "$X_PANEL"
    x_until "the panel to go" sh -c "xprop -root _NET_WORKAREA | grep -q '= 0, 0, 1280, 1024'"
}

# weston's headless compositor on a socket of its own, named by SOCKET.
x_weston() {
    SOCKET=veldanox-$$
    weston --backend=headless-backend.so --socket="$SOCKET" --idle-time=0 --no-config >"$X_WORK/weston.log" 2>&1 &
    X_PIDS+=($!)
    x_until "the headless compositor" test -S "$XDG_RUNTIME_DIR/$SOCKET"
    log "weston on $SOCKET"
}

# Runs a command until it succeeds, at most X_TIMEOUT seconds. $1 names what we wait for.
x_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + X_TIMEOUT))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep 0.2
    done
}

# Starts one instance, under env with the settings after $1 (NAME=value ...); its pid goes to the
# variable named by $1.
x_start_app() {
    local var=$1 n=${#X_PIDS[@]}
    shift
    env "$@" "$EXE" >"$X_WORK/app-$n.log" 2>&1 &
    X_PIDS+=($!)
    printf -v "$var" '%s' "$!"
    log "started $EXE as pid ${!var}${*:+ with $*}"
}

# Starts the program under env with the settings given (NAME=value ...) and waits for its main
# window: the pid goes to app, the window to main. Then X_SETTLE seconds (none unless the script
# sets it) for what the window does once it is shown.
x_start_main() {
    x_start_app app "$@"
    main=$(x_window "$app" "$MAIN")
    [ "${X_SETTLE:-0}" = 0 ] || sleep "$X_SETTLE"
}

# Alt+F4 on the main window $1 of process $2 (by default $main of $app), as a player closes it: the
# program ends at once with 0, asking nothing. One still running is failed, its threads' stacks kept.
x_quit() {
    local window=${1:-$main} pid=${2:-$app} code deadline
    x_key "$window" alt+F4
    deadline=$((SECONDS + X_TIMEOUT))
    while x_alive "$pid" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
    if x_alive "$pid"; then
        local stacks="no gdb to show its stacks"
        if command -v gdb >/dev/null; then
            gdb -p "$pid" -batch -ex 'thread apply all bt 25' >"$X_WORK/stuck.txt" 2>&1 || true
            stacks="the program's stacks: $X_WORK/stuck.txt"
        fi
        fail "Alt+F4 left the main window open ($stacks)"
    fi
    x_wait_exit "$pid" code
    [ "$code" = 0 ] || fail "the program ended with $code"
}

# Writes the hive with one key per "name top left width height" argument.
x_write_hive() {
    mkdir -p "$(dirname "$HIVE")"
    {
        printf 'Windows Registry Editor Version 5.00\r\n'
        local key
        for key in "$@"; do
            set -- $key
            printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\%s]\r\n' "$1"
            printf '"Top"=dword:%08x\r\n"Left"=dword:%08x\r\n"Width"=dword:%08x\r\n"Height"=dword:%08x\r\n' \
                $(($2 & 0xffffffff)) $(($3 & 0xffffffff)) $(($4 & 0xffffffff)) $(($5 & 0xffffffff))
        done
    } >"$HIVE"
}

# Prints the id of the visible window of process $1 whose whole title is $2 (a regex), waiting for it,
# looking every $3 seconds (default 0.1; less for a window that may soon go again).
# A window of the process that vanishes while xdotool looks at it fails that search: look again.
x_window() {
    local pid=$1 title=$2 every=${3:-0.1} id= deadline=$((SECONDS + X_TIMEOUT))
    until id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null | head -n 1) && [ -n "$id" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no window \"$title\" of pid $pid within ${X_TIMEOUT}s"
        sleep "$every"
    done
    echo "$id"
}

# How many visible windows of process $1 have the title $2 now (no waiting).
x_count() {
    # xdotool fails when it finds nothing; that is a count of 0, not a failure of the script.
    { xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null || true; } | wc -l
}

# Waits until no visible window titled $2 of process $1 is left.
x_window_gone() {
    local deadline=$((SECONDS + X_TIMEOUT))
    while [ "$(x_count "$1" "$2")" != 0 ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window \"$2\" of pid $1 still there after ${X_TIMEOUT}s"
        sleep 0.2
    done
}

# Gives window $1 the keyboard focus through the window manager, then waits until it has it.
x_activate() {
    local id=$1 deadline=$((SECONDS + X_TIMEOUT))
    while [ "$(xdotool getactivewindow 2>/dev/null)" != "$id" ]; do
        xdotool windowactivate "$id" 2>/dev/null || true
        [ "$SECONDS" -lt "$deadline" ] || fail "window $id never became active"
        sleep 0.2
    done
    sleep 0.2 # Qt sets its focus widget after the activation arrives
}

# Sends keys (xdotool key syntax) to window $1 as real X input.
x_key() {
    local id=$1
    shift
    x_activate "$id"
    xdotool key --delay 40 "$@"
}

x_type() {
    local id=$1
    x_activate "$id"
    xdotool type --delay 20 -- "$2"
}

# Clicks at x,y relative to the inside of window $1.
x_click() {
    local id=$1 x=$2 y=$3
    x_activate "$id"
    xdotool mousemove --window "$id" "$x" "$y" sleep 0.1 click 1
}

# Waits up to X_TIMEOUT seconds for process $1 to end; its exit code goes to the variable named by $2.
x_wait_exit() {
    local pid=$1 var=$2 deadline=$((SECONDS + X_TIMEOUT))
    while x_alive "$pid"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "pid $pid did not end within ${X_TIMEOUT}s"
        sleep 0.1
    done
    local _rc=0
    { wait "$pid"; } 2>/dev/null || _rc=$?
    printf -v "$var" '%s' "$_rc"
}

# Running, not a zombie. A process reaped between two looks has no stat left: that is not alive
# (once read as alive, it failed x_quit's last look at a program that had just ended).
x_alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) && [ -n "$stat" ] || return 1
    # The state follows the name in parentheses, which may hold spaces.
    stat=${stat##*) }
    [ "${stat%% *}" != Z ] && [ "${stat%% *}" != X ]
}

# Outer geometry of a client window as "x y width height", frame included.
x_frame_geometry() {
    local info extents
    info=$(xwininfo -id "$1" 2>/dev/null) || { echo "window $1 is gone" >&2; return 1; }
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    awk -v ext="${extents:-0,0,0,0}" '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
        END {split(ext, e, ","); print x - e[1], y - e[3], w + e[1] + e[2], h + e[3] + e[4]}' <<<"$info"
}

# A picture of window $1 with its frame, cropped from the whole screen, once two pictures half a
# second apart agree: a window just mapped on a busy machine may not be painted yet. A window that
# keeps changing (a progress bar, scrolling credits) or goes away gets its last picture.
x_shot() {
    local id=$1 file=$2 g settle=$((SECONDS + 5)) same=
    while :; do
        if ! g=($(x_frame_geometry "$id")) || [ "${#g[@]}" != 4 ]; then
            [ -e "$file.last" ] || fail "no window $id to take a picture of"
            mv "$file.last" "$file"
            break
        fi
        import -window root -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage "$file"
        [ -e "$file.last" ] && same=$(compare -metric AE "$file.last" "$file" null: 2>&1 || true)
        if [ "$same" = 0 ] || [ "$SECONDS" -ge "$settle" ]; then
            rm -f "$file.last"
            break
        fi
        mv "$file" "$file.last"
        sleep 0.5
    done
    log "screenshot $file"
}

# Where the inside of window $1 lies on the screen, "x y".
x_client_pos() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {if (x != "") print x, y; else exit 1}'
}

# Moves window $1 as a user dragging it would, and waits until it stays there. Depending on the
# gravity the window asks for, the window manager puts its inside or its frame at $2,$3. A window
# that does not get there, or jumps back, is reported (the user's move was lost) and moved again,
# up to three times.
x_move() {
    local id=$1 x=$2 y=$3 g tries=0 deadline
    while :; do
        xdotool windowmove "$id" "$x" "$y"
        deadline=$((SECONDS + X_TIMEOUT))
        while [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.3
            g="$(x_client_pos "$id") / $(x_frame_geometry "$id")" || fail "window $id vanished while being moved"
            if [[ "$g" == "$x $y / "* || "$g" == *" / $x $y "* ]]; then
                # Still there a second later, after the program has seen the move.
                sleep 1
                g="$(x_client_pos "$id") / $(x_frame_geometry "$id")" || fail "window $id vanished while being moved"
                [[ "$g" == "$x $y / "* || "$g" == *" / $x $y "* ]] && return 0
                break
            fi
        done
        tries=$((tries + 1))
        [ "$tries" != 1 ] || soft_fail "window $id did not stay where it was moved ($x $y): inside / frame at $g"
        if [ "$tries" = 3 ]; then
            soft_fail "window $id did not stay where it was moved ($x $y), three times: inside / frame at $g"
            return 0
        fi
    done
}

# Waits until the frame of window $1 is at "x y width height" $2; prints where it is at the end.
x_frame_at() {
    local id=$1 want=$2 g deadline=$((SECONDS + X_TIMEOUT))
    until g=$(x_frame_geometry "$id") && [ "$g" = "$want" ]; do
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.2
    done
    echo "$g"
}

# The height of the main window $1's menu bar in device pixels at the scale $2 (1 by default); it
# depends on the font. The layout below it is placed by hand and asks for no height, so the least
# height Qt gives the window manager is the menu bar's and the status bar's (18 px): right however
# large a stored placement makes the window. Where no such hint is set (Wine sets none on a window
# that can be resized), the window's inside less the layout's 168 px, which holds only while the
# window has its designed height.
main_menu_height() {
    local scale=${2:-1} least
    least=$(xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null | sed -n 's/.*program specified minimum size: [0-9]* by \([0-9]*\).*/\1/p')
    if [ -n "$least" ]; then
        echo $((least - 18 * scale))
    else
        echo $(($(xwininfo -id "$1" | awk '/^ *Height:/ {print $NF}') - 168 * scale))
    fi
}
# Clicks at $2,$3 of the main window $1's layout, below its menu bar.
main_click() { x_click "$1" "$2" $(($3 + $(main_menu_height "$1"))); }

# HP $1 of $2 typed into the main window's two fields, each clicked into first (MaskEdit1 and
# MaskEdit2: group box 16,16 + 48,16 and 136,16, centres of 65 x 23).
main_type_hp() {
    main_click "$main" 96 43
    type_field "$main" "$1"
    main_click "$main" 184 43
    type_field "$main" "$2"
}

# Home, then three digits: the field is three masked positions that typing overwrites.
type_field() {
    x_key "$1" Home
    xdotool type --delay 40 -- "$(printf '%-3s' "$2")"
}

# Ctrl+O in window $1 of the program $app, the path $2 typed into the open dialog, Return.
# $3: the dialog's title, by default either language's.
x_open_file() {
    local dialog title=${3:-$OPEN}
    x_key "$1" ctrl+o
    dialog=$(x_window "$app" "$title")
    x_type "$dialog" "$2"
    x_key "$dialog" Return
    x_window_gone "$app" "$title"
}

# Answers the notice of the refused start $1 with Return, after its picture into the file $2 if
# given: the refused start ends with 0.
x_answer_notice() {
    local notice code
    notice=$(x_window "$1" "$NOTICE")
    [ -z "${2:-}" ] || x_shot "$notice" "$2"
    x_key "$notice" Return
    x_wait_exit "$1" code
    [ "$code" = 0 ] || fail "the refused start ended with $code, not 0"
}

# Answers the box titled $2 of pid $1 with Return, after its picture into the file $3 if given,
# and waits until it is gone.
x_dismiss() {
    local box
    box=$(x_window "$1" "$2")
    [ -z "${3:-}" ] || x_shot "$box" "$3"
    x_key "$box" Return
    x_window_gone "$1" "$2"
}

# 書き換え中止 in the edit dialog $1, and the outcome box answered: the save $2 must be as its copy $3.
x_abort_run() {
    x_click "$1" 286 138 # 書き換え中止
    x_dismiss "$app" "$OUTCOME"
    cmp -s "$2" "$3" || fail "the aborted run changed the save"
}

# F1 in the main window brings the help window and no box that it cannot be opened (captioned
# ヘルプ); $1 names the program for a failure.
x_help_opens() {
    x_key "$main" F1
    x_window "$app" "$HELP" >/dev/null
    [ "$(x_count "$app" 'ヘルプ')" = 0 ] || fail "$1 could not open its help document"
}

# Waits for a visible window of $1 titled $2 other than window $3.
another_window() {
    local pid=$1 title=$2 old=$3 deadline=$((SECONDS + X_TIMEOUT)) id
    while :; do
        for id in $(xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null); do
            [ "$id" != "$old" ] && { echo "$id"; return 0; }
        done
        [ "$SECONDS" -lt "$deadline" ] || fail "no new window \"$title\" after window $old"
        sleep 0.2
    done
}

# The whole text of the focused field of window $1, blanks included, read through the clipboard;
# "nothing copied" when no field has the focus, after FIELD_WAIT seconds (X_TIMEOUT by default).
field_text() {
    printf 'nothing copied' | xclip -selection clipboard -i >/dev/null 2>&1
    x_key "$1" ctrl+a ctrl+c
    local deadline=$((SECONDS + ${FIELD_WAIT:-$X_TIMEOUT})) text
    until text=$(xclip -selection clipboard -o 2>/dev/null) && [ "$text" != 'nothing copied' ]; do
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.1
    done
    printf '%s' "$text"
}

expect_field() {
    local id=$1 want=$2 what=$3 got
    got=$(field_text "$id")
    [ "$got" = "$want" ] || soft_fail "$what: the field reads '$got', not '$want'"
}
