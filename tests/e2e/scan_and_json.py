#!/usr/bin/env python3
"""orvex --scan gives the build's own refusal of every object file, with its
reason and place; the JSON forms of --scan, --list and --check parse, say
what the text forms say, and carry names as bytes (each byte as the code
point of its value, so that Latin-1 gives the bytes back).

    scan_and_json.py ORVEX MKOBJ
"""
import json
import os
import subprocess
import sys
import tempfile

ORVEX, MKOBJ = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def run(*args):
    done = subprocess.run([ORVEX, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout, done.stderr


def make(name, description):
    with open(name + ".rec", "w", encoding="latin-1") as rec:
        rec.write(description)
    subprocess.run([MKOBJ, name + ".rec", name], check=True)
    os.remove(name + ".rec")


def header(name='"NAME"', variant="20"):
    # Variant 0x20: the name's length byte at offset 38.
    return '83: %s "201203154512" 00*17 00 00 01 40 00 00 #%s #"ENV=LED" 00 00\n' % (variant, name)


def export(*names):
    return "14: " + " ".join('00 00 00 00 00 01 40 #"%s"' % n for n in names) + "\n"


H = header()
E = export("sym")
H_LENGTH = 3 + 1 + 12 + 17 + 6 + 1 + 4 + 1 + 7 + 2  # bytes of H's record
E_LENGTH = 3 + 7 + 1 + 3

# Build messages by the scan's result word: the build and --scan must agree.
BUILD_MESSAGE = {
    "cannot_open": "\ncan't open %s.\n",
    "unsupported": "\n%s is unsupported file type.\n",
    "pool_full": "\nstrings buffer overflow in %s.\n",
    "too_many_symbols": "\nexport symbol counter overflow in %s.\n",
    "no_exports": "\nno export symbols in %s.\n",
}


def many_names(count, per_record, prefix):
    records = []
    for first in range(0, count, per_record):
        records.append(export(*["%s%05d" % (prefix, k) for k in range(first, min(first + per_record, count))]))
    return "".join(records)


long_names = "".join(export("A" * 240) for _ in range(140))
# name, records, result, reason, record number, offset of the byte named
CASES = [
    ("accepted", H + E, "accepted", None, None, None),
    ("stray_byte", H + E + "raw: 00\n", "accepted", None, None, None),
    ("checksum", H.replace("83:", "83 sum=00:") + E, "unsupported", "checksum", 0, None),
    ("cut_short", H + E + "raw: 14 20 00\n", "unsupported", "record_cut_short", 2, H_LENGTH + E_LENGTH + 1),
    ("length_one", H + E + "raw: 14 01\n", "unsupported", "length_below_two", 2, H_LENGTH + E_LENGTH + 1),
    ("variant_00", header(variant="00") + E, "unsupported", "module_variant", 0, 2),
    ("header_without_variant", "83:\n" + E, "unsupported", "module_header_no_variant", 0, None),
    ("name_outside", '83: 20 "2012"\n' + E, "unsupported", "module_name_outside", 0, None),
    # The name's length byte says 16, and the record ends after two.
    ("name_runs_past", '83: 20 "201203154512" 00*17 00 00 01 40 00 00 10 "NA"\n' + E, "unsupported",
     "module_name_outside", 0, 38),
    ("name_with_tab", header('"BL\\tNK"') + E, "unsupported", "module_name_not_printable", 0, 41),
    ("name_with_7f", header('"BL\\x7fNK"') + E, "unsupported", "module_name_not_printable", 0, 41),
    ("entry_kind", H + '14: 00 00 33 00 00 01 40 #"sym"\n', "unsupported", "export_entry_kind", 1, H_LENGTH + 4),
    ("entry_outside", H + "14: 00 00 00 00\n", "unsupported", "export_entry_outside", 1, H_LENGTH + 2),
    ("no_exports", H, "no_exports", "no_exports", None, None),
    ("empty_export_record", H + "14:\n", "no_exports", "no_exports", None, None),
    ("no_module_header", E, "unsupported", "no_module_header", None, None),
    ("pool_full", H + long_names, "pool_full", "string_pool_full", 136, None),
    ("too_many_symbols", H + many_names(2000, 17, "s"), "too_many_symbols", "too_many_symbols", 118, None),
]


# The words of some reasons, whole: they list what the builder takes.
MESSAGES = {
    "variant_00": "record #0 (type 0x83) at offset 0: module header variant 0x00, which the builder does not "
                  "accept (it takes 0x20, 0xa0, 0xb0 and 0xc0)",
    "entry_kind": "record #1 (type 0x14) at offset %d: export entry kind 0x33 at offset %d has no layout "
                  "(known: 0x00, 0x20 and 0x40)" % (H_LENGTH, H_LENGTH + 4),
}


def checksum_message(name):
    data = open(name, "rb").read()
    return ("record #0 (type 0x83) at offset 0: the checksum does not hold: the record's bytes add up to "
            "0x%02x, not 0xff" % (sum(data[: data[1]]) & 0xff))


def scan_json(*files):
    status, out, _ = run("--scan", "--json", *files)
    return status, json.loads(out.decode("ascii"))


def check_one_file_cases():
    for name, records, result, reason, record, offset in CASES:
        make(name, records)
    status, document = scan_json(*[c[0] for c in CASES], "missing.obj")
    if document["format"] != 1 or document["mode"] != "scan":
        fail("scan document head: %r" % {k: document[k] for k in ("format", "mode")})
    want_status = 1
    if status != want_status:
        fail("--scan of the table: status %d" % status)
    text_status, text, _ = run("--scan", *[c[0] for c in CASES], "missing.obj")
    text_lines = text.decode("latin-1").split("\n")
    if text_status != status:
        fail("--scan text status %d, JSON %d" % (text_status, status))
    rows = CASES + [("missing.obj", None, "cannot_open", "cannot_open", None, None)]
    line = 0
    for (name, _, result, reason, record, offset), entry in zip(rows, document["files"]):
        got = entry.get("result", "accepted")
        if entry["file"] != name or got != result or entry.get("reason") != reason:
            fail("%s: %r" % (name, entry))
            continue
        if record is not None and entry.get("record") != record:
            fail("%s: record %r, expected %d" % (name, entry.get("record"), record))
        if record is not None and entry.get("record_type") != open(name, "rb").read()[entry["record_offset"]]:
            fail("%s: record type %r" % (name, entry.get("record_type")))
        if offset is not None and entry.get("offset") != offset:
            fail("%s: offset %r, expected %d" % (name, entry.get("offset"), offset))
        if name == "checksum":
            MESSAGES[name] = checksum_message(name)
        if name in MESSAGES and entry.get("message") != MESSAGES[name]:
            fail("%s: message %r" % (name, entry.get("message")))
        # The text form says the same.
        if result == "accepted":
            want = "module\t%d\t%d\t%d\t%s\t%s" % (entry["records"], entry["bytes"], entry["pages"], entry["module"], name)
            if text_lines[line] != want:
                fail("%s: text %r, expected %r" % (name, text_lines[line], want))
            line += 1 + len(entry["symbols"])
        else:
            want = "refused\t%s\t%s" % (name, entry["message"])
            if text_lines[line] != want:
                fail("%s: text %r, expected %r" % (name, text_lines[line], want))
            line += 1
        # The build of the file alone says what the scan's result says.
        build_status, _, build_err = run("out.lib", name)
        if result == "accepted":
            if build_status != 0:
                fail("%s: the build refused it: %r" % (name, build_err))
        elif build_status != 1 or not build_err.decode("latin-1").endswith(BUILD_MESSAGE[result] % name):
            fail("%s: the build said %r, the scan %s" % (name, build_err, result))
    if len(document["files"]) != len(rows) or document["refused"] != len(rows) - 2:
        fail("scan counts: %d files, %r refused" % (len(document["files"]), document["refused"]))


def check_limits_over_files():
    # 1999 symbols in all: the second file's 1000th passes the limit; without
    # its symbols, the third file fits again.
    make("first", H + many_names(1000, 17, "a"))
    make("second", H + many_names(1000, 17, "b"))
    make("third", H + E)
    status, document = scan_json("first", "second", "third")
    verdicts = [(f["file"], f["accepted"], f.get("reason")) for f in document["files"]]
    if status != 1 or verdicts != [("first", True, None), ("second", False, "too_many_symbols"), ("third", True, None)]:
        fail("limits over files: %d %r" % (status, verdicts))
    build_status, _, build_err = run("out.lib", "first", "second", "third")
    if build_status != 1 or not build_err.endswith(b"\nexport symbol counter overflow in second.\n"):
        fail("limits over files, the build: %r" % build_err)


def every_byte_name():
    # Symbol names may hold any byte but zero; two names hold 0x01 to 0xff.
    low = bytes(range(1, 128))
    high = bytes(range(128, 256))
    def counted(b):
        return "%02x " % len(b) + " ".join("%02x" % x for x in b)
    make("bytes.obj", H + "14: 00 00 00 00 00 01 40 %s\n14: 00 00 00 00 00 01 40 %s\n" % (counted(low), counted(high)))
    return low, high


def check_names_as_bytes():
    low, high = every_byte_name()
    status, document = scan_json("bytes.obj")
    names = [s.encode("latin-1") for s in document["files"][0]["symbols"]] if status == 0 else []
    if names != [low, high]:
        fail("--scan --json: the names' bytes came back as %r" % names)
    status, _, err = run("bytes.lib", "bytes.obj")
    if status != 0:
        fail("cannot build bytes.lib: %r" % err)
        return
    status, out, _ = run("--list", "--json", "bytes.lib")
    document = json.loads(out.decode("ascii"))
    names = sorted(s["name"].encode("latin-1") for s in document["symbols"])
    if status != 0 or names != sorted([low, high]):
        fail("--list --json: the names' bytes came back as %r" % names)
    # The text form shows each byte outside 0x20-0x7e as '.', the same names.
    status, text, _ = run("--list", "bytes.lib")
    shown = sorted(line.split(b"\t")[1] for line in text.split(b"\n") if line.startswith(b"symbol\t"))
    dotted = sorted(bytes(b if 0x20 <= b <= 0x7e else 0x2e for b in n) for n in (low, high))
    if shown != dotted:
        fail("--list: names %r, expected %r" % (shown, dotted))


def check_list_and_check_agree():
    make("a.obj", header('"ALPHA"') + export("alpha", "shared"))
    make("b.obj", header('"BETA"') + export("beta", "shared"))
    status, _, err = run("good.lib", "a.obj", "b.obj")
    if status != 0:
        fail("cannot build good.lib: %r" % err)
        return
    data = bytearray(open("good.lib", "rb").read())
    damaged = bytearray(data)
    damaged[-256 + 60] ^= 0x01  # inside the last module's body
    damaged += bytes(256)        # and a page that no module holds
    open("damaged.lib", "wb").write(damaged)
    for library in ("good.lib", "damaged.lib", "a.obj"):
        text_status, text, text_err = run("--check", library)
        status, out, err = run("--check", "--json", library)
        document = json.loads(out.decode("ascii"))
        lines = text.decode("latin-1").split("\n")
        problems = ["page %d, offset %d: %s" % (p["page"], p["offset"], p["message"]) for p in document["problems"]]
        notes = ["note: " + n for n in document["notes"]]
        if status != text_status or lines[: len(problems) + len(notes)] != problems + notes:
            fail("--check --json of %s: %r against %r" % (library, problems + notes, lines))
        if text_status == 0:
            summary = "%s: intact: %d modules, %d symbols, %d pages" % (
                library, document["modules"], document["symbols"], document["pages"])
            if lines[-2] != summary:
                fail("--check --json counts of %s: %r against %r" % (library, summary, lines[-2]))
        want_verdict = "intact" if text_status == 0 else "damaged"
        if document["verdict"] != want_verdict or document["problem_count"] != len(document["problems"]):
            fail("--check --json of %s: verdict %r" % (library, document["verdict"]))
        if library == "a.obj" and "object file" not in document.get("hint", ""):
            fail("--check --json of an object file gives no hint: %r" % document)
        if library == "a.obj" and b"a.obj is an object file, not a library" not in text_err:
            fail("--check of an object file gives no hint: %r" % text_err)
        # --list --json: the listing of the text form, its problems too.
        list_status, listing, _ = run("--list", library)
        status, out, _ = run("--list", "--json", library)
        document = json.loads(out.decode("ascii"))
        rows = ["module\t%d\t%d\t%d\t%s" % (m["number"], m["first_page"], m["pages"], m["name"]) for m in document["modules"]]
        rows += ["symbol\t%s\t%d\t%s" % (s["name"], s["module_number"], s["module"] if s["module"] is not None else "?")
                 for s in document["symbols"]]
        if status != list_status or listing.decode("latin-1").split("\n")[:-1] != rows:
            fail("--list --json of %s: %r" % (library, rows))
    # A symbol whose module number names no module: null, and "?" in the text.
    bad = bytearray(data)
    entry = 2 * 256 + 2
    bad[entry:entry + 2] = b"\x00\x02"
    length = bad[2 * 256 + 1]
    bad[2 * 256 + length - 1] = (0xff - sum(bad[2 * 256: 2 * 256 + length - 1])) & 0xff
    open("bad_number.lib", "wb").write(bytes(bad))
    document = json.loads(run("--list", "--json", "bad_number.lib")[1])
    _, listing, _ = run("--list", "bad_number.lib")
    if document["symbols"][0]["module_number"] != 2 or document["symbols"][0]["module"] is not None \
            or not listing.split(b"\n")[2].endswith(b"\t2\t?"):
        fail("a symbol of module number 2 of 2: %r, %r" % (document["symbols"][0], listing))
    notes = json.loads(run("--check", "--json", "good.lib")[1])["notes"]
    if notes != ["symbol shared is exported by modules #0 ALPHA and #1 BETA"]:
        fail("--check --json notes: %r" % notes)


def check_mode_words():
    # Each option word belongs to its modes; a name after "--" is a name.
    for args in (["--list", "--number", "good.lib"], ["--check", "-C", ".", "good.lib"], ["--print", "--json", "good.lib", "ALPHA"],
                 ["--list", "--json"], ["--extract", "-C"], ["--scan"]):
        status, out, err = run(*args)
        if status != 1 or out or not err.startswith(b"usage:"):
            fail("%r: status %d, %r" % (args, status, err))
    os.rename("good.lib", "--json")
    status, out, _ = run("--list", "--", "--json")
    os.rename("--json", "good.lib")
    if status != 0 or not out.startswith(b"module\t0\t"):
        fail("--list -- --json: %d %r" % (status, out))


os.chdir(tempfile.mkdtemp())
check_one_file_cases()
check_limits_over_files()
check_names_as_bytes()
check_list_and_check_agree()
check_mode_words()
sys.exit(1 if failures else 0)
