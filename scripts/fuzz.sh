#!/usr/bin/env bash
# Runs libFuzzer campaigns over the fuzz targets of the fuzz preset, several at a time, and
# prints a table of executions a second and coverage (after the seeds, at the end).
#   scripts/fuzz.sh [-m minutes | -s seconds] [-j parallel] [-t timeout] [-b build-dir]
#                   [-x exclude-regex] [--no-build] [regex]
# Targets whose names match regex (default all) and not exclude-regex are run.
# Every target runs for the given minutes (default 10) with its seeds, its kept corpus, its
# dictionary and the libFuzzer flags its console_add_fuzz gives (CAMPAIGN). An input that runs
# longer than the timeout (default 30 s: the server targets take their calls through host
# threads, which a loaded machine slows a lot) counts as a hang.
# Inputs a target finds go to <build>/campaign/<target>/corpus; crashes, leaks and timeouts to
# <build>/campaign/<target>/artifacts/ (docs/fuzzing.md: turning one into a regression input).
# exec/s is wall-clock; exec/cpu-s divides the runs by the processor time the target's process
# took (all its threads), which a machine shared with other work changes far less.
# Exits non-zero when any target left an artifact or did not run.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=10
seconds=
timeout=30
jobs=6
build=build/fuzz
do_build=1
filter=.
exclude=
while [ $# -gt 0 ]; do
  case "$1" in
    -m) minutes=$2; shift 2 ;;
    -s) seconds=$2; shift 2 ;;
    -t) timeout=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    -x) exclude=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) filter=$1; shift ;;
  esac
done
if [ "$do_build" = 1 ]; then
  if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    echo "fuzz: clang and libFuzzer are needed: apt-get install clang libclang-rt-dev" >&2
    exit 1
  fi
  cmake --preset fuzz >/dev/null
  # The fuzz targets and their seeds only: the rest of the tree is the gcc presets' to test.
  cmake --build --preset fuzz -j "$(( jobs > 6 ? 6 : jobs ))" --target fuzz_targets
fi
list=$build/fuzz/targets.txt
[ -f "$list" ] || { echo "fuzz: $list is missing: configure with cmake --preset fuzz" >&2; exit 1; }
campaign=$build/campaign
mkdir -p "$campaign"
seconds=${seconds:-$(( minutes * 60 ))}

run_one() {
  local name=$1 binary=$2 dict=$3 corpora=$4 flags=$5
  local dir=$campaign/$name
  mkdir -p "$dir/corpus" "$dir/artifacts"
  rm -f "$dir/artifacts"/*
  local args=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$dir/artifacts/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  local extra=()
  read -r -a extra <<<"$flags"
  args+=("${extra[@]}")
  local dirs=()
  IFS=';' read -r -a dirs <<<"$corpora"
  local existing=()
  for d in "${dirs[@]}"; do [ -d "$d" ] && existing+=("$d"); done
  # New inputs go to the first folder: the campaign's own, never the kept corpora.
  # Card folders, host roots and images the targets write per input go to memory, not disk.
  local TIMEFORMAT='%U %S'
  { time TMPDIR=$fuzz_tmp CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_CLOCK=virtual \
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
      "$binary" "${args[@]}" "$dir/corpus" "${existing[@]}" >"$dir/log" 2>&1 || true; } 2>"$dir/cpu"
}
export -f run_one
fuzz_tmp=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && fuzz_tmp=/dev/shm
export campaign seconds fuzz_tmp timeout

selected=$(awk -F'\t' -v f="$filter" -v x="$exclude" '$1 ~ f && (x == "" || $1 !~ x)' "$list")
[ -n "$selected" ] || { echo "fuzz: no target matches $filter" >&2; exit 1; }
count=$(printf '%s\n' "$selected" | wc -l)
echo "fuzz: $count targets, $seconds s each, $jobs at a time; logs in $campaign/<target>/log"
echo "fuzz: start $(date -u +%H:%M:%S) UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "$selected" | tr '\t' '\034' |
  xargs -P "$jobs" -I{} bash -c 'IFS=$'"'"'\034'"'"' read -r n b d c o <<<"$1"; run_one "$n" "$b" "$d" "$c" "$o"' _ {}

echo "fuzz: end $(date -u +%H:%M:%S) UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
printf '| target | exec/s | exec/cpu-s | runs | cov seeds | cov end | ft seeds | ft end | corpus | result |\n'
printf '| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |\n'
while IFS=$'\t' read -r name _ _ _ _; do
  log=$campaign/$name/log
  result=ok
  if [ ! -f "$log" ] || ! grep -q 'INITED' "$log"; then
    result="did not start"
  elif ls "$campaign/$name/artifacts/"* >/dev/null 2>&1; then
    result="ARTIFACT: $(basename "$(ls "$campaign/$name/artifacts/"* | head -1)")"
  elif grep -qE 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:' "$log"; then
    result="REPORT in log"
  fi
  [ "$result" = ok ] || status=1
  inited=$(grep -m1 'INITED' "$log" 2>/dev/null || true)
  last=$(grep -E '^#[0-9]+' "$log" 2>/dev/null | tail -1 || true)
  field() { sed -n "s/.* $1: *\([0-9]*\).*/\1/p" <<<"$2" | head -1; }
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | head -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | head -1)
  cpu=$(awk -v r="${runs:-0}" 'NF == 2 && $1 + $2 > 0 { printf "%d", r / ($1 + $2) }' \
    "$campaign/$name/cpu" 2>/dev/null || true)
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$name" "${execs:--}" "${cpu:--}" \
    "${runs:--}" "$(field cov "$inited")" "$(field cov "$last")" "$(field ft "$inited")" "$(field ft "$last")" \
    "$(field corp "$last")" "$result"
done <<<"$selected"
exit $status
