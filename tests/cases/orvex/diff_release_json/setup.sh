# release-1.lib: the samples; release-2.lib: CRC16 with a second export.
. "$(dirname "$0")/../../../e2e/samples_library.sh"
orvex="$(dirname "$MKOBJ")/orvex"
mv all.lib release-1.lib && cp release-1.lib release-2.lib &&
  "$orvex" --add release-2.lib crc2.obj 2>/dev/null && rm crc2.obj
