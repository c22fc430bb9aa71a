#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the server in the
# foreground: on http://127.0.0.1:8756/ (TESSIV_PORT), with its databases,
# logs and status file in var/ under the checkout (TESSIV_DATA). Ctrl-C
# stops it. scripts/serve.sh starts it without the build and says more.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
exec "$root/scripts/serve.sh" "$@"
