#!/usr/bin/env bash
# The Windows downloads, checked under Wine: the ZIP holds the program, README.txt and
# LICENSE.txt at its top and nothing else; the program, the installer and the uninstaller
# carry starsign's icon; the installer's pages are in English and Russian and it is DPI-aware;
# it installs silently for the current user, the installed program answers a date, its
# shortcut (with an icon) and "Apps & features" entry (with the icon and the size measured on
# the installed folder) exist, and its folder is on the user's PATH, a long PATH around it
# kept as it was; a silent uninstall while the program runs fails and changes nothing; the
# silent uninstall leaves nothing of it, PATH as before; a new console finds the program by
# name; a second install into another folder leaves one copy and one PATH entry.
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
  '!insertmacro MUI_PAGE_WELCOME' '!insertmacro MUI_PAGE_LICENSE' \
  '!insertmacro MUI_PAGE_COMPONENTS' '!insertmacro MUI_PAGE_DIRECTORY' \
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
wrestool -x --raw -t24 "$setup" | grep -Eq '<dpiAware( [^>]*)?>true</dpiAware>' ||
  fail "the installer is not marked DPI-aware"
echo "Modern UI pages in English and Russian: welcome, licence, components, folder, progress, finish with a start offer; uninstaller: confirm, progress, finish; DPI-aware"

