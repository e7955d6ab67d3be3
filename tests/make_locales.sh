#!/bin/sh
# Builds the locales the tests run under into the folder $1 (used through LOCPATH): the
# Russian ones in three charsets, and American English.
set -eu
mkdir -p "$1"
for charset in KOI8-R CP1251 UTF-8; do
  localedef -i ru_RU -f "$charset" "$1/ru_RU.$charset"
done
localedef -i en_US -f UTF-8 "$1/en_US.UTF-8"
