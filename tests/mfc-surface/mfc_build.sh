#!/usr/bin/env bash
# tests/mfc-surface/mfc_build.sh — the build with ZO_CLASS_LIBRARY=MFC, in a
# scratch folder, with MFC's headers stood in for by this folder's
# declarations (ZO_MFC_HEADERS): it configures for Windows with the
# MinGW-w64 toolchain, writes the export headers of an extension DLL, and
# compiles every source of the platform, the storage library and the
# library's folders, the DllMain included (nothing links: the declarations
# have no definitions). Then it looks at what was compiled: no stand-in
# class, the INI engine under names of its own (MFC's windows.h declares
# kernel32's), the extension DLL's start-up. The same with kernel32's
# profile functions. And without MFC or its stand-in headers the build
# refuses to configure.
# Usage: mfc_build.sh <source dir> <scratch folder>
set -euo pipefail
src=$1
work=$2
toolchain=$src/cmake/toolchains/mingw-w64-x86_64.cmake
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v x86_64-w64-mingw32-nm >/dev/null; then
  echo "MinGW-w64 is not installed (scripts/deps mingw): skipped"
  exit 77
fi
rm -rf -- "${work:?}"
mkdir -p "$work"

status=0
fail() {
  echo "$1"
  status=1
}
configure() {  # configure <build folder> <cache entries...>
  local build=$1
  shift
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZO_CLASS_LIBRARY=MFC "$@" >"$build.log" 2>&1
}
archives=(zoPlatform zoSSFile zoPersist zoUtil zoStore zoJournal zoModule)

# Without MFC (no Visual Studio compiler) and without headers standing in.
if configure "$work/refused"; then
  fail "a build for MFC configures with neither MFC nor ZO_MFC_HEADERS"
elif ! grep -q "needs MFC" "$work/refused.log"; then
  fail "the refusal does not say that MFC is needed:"$'\n'"$(tail -n 20 "$work/refused.log")"
fi

# The INI engine's build, and kernel32's.
for variant in engine kernel32; do
  build=$work/$variant
  extra=()
  [ "$variant" = kernel32 ] && extra=(-DZO_KERNEL32_PROFILE=ON)
  if ! configure "$build" -DZO_MFC_HEADERS="$src/tests/mfc-surface" -DZO_WERROR=ON "${extra[@]}"; then
    fail "$variant: the build for MFC does not configure:"$'\n'"$(tail -n 30 "$build.log")"
    continue
  fi
  if ! cmake --build "$build" -j 4 --target "${archives[@]}" >"$build.build.log" 2>&1; then
    fail "$variant: a source does not compile for MFC:"$'\n'"$(grep -E 'error|warning' "$build.build.log" | head -n 30)"
    continue
  fi
  grep -q 'define ZOUNDATA_API AFX_EXT_CLASS' "$build/generated/zoUnDataExport.h" ||
    fail "$variant: the library's classes are not exported with AFX_EXT_CLASS"
  nm=x86_64-w64-mingw32-nm
  # Defined symbols of the platform's archive: no class of the stand-in.
  if $nm -C --defined-only "$build/platform/libzoPlatform.a" | grep -E ' (CString|CStringArray|CPtrArray|CTime|CFileFind|CException|CMemoryException)::' >/dev/null; then
    fail "$variant: the platform compiles a stand-in class:"$'\n'"$($nm -C --defined-only "$build/platform/libzoPlatform.a" | grep -E ' C(String|Time|FileFind|Exception)' | head)"
  fi
  # The library reaches the platform's profile functions by their own names.
  $nm "$build/persist/libzoPersist.a" | grep -q ' U zoGetPrivateProfileStringA$' ||
    fail "$variant: the access layer does not call the platform's profile functions"
  # The DLL's start-up: MFC's extension module, and a CDynLinkLibrary.
  symbols=$($nm -C "$build/module/libzoModule.a")
  for symbol in ' T DllMain' ' U AfxInitExtensionModule' ' U AfxTermExtensionModule' ' U CDynLinkLibrary::CDynLinkLibrary'; do
    grep -q "$symbol" <<<"$symbols" || fail "$variant: the module lacks '${symbol# }'"
  done
  [ $status -eq 0 ] && echo "$variant: configured for MFC, every source compiled against MFC's surface"
done
exit $status
