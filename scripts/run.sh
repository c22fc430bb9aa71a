#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the server with the
# arguments given, for example:
#   scripts/run.sh -p 8080 -a -d /var/tmp/tessiv -l /var/tmp/tessiv -s /var/tmp/tessiv/status.txt -r
# The server finds its plug-ins and their data in its working folder ("./"),
# so it runs in build/bin; the folders and files named by -d, -l and -s are
# taken relative to the folder run.sh was called from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
server="$build_dir/bin/search-backend"
if [ ! -x "$server" ]; then
  echo "The server (search-backend) was not built." >&2
  exit 1
fi
arguments=()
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
cd "$build_dir/bin"
exec "$server" "${arguments[@]}"
