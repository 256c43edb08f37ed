#!/usr/bin/env bash
# tests/layout/check_includes.sh — the tree's folders include one another
# only downwards, as the build links them:
#  - each folder includes headers of its own and of the folders the table
#    below allows it, and the folders' includes form no cycle; the
#    platform's folders (platform/base, platform/afx, ...) count as folders
#    of their own, each with its rule;
#  - the library's folders are written against the platform's stand-ins
#    alone: no header of the platform's services, no internal header of the
#    storage library, and no operating-system header (the C and C++ standard
#    library is theirs to use);
#  - in the platform and the storage library an operating-system header is
#    included only by a file under a posix/ or win32/ folder, the twins the
#    build picks between;
#  - no file of the library, the storage library or the platform's shared
#    files is written in halves for one system and another (#if on _WIN32,
#    __linux__, __APPLE__, __unix__): such code is a twin instead;
#  - no file of the tree's code (the folders, the tests, the benchmarks,
#    the fuzz targets) but platform/base/Compiler.h uses what a compiler
#    spells its own way: a builtin (__builtin_...), an attribute
#    (__attribute__, __declspec), a type of its own (__int128), an
#    intrinsic of Visual Studio's
#    (_BitScanForward, __popcnt, ...), an intrinsics header (<emmintrin.h>,
#    <intrin.h>, ...), or a test of the compiler or of its instruction
#    sets (__GNUC__, _MSC_VER, __SSE2__, __AVX2__, ...).
# A quoted include is found as the compiler finds it: beside the including
# file, then under its folder, then by its name among the folders' headers
# (the headers install flat, so a name means one header).
# Usage: check_includes.sh <source dir>
set -euo pipefail
src=$1

# What each folder may include besides its own headers ("platform": any of
# the platform's folders). The platform's, from the bottom up:
#  base     the Windows types and the seam's state: nothing below it;
#  crt      the run-time's multibyte functions and atoi;
#  os       the system calls (through the seam), path translation, _mkdir;
#  afx      the class-library stand-ins, which reach the system through os;
#  names    the keyed hash and the name table, pure data structures;
#  ini      the INI engine, bytes in and bytes out: no system call, no file;
#  file     the file service: lock, whole read, atomic replace;
#  profile  the profile functions and batches, on ini and file;
#  seams    the test seams' arming functions, over base's state;
# and platform/afx.h, above them all, the one include of the stand-ins.
declare -A allowed=(
  [platform]="platform"
  [platform/base]=""
  [platform/crt]="platform/base"
  [platform/os]="platform/base platform/crt"
  [platform/afx]="platform/base platform/crt platform/os"
  [platform/names]="platform/base platform/crt platform/os platform/afx"
  [platform/ini]="platform/base platform/crt platform/names"
  [platform/file]="platform/base platform/crt platform/os platform/afx"
  [platform/profile]="platform/base platform/crt platform/os platform/afx platform/ini platform/file"
  [platform/seams]="platform/base"
  [ssfile]="platform"
  [persist]="ssfile platform"
  [util]="persist platform"
  [store]="persist util ssfile platform"
  [journal]="persist util platform"
  [module]="store journal util persist ssfile platform"
  [tools]="module store journal util persist ssfile platform"
  [bench]="tests module store journal util persist ssfile platform"
  [fuzz]="tests store journal util persist ssfile platform"
)
folders="platform ssfile persist util store journal module tools bench fuzz"
library="persist util store journal module"
# Where an operating-system header may only come in through a twin.
twinned="platform ssfile"

# Headers the build writes, by the folder that owns them: each shared
# library's export macros sit at the bottom of that library.
declare -A generated=(
  [zoPlatformExport.h]=platform/base
  [zoSSFileExport.h]=ssfile
  [zoUnDataExport.h]=persist
  [zoVersion.h]=module
)

