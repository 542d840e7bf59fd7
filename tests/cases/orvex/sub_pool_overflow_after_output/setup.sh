# The pool is full after 1024 names of 31 characters; the next name overflows.
for i in $(seq 1000 2023); do echo "output lib_name_padded_to_31_chars${i}"; done > list.txt
echo "input y.obj" >> list.txt
echo "input never.obj" >> list.txt
