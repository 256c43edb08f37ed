#!/usr/bin/env bash
# tests/layout/planted_test.sh — check_includes.sh passes a small tree laid
# out as ours, and fails, naming the fault, on each fault planted into a copy
# of it: a cycle between two folders, an include against the table (between
# the platform's folders too), a platform service header (also one beyond
# what the umbrella header may bring, and the umbrella's own outside it), an
# internal header of the storage library and a system header in the
# library, a system header in a shared file of the platform, code for one
# system inside a shared file, and an include of a header no folder holds.
# A builtin, an attribute, an intrinsic of Visual Studio's, an intrinsics
# header and a test of the compiler or of its instruction sets outside
# platform/base/Compiler.h are faults too.
# Usage: planted_test.sh <check_includes.sh>
set -euo pipefail
# shellcheck source=../support/planted.sh
source "$(dirname "$0")/../support/planted.sh"
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The clean tree: each folder a header that includes what it may.
clean=$work/clean
plant() {  # plant <tree> <file> <line>: adds a line to a file of the tree
  mkdir -p "$(dirname "$1/$2")"
  echo "$3" >>"$1/$2"
}
plant "$clean" platform/base/WinTypes.h '#include "zoPlatformExport.h"'
plant "$clean" platform/crt/Mbcs.h '#include "WinTypes.h"'
plant "$clean" platform/os/SysCalls.h '#include "WinTypes.h"'
plant "$clean" platform/os/posix/SysPosix.h '#include <unistd.h>'
plant "$clean" platform/afx/AfxString.h '#include "Mbcs.h"'
plant "$clean" platform/names/NameTable.h '#include "AfxString.h"'
plant "$clean" platform/ini/IniModel.h '#include "NameTable.h"'
plant "$clean" platform/file/FileService.h '#include "WinTypes.h"'
plant "$clean" platform/file/FileTransaction.cpp '#include "SysCalls.h"'
plant "$clean" platform/file/posix/FileService.cpp '#include <unistd.h>'
plant "$clean" platform/file/posix/FileService.cpp '#include "SysPosix.h"'
plant "$clean" platform/file/win32/FileService.cpp '#include <windows.h>'
plant "$clean" platform/profile/Profile.h '#include "WinTypes.h"'
plant "$clean" platform/profile/Profile.cpp '#include "IniModel.h"'
plant "$clean" platform/profile/Profile.cpp '#include "FileService.h"'
plant "$clean" platform/afx.h '#include "AfxString.h"'
plant "$clean" platform/afx.h '#include "Profile.h"'
plant "$clean" platform/afx/PathMap.h '#include "WinTypes.h"'
plant "$clean" ssfile/SSContainer.h '#include <stdint.h>'
plant "$clean" ssfile/zoSSFile.h '#include "WinTypes.h"'
plant "$clean" ssfile/zoSSFile.cpp '#include "FileService.h"'
plant "$clean" ssfile/zoSSFile.cpp '#include "SSContainer.h"'
plant "$clean" persist/StdAfx.h '#include "afx.h"'
plant "$clean" persist/ProfileAccess.h '#include "zoSSFile.h"'
plant "$clean" persist/ProfileAccess.cpp '#include "StdAfx.h"'
plant "$clean" util/StdAfx.h '#include "afx.h"'
plant "$clean" util/zoBuildFolders.h '#include "zoUnDataExport.h"'
plant "$clean" store/StdAfx.h '#include "afx.h"'
plant "$clean" store/zoUndefData.h '#include "afx.h"'
plant "$clean" store/zoUndefData.cpp '#include "StdAfx.h"'
plant "$clean" store/zoUndefData.cpp '#include "ProfileAccess.h"'
plant "$clean" store/zoUndefData.cpp '#include "zoBuildFolders.h"'
plant "$clean" store/zoUndefData.cpp '#include <string.h>'
plant "$clean" journal/zoTimeBombData.cpp '#include "ProfileAccess.h"'
plant "$clean" module/zoUnData.h '#include "zoUndefData.h"'
plant "$clean" module/zoUnData.h '#include "FileService.h"'
plant "$clean" tools/zoundata.cpp '#include "zoUnData.h"'
plant "$clean" platform/base/Compiler.h '#if defined(__GNUC__)'
plant "$clean" platform/base/Compiler.h '#define ZO_NOINLINE __attribute__((noinline))'
plant "$clean" platform/base/Compiler.h '#endif'
plant "$clean" tests/support/Helper.h '#include <string.h>'
plant "$clean" module/zoDllMain.cpp '#include <afxwin.h>'

status=0
if ! out=$(bash "$check" "$clean" 2>&1); then
  echo "the clean tree fails:"$'\n'"$out"
  status=1
fi

# Each fault: a name, the file and line planted, and what the report says.
faults=(
  "cycle|ssfile/zoSSFile.cpp|#include \"ProfileAccess.h\"|in a cycle"
  "cycle through three folders|platform/afx.h|#include \"zoBuildFolders.h\"|in a cycle"
  "platform folder against its rule|platform/ini/IniModel.cpp|#include \"FileService.h\"|which platform/ini/ may not include"
  "platform folder below another|platform/base/WinTypes.h|#include \"AfxString.h\"|which platform/base/ may not include"
  "system header in a shared platform file|platform/file/FileTransaction.cpp|#include <unistd.h>|outside a posix/ or win32/ folder"
  "system branch in the library|store/zoUndefData.cpp|#ifdef _WIN32|code for one system inside a shared file"
  "system branch in a shared platform file|platform/afx/AfxString.cpp|#if defined(__linux__)|code for one system inside a shared file"
  "include against the table|util/DataPath.cpp|#include \"zoUndefData.h\"|which util/ may not include"
  "platform service header|store/UndefDataFile.cpp|#include \"FileService.h\"|platform's services"
  "platform service header beyond the umbrella's|module/zoUnData.h|#include \"PathMap.h\"|platform's services"
  "the umbrella's service header elsewhere in module|module/zoModule.cpp|#include \"FileService.h\"|platform's services"
  "internal storage header|persist/ProfileAccess.cpp|#include \"SSContainer.h\"|internal header of the storage library"
  "system header in the library|journal/zoTimeBombData.cpp|#include <unistd.h>|not a standard C or C++ header"
  "header no folder holds|store/zoUndefData.cpp|#include \"Missing.h\"|which no folder holds"
  "compiler builtin in the library|store/zoUndefData.cpp|int f(unsigned n) { return __builtin_popcount(n); }|compiler-specific code outside"
  "attribute in the storage library|ssfile/SSContainer.h|__attribute__((noinline)) void f();|compiler-specific code outside"
  "intrinsic of Visual Studio's in the platform|platform/names/NameTable.h|_BitScanForward(&n, m);|compiler-specific code outside"
  "intrinsics header in the platform|platform/ini/IniModel.h|#include <immintrin.h>|compiler-specific code outside"
  "instruction-set test in the platform|platform/afx/AfxString.cpp|#ifdef __SSE2__|compiler-specific code outside"
  "compiler test in a test|tests/support/Helper.h|#if defined(_MSC_VER)|compiler-specific code outside"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r name file line expect <<<"$fault"
  tree=$work/planted
  rm -rf "$tree"
  cp -r "$clean" "$tree"
  plant "$tree" "$file" "$line"
  planted_found "$name" "a tree with '$line' in $file" "$expect" -- bash "$check" "$tree"
done
exit $status
