#!/usr/bin/env bash
# The program built for big-endian s390x and for armhf (where char is unsigned) must answer
# exactly as the native build does. Both are cross-built (the program alone, side by side),
# run under qemu-user on a piped session of every key, near misses around each and every
# byte that is not white space, and their output is compared with the native build's, byte
# for byte, in UTF-8 and in KOI8-R.
#
# Debian's cross C library has no iconv modules, so they come from each target's own libc6
# package (apt-get download, which needs `dpkg --add-architecture` and `apt-get update`);
# the Russian locales are built for each target's byte order.
#
# Usage: tests/check_cross.sh path/to/native/starsign
# Needs g++-s390x-linux-gnu, g++-arm-linux-gnueabihf, qemu-user and locales.
set -euo pipefail
cd "$(dirname "$0")/.."

native=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt-get downloads as its own user
export LC_ALL=C.UTF-8

# Debian architecture, GNU triplet, qemu-user program, byte order.
targets=(
  "s390x s390x-linux-gnu qemu-s390x --big-endian"
  "armhf arm-linux-gnueabihf qemu-arm --little-endian"
)

cross_build() {  # cross_build ARCH TRIPLET
  cmake -S . -B "$work/build-$1" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$1" \
    -DCMAKE_CXX_COMPILER="$2-g++" -DBUILD_TESTING=OFF >"$work/build-$1.log" 2>&1 &&
    cmake --build "$work/build-$1" -j --target starsign >>"$work/build-$1.log" 2>&1 ||
    { cat "$work/build-$1.log" >&2; return 1; }
}

locales() {  # locales FOLDER [BYTE-ORDER]: the Russian UTF-8 and KOI8-R locales
  mkdir -p "$1"
  for charset in UTF-8 KOI8-R; do
    localedef ${2:+"$2"} -i ru_RU -f "$charset" "$1/ru_RU.$charset"
  done
}

builds=()
for target in "${targets[@]}"; do
  read -r arch triplet _ order <<<"$target"
  cross_build "$arch" "$triplet" &
  builds+=($!)
  (cd "$work" && apt-get download -qq -o APT::Sandbox::User=root "libc6:$arch" && dpkg-deb -x libc6_*_"$arch".deb "libc6-$arch")
  locales "$work/locales-$arch" "$order"
done
locales "$work/locales-native"
for build in "${builds[@]}"; do wait "$build"; done

# The session in UTF-8; each charset's input is this text converted, then the odd bytes.
months=(январь февраль март апрель май июнь июль август сентябрь октябрь ноябрь декабрь)
for month in "${months[@]}"; do
  for day in $(seq 0 32); do
    printf '%s\n' "$day$month" "0$day$month" "$day${month^}" "$day${month}ы" "$day${month%?}"
  done
done >"$work/session.txt"
# Every byte that is not white space, alone and at the end of a token: the control bytes
# too, which the token scan looks at more closely than the others.
for byte in $(seq 0 8) $(seq 14 31) $(seq 33 255); do
  printf "\\x$(printf %x "$byte") 21\\x$(printf %x "$byte")\n"
done >"$work/odd-bytes"

status=0
for charset in UTF-8 KOI8-R; do
  input="$work/input.$charset"
  { iconv -f UTF-8 -t "$charset" "$work/session.txt"; cat "$work/odd-bytes"; } >"$input"
  LC_ALL=ru_RU.$charset LOCPATH="$work/locales-native" "$native" <"$input" >"$work/native.$charset"
  # Aries has 31 keys: a run that answered nothing would compare equal all the same.
  answers=$(grep -o Oven "$work/native.$charset" | wc -l)
  if ((answers != 31)); then
    echo "native build, $charset: $answers answers of Aries, not 31" >&2
    status=1
  fi
  for target in "${targets[@]}"; do
    read -r arch triplet qemu _ <<<"$target"
    LC_ALL=ru_RU.$charset LOCPATH="$work/locales-$arch" \
      GCONV_PATH="$work/libc6-$arch/usr/lib/$triplet/gconv" \
      "$qemu" -L "/usr/$triplet" "$work/build-$arch/starsign" <"$input" >"$work/$arch.$charset"
    if cmp "$work/native.$charset" "$work/$arch.$charset"; then
      echo "$arch, $charset: the same $(stat -c %s "$work/$arch.$charset") bytes as the native build"
    else
      status=1
    fi
  done
done
exit $status
