#!/usr/bin/env bash
# The committed tree (HEAD), cloned twice at different paths, once under umask 002 and once
# under 022, and built the README's way into differently named build folders with
# SOURCE_DATE_EPOCH at the last commit's time, must give the same bytes: the Debian package
# and the source tarball alike. The clones' files and folders then have other modes (0664
# against 0644), as a user's checkout would.
# Usage: check_reproducible.sh (from anywhere inside the git work tree)
set -euo pipefail
top=$(git rev-parse --show-toplevel)
commit=$(git -C "$top" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
export SOURCE_DATE_EPOCH

build() {  # build UMASK SOURCE BUILD: clone HEAD to SOURCE, build in SOURCE/BUILD, pack there
  (
    umask "$1"
    git clone -q --no-checkout "$top" "$2"
    git -C "$2" checkout -q --detach "$commit"
    cd "$2"
    cmake -S . -B "$3" >/dev/null && cmake --build "$3" -j >/dev/null
    cmake --build "$3" --target dist >/dev/null
    cd "$3" && cpack -G DEB -B packages >/dev/null
  )
}

build 002 "$work/one/starsign" build
build 022 "$work/two-elsewhere/src" build-second
status=0
for pattern in 'packages/*.deb' 'starsign-*.tar.gz'; do
  first=$(compgen -G "$work/one/starsign/build/$pattern")
  second=$(compgen -G "$work/two-elsewhere/src/build-second/$pattern")
  if cmp -s "$first" "$second"; then
    echo "reproducible: $(basename "$first") $(sha256sum <"$first" | cut -d' ' -f1)"
  else
    echo "$(basename "$first") differs between umask 002 and 022:" >&2
    sha256sum "$first" "$second" >&2
    if [[ $first == *.deb ]]; then ar tv "$first" >&2 && ar tv "$second" >&2; fi
    status=1
  fi
done
exit $status
