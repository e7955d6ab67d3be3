#!/usr/bin/env bash
# A new user's route on a fresh Debian 12: in a minbase root made by debootstrap, the
# README's one apt-get line, then its build-and-start command, its Debian package command
# (which installs the .deb), its RPM package command and its way to read the manual page
# without installing, all read from README.md and DEVELOPING.md beside it. The .deb must
# depend on the C and C++ libraries, and the installed program must answer.
# The base root and the downloaded packages are kept in CACHE_DIR, so a rerun downloads
# nothing but the package lists. Exits 77 (skipped) where debootstrap cannot run: not root,
# no debootstrap, no mount namespace, or no way to Debian's archive.
# Usage: check_fresh_debian.sh SOURCE_DIR BUILD_DIR CACHE_DIR
set -euo pipefail
source=$(realpath "$1")
build=$(realpath "$2")
cache=$3
. "$source/tests/readme_commands.sh"
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "fresh Debian: $*" >&2; exit 1; }

[[ $(id -u) == 0 ]] || skip "debootstrap and chroot need root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
unshare --mount --propagation private true 2>/dev/null || skip "no mount namespace can be made"

mkdir -p "$cache"
cache=$(realpath "$cache")
exec 9>"$cache/lock"
flock 9
base=$cache/bookworm
if [[ ! -e $base/.complete ]]; then
  rm -rf "$base"
  echo "== debootstrap --variant=minbase bookworm (once; kept in $base)"
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian \
    >"$cache/debootstrap.log" 2>&1 ||
    { tail -5 "$cache/debootstrap.log"; rm -rf "$base"; skip "debootstrap failed (no archive?)"; }
  touch "$base/.complete"
fi

root=$cache/root
rm -rf "$root"
trap 'rm -rf "$root"' EXIT
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The README's apt-get line is run as it stands; only apt's question is answered.
echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90assume-yes"
mkdir -p "$cache/archives"
cp -l "$cache/archives/"*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true

# The sources as a user has them: the tracked files, or the whole unpacked tarball.
mkdir -p "$root/root/starsign"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$source" ls-files -z | (cd "$source" && xargs -0 cp --parents -t "$root/root/starsign")
else
  tar -C "$source" --exclude="./${build#"$source"/}" -cf - . | tar -C "$root/root/starsign" -xf -
fi

user_command() { local command; command=$(readme_command "$source/README.md" "$1"); echo "${command//sudo /}"; }
apt_line=$(user_command apt)
run=$(user_command run)
deb=$(user_command deb)
rpm=$(user_command rpm)
rpm=${rpm%% && rpm *}
man_page=$(user_command man)

cat >"$root/root/route.sh" <<ROUTE
set -eux
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
apt-get update -qq
$apt_line || exit
cd /root/starsign
$run </dev/null || exit
$deb || exit
$rpm || exit
$man_page >/dev/null || exit
dpkg-deb --field build/starsign_*.deb Depends >/root/depends
printf '21\xd0\xbc\xd0\xb0\xd1\x80\xd1\x82\n' | starsign >/root/answer
ROUTE
echo "== in a fresh bookworm root: $apt_line; $run; $deb; $rpm; $man_page"
status=0
unshare --mount --propagation private -- sh -c \
  'mount -t proc proc "$1/proc" && exec chroot "$1" bash /root/route.sh' sh "$root" \
  >"$cache/route.log" 2>&1 || status=$?
cp -l -n "$root/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null || true
if ((status)); then
  tail -40 "$cache/route.log"
  fail "the README's route failed (exit $status); the whole log is $cache/route.log"
fi

depends=$(cat "$root/root/depends")
echo "Depends: $depends"
[[ -n $depends ]] || fail "the .deb made the README's way has an empty Depends"
for library in libc6 libstdc++6; do
  [[ $depends =~ (^|, )"$library (>= " ]] || fail "Depends lacks a versioned $library"
done
grep -q '^Oven' "$root/root/answer" || fail "the installed program did not answer 21 March"
compgen -G "$root/root/starsign/build/starsign-*.rpm" >/dev/null || fail "no .rpm was made"
echo "fresh Debian: the README's route builds, packages and installs; Depends: $depends"
