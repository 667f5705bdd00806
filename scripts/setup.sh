#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are missing,
# as root or through sudo, then the Node.js tools the tests use (build/node-tools).
# Safe to run again: it does nothing when all are present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"

# The glTF validator that checks exported GLB files; the tests skip without it.
gltf_validator_version="2.0.0-dev.3.10"
install_node_tools() {
  local tools="$top/build/node-tools"
  local manifest="$tools/node_modules/gltf-validator/package.json"
  if [ -f "$manifest" ] && grep -q "\"version\": *\"$gltf_validator_version\"" "$manifest"; then
    return 0
  fi
  if ! command -v npm >/dev/null 2>&1; then
    echo "warning: npm is missing; the glTF validator tests will be skipped" >&2
    return 0
  fi
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-audit --no-fund "gltf-validator@$gltf_validator_version" ||
    echo "warning: could not install gltf-validator; the glTF validator tests will be skipped" >&2
}

# A package counts as present when it is installed or an installed package provides it
# (a Node.js build that bundles npm, for instance).
provided_packages="$(dpkg-query -W -f='${db:Status-Status}|${Provides}\n' 2>/dev/null | sed -n 's/^installed|//p' |
  tr ',' '\n' | sed -e 's/(.*)//' -e 's/:.*//' -e 's/ //g' | sort -u)"
is_present() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" ||
    grep -qx -- "$1" <<<"$provided_packages"
}

mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/debian-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  if ! is_present "$pkg"; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  install_node_tools
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: packages are missing and this user is not root and has no sudo: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
install_node_tools
