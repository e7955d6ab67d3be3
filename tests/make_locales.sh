#!/bin/sh
# Builds the Russian locales the tests run under into the folder $1 (used through LOCPATH).
set -eu
mkdir -p "$1"
for charset in KOI8-R CP1251 UTF-8; do
  localedef -i ru_RU -f "$charset" "$1/ru_RU.$charset"
done
