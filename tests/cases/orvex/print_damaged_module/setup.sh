. "$(dirname "$0")/../../../e2e/samples_library.sh"
# A byte of CRC16's export name (module #1, page 5).
printf 'X' | dd of=all.lib bs=1 seek=$((5 * 256 + 58)) conv=notrunc 2>/dev/null
