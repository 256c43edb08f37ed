#!/usr/bin/env bash
# tests/mfc-surface/planted_test.sh — check.sh passes a copy of the tree as
# it is, and fails, naming the file, on each call planted into a copy that
# only the stand-in answers: its lent buffers (GetBufferAt), its short-text
# test (IsShort), its arrays' room (GetAllocSize), a header of its own, and
# a member MFC documents with another signature (GetLocalTm with no buffer,
# which the stand-in and MFC 6.0 take and MFC's current reference does not).
# Usage: planted_test.sh <check.sh> <compiler> <tree> <MFC export headers> <generated headers> [<compiler flag>...]
set -euo pipefail
# shellcheck source=../support/planted.sh
source "$(dirname "$0")/../support/planted.sh"
check=$1
cxx=$2
tree=$3
exports=$4
generated=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The part of the tree the check reads.
copy() {
  local to=$1 part
  mkdir -p "$to/tests"
  for part in platform ssfile persist util store journal module; do
    cp -r "$tree/$part" "$to/$part"
  done
  cp -r "$tree/tests/mfc-surface" "$to/tests/mfc-surface"
}

status=0
copy "$work/clean"
if ! out=$(bash "$check" "$cxx" "$work/clean" "$exports" "$generated" "$@" 2>&1); then
  echo "the tree as it is fails:"$'\n'"$out"
  status=1
fi

# Each planted call: a name, the file, the line added at its end, and the
# name the report must give.
faults=(
  "lent buffer|persist/ProfileAccess.cpp|void sfnPlanted(CString& s, char* p) { s.GetBufferAt(p, 20); }|GetBufferAt"
  "short-text test|store/UndefItem.cpp|BOOL sfnPlanted() { return CString::IsShort(4); }|IsShort"
  "array's room|store/zoUndefData.cpp|int sfnPlanted(CPtrArray& a) { return a.GetAllocSize(); }|GetAllocSize"
  "a stand-in header|util/DataPath.cpp|#include \"AfxString.h\"|AfxString.h"
  "another signature|journal/zoTimeBombData.cpp|struct tm* sfnPlanted(const CTime& t) { return t.GetLocalTm(); }|GetLocalTm"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r name file line expect <<<"$fault"
  planted=$work/planted
  rm -rf "$planted"
  copy "$planted"
  echo "$line" >>"$planted/$file"
  planted_found "$name" "a tree with '$line' in $file" "$file" "$expect" -- \
    bash "$check" "$cxx" "$planted" "$exports" "$generated" "$@"
done
exit $status
