#!/bin/sh
# The message template po/starsign.pot holds exactly the messages the sources mark, and every
# catalog translates each of them, none fuzzy: a message added or changed without running
# `cmake --build BUILD --target translations` and translating it fails here.
# Usage: check_translations.sh SOURCE_DIR XGETTEXT [OPTION...] SOURCE...
set -eu
cd "$1"
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$@" --output="$work/starsign.pot" 2>/dev/null
# The creation date is the only line that differs from one run to the next.
grep -v '^"POT-Creation-Date: ' po/starsign.pot >"$work/checked_in"
grep -v '^"POT-Creation-Date: ' "$work/starsign.pot" >"$work/extracted"
if ! diff -u "$work/checked_in" "$work/extracted" >&2; then
  echo "po/starsign.pot is not what the sources mark: run the translations target" >&2
  exit 1
fi
for catalog in po/*.po; do
  # Untranslated and fuzzy messages count as missing.
  if ! msgcmp "$catalog" "$work/starsign.pot"; then
    echo "$catalog does not translate every message" >&2
    exit 1
  fi
done
