#!/usr/bin/env bash
# make install into a prefix gives a desktop what it needs, the installed program finds its help
# document in share/veldanox-edit/ (F1 opens it on a real X server), and make uninstall leaves the
# prefix as it was: the same files and folders, also those that were there before. With DESTDIR
# the same happens below it, and nothing is written outside.
# Usage: test_install.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$(dirname "$1")" && pwd)
x_setup "$1"

# Every path below a folder with its type, so that an empty folder left behind shows.
tree() { (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort); }
make_in() { make -s -C "$SOURCE_DIR" BUILD="$BUILD" JOBS=2 "$@" >>"$X_WORK/make.log" 2>&1 || { cat "$X_WORK/make.log" >&2; fail "make $*"; }; }

# A prefix that already holds a desktop's shared folders and another program's files.
PREFIX="$X_WORK/prefix"
mkdir -p "$PREFIX/bin" "$PREFIX/share/applications" "$PREFIX/share/icons/hicolor/48x48/apps" "$PREFIX/share/man/man1"
echo other >"$PREFIX/share/applications/other.desktop"
before=$(tree "$PREFIX")
make_in install PREFIX="$PREFIX"

for file in bin/veldanox-edit share/veldanox-edit/veldanox-edit.HLP share/applications/veldanox-edit.desktop \
    share/metainfo/jp.talqen.veldanox_edit.metainfo.xml share/man/man1/veldanox-edit.1.gz \
    share/icons/hicolor/scalable/apps/veldanox-edit.svg share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/veldanox-edit.png; do
    [ -s "$PREFIX/$file" ] || fail "not installed: $file"
done
[ -x "$PREFIX/bin/veldanox-edit" ] || fail "the installed program is not executable"
[ ! -e "$PREFIX/bin/veldanox-edit.HLP" ] || fail "the help document went into bin/"
[ ! -e "$PREFIX/share/lintian" ] || fail "make install put lintian's override outside the package"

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
x_start_main
x_help_opens "the installed program"
kill "$app"
wait "$app" 2>/dev/null || true

log "make uninstall gives back the prefix as it was"
make_in uninstall PREFIX="$PREFIX"
diff <(echo "$before") <(tree "$PREFIX") >&2 || fail "make uninstall did not leave the prefix as it was (< before, > after)"
make -s -C "$SOURCE_DIR" BUILD="$BUILD" uninstall PREFIX="$PREFIX" >/dev/null 2>&1 && fail "a second make uninstall said it removed something"

log "DESTDIR: a staged install below it, and nothing elsewhere"
STAGE="$X_WORK/stage"
mkdir -p "$STAGE"
system_program=$(stat -c %Y /usr/bin/veldanox-edit 2>/dev/null || echo none)
make_in install DESTDIR="$STAGE" PREFIX=/usr
[ -x "$STAGE/usr/bin/veldanox-edit" ] && [ -s "$STAGE/usr/share/veldanox-edit/veldanox-edit.HLP" ] \
    || fail "make install DESTDIR= put nothing below $STAGE/usr"
[ "$(ls "$STAGE")" = usr ] || fail "make install DESTDIR= wrote beside the prefix: $(ls "$STAGE")"
[ "$(stat -c %Y /usr/bin/veldanox-edit 2>/dev/null || echo none)" = "$system_program" ] || fail "make install DESTDIR= wrote /usr/bin"
make_in uninstall DESTDIR="$STAGE" PREFIX=/usr
[ -z "$(tree "$STAGE")" ] || { tree "$STAGE" >&2; fail "make uninstall DESTDIR= left these"; }
log "PASS"
