#!/usr/bin/env bash
# Builds everything and starts the application.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/build.sh"
app="$top/build/default/Source/ZVModelGridApp/qelmark"
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "The build finished without $app" >&2
exit 1
