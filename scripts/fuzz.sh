#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target for a bounded time each
# (FUZZ_SECONDS, default 60). Exits non-zero when a target finds a crash.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
seconds="${FUZZ_SECONDS:-60}"
shopt -s nullglob
for target in build/fuzz/Fuzz/*/Fuzz*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "Fuzz/Seeds/$name" ] && seeds=("Fuzz/Seeds/$name")
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}"
done
