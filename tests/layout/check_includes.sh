#!/usr/bin/env bash
# tests/layout/check_includes.sh — the library's folders are written against
# the platform alone: they may include the platform's headers, their own, and
# the C and C++ standard library, never an operating-system header.
# Usage: check_includes.sh <source dir>
set -euo pipefail
src=$1
# The standard headers the library may use (C headers by their C names and
# their <c...> forms, and the C++ library).
allowed='^(assert|ctype|errno|float|limits|locale|math|stdarg|stddef|stdint|stdio|stdlib|string|time|wchar|inttypes)\.h$|^c(assert|ctype|errno|float|limits|locale|math|stdarg|stddef|stdint|stdio|stdlib|string|time|wchar|inttypes)$|^(algorithm|array|atomic|limits|memory|new|string|utility|vector|type_traits)$'
bad=0
for dir in store persist journal util module; do
  while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/\1/' <<<"$line")
    if ! grep -Eq "$allowed" <<<"$header"; then
      echo "$file: includes <$header>, which is not a standard C or C++ header" >&2
      bad=1
    fi
  done < <(grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$src/$dir"/*.h "$src/$dir"/*.cpp 2>/dev/null || true)
done
[ $bad -eq 0 ] && echo "library folders include no operating-system header"
exit $bad
