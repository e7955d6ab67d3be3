#!/usr/bin/env bash
# The RPM spec file in the source tarball: `rpmbuild -ta` on the dist target's tarball, as
# RPM distributions build, makes a source and a binary RPM, its %check running the tests;
# rpmlint finds nothing in them that packaging/starsign.rpmlintrc does not explain; the
# binary RPM is not relocatable, marks the licence, the documents and the Russian files as
# such, carries NEWS as its changelog and every time stamp of the changelog's newest date;
# its program answers a date. Built twice in a row, the packages are the same bytes. Built
# as Fedora builds, it has debuginfo and debugsource packages (this needs debugedit and
# elfutils).
# Usage: check_rpm.sh BUILD_DIR (a build folder of a clean git checkout)
set -euo pipefail
build=$(realpath "$1")
source=$(sed -n 's/^starsign_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "rpm: $*" >&2; exit 1; }

unset SOURCE_DATE_EPOCH
cmake --build "$build" --target dist >/dev/null
tarball=$build/starsign-$version.tar.gz
# Debian's rpm knows none of the packages installed, so it cannot check BuildRequires.
nodeps=()
[[ -n $(rpm -qa 2>/dev/null) ]] || nodeps=(--nodeps)

# rpmbuild -ta as a user types it, twice in a row. Since rpm 4.18 the source RPM keeps the
# build's expanded spec file, which names rpm's folders (_topdir) and the tarball's path, so
# the second build runs where the first did, as every RPM build system builds in one place.
# It runs without %check, which packs nothing.
topdir=$work/rpmbuild
cp "$tarball" "$work/"
rpm_build() {  # rpm_build LOG [OPTION...]
  local log=$1
  shift
  rm -rf "$topdir" && mkdir "$topdir"
  (cd "$topdir" && umask 022 && rpmbuild -ta "${nodeps[@]}" "$@" --define "_topdir $topdir" \
    "$work/$(basename "$tarball")") >"$log" 2>&1 || { tail -40 "$log"; fail "rpmbuild -ta failed"; }
}
mkdir "$work/first" "$work/second"
rpm_build "$work/first.log"
mv "$topdir/SRPMS" "$topdir/RPMS" "$work/first/"
rpm_build "$work/second.log" --nocheck
mv "$topdir/SRPMS" "$topdir/RPMS" "$work/second/"

srpm=$work/first/SRPMS/starsign-$version-1.src.rpm
rpm=$work/first/RPMS/$(uname -m)/starsign-$version-1.$(uname -m).rpm
for package in "$srpm" "$rpm"; do
  [[ -f $package ]] || fail "no $package"
  cmp -s "$package" "${package/first/second}" ||
    fail "$(basename "$package") differs between two builds"
done
query() { rpm -qp --queryformat "$1" "$rpm" 2>/dev/null; }

# %check ran the tests, all but those that need a terminal emulator.
grep -q '^100% tests passed' "$work/first.log" || fail "%check ran no tests"
! grep -Eq 'e2e_(tmux_screen|job_control)' "$work/first.log" || fail "%check ran a test that needs tmux"

echo "== rpmlint"
rpmlint -r "$source/packaging/starsign.rpmlintrc" "$srpm" "$rpm" ||
  fail "rpmlint reports more than packaging/starsign.rpmlintrc filters"

[[ $(rpm -qpl "$srpm" 2>/dev/null) == "starsign-$version.tar.gz"$'\n'"starsign.spec" ]] ||
  fail "the source RPM holds $(rpm -qpl "$srpm" 2>/dev/null)"
[[ $(query '%{SOURCERPM}') == "$(basename "$srpm")" ]] || fail "SOURCERPM is $(query '%{SOURCERPM}')"
[[ $(query '%{VERSION}-%{RELEASE} %{LICENSE}') == "$version-1 MIT" ]] ||
  fail "version and licence are $(query '%{VERSION}-%{RELEASE} %{LICENSE}')"
[[ $(query '%{PREFIXES}') == '(none)' ]] || fail "relocatable, with prefixes $(query '%{PREFIXES}')"

# The files, each with its flags (l licence, d document) and language; the build-ID links
# are rpm's own, and the documents' folder is the distribution's (with the version or not).
docs=$(query '[%{FILENAMES}\n]' | sed -n 's|/NEWS$||p')
[[ $docs == /usr/share/doc/starsign* ]] || fail "NEWS is not in /usr/share/doc/starsign*"
files=$(query '[%{FILEFLAGS:fflags}|%{FILELANGS}|%{FILENAMES}\n]' | grep -v '|/usr/lib/\.build-id' |
  sed -e "s|$docs|DOCS|" -e "s|/usr/share/licenses/starsign[^/]*|LICENSES|")
expected='||/usr/bin/starsign
||DOCS
d||DOCS/NEWS
d||DOCS/README.en.md
d|ru|DOCS/README.md
||LICENSES
l||LICENSES/LICENSE
|ru|/usr/share/locale/ru/LC_MESSAGES/starsign.mo
d||/usr/share/man/man1/starsign.1.gz
d|ru|/usr/share/man/ru/man1/starsign.1.gz'
[[ $files == "$expected" ]] || fail $'files (flags|language|name) are\n'"$files"

# Every time is the changelog's newest date, which rpm reads as that day at 00:00 UTC.
newest=$(sed -n 's/^starsign [0-9.]* (\([0-9-]*\) .*/\1/p' "$source/NEWS" | head -1)
epoch=$(date -u -d "$newest" +%s)
[[ $(query '%{BUILDTIME}') == "$epoch" ]] || fail "BUILDTIME is $(query '%{BUILDTIME}'), not $epoch"
late=$(query '[%{FILEMTIMES} %{FILENAMES}\n]' | awk -v epoch="$epoch" '$1 > epoch')
[[ -z $late ]] || fail $'files later than the changelog:\n'"$late"

# The changelog is NEWS's, entry by entry.
cmake -DNEWS="$source/NEWS" -DOUTPUT="$work/changelog" \
  "-DMAINTAINER=The starsign authors <authors@starsign.invalid>" -DFORMAT=rpm -DRELEASE=1 \
  -P "$source/cmake/news_to_changelog.cmake"
diff -u <(sed 's/%%/%/g' "$work/changelog") <(rpm -qp --changelog "$rpm" 2>/dev/null | sed '${/^$/d}') ||
  fail "the RPM's changelog is not NEWS"

for library in 'libc.so.6()(64bit)' 'libstdc++.so.6()(64bit)'; do
  rpm -qp --requires "$rpm" 2>/dev/null | grep -qxF "$library" || fail "Requires lacks $library"
done
mkdir "$work/root"
(cd "$work/root" && rpm2cpio "$rpm" | cpio -idm --quiet)
answer=$(printf '21\xd0\xbc\xd0\xb0\xd1\x80\xd1\x82\n' | LC_ALL=C.UTF-8 "$work/root/usr/bin/starsign")
[[ $answer == *$'\n'Oven* ]] || fail "the packaged program did not answer 21 March"

# As Fedora builds it, with debuginfo and debugsource packages: rpm finds the sources by the
# paths in the debugging information, and would find none had the build mapped them away.
tar -xzOf "$tarball" "starsign-$version/packaging/starsign.spec" |
  sed 's/^%prep$/%debug_package\n\n%prep/' >"$work/debuginfo.spec"
rm -rf "$topdir" && mkdir "$topdir"
(cd "$topdir" && rpmbuild -bb "${nodeps[@]}" --nocheck --define "_topdir $topdir" \
  --define "_sourcedir $work" --define '_debugsource_packages 1' "$work/debuginfo.spec") \
  >"$work/debuginfo.log" 2>&1 || { tail -20 "$work/debuginfo.log"; fail "rpmbuild with debuginfo failed"; }
rpm -qlp "$topdir/RPMS/$(uname -m)/starsign-debugsource-$version-1.$(uname -m).rpm" 2>/dev/null |
  grep -q '/console/main\.cpp$' || fail "the debugsource package lacks console/main.cpp"

echo "rpm: $(basename "$srpm") and $(basename "$rpm") from $(basename "$tarball"), checked"
for package in "$srpm" "$rpm"; do
  echo "$(sha256sum <"$package" | cut -d' ' -f1)  $(basename "$package")"
done
