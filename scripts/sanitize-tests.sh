#!/usr/bin/env bash
# The whole test suite built with clang's AddressSanitizer and UndefinedBehaviorSanitizer, the
# fuzz targets fuzzing for a few seconds each among them. Any report fails the run. Uses one
# build folder of its own (build-sanitize), beside the README's build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${CARCITY_SANITIZE_BUILD:-build-sanitize}
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCARCITY_SANITIZE=ON -DCARCITY_BENCH=OFF
cmake --build "$build" -j"$jobs"

# Leaks inside system libraries (D-Bus, Mesa) are not ours; Mesa's driver stays loaded so its
# allocations can be told apart from ours at the leak check.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
export CARCITY_KEEP_GL_DRIVER_LOADED=1
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" --timeout 600
