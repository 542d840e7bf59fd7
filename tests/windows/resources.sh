#!/usr/bin/env bash
# orvex.exe and sivrak.exe carry their resources: the version information
# of the file's Properties (the project's version, the file's own name)
# and the application manifest (long names, the user's own rights,
# Windows 10 and 11 among the systems supported).
#
#   resources.sh WINDRES WINDOWS_BIN_DIR VERSION
set -u
windres=$1
windows_bin=$2
version=$3
IFS=. read -r major minor patch <<< "$version"
failed=0
for tool in orvex sivrak; do
  # windres reads the resources of an executable back as a script.
  script=$("$windres" -i "$windows_bin/$tool.exe" -O rc 2>&1) || { echo "FAIL: $tool.exe: $script"; failed=1; continue; }
  for wanted in \
    "FILEVERSION $major, $minor, $patch, 0" \
    "VALUE \"FileVersion\", \"$version\"" \
    "VALUE \"ProductVersion\", \"$version\"" \
    "VALUE \"OriginalFilename\", \"$tool.exe\"" \
    "VALUE \"ProductName\", \"orvex-tools\"" \
    '1 24 /* RT_MANIFEST */' \
    '<longPathAware xmlns=""http://schemas.microsoft.com/SMI/2016/WindowsSettings"">true</longPathAware>' \
    '<requestedExecutionLevel level=""asInvoker""' \
    '<supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""/>'; do
    grep -qF -- "$wanted" <<< "$script" || { echo "FAIL: $tool.exe lacks: $wanted"; failed=1; }
  done
done
[ $failed -eq 0 ] && echo "both executables: version $version and their manifest"
exit $failed
