. "$(dirname "$0")/../../../e2e/samples_library.sh"
cp "$(dirname "$0")"/../../../../samples/uart.obj uart.obj
# A byte of CRC16's body (page 5) changed: its record checksum fails.
printf '\377' | dd of=all.lib bs=1 seek=$((5 * 256 + 4)) conv=notrunc 2>/dev/null
