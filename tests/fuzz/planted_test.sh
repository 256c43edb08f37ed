#!/usr/bin/env bash
# tests/fuzz/planted_test.sh — check_instrumented.sh passes a small build laid
# out as a fuzz build's (an archive per library folder, every object compiled
# with -fsanitize=fuzzer-no-link, and an object holding data alone, which
# needs no counters), and fails, naming the fault, on each fault planted into
# a copy of it: a folder built without instrumentation, one object without it
# among instrumented ones, a folder built with the sanitizers alone (the fuzz
# preset's old flags), and a folder's archive missing.
# Usage: planted_test.sh <check_instrumented.sh> <clang>   (exit 77: no clang)
set -euo pipefail
# shellcheck source=../support/planted.sh
source "$(dirname "$0")/../support/planted.sh"
check=$1
clang=${2:-}
if [ -z "$clang" ] || ! command -v "$clang" >/dev/null; then
  echo "no clang to compile instrumented objects with: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'int Branch(int n) { return n > 3 ? n * 2 : n - 1; }\n' >"$work/code.c"
printf 'const int kTable[4] = {1, 2, 3, 4};\n' >"$work/data.c"
compile() {  # compile <source> <object> <flags...>
  local source=$1 object=$2
  shift 2
  "$clang" -c -O1 "$@" -o "$object" "$source"
}
compile "$work/code.c" "$work/instrumented.o" -fsanitize=fuzzer-no-link,address,undefined
compile "$work/code.c" "$work/bare.o"
compile "$work/code.c" "$work/sanitized.o" -fsanitize=address,undefined
compile "$work/data.c" "$work/data.o"

# build <tree> <folder=object,...>...: an archive per folder, of the objects
# named (instrumented.o for a folder not named).
folders="platform:zoPlatform ssfile:zoSSFile persist:zoPersist util:zoUtil store:zoStore journal:zoJournal"
build() {
  local tree=$1 pair folder name objects
  shift
  for pair in $folders; do
    folder=${pair%%:*}
    name=${pair#*:}
    objects=instrumented.o
    for plant in "$@"; do
      [ "${plant%%=*}" = "$folder" ] && objects=${plant#*=}
    done
    [ "$objects" = none ] && continue
    mkdir -p "$tree/$folder"
    (cd "$work" && ar rcs "$tree/$folder/lib$name.a" ${objects//,/ })
  done
}

status=0
build "$work/clean" "persist=instrumented.o,data.o"
if ! out=$(bash "$check" "$work/clean" 2>&1); then
  echo "the clean build fails:"$'\n'"$out"
  status=1
fi

# Each fault: a name, the archives planted, and what the report says.
faults=(
  "folder built blind|store=bare.o|libzoStore.a: bare.o holds code without coverage instrumentation"
  "one blind object among instrumented ones|platform=instrumented.o,bare.o|libzoPlatform.a: bare.o holds code"
  "sanitizers without coverage|ssfile=sanitized.o|libzoSSFile.a: sanitized.o holds code without coverage"
  "folder archive missing|journal=none|no archive libzoJournal.a"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r name plant expect <<<"$fault"
  tree=$work/planted
  rm -rf "$tree"
  build "$tree" "$plant"
  planted_found "$name" "a build with $plant" "$expect" -- bash "$check" "$tree"
done
exit $status
