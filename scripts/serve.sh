#!/usr/bin/env bash
# Starts the built server in the foreground on the defaults that
# scripts/run.sh promises, without building first:
#   TESSIV_PORT  loopback port (default 8756)
#   TESSIV_DATA  data folder (default var/ under the checkout) with both
#                database files (made on the first start, never remade), the
#                log folder logs/ and the status file status.txt
#   BUILD_DIR    the build folder (default build/ under the checkout)
#   QOR_PLUGIN_FOLDER  the folder the server runs in, with its plug-ins and
#                their data (default bin/ of the build folder; the tests'
#                build/test-plugins serves the placeholder networks)
# Further arguments are passed on to search-backend after the defaults; the
# folders and files they name with -d, -l and -s are taken relative to the
# folder this script was called from.
# The server runs in build/bin, where the engine finds its plug-ins and their
# data ("./data/..."). It replaces this script's process, so Ctrl-C (and any
# signal) reaches it directly; it then writes its exit code into the status
# file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
server="$build_dir/bin/search-backend"
if [ ! -x "$server" ]; then
  echo "The server (search-backend) was not built: run scripts/run.sh." >&2
  exit 1
fi
port=${TESSIV_PORT:-8756}
data=${TESSIV_DATA:-$root/var}
# The folders it makes are for this user only, like the files the server
# makes in them.
(umask 077 && mkdir -p "$data/logs")
data=$(cd "$data" && pwd)

arguments=(-p "$port" -d "$data" -l "$data/logs" -s "$data/status.txt" -a -r)
path_follows=0
for argument in "$@"; do
  if ((path_follows)) && [[ "$argument" != /* ]]; then
    argument="$PWD/$argument"
  fi
  path_follows=0
  case "$argument" in
    -d | -l | -s) path_follows=1 ;;
  esac
  arguments+=("$argument")
done

echo "search-backend listens on http://127.0.0.1:$port/ with its data in $data and logs in $data/logs (Ctrl-C stops it)"
cd "${QOR_PLUGIN_FOLDER:-$build_dir/bin}"
# Which roles run trained networks and which placeholders, from the manifest
# the build writes beside the networks; the server logs the same line.
manifest=data/networks.txt
trained=$(sed -n 's/^trained: //p' "$manifest" 2>/dev/null || true)
placeholder=$(sed -n 's/^placeholder: //p' "$manifest" 2>/dev/null || true)
if [ -n "$trained" ] && [ -n "$placeholder" ]; then
  echo "Trained networks: $trained; placeholders: $placeholder"
else
  echo "Trained networks: not known (no manifest at ./$manifest)"
fi
exec "$server" "${arguments[@]}"
