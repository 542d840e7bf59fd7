. "$(dirname "$0")/../../../e2e/samples_library.sh"
# The length byte of CRC16's second record (page 5, after its first record
# of 46 bytes): 255 bytes from there run past the module's one page.
printf '\xff' | dd of=all.lib bs=1 seek=$((5 * 256 + 46 + 1)) conv=notrunc 2>/dev/null
