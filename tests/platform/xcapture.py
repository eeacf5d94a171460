#!/usr/bin/python3
# Captures an X window through xwd and reads its dump into a Pillow image: a capture takes a tenth of the time of
# ImageMagick's import, which the window tests call hundreds of times while they wait on the screen.
# As a program: xcapture.py WINDOW FILE.png writes the capture as a PNG and exits 1 when there is none;
# xcapture.py wait ... waits for the screen to change (wait_screen).
import os
import struct
import subprocess
import sys

from PIL import Image, ImageChops

# The 25 big-endian words of the dump's header (X11 XWDFileHeader).
_FIELDS = ("header_size file_version pixmap_format pixmap_depth pixmap_width pixmap_height xoffset byte_order "
           "bitmap_unit bitmap_bit_order bitmap_pad bits_per_pixel bytes_per_line visual_class red_mask green_mask "
           "blue_mask bits_per_rgb colormap_entries ncolors window_width window_height window_x window_y "
           "window_bdrwidth").split()


def read_dump(data):
    """The image of an xwd dump of a 24- or 32-bit TrueColor window, or None when it is not one."""
    if len(data) < 100:
        return None
    h = dict(zip(_FIELDS, struct.unpack(">25I", data[:100])))
    width, height, line = h["pixmap_width"], h["pixmap_height"], h["bytes_per_line"]
    if h["pixmap_format"] != 2 or h["bits_per_pixel"] != 32 or width == 0 or height == 0 or line < width * 4:
        return None
    if (h["red_mask"], h["green_mask"], h["blue_mask"]) != (0xFF0000, 0xFF00, 0xFF):
        return None
    start = h["header_size"] + h["ncolors"] * 12
    if start + line * height > len(data):
        return None
    # ZPixmap at 32 bits: each pixel one 32-bit word in the dump's byte order.
    mode = "BGRX" if h["byte_order"] == 0 else "XRGB"
    return Image.frombuffer("RGB", (width, height), data[start:start + line * height], "raw", mode, line, 1).copy()


def capture(window):
    """The window's pixels as an RGB image, or None when the window cannot be read (gone, or not mapped)."""
    try:
        done = subprocess.run(["xwd", "-silent", "-id", str(window)], capture_output=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if done.returncode != 0:
        return None
    return read_dump(done.stdout)


def share(a, b):
    """The share of pixels that differ between two images (1 when their sizes differ)."""
    if a.size != b.size:
        return 1.0
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    return diff.histogram()[255] / (a.size[0] * a.size[1])


def wait_screen(window, pid, ref, now, least=0.1, tries=300, settle=True):
    """Captures until the window differs from the picture in ref by more than the share least, then (with settle)
    until two captures in a row are alike but for spinning cursors (below a twentieth); that capture is written
    to ref. Bounded by tries, not by a clock. 0 when it did, 2 when the process pid has ended, 1 when the tries ran
    out; the last capture is then written to now."""
    before = Image.open(ref).convert("RGB") if os.path.exists(ref) else None
    last = image = None
    for _ in range(tries):
        try:
            os.kill(pid, 0)
        except OSError:
            return 2
        image = capture(window)
        if image is None:
            continue
        if before is not None and share(before, image) <= least:
            continue
        before = None
        if not settle or (last is not None and share(last, image) < 0.05):
            image.save(ref, compress_level=1)
            return 0
        last = image
    if image is not None:
        image.save(now)
    return 1


if __name__ == "__main__":
    # xcapture.py WINDOW FILE.png, or xcapture.py wait WINDOW PID REF NOW [LEAST [TRIES [SETTLE]]] (SETTLE 0: the
    # first changed capture counts).
    if len(sys.argv) >= 6 and sys.argv[1] == "wait":
        a = sys.argv[2:]
        sys.exit(wait_screen(a[0], int(a[1]), a[2], a[3], float(a[4]) if len(a) > 4 else 0.1,
                             int(a[5]) if len(a) > 5 else 300, a[6] != "0" if len(a) > 6 else True))
    if len(sys.argv) != 3:
        sys.exit("usage: xcapture.py WINDOW FILE.png | xcapture.py wait WINDOW PID REF NOW [LEAST [TRIES [SETTLE]]]")
    image = capture(sys.argv[1])
    if image is None:
        sys.exit(1)
    image.save(sys.argv[2])
