"$(dirname "$MKOBJ")/orvex" evil.lib evil.obj 2>/dev/null && rm evil.obj
