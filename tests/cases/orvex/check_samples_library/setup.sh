cp "$(dirname "$0")"/../../../../samples/*.obj . && "$(dirname "$MKOBJ")/orvex" all.lib blink.obj crc.obj timer.obj uart.obj 2>/dev/null && rm -f blink.obj crc.obj timer.obj uart.obj
