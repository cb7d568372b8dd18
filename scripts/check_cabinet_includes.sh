#!/usr/bin/env bash
# The arcade image's sources build for the host and for the board alike: they include only
# their own headers, the board's call interface, the graphics library's calls and the
# freestanding headers of C++.
#   scripts/check_cabinet_includes.sh   exits 1 naming each include that is not allowed
set -euo pipefail
cd "$(dirname "$0")/.."
allowed='^#include (<(cstdint|cstddef|cstdarg|climits)>|"cabinet/[a-z_/]+\.h"|"board/bus/cab_io\.h"|"board/glide/glide(_build)?\.h")$'
bad=0
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}
  include=${rest#*:}
  if ! [[ $include =~ $allowed ]]; then
    echo "$file: $include: the image's sources take no host header" >&2
    bad=1
  fi
done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include' cabinet | sed 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*/:#include /')
exit $bad
