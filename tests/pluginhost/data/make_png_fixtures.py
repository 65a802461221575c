#!/usr/bin/python3
"""Writes the PNG fixtures of the drawn dialog's image tests into this folder.

Run once with python3-pil; pngcheck confirms every file but the cut one.
The huge file is written by hand: a valid header declaring 100000 x 100000
pixels and nothing behind it.
"""
import os
import struct
import subprocess
import zlib

from PIL import Image, PngImagePlugin

here = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(here, name)


Image.new("L", (1, 1), 128).save(path("gray-1x1.png"))

palette = Image.new("P", (3, 1))
palette.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255])
palette.putdata([0, 1, 2])
palette.save(path("palette-trns.png"), transparency=bytes([255, 0, 255]))

deep = Image.new("I;16", (2, 1))
deep.putdata([0, 65535])
deep.save(path("gray-16bit.png"))

info = PngImagePlugin.PngInfo()
gamma = Image.new("RGB", (1, 1), (128, 128, 128))
gamma.save(path("gamma.png"), pnginfo=info)
# PIL writes no gAMA chunk of its own: one for 1/2.2 goes after IHDR.
data = open(path("gamma.png"), "rb").read()
body = struct.pack(">I", 45455)
chunk = struct.pack(">I", 4) + b"gAMA" + body + struct.pack(">I", zlib.crc32(b"gAMA" + body))
data = data[:33] + chunk + data[33:]
open(path("gamma.png"), "wb").write(data)

rgba = Image.new("RGBA", (9, 9))
rgba.putdata([(x * 28, y * 28, 100, 255 - x * 20) for y in range(9) for x in range(9)])
rgba.save(path("rgba-9x9.png"))


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


# PIL writes no interlaced files: the seven Adam7 passes of the same
# pixels, each row with filter 0.
passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
          (0, 1, 1, 2)]
pixels = list(rgba.getdata())
raw = b""
for x0, y0, dx, dy in passes:
    for y in range(y0, 9, dy):
        row = b"".join(bytes(pixels[y * 9 + x]) for x in range(x0, 9, dx))
        if row:
            raw += b"\0" + row
ihdr = struct.pack(">IIBBBBB", 9, 9, 8, 6, 0, 0, 1)
interlaced = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
              png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))
open(path("interlaced.png"), "wb").write(interlaced)

whole = open(path("rgba-9x9.png"), "rb").read()
open(path("cut-short.png"), "wb").write(whole[: len(whole) // 2])

ihdr = struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)
idat = zlib.compress(b"\0" * 16)
huge = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")
open(path("huge-header.png"), "wb").write(huge)

for name in ["gray-1x1.png", "palette-trns.png", "gray-16bit.png", "gamma.png", "interlaced.png",
             "rgba-9x9.png"]:
    subprocess.run(["pngcheck", "-q", path(name)], check=True)
