"""Writes picture fixtures made by real tools (Pillow, ImageMagick, cjpeg) and their reference pixels.

Usage: picture_fixtures.py OUTDIR. Writes OUTDIR/manifest.txt with one line per fixture:
    name kind width height
kind is "exact" (OUTDIR/name.rgba holds Pillow's RGBA pixels), "jpeg" (OUTDIR/name.rgba holds djpeg's
pixels with alpha 255, compared with a tolerance) or "reject" (the decoder must refuse the file).
"""
import os
import struct
import subprocess
import sys

from PIL import Image

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
manifest = []
CONVERT = "/usr/bin/convert"


def base_rgb(w=37, h=23):
    """Gradients, sharp edges and a few flat areas: odd sizes catch row and column mistakes."""
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            if (x // 5 + y // 4) % 3 == 0:
                px[x, y] = (255, 40, 0)
            else:
                px[x, y] = ((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256)
    return im


def base_rgba(w=37, h=23):
    im = base_rgb(w, h).convert("RGBA")
    px = im.load()
    for y in range(h):
        for x in range(w):
            r, g, b, _ = px[x, y]
            px[x, y] = (r, g, b, (x * 13 + y * 3) % 256)
    return im


def reference(name):
    """Pillow's decoding of the fixture as RGBA bytes."""
    im = Image.open(os.path.join(out, name))
    im.seek(0)
    return im.convert("RGBA")


def add_exact(name):
    im = reference(name)
    with open(os.path.join(out, name + ".rgba"), "wb") as f:
        f.write(im.tobytes())
    manifest.append(f"{name} exact {im.width} {im.height}")


def add_reject(name):
    manifest.append(f"{name} reject 0 0")


def magick(src, dst, *args):
    subprocess.run([CONVERT, os.path.join(out, src), *args, os.path.join(out, dst)], check=True)


rgb = base_rgb()
rgba = base_rgba()
rgb.save(os.path.join(out, "base.png"))
rgba.save(os.path.join(out, "base_rgba.png"))

# ---- PNG ----
rgb.save(os.path.join(out, "rgb8.png"))
add_exact("rgb8.png")
rgba.save(os.path.join(out, "rgba8.png"))
add_exact("rgba8.png")
rgb.convert("L").save(os.path.join(out, "grey8.png"))
add_exact("grey8.png")
rgb.convert("L").convert("1").save(os.path.join(out, "grey1.png"))
add_exact("grey1.png")
rgba.convert("LA").save(os.path.join(out, "greyalpha8.png"))
add_exact("greyalpha8.png")
for depth in (2, 4):
    magick("base.png", f"grey{depth}.png", "-colorspace", "Gray", "-define", f"png:bit-depth={depth}",
           "-define", "png:color-type=0")
    add_exact(f"grey{depth}.png")
pal = rgb.quantize(colors=200)
pal.save(os.path.join(out, "pal8.png"))
add_exact("pal8.png")
for depth, colors in ((1, 2), (2, 4), (4, 16)):
    rgb.quantize(colors=colors).save(os.path.join(out, f"pal{depth}.png"), bits=depth)
    add_exact(f"pal{depth}.png")
# tRNS of three entries: only the first three palette entries become (partly) transparent.
pal.save(os.path.join(out, "pal_trns3.png"), transparency=bytes([0, 100, 200]))
add_exact("pal_trns3.png")
rgb.save(os.path.join(out, "rgb_trns.png"), transparency=(255, 40, 0))
add_exact("rgb_trns.png")
rgb.convert("L").save(os.path.join(out, "grey_trns.png"), transparency=76)
add_exact("grey_trns.png")
# Adam7 twins of several kinds.
for src in ("rgba8.png", "pal4.png", "grey1.png", "grey8.png", "rgb_trns.png"):
    dst = "adam7_" + src
    magick(src, dst, "-interlace", "PNG")
    add_exact(dst)
magick("base.png", "rgb16.png", "-depth", "16", "-define", "png:bit-depth=16")
add_reject("rgb16.png")
# A tiny Adam7 picture where some passes are empty.
base_rgba(3, 2).save(os.path.join(out, "tiny.png"))
magick("tiny.png", "adam7_tiny.png", "-interlace", "PNG")
add_exact("adam7_tiny.png")

# ---- GIF ----
pal.save(os.path.join(out, "plain.gif"), interlace=False)
add_exact("plain.gif")
pal.save(os.path.join(out, "interlaced.gif"), interlace=True)
add_exact("interlaced.gif")
pal.save(os.path.join(out, "transparent.gif"), transparency=3, interlace=False)
add_exact("transparent.gif")
second = base_rgb().transpose(Image.FLIP_LEFT_RIGHT).quantize(colors=64)
pal.save(os.path.join(out, "animated.gif"), save_all=True, append_images=[second], duration=100, loop=0)
add_exact("animated.gif")
rgb.quantize(colors=16).save(os.path.join(out, "small_table.gif"))
add_exact("small_table.gif")

# ---- BMP ----
rgb.save(os.path.join(out, "rgb24.bmp"))
add_exact("rgb24.bmp")
pal.save(os.path.join(out, "pal8.bmp"))
add_exact("pal8.bmp")
rgb.convert("1").save(os.path.join(out, "mono.bmp"))
add_exact("mono.bmp")
subprocess.run([CONVERT, os.path.join(out, "pal4.png"), "-type", "Palette", "BMP3:" + os.path.join(out, "pal4.bmp")],
               check=True)
add_exact("pal4.bmp")
subprocess.run([CONVERT, os.path.join(out, "base.png"), "BMP2:" + os.path.join(out, "os2.bmp")], check=True)
add_exact("os2.bmp")
subprocess.run([CONVERT, os.path.join(out, "base.png"), "-define", "bmp:subtype=RGB555",
                os.path.join(out, "rgb555.bmp")], check=True)
add_exact("rgb555.bmp")
subprocess.run([CONVERT, os.path.join(out, "base.png"), "-define", "bmp:subtype=RGB565",
                os.path.join(out, "rgb565.bmp")], check=True)
add_exact("rgb565.bmp")
subprocess.run([CONVERT, os.path.join(out, "base_rgba.png"), "-alpha", "off", "-define", "bmp:subtype=XRGB8888",
                os.path.join(out, "xrgb32.bmp")], check=True)
add_exact("xrgb32.bmp")
subprocess.run([CONVERT, os.path.join(out, "pal8.png"), "-type", "Palette", "-compress", "RLE",
                "BMP3:" + os.path.join(out, "rle8.bmp")], check=True)
add_reject("rle8.bmp")


def top_down_bmp(src, dst):
    """The same picture with its rows stored top first (negative height)."""
    data = bytearray(open(os.path.join(out, src), "rb").read())
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    row = (width * bits + 31) // 32 * 4
    rows = [data[offset + i * row: offset + (i + 1) * row] for i in range(height)]
    data[offset: offset + row * height] = b"".join(reversed(rows))
    struct.pack_into("<i", data, 22, -height)
    open(os.path.join(out, dst), "wb").write(data)


top_down_bmp("rgb24.bmp", "topdown24.bmp")
add_exact("topdown24.bmp")
top_down_bmp("pal8.bmp", "topdown8.bmp")
add_exact("topdown8.bmp")

# ---- PCX ----
pal.save(os.path.join(out, "pal.pcx"))
add_exact("pal.pcx")
rgb.save(os.path.join(out, "rgb.pcx"))
add_exact("rgb.pcx")
rgb.convert("L").save(os.path.join(out, "grey.pcx"))
add_exact("grey.pcx")

# ---- TGA ----
rgb.save(os.path.join(out, "rgb24.tga"))
add_exact("rgb24.tga")
rgba.save(os.path.join(out, "rgba32.tga"))
add_exact("rgba32.tga")
rgb.convert("L").save(os.path.join(out, "grey.tga"))
add_exact("grey.tga")
pal.save(os.path.join(out, "mapped.tga"))
add_exact("mapped.tga")
rgb.save(os.path.join(out, "rgb24_rle.tga"), compression="tga_rle")
add_exact("rgb24_rle.tga")
rgba.save(os.path.join(out, "rgba32_rle.tga"), compression="tga_rle")
add_exact("rgba32_rle.tga")
rgb.convert("L").save(os.path.join(out, "grey_rle.tga"), compression="tga_rle")
add_exact("grey_rle.tga")
pal.save(os.path.join(out, "mapped_rle.tga"), compression="tga_rle")
add_exact("mapped_rle.tga")


def top_down_tga(src, dst):
    data = bytearray(open(os.path.join(out, src), "rb").read())
    w, h = struct.unpack_from("<HH", data, 12)
    depth = data[16] // 8
    start = 18 + data[0] + (struct.unpack_from("<H", data, 5)[0] * ((data[7] + 7) // 8) if data[1] else 0)
    row = w * depth
    rows = [data[start + i * row: start + (i + 1) * row] for i in range(h)]
    data[start: start + row * h] = b"".join(reversed(rows))
    data[17] |= 0x20
    open(os.path.join(out, dst), "wb").write(data)


top_down_tga("rgb24.tga", "topdown.tga")
add_exact("topdown.tga")

# ---- JPEG (compared with djpeg: plain upsampling, accurate integer transform) ----
rgb_big = base_rgb(61, 45)
rgb_big.save(os.path.join(out, "jpeg_src.ppm"))
rgb_big.convert("L").save(os.path.join(out, "jpeg_src.pgm"))
jpegs = [
    ("baseline420.jpg", ["-quality", "90"], "jpeg_src.ppm"),
    ("baseline444.jpg", ["-quality", "90", "-sample", "1x1"], "jpeg_src.ppm"),
    ("baseline422.jpg", ["-quality", "75", "-sample", "2x1"], "jpeg_src.ppm"),
    ("progressive420.jpg", ["-quality", "90", "-progressive"], "jpeg_src.ppm"),
    ("progressive444.jpg", ["-quality", "95", "-progressive", "-sample", "1x1"], "jpeg_src.ppm"),
    ("restart.jpg", ["-quality", "85", "-restart", "1B"], "jpeg_src.ppm"),
    ("progressive_restart.jpg", ["-quality", "85", "-progressive", "-restart", "2B"], "jpeg_src.ppm"),
    ("optimized.jpg", ["-quality", "60", "-optimize"], "jpeg_src.ppm"),
    ("grey.jpg", ["-quality", "90", "-grayscale"], "jpeg_src.pgm"),
    ("grey_progressive.jpg", ["-quality", "90", "-progressive"], "jpeg_src.pgm"),
    ("q100.jpg", ["-quality", "100", "-sample", "1x1"], "jpeg_src.ppm"),
]
for name, args, src in jpegs:
    with open(os.path.join(out, name), "wb") as f:
        subprocess.run(["cjpeg", *args, os.path.join(out, src)], stdout=f, check=True)
    ppm = subprocess.run(["djpeg", "-nosmooth", "-dct", "int", "-ppm", os.path.join(out, name)],
                         stdout=subprocess.PIPE, check=True).stdout
    im = Image.open(__import__("io").BytesIO(ppm)).convert("RGBA")
    with open(os.path.join(out, name + ".rgba"), "wb") as f:
        f.write(im.tobytes())
    manifest.append(f"{name} jpeg {im.width} {im.height}")
with open(os.path.join(out, "arith.jpg"), "wb") as f:
    subprocess.run(["cjpeg", "-arithmetic", os.path.join(out, "jpeg_src.ppm")], stdout=f, check=True)
add_reject("arith.jpg")

with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
