mkdir in
mv ./*_bad.obj in/
