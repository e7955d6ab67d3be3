#!/bin/sh
# The manual page formats with no warning at all, on a typewriter-like device, on a UTF-8
# terminal and for print, and names the version being built.
# Usage: check_man_page.sh PAGE VERSION
set -eu
page=$1
version=$2

for device in ascii utf8 ps; do
  warnings=$(groff -ww -z -man -T"$device" "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf 'groff -T%s warns:\n%s\n' "$device" "$warnings" >&2
    exit 1
  fi
done

if ! grep -q "^\.TH STARSIGN 1 .* \"starsign $version\"" "$page"; then
  echo "the page's .TH line does not name starsign $version" >&2
  exit 1
fi
