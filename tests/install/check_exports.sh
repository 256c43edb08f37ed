#!/usr/bin/env bash
# tests/install/check_exports.sh — what the installed libraries export.
# Fails when a shared library exports a name we do not mean to export or
# anything of the C++ standard library, and when any library, shared or
# static, holds one of the test seams (every function the seam archive
# defines, TestSeams.cpp): those are linked into test programs alone.
# Usage: check_exports.sh <seam archive> --install <build dir> <work dir>
#          installs the build tree into a temporary prefix and checks the
#          libraries installed there
#        check_exports.sh <seam archive> <library file>...
#          checks the given libraries (a .so, a .dll or a .a)
# A DLL's names are those of its export table. ZO_BINUTILS_PREFIX names the
# binutils for the libraries' platform (x86_64-w64-mingw32- for Windows).
set -euo pipefail
tools=${ZO_BINUTILS_PREFIX:-}
seam_archive=$1
shift

libs=()
if [ "${1:-}" = "--install" ]; then
  build=$2 work=$3
  rm -rf "$work"
  mkdir -p "$work"
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
  mapfile -t libs < <(find "$work/prefix" \( -name 'libzo*.so' -o -name 'libzo*.dll' -o -name 'libzo*.a' \) \
    ! -name '*.dll.a' | sort)
  if [ ${#libs[@]} -eq 0 ]; then
    echo "no library installed under $work/prefix"
    exit 1
  fi
else
  libs=("$@")
fi

# The seams, by name: the functions the seam archive defines.
seams=$("${tools}nm" --defined-only --extern-only --demangle "$seam_archive" | awk '$2 == "T" { $1 = $2 = ""; print }' |
  sed 's/^ *//; s/(.*//' | sort -u)
if [ -z "$seams" ]; then
  echo "no seam found in $seam_archive"
  exit 1
fi

# What each shared library is meant to export (extended regular expressions
# over demangled names, version suffixes removed).
classes_platform='CString|CStringArray|CPtrArray|CTime|CTimeSpan|CFileFind|CException|CMemoryException|CProfileBatch|CFileTransaction|CFileKeep|CFileKeepScope|CFileKept'
allow_platform="^(($classes_platform)::.*|(typeinfo|typeinfo name|vtable) for ($classes_platform)\\*?|(zo[A-Za-z0-9_]*|AfxThrowMemoryException)\\(.*\\)|GetPrivateProfileStringA|WritePrivateProfileStringA|_mbscmp|_setmbcp|_getmbcp|_ismbblead|_mkdir)\$"
allow_ssfile='^(ssFileOpen)$'
classes_undata='CzoUndefData|CzoTimeBombData'
allow_undata="^(($classes_undata)::.*|(typeinfo|typeinfo name|vtable) for ($classes_undata)\\*?|(gfnBuildFolders|zoUnDataVersion)\\(.*\\))\$"

status=0
for lib in "${libs[@]}"; do
  name=$(basename "$lib")
  case "$name" in
    *.so*) nm -D --defined-only --demangle "$lib" | cut -d' ' -f3- | sed 's/@.*//' | sort -u >"$lib.names.tmp" ;;
    *.dll)
      # The export table's name pointer table: "[ordinal] name" lines.
      "${tools}objdump" -p "$lib" |
        awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^\t\[/ { print $NF; next } on { on = 0 }' |
        "${tools}c++filt" | sort -u >"$lib.names.tmp" ;;
    *) "${tools}nm" --defined-only --extern-only --demangle "$lib" 2>/dev/null | awk 'NF >= 3' | cut -d' ' -f3- | sort -u >"$lib.names.tmp" ;;
  esac
  names=$(cat "$lib.names.tmp")
  rm -f "$lib.names.tmp"
  found=$(sed 's/(.*//' <<<"$names" | grep -Fx -f <(echo "$seams") | sort -u || true)
  if [ -n "$found" ]; then
    echo "$name holds test seams:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
  allow=""
  case "$name" in
    libzoUnDataPlatform.so* | libzoUnDataPlatform.dll) allow=$allow_platform ;;
    libzoSSFile.so* | libzoSSFile.dll) allow=$allow_ssfile ;;
    libzoUnData.so* | libzoUnData.dll) allow=$allow_undata ;;
  esac
  [ -n "$allow" ] || continue
  if [ -z "$names" ]; then
    echo "$name: exports nothing"
    status=1
    continue
  fi
  bad=$( { grep -Ev "$allow" <<<"$names" || true; grep -F 'std::' <<<"$names" || true; } | sort -u)
  if [ -n "$bad" ]; then
    echo "$name exports names it should not:"
    echo "$bad" | sed 's/^/  /'
    status=1
  elif [ -z "$found" ]; then
    echo "$name: $(wc -l <<<"$names") names, all intended"
  fi
done
exit $status
