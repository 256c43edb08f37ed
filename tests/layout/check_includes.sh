#!/usr/bin/env bash
# tests/layout/check_includes.sh — the tree's folders include one another
# only downwards, as the build links them:
#  - each folder includes headers of its own and of the folders the table
#    below allows it, and the folders' includes form no cycle;
#  - the library's folders are written against the platform's stand-ins
#    alone: no header of the platform's services, no internal header of the
#    storage library, and no operating-system header (the C and C++ standard
#    library is theirs to use).
# A quoted include is found as the compiler finds it: beside the including
# file, then under its folder, then by its name among the folders' headers
# (the headers install flat, so a name means one header).
# Usage: check_includes.sh <source dir>
set -euo pipefail
src=$1

# What each folder may include besides its own headers.
declare -A allowed=(
  [platform]=""
  [ssfile]="platform"
  [persist]="ssfile platform"
  [util]="persist platform"
  [store]="persist util ssfile platform"
  [journal]="persist util platform"
  [module]="store journal util persist ssfile platform"
  [tools]="module store journal util persist ssfile platform"
  [bench]="tests module store journal util persist ssfile platform"
  [fuzz]="tests store journal util persist ssfile platform"
)
folders="platform ssfile persist util store journal module tools bench fuzz"
library="persist util store journal module"

# Headers the build writes, by the folder that owns them: each shared
# library's export macros sit at the bottom of that library.
declare -A generated=(
  [zoPlatformExport.h]=platform
  [zoSSFileExport.h]=ssfile
  [zoUnDataExport.h]=persist
  [zoVersion.h]=module
)

# The platform headers the library may include: the class-library and
# run-time stand-ins, the allocator, the two helpers whose forms follow the
# class library (room lent to strings, the watch over an array), the
# profile functions, and the keyed hash and the open-addressing table of
# in-memory name indexes. Every other header of the
# platform belongs to its services.
stand_ins='^(afx|WinTypes|Allocator|AfxException|AfxString|AfxColl|AfxTime|AfxFileFind|StringRoom|ArrayWatch|Mbcs|Direct|Profile|NameHash|NameTable|zoPlatformExport)\.h$'
# The storage library's headers outside the storage library.
ssfile_public='^(zoSSFile|zoSSFileExport)\.h$'

# The standard headers the library may use (C headers by their C names and
# their <c...> forms, and the C++ library).
standard='^(assert|ctype|errno|float|limits|locale|math|stdarg|stddef|stdint|stdio|stdlib|string|time|wchar|inttypes)\.h$|^c(assert|ctype|errno|float|limits|locale|math|stdarg|stddef|stdint|stdio|stdlib|string|time|wchar|inttypes)$|^(algorithm|array|atomic|charconv|limits|memory|new|string|utility|vector|type_traits)$'

bad=0
fail() {
  echo "$1" >&2
  bad=1
}

# Every header of the checked folders (and the tests' support), by name.
declare -A owner=()
while IFS= read -r path; do
  rel=${path#"$src"/}
  name=$(basename "$rel")
  top=${rel%%/*}
  if [ -n "${owner[$name]:-}" ] && [ "${owner[$name]}" != "$top" ]; then
    owner[$name]="*"  # one name in several folders: found only beside its includer
  else
    owner[$name]=$top
  fi
done < <(for f in $folders tests; do [ -d "$src/$f" ] && find "$src/$f" -name '*.h'; done)

# The folder of the header a quoted include in file $1 (of folder $2) names.
resolve() {
  local file=$1 top=$2 header=$3 name
  if [ -f "$(dirname "$file")/$header" ]; then
    local real
    real=$(realpath -m "$(dirname "$file")/$header")
    real=${real#"$(realpath "$src")"/}
    echo "${real%%/*}"
    return
  fi
  if [ -f "$src/$top/$header" ]; then
    echo "$top"
    return
  fi
  name=$(basename "$header")
  if [ -n "${generated[$name]:-}" ]; then
    echo "${generated[$name]}"
  elif [ -n "${owner[$name]:-}" ] && [ "${owner[$name]}" != "*" ]; then
    echo "${owner[$name]}"
  fi
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for top in $folders; do
  [ -d "$src/$top" ] || continue
  while IFS= read -r file; do
    rel=${file#"$src"/}
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        header=${BASH_REMATCH[1]}
        name=$(basename "$header")
        folder=$(resolve "$file" "$top" "$header")
        if [ -z "$folder" ]; then
          fail "$rel: includes \"$header\", which no folder holds"
          continue
        fi
        [ "$folder" = "$top" ] && continue
        echo "$top $folder" >>"$edges"
        if [[ " ${allowed[$top]} " != *" $folder "* ]]; then
          fail "$rel: includes \"$header\" of $folder/, which $top/ may not include"
        elif [[ " $library " == *" $top "* && $folder == platform && ! $name =~ $stand_ins ]]; then
          fail "$rel: includes \"$header\", a header of the platform's services"
        elif [[ $top != ssfile && $folder == ssfile && ! $name =~ $ssfile_public ]]; then
          fail "$rel: includes \"$header\", an internal header of the storage library"
        fi
      elif [[ " $library " == *" $top "* && $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        header=${BASH_REMATCH[1]}
        if ! [[ $header =~ $standard ]]; then
          fail "$rel: includes <$header>, which is not a standard C or C++ header"
        fi
      fi
    done <"$file"
  done < <(find "$src/$top" -name '*.h' -o -name '*.cpp' -o -name '*.in' | sort)
done

# The folders' includes, as a graph, form no cycle.
if [ -s "$edges" ]; then
  if ! cycle=$(sort -u "$edges" | tsort 2>&1 >/dev/null); then
    # tsort names the folders of the first loop it meets, one a line.
    loop=$(awk '/input contains a loop/ { n++; next } n == 1 { sub(/^tsort: /, ""); printf "%s -> ", $0 }' <<<"$cycle")
    fail "the folders include one another in a cycle: ${loop% -> }"
  fi
fi

[ $bad -eq 0 ] && echo "every folder includes only the folders below it, and the library no service or system header"
exit $bad
