#!/usr/bin/env bash
# The Windows downloads, checked under Wine: the ZIP holds the program, README.txt and
# LICENSE.txt at its top and nothing else; the program, the installer and the uninstaller
# carry starsign's icon; the installer's pages are in English and Russian; it installs
# silently for the current user, the installed program answers a date, its shortcut (with an
# icon) and "Apps & features" entry (with the icon and the size measured on the installed
# folder) exist; the silent uninstall leaves nothing of it.
# Usage: check_windows_packages.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "windows packages: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$work/starsign-$version-win64.zip
setup=$build/starsign-$version-win64-setup.exe

echo "== ZIP"
(cd "$build" && cpack -G ZIP -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
python3 -m zipfile -l "$zip"
listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
[[ $listing == $'LICENSE.txt\nREADME.txt\nstarsign.exe' ]] || fail $'the ZIP holds\n'"$listing"
python3 - "$zip" <<'CHECK' || fail "README.txt is not UTF-8 with a BOM and CR LF, Russian first"
import sys, zipfile
readme = zipfile.ZipFile(sys.argv[1]).read("README.txt")
assert readme.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
assert b"\n" not in readme.replace(b"\r\n", b""), "a line end that is not CR LF"
text = readme.decode("utf-8-sig")
assert text.index("Консольная программа") < text.index("English")
CHECK

echo "== the program's version information, manifest and protections"
exe=$build/starsign.exe
wrestool -x --raw -t16 "$exe" | python3 -c '
import re, sys
strings = re.split("\x00+", sys.stdin.buffer.read().decode("utf-16-le", "replace"))
for name, value in [("FileDescription", "Знаки зодиака по дате"), ("ProductName", "starsign"),
                    ("FileVersion", sys.argv[1]), ("ProductVersion", sys.argv[1]),
                    ("OriginalFilename", "starsign.exe")]:
    i = next(i for i, s in enumerate(strings) if s.endswith(name))
    assert strings[i + 1] == value, (name, strings[i + 1])
assert any(s.startswith("Copyright") and "The starsign authors" in s for s in strings)
' "$version" || fail "the version information is not as expected"
manifest=$(wrestool -x --raw -t24 "$exe")
grep -q 'level="asInvoker"' <<<"$manifest" || fail "the manifest does not run the program as invoker"
[[ $(grep -c '<supportedOS Id=' <<<"$manifest") == 4 ]] || fail "the manifest lacks Windows 7 to 11"
characteristics=$(x86_64-w64-mingw32-objdump -p "$exe")
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  grep -q "^[[:space:]]*$flag$" <<<"$characteristics" || fail "the program lacks $flag"
done
echo "version information as expected; manifest: asInvoker, Windows 7 to 11; ASLR with high-entropy addresses and DEP: on"

echo "== icons"
# The icon's images, one checksum each, sorted: the same for every file drawn from the SVG.
icon_images() {
  local folder
  folder=$(mktemp -d -p "$work")
  wrestool -x --raw -t3 -o "$folder" "$1"
  [[ -n $(ls -A "$folder") ]] || fail "$1 has no icon"
  (cd "$folder" && sha256sum -- * | cut -d' ' -f1 | sort)
}
sizes=$(icotool -l "$build/generated/starsign.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | paste -sd' ')
[[ $sizes == "16x16 20x20 24x24 32x32 40x40 48x48 64x64 256x256" ]] ||
  fail "starsign.ico has the sizes $sizes"
wrestool -l -t14 "$exe" | grep -q -- '--name=1 ' || fail "the program's first icon is not its own"
program_icon=$(icon_images "$exe")
cmake --build "$build" --target installer >/dev/null
[[ $(icon_images "$setup") == "$program_icon" ]] || fail "the installer's icon is not the program's"
echo "one icon of $(wc -l <<<"$program_icon") sizes ($sizes) in the program and the installer"

echo "== the installer's pages"
script=$(grep -v '^[[:space:]]*;' "$build/generated/installer.nsi")  # without comments
for line in '!insertmacro MUI_LANGUAGE "English"' '!insertmacro MUI_LANGUAGE "Russian"' \
  '!insertmacro MUI_PAGE_LICENSE' '!insertmacro MUI_PAGE_DIRECTORY' \
  '!insertmacro MUI_PAGE_INSTFILES' '!define MUI_FINISHPAGE_RUN "$INSTDIR\starsign.exe"' \
  '!insertmacro MUI_PAGE_FINISH' '!insertmacro MUI_UNPAGE_CONFIRM' \
  '!insertmacro MUI_UNPAGE_INSTFILES' '!insertmacro MUI_UNPAGE_FINISH' \
  '!define MUI_ICON "'"$build"'/generated/starsign.ico"' \
  '!define MUI_UNICON "'"$build"'/generated/starsign.ico"'; do
  grep -qF -- "$line" <<<"$script" || fail "the NSIS script lacks: $line"
done
# No language selection dialog: NSIS takes the user's UI language, English where it has none.
! grep -q MUI_LANGDLL_DISPLAY <<<"$script" || fail "the installer asks for a language"
[[ $(grep -m1 -o 'MUI_LANGUAGE "[A-Za-z]*"' <<<"$script") == 'MUI_LANGUAGE "English"' ]] ||
  fail "the fallback language is not English"
echo "Modern UI pages in English and Russian: licence, folder, progress, finish with a start offer; uninstaller: confirm, progress, finish"

echo "== installer"
wine wineboot --init >/dev/null 2>&1
wine "$setup" /S
wineserver -w
user_folder=$(echo "$WINEPREFIX"/drive_c/users/*/AppData)
installed=$user_folder/Local/Programs/starsign
shortcut="$user_folder/Roaming/Microsoft/Windows/Start Menu/Programs/starsign.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\starsign'
ls "$installed"
for file in starsign.exe README.txt LICENSE.txt uninstall.exe; do
  [[ -f $installed/$file ]] || fail "no $file in $installed"
done
[[ -f $shortcut ]] || fail "no Start Menu shortcut"
python3 - "$shortcut" <<'CHECK' || fail "the shortcut names no icon"
import struct, sys
link = open(sys.argv[1], "rb").read()
assert struct.unpack_from("<I", link, 0x14)[0] & 0x40, "no HasIconLocation in LinkFlags"
CHECK
wine reg query "$key" /v DisplayVersion | tr -d '\r' | grep -q "REG_SZ *$version$" ||
  fail "no Apps & features entry of version $version"
[[ $(icon_images "$installed/uninstall.exe") == "$program_icon" ]] ||
  fail "the uninstaller's icon is not the program's"
wine reg query "$key" /v DisplayIcon | tr -d '\r' | grep -q 'REG_SZ *.*\\starsign\.exe,0$' ||
  fail "Apps & features shows no icon of starsign.exe"
estimated=$(wine reg query "$key" /v EstimatedSize | tr -d '\r' | sed -n 's/.*REG_DWORD *0x//p')
installed_kib=$(( $(cat "$installed"/* | wc -c) / 1024 ))
(( 16#$estimated == installed_kib )) ||
  fail "EstimatedSize is $((16#$estimated)) KiB, the installed folder $installed_kib KiB"
echo "installed: $installed_kib KiB, as Apps & features says; the uninstaller has the icon"
answer=$(printf '21\xec\xe0\xf0\xf2\n' | wine "$installed/starsign.exe")
[[ $answer == *Oven* ]] || fail "the installed program did not answer 21 March: $answer"

echo "== uninstaller"
wine "$installed/uninstall.exe" /S
wineserver -w
[[ ! -e $installed ]] || fail "left behind: $(ls -A "$installed")"
[[ ! -e $shortcut ]] || fail "the shortcut is left behind"
if wine reg query "$key" >/dev/null 2>&1; then fail "the Apps & features entry is left behind"; fi
echo "windows packages: the ZIP, the install, the installed program and the uninstall are as expected"
sha256sum "$zip" "$setup" | sed "s|$work/||; s|$build/||"
