#!/usr/bin/env bash
# Builds everything with the ci preset and the arcade image for its board (the mips preset),
# runs every test suite headless on the virtual clock, then the threaded suites under
# ThreadSanitizer (the tsan preset builds only those), then the programs through the link-time
# optimiser's One Definition Rule check (the odr preset), then the format of the lines the last
# commit changed.
#   ./test.sh            all tests
#   ./test.sh -R regex   a subset of the ci preset's tests (arguments go to ctest)
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
preset=${CONSOLE_PRESET:-ci}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# The arcade image for its board, beside the host build: the ci tree's target tests read it.
cmake --preset mips >/dev/null
cmake --build --preset mips
ctest --preset "$preset" -j "$(nproc)" "$@"
[ $# -eq 0 ] || exit 0
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"
cmake --preset odr >/dev/null
cmake --build --preset odr
scripts/check_format.sh
