#!/usr/bin/env bash
# The release target: every download of the version in one folder, as this machine's tools
# allow (the tarball always; the .deb, the source and binary RPMs, the Windows ZIP and
# installer where their tools are installed), each one it leaves out named with the reason, and a SHA256SUMS that
# lists exactly the folder's files and that `sha256sum -c` accepts. A machine with none of
# the tools gets the tarball alone and hears why.
# Usage: check_release.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(sed -n 's/^starsign_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "release: $*" >&2; exit 1; }

checksums_cover() {  # checksums_cover FOLDER: SHA256SUMS names every other file and verifies
  local listed present
  listed=$(awk '{print $2}' "$1/SHA256SUMS" | sort)
  present=$(cd "$1" && ls | grep -vx SHA256SUMS | sort)
  [[ $listed == "$present" ]] || fail $'SHA256SUMS lists\n'"$listed"$'\nbut the folder holds\n'"$present"
  (cd "$1" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails in $1"
}

cmake --build "$build" --target release >"$work/release.log" 2>&1 ||
  { cat "$work/release.log"; fail "the release target failed"; }
folder=$build/release-$version
checksums_cover "$folder"
expected=("starsign-$version.tar.gz")
expect() {  # expect PROGRAM WHAT FILE...: the FILEs are made where PROGRAM is, else WHAT is skipped
  local program=$1 what=$2
  shift 2
  if command -v "$program" >/dev/null; then
    expected+=("$@")
  else
    grep -q "Skipped $what: .*$program" "$work/release.log" || fail "no reason given for leaving out $what"
  fi
}
expect dpkg-shlibdeps "the .deb" "starsign_${version}_$(dpkg --print-architecture).deb"
expect rpmbuild "the RPMs" "starsign-$version-1.src.rpm" "starsign-$version-1.$(uname -m).rpm"
expect x86_64-w64-mingw32-g++ "the Windows ZIP and installer" "starsign-$version-win64.zip"
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  expect makensis "the Windows installer" "starsign-$version-win64-setup.exe"
fi
made=$(cd "$folder" && ls | grep -vx SHA256SUMS | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ $made == "$wanted" ]] || fail $'the release holds\n'"$made"$'\nnot\n'"$wanted"
cmp -s "$folder/starsign-$version.tar.gz" "$build/starsign-$version.tar.gz" ||
  fail "the release's tarball is not the dist target's"
# The RPMs are packaging/starsign.spec's, built from that tarball.
if command -v rpmbuild >/dev/null; then
  rpm -qpl "$folder/starsign-$version-1.src.rpm" 2>/dev/null | grep -qx "starsign-$version.tar.gz" ||
    fail "the source RPM does not hold starsign-$version.tar.gz"
fi

# No tools at all (an empty PATH): the tarball alone, and a reason for each download left out.
PATH=/nonexistent "$(command -v cmake)" -DSOURCE_DIR="$source" -DBUILD_DIR="$work/bare" \
  -DOUTPUT_DIR="$work/bare/out" -DVERSION="$version" -DCPACK=cpack \
  -DTARBALL="$build/starsign-$version.tar.gz" -P "$source/cmake/release.cmake" >"$work/bare.log" 2>&1 ||
  { cat "$work/bare.log"; fail "the release script failed without tools"; }
checksums_cover "$work/bare/out"
[[ $(ls "$work/bare/out") == $'SHA256SUMS\nstarsign-'"$version"'.tar.gz' ]] ||
  fail "without tools the release holds $(ls "$work/bare/out")"
[[ $(grep -c '^-- Skipped ' "$work/bare.log") == 3 ]] || fail $'without tools it says\n'"$(cat "$work/bare.log")"

echo "release $version: $(echo "$made" | tr '\n' ' ')and SHA256SUMS, checked"
