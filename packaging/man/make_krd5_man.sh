#!/bin/sh
# Writes the manual page of krd5 from the program's own help texts, so the page always says
# what the program does:  make_krd5_man.sh KRD5_EXECUTABLE OUTPUT VERSION
set -eu
krd5=$1
out=$2
version=$3
# Help text as troff: backslashes doubled, a line starting with "." or "'" protected.
quote() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }
{
  printf '.TH KRD5 1 "2026-12" "KRD5Loader %s" "User Commands"\n' "$version"
  printf '.SH NAME\nkrd5 \\- reads, writes and compares KRD5 modules and their templates\n'
  printf '.SH SYNOPSIS\n.B krd5\n.I COMMAND\n[\\fIOPTIONS\\fR]\n'
  printf '.SH DESCRIPTION\n.nf\n'
  "$krd5" --help | quote
  printf '.fi\n.SH COMMANDS\n'
  "$krd5" --help | sed -n 's/^  krd5 \([a-z-]*\).*/\1/p' | while read -r command; do
    printf '.SS %s\n.nf\n' "$command"
    "$krd5" "$command" --help | quote
    printf '.fi\n'
  done
  printf '.SH SEE ALSO\n.BR KRD5Loader (1),\n.BR Lexitor (1)\n'
} >"$out.tmp"
mv "$out.tmp" "$out"
