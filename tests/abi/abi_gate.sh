#!/usr/bin/env bash
# tests/abi/abi_gate.sh — the ABI check's verdicts, on a small library
# whose dump is taken from its first version and compared with others:
# unchanged, grown by a function, or changed behind a pointer in a type of
# its own source, it passes; a public class that grows or a function that
# goes fails it, unless the SONAME changed with them.
# The probes are built with the compiler scripts/abi builds the libraries
# with (the system's c++), whatever the build under test uses: what a
# compiler writes into the debug information decides what a dump holds.
# Usage: abi_gate.sh <scripts/abi> <work dir>
set -euo pipefail
abi=$1 work=$2 cxx=c++
rm -rf "$work"
mkdir -p "$work/include"

# The first version: a public class whose size hosts depend on, with its
# private state behind a pointer, and two functions.
cat >"$work/include/probe.h" <<'CPP'
#define API __attribute__((visibility("default")))
struct CProbeState;
struct API CProbe {
  int m_nA;
  CProbeState* m_pState;
  int fnGet() const;
};
API int fnSize(CProbe* p);
API int fnOther();
CPP
cat >"$work/probe.cpp" <<'CPP'
#include "probe.h"
struct CProbeState {
  int m_nHidden;
};
int CProbe::fnGet() const { return m_nA + (m_pState ? m_pState->m_nHidden : 0); }
int fnSize(CProbe* p) { return static_cast<int>(sizeof *p) + p->m_nA; }
int fnOther() { return 1; }
CPP

# <case> <file changed> <how (sed), or ""> <SONAME number> <verdict: pass|fail> <words of the verdict>
cases=(
  "unchanged|probe.cpp||1|pass|holds all of the dump's"
  "function-added|probe.cpp|\$a API int fnAdded() { return 2; }|1|pass|holds all of the dump's"
  "private-state-grows|probe.cpp|s/int m_nHidden;/int m_nHidden; int m_nMore[4];/|1|pass|holds all of the dump's"
  "class-grows|include/probe.h|s/int m_nA;/int m_nA; int m_nB;/|1|fail|changed while the SONAME stays"
  "function-gone|probe.cpp|/fnOther/d|1|fail|changed while the SONAME stays"
  "class-grows-new-soname|include/probe.h|s/int m_nA;/int m_nA; int m_nB;/|2|pass|changed with the SONAME"
  "function-gone-new-soname|probe.cpp|/fnOther/d|2|pass|changed with the SONAME"
)

# build <folder with include/probe.h and probe.cpp> <SONAME number>: <folder>/libprobe.so
build() {
  "$cxx" -g -O0 -shared -fPIC -fvisibility=hidden -Wl,-soname,"libprobe.so.$2" -I"$1/include" "$1/probe.cpp" \
    -o "$1/libprobe.so"
}
build "$work" 1
bash "$abi" dump "$work/libprobe.so" "$work/include" "$work/probe.abi"

failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name file edit soname verdict words <<<"$row"
  mkdir -p "$work/$name/include"
  cp "$work/include/probe.h" "$work/$name/include/"
  cp "$work/probe.cpp" "$work/$name/"
  if [ -n "$edit" ]; then sed -i "$edit" "$work/$name/$file"; fi
  build "$work/$name" "$soname"
  status=0
  out=$(bash "$abi" compare "$work/probe.abi" "$work/$name/libprobe.so") || status=$?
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
