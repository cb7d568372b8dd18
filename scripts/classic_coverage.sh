#!/usr/bin/env bash
# Line and function coverage of the classic machines (voruzid/) from their generated games alone:
# a tree of its own built with gcov counters and no sanitizers, running only the tests that play
# each board's generated ROM set through its attract, self-test and races (RomSet, PlovzekRomSet,
# KelvrinContent, ScorvaleContent), not the unit tests that call routines directly.
#   scripts/classic_coverage.sh [BUILD_DIR] [NAMES]    (default build/coverage)
# Prints lines and functions executed per source file and per unit; with NAMES (a file of
# function names, one a line, `#` comments) also each name's calls, "never" or "absent".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/coverage}")
names=${2:-}
tests=(tarnvelo_driver_test plovzek_game_test kelvrin_content_test scorvale_content_test)
filter='RomSet.*:PlovzekRomSet.*:KelvrinContent.*:ScorvaleContent.*'

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage > "$build.configure.log"
cmake --build "$build" --target "${tests[@]}"
find "$build" -name '*.gcda' -delete
GTEST_FILTER=$filter ctest --test-dir "$build" -R "^($(IFS='|'; echo "${tests[*]}"))\$" \
  --output-on-failure

# gcov's JSON for every object of the voruzid libraries, read by the summary below.
out=$build/coverage-json
rm -rf "$out"
mkdir -p "$out"
# Each object's JSON goes in a folder of its own: a source built into two libraries gives two
# objects whose JSON files share a name.
n=0
find "$build/voruzid" -name '*.gcda' | while read -r gcda; do
  n=$((n + 1))
  mkdir -p "$out/$n"
  (cd "$out/$n" && gcov --json-format --demangled-names --object-directory "$(dirname "$gcda")" \
    "$gcda" > /dev/null 2>&1) || true
done
python3 - "$root" "$out" "$names" << 'EOF'
import collections, glob, gzip, json, os, re, sys
root, out, names = sys.argv[1], sys.argv[2], sys.argv[3]
files = {}  # source path under voruzid/ -> (lines {line: count}, functions {name: count})
for path in glob.glob(os.path.join(out, '*', '*.gcov.json.gz')):
    with gzip.open(path, 'rt') as f:
        data = json.load(f)
    for entry in data['files']:
        src = os.path.relpath(os.path.join(data['current_working_directory'], entry['file']), root)
        src = os.path.normpath(src)
        if not src.startswith('voruzid/') or '/content/' in src:
            continue
        lines, funcs = files.setdefault(src, ({}, {}))
        for l in entry['lines']:
            lines[l['line_number']] = max(lines.get(l['line_number'], 0), l['count'])
        for fn in entry['functions']:
            name = fn.get('demangled_name', fn['name'])
            funcs[name] = max(funcs.get(name, 0), fn['execution_count'])
units = collections.defaultdict(lambda: [0, 0, 0, 0])
print('%-56s %15s %15s' % ('file', 'lines', 'functions'))
for src in sorted(files):
    lines, funcs = files[src]
    lx, lt = sum(1 for c in lines.values() if c), len(lines)
    fx, ft = sum(1 for c in funcs.values() if c), len(funcs)
    u = units[src.split('/')[1]]
    u[0] += lx; u[1] += lt; u[2] += fx; u[3] += ft
    print('%-56s %6d/%-5d%3.0f%% %6d/%-5d%3.0f%%' %
          (src, lx, lt, 100.0 * lx / max(lt, 1), fx, ft, 100.0 * fx / max(ft, 1)))
print()
for unit, (lx, lt, fx, ft) in sorted(units.items()):
    print('%-56s %6d/%-5d%3.0f%% %6d/%-5d%3.0f%%' %
          (unit, lx, lt, 100.0 * lx / max(lt, 1), fx, ft, 100.0 * fx / max(ft, 1)))
if names:
    # A function is counted under its bare name and under each enclosing scope it is named
    # with ("Update", "Sound65::Update", "MC::Sound65::Update"): no arguments or templates. An
    # anonymous namespace is no scope a name is written with.
    calls = collections.defaultdict(int)
    for lines, funcs in files.values():
        for full, count in funcs.items():
            scoped = full.replace('(anonymous namespace)::', '')
            scoped = re.sub(r'\(.*$', '', scoped)
            parts = re.sub(r'<.*>', '', scoped).strip().split(' ')[-1].split('::')
            for i in range(len(parts)):
                calls['::'.join(parts[i:])] += count
    print()
    for line in open(names):
        name = line.split('#')[0].strip()
        if name:
            print('%-40s %s' % (name, calls[name] if calls.get(name) else
                                ('never' if name in calls else 'absent')))
EOF