# The platform headers the library may include: the class-library and
# run-time stand-ins, the allocator, the two helpers whose forms follow the
# class library (room lent to strings, the watch over an array), the
# profile functions, the keep of a store's data file between its load and
# its saves, and the keyed hash and the open-addressing table of in-memory
# name indexes. Every other header of the platform belongs to its services.
stand_ins='^(afx|WinTypes|Allocator|AfxException|AfxString|AfxColl|AfxTime|AfxFileFind|StringRoom|ArrayWatch|Mbcs|MbcsCrt|Atoi|Bytes|Direct|Profile|FileKeep|NameHash|NameTable|zoPlatformExport)\.h$'
# What the umbrella header, a host's one include, brings beyond them: the
# file service's account of a failed load or save (zoGetLastFileFailure).
umbrella_extras='^(FileService)\.h$'
# The storage library's headers outside the storage library.
ssfile_public='^(zoSSFile|zoSSFileExport)\.h$'

# The standard headers the library may use (C headers by their C names and
# their <c...> forms, and the C++ library).
standard='^(assert|ctype|errno|float|limits|locale|math|stdarg|stddef|stdint|stdio|stdlib|string|time|wchar|inttypes)\.h$|^c(assert|ctype|errno|float|limits|locale|math|stdarg|stddef|stdint|stdio|stdlib|string|time|wchar|inttypes)$|^(algorithm|array|atomic|charconv|limits|memory|new|string|utility|vector|type_traits)$'

# The class library's own headers that the library names with angle
# brackets: MFC's, for the extension DLL's entry point (module/zoDllMain.cpp,
# built only when the class library is MFC).
class_library='^(afxwin|afxdllx)\.h$'

# The operating system's own headers (POSIX's and Windows').
os_headers='^(windows|winbase|unistd|fcntl|pthread|dirent|direct|process|io|iconv|mbctype|mbstring)\.h$|^sys/'
# A test of which system the code is built for.
system_branch='^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|__linux__|__APPLE__|__unix__)'

# What a compiler spells its own way, and the one header that may.
compiler_specific='__builtin_|__attribute__|__declspec|__int128|__umulh|_BitScan(Forward|Reverse)|__popcnt|__lzcnt|__cpuid|_xgetbv|#[[:space:]]*include[[:space:]]*<[a-z0-9]*intrin\.h>|^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*(__GNUC__|_MSC_VER|__clang__|__SSE[0-9_]*__|__AVX[0-9A-Z_]*__)'
compiler_home=platform/base/Compiler.h
# The tree's code the rule reads; the declarations that stand in for MFC's
# own headers (tests/mfc-surface) are MFC's spelling, not ours.
code_areas="$folders tests"

bad=0
fail() {
  echo "$1" >&2
  bad=1
}

