#!/usr/bin/env bash
# fuzz/check_instrumented.sh — a fuzz build's library carries libFuzzer's
# coverage instrumentation: every object of every archive the build made
# (the library's folders, the seams) that holds code registers coverage
# counters with the fuzzer (-fsanitize=fuzzer-no-link leaves a reference to
# __sanitizer_cov_8bit_counters_init, or to the guard or flag registration
# of the other coverage modes, in each such object). A fuzzer whose library
# was built without it sees only its harness and mutates blind. Fails,
# naming them, on a missing folder archive and on each object without
# instrumentation; prints how many objects it checked.
# Usage: check_instrumented.sh <fuzz build dir>
set -euo pipefail
build=${1:?usage: check_instrumented.sh <fuzz build dir>}
nm=${NM:-nm}

# The archives of the library's folders, which every fuzz target links.
folders="zoPlatform zoSSFile zoPersist zoUtil zoStore zoJournal"

bad=0
fail() {
  echo "$1" >&2
  bad=1
}

mapfile -t archives < <(find "$build" -name '*.a' -type f | sort)
for folder in $folders; do
  found=0
  for archive in "${archives[@]}"; do
    [ "$(basename "$archive")" = "lib$folder.a" ] && found=1
  done
  [ "$found" -eq 1 ] || fail "$build: no archive lib$folder.a: not a build of the library's folders"
done

checked=0
for archive in "${archives[@]}"; do
  # Per object: whether it defines code, and whether it registers counters.
  # nm -A prints "<archive>:<object>:<value> <type> <name>".
  report=$("$nm" -A "$archive" 2>/dev/null | awk -v archive="$archive" '
    {
      rest = substr($0, length(archive) + 2)
      object = substr(rest, 1, index(rest, ":") - 1)
      seen[object] = 1
      type = $(NF - 1)
      name = $NF
      if (type == "T" || type == "t") code[object] = 1
      if (type == "U" && name ~ /^__sanitizer_cov_(8bit_counters|trace_pc_guard|bool_flag)_init$/) counted[object] = 1
    }
    END {
      for (object in seen) {
        if (!(object in code)) continue
        print ((object in counted) ? "ok " : "bare ") object
      }
    }')
  while read -r state object; do
    [ -n "$state" ] || continue
    checked=$((checked + 1))
    [ "$state" = ok ] || fail "$archive: $object holds code without coverage instrumentation (-fsanitize=fuzzer-no-link)"
  done <<<"$report"
done

if [ "$bad" -ne 0 ]; then
  echo "check_instrumented: $build is not instrumented for libFuzzer throughout" >&2
  exit 1
fi
echo "check_instrumented: $checked objects in ${#archives[@]} archives carry coverage instrumentation"
