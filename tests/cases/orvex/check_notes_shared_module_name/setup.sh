# BLINK twice (with its two symbols) and UART once, built by orvex.
cp "$(dirname "$0")"/../../../../samples/blink.obj "$(dirname "$0")"/../../../../samples/uart.obj . \
  && "$(dirname "$MKOBJ")/orvex" twice.lib blink.obj blink.obj uart.obj 2>/dev/null && rm -f blink.obj uart.obj
