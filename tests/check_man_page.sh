#!/bin/sh
# Each manual page formats with no warning at all, on a typewriter-like device, on a UTF-8
# terminal and for print, in the C and in a UTF-8 locale, also as man(1) renders it, and
# names the version being built.
# Usage: check_man_page.sh VERSION PAGE...
set -eu
version=$1
shift

for page in "$@"; do
  for locale in C C.UTF-8; do
    for device in ascii utf8 ps; do
      warnings=$(LC_ALL=$locale groff -ww -z -k -man -T"$device" "$page" 2>&1)
      if [ -n "$warnings" ]; then
        printf '%s: groff -T%s in %s warns:\n%s\n' "$page" "$device" "$locale" "$warnings" >&2
        exit 1
      fi
    done
    if command -v man >/dev/null; then
      warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
      if [ -n "$warnings" ]; then
        printf '%s: man -l in %s warns:\n%s\n' "$page" "$locale" "$warnings" >&2
        exit 1
      fi
    fi
  done
  if ! grep -q "^\.TH STARSIGN 1 .* \"starsign $version\"" "$page"; then
    echo "$page: the .TH line does not name starsign $version" >&2
    exit 1
  fi
done
