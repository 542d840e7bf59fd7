# 257 input lines: the count passes 258 and no object file is opened
# (none of them exists, so an attempt would say "can't open").
{ echo "output lib.lib"; for i in $(seq 1 257); do echo "input o$i.obj"; done; } > list.txt
