# A module of 65536 pages: 65792 filler records of 255 bytes (65535 pages)
# after a header and an export record. With the header page and both
# directories the library would need 65539 pages.
printf '06: 00*252\n' > filler.rec
"$MKOBJ" filler.rec filler
for i in $(seq 1 8); do cat filler filler > f2; mv f2 filler; done      # 256 records
cp filler chunk
for i in $(seq 1 8); do cat chunk chunk > c2; mv c2 chunk; done         # 65536 records
printf '83: B0 "201203170930" 00*15 #"HUGE" #""\n14: 00 00 00 00 00 00 00 #"h"\n' > head.rec
"$MKOBJ" head.rec head
cat head chunk filler > huge.obj
rm -f filler chunk head filler.rec head.rec
