#!/bin/sh
# help2man makes a sensible Russian page from --help and --version: the usage as the
# synopsis, both options, the copyright.
# Usage: check_help2man.sh STARSIGN (with LOCPATH holding ru_RU.UTF-8)
set -eu
page=$(help2man -N --locale=ru_RU.UTF-8 "$1")
for expected in '^\.SH ОБЗОР$' '^\.SH ОПИСАНИЕ$' '^\\fB\\-\\-help\\fR$' '^\\fB\\-\\-version\\fR$' \
  '^\.SH COPYRIGHT$' '^Copyright .* The starsign authors$' 'знак зодиака'; do
  if ! printf '%s\n' "$page" | grep -q "$expected"; then
    printf 'help2man page lacks %s:\n%s\n' "$expected" "$page" >&2
    exit 1
  fi
done
