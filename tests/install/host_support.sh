# tests/install/host_support.sh — sourced by the install tests: builds the
# host of host/ and the README's example, and runs the example as a host
# would. Needs $src, $work, $cxx and $flags (compiler flags, may be empty).

# zo_build_host <name> <package|subdirectory|fetchcontent> <SHARED|STATIC> [cmake arguments...]:
# configures and builds host/ into $work/<name>.
zo_build_host() {
  local name=$1 gets=$2 expects=$3
  shift 3
  cmake -S "$src/tests/install/host" -B "$work/$name" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DZO_SOURCE_DIR="$src" \
    -DZO_HOST_GETS="$gets" -DZO_HOST_EXPECTS="$expects" "$@" >"$work/$name-configure.log" ||
    { cat "$work/$name-configure.log"; return 1; }
  cmake --build "$work/$name" >"$work/$name-build.log" || { cat "$work/$name-build.log"; return 1; }
}

# zo_run_example <program> <folder>: the README's example run twice in a new
# folder counts its runs in its store and journals its start.
zo_run_example() {
  local program=$1 dir=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  (
    cd "$dir"
    [ "$("$program")" = "run 1" ] || { echo "$program: first run is not run 1"; exit 1; }
    [ "$("$program")" = "run 2" ] || { echo "$program: second run is not run 2"; exit 1; }
    [ -s host-data/Nsettings.ini ] || { echo "$program: no store file"; exit 1; }
    grep -q '=host started' host-data/Nevents.ini || { echo "$program: the journal holds no start"; exit 1; }
  )
}

# zo_readelf_dynamic <file> <tag>: the values of a dynamic tag (NEEDED, RUNPATH, RPATH).
zo_readelf_dynamic() {
  readelf -d "$1" | sed -n "s/.*(${2}).*\\[\\(.*\\)\\]/\\1/p"
}
