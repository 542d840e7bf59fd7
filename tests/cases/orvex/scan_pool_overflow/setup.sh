# 140 symbol names of 244 bytes each: more than the pool's 32768 bytes.
name=$(printf 'n%.0s' $(seq 1 244))
{ echo '83: B0 "201203170930" 00*15 #"BIG" #""'
  for i in $(seq 1 140); do echo "14: 00 00 00 00 00 00 00 #\"$name\""; done; } > big.obj.rec
"$MKOBJ" big.obj.rec big.obj
