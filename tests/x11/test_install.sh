#!/usr/bin/env bash
# `cmake --install` into a fresh prefix gives a desktop what it needs, and the installed program
# finds its help document in share/veldanox-edit/ (F1 opens it on a real X server).
# Usage: test_install.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$(dirname "$1")" && pwd)
x_setup "$1"

PREFIX="$X_WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$X_WORK/install.log" 2>&1 || { cat "$X_WORK/install.log" >&2; fail "cmake --install failed"; }

for file in bin/veldanox-edit share/veldanox-edit/veldanox-edit.HLP share/applications/veldanox-edit.desktop \
    share/metainfo/jp.talqen.veldanox_edit.metainfo.xml share/man/man1/veldanox-edit.1.gz \
    share/icons/hicolor/scalable/apps/veldanox-edit.svg share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/veldanox-edit.png; do
    [ -s "$PREFIX/$file" ] || fail "not installed: $file"
done
[ -x "$PREFIX/bin/veldanox-edit" ] || fail "the installed program is not executable"
[ ! -e "$PREFIX/bin/veldanox-edit.HLP" ] || fail "the help document went into bin/"

# The menu entry names a command on the PATH and an icon of the theme.
ENTRY="$PREFIX/share/applications/veldanox-edit.desktop"
entry_key() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$ENTRY" | head -n 1; }
[ "$(entry_key Type)" = Application ] || fail "the desktop entry is not an application"
[ -n "$(entry_key Name)" ] || fail "the desktop entry has no name"
[ "$(entry_key Terminal)" = false ] || fail "the desktop entry asks for a terminal"
command=$(entry_key Exec | cut -d' ' -f1)
[ "$(PATH="$PREFIX/bin" command -v "$command")" = "$PREFIX/bin/veldanox-edit" ] || fail "Exec=$command is not the installed program"
[ -s "$PREFIX/share/icons/hicolor/64x64/apps/$(entry_key Icon).png" ] || fail "Icon=$(entry_key Icon) is not installed"

log "the installed program opens its help with F1"
EXE="$PREFIX/bin/veldanox-edit"
x_start_app app
main=$(x_window "$app" '検索画面')
x_key "$main" F1
x_window "$app" 'veldanox-edit ヘルプ' >/dev/null
[ "$(x_count "$app" 'ヘルプ')" = 0 ] || fail "the installed program could not open its help document"
kill "$app"
log "PASS"
