#!/usr/bin/env bash
# tests/tools/host_example.sh — installs the build tree into a temporary
# prefix, builds the README's host example against it with find_package,
# runs it twice and checks what it left with the installed zoundata.
# Usage: host_example.sh <build dir> <source dir> <work dir> <c++ compiler> [sanitizers]
set -euo pipefail
build=$1 src=$2 work=$3 cxx=$4 sanitize=${5:-}

rm -rf "$work"
mkdir -p "$work/run"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
flags=""
if [ -n "$sanitize" ]; then flags="-fsanitize=$sanitize"; fi
libdir=$(dirname "$(find "$prefix" -name 'libzoUnData.so' | head -n 1)")
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

cmake -S "$src/examples/host-example" -B "$work/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/host-configure.log"
cmake --build "$work/host" >"$work/host-build.log"

cd "$work/run"
[ "$("$work/host/host-example")" = "run 1" ]
[ "$("$work/host/host-example")" = "run 2" ]
[ "$("$prefix/bin/zoundata" get host-data/Nsettings.ini int runs)" = "2" ]
[ "$("$prefix/bin/zoundata" get host-data/Nsettings.ini string-list history)" = "$(printf 'started\nstarted')" ]
"$prefix/bin/zoundata" journal-show host-data/Nevents.ini | grep -q '"host started"'
echo "host example built against the installed package and run"
