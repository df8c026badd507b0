#!/usr/bin/env bash
# Set up, build and run every test of beian-batch: once in a normal debug build, and once more
# with AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBEIAN_WERROR=ON -DBUILD_TESTING=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure --timeout 300 -j2

# This build also carries other built-in addresses than the usual placeholders, so that the
# tests see a distributor's defaults reach the program.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBEIAN_WERROR=ON -DBUILD_TESTING=ON \
    -DBEIAN_SANITIZE=ON -DBEIAN_DEFAULT_LOOKUP_HOST=lookup.distributor.test:8080 \
    -DBEIAN_DEFAULT_UPDATE_HOST=update.distributor.test \
    -DBEIAN_DEFAULT_FORUM_URL=https://forum.distributor.test/
cmake --build build-asan
supp="$PWD/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure --timeout 600 -j2
