. "$(dirname "$0")/../../../e2e/samples_library.sh"
# The header's checksum byte, a byte of CRC16's export name (page 5) and a
# byte of the zero fill after UART's last record (page 9).
printf '\x00' | dd of=all.lib bs=1 seek=42 conv=notrunc 2>/dev/null
printf 'X' | dd of=all.lib bs=1 seek=$((5 * 256 + 58)) conv=notrunc 2>/dev/null
printf '\x01' | dd of=all.lib bs=1 seek=$((9 * 256 + 100)) conv=notrunc 2>/dev/null
