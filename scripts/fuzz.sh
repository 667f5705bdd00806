#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target for a bounded time each
# (FUZZ_SECONDS, default 60). Exits non-zero when a target finds a crash, a leak, a time-out, an
# allocation past its bound or undefined behaviour (signed overflow, a bad shift, a misaligned read).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
seconds="${FUZZ_SECONDS:-60}"
# Readers whose output is small by nature get a tighter memory bound: whatever one live-link
# datagram or live-mesh file of at most 64 KiB holds fits in a few megabytes, well inside the
# fuzzer's own memory and the sanitizer's quarantine of freed blocks (kept small here).
declare -A rss_limit_mb=([FuzzLiveLink]=512)
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Undefined behaviour would otherwise only be printed and the run go on as if clean.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
shopt -s nullglob
for target in build/fuzz/Fuzz/*/Fuzz*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "Fuzz/Seeds/$name" ] && seeds=("Fuzz/Seeds/$name")
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb="${rss_limit_mb[$name]:-2048}" -timeout=30 \
    -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}"
done
