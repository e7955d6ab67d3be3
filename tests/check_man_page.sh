#!/bin/sh
# Each manual page formats with no warning at all, on a typewriter-like device, on a UTF-8
# terminal and for print, in the C and in a UTF-8 locale, also as man(1) renders it, and
# names the version being built. Its sections come in the order man-pages(7) gives, under
# the headings that order knows (in English or in Russian); a page that is not ASCII says
# on its first line that it is UTF-8, for preconv; every link has a text; and no
# punctuation stands on a line of its own, where it would follow a space.
# Usage: check_man_page.sh VERSION PAGE...
set -eu
version=$1
shift

# The headings in man-pages(7) order, each English one with its Russian counterpart.
headings='NAME|ИМЯ
SYNOPSIS|ОБЗОР
DESCRIPTION|ОПИСАНИЕ
OPTIONS|ПАРАМЕТРЫ
EXIT STATUS|КОД ВЫХОДА
ENVIRONMENT|ОКРУЖЕНИЕ
FILES|ФАЙЛЫ
NOTES|ЗАМЕЧАНИЯ
CAVEATS|ПРЕДОСТЕРЕЖЕНИЯ
BUGS|ДЕФЕКТЫ
EXAMPLES|ПРИМЕРЫ
COPYRIGHT|АВТОРСКИЕ ПРАВА
SEE ALSO|СМОТРИТЕ ТАКЖЕ'
fail() {
  printf '%s: %s\n' "$page" "$1" >&2
  exit 1
}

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
  grep -q "^\.TH STARSIGN 1 .* \"starsign $version\"" "$page" ||
    fail "the .TH line does not name starsign $version"
  problem=$(printf '%s\n' "$headings" | LC_ALL=C awk -F '|' '
    FNR == NR { rank[$1] = NR; rank[$2] = NR; next }
    /^\.SH / {
      name = substr($0, 5); gsub(/"/, "", name)
      if (!(name in rank)) { print "the heading " name " is none of man-pages(7)"; exit }
      if (rank[name] <= last) { print name " comes after " previous; exit }
      last = rank[name]; previous = name
    }
    /^\.UE/ && previous_line ~ /^\.UR / { print "a link has no text"; exit }
    /^[,.;:)]+$/ { print "line " FNR " is only punctuation, shown after a space"; exit }
    { previous_line = $0 }' - "$page")
  [ -z "$problem" ] || fail "$problem"
  if LC_ALL=C grep -q '[^ -~	]' "$page" && [ "$(head -1 "$page")" != '.\" -*- coding: UTF-8 -*-' ]; then
    fail "it is not ASCII, but its first line does not say it is UTF-8"
  fi
done
