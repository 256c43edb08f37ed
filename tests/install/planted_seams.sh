#!/usr/bin/env bash
# tests/install/planted_seams.sh — the export check finds the seams: run
# over a library that holds them (the test programs' seam archive itself),
# it fails and names every seam.
# Usage: planted_seams.sh <seam archive>
set -euo pipefail
seam_archive=$1
here=$(dirname "$0")
status=0
out=$(bash "$here/check_exports.sh" "$seam_archive" "$seam_archive") || status=$?
if [ $status -ne 1 ]; then
  echo "the export check exited with $status over the seam archive, not 1:"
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
echo "the export check names every seam of the seam archive"
