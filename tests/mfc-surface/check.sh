#!/usr/bin/env bash
# tests/mfc-surface/check.sh — compiles every source of the library's folders
# (store, persist, journal, util, module) against the declaration set of
# MFC's surface (this folder) instead of the stand-in, as a build with
# ZO_CLASS_LIBRARY=MFC includes them: this folder's afx.h for the class
# library, the platform's MFC twins (platform/afx/mfc) and plain forms
# (platform/afx/plain), the platform's other headers, and export headers in
# the MFC build's form. Syntax only (-fsyntax-only), every warning an error:
# a call of a member MFC does not document, or not with MFC's signature,
# fails, naming the file.
# Usage: check.sh <compiler> <tree> <MFC export headers> <generated headers> [<compiler flag>...]
#   <tree>               the source tree whose library is checked
#   <MFC export headers> a folder with zoPlatformExport.h, zoSSFileExport.h
#                        and zoUnDataExport.h in the MFC build's form
#   <generated headers>  the build's generated folder (zoVersion.h)
set -euo pipefail
cxx=$1
tree=$2
exports=$3
generated=$4
shift 4

# The platform's twins of the system the compiler builds for.
os=posix
if "$cxx" -dM -E -x c++ /dev/null 2>/dev/null | grep -q '^#define _WIN32 '; then
  os=win32
fi
platform=$tree/platform
includes=(
  -I "$exports" -I "$tree/tests/mfc-surface"
  -I "$platform/afx/mfc" -I "$platform/afx/plain"
  -I "$platform/base" -I "$platform/crt" -I "$platform/crt/$os" -I "$platform/os" -I "$platform/os/$os"
  -I "$platform/names" -I "$platform/profile" -I "$platform/file"
  -I "$generated" -I "$tree/ssfile"
  -I "$tree/persist" -I "$tree/util" -I "$tree/store" -I "$tree/journal" -I "$tree/module"
)
flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Werror)
# Where the compiler can say so, an index or a size of MFC's arrays (INT_PTR,
# 64 bits on x64) cut to an int without a cast is an error too, as MSVC
# warns of it.
if "$cxx" -Werror -Wshorten-64-to-32 -x c++ -fsyntax-only - </dev/null 2>/dev/null; then
  flags+=(-Wshorten-64-to-32)
fi

status=0
checked=0
while IFS= read -r source; do
  rel=${source#"$tree"/}
  # The file of the extension DLL's DllMain is compiled only for MFC: it is
  # checked here too.
  if ! out=$("$cxx" "${flags[@]}" "$@" "${includes[@]}" "$source" 2>&1); then
    echo "$rel: does not compile against MFC's surface:"
    echo "$out" | head -n 20
    status=1
  fi
  checked=$((checked + 1))
done < <(find "$tree/store" "$tree/persist" "$tree/journal" "$tree/util" "$tree/module" -name '*.cpp' | sort)

if [ "$checked" -eq 0 ]; then
  echo "no library source found under $tree"
  exit 1
fi
[ $status -eq 0 ] && echo "$checked library sources compile against MFC's surface alone"
exit $status
