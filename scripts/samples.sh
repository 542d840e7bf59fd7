#!/usr/bin/env bash
# The sample object files are built by mkobj from their descriptions
# samples/NAME.obj.rec.
#
#   samples.sh MKOBJ build    rebuilds every samples/NAME.obj
#   samples.sh MKOBJ check    fails unless every samples/NAME.obj holds
#                             exactly what its description builds
set -eu
mkobj=$1
mode=$2
cd "$(dirname "$0")/../samples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for description in *.obj.rec; do
  sample=${description%.rec}
  case "$mode" in
    build) "$mkobj" "$description" "$sample" ;;
    check)
      "$mkobj" "$description" "$work/$sample"
      if ! cmp -s "$work/$sample" "$sample"; then
        echo "samples/$sample differs from what samples/$description builds" >&2
        failed=1
      fi ;;
    *) echo "usage: samples.sh MKOBJ build|check" >&2; exit 2 ;;
  esac
done
exit $failed
