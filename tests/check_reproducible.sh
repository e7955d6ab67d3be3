#!/usr/bin/env bash
# The committed tree (HEAD), cloned twice at different paths, once under umask 002 and once
# under 022, and built the README's way into differently named build folders, with Make and
# with Ninja, must give the same bytes: the Debian and the RPM package that CPack makes, and
# the source tarball. In the first clone SOURCE_DATE_EPOCH is unset, so that the default
# (the last commit's time) is what is checked, and each package is made twice, 2 s apart;
# in the second it is set to the last commit's time. The clones' files and folders have
# other modes (0664 against 0644), as a user's checkout would.
# Usage: check_reproducible.sh (from anywhere inside the git work tree)
set -euo pipefail
top=$(git rev-parse --show-toplevel)
commit=$(git -C "$top" rev-parse HEAD)
commit_time=$(git -C "$top" log -1 --format=%ct)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH

clone() {  # clone UMASK FOLDER
  (umask "$1" && git clone -q --no-checkout "$top" "$2" && git -C "$2" checkout -q --detach "$commit")
}

build() {  # build UMASK SOURCE BUILD GENERATOR: configure and build as the README does
  (
    umask "$1"
    cd "$2"
    cmake -S . -B "$3" -G "$4" >/dev/null && cmake --build "$3" -j >/dev/null
  )
}

pack() {  # pack UMASK BUILD FOLDER: the .deb, the .rpm and the tarball, into BUILD/FOLDER
  (
    umask "$1"
    cd "$2"
    { cpack -G DEB -B "$3" && cpack -G RPM -B "$3" && cmake --build . --target dist; } \
      >"$3.log" 2>&1 || { cat "$3.log" >&2; exit 1; }
    mv starsign-*.tar.gz "$3/"
  )
}

status=0
same() {  # same WHAT FIRST SECOND: the two files are the same bytes
  if cmp -s "$2" "$3"; then
    echo "reproducible, $1: $(basename "$2") $(sha256sum <"$2" | cut -d' ' -f1)"
  else
    echo "$(basename "$2") differs, $1:" >&2
    sha256sum "$2" "$3" >&2
    if [[ $2 == *.deb ]]; then ar tv "$2" >&2 && ar tv "$3" >&2; fi
    status=1
  fi
}

one=$work/one/starsign
two=$work/two-elsewhere/src
clone 002 "$one"
clone 022 "$two"
for generator in 'Unix Makefiles' Ninja; do
  name=${generator%% *}
  build 002 "$one" "build-$name" "$generator"
  build 022 "$two" "build-second-$name" "$generator"
  pack 002 "$one/build-$name" first
  # Packed again later: a time stamp taken from the clock would differ.
  sleep 2
  pack 002 "$one/build-$name" again
  SOURCE_DATE_EPOCH=$commit_time pack 022 "$two/build-second-$name" packages
  for pattern in '*.deb' '*.rpm' 'starsign-*.tar.gz'; do
    first=$(compgen -G "$one/build-$name/first/$pattern")
    same "$name, packed twice" "$first" "$(compgen -G "$one/build-$name/again/$pattern")"
    same "$name, two folders and umasks, SOURCE_DATE_EPOCH unset and set" "$first" \
      "$(compgen -G "$two/build-second-$name/packages/$pattern")"
  done
done
exit $status
