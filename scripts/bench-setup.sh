#!/usr/bin/env bash
# Sets up as scripts/setup.sh does and also installs what the benchmarks
# measure with beyond the build: recorded human speech (about 570 prompts)
# and music on hold, 8000 Hz WAV files from Debian's archive, read by
# bench-tones (the recorded sections) and usable as a scenario's `voice`
# folder in bench-campaign. Audio material only: the test suite does not use
# them.
set -euo pipefail
cd "$(dirname "$0")/.."
DORUZUDO_EXTRA_PACKAGES="asterisk-core-sounds-en-wav asterisk-moh-opsound-wav" scripts/setup.sh
echo "Speech: /usr/share/asterisk/sounds/en_US_f_Allison  Music: /usr/share/asterisk/moh"
