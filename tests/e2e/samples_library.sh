# Sourced by the setup.sh of end-to-end cases: all.lib in the work folder,
# built by orvex (beside MKOBJ) from the four sample object files, which are
# removed again.
cp "$(dirname "$0")"/../../../../samples/*.obj . && "$(dirname "$MKOBJ")/orvex" all.lib blink.obj crc.obj timer.obj uart.obj 2>/dev/null && rm -f blink.obj crc.obj timer.obj uart.obj
