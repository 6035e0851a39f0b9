#!/usr/bin/env bash
# Installs what the benchmarks measure with beyond the build: recorded human
# speech (about 570 prompts) and music on hold, 8000 Hz WAV files from
# Debian's archive, read by bench-tones (the recorded sections) and usable as
# a scenario's `voice` folder in bench-campaign. Audio material only: the test
# suite does not use them. Then builds the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(asterisk-core-sounds-en-wav asterisk-moh-opsound-wav)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 \
    install -y -qq --no-install-recommends "${missing[@]}"
fi

[ -f build/build.ninja ] || scripts/setup.sh
cmake --build build --target bench-tones bench-campaign
echo "Speech: /usr/share/asterisk/sounds/en_US_f_Allison  Music: /usr/share/asterisk/moh"
