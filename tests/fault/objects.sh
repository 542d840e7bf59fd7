# Sourced by the fault tests: makes object files with mkobj.
#
#   make_object FILE MODULE FILLER RECORDS
#
# FILE: a module header naming MODULE, an export of MODULE_entry, then
# RECORDS filler records of 255 bytes whose body bytes are the hex byte
# FILLER; so about RECORDS pages. Needs $mkobj.
make_object() {
  local file=$1 module=$2 filler=$3 records=$4 i
  {
    echo "83: B0 \"201203170930\" 00*15 #\"$module\" #\"\""
    echo "14: 00 00 00 00 00 00 00 #\"${module}_entry\""
    for ((i = 0; i < records; i++)); do echo "06: $filler*252"; done
  } > "$file.rec"
  "$mkobj" "$file.rec" "$file" || { echo "mkobj failed on $file.rec"; exit 2; }
  rm -f "$file.rec"
}

# make_modules COUNT RECORDS: COUNT object files M000.in, M001.in, ... of
# modules M000, M001, ..., each with RECORDS filler records, named in order
# in the array `objects`.
make_modules() {
  local count=$1 records=$2 m name
  objects=()
  for ((m = 0; m < count; m++)); do
    name=$(printf 'M%03d' "$m")
    make_object "$name.in" "$name" 00 "$records"
    objects+=("$name.in")
  done
}
