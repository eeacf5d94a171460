"""Writes the seed corpora of fuzz_groupfile, fuzz_zip and fuzz_scriptfile (run with /usr/bin/python3)."""
import io
import os
import struct
import zipfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def group(entries):
    out = b"StruxArchive" + struct.pack("<i", len(entries))
    for name, data in entries:
        out += name.encode()[:12].ljust(12, b"\0") + struct.pack("<i", len(data))
    return out + b"".join(d for _, d in entries)


def counted(text, area):
    return bytes([len(text)]) + text.encode().ljust(area, b"\0")


def ssi(version, entries):
    out = struct.pack("<ii", version, len(entries)) + counted("Add-on", 32)
    if version == 2:
        out += counted("v2", 12)
    out += counted("line one", 70) + counted("", 70) + counted("line three", 70)
    for name, data in entries:
        out += bytes([len(name)]) + name.encode().ljust(12, b"\0") + struct.pack("<i", len(data)) + bytes(104)
    return out + b"".join(d for _, d in entries)


small = [("A.TXT", b"alpha"), ("B.DAT", bytes(range(40))), ("A.TXT", b"later alpha")]
put("fuzz_groupfile", "plain.grp", group(small))
put("fuzz_groupfile", "nested.grp", group([("PAD", b"pp"), ("INNER.GRP", group(small)), ("Z", b"z")]))
put("fuzz_groupfile", "ssi1.ssi", ssi(1, small))
put("fuzz_groupfile", "ssi2.ssi", ssi(2, small))

text = b"sector wall sprite tile palette " * 40
for label, method, comment in (("stored", zipfile.ZIP_STORED, b""), ("deflated", zipfile.ZIP_DEFLATED, b""),
                               ("comment", zipfile.ZIP_DEFLATED, b"a comment")):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression=method) as z:
        # A fixed time stamp keeps the seeds the same from run to run.
        for name, data in (("maps/e1l1.map", text), ("GAME.CON", b"define X 1\n"), ("maps/", b"")):
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data, compress_type=method)
        z.comment = comment
    put("fuzz_zip", label + ".zip", buf.getvalue())
c = zlib.compressobj(9, zlib.DEFLATED, -15)
put("fuzz_zip", "raw.deflate", c.compress(text * 3) + c.flush())
put("fuzz_zip", "group.grp", group(small))

put("fuzz_scriptfile", "def.txt", b"\x00tile 12 { texture 0x1F file \"a b.png\" } // note\r\n"
    b"define GAMEFLAG_GT 64 /* block\n comment */ alpha 1.5e3 -010 \\\"q\\\"\n\r{ unclosed")
put("fuzz_scriptfile", "numbers.txt", b"\x03007 0x100000000 12abc 1.5x + - . 99999999999 GAMEFLAG_GT\n")
