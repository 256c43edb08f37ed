#!/usr/bin/env bash
# tests/install/install_subproject.sh — the project as a subproject of the
# host of host/, through add_subdirectory (the host sets nothing: static
# libraries) or FetchContent (the host asks for shared ones). The host gets
# zoUnData::zoUnData and the include root as an installed package gives
# them; the subproject builds no tests and no tool, leaves the host's build
# type alone, and the README's example runs.
# Usage: install_subproject.sh <subdirectory|fetchcontent> <source dir> <work dir> <c++ compiler> [sanitizers]
set -euo pipefail
gets=$1 src=$2 work=$3 cxx=$4 sanitize=${5:-}
. "$(dirname "$0")/host_support.sh"

rm -rf "$work"
mkdir -p "$work"
flags=""
if [ -n "$sanitize" ]; then flags="-fsanitize=$sanitize"; fi

case "$gets" in
  subdirectory) zo_build_host host "$gets" STATIC -DZO_SANITIZE="$sanitize" ;;
  fetchcontent) zo_build_host host "$gets" SHARED -DZO_SANITIZE="$sanitize" -DBUILD_SHARED_LIBS=ON ;;
  *) echo "usage: $0 subdirectory|fetchcontent ..." >&2; exit 2 ;;
esac
if grep -q '^CMAKE_BUILD_TYPE:STRING=.' "$work/host/CMakeCache.txt"; then
  echo "the subproject gave the host a build type:"
  grep '^CMAKE_BUILD_TYPE' "$work/host/CMakeCache.txt"
  exit 1
fi
if find "$work/host" -name zoundata -type f | grep -q . || find "$work/host" -name '*_test' -type f | grep -q .; then
  echo "the subproject built its tool or its tests"
  exit 1
fi
zo_run_example "$work/host/host-example" "$work/run"
echo "host built with zoUnData as a subproject ($gets) and run"
