for i in $(seq 1 256); do cp y.obj o$i.obj; done
