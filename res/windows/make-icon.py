#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the Windows icon group of the program from its artwork.

Eleven images, in the order Windows picks from: the 256 x 256 artwork as PNG; 48, 32 and
16 pixels in 32-bit colour with alpha; the PNG again; 48, 32 and 16 pixels with 256 colours;
48, 32 and 16 pixels with 16 colours. Each size starts from the artwork rendered at that size
(ICONS_DIR/app-icon-SIZE.png); ImageMagick reads the pixels and makes the palettes, this
script writes the bitmaps and the icon directory.

usage: make-icon.py ICONS_DIR OUT.ico
"""
import os
import struct
import subprocess
import sys

SIZES = (48, 32, 16)
# Semi-transparent edges of the palette images are blended onto the usual window colour.
PALETTE_BACKGROUND = "#f0f0f0"


def magick(*args):
    return subprocess.run(["convert", *args], check=True, stdout=subprocess.PIPE).stdout


def rgba_pixels(artwork, size):
    raw = magick(artwork, "-resize", f"{size}x{size}!", "-depth", "8", "rgba:-")
    return [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]


def quantized_pixels(artwork, size, colours):
    raw = magick(artwork, "-resize", f"{size}x{size}!", "-background", PALETTE_BACKGROUND,
                 "-alpha", "remove", "+dither", "-colors", str(colours), "-depth", "8", "rgb:-")
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def row_stride(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def and_mask(alpha, size):
    """1 bit per pixel, set where the pixel is transparent; rows bottom-up, 32-bit aligned."""
    stride = row_stride(size)
    out = bytearray()
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            if alpha[y * size + x] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def bitmap_header(size, bit_count, image_bytes, palette_len):
    # The height counts the colour bitmap and the mask together.
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bit_count, 0, image_bytes, 0, 0,
                       palette_len, 0)


def true_colour_image(artwork, size):
    pixels = rgba_pixels(artwork, size)
    colour = bytearray()
    for y in reversed(range(size)):
        for r, g, b, a in pixels[y * size:(y + 1) * size]:
            colour += bytes((b, g, r, a))
    mask = and_mask([p[3] for p in pixels], size)
    return bitmap_header(size, 32, len(colour) + len(mask), 0) + bytes(colour) + mask


def palette_image(artwork, size, bit_count):
    entries = 1 << bit_count
    alpha = [p[3] for p in rgba_pixels(artwork, size)]
    colours = quantized_pixels(artwork, size, entries - 1)
    # Entry 0 is black: transparent pixels must draw black under their mask bit.
    palette = [(0, 0, 0)]
    for c in colours:
        if c not in palette:
            palette.append(c)
    if len(palette) > entries:
        sys.exit(f"{size}px: {len(palette)} colours do not fit a {bit_count}-bit palette")
    palette += [(0, 0, 0)] * (entries - len(palette))
    index = {c: i for i, c in reversed(list(enumerate(palette)))}
    stride = row_stride(size * bit_count)
    bits = bytearray()
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            i = 0 if alpha[y * size + x] < 128 else index[colours[y * size + x]]
            if bit_count == 8:
                row[x] = i
            else:
                row[x // 2] |= i << (4 if x % 2 == 0 else 0)
        bits += row
    mask = and_mask(alpha, size)
    rgbquads = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return (bitmap_header(size, bit_count, len(bits) + len(mask), entries) + rgbquads +
            bytes(bits) + mask)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    icons, out = sys.argv[1], sys.argv[2]

    def artwork(size):
        return os.path.join(icons, f"app-icon-{size}.png")

    # No date chunks: the icon, and so the executable, is the same whenever it is built.
    png = magick(artwork(256), "-resize", "256x256!", "-define", "png:exclude-chunks=date,time",
                 "PNG32:-")
    images = [(256, 32, png)]
    images += [(s, 32, true_colour_image(artwork(s), s)) for s in SIZES]
    images += [(256, 32, png)]
    images += [(s, 8, palette_image(artwork(s), s, 8)) for s in SIZES]
    images += [(s, 4, palette_image(artwork(s), s, 4)) for s in SIZES]

    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, bit_count, data in images:
        colour_count = 16 if bit_count == 4 else 0
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colour_count, 0, 1,
                                 bit_count, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(directory + b"".join(data for _, _, data in images))


if __name__ == "__main__":
    main()
