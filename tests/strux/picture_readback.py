"""Reads a picture with Pillow and writes what it found: prints "mode width height" and writes FILE.pixels
(Pillow's raw pixel bytes) and, for palette pictures, FILE.palette (the 768-byte RGB palette)."""
import sys

from PIL import Image

path = sys.argv[1]
im = Image.open(path)
print(im.mode, im.width, im.height)
with open(path + ".pixels", "wb") as f:
    f.write(im.tobytes())
if im.mode == "P":
    pal = im.getpalette() or []
    with open(path + ".palette", "wb") as f:
        f.write(bytes(pal[:768]).ljust(768, b"\0"))
