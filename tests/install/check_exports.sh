#!/usr/bin/env bash
# tests/install/check_exports.sh — installs the build tree into a temporary
# prefix and fails when one of the three installed libraries exports a name
# we do not mean to export, or anything of the C++ standard library.
# Usage: check_exports.sh <build dir> <work dir>
set -euo pipefail
build=$1 work=$2

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# What each library is meant to export (extended regular expressions over
# demangled names, version suffixes removed).
classes_platform='CString|CStringArray|CPtrArray|CTime|CTimeSpan|CFileFind|CException|CMemoryException|CProfileBatch|CFileTransaction'
allow_platform="^(($classes_platform)::.*|(typeinfo|typeinfo name|vtable) for ($classes_platform)\\*?|(zo[A-Za-z0-9_]*|AfxThrowMemoryException)\\(.*\\)|GetPrivateProfileStringA|WritePrivateProfileStringA|_mbscmp|_setmbcp|_getmbcp|_ismbblead|_mkdir)\$"
allow_ssfile='^(ssFileOpen)$'
classes_undata='CzoUndefData|CzoTimeBombData'
allow_undata="^(($classes_undata)::.*|(typeinfo|typeinfo name|vtable) for ($classes_undata)\\*?|(gfnBuildFolders|zoUnDataVersion)\\(.*\\))\$"

status=0
check() {
  local name=$1 allow=$2 lib
  lib=$(find "$prefix" -name "$name" | head -n 1)
  if [ -z "$lib" ]; then
    echo "$name: not installed"
    status=1
    return
  fi
  nm -D --defined-only --demangle "$lib" | cut -d' ' -f3- | sed 's/@.*//' | sort -u >"$work/$name.names"
  if [ ! -s "$work/$name.names" ]; then
    echo "$name: exports nothing"
    status=1
  fi
  local bad
  bad=$( { grep -Ev "$allow" "$work/$name.names" || true; grep -F 'std::' "$work/$name.names" || true; } | sort -u)
  if [ -n "$bad" ]; then
    echo "$name exports names it should not:"
    echo "$bad" | sed 's/^/  /'
    status=1
  else
    echo "$name: $(wc -l <"$work/$name.names") names, all intended"
  fi
}
check libzoUnDataPlatform.so "$allow_platform"
check libzoSSFile.so "$allow_ssfile"
check libzoUnData.so "$allow_undata"
exit $status
