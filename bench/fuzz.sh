#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs each one for a fixed time, starting from the committed corpus. Every input is
# held to the target's properties; a broken property or a sanitizer report stops that target,
# and the script ends with a failure after the table of results.
#
#   bash bench/fuzz.sh [seconds per target, default 60]
#
# New inputs that reach new code are kept in build-fuzz/corpus/<target>, not in the committed
# corpus (tests/fuzz/corpus/<target>), which the normal test suite replays.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
BEIAN_SETUP_EXTRA="${BEIAN_SETUP_EXTRA:-} clang-14 libclang-rt-14-dev" bash scripts/setup.sh

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DBUILD_TESTING=ON -DBEIAN_FUZZ=ON >/dev/null
cmake --build build-fuzz --target beian_fuzz_targets

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=0
results=()
for corpus in tests/fuzz/corpus/*/; do
    name="$(basename "$corpus")"
    target="build-fuzz/tests/fuzz/fuzz_$name"
    found="build-fuzz/corpus/$name"
    log="build-fuzz/fuzz_$name.log"
    mkdir -p "$found"
    echo "== fuzz_$name for ${seconds}s" >&2
    status=ok
    # libFuzzer writes what it finds to the first folder and only reads the others.
    if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="build-fuzz/$name-" \
        "$found" "$corpus" >"$log" 2>&1; then
        status=FAILED
        failed=1
        tail -n 30 "$log" >&2
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    results+=("$(printf '%-14s %12s executions  %s' "$name" "${runs:-?}" "$status")")
done

printf '%s\n' "${results[@]}"
exit "$failed"
