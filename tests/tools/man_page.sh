#!/usr/bin/env bash
# tests/tools/man_page.sh — the man page as a reader gets it: rendered as man
# renders it, with every warning on, and none given; its sections NAME,
# SYNOPSIS, DESCRIPTION, COMMANDS, EXIT STATUS, EXAMPLES, FILES and SEE ALSO,
# in that order; every command of the tool's help in SYNOPSIS and under
# COMMANDS; the text that ends every help said once, not after each command;
# each exit status from 0 to 5 explained; examples that run the tool.
# Usage: man_page.sh <zoundata> <man page>
set -euo pipefail
tool=$1 page=$2
command -v groff >/dev/null || { echo "groff is missing (apt-get install groff-base)"; exit 1; }
export LC_ALL=C.UTF-8
status=0
fail() {
  echo "$page: $*"
  status=1
}

# As man renders it: the input read as UTF-8, the man macros, no bold or
# underline, 100 columns; minus signs and hyphens as the ASCII ones.
render() { groff -k -man -Tutf8 -P-cbou -rLL=100n "$@" "$page"; }
warnings=$(render -ww 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"
text=$(render 2>/dev/null | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g')
# The lines of one section of the rendered page, headings excluded.
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on' <<<"$text"; }

sections=$(sed -n 's/^\.SH //p' "$page" | tr -d '"' | paste -sd '|')
expected="NAME|SYNOPSIS|DESCRIPTION|COMMANDS|EXIT STATUS|EXAMPLES|FILES|SEE ALSO"
[ "$sections" = "$expected" ] || fail "its sections are $sections, not $expected"

commands=$("$tool" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "the tool's help lists no command"
for command in $commands; do
  section SYNOPSIS | grep -q "^ *zoundata $command " || fail "SYNOPSIS has no line for $command"
  grep -qx "\\.SS $command" "$page" || fail "COMMANDS has no part for $command"
done

# The text every help ends with, once in the whole page.
footer=$("$tool" --help | awk '/^Subcommands:/ { on = 1; next } on == 1 && /^$/ { on = 2; next } on == 2 { print }')
[ -n "$footer" ] || fail "the tool's help has no closing text"
squeeze() { tr -s ' \n' '  '; }
count=$(squeeze <<<"$text" | grep -oF "$(squeeze <<<"$footer" | sed 's/ $//')" | wc -l)
[ "$count" -eq 1 ] || fail "the closing text of the helps is there $count times, not once"

exits=$(section "EXIT STATUS")
for code in 0 1 2 3 4 5; do
  grep -qE "^ +$code +[A-Z]" <<<"$exits" || fail "EXIT STATUS does not explain $code"
done

examples=$(section EXAMPLES | grep -c '^ *\$ .*zoundata ' || true)
[ "$examples" -ge 3 ] || fail "EXAMPLES runs zoundata $examples times, fewer than 3"
exit $status
