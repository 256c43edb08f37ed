#!/usr/bin/env bash
# tests/install/install_host.sh — installs the build tree (shared libraries)
# into a temporary prefix and uses it as hosts do:
#  - every installed header compiles on its own with the prefix's include/
#    alone on the path, at the strictest warnings, from C++11 to C++23;
#  - the host of host/ through find_package, checking the include path;
#  - the minimal host and the examples through find_package, each run as a
#    separate process (the journal's pump among them), the README's one
#    checked with the installed zoundata;
#  - the README's example through pkg-config, under both module names;
#  - the installed tool runs by its run path alone, and still runs when the
#    prefix is moved;
#  - the man page, the bash completion and the licence are installed.
# Usage: install_host.sh <build dir> <source dir> <work dir> <c++ compiler> [sanitizers]
set -euo pipefail
build=$1 src=$2 work=$3 cxx=$4 sanitize=${5:-}
. "$(dirname "$0")/host_support.sh"

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

flags=""
if [ -n "$sanitize" ]; then flags="-fsanitize=$sanitize"; fi
libdir=$(dirname "$(find "$prefix" -name 'libzoUnData.so' | head -n 1)")

echo "== every installed header on its own, with include/ alone on the path, C++11 to C++23"
# An older compiler knows C++23 only by its draft name.
std23=23
echo | "$cxx" -std=c++23 -fsyntax-only -x c++ - 2>/dev/null || std23=2b
for std in 11 14 17 20 $std23; do
  for header in "$prefix"/include/zoUnData/*.h; do echo "$std $(basename "$header")"; done
done | ZO_CXX=$cxx ZO_PREFIX=$prefix xargs -P 4 -L 1 sh -c 'echo "#include <zoUnData/$2>" |
  "$ZO_CXX" -std="c++$1" -Wall -Wextra -pedantic -Werror -fsyntax-only -x c++ -I"$ZO_PREFIX/include" - ||
  { echo "<zoUnData/$2> does not compile on its own as C++$1"; exit 255; }' sh ||
  exit 1
if find "$prefix/include" -mindepth 1 -maxdepth 1 ! -name zoUnData | grep -q .; then
  echo "include/ holds more than zoUnData/:"
  ls "$prefix/include"
  exit 1
fi

echo "== host through find_package: the include root, the README's example"
zo_build_host host-package package SHARED -DCMAKE_PREFIX_PATH="$prefix"
zo_run_example "$work/host-package/host-example" "$work/host-package-run"

echo "== find_package"
cmake -S "$src/examples/host-minimal" -B "$work/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/host-configure.log"
cmake --build "$work/host" >"$work/host-build.log"
"$work/host/host-minimal"

# Builds examples/<name> against the prefix into $work/<name>.
build_example() {
  cmake -S "$src/examples/$1" -B "$work/$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/$1-configure.log"
  cmake --build "$work/$1" >"$work/$1-build.log"
}

echo "== store-roundtrip: values of all four kinds survive the process, in both back ends"
build_example store-roundtrip
mkdir -p "$work/store-data"
"$work/store-roundtrip/store-roundtrip" write "$work/store-data"
"$work/store-roundtrip/store-roundtrip" check "$work/store-data"

echo "== journal-hours: lines over two simulated hours land under their sections"
build_example journal-hours
mkdir -p "$work/journal-data"
"$work/journal-hours/journal-hours" "$work/journal-data"

echo "== journal-pump: a pumped journal writes its batch after the delay, an unpumped one only on a flush"
build_example journal-pump
mkdir -p "$work/pump-data"
"$work/journal-pump/journal-pump" "$work/pump-data"

echo "== host-example: the README's example, run twice, checked with the installed zoundata"
# The README shows this file, less the two lines that name it.
readme_block=$(awk '/^```cpp$/ { on = 1; next } on && /^```$/ { exit } on' "$src/README.md")
[ "$readme_block" = "$(tail -n +3 "$src/examples/host-example/main.cpp")" ] ||
  { echo "README.md's first example is not examples/host-example/main.cpp"; exit 1; }
build_example host-example
zo_run_example "$work/host-example/host-example" "$work/host-example-run"
(
  cd "$work/host-example-run"
  [ "$("$prefix/bin/zoundata" get host-data/Nsettings.ini int runs)" = "2" ]
  [ "$("$prefix/bin/zoundata" get host-data/Nsettings.ini string-list history)" = "$(printf 'started\nstarted')" ]
  "$prefix/bin/zoundata" journal-show host-data/Nevents.ini | grep -q '"host started"'
)

echo "== pkg-config, as zoUnData and as zoundata"
for module in zoUnData zoundata; do
  # shellcheck disable=SC2046,SC2086
  "$cxx" -std=c++17 $flags "$src/examples/host-example/main.cpp" "$src/tests/install/host/include_root.cpp" \
    -o "$work/host-pc-$module" $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs $module)
  LD_LIBRARY_PATH=$libdir zo_run_example "$work/host-pc-$module" "$work/host-pc-$module-run"
done

echo "== the installed tool finds the libraries by its run path, in the prefix and moved"
if [ -n "$(zo_readelf_dynamic "$prefix/bin/zoundata" RUNPATH)" ]; then
  env -u LD_LIBRARY_PATH "$prefix/bin/zoundata" set "$work/tool.dat" int n 1
  mv "$prefix" "$work/moved"
  [ "$(env -u LD_LIBRARY_PATH "$work/moved/bin/zoundata" get "$work/tool.dat" int n)" = 1 ]
  mv "$work/moved" "$prefix"
else
  echo "(the build gives the installed tool no run path)"
fi
echo "== the tool's man page and bash completion are installed with it"
[ -s "$prefix/share/man/man1/zoundata.1" ] || { echo "no man page in $prefix"; exit 1; }
[ -s "$prefix/share/bash-completion/completions/zoundata" ] || { echo "no bash completion in $prefix"; exit 1; }
echo "== the licence is installed with the documents"
cmp "$src/LICENSE" "$prefix/share/doc/zoUnData/LICENSE" || { echo "no LICENSE in $prefix/share/doc/zoUnData"; exit 1; }
echo "hosts built and run every way"
