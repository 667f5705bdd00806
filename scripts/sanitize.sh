#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UBSan (the `sanitize` preset, tests only) and
# runs every test under it. Extra arguments go to ctest (for example -L EngineCore).
# SANITIZE_JOBS bounds the build's parallel jobs: sanitized compiles need far more memory.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
cd "$top"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "${SANITIZE_JOBS:-4}"
ctest --preset sanitize -j "$(nproc)" "$@"
