#!/usr/bin/env bash
# The Windows zip: cpack -G ZIP builds it; it holds both executables, which
# need no DLL beyond Windows' own, the README, the licence and the three
# manual pages as CR LF text; unpacked, both tools run from it under Wine on
# the samples and do what the Linux tools do.
#
#   windows_zip.sh BUILD_DIR PROJECT_SOURCE_DIR LINUX_BIN_DIR
# TOOL_RUNNER (split at spaces) runs a Windows program.
set -u
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
linux_bin=$(cd "$3" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
complain() { echo "FAIL: $*"; failed=1; }

if ! (cd "$build_dir" && cpack -G ZIP -B "$work/out") > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack -G ZIP"; exit 1
fi
zips=("$work"/out/*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "FAIL: expected one .zip, got: ${zips[*]}"; exit 1; }
echo "$(basename "${zips[0]}"): $(stat -c %s "${zips[0]}") bytes"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "${zips[0]}") || { echo "FAIL: the zip does not unpack"; exit 1; }
top=("$work"/unpacked/*)
[ ${#top[@]} -eq 1 ] && [ -d "${top[0]}" ] || { echo "FAIL: expected one folder in the zip"; exit 1; }
root=${top[0]}

for file in orvex.exe sivrak.exe README.txt LICENSE.txt doc/orvex.1.txt doc/sivrak.1.txt doc/orvex-formats.5.txt; do
  [ -f "$root/$file" ] || complain "$file is not in the zip"
done
[ -e "$root/mkobj.exe" ] && complain "mkobj.exe is in the zip, but must not be"

for text in "$root"/*.txt "$root"/doc/*.txt; do
  [ -f "$text" ] || continue
  name=${text#"$root"/}
  lines=$(wc -l < "$text")
  crlf=$(grep -c $'\r$' "$text")
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || complain "$name: $crlf of $lines lines end in CR LF"
  grep -q $'[\b\033]' "$text" && complain "$name holds backspaces or escape sequences"
done
for page in orvex.1 sivrak.1 orvex-formats.5; do
  grep -q $'^NAME\r$' "$root/doc/$page.txt" 2>/dev/null || complain "doc/$page.txt has no NAME section"
done
cmp -s <(tr -d '\r' < "$root/LICENSE.txt") "$source_dir/LICENSE" || complain "LICENSE.txt is not the LICENSE"

# Statically linked: no MinGW runtime DLL (libstdc++, libgcc, winpthread).
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
if [ -n "$objdump" ]; then
  for exe in orvex.exe sivrak.exe; do
    dlls=$("$objdump" -p "$root/$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
    echo "$exe imports: $dlls"
    echo "$dlls" | grep -qi 'lib[a-z_+0-9-]*\.dll' && complain "$exe needs a DLL of the compiler's: $dlls"
  done
else
  complain "no x86_64-w64-mingw32-objdump to read the executables' imports"
fi

# Both tools from the unpacked folder, beside the Linux ones.
cp "$source_dir"/samples/*.obj "$work/"
cd "$work" || exit 2
for sample in *.obj; do
  "$linux_bin/sivrak" "$sample" > linux.out 2> linux.err
  linux_status=$?
  "${runner[@]}" "$root/sivrak.exe" "$sample" > windows.out 2> windows.err
  windows_status=$?
  [ $linux_status = $windows_status ] || complain "sivrak.exe $sample: exit status $windows_status, Linux $linux_status"
  perl -pi -e 's/\r\n/\n/' windows.out windows.err
  cmp -s linux.out windows.out && cmp -s linux.err windows.err ||
    complain "sivrak.exe $sample: the report is not the Linux one"
done
"$linux_bin/orvex" linux.lib ./*.obj 2> /dev/null || complain "Linux orvex failed on the samples"
"${runner[@]}" "$root/orvex.exe" windows.lib ./*.obj 2> orvex.err || complain "orvex.exe failed on the samples: $(cat orvex.err)"
cmp -s linux.lib windows.lib || complain "orvex.exe built another library than the Linux orvex"
exit $failed
