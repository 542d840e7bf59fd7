. "$(dirname "$0")/../../../e2e/samples_library.sh"
# The symbol directory's record (page 2) with type 0x00: its block line is
# shown, then what is wrong with it, and the modules are not.
printf '\x00' | dd of=all.lib bs=1 seek=512 conv=notrunc 2>/dev/null
