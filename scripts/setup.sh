#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are missing,
# as root or through sudo, then the Node.js tools the tests use (build/node-tools).
# Safe to run again: it does nothing when all are present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"

# Node.js tools of the tests and benchmarks, pinned: the glTF validator that checks exported GLB
# files (its tests skip without it), Manifold, a boolean anchor of the geometry benchmarks, and
# xatlas, the anchor of the automatic-UV benchmark; ONNX Runtime for Linux, which background removal
# runs on (the library is inside the package); the prebuilt llama.cpp library for Linux and its
# matching source bundle, which the text-generation integration test loads (it skips without).
node_tools=("gltf-validator@2.0.0-dev.3.10" "manifold-3d@3.5.4" "xatlas-web@0.1.0" "onnxruntime-node@1.30.0"
            "@node-llama-cpp/linux-x64@3.22.1" "node-llama-cpp@3.22.1")
node_tool_present() {
  local name="${1%@*}" version="${1##*@}"
  local manifest="$top/build/node-tools/node_modules/$name/package.json"
  [ -f "$manifest" ] && grep -q "\"version\": *\"$version\"" "$manifest"
}
install_node_tools() {
  local tools="$top/build/node-tools" wanted=()
  for tool in "${node_tools[@]}"; do
    node_tool_present "$tool" || wanted+=("$tool")
  done
  [ ${#wanted[@]} -eq 0 ] && return 0
  if ! command -v npm >/dev/null 2>&1; then
    echo "warning: npm is missing; tests and benchmarks that need ${wanted[*]} will skip them" >&2
    return 0
  fi
  mkdir -p "$tools"
  # No install scripts and no optional packages: node-llama-cpp would download and build its own
  # binaries and pull the prebuilt libraries of every platform and GPU; only the Linux CPU build and
  # the source bundle beside it are wanted.
  npm install --prefix "$tools" --no-audit --no-fund --ignore-scripts --omit=optional "${wanted[@]}" ||
    echo "warning: could not install ${wanted[*]}; tests and benchmarks that need them will skip them" >&2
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
