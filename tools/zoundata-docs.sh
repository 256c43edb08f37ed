#!/usr/bin/env bash
# tools/zoundata-docs.sh — the zoundata man page and its bash completion,
# made from the program's own help texts, so that neither can drift from
# what the program says. The page's sections: NAME, SYNOPSIS (each
# command's usage line), DESCRIPTION (the main help's summary, its list of
# commands and the text every help ends with, said once), COMMANDS (each
# command's help without that text), EXIT STATUS, EXAMPLES (commands run by
# the program in an empty folder while the page is made, each shown with
# what it printed), FILES and SEE ALSO.
#
#   tools/zoundata-docs.sh ZOUNDATA man          the man page (docs/zoundata.1)
#   tools/zoundata-docs.sh ZOUNDATA completion   the completion (tools/zoundata.bash)
#   tools/zoundata-docs.sh ZOUNDATA check ROOT   compares both with ROOT's files, and looks for each
#                                                command in ROOT's README; 1 when any differs
#   tools/zoundata-docs.sh ZOUNDATA write ROOT   writes both into ROOT
set -euo pipefail

tool=$(realpath "$1")  # the examples run it from a folder of their own
mode=$2
export LC_ALL=C

# The subcommands, in the order the help lists them.
commands() {
  "$tool" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'
}

# The text every help ends with (the main help's, after its list of
# subcommands): the man page says it once, in DESCRIPTION.
footer() {
  "$tool" --help | awk '/^Subcommands:/ { on = 1; next } on == 1 && /^$/ { on = 2; next } on == 2 { print }'
}

# A help text as troff: verbatim lines, with backslashes, leading dots and
# leading quotes escaped, and every - a minus sign (\-), so that options
# render, and copy, as typed.
verbatim() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e 's/^\./\\\&./' -e "s/^'/\\\\\\&'/"
}

# One command's help without the footer.
command_help() {
  local help foot
  help=$("$tool" "$1" --help)
  foot=$(footer)
  if [[ -n $foot ]]; then help=${help%"$foot"}; fi
  while [[ $help == *$'\n' ]]; do help=${help%$'\n'}; done
  printf '%s\n' "$help"
}

# The examples, run by the program itself in an empty folder: each "# "
# line is a caption, each other line a command whose output (standard
# output and error) the page shows after it. A command that fails stops
# the page, unless the example says what its status is.
examples_script() {
  cat <<'EXAMPLES'
# Set a string in a new container file, append two elements to an int list, and read one back:
zoundata set prefs.dat string greeting hello
zoundata add prefs.dat int-list ids 7 9
zoundata get prefs.dat int-list ids --index 1
# Set several ints in one load and one save, one NAME<tab>VALUE pair per line of standard input:
printf 'width\t800\nheight\t600\n' | zoundata set prefs.dat int -
# Every entry of the file, then whether it loads and what it holds:
zoundata dump prefs.dat
zoundata check prefs.dat
# Copy the store into an INI file, and read a value from the copy:
zoundata convert prefs.dat prefs.ini --to ini
zoundata get prefs.ini string greeting
# A value that is not there: an error on standard error, and the exit status of an absent name:
zoundata get prefs.dat string colour || echo "exit status $?"
# Copy a store through JSON, into a file of the other back end:
zoundata dump prefs.dat --json | zoundata import copy.ini
zoundata get copy.ini int width
# Add the lines of standard input to the journal logs/Nevents.ini, each with the current time:
printf 'started\nstopped\n' | zoundata journal logs events.ini --parents
EXAMPLES
}

