#!/usr/bin/env bash
# Builds twice and runs every test on both trees under the offscreen platform: once with AddressSanitizer and
# UndefinedBehaviorSanitizer on shared libraries, once optimised with static libraries as the program ships (the two
# can fail differently: the sanitizers hide some races and use-after-free crashes that an optimised build shows, and
# only a static build misses what a static library leaves out, such as its compiled-in pictures). Extra arguments go
# to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
asan="${VELLUMO_TEST_BUILD_DIR:-$root/build-asan}"
release="${VELLUMO_TEST_RELEASE_BUILD_DIR:-$root/build-release-static}"
jobs="$(nproc)"

cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DVELLUMO_SANITIZE=ON -DVELLUMO_BUILD_BENCH=OFF -DBUILD_SHARED_LIBS=ON
cmake --build "$asan" -j"$jobs"
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DVELLUMO_BUILD_BENCH=OFF -DBUILD_SHARED_LIBS=OFF
cmake --build "$release" -j"$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
echo "== Tests, sanitizer build =="
(cd "$asan" && ctest --output-on-failure -j"$jobs" "$@") || status=1
echo "== Tests, optimised static build =="
(cd "$release" && ctest --output-on-failure -j"$jobs" "$@") || status=1
exit "$status"
