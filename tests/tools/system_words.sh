# What a player reads speaks of the system they run: check_words SYSTEM FILE... fails on the first
# file that has a word of the other system's or lacks one that says how this system works.
# Sourced by test_help_text.sh (the Linux document) and tests/wine/run.sh (the zip's files).

check_words() {
    local system=$1 file word
    shift
    local -a banned wanted
    case $system in
    windows)
        # Linux folders and commands, the Proton places, the menu's English items in Japanese.
        banned=(Proton compatdata '~/' .config XDG Wine 'cp ' 標準エラー ファイルマネージャ 隠しファイル 所有者とグループ
            '「ファイル」→「開く」')
        wanted=('File(F)' 'Open(O)' .bak エクスプローラー 'HKEY_LOCAL_MACHINE\SOFTWARE\TALQEN\VELDANOX')
        ;;
    linux)
        banned=(エクスプローラー 'copy /' 'コマンド プロンプト' 'SOFTWARE\TALQEN' 管理者権限)
        wanted=('File(F)' 'Open(O)' .bak 'cp ' Proton HKEY_LOCAL_MACHINE.reg)
        ;;
    esac
    for file in "$@"; do
        [ -s "$file" ] || { echo "FAIL: $file is missing or empty" >&2; return 1; }
        for word in "${banned[@]}" '<!--linux' '<!--windows' '<!--/'; do
            if grep -qF -- "$word" "$file"; then
                echo "FAIL: $file ($system) says '$word':" >&2
                grep -nF -- "$word" "$file" | head -n 3 >&2
                return 1
            fi
        done
        for word in "${wanted[@]}"; do
            grep -qF -- "$word" "$file" || { echo "FAIL: $file ($system) never says '$word'" >&2; return 1; }
        done
        echo "ok: $file speaks of $system"
    done
}
