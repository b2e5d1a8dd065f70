#!/usr/bin/env bash
# `cmake --install` into a fresh prefix gives a desktop what it needs, and the installed program
# finds its help document beside itself (F1 opens it on a real X server).
# Usage: test_install.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$(dirname "$1")" && pwd)
x_setup "$1"

PREFIX="$X_WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$X_WORK/install.log" 2>&1 || { cat "$X_WORK/install.log" >&2; fail "cmake --install failed"; }

for file in bin/veldanox-edit bin/veldanox-edit.HLP share/applications/veldanox-edit.desktop \
    share/icons/hicolor/64x64/apps/veldanox-edit.png; do
    [ -s "$PREFIX/$file" ] || fail "not installed: $file"
done
[ -x "$PREFIX/bin/veldanox-edit" ] || fail "the installed program is not executable"

# The menu entry names a command on the PATH and an icon of the theme.
python3 - "$PREFIX" <<'EOF' || fail "the desktop entry is not usable"
import configparser, os, shutil, sys
prefix = sys.argv[1]
entry = configparser.ConfigParser(interpolation=None)
entry.optionxform = str
entry.read(os.path.join(prefix, "share/applications/veldanox-edit.desktop"), encoding="utf-8")
d = entry["Desktop Entry"]
assert d["Type"] == "Application"
command = d["Exec"].split()[0]
found = shutil.which(command, path=os.path.join(prefix, "bin"))
assert found and os.path.samefile(found, os.path.join(prefix, "bin/veldanox-edit")), "Exec=%s" % d["Exec"]
icon = d["Icon"]
assert os.path.isfile(os.path.join(prefix, "share/icons/hicolor/64x64/apps", icon + ".png")), "Icon=%s" % icon
assert "Name" in d and d.get("Terminal") == "false"
EOF

log "the installed program opens its help with F1"
EXE="$PREFIX/bin/veldanox-edit"
x_start_app app
main=$(x_window "$app" '検索画面')
x_key "$main" F1
x_window "$app" 'veldanox-edit ヘルプ' >/dev/null
[ "$(x_count "$app" 'ヘルプ')" = 0 ] || fail "the installed program could not open its help document"
kill "$app"
log "PASS"
