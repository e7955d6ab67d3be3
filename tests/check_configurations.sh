#!/bin/sh
# What two configurations other than the CI machine's give: a cross build for 64-bit ARM
# labels its packages arm64 and aarch64, not the build machine's architecture; a machine
# without help2man reports the help2man test as skipped rather than leaving it out.
# Usage: check_configurations.sh SOURCE_DIR CMAKE CTEST
set -eu
source=$1 cmake=$2 ctest=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "configurations: $*" >&2; exit 1; }

"$cmake" -S "$source" -B "$work/arm64" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
  -DHELP2MAN=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
for setting in 'CPACK_DEBIAN_PACKAGE_ARCHITECTURE "arm64"' 'CPACK_RPM_PACKAGE_ARCHITECTURE "aarch64"'; do
  grep -qF "set($setting)" "$work/arm64/CPackConfig.cmake" ||
    fail "a cross build for aarch64 lacks $setting"
done

"$ctest" --test-dir "$work/arm64" -R '^help2man$' >"$work/ctest.log" 2>&1 || true
grep -q 'help2man .*Skipped' "$work/ctest.log" ||
  { cat "$work/ctest.log"; fail "without help2man its test is not reported as skipped"; }
echo "configurations: cross packages labelled arm64/aarch64; help2man test skipped without help2man"
