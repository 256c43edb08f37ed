#!/usr/bin/env bash
# tools/zoundata-docs.sh — the zoundata man page and its bash completion,
# made from the program's own help texts, so that neither can drift from
# what the program says.
#
#   tools/zoundata-docs.sh ZOUNDATA man          the man page (docs/zoundata.1)
#   tools/zoundata-docs.sh ZOUNDATA completion   the completion (tools/zoundata.bash)
#   tools/zoundata-docs.sh ZOUNDATA check ROOT   compares both with ROOT's files, and looks for each
#                                                command in ROOT's README; 1 when any differs
#   tools/zoundata-docs.sh ZOUNDATA write ROOT   writes both into ROOT
set -euo pipefail

tool=$1
mode=$2
export LC_ALL=C

# The subcommands, in the order the help lists them.
commands() {
  "$tool" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'
}

# A help text as troff: verbatim lines, with backslashes, leading dots and
# leading quotes escaped.
verbatim() {
  sed -e 's/\\/\\e/g' -e 's/^\./\\\&./' -e "s/^'/\\\\\\&'/"
}

man() {
  local version
  version=$("$tool" --version | awk '{ print $2 }')
  cat <<MAN
.\\" docs/zoundata.1 — made by tools/zoundata-docs.sh from the help texts; do not edit.
.TH ZOUNDATA 1 "" "zoundata $version" "User Commands"
.SH NAME
zoundata \\- look into and change the data files and journals of zoUnData
.SH SYNOPSIS
.nf
MAN
  for command in $(commands); do
    "$tool" "$command" --help | awk '/^Usage:/ { sub(/^Usage: /, ""); print; exit }' | verbatim
  done
  echo "zoundata --version"
  echo ".fi"
  echo ".SH DESCRIPTION"
  echo ".nf"
  "$tool" --help | verbatim
  echo ".fi"
  echo ".SH COMMANDS"
  for command in $(commands); do
    echo ".SS $command"
    echo ".nf"
    "$tool" "$command" --help | verbatim
    echo ".fi"
  done
  cat <<'MAN'
.SH SEE ALSO
The README of zoUnData, and its docs/file-formats.md and docs/behaviour.md.
MAN
}

# The options of one subcommand, as the help lists them (--long forms, and
# short forms such as -0).
options() {
  "$tool" "$1" --help | awk '/^Options:/ { on = 1; next } on && /^  -/ {
    n = split($1, forms, ",")
    for (i = 1; i <= n; i++) if (forms[i] != "-h") print forms[i]
  }'
}

completion() {
  cat <<'HEAD'
# zoundata bash completion — made by tools/zoundata-docs.sh from the help
# texts; do not edit.
_zoundata() {
  local cur=${COMP_WORDS[COMP_CWORD]} command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  local prev=${COMP_WORDS[COMP_CWORD-1]}
HEAD
  printf '  if [[ -z $command ]]; then\n'
  printf '    COMPREPLY=($(compgen -W "%s --help --version" -- "$cur"))\n' "$(commands | tr '\n' ' ' | sed 's/ $//')"
  printf '    return\n  fi\n'
  printf '  case $prev in\n'
  printf '    --to) COMPREPLY=($(compgen -W "ini container" -- "$cur")); return ;;\n'
  printf '    --kind) COMPREPLY=($(compgen -W "int string int-list string-list" -- "$cur")); return ;;\n'
  printf '    --index|--delay|--wait|--default) return ;;\n'
  printf '  esac\n'
  printf '  if [[ $cur == -* ]]; then\n    case $command in\n'
  for command in $(commands); do
    printf '      %s) COMPREPLY=($(compgen -W "%s" -- "$cur")) ;;\n' "$command" "$(options "$command" | tr '\n' ' ' | sed 's/ $//')"
  done
  printf '    esac\n    return\n  fi\n'
  cat <<'TAIL'
  # KIND follows FILE in get, set, add and remove, and a NAME KIND: the
  # names of that kind in FILE, as zoundata list prints them.
  case $command in
    get|set|add|remove)
      local n=0 mark="" file="" kind="" name
      for ((i = i + 1; i < COMP_CWORD; i++)); do
        case $mark${COMP_WORDS[i]} in
          --) mark=yes; continue ;;
          --index|--delay|--wait|--default|--kind|--to) ((i++)); continue ;;
          -?*) continue ;;
        esac
        n=$((n + 1))
        ((n == 1)) && file=${COMP_WORDS[i]}
        ((n == 2)) && kind=${COMP_WORDS[i]}
      done
      if ((n == 1)); then
        COMPREPLY=($(compgen -W "int string int-list string-list" -- "$cur"))
        return
      fi
      COMPREPLY=()
      # A NAME: the one word of get, every word of remove, each first of a
      # pair of set, the first of add; the other words are VALUEs.
      case $command:$n in
        get:2|add:2|remove:*) ;;
        set:*) ((n % 2 == 0)) || return ;;
        *) return ;;
      esac
      while IFS= read -r -d '' name; do
        [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
      done < <("${COMP_WORDS[0]}" list "$file" --kind "$kind" -0 2>/dev/null)
      return
      ;;
  esac
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _zoundata zoundata
TAIL
}

case $mode in
  man) man ;;
  completion) completion ;;
  check|write)
    root=$3
    status=0
    for pair in "man:docs/zoundata.1" "completion:tools/zoundata.bash"; do
      kind=${pair%%:*}
      file=$root/${pair#*:}
      if [[ $mode == write ]]; then
        "$kind" >"$file"
      elif ! diff -u "$file" <("$kind") >&2; then
        echo "$file is not what the help texts make; run: tools/zoundata-docs.sh ZOUNDATA write ." >&2
        status=1
      fi
    done
    # The README's table names every command.
    if [[ $mode == check ]]; then
      for command in $(commands); do
        grep -q "^| \`zoundata $command[ \`]" "$root/README.md" || { echo "README.md: no row for zoundata $command" >&2; status=1; }
      done
    fi
    exit $status
    ;;
  *) echo "usage: $0 ZOUNDATA man|completion|check ROOT|write ROOT" >&2; exit 2 ;;
esac
