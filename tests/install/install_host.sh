#!/usr/bin/env bash
# tests/install/install_host.sh — installs the build tree into a temporary
# prefix, then builds and runs the minimal host against it twice: through
# find_package and through pkg-config; then the example hosts, each run as
# a separate process.
# Usage: install_host.sh <build dir> <source dir> <work dir> <c++ compiler> [sanitizers]
set -euo pipefail
build=$1 src=$2 work=$3 cxx=$4 sanitize=${5:-}

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

flags=""
if [ -n "$sanitize" ]; then flags="-fsanitize=$sanitize"; fi
libdir=$(dirname "$(find "$prefix" -name 'libzoUnData.so' | head -n 1)")
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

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

echo "== host-example: the README's example, run twice, checked with the installed zoundata"
build_example host-example
mkdir -p "$work/host-example-run"
(
  cd "$work/host-example-run"
  [ "$("$work/host-example/host-example")" = "run 1" ]
  [ "$("$work/host-example/host-example")" = "run 2" ]
  [ "$("$prefix/bin/zoundata" get host-data/Nsettings.ini int runs)" = "2" ]
  [ "$("$prefix/bin/zoundata" get host-data/Nsettings.ini string-list history)" = "$(printf 'started\nstarted')" ]
  "$prefix/bin/zoundata" journal-show host-data/Nevents.ini | grep -q '"host started"'
)

echo "== pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 $flags "$src/examples/host-minimal/main.cpp" -o "$work/host-pc" \
  $(pkg-config --cflags --libs zoUnData)
"$work/host-pc"
echo "host built and run both ways"
