#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test; ends with the
# wall time of the build (the set-up step) and of the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
start=$SECONDS
"$root/scripts/setup.sh"
built=$SECONDS
status=0
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure --timeout 600 || status=$?
echo "Wall time: build $((built - start)) s, tests $((SECONDS - built)) s"
exit "$status"