examples() {
  local dir status=0
  dir=$(mktemp -d)
  (
    cd "$dir"
    zoundata() { "$tool" "$@"; }
    open=0
    while IFS= read -r line; do
      if [[ $line == "# "* ]]; then
        if ((open)); then printf '.fi\n.RE\n'; fi
        echo ".PP"
        printf '%s\n' "${line#"# "}" | verbatim
        printf '.RS 4\n.nf\n'
        open=1
        continue
      fi
      printf '$ %s\n' "$line" | verbatim
      if ! output=$(eval "$line" 2>&1); then
        echo "tools/zoundata-docs.sh: the example failed: $line" >&2
        printf '%s\n' "$output" >&2
        exit 1
      fi
      if [[ -n $output ]]; then printf '%s\n' "$output" | verbatim; fi
    done < <(examples_script)
    if ((open)); then printf '.fi\n.RE\n'; fi
  ) || status=$?
  rm -rf -- "${dir:?}"
  return "$status"
}

man() {
  local version command
  version=$("$tool" --version | awk '{ print $2 }')
  cat <<MAN
.\\" docs/zoundata.1 — made by tools/zoundata-docs.sh from the help texts; do not edit.
.TH ZOUNDATA 1 "" "zoundata $version" "User Commands"
.\" Names, options and paths are never broken across lines, nor spaced out.
.nh
.ad l
.SH NAME
zoundata \\- look into and change the data files and journals of zoUnData
.SH SYNOPSIS
.nf
MAN
  for command in $(commands); do
    "$tool" "$command" --help | awk '/^Usage:/ { sub(/^Usage: /, ""); print; exit }' | verbatim
  done
  printf '%s\n' "zoundata COMMAND --help" "zoundata --help" "zoundata --version" | verbatim
  echo ".fi"
  echo ".SH DESCRIPTION"
  # The main help's first line, less the program's name and colon.
  printf '.B zoundata\n'
  "$tool" --help | awk 'NR == 1 { sub(/^zoundata: */, ""); print; exit }' | verbatim
  echo "The commands:"
  echo ".PP"
  echo ".RS 4"
  echo ".nf"
  "$tool" --help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on { sub(/^  /, ""); print }' | verbatim
  echo ".fi"
  echo ".RE"
  echo ".PP"
  footer | verbatim
  echo ".SH COMMANDS"
  for command in $(commands); do
    echo ".SS $command"
    echo ".nf"
    command_help "$command" | verbatim
    echo ".fi"
  done
  cat <<'MAN'
.SH EXIT STATUS
.TP
.B 0
Done: the command did what it was asked.
.TP
.B 1
Absent: the entry named (or the element at \-\-index) is not in the file.
.TP
.B 2
Usage: the command line is wrong; nothing was read or changed.
.TP
.B 3
The file cannot be read as a store: missing, damaged, or not a store at all. It is not written.
.TP
.B 4
Busy: another process held the file's lock for more than 5 seconds; nothing was changed.
.TP
.B 5
The change was refused (text the back end cannot carry) or could not be written (permission, no
space left, ...); the file is as it was.
.PP
Errors are one line on standard error, naming the file and the cause; a command that fails prints
nothing on standard output.
.SH EXAMPLES
MAN
  examples
  cat <<'MAN'
.SH FILES
.TP
.I DIR/NNAME
The data file of a host's store or journal: a host that calls fnLoad("DIR/", "NAME") or
initTimeBomb("DIR/", "NAME", delay) opens DIR/NNAME (the first text, then N, then the second).
zoundata takes that path as FILE.
.TP
.I .NAME.PID.N.tmp
The new file a save writes beside FILE before it renames it over FILE. A process killed in
between leaves it behind; the next save in that folder removes it.
.TP
.I .NAME.lock.tmp
The lock of a FILE that does not exist yet, beside it, while a command makes it; gone when it is
done.
.TP
.I /usr/share/bash\-completion/completions/zoundata
The bash completion of the commands, their options and KIND.
.SH SEE ALSO
The documents of zoUnData, in
.I /usr/share/doc/libzoundata\-dev/
with the Debian packages:
.I README.md
(the library and the tool),
.I file\-formats.md
(the store's and the journal's layout in both back ends),
.I container\-format.md
(the container file, byte by byte) and
.I behaviour.md
(atomic saves, locks, retries and what the tool's lock adds).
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
