#!/usr/bin/env bash
# The source tarball that the dist target makes: exactly the tracked files under
# starsign-VERSION/, in name order, owned by 0/0, every time the last commit's, modes 0644 or
# 0755 as git records them; unpacked, the README's build-and-test and build-and-start
# commands work inside it, with no git around, its .deb takes NEWS's time, and dist and
# release refuse with a reason.
# A checkout with a changed file makes no tarball.
# Usage: check_dist.sh BUILD_DIR (a build folder of a git checkout)
set -euo pipefail
build=$(realpath "$1")
source=$(sed -n 's/^starsign_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
. "$(dirname "$0")/readme_commands.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "dist: $*" >&2; exit 1; }

unset SOURCE_DATE_EPOCH
cmake --build "$build" --target dist >/dev/null
tarball=$build/starsign-$version.tar.gz
[[ -f $tarball ]] || fail "no $tarball"
gzip -l "$tarball" >/dev/null || fail "$tarball is not gzip"

git -C "$source" ls-files -s >"$work/tracked"
python3 - "$tarball" "starsign-$version" "$(git -C "$source" log -1 --format=%ct)" \
  "$work/tracked" <<'CHECK' || fail "the tarball's entries are not as they should be"
import sys, tarfile
path, prefix, epoch, tracked = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
modes = {}
for line in open(tracked, encoding="utf-8"):
    meta, name = line.rstrip("\n").split("\t", 1)
    modes[f"{prefix}/{name}"] = 0o755 if meta.split()[0] == "100755" else 0o644
members = tarfile.open(path).getmembers()
names = [m.name for m in members]
problems = []
if names != sorted(names, key=lambda n: n.encode()):
    problems.append("names are not in byte order")
files = {m.name: m for m in members if not m.isdir()}
if sorted(files) != sorted(modes):
    problems.append(f"files not tracked: {sorted(set(files) - set(modes))}, "
                    f"tracked files missing: {sorted(set(modes) - set(files))}")
for m in members:
    if not (m.name == prefix or m.name.startswith(prefix + "/")):
        problems.append(f"{m.name} is not under {prefix}/")
    if (m.uid, m.gid, m.uname, m.gname) != (0, 0, "", ""):
        problems.append(f"{m.name} is owned by {m.uid}/{m.gid} {m.uname}/{m.gname}")
    if m.mtime != epoch:
        problems.append(f"{m.name} has time {m.mtime}, not the last commit's {epoch}")
    wanted = 0o755 if m.isdir() else modes.get(m.name)
    if m.mode != wanted or not (m.isdir() or m.isfile()):
        problems.append(f"{m.name} has mode {m.mode:o} (type {m.type}), not {wanted:o}")
print("\n".join(problems) or f"{len(files)} files, {len(members) - len(files)} folders")
sys.exit(1 if problems else 0)
CHECK

# The README's two commands inside the unpacked tarball.
tar -xzf "$tarball" -C "$work"
cd "$work/starsign-$version"
[[ ! -e .git ]] || fail "the tarball holds .git"
echo "== $(readme_command README.md test)"
bash -c "$(readme_command README.md test)" >"$work/test.log" 2>&1 ||
  { tail -50 "$work/test.log"; fail "the README's build and test command failed in the tarball"; }
tail -3 "$work/test.log"
echo "== $(readme_command README.md run) </dev/null"
output=$(bash -c "$(readme_command README.md run)" </dev/null 2>&1) ||
  { printf '%s\n' "$output" | tail -20; fail "the README's build and start command failed"; }
# With no git to ask for the last commit's time, a package takes the newest version's time
# in NEWS, which the tarball carries, for every file.
(cd build && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
news_time=$(date -u -d "$(sed -n '1s/^starsign [0-9.]* (\(.*\))$/\1/p' NEWS)" +%s)
times=$(dpkg-deb --fsys-tarfile "$work"/deb/*.deb | python3 -c '
import sys, tarfile
print(*sorted({m.mtime for m in tarfile.open(fileobj=sys.stdin.buffer, mode="r|")}))')
[[ $times == "$news_time" ]] || fail "the .deb made in the tarball has times $times, not NEWS's $news_time"

# The tarball's own dist and release would make it again of files that are no commit's.
for target in dist release; do
  if cmake --build build --target "$target" >"$work/$target.log" 2>&1 ||
    ! grep -q 'is none (an unpacked tarball' "$work/$target.log"; then
    cat "$work/$target.log"
    fail "the $target target in the unpacked tarball does not refuse, saying why"
  fi
done

# A file changed since the last commit would go into the tarball as it is: refused.
git clone -q "$source" "$work/changed"
echo changed >>"$work/changed/NEWS"
if cmake -DSOURCE_DIR="$work/changed" -DPREFIX=starsign-changed -DOUTPUT="$work/changed.tar.gz" \
  -P "$source/cmake/source_tarball.cmake" >"$work/changed.log" 2>&1 ||
  ! grep -q 'changed since the last commit' "$work/changed.log" || [[ -e $work/changed.tar.gz ]]; then
  cat "$work/changed.log"
  fail "dist does not refuse a file changed since the last commit"
fi
echo "dist: $(basename "$tarball") $(sha256sum <"$tarball" | cut -d' ' -f1)"
