#!/usr/bin/env bash
# Set up, build and run every test of beian-batch.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBEIAN_WERROR=ON -DBUILD_TESTING=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure --timeout 300 -j2
