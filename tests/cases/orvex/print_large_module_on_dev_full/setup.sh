"$(dirname "$MKOBJ")/orvex" big.lib big.obj 2>/dev/null && rm big.obj
