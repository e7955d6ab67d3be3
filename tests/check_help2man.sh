#!/bin/sh
# help2man makes a sensible page from --help and --version, in English in the C locale and in
# Russian under ru_RU.UTF-8: the usage as the synopsis, both options, the copyright.
# Usage: check_help2man.sh STARSIGN (with LOCPATH holding ru_RU.UTF-8 and STARSIGN_LOCALEDIR
# the build's catalogs)
set -eu

# check_page LOCALE PATTERN...: the page help2man makes under LOCALE has a line matching each.
check_page() {
  locale=$1
  shift
  page=$(help2man -N --locale="$locale" "$program")
  for expected in "$@"; do
    if ! printf '%s\n' "$page" | grep -q "$expected"; then
      printf 'help2man page in %s lacks %s:\n%s\n' "$locale" "$expected" "$page" >&2
      exit 1
    fi
  done
  printf '%s\n' "$page"
}

program=$1
options='^\\fB\\-h\\fR, \\fB\\-\\-help\\fR$'
version='^\\fB\\-\\-version\\fR$'
copyright='^Copyright .* The starsign authors$'
english=$(check_page C '^\.SH SYNOPSIS$' '^\[\\fI\\,OPTION\\/\\fR\]\.\.\.$' '^\.SH DESCRIPTION$' \
  "$options" "$version" '^\.SH COPYRIGHT$' "$copyright" '^Tell the star sign of a date')
if printf '%s\n' "$english" | LC_ALL=C grep -q '[^ -~]'; then
  printf 'the English page has bytes that are not printable ASCII:\n%s\n' "$english" >&2
  exit 1
fi
check_page ru_RU.UTF-8 '^\.SH ОБЗОР$' '^\.SH ОПИСАНИЕ$' "$options" "$version" \
  '^\.SH COPYRIGHT$' "$copyright" 'знак зодиака' >/dev/null
