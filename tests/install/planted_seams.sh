#!/usr/bin/env bash
# tests/install/planted_seams.sh — the export check finds the seams: run
# over the archive that holds them (the test programs' seam archive), it
# fails and names every seam.
# Usage: planted_seams.sh <source dir> <seam archive>...
set -euo pipefail
src=$1
shift
here=$(dirname "$0")
status=0
out=$(bash "$here/check_exports.sh" "$src" "$@") || status=$?
if [ $status -ne 1 ]; then
  echo "the export check exited with $status over the seam archives, not 1:"
  echo "$out"
  exit 1
fi
missing=0
for seam in zoFailSysCall zoSysFaultPending zoResetSysFaults zoSysCallCount zoSetSysHook \
            zoFailAllocAfter zoAllocFaultPending zoAllocCount zoSetClock zoSetFileLockWait; do
  if ! grep -qx "  $seam" <<<"$out"; then
    echo "the export check does not name $seam"
    missing=1
  fi
done
[ $missing -eq 0 ] || { echo "$out"; exit 1; }
echo "the export check names every seam of the seam archives"
