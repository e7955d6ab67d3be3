#!/usr/bin/env bash
# Builds the Debian and RPM packages from a configured and built tree, under a strict umask,
# then checks them: control fields, file lists and modes, lintian, the hardening of the
# packaged binary, and that the packaged program answers a date.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
source=$(sed -n 's/^starsign_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
for generator in DEB RPM; do
  (umask 077 && cd "$build" && cpack -G "$generator" -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; exit 1; }
done
deb="$work/starsign_${version}_$(dpkg --print-architecture).deb"
rpm="$work/starsign-${version}-1.$(uname -m).rpm"
for package in "$deb" "$rpm"; do
  [[ -f $package ]] || { echo "no package at $package" >&2; ls "$work" >&2; exit 1; }
done

fail() { echo "package: $*" >&2; exit 1; }

# The Debian package.
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == starsign ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong Architecture"
# Until a real address exists, the contact is the project at the reserved .invalid domain,
# the same in every field that names one, and no home page is claimed.
contact='The starsign authors <authors@starsign.invalid>'
[[ $(field Maintainer) == "$contact" ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -z $(field Homepage) ]] || fail "Homepage is '$(field Homepage)', but there is none"
# What dpkg-shlibdeps finds for a C++ program: the C library and the C++ runtime.
for library in libc6 libstdc++6; do
  [[ $(field Depends) =~ (^|, )"$library (>= " ]] ||
    fail "Depends '$(field Depends)' lacks a versioned $library"
done
[[ $(field Description) == "tell a star sign from a date typed in Russian"$'\n'* ]] ||
  fail "Description does not start with the summary and a long description"

# With a Russian message catalog in the sources, the packages carry it too.
catalog=/usr/share/locale/ru/LC_MESSAGES/starsign.mo
[[ -e $source/po/ru.po ]] || catalog=''

listing=$(dpkg-deb --contents "$deb")
files=$(awk '$NF !~ /\/$/ {print $NF}' <<<"$listing" | sort)
expected='./usr/bin/starsign
./usr/share/doc/starsign/README.en.md
./usr/share/doc/starsign/README.md
./usr/share/doc/starsign/changelog.gz
./usr/share/doc/starsign/copyright
./usr/share/man/man1/starsign.1.gz
./usr/share/man/ru/man1/starsign.1.gz'
[[ -z $catalog ]] || expected=$(printf '%s\n' "$expected" ".$catalog" | sort)
[[ $files == "$expected" ]] || fail $'files are\n'"$files"
modes=$(awk '{print $1, $NF}' <<<"$listing" | grep -v -E '^(drwxr-xr-x .*/|-rw-r--r-- |-rwxr-xr-x ./usr/bin/starsign$)' || true)
[[ -z $modes ]] || fail $'unexpected modes under umask 077:\n'"$modes"

dpkg-deb --extract "$deb" "$work/root"
zcat "$work/root/usr/share/doc/starsign/changelog.gz" | head -1 |
  grep -qx "starsign ($version) unstable; urgency=medium" || fail "changelog lacks $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$work/root/usr/share/doc/starsign/copyright" || fail "copyright is not DEP-5"
grep -qxF "Upstream-Contact: $contact" "$work/root/usr/share/doc/starsign/copyright" ||
  fail "copyright's Upstream-Contact is not '$contact'"
! "$work/root/usr/bin/starsign" --help | grep -qi 'report bugs' ||
  fail "--help names an address for bug reports, but none exists"
answer=$(printf '21\xd0\xbc\xd0\xb0\xd1\x80\xd1\x82\n' | LC_ALL=C.UTF-8 "$work/root/usr/bin/starsign")
[[ $answer == *$'\n'Oven* ]] || fail "the packaged program did not answer 21 March"
# It finds its Russian messages where the package puts them, whatever prefix it was built for.
usage=$(LANGUAGE=ru LC_ALL=C.UTF-8 STARSIGN_LOCALEDIR= "$work/root/usr/bin/starsign" --help | head -1)
[[ $usage == Использование:* ]] || fail "the packaged program's --help is not Russian: $usage"

echo "== lintian"
lintian --fail-on error,warning --display-info --pedantic "$deb" 2>&1 | grep -v '^running with root' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian has errors or warnings"

echo "== hardening-check"
# It fails on lines that depend on Debian's own start files; the five below must say yes.
hardening-check "$work/root/usr/bin/starsign" >"$work/hardening" || true
cat "$work/hardening"
for line in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
  "Read-only relocations" "Immediate binding"; do
  grep -q "^ $line: yes" "$work/hardening" || fail "hardening-check: $line is not yes"
done

# The RPM package.
info=$(rpm -qip "$rpm" 2>/dev/null)
for expected_field in "Name        : starsign" "Version     : $version" "Release     : 1" \
  "License     : MIT" "Vendor      : The starsign authors" "Packager    : $contact" \
  "Summary     : Tell a star sign from a date typed in Russian"; do
  grep -qxF "$expected_field" <<<"$info" || fail "rpm -qip lacks '$expected_field'"
done
grep -q "^starsign is a small Russian-language console dialogue" <<<"$info" ||
  fail "rpm has no description"
! grep -q '^URL' <<<"$info" || fail "rpm has a URL, but the project has no home page"
[[ $(rpm -qp --queryformat '%{PREFIXES}' "$rpm" 2>/dev/null) == '(none)' ]] ||
  fail "rpm is relocatable"
# The changelog is NEWS's: one entry per version, newest first, by the project.
rpm_changelog=$(rpm -qp --changelog "$rpm" 2>/dev/null)
[[ $(grep -c '^\* ' <<<"$rpm_changelog") == $(grep -c '^starsign [0-9.]* (' "$source/NEWS") ]] ||
  fail $'rpm changelog has not one entry per NEWS version:\n'"$rpm_changelog"
[[ $(head -1 <<<"$rpm_changelog") == "* "*" $contact - $version-1" ]] ||
  fail "rpm changelog starts '$(head -1 <<<"$rpm_changelog")'"
rpm_langs=$(rpm -qp --queryformat '[%{FILELANGS} %{FILENAMES}\n]' "$rpm" 2>/dev/null | grep -v '^ ')
expected_langs=$(printf 'ru %s\n' $catalog /usr/share/man/ru/man1/starsign.1.gz | sort)
[[ $rpm_langs == "$expected_langs" ]] ||
  fail $'files marked with a language:\n'"$rpm_langs"
echo "== rpmlint"
rpmlint -r "$source/cmake/rpmlintrc" "$rpm" ||
  fail "rpmlint reports more than cmake/rpmlintrc filters"
rpm_files=$(rpm -qlp "$rpm" 2>/dev/null)
expected_rpm='/usr/bin/starsign
/usr/share/doc/starsign
/usr/share/doc/starsign/README.en.md
/usr/share/doc/starsign/README.md
/usr/share/doc/starsign/changelog.gz
/usr/share/doc/starsign/copyright
/usr/share/man/man1/starsign.1.gz
/usr/share/man/ru/man1/starsign.1.gz'
[[ -z $catalog ]] || expected_rpm=$(printf '%s\n' "$expected_rpm" "$catalog" | sort)
[[ $rpm_files == "$expected_rpm" ]] || fail $'rpm files are\n'"$rpm_files"

echo "packages $(basename "$deb") and $(basename "$rpm"): fields, files, lintian, hardening and a run are as expected"
for package in "$deb" "$rpm"; do
  echo "$(sha256sum <"$package" | cut -d' ' -f1)  $(basename "$package")"
done