# The folder a path of the tree (relative to it) belongs to: its first
# component, or for the platform its first two (a twin's posix/ or win32/
# belongs to the folder above it).
unit_of() {
  local rel=$1 top rest
  top=${rel%%/*}
  if [ "$top" = platform ]; then
    rest=${rel#platform/}
    [[ $rest == */* ]] && top=platform/${rest%%/*}
  fi
  echo "$top"
}

# Every header of the checked folders (and the tests' support), by name;
# not the declarations that stand in for MFC's own headers (tests/mfc-surface),
# which the library's folders never find by these rules.
declare -A owner=()
while IFS= read -r path; do
  rel=${path#"$src"/}
  name=$(basename "$rel")
  top=$(unit_of "$rel")
  if [ -n "${owner[$name]:-}" ] && [ "${owner[$name]}" != "$top" ]; then
    owner[$name]="*"  # one name in several folders: found only beside its includer
  else
    owner[$name]=$top
  fi
done < <(for f in $folders tests; do [ -d "$src/$f" ] && find "$src/$f" -name '*.h' -not -path '*/mfc-surface/*'; done)

# The folder of the header a quoted include in file $1 (of folder $2) names.
resolve() {
  local file=$1 top=$2 header=$3 name
  if [ -f "$(dirname "$file")/$header" ]; then
    local real
    real=$(realpath -m "$(dirname "$file")/$header")
    real=${real#"$(realpath "$src")"/}
    unit_of "$real"
    return
  fi
  if [ -f "$src/$top/$header" ]; then
    echo "$top"
    return
  fi
  name=$(basename "$header")
  if [ -n "${generated[$name]:-}" ]; then
    echo "${generated[$name]}"
  elif [ -n "${owner[$name]:-}" ] && [ "${owner[$name]}" != "*" ]; then
    echo "${owner[$name]}"
  fi
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
# Whether folder $2 may include folder $1.
may_include() {
  local to=$1 from=$2 entry
  for entry in ${allowed[$from]:-}; do
    [ "$entry" = "$to" ] && return 0
    [ "$entry" = platform ] && [[ $to == platform/* ]] && return 0
  done
  return 1
}

for area in $folders; do
  [ -d "$src/$area" ] || continue
  while IFS= read -r file; do
    rel=${file#"$src"/}
    top=$(unit_of "$rel")
    if [[ " $library $twinned " == *" $area "* && $rel != */posix/* && $rel != */win32/* ]] &&
      branch=$(grep -nE "$system_branch" "$file" | head -n 1) && [ -n "$branch" ]; then
      fail "$rel:${branch%%:*}: code for one system inside a shared file (a twin in posix/ or win32/ instead)"
    fi
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        header=${BASH_REMATCH[1]}
        name=$(basename "$header")
        folder=$(resolve "$file" "$top" "$header")
        if [ -z "$folder" ]; then
          fail "$rel: includes \"$header\", which no folder holds"
          continue
        fi
        [ "$folder" = "$top" ] && continue
        echo "$top $folder" >>"$edges"
        if ! may_include "$folder" "$top"; then
          fail "$rel: includes \"$header\" of $folder/, which $top/ may not include"
        elif [[ " $library " == *" $top "* && $folder == platform/* && ! $name =~ $stand_ins &&
                ! ($rel == module/zoUnData.h && $name =~ $umbrella_extras) ]]; then
          fail "$rel: includes \"$header\", a header of the platform's services"
        elif [[ $top != ssfile && $folder == ssfile && ! $name =~ $ssfile_public ]]; then
          fail "$rel: includes \"$header\", an internal header of the storage library"
        fi
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        header=${BASH_REMATCH[1]}
        if [[ " $library " == *" $area "* ]] && ! [[ $header =~ $standard || $header =~ $class_library ]]; then
          fail "$rel: includes <$header>, which is not a standard C or C++ header"
        elif [[ " $twinned " == *" $area "* && $header =~ $os_headers && $rel != */posix/* && $rel != */win32/* ]]; then
          fail "$rel: includes <$header>, a system header, outside a posix/ or win32/ folder"
        fi
      fi
    done <"$file"
  done < <(find "$src/$area" -name '*.h' -o -name '*.cpp' -o -name '*.in' | sort)
done

# What a compiler spells its own way, only in its one header.
for area in $code_areas; do
  [ -d "$src/$area" ] || continue
  while IFS= read -r file; do
    rel=${file#"$src"/}
    [ "$rel" = "$compiler_home" ] && continue
    if hit=$(grep -nE "$compiler_specific" "$file" | head -n 1) && [ -n "$hit" ]; then
      fail "$rel:${hit%%:*}: compiler-specific code outside $compiler_home (a macro or function of it instead)"
    fi
  done < <(find "$src/$area" \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -not -path '*/mfc-surface/*' | sort)
done

# The folders' includes, as a graph, form no cycle.
if [ -s "$edges" ]; then
  if ! cycle=$(sort -u "$edges" | tsort 2>&1 >/dev/null); then
    # tsort names the folders of the first loop it meets, one a line.
    loop=$(awk '/input contains a loop/ { n++; next } n == 1 { sub(/^tsort: /, ""); printf "%s -> ", $0 }' <<<"$cycle")
    fail "the folders include one another in a cycle: ${loop% -> }"
  fi
fi

[ $bad -eq 0 ] && echo "every folder includes only the folders below it, the library no service or system header, only twins a system header, and only $compiler_home what a compiler spells its own way"
exit $bad
