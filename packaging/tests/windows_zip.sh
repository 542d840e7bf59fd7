#!/usr/bin/env bash
# The Windows zip: cpack -G ZIP builds it; it holds both executables, which
# need no DLL beyond Windows' own, the Windows users' README, the
# changelog, the licence and the three manual pages as ASCII text in CR LF
# lines of at most 80 columns, and the sample object files; unpacked, both
# tools run from it under Wine on the samples and do what the Linux tools
# do, and the README's examples for cmd give what it shows.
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

for file in orvex.exe sivrak.exe README.txt CHANGELOG.txt LICENSE.txt doc/orvex.1.txt doc/sivrak.1.txt \
            doc/orvex-formats.5.txt; do
  [ -f "$root/$file" ] || complain "$file is not in the zip"
done
[ -e "$root/mkobj.exe" ] && complain "mkobj.exe is in the zip, but must not be"
for sample in "$source_dir"/samples/*.obj; do
  cmp -s "$sample" "$root/samples/$(basename "$sample")" || complain "samples/$(basename "$sample") is not the sample"
done
[ -z "$(ls "$root/samples" | grep -v '\.obj$')" ] || complain "samples/ holds more than object files"
# Written for Windows: nothing of bash, apt or a Linux build in it.
grep -n -E 'apt|bash|build/bin|\.sh\b' "$root/README.txt" && complain "README.txt speaks of Linux"
cmp -s <(tr -d '\r' < "$root/CHANGELOG.txt") "$source_dir/CHANGELOG.md" || complain "CHANGELOG.txt is not the CHANGELOG"

for text in "$root"/*.txt "$root"/doc/*.txt; do
  [ -f "$text" ] || continue
  name=${text#"$root"/}
  lines=$(wc -l < "$text")
  crlf=$(grep -c $'\r$' "$text")
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || complain "$name: $crlf of $lines lines end in CR LF"
  grep -q $'[\b\033]' "$text" && complain "$name holds backspaces or escape sequences"
  # type in a console and older Notepad show ASCII alike in every code page.
  [ "$(tr -d '\000-\177' < "$text" | wc -c)" -eq 0 ] || complain "$name holds bytes outside ASCII"
  # A console or Notepad window of 80 columns shows every line whole
  # (a tab counted as up to the next multiple of 8).
  wide=$(tr -d '\r' < "$text" | expand | awk 'length > 80 { print FNR ": " length }' | head -3)
  [ -z "$wide" ] || complain "$name has lines of more than 80 columns (line: length): $wide"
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

# The README's examples for cmd ("  > COMMAND", then what it shows, "  ..."
# when only its start is shown) run as one batch in a copy of the unpacked
# folder; each command's output, both streams, is compared with the text.
cp -R "$root" "$work/readme"
cd "$work/readme" || exit 2
# An empty line inside the shown output belongs to it when more of the
# output follows; before the next command or the prose it ends the example.
tr -d '\r' < README.txt | perl -ne '
  BEGIN { open BATCH, ">", "readme.cmd" or die; print BATCH "\@echo off\r\n"; $n = 0 }
  if (/^  > (.*)$/) { $n++; print BATCH "echo ==$n\r\n$1\r\n"; open SHOWN, ">", "shown.$n" or die; $open = 1; $empty = 0; next }
  if ($open && /^$/) { $empty++; next }
  if ($open && /^  (.*)$/ && !/^  PS> /) { print SHOWN "\n" x $empty, "$1\n"; $empty = 0; next }
  $open = 0;
  END { print BATCH "echo ==end\r\n"; print $n }' > commands.count
"${runner[@]}" cmd /c readme.cmd > readme.out 2>&1
tr -d '\r' < readme.out | perl -ne 'if (/^==(\S+)$/) { open OUT, ">", "said.$1" or die; next } print OUT $_'
[ "$(cat commands.count)" -gt 0 ] || complain "README.txt shows no example for cmd"
[ -f said.end ] || complain "the README's examples did not run to their end: $(tail -5 readme.out)"
for n in $(seq 1 "$(cat commands.count)"); do
  shown=$(cat "shown.$n")
  said=$(cat "said.$n" 2>/dev/null)
  if [ "$(tail -n 1 "shown.$n")" = "..." ]; then
    shown=$(sed '$d' "shown.$n")
    said=$(head -n "$(sed '$d' "shown.$n" | wc -l)" "said.$n" 2>/dev/null)
  fi
  [ "$shown" = "$said" ] ||
    complain "README example $n ($(sed -n "s/^  > //p" <(tr -d '\r' < README.txt) | sed -n "${n}p")) shows:
$shown
but gives:
$said"
done
echo "README.txt: $(cat commands.count) examples for cmd run"
exit $failed
