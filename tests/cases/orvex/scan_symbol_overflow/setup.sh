# y.obj gives 2 symbols; many.obj 72 records of 28 one-letter symbols
# (2016): the 1998th of them is the 2000th symbol of the run.
entries=$(for i in $(seq 1 28); do printf '00 00 00 00 00 00 00 #"s" '; done)
{ echo '83: B0 "201203170930" 00*15 #"MANY" #""'
  for i in $(seq 1 72); do echo "14: $entries"; done; } > many.obj.rec
"$MKOBJ" many.obj.rec many.obj
