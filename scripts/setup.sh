#!/usr/bin/env bash
# Installs the Debian packages the project needs (quietly when all are present),
# then configures and builds the project into $BUILD_DIR (default: build/).
# Runs as root on a fresh Debian 12 machine; uses sudo when not root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

mapfile -t packages < <(grep -vE '^\s*(#|$)' "$root/scripts/debian-packages.txt")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# ccache keeps its cache in its own folder outside the clone (~/.cache/ccache
# unless CCACHE_DIR says otherwise), and hashes paths relative to the
# checkout, so a fresh clone at another path still hits.
export CCACHE_BASEDIR=$root
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build_dir" -j "${QOR_JOBS:-$(nproc)}"
