#!/usr/bin/env bash
# tests/install/install_static.sh — the project built as static libraries
# (BUILD_SHARED_LIBS=OFF) with no build type given and a run path given,
# installed, and used:
#  - the build type is Release, the installed tool is stripped and has the
#    run path given (CMAKE_INSTALL_RPATH), as it is;
#  - the prefix holds the static libraries and no shared one, and none of
#    them a test seam;
#  - the host of host/ through find_package gets static libraries;
#  - the README's example through `pkg-config --static`, under both module
#    names, links none of our shared libraries;
#  - with the shared build installed over it into one prefix, as the Debian
#    development package holds both: the README's two static links through
#    pkg-config, the whole program static (`-static`) and our libraries
#    alone static, each needing no shared library of ours, each run.
# Usage: install_static.sh <source dir> <seam archive> <work dir> <c++ compiler> <shared build dir> [sanitizers]
set -euo pipefail
src=$1 seam_archive=$2 work=$3 cxx=$4 shared_build=$5 sanitize=${6:-}
. "$(dirname "$0")/host_support.sh"

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
flags=""
if [ -n "$sanitize" ]; then flags="-fsanitize=$sanitize"; fi

echo "== static build, no build type given"
rpath=/opt/zoundata-probe/lib
cmake -S "$src" -B "$work/build" -G Ninja -DBUILD_SHARED_LIBS=OFF -DZO_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_RPATH="$rpath" -DCMAKE_CXX_COMPILER="$cxx" -DZO_SANITIZE="$sanitize" >"$work/configure.log"
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$work/build/CMakeCache.txt" ||
  { echo "the build type is not Release when none is given"; grep CMAKE_BUILD_TYPE "$work/build/CMakeCache.txt"; exit 1; }
cmake --build "$work/build" >"$work/build.log" || { tail -n 40 "$work/build.log"; exit 1; }
cmake --install "$work/build" --prefix "$prefix" >"$work/install.log"

libdir=$(dirname "$(find "$prefix" -name 'libzoUnData.a' | head -n 1)")
for lib in libzoUnData.a libzoSSFile.a libzoUnDataPlatform.a; do
  [ -f "$libdir/$lib" ] || { echo "$lib is not installed"; exit 1; }
done
if find "$prefix" -name '*.so*' | grep .; then
  echo "a static build installed shared libraries"
  exit 1
fi
bash "$src/tests/install/check_exports.sh" "$seam_archive" "$libdir"/libzo*.a
if readelf -S "$prefix/bin/zoundata" | grep -qE '\.symtab|\.debug_info'; then
  echo "the installed tool is not stripped"
  exit 1
fi
if [ "$(zo_readelf_dynamic "$prefix/bin/zoundata" RUNPATH)" != "$rpath" ]; then
  echo "the installed tool's run path is not the one given ($rpath):"
  readelf -d "$prefix/bin/zoundata" | grep -E 'RUNPATH|RPATH' || echo "  none"
  exit 1
fi

echo "== host through find_package: static libraries"
zo_build_host host-package package STATIC -DCMAKE_PREFIX_PATH="$prefix"
zo_run_example "$work/host-package/host-example" "$work/host-package-run"

echo "== pkg-config --static, as zoUnData and as zoundata"
for module in zoUnData zoundata; do
  # shellcheck disable=SC2046,SC2086
  "$cxx" -std=c++17 $flags "$src/examples/host-example/main.cpp" "$src/tests/install/host/include_root.cpp" \
    -o "$work/host-pc-$module" $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --static --cflags --libs $module)
  if zo_readelf_dynamic "$work/host-pc-$module" NEEDED | grep -i zo; then
    echo "the pkg-config host links a shared library of ours"
    exit 1
  fi
  zo_run_example "$work/host-pc-$module" "$work/host-pc-$module-run"
done

echo "== beside the shared libraries: the README's static links through pkg-config"
both=$work/both
# The static build first, then the shared one, whose pkg-config file is the
# one left: what the Debian development package holds.
cmake --install "$work/build" --prefix "$both" >"$work/install-both.log"
cmake --install "$shared_build" --prefix "$both" >>"$work/install-both.log"
both_libdir=$(dirname "$(find "$both" -name 'libzoUnData.so' | head -n 1)")
[ -f "$both_libdir/libzoUnData.a" ] || { echo "the prefix does not hold both kinds of library"; exit 1; }
pc() { PKG_CONFIG_PATH=$both_libdir/pkgconfig pkg-config "$@" zoundata; }
example=$src/examples/host-example/main.cpp
if [ -z "$sanitize" ]; then
  # The whole program static (the sanitizers' run-times cannot be).
  # shellcheck disable=SC2046
  "$cxx" -static -std=c++17 "$example" -o "$work/host-all-static" $(pc --static --cflags --libs) \
    2>"$work/host-all-static.log" || { cat "$work/host-all-static.log"; exit 1; }
  if readelf -d "$work/host-all-static" | grep -q NEEDED; then
    echo "a program linked with -static needs shared libraries:"
    zo_readelf_dynamic "$work/host-all-static" NEEDED
    exit 1
  fi
  zo_run_example "$work/host-all-static" "$work/host-all-static-run"
fi
# Our libraries static, the system's shared.
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 $flags "$example" -o "$work/host-ours-static" $(pc --cflags) \
  -Wl,-Bstatic $(pc --static --libs) -Wl,-Bdynamic \
  2>"$work/host-ours-static.log" || { cat "$work/host-ours-static.log"; exit 1; }
if zo_readelf_dynamic "$work/host-ours-static" NEEDED | grep -i zo; then
  echo "a host that links our static libraries beside the shared ones needs a shared library of ours"
  exit 1
fi
zo_run_example "$work/host-ours-static" "$work/host-ours-static-run"
echo "static libraries installed and linked every way"
