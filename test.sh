#!/usr/bin/env bash
# Builds everything with the ci preset and runs every test suite headless on the virtual clock.
#   ./test.sh            all tests
#   ./test.sh -R regex   a subset (arguments go to ctest)
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
preset=${CONSOLE_PRESET:-ci}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" "$@"
