{ echo "output lib.lib"; for i in $(seq 1 256); do echo "input y.obj"; done; } > list.txt
