#!/usr/bin/env bash
# Two Debian packages built the README's way, from two copies of the sources at different
# paths into differently named build folders, with SOURCE_DATE_EPOCH at the last commit's
# time, must be the same bytes.
# Usage: check_reproducible.sh (from anywhere inside the git work tree)
set -euo pipefail
top=$(git rev-parse --show-toplevel)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
export SOURCE_DATE_EPOCH

package() {  # package SOURCE BUILD: the path of the .deb built from SOURCE in BUILD
  mkdir -p "$1"
  git -C "$top" ls-files -z | (cd "$top" && xargs -0 cp --parents -t "$1")
  (cd "$1" && cmake -S . -B "$2" >/dev/null && cmake --build "$2" -j >/dev/null &&
    cd "$2" && cpack -G DEB -B packages >/dev/null)
  ls "$1/$2"/packages/*.deb
}

first=$(package "$work/one/starsign" build)
second=$(package "$work/two-elsewhere/src" build-second)
sha256sum "$first" "$second"
if ! cmp -s "$first" "$second"; then
  echo "the two packages differ" >&2
  exit 1
fi
echo "reproducible: $(basename "$first") $(sha256sum <"$first" | cut -d' ' -f1)"
