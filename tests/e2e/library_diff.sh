#!/usr/bin/env bash
# orvex --diff over pairs of libraries that --add and --delete make from one
# library: the changes that were made are the lines reported, nothing else,
# and diff NEW OLD reports their mirror. Each pair's --json document, read
# with Python's json module, says what the text says (names as bytes through
# Latin-1), with the verdict of the exit status. Equal libraries print
# nothing and exit 0; a damaged library is reported as --check reports it,
# exit 2; libraries from pipes, named pipes and <(...) give what the files
# give.
#
#   library_diff.sh ORVEX MKOBJ SAMPLES_DIR
set -u
orvex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkobj=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
samples=$(cd "$3" && pwd)
command -v python3 > /dev/null || { echo "SKIP: python3 is needed to read the JSON"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$work" || exit 2

# Object files besides the samples: new modules, and samples' modules with
# other bytes (CRC16 with a second export; BLINK without blink_toggle, which
# TIMER0 now exports).
object() { cat > "$1.rec" && "$mkobj" "$1.rec" "$1.obj" || exit 2; }
object zeta <<'EOF'
83: B0 "201203170930" 00*9 00 00 03 00 00 00 #"ZETA" #"" 00
14: 00 00 00 00 00 03 00 #"zeta_run"
EOF
object alpha <<'EOF'
83: B0 "201203170930" 00*9 00 00 03 00 00 00 #"ALPHA" #"" 00
14: 00 00 00 00 00 03 00 #"alpha_go"
EOF
object crc2 <<'EOF'
83: C0 "201203171200" 00*9 00 00 04 00 00 00 #"CRC16" #"ENV=ROM" 00
14: 00 00 40 00 00 04 00 00 #"crc16_update" 00 00 40 00 00 04 00 00 #"crc16_final"
EOF
object blink2 <<'EOF'
83: 20 "201203154512" 00*17 00 00 01 40 00 00 #"BLINK" #"ENV=LED" 00 00
06: 00 00 a1 b2 c3 d4 e5 f6 07 18 29 3a 4b 22*40
08: 00 40 "blink: on/off\0" 55*200
14: 00 00 00 00 00 01 40 #"blink_init"
EOF
object timer2 <<'EOF'
83: B0 "201203170930" 00*9 00 00 03 00 00 00 #"TIMER0" #"" 00
06: 00 00 77*250
14: 00 00 00 00 00 03 00 #"timer_start" 00 00 00 00 00 03 20 #"timer_stop" 00 00 00 00 00 03 00 #"blink_toggle"
EOF
# Names with bytes that JSON escapes or writes as code points.
object odd <<'EOF'
83: B0 "201203170930" 00*9 00 00 03 00 00 00 #"Q\"\\ x" #"" 00
14: 00 00 00 00 00 03 00 #"\x01\t\x7f" 00 00 00 00 00 03 00 #"\x80\xff~" 00 00 00 00 00 03 00 #"a\"b\\c"
EOF

"$orvex" base.lib "$samples"/blink.obj "$samples"/crc.obj "$samples"/timer.obj "$samples"/uart.obj 2>> said ||
  { echo "cannot build the library"; exit 2; }
# BLINK pages 3-4, CRC16 page 5, TIMER0 pages 6-7, UART pages 8-9.

# checks.py TEXT JSON STATUS [MIRROR_TEXT]: the JSON document against the
# text of the same run and its exit status; the text of diff NEW OLD
# against the mirror of the text.
cat > checks.py <<'EOF'
import json, sys

def shown(name):
    return ''.join(c if 0x20 <= ord(c) <= 0x7e else '.' for c in name)

def line_of(d):
    kind = d['kind']
    old, new = d.get('old'), d.get('new')
    if kind == 'header':
        value = lambda v: str(v) if isinstance(v, int) else shown(v)
        fields = [d['field'], value(old), value(new)]
    elif kind in ('module-removed', 'module-added'):
        side = old if kind == 'module-removed' else new
        fields = [side['number'], side['first_page'], side['pages'], side['bytes'], shown(d['name'])]
    elif kind == 'module-changed':
        fields = [old['bytes'], old['pages'], new['bytes'], new['pages'], shown(d['name'])]
    elif kind == 'module-moved':
        fields = [old['number'], old['first_page'], new['number'], new['first_page'], shown(d['name'])]
    elif kind == 'module-stamp':
        fields = [shown(old['stamp']), shown(new['stamp']), shown(d['name'])]
    elif kind in ('symbol-removed', 'symbol-added'):
        fields = [shown(d['name']), shown((old or new)['module'])]
    elif kind == 'symbol-moved':
        fields = [shown(d['name']), shown(old['module']), shown(new['module'])]
    elif kind == 'directories':
        fields = []
    else:
        raise SystemExit('unknown kind ' + kind)
    return '\t'.join([kind] + [str(f) for f in fields])

def mirror(line):
    f = line.split('\t')
    swap = {'module-removed': 'module-added', 'module-added': 'module-removed',
            'symbol-removed': 'symbol-added', 'symbol-added': 'symbol-removed'}
    if f[0] in swap:
        return '\t'.join([swap[f[0]]] + f[1:])
    if f[0] in ('module-changed', 'module-moved'):
        return '\t'.join([f[0], f[3], f[4], f[1], f[2], f[5]])
    if f[0] == 'header':
        return '\t'.join([f[0], f[1], f[3], f[2]])
    if f[0] == 'module-stamp':
        return '\t'.join([f[0], f[2], f[1], f[3]])
    if f[0] == 'symbol-moved':
        return '\t'.join([f[0], f[1], f[3], f[2]])
    return line

text = open(sys.argv[1], encoding='latin-1').read().splitlines()
doc = json.load(open(sys.argv[2], encoding='ascii'))
status = int(sys.argv[3])
problems = []
head = (doc['format'], doc['tool'], doc['mode'])
if head != (1, 'orvex', 'diff'):
    problems.append('document begins %r' % (head,))
if doc['verdict'] != ['same', 'different', 'trouble'][status]:
    problems.append('verdict %s with exit status %d' % (doc['verdict'], status))
from_json = [line_of(d) for d in doc['differences']]
if from_json != text:
    problems.append('JSON says %r, text %r' % (from_json, text))
if len(sys.argv) > 4:
    back = open(sys.argv[4], encoding='latin-1').read().splitlines()
    if sorted(back) != sorted(mirror(l) for l in text):
        problems.append('diff NEW OLD says %r, not the mirror of %r' % (back, text))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
EOF

# row NAME ORVEX-ARGUMENTS...: makes new.lib from base.lib by each command
# (separated by ";"), then diffs; the expected text is on standard input.
row() {
  local name=$1; shift
  mkdir "$name"
  cp base.lib "$name/new.lib"
  local args=()
  for word in "$@" ";"; do
    if [ "$word" = ";" ]; then
      (cd "$name" && cp ../*.obj . && "$orvex" "${args[@]}" 2>> said) || fail "$name: orvex ${args[*]} failed"
      args=()
    else
      args+=("$word")
    fi
  done
  cat > "$name/expected"
  "$orvex" --diff base.lib "$name/new.lib" > "$name/text" 2> "$name/stderr"
  local status=$?
  "$orvex" --diff --json base.lib "$name/new.lib" > "$name/json" 2>> "$name/stderr"
  local json_status=$?
  "$orvex" --diff "$name/new.lib" base.lib > "$name/back" 2>> "$name/stderr"
  [ "$status" = 1 ] || fail "$name: exit status $status, not 1"
  [ "$json_status" = "$status" ] || fail "$name: exit status $json_status with --json, $status without"
  [ -s "$name/stderr" ] && fail "$name: said $(head -3 "$name/stderr")"
  cmp -s "$name/expected" "$name/text" || { fail "$name: other lines"; diff "$name/expected" "$name/text"; }
  python3 checks.py "$name/text" "$name/json" "$status" "$name/back" || fail "$name: JSON or mirror"
}

row delete_one_module --delete new.lib CRC16 <<'EOF'
header	modules	4	3
header	symbols	8	7
module-removed	1	5	1	70	CRC16
module-moved	2	6	1	5	TIMER0
module-moved	3	8	2	7	UART
symbol-removed	crc16_update	CRC16
EOF
row delete_first_and_last --delete new.lib BLINK UART <<'EOF'
header	modules	4	2
header	symbols	8	3
module-removed	0	3	2	411	BLINK
module-moved	1	5	0	3	CRC16
module-moved	2	6	1	4	TIMER0
module-removed	3	8	2	258	UART
symbol-removed	blink_init	BLINK
symbol-removed	blink_toggle	BLINK
symbol-removed	uart_getc	UART
symbol-removed	uart_init	UART
symbol-removed	uart_putc	UART
EOF
row add_module_after_the_last --add new.lib zeta.obj <<'EOF'
header	modules	4	5
header	symbols	8	9
module-added	4	10	1	57	ZETA
symbol-added	zeta_run	ZETA
EOF
row add_module_before_the_first --add new.lib alpha.obj <<'EOF'
header	modules	4	5
header	symbols	8	9
module-added	0	3	1	58	ALPHA
module-moved	0	3	1	4	BLINK
module-moved	1	5	2	6	CRC16
module-moved	2	6	3	7	TIMER0
module-moved	3	8	4	9	UART
symbol-added	alpha_go	ALPHA
EOF
row replace_module_with_another_export --add new.lib crc2.obj <<'EOF'
header	symbols	8	9
module-changed	70	1	90	1	CRC16
symbol-added	crc16_final	CRC16
EOF
row symbol_exported_by_another_module --add new.lib blink2.obj timer2.obj <<'EOF'
module-changed	411	2	351	2	BLINK
module-changed	335	2	355	2	TIMER0
symbol-moved	blink_toggle	BLINK	TIMER0
EOF
row delete_then_add_names_of_any_bytes --delete new.lib UART ";" --add new.lib odd.obj <<'EOF'
module-added	2	6	1	77	Q"\ x
module-moved	2	6	3	7	TIMER0
module-removed	3	8	2	258	UART
symbol-added	...	Q"\ x
symbol-added	a"b\c	Q"\ x
symbol-removed	uart_getc	UART
symbol-removed	uart_init	UART
symbol-removed	uart_putc	UART
symbol-added	..~	Q"\ x
EOF

# The bytes of the odd names come back from the JSON through Latin-1.
cp base.lib odd.lib && "$orvex" --add odd.lib odd.obj 2>> said || fail "cannot add odd.obj"
"$orvex" --diff --json base.lib odd.lib > odd.json
python3 - odd.json <<'EOF' || fail "names of unusual bytes do not come back through Latin-1"
import json, sys
doc = json.load(open(sys.argv[1], encoding='ascii'))
added = {d['name'].encode('latin-1'): d['new']['module'].encode('latin-1')
         for d in doc['differences'] if d['kind'] == 'symbol-added'}
want = {b'\x01\t\x7f': b'Q"\\ x', b'\x80\xff~': b'Q"\\ x', b'a"b\\c': b'Q"\\ x'}
modules = [d['name'].encode('latin-1') for d in doc['differences'] if d['kind'] == 'module-added']
if added != want or modules != [b'Q"\\ x']:
    print(added, modules)
    sys.exit(1)
EOF

# Equal libraries: a copy, the file itself, the same objects given in
# another order; nothing printed, status 0, and in JSON the verdict.
cp base.lib copy.lib
"$orvex" other_order.lib "$samples"/uart.obj "$samples"/timer.obj "$samples"/crc.obj "$samples"/blink.obj 2>> said
for other in copy.lib base.lib other_order.lib; do
  "$orvex" --diff base.lib "$other" > equal.out 2>&1
  status=$?
  [ "$status" = 0 ] || fail "base.lib and $other: exit status $status"
  [ -s equal.out ] && fail "base.lib and $other: said $(head -3 equal.out)"
  "$orvex" --diff --json base.lib "$other" > equal.json
  : > empty
  python3 checks.py empty equal.json 0 || fail "base.lib and $other: JSON"
done

# Damaged: a byte of CRC16's export name and a page after the last module.
# --check's report goes to standard error, nothing to standard output.
cp base.lib damaged.lib
printf 'X' | dd of=damaged.lib bs=1 seek=$((5 * 256 + 58)) conv=notrunc 2> /dev/null
head -c 256 /dev/zero >> damaged.lib
"$orvex" --check damaged.lib > check.out
"$orvex" --check - < damaged.lib > check_stdin.out
"$orvex" --diff base.lib damaged.lib > damaged.out 2> damaged.err
status=$?
[ "$status" = 2 ] || fail "damaged: exit status $status, not 2"
[ -s damaged.out ] && fail "damaged: said $(head -3 damaged.out) on standard output"
cmp -s check.out damaged.err || { fail "damaged: not --check's report"; diff check.out damaged.err; }
"$orvex" --diff damaged.lib damaged.lib 2> both.err > ignored
cmp -s <(cat check.out check.out) both.err || fail "both damaged: not --check's report of each"
"$orvex" --diff base.lib - < damaged.lib 2> damaged_stdin.err > ignored
cmp -s check_stdin.out damaged_stdin.err || fail "damaged on standard input: not --check's report"
"$orvex" --diff --json base.lib damaged.lib > damaged.json 2>> said
python3 - damaged.json "$(tail -1 check.out)" <<'EOF' || fail "damaged: JSON"
import json, sys
doc = json.load(open(sys.argv[1], encoding='ascii'))
count = int(sys.argv[2].split(': ')[1].split(' ')[0])
ok = (doc['verdict'] == 'trouble' and doc['differences'] == [] and doc['old']['state'] == 'intact'
      and doc['new'] == {'name': 'damaged.lib', 'state': 'damaged', 'problems': count})
sys.exit(0 if ok else 1)
EOF
# A folder, and an object file: what --check says of them, on standard error.
for other in . zeta.obj; do
  "$orvex" --check "$other" > check_other.out 2>&1
  "$orvex" --diff base.lib "$other" > other.out 2> other.err
  status=$?
  [ "$status" = 2 ] && [ ! -s other.out ] || fail "$other: exit status $status, $(head -3 other.out)"
  cmp -s check_other.out other.err || { fail "$other: not what --check says"; diff check_other.out other.err; }
done

# Pipes: each library read once from standard input, a named pipe, <(...),
# or both from pipes, says what the files say.
pair=delete_one_module
"$orvex" --diff base.lib $pair/new.lib > files.out
mkfifo fifo
check_pipe() {
  local way=$1 status=$2
  [ "$status" = 1 ] || fail "$way: exit status $status"
  cmp -s files.out pipe.out || { fail "$way: other lines"; diff files.out pipe.out; }
}
cat base.lib | "$orvex" --diff - $pair/new.lib > pipe.out; check_pipe "OLD from a pipe" $?
"$orvex" --diff base.lib - < $pair/new.lib > pipe.out; check_pipe "NEW on standard input" $?
"$orvex" --diff <(cat base.lib) <(cat $pair/new.lib) > pipe.out; check_pipe "both from <(...)" $?
cat $pair/new.lib > fifo &
cat base.lib | "$orvex" --diff - fifo > pipe.out; check_pipe "a pipe and a named pipe" $?
wait
exit $failed
