#!/usr/bin/env bash
# tests/abi/abi_gate.sh — the ABI check's verdicts, on a small library
# whose dump is taken from its first version and compared with others:
# unchanged or grown by a function it passes; a class that grows or a
# function that goes fails it, unless the SONAME changed with them.
# Usage: abi_gate.sh <scripts/abi> <work dir> <c++ compiler>
set -euo pipefail
abi=$1 work=$2 cxx=$3
rm -rf "$work"
mkdir -p "$work"

# The first version: an exported class whose size hosts depend on, and two
# functions.
cat >"$work/base.cpp" <<'CPP'
#define API __attribute__((visibility("default")))
struct API CProbe {
  int m_nA;
  int fnGet() const;
};
int CProbe::fnGet() const { return m_nA; }
API int fnSize(CProbe* p) { return static_cast<int>(sizeof *p) + p->m_nA; }
API int fnOther() { return 1; }
CPP

# <case> <how the source changes (sed, or "")> <SONAME number> <verdict: pass|fail> <words of the verdict>
cases=(
  "unchanged||1|pass|holds all of the dump's"
  "function-added|\$a API int fnAdded() { return 2; }|1|pass|holds all of the dump's"
  "class-grows|s/int m_nA;/int m_nA; int m_nB;/|1|fail|changed while the SONAME stays"
  "function-gone|/fnOther/d|1|fail|changed while the SONAME stays"
  "class-grows-new-soname|s/int m_nA;/int m_nA; int m_nB;/|2|pass|changed with the SONAME"
  "function-gone-new-soname|/fnOther/d|2|pass|changed with the SONAME"
)

# build <source> <SONAME number> <library>
build() {
  "$cxx" -g -O0 -shared -fPIC -fvisibility=hidden -Wl,-soname,"libprobe.so.$2" -x c++ "$1" -o "$3"
}
build "$work/base.cpp" 1 "$work/base.so"
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --out-file "$work/base.abi" "$work/base.so"

failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name edit soname verdict words <<<"$row"
  if [ -n "$edit" ]; then sed "$edit" "$work/base.cpp" >"$work/$name.cpp"; else cp "$work/base.cpp" "$work/$name.cpp"; fi
  build "$work/$name.cpp" "$soname" "$work/$name.so"
  status=0
  out=$(bash "$abi" compare "$work/base.abi" "$work/$name.so") || status=$?
  got=pass
  [ $status -eq 0 ] || got=fail
  if [ "$got" != "$verdict" ] || ! grep -qF "$words" <<<"$out"; then
    echo "$name: expected $verdict ($words), got $got (status $status):"
    echo "$out" | sed 's/^/  /'
    failed=1
  else
    echo "$name: $verdict"
  fi
done
exit $failed
