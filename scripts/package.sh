#!/usr/bin/env bash
# Builds the Debian package of the programs (build/doruzudo_<version>_<arch>.deb),
# unpacks it into a throw-away root to check it, and prints its dependencies
# and size. Usage: scripts/package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build="$(realpath -m "${1:-$(dirname "$0")/../build}")"
cd "$(dirname "$0")/.."
[ -f "$build/build.ninja" ] || scripts/setup.sh
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/doruzudo_*.deb | head -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for f in usr/bin/doruzudo usr/bin/doruzudo-admin usr/share/doruzudo/defaults.reg \
         usr/share/doruzudo/digitos/1.wav usr/share/applications/br.com.quorix.Doruzudo.desktop \
         usr/lib/systemd/user/doruzudo.service usr/lib/udev/rules.d/70-doruzudo-line.rules; do
  [ -e "$root/$f" ] || { echo "package.sh: $f is missing from $deb" >&2; exit 1; }
done
echo "Package: $deb"
echo "Size: $(du -h "$deb" | cut -f1) ($(dpkg-deb -f "$deb" Installed-Size) KiB installed)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
