# tests/support/planted.sh — the verdict of a check on one planted fault, for
# the planted-fault tests of the tree's checks (sourced, not run).
#
# planted_found NAME WHAT TEXT... -- COMMAND...: runs COMMAND, the check on a
# tree or build with one fault planted (WHAT says which, for the report).
# The fault is found when COMMAND fails and its output holds every TEXT;
# otherwise the report says what went wrong and status (the caller's) is 1.
planted_found() {
  local name=$1 what=$2 text out
  shift 2
  local texts=()
  while [ "$1" != "--" ]; do
    texts+=("$1")
    shift
  done
  shift
  if out=$("$@" 2>&1); then
    echo "$name: the check passes $what"
    status=1
    return
  fi
  for text in "${texts[@]}"; do
    if ! grep -qF "$text" <<<"$out"; then
      echo "$name: the check fails without saying '$text':"$'\n'"$out"
      status=1
      return
    fi
  done
  echo "$name: found"
}
