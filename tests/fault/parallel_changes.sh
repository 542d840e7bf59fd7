#!/usr/bin/env bash
# Changes of one library by many runs at once: 20 --add runs of 20
# different object files started together, then 20 --delete runs of 20
# different modules, on an existing library; then 20 --add runs on a name
# where no library exists yet, and 19 --delete runs (a library keeps at
# least one module). Each run holds the library's lock while it reads and
# replaces it, so every run exits 0 and every change is there at the end;
# the library passes --check and nothing is left beside it or in the
# temporary folder. Bounded: each run has 60 s at the most.
#
#   parallel_changes.sh ORVEX MKOBJ
set -u
orvex=$1
mkobj=$2
source "$(dirname "$0")/objects.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
complain() { echo "FAIL: $*"; failed=1; }
mkdir tmp
export TMPDIR=$work/tmp

# The object files and their modules' names; modules of 40 pages, so that
# the runs' reading and writing overlap.
base=() added=() base_modules=() added_modules=()
for ((i = 0; i < 20; i++)); do
  base_modules+=("$(printf 'B%02d' "$i")")
  added_modules+=("$(printf 'P%02d' "$i")")
  base+=("${base_modules[i],,}.obj")
  added+=("${added_modules[i],,}.obj")
  make_object "${base[i]}" "${base_modules[i]}" BB 40
  make_object "${added[i]}" "${added_modules[i]}" CC 40
done

# at_once MODE LIBRARY WORD...: one run of orvex MODE LIBRARY WORD for each
# WORD, all started at once; complains of every run that does not exit 0
# or says anything.
at_once() {
  local mode=$1 library=$2 word k
  shift 2
  local pids=() words=()
  for word in "$@"; do
    timeout 60 "$orvex" "$mode" "$library" "$word" 2> "err.$word" &
    pids+=($!)
    words+=("$word")
  done
  for k in "${!pids[@]}"; do
    wait "${pids[k]}" || complain "$mode $library ${words[k]}: exit status $?: $(cat "err.${words[k]}")"
    [ ! -s "err.${words[k]}" ] || complain "$mode $library ${words[k]}: said $(cat "err.${words[k]}")"
    rm -f "err.${words[k]}"
  done
}

# The library holds exactly the modules named (in any order), passes
# --check, and nothing is left beside it or in the temporary folder.
holds_exactly() {
  local what=$1 library=$2 listed left
  shift 2
  listed=$("$orvex" --list "$library" | awk -F'\t' '$1 == "module" { print $5 }' | sort | tr '\n' ' ')
  [ "$listed" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ] || complain "$what: the library holds $listed"
  "$orvex" --check "$library" | grep -q ': intact: ' || complain "$what: $("$orvex" --check "$library" 2>&1)"
  left=$(compgen -G "$library.orvex-*") && complain "$what: left $left"
  left=$(ls -A tmp) && [ -n "$left" ] && complain "$what: left in the temporary folder: $left"
}

"$orvex" c.lib "${base[@]}" 2>/dev/null || { echo "cannot build c.lib"; exit 2; }
at_once --add c.lib "${added[@]}"
holds_exactly "20 adds to a library" c.lib "${base_modules[@]}" "${added_modules[@]}"
at_once --delete c.lib "${base_modules[@]}"
holds_exactly "20 deletes" c.lib "${added_modules[@]}"

at_once --add new.lib "${added[@]}"
holds_exactly "20 adds where no library was" new.lib "${added_modules[@]}"
at_once --delete new.lib "${added_modules[@]:1}"
holds_exactly "19 deletes" new.lib P00
# A run waits for the lock that another holds (flock(1) here): on the
# library, and on its folder while no library is there. It has not
# touched the library after half a second, and ends once the lock is free.
if command -v flock >/dev/null 2>&1; then
  for held in c.lib .; do
    library=c.lib
    [ "$held" = . ] && library=later.lib
    before=$(cat "$library" 2>/dev/null | cksum)
    flock "$held" sleep 1.5 &
    holder=$!
    sleep 0.3
    "$orvex" --add "$library" b00.obj 2>/dev/null &
    run=$!
    sleep 0.6
    what="a run while the lock on $held is held"
    kill -0 "$run" 2>/dev/null || complain "$what: it did not wait"
    [ "$(cat "$library" 2>/dev/null | cksum)" = "$before" ] || complain "$what: $library changed before the lock was free"
    wait "$holder"
    wait "$run" || complain "$what: exit status $? once the lock was free"
    "$orvex" --list "$library" 2>/dev/null | grep -q $'^module\t.*\tB00$' || complain "$what: B00 is not in $library"
  done
else
  echo "flock(1) is not installed: the waits for a held lock are not tried"
fi
[ "$failed" -eq 0 ] && echo "every change of 79 runs at once is in the library"
exit $failed
