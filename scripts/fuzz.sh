#!/usr/bin/env bash
# Fuzzes each target longer than the test suite does: scripts/fuzz.sh [SECONDS] [TARGET...]
# (default 600 seconds each; targets: driver_line scene_file profile_file). Builds the
# sanitizer folder as scripts/sanitize-tests.sh does; a crashing input is left in the current
# folder as crash-* with the report on standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CARCITY_SANITIZE_BUILD:-$root/build-sanitize}
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(driver_line scene_file profile_file)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCARCITY_SANITIZE=ON -DCARCITY_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
    echo "== fuzz_$t for $seconds s"
    "$root/tests/fuzz/run_fuzzer.sh" "$build/tests/fuzz/fuzz_$t" "$root/tests/fuzz/corpus/$t" "$seconds"
done
