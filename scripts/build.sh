#!/usr/bin/env bash
# Set-up, configure and build with the default preset.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
cd "$top"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
