#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, then checks its control
# fields, its file list and that the packaged program answers a date.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb="$work/starsign_${version}_$(dpkg --print-architecture).deb"
[[ -f $deb ]] || { echo "no package at $deb" >&2; ls "$work" >&2; exit 1; }

fail() { echo "package: $*" >&2; exit 1; }
field() { dpkg-deb --field "$deb" "$1"; }

[[ $(field Package) == starsign ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong Architecture"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer has no address"
# What dpkg-shlibdeps finds for a C++ program: the C library and the C++ runtime.
for library in libc6 libstdc++6; do
  [[ $(field Depends) =~ (^|, )"$library (>= " ]] ||
    fail "Depends '$(field Depends)' lacks a versioned $library"
done
[[ $(field Description) == "tell a star sign from a date typed in Russian"$'\n'* ]] ||
  fail "Description does not start with the summary and a long description"

files=$(dpkg-deb --contents "$deb" | awk '$NF !~ /\/$/ {print $NF}' | sort)
expected=$'./usr/bin/starsign\n./usr/share/man/man1/starsign.1'
[[ $files == "$expected" ]] || fail $'files are\n'"$files"

dpkg-deb --extract "$deb" "$work/root"
answer=$(printf '21\xd0\xbc\xd0\xb0\xd1\x80\xd1\x82\n' | LC_ALL=C.UTF-8 "$work/root/usr/bin/starsign")
[[ $answer == *$'\n'Oven* ]] || fail "the packaged program did not answer 21 March"
echo "package $(basename "$deb"): fields, files and a run are as expected"
