#!/usr/bin/env bash
# tests/install/install_host_windows.sh — the Windows package as a host uses
# it: the build tree installed into a temporary prefix, the README's host
# example built against it with MinGW-w64 (find_package), and run twice
# under Wine beside the installed DLLs: its counter goes from 1 to 2.
# Usage: install_host_windows.sh <build dir> <source dir> <work dir> <toolchain file> <wine>
set -euo pipefail
build=$1 src=$2 work=$3 toolchain=$4 wine=$5

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
cmake -S "$src/examples/host-example" -B "$work/host" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DzoUnData_DIR="$prefix/lib/cmake/zoUnData" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/host" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
cp "$prefix"/bin/*.dll "$work/host/"
cd "$work/host"
for run in 1 2; do
  out=$("$wine" ./host-example.exe | tr -d '\r')  # text mode ends lines with CRLF
  if [ "$out" != "run $run" ]; then
    echo "host-example, run $run, printed: $out"
    exit 1
  fi
done
echo "host-example: built against the installed package, ran twice"
