#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to ctest (for example -L ZorvaneCore).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/build.sh"
cd "$top"
ctest --preset default -j "$(nproc)" "$@"
