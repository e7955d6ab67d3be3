#!/usr/bin/env bash
# The README's test command, run as a user runs it (PYTHONDONTWRITEBYTECODE unset), reads
# the sources and leaves them as they were: afterwards git sees no file that was not there
# before outside the build folders (no byte code under tests/), the build folder's
# install_manifest.txt is still the one the user's own install wrote, from which the README
# removes that install, and no Debian root was fetched. The translations target, on sources
# whose messages have not changed, then changes no file either.
# Usage: check_untouched_tree.sh (in a git checkout; it builds and tests in build/, as the
# README does)
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
. tests/readme_commands.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "untouched tree: $*" >&2; exit 1; }
unset PYTHONDONTWRITEBYTECODE

tree_state() {  # what git sees besides the build folders, and the template's time
  git status --porcelain --ignored | grep -v '^!! build[^/]*/$' || true
  stat -c '%Y %n' po/starsign.pot
}

test_command=$(readme_command README.md test)
# The README's build, then an install of it as the README gives one, into a prefix of its own.
bash -c "${test_command%% && ctest *}"
cmake --install build --prefix "$work/prefix" >/dev/null
cp build/install_manifest.txt "$work/manifest"
tree_state >"$work/before"

echo "== $test_command"
bash -c "$test_command"
tree_state >"$work/after"
diff -u "$work/before" "$work/after" >&2 || fail "the tests changed files in the sources"
cmp -s "$work/manifest" build/install_manifest.txt ||
  fail "the tests rewrote build/install_manifest.txt: $(head -1 build/install_manifest.txt)"
[[ ! -e build/fresh-debian ]] || fail "the README's test command made a Debian root"

cmake --build build --target translations >"$work/translations.log" 2>&1 ||
  { cat "$work/translations.log"; fail "the translations target failed"; }
tree_state >"$work/after-translations"
diff -u "$work/before" "$work/after-translations" >&2 ||
  fail "the translations target changed files while no message had changed"
echo "untouched tree: the tests and the translations target left the sources and the install manifest as they were"