echo "== installer"
wine wineboot --init >/dev/null 2>&1
user_folder=$(echo "$WINEPREFIX"/drive_c/users/*/AppData)
installed=$user_folder/Local/Programs/starsign
ours="C:\\users\\$(basename "$(dirname "$user_folder")")\\AppData\\Local\\Programs\\starsign"
shortcut="$user_folder/Roaming/Microsoft/Windows/Start Menu/Programs/starsign.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\starsign'
environment='HKCU\Environment'
# The user's PATH as "TYPE TEXT", nothing when there is none.
user_path() {
  wine reg query "$environment" /v Path 2>/dev/null | tr -d '\r' |
    sed -n 's/^    [Pp][Aa][Tt][Hh]    \(REG_[A-Z_]*\)    /\1 /p'
}
set_user_path() { wine reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null; }
# A console started now, in a folder without the program, finds it by name or not.
new_console_finds_program() {
  local answer
  answer=$(cd "$work" && wine cmd /c starsign --version 2>/dev/null | tr -d '\r') || return 1
  [[ $answer == "starsign $version"* ]]
}
# The installed program, running until stop_program ends its input; started once it has
# written its title.
mkfifo "$work/input"
start_program() {
  wine "$installed/starsign.exe" <"$work/input" >"$work/running.txt" 2>&1 &
  running=$!
  exec 3>"$work/input"
  for ((i = 0; i < 300; i++)); do [[ -s $work/running.txt ]] && break; sleep 0.1; done
  [[ -s $work/running.txt ]] || fail "the program did not start"
}
stop_program() {
  exec 3>&-
  wait "$running"
  : >"$work/running.txt"
}
# A user's PATH of 4,000 characters: one entry unexpanded, some that start or end as the
# installed folder's name does, the folders of other programs.
long_path="%USERPROFILE%\\bin;$ours\\bin;${ours}2;${ours%n};D${ours#C}"
for ((i = 0; ${#long_path} < 4000; i++)); do long_path+=";C:\\Tools\\tool$i\\bin"; done
set_user_path "$long_path"
wine "$setup" /S
wineserver -w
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
wine reg query "$key" /v InstallLocation | tr -d '\r' | grep -qiF "REG_SZ    $ours" ||
  fail "the program is not installed in $ours"
[[ $(user_path) == "REG_EXPAND_SZ $long_path;$ours" ]] ||
  fail $'PATH is not the user\'s with the program\'s folder at its end:\n'"$(user_path)"
echo "PATH: the user's ${#long_path} characters as they were, then $ours"

echo "== uninstalling and installing while the program runs"
start_program
# With _?= the uninstaller runs where it is and its exit status is the uninstall's.
status=0
wine "$installed/uninstall.exe" /S "_?=$ours" || status=$?
(( status != 0 )) || fail "the silent uninstall reported success while the program ran"
uninstall_status=$status
status=0
wine "$setup" /S || status=$?
(( status != 0 )) || fail "a silent install over the running program reported success"
for file in starsign.exe uninstall.exe README.txt; do
  [[ -f $installed/$file ]] || fail "the failed runs removed $file"
done
[[ -f $shortcut ]] || fail "the failed runs removed the shortcut"
wine reg query "$key" >/dev/null 2>&1 || fail "the failed runs removed the Apps & features entry"
[[ $(user_path) == "REG_EXPAND_SZ $long_path;$ours" ]] || fail "the failed runs changed PATH"
stop_program
echo "while the program ran, a silent uninstall ended with status $uninstall_status, a silent install with $status; neither changed anything"

echo "== uninstaller"
# The folder at the start, in the middle written in capitals with a final '\', and at the end.
set_user_path "$ours;${long_path%%;*};${ours^^}\\;${long_path#*;};$ours"
wine "$installed/uninstall.exe" /S
wineserver -w
[[ ! -e $installed ]] || fail "left behind: $(ls -A "$installed")"
[[ ! -e $shortcut ]] || fail "the shortcut is left behind"
if wine reg query "$key" >/dev/null 2>&1; then fail "the Apps & features entry is left behind"; fi
[[ $(user_path) == "REG_EXPAND_SZ $long_path" ]] ||
  fail $'PATH is not the user\'s as it was:\n'"$(user_path)"
echo "PATH: the user's as it was, the program's folder gone from its start, middle and end"

echo "== a new console; a second install into another folder"
wine reg delete "$environment" /v Path /f >/dev/null
! new_console_finds_program || fail "a new console finds starsign before it is installed"
wine "$setup" /S
wineserver -w
[[ $(user_path) == "REG_EXPAND_SZ $ours" ]] || fail "PATH is not the program's folder: $(user_path)"
new_console_finds_program || fail "a new console does not find starsign"
# /D= is the command line's last word, unquoted even with spaces: a batch file keeps it so.
other='C:\starsign elsewhere'
elsewhere=$WINEPREFIX/drive_c/starsign\ elsewhere
printf '@"%s" /S /D=%s\r\n' "$(wine winepath -w "$setup" | tr -d '\r')" "$other" >"$work/elsewhere.bat"
install_elsewhere() { wine cmd /c "$(wine winepath -w "$work/elsewhere.bat" | tr -d '\r')"; }
# While the first copy runs, it cannot be uninstalled, and so the second is not installed.
start_program
status=0
install_elsewhere || status=$?
(( status != 0 )) || fail "installing elsewhere reported success while the first copy ran"
[[ ! -e $elsewhere/starsign.exe ]] || fail "installed elsewhere while the first copy ran"
[[ -f $installed/uninstall.exe && $(user_path) == "REG_EXPAND_SZ $ours" ]] ||
  fail "installing elsewhere while the first copy ran changed it"
stop_program
install_elsewhere
wineserver -w
[[ -f $elsewhere/starsign.exe ]] || fail "nothing installed in $other"
[[ ! -e $installed ]] || fail "the first copy is left: $(ls -A "$installed")"
wine reg query "$key" /v InstallLocation | tr -d '\r' | grep -qF "REG_SZ    $other" ||
  fail "Apps & features does not name $other"
[[ $(user_path) == "REG_EXPAND_SZ $other" ]] || fail "PATH is not the second folder alone: $(user_path)"
new_console_finds_program || fail "a new console does not find the second copy"
wine "$elsewhere/uninstall.exe" /S
wineserver -w
[[ ! -e $elsewhere ]] || fail "left behind: $(ls -A "$elsewhere")"
[[ -z $(user_path) ]] || fail "PATH is left: $(user_path)"
! new_console_finds_program || fail "a new console still finds starsign after the uninstall"
echo "one copy, in $other, one PATH entry; none after the uninstall"
echo "windows packages: the ZIP, the installs, the installed program, PATH and the uninstalls are as expected"
sha256sum "$zip" "$setup" | sed "s|$work/||; s|$build/||"
