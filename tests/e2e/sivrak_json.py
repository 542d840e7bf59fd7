#!/usr/bin/env python3
"""sivrak --json read back with Python's json module and held against the
text report of the same file: the text report is made again from the
document and the file's bytes (block lines, dumps, views, diagnostics, the
cut-short message) and must be sivrak's text byte for byte. Each name is
also held against the file: its string, encoded as Latin-1, is the bytes
at the place the record layout gives it. The inputs: every end-to-end
case's object files, the samples, the inspector's fuzz corpus, every
prefix of a sample (records cut short at every place), and files whose
names hold every byte value.

  sivrak_json.py SIVRAK MKOBJ CASES_DIR SAMPLES_DIR CORPUS_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

sivrak, mkobj, cases_dir, samples_dir, corpus_dir = sys.argv[1:6]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def run(args, stdin=None):
    done = subprocess.run([sivrak] + args, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout, done.stderr


def printable(data):
    return len(data) > 0 and all(0x20 <= b <= 0x7E for b in data)


def latin1(text):
    return text.encode("latin-1")


UNPRINTABLE = b"\t\tHmm... %s includes unprintable char.\n\t\tUnknown type.\n"
TOO_SHORT = b"\t\tHmm... record too short.\n"


def text_field(label, data, field_name):
    out = label + data + b"\n"
    return out if printable(data) else out + UNPRINTABLE % field_name


def dump(data):
    out = b""
    for line in range(0, len(data), 16):
        chunk = data[line:line + 16]
        hex_part = b"".join(b"%02x " % b for b in chunk) + b"   " * (16 - len(chunk))
        chars = bytes(b if 0x20 <= b <= 0x7E else ord(".") for b in chunk)
        out += b"%04x " % line + hex_part + b" |" + chars + b"\n"
    return out


def export_view(record):
    out = b""
    for number, entry in enumerate(record["exports"]):
        out += text_field(b"\tEXPORT #%d\t" % number, latin1(entry["name"]), b"export symbol string")
    if record["decoded"] == "record_too_short":
        out += b"\tEXPORT #%d\t" % len(record["exports"]) + TOO_SHORT
    return out


def module_header_view(record):
    out = b"\n\tTimestamp1       = "
    if "timestamp1" not in record:
        return out + TOO_SHORT
    stamp = latin1(record["timestamp1"])
    shown = stamp.split(b"\0")[0]
    out += b" " * (12 - len(shown)) + shown + b"\n"
    if not printable(stamp):
        out += UNPRINTABLE % b"timestamp"
    out += b"\tENTRY?           = "
    if record["decoded"] == "unknown_variant":
        return out + b"0x00000000\n\tPROGRAM name     = \t\tHmm... Unknown type.\n"
    if "entry" not in record:
        return out + TOO_SHORT
    out += b"0x%08X\n" % record["entry"]
    if "program_name" not in record:
        return out + b"\tPROGRAM name     = " + TOO_SHORT
    out += text_field(b"\tPROGRAM name     = ", latin1(record["program_name"]), b"PROGRAM name")
    if "env_arc" not in record:
        return out + b"\tENV? | ARC?      = " + TOO_SHORT
    return out + text_field(b"\tENV? | ARC?      = ", latin1(record["env_arc"]), b"ENV? | ARC? string")


def source_view(record):
    out = b""
    for key, label, field_name in (("source_name", b"\n\tSource filename  = ", b"source filename"),
                                   ("tool_name", b"\tToolname         = ", b"tool name"),
                                   ("timestamp2", b"\tTimestamp2       = ", b"timestamp2")):
        if key not in record:
            return out + label + TOO_SHORT
        out += text_field(label, latin1(record[key]), field_name)
    return out


VIEWS = {"export": export_view, "module_header": module_header_view, "source": source_view}


def block_lines(number, record_type, length):
    return b"\n\nBLOCK #%d\n\tID = 0x%02x   blocksize = 0x%02x(%d)\n" % (number, record_type, length, length)


def text_from_document(doc, data, name):
    out = b"Sivrak\n\nOBJ file -> " + name + b"\nfilesize  = %d bytes\n" % doc["size"]
    for record in doc["records"]:
        record_bytes = data[record["offset"]:record["offset"] + record["length"]]
        out += block_lines(record["number"], record["type"], record["length"])
        out += b"\tcheck sum ... %s \n\n" % (b"OK" if record["checksum_ok"] else b"NG")
        out += dump(record_bytes)
        if record["kind"] in VIEWS:
            out += VIEWS[record["kind"]](record)
    end = doc["end"]
    if end["reason"] == "record_cut_short":
        out += block_lines(end["number"], end["type"], end["length"])
        out += b"\n\nHmm... " + name + b" maybe truncated or crashed. Otherwise, unknown type.\n"
    return out


def expected_walk(data):
    """The records as the framing has them: (offset, length) each, and the end."""
    records, at = [], 0
    while len(data) - at >= 2:
        length = data[at + 1]
        if length < 2 or length > len(data) - at:
            return records, {"reason": "record_cut_short", "offset": at, "number": len(records),
                             "type": data[at], "length": length}
        records.append((at, length))
        at += length
    return records, {"reason": "end_of_data", "offset": at, "stray_bytes": len(data) - at}


def counted_text(record_bytes, at):
    return record_bytes[at + 1:at + 1 + record_bytes[at]]


NAME_OFFSETS = {0x00: 34, 0x20: 38, 0xA0: 34, 0xB0: 30, 0xC0: 30}


def check_names_against_file(where, record, record_bytes):
    """Each decoded text, as Latin-1, is the bytes where the layout puts it."""
    texts = []
    if record["kind"] == "export":
        for entry in record["exports"]:
            s = entry["offset"]
            k = {0x00: 7, 0x20: 7, 0x40: 8}.get(record_bytes[s + 2], 0)
            texts.append(("export name", entry["name"], entry["name_printable"], counted_text(record_bytes, s + k)))
    elif record["kind"] == "module_header":
        if "timestamp1" in record:
            texts.append(("timestamp1", record["timestamp1"], record["timestamp1_printable"], record_bytes[3:15]))
        if "program_name" in record:
            p = NAME_OFFSETS[record_bytes[2]]
            name = counted_text(record_bytes, p)
            texts.append(("program name", record["program_name"], record["program_name_printable"], name))
            if "env_arc" in record:
                env = counted_text(record_bytes, p + 1 + len(name))
                texts.append(("env_arc", record["env_arc"], record["env_arc_printable"], env))
        if "variant" in record and record["variant"] != record_bytes[2]:
            fail("%s: variant %d, the file has %d" % (where, record["variant"], record_bytes[2]))
    elif record["kind"] == "source":
        at = 9
        for key in ("source_name", "tool_name"):
            if key in record:
                field = counted_text(record_bytes, at)
                texts.append((key, record[key], record[key + "_printable"], field))
                at += 1 + len(field)
        if "timestamp2" in record:
            texts.append(("timestamp2", record["timestamp2"], record["timestamp2_printable"],
                          record_bytes[at:at + 12]))
    for what, text, is_printable, in_file in texts:
        if latin1(text) != in_file:
            fail("%s: %s %r, the file has %r" % (where, what, text, in_file))
        if is_printable != printable(in_file):
            fail("%s: %s printable %s" % (where, what, is_printable))
    return b"".join(latin1(text) for _, text, _, _ in texts)


def check_file(path, name=None):
    """sivrak --json PATH against sivrak PATH and against the file itself;
    returns the bytes of every decoded text."""
    name = os.fsencode(name or path)
    with open(path, "rb") as f:
        data = f.read()
    status, out, err = run(["--json", path])
    text_status, text_out, _ = run([path])
    where = os.path.basename(path)
    if err:
        fail("%s: --json wrote to standard error: %r" % (where, err))
    if status != text_status:
        fail("%s: exit status %d, the text report's %d" % (where, status, text_status))
    try:
        doc = json.loads(out.decode("ascii"))
    except (UnicodeDecodeError, ValueError) as error:
        fail("%s: not a JSON document of ASCII: %s" % (where, error))
        return b""
    head = {k: doc.get(k) for k in ("format", "tool", "mode", "size")}
    head["file"] = latin1(doc.get("file", ""))
    if head != {"format": 1, "tool": "sivrak", "mode": "records", "file": name, "size": len(data)}:
        fail("%s: head %r" % (where, head))
    records, end = expected_walk(data)
    got = [(r["offset"], r["length"]) for r in doc["records"]]
    if got != records or [r["number"] for r in doc["records"]] != list(range(len(records))):
        fail("%s: records %r, the framing gives %r" % (where, got[:5], records[:5]))
        return b""
    if doc["end"] != end:
        fail("%s: end %r, expected %r" % (where, doc["end"], end))
    decoded = b""
    for record in doc["records"]:
        record_bytes = data[record["offset"]:record["offset"] + record["length"]]
        if record["type"] != record_bytes[0] or record["checksum_ok"] != (sum(record_bytes) % 256 == 0xFF):
            fail("%s: record %d: type or checksum verdict" % (where, record["number"]))
        decoded += check_names_against_file("%s record %d" % (where, record["number"]), record, record_bytes)
    made = text_from_document(doc, data, name)
    if made != text_out:
        at = next((i for i in range(min(len(made), len(text_out))) if made[i] != text_out[i]),
                  min(len(made), len(text_out)))
        fail("%s: the text made from the document differs from sivrak's at byte %d:\n  made %r\n  text %r"
             % (where, at, made[max(0, at - 60):at + 60], text_out[max(0, at - 60):at + 60]))
    return decoded


def record(record_type, body, checksum=None):
    data = bytes([record_type, len(body) + 3]) + body
    return data + bytes([checksum if checksum is not None else (0xFF - sum(data)) % 256])


def export_entry(kind, name):
    return b"\0\0" + bytes([kind]) + b"\0" * (5 if kind == 0x40 else 4) + bytes([len(name)]) + name


def counted(data):
    return bytes([len(data)]) + data


def all_byte_files(work):
    """Files whose names, strings and stamps hold every byte value."""
    every = bytes(range(256))
    exports = [export_entry(kind, every[i:i + 60]) for i, kind in zip(range(0, 256, 60), (0, 0x20, 0x40, 0, 0x20))]
    files = {
        "every_byte_exports.obj": record(0x14, b"".join(exports[:3])) + record(0x94, b"".join(exports[3:])),
        "every_byte_module.obj": record(0x83, bytes([0xB0]) + every[0xF0:0xFC] + b"\0" * 15
                                        + counted(every[:128]) + counted(every[128:200])),
        "every_byte_source.obj": record(0x86, b"\0" * 7 + counted(every[200:256]) + counted(b'"\\/' + every[:29])
                                        + every[0x74:0x80]),
    }
    paths = []
    for name, data in files.items():
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    return paths


def edge_files(work):
    """A stray byte after the last record, length bytes 0 and 1, a record
    of its header alone, and every prefix of a sample."""
    with open(os.path.join(samples_dir, "blink.obj"), "rb") as f:
        blink = f.read()
    files = {"stray_byte.obj": blink + b"\x14", "length_0.obj": blink[:55] + b"\x14\x00" + blink[55:],
             "length_1.obj": b"\x06\x01\x02", "header_alone.obj": b"\xfd\x02\xfd\x02"}
    for size in range(len(blink)):
        files["prefix_%03d.obj" % size] = blink[:size]
    paths = []
    for name, data in files.items():
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    return paths


def case_files(work):
    """Every object file of the end-to-end cases, .rec descriptions built."""
    paths = []
    for tool in sorted(os.listdir(cases_dir)):
        for case in sorted(os.listdir(os.path.join(cases_dir, tool))):
            inputs = os.path.join(cases_dir, tool, case, "input")
            if not os.path.isdir(inputs):
                continue
            for entry in sorted(os.listdir(inputs)):
                source = os.path.join(inputs, entry)
                if not os.path.isfile(source):
                    continue
                target = os.path.join(work, "%s_%s_%s" % (tool, case, entry[:-4] if entry.endswith(".rec") else entry))
                if entry.endswith(".rec"):
                    subprocess.run([mkobj, source, target], check=True)
                else:
                    with open(source, "rb") as f, open(target, "wb") as g:
                        g.write(f.read())
                paths.append(target)
    return paths


with tempfile.TemporaryDirectory() as work:
    checked = 0
    for path in case_files(work) + edge_files(work):
        check_file(path)
        checked += 1
    for folder in (samples_dir, corpus_dir):
        for entry in sorted(os.listdir(folder)):
            path = os.path.join(folder, entry)
            if os.path.isfile(path) and (folder == corpus_dir or entry.endswith(".obj")):
                check_file(path)
                checked += 1
    seen = set()
    for path in all_byte_files(work):
        seen |= set(check_file(path))
        checked += 1
    if seen != set(range(256)):
        fail("the decoded names hold %d of the 256 byte values" % len(seen))

    # Standard input, from a pipe and from a file: the document of the file,
    # named "-".
    sample = os.path.join(samples_dir, "uart.obj")
    _, by_name, _ = run(["--json", sample])
    expected = json.loads(by_name)
    expected["file"] = "-"
    with open(sample, "rb") as f:
        _, redirected, _ = run(["--json", "-"], stdin=f)
    with open(sample, "rb") as f:
        piped = subprocess.run(["sh", "-c", 'cat | "$0" --json -', sivrak], stdin=f,
                               stdout=subprocess.PIPE).stdout
    for how, out in (("a file", redirected), ("a pipe", piped)):
        if json.loads(out) != expected:
            fail("--json - from %s is not the document of the file" % how)

    print("%d files checked" % checked)
sys.exit(1 if failures else 0)
