cp "$(dirname "$0")"/../../../../samples/*.obj . && "$(dirname "$MKOBJ")/orvex" all.lib blink.obj crc.obj timer.obj uart.obj 2>/dev/null && rm -f blink.obj crc.obj timer.obj uart.obj
# The symbol directory's record (page 2) with type 0x00: its block line is
# shown, then what is wrong with it, and the modules are not.
printf '\x00' | dd of=all.lib bs=1 seek=512 conv=notrunc 2>/dev/null
