"""Writes the seed corpora of the picture fuzz targets (Pillow, cjpeg) and fuzz_art (run with /usr/bin/python3)."""
import io
import os
import struct
import subprocess

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def picture(w, h):
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 40) % 256, (y * 60) % 256, ((x + y) * 25) % 256)
    return im


def saved(im, fmt, **options):
    buf = io.BytesIO()
    im.save(buf, fmt, **options)
    return buf.getvalue()


rgb = picture(9, 7)
pal = rgb.quantize(colors=12)
put("fuzz_png", "rgb.png", saved(rgb, "PNG"))
put("fuzz_png", "rgba.png", saved(rgb.convert("RGBA"), "PNG"))
put("fuzz_png", "pal4.png", saved(pal, "PNG", bits=4, transparency=bytes([0, 128])))
put("fuzz_png", "grey1.png", saved(rgb.convert("1"), "PNG"))
put("fuzz_png", "grey_trns.png", saved(rgb.convert("L"), "PNG", transparency=40))
adam7 = subprocess.run(["/usr/bin/convert", "png:-", "-interlace", "PNG", "png:-"], input=saved(rgb, "PNG"),
                       stdout=subprocess.PIPE, check=True).stdout
put("fuzz_png", "adam7.png", adam7)

ppm = saved(picture(17, 11), "PPM")
for name, args in (("baseline.jpg", []), ("progressive.jpg", ["-progressive"]), ("restart.jpg", ["-restart", "1B"]),
                   ("h1v1.jpg", ["-sample", "1x1"]), ("grey.jpg", ["-grayscale"])):
    put("fuzz_jpeg", name, subprocess.run(["cjpeg", *args], input=ppm, stdout=subprocess.PIPE, check=True).stdout)

put("fuzz_gif", "plain.gif", saved(pal, "GIF", interlace=False))
put("fuzz_gif", "interlaced.gif", saved(picture(9, 20).quantize(colors=12), "GIF", interlace=True))
put("fuzz_gif", "transparent.gif", saved(pal, "GIF", transparency=2))

put("fuzz_bmp", "rgb24.bmp", saved(rgb, "BMP"))
put("fuzz_bmp", "pal8.bmp", saved(pal, "BMP"))
put("fuzz_bmp", "mono.bmp", saved(rgb.convert("1"), "BMP"))
put("fuzz_bmp", "rgb565.bmp", subprocess.run(["/usr/bin/convert", "png:-", "-define", "bmp:subtype=RGB565", "bmp:-"],
                                             input=saved(rgb, "PNG"), stdout=subprocess.PIPE, check=True).stdout)

put("fuzz_pcx", "pal.pcx", saved(pal, "PCX"))
put("fuzz_pcx", "rgb.pcx", saved(rgb, "PCX"))

put("fuzz_tga", "rgb.tga", saved(rgb, "TGA"))
put("fuzz_tga", "rgba_rle.tga", saved(rgb.convert("RGBA"), "TGA", compression="tga_rle"))
put("fuzz_tga", "mapped.tga", saved(pal, "TGA"))
put("fuzz_tga", "grey_rle.tga", saved(rgb.convert("L"), "TGA", compression="tga_rle"))


def art(first, tiles, signature=False):
    """An ART file: header, x sizes, y sizes, animation words, column-major pixels."""
    out = b"STRUXART" if signature else b""
    out += struct.pack("<iiii", 1, len(tiles), first, first + len(tiles) - 1)
    out += b"".join(struct.pack("<h", w) for w, h, a in tiles)
    out += b"".join(struct.pack("<h", h) for w, h, a in tiles)
    out += b"".join(struct.pack("<I", a) for w, h, a in tiles)
    return out + b"".join(bytes((x * 7 + y) % 255 for x in range(w) for y in range(h)) for w, h, a in tiles)


put("fuzz_art", "plain.art", art(0, [(8, 8, 0), (5, 3, 0x0C1234C3), (0, 0, 0), (16, 2, 0x83)]))
put("fuzz_art", "signed.art", art(100, [(4, 4, 0), (3, 9, 0x43)], signature=True))
put("fuzz_art", "late.art", art(30700, [(2, 2, 0), (1, 1, 0), (2, 1, 0), (1, 2, 0)]))
