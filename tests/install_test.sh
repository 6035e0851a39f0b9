#!/usr/bin/env bash
# The install tree of this build, checked as a packager and a new user would:
# the desktop entries and metadata validate, the icons are in the theme, and
# the installed dialer, started with a new HOME (no store, no database, no
# campaign), rehearses the demo campaign on the virtual exchange to its end.
# Usage: tests/install_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix="$root/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install test: $*" >&2; exit 1; }
for app in br.com.quorix.Doruzudo br.com.quorix.Sondari; do
  desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "$app.desktop"
  appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null ||
    fail "$app.metainfo.xml does not validate"
  [ -s "$prefix/share/icons/hicolor/scalable/apps/$app.svg" ] || fail "no icon $app.svg"
done
for f in bin/doruzudo bin/doruzudo-admin bin/sondari share/doruzudo/defaults.reg share/doruzudo/demo/numbers.txt \
         share/doruzudo/digitos/5.wav share/doruzudo/audio/TransC1.wav lib/systemd/user/doruzudo.service \
         lib/udev/rules.d/70-doruzudo-line.rules; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
grep -q "^ExecStart=$prefix/bin/doruzudo --headless$" "$prefix/lib/systemd/user/doruzudo.service" ||
  grep -q "^ExecStart=/.*/bin/doruzudo --headless$" "$prefix/lib/systemd/user/doruzudo.service" ||
  fail "the user service does not start the dialer headless"

home="$root/home"
mkdir -p "$home"
log="$root/dialer.log"
env -u DORUZUDO_SETTINGS HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$root" \
  TMPDIR="$root" timeout 300 "$prefix/bin/doruzudo" --headless --simulate --speed=max \
  --stop-when-done --quiet-parties >"$log" 2>"$root/dialer.err" || {
  cat "$root/dialer.err" >&2
  fail "the installed dialer did not end its rehearsal"
}
grep -q "seeded from $prefix/share/doruzudo/defaults.reg" "$root/dialer.err" ||
  fail "the new store was not seeded from the installed defaults: $(cat "$root/dialer.err")"
numbers=$(grep -c '[0-9]' "$prefix/share/doruzudo/demo/numbers.txt")
grep -q "demo campaign DEMO ($numbers numbers)" "$root/dialer.err" || fail "no demo campaign"
db="$home/Doruzudo/Dados/vantor.db"
[ -f "$db" ] || fail "no call database in $db"
done_count=$(sqlite3 "$db" 'SELECT COUNT(*) FROM "DEMO";')
left=$(sqlite3 "$db" "SELECT COUNT(*) FROM telefones WHERE Campanha = 'DEMO';")
[ "$done_count" = "$numbers" ] && [ "$left" = 0 ] ||
  fail "the demo campaign did not end: $done_count numbers done, $left left"
echo "install test: entries, metadata and icons valid; the installed dialer rehearsed $numbers numbers"
