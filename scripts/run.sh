#!/usr/bin/env bash
# Builds a release binary and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="${VELLUMO_RUN_BUILD_DIR:-$root/build-release}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELLUMO_BUILD_TESTS=OFF -DVELLUMO_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
exec "$build/vellumo-sync" "$@"
