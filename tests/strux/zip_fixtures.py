"""Writes zip fixtures with Python's zipfile: python3 zip_fixtures.py KIND OUT.zip DIR NAME..."""
import sys
import zipfile

kind, out, base, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
if kind == "bzip2":
    # The first entry bzip2 (a method we refuse), the rest deflated.
    with zipfile.ZipFile(out, "w") as z:
        for i, name in enumerate(names):
            method = zipfile.ZIP_BZIP2 if i == 0 else zipfile.ZIP_DEFLATED
            z.write(f"{base}/{name}", name, compress_type=method)
elif kind == "comment":
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for name in names:
            z.write(f"{base}/{name}", name)
        z.comment = b"an archive comment hides the end record from a fixed-size read"
else:
    sys.exit(f"unknown kind {kind}")
