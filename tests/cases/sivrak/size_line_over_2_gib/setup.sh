# sparse: 3 GiB of zero bytes, so the first header has length byte 0
truncate -s 3G big.obj
