#!/usr/bin/env bash
# Lists the objects of the project's static libraries that run code at load
# time (_GLOBAL__sub_I_ symbols) and fails on any that is not on the allow-list
# beside this script. Such code runs in an order that changes from one binary
# to the next, so an initialiser that reads another file's objects can see them
# unset in one program and set in another.
set -euo pipefail
build="${1:?usage: check-static-init.sh BUILD_DIR}"
allow="$(dirname "$0")/static-init-allow.txt"
command -v nm >/dev/null || { echo "nm is missing (binutils)"; exit 1; }

mapfile -t libs < <(find "$build" -name 'libtk_*.a' -not -path '*/_deps/*' | sort)
if [ ${#libs[@]} -eq 0 ]; then
  echo "No project libraries under $build"
  exit 1
fi
found=$(for lib in "${libs[@]}"; do
  nm -A "$lib" 2>/dev/null | grep -E ' _GLOBAL__sub_I_' | sed -E "s#^.*/(lib[^/:]+\.a):([^:]+):.*#\1:\2#"
done | sort -u)

bad=0
while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  if grep -qE "^${entry//./\\.}[[:space:]]" "$allow"; then
    echo "allowed: $entry"
  else
    echo "NOT ALLOWED: $entry runs code at load time; make its namespace-scope objects constexpr or function-local, or add it to $(basename "$allow") with the reason it is safe"
    bad=1
  fi
done <<< "$found"
[ $bad -eq 0 ] && echo "Load-time initialisers: every one is on the allow-list."
exit $bad
