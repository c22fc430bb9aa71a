#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
server="$build_dir/bin/search-backend"
if [ ! -x "$server" ]; then
  echo "The server (search-backend) is not built yet: so far the project holds its libraries and their tests." >&2
  exit 1
fi
exec "$server" "$@"
