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
# folder counts its runs in its store and journals its start; run on a store
# it cannot read, it says why (as zoGetLastFileFailure tells it) and fails,
# leaving the file as it was.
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
    # A folder where the store's file should be, then a file that is no store.
    mv host-data/Nsettings.ini settings.saved
    mkdir host-data/Nsettings.ini
    zo_expect_refusal "$program" 'host-data/Nsettings.ini: cannot be read; left as it is: .*: Is a directory$'
    rmdir host-data/Nsettings.ini
    printf '[m]\r\ni_c=100000\r\n' >host-data/Nsettings.ini
    zo_expect_refusal "$program" 'host-data/Nsettings.ini: cannot be read; left as it is: not a store$'
    [ "$(cat host-data/Nsettings.ini)" = "$(printf '[m]\r\ni_c=100000\r')" ] ||
      { echo "$program: the store it could not read was changed"; exit 1; }
    mv settings.saved host-data/Nsettings.ini
  )
}

# zo_expect_refusal <program> <regex>: the example fails, prints nothing on
# standard output, and its one line on standard error matches the regex.
zo_expect_refusal() {
  local out err status=0
  out=$("$1" 2>refusal.err) || status=$?
  err=$(cat refusal.err)
  rm -f refusal.err
  if [ "$status" -ne 1 ] || [ -n "$out" ] || [ "$(wc -l <<<"$err")" -ne 1 ] || ! grep -qE "$2" <<<"$err"; then
    echo "$1 on a store it cannot read: status $status, output '$out', error '$err'; expected status 1 and /$2/"
    return 1
  fi
}

# zo_readelf_dynamic <file> <tag>: the values of a dynamic tag (NEEDED, RUNPATH, RPATH).
zo_readelf_dynamic() {
  readelf -d "$1" | sed -n "s/.*(${2}).*\\[\\(.*\\)\\]/\\1/p"
}
