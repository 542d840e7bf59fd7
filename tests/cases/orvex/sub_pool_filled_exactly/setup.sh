# 1024 "output" names of 31 characters and their zero bytes fill the pool
# to its last byte, which is accepted; there is no "input" line.
for i in $(seq 1000 2023); do echo "output lib_name_padded_to_31_chars${i}"; done > list.txt
