#!/usr/bin/env python3
"""Draws the About box's icon, a gilt-framed picture of coloured bands with a chequered ball,
and writes it as a Windows .ico with three images: 32x32 and 16x16 in 16 colours, 32x32 in 256.

Usage: make-icon.py OUTPUT.ico
"""
import math
import struct
import sys

# The standard 16-colour icon palette; the 4-bit images use only these colours.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, OLIVE, GREY, SILVER = VGA[0], VGA[1], VGA[3], VGA[8], VGA[7]
RED, LIME, YELLOW, BLUE, MAGENTA, CYAN, WHITE = (VGA[9], VGA[10], VGA[11], VGA[12], VGA[13],
                                                 VGA[14], VGA[15])

# Band colours from the top of the picture down: 16-colour and 256-colour versions.
BANDS_16 = [MAGENTA, RED, YELLOW, LIME, CYAN, BLUE]
BANDS_256 = [(200, 40, 200), (230, 40, 40), (250, 190, 30), (60, 200, 60), (40, 190, 220),
             (50, 80, 230)]


class Layout:
    """Where the frame, the picture inside it and the ball lie, for one icon size."""

    def __init__(self, size):
        self.size = size
        if size == 32:
            self.frame = (1, 4, 30, 27)  # left, top, right, bottom (inclusive)
            self.border = 3
            self.ball = (19.5, 16.5, 6.3)  # centre x, centre y, radius
        else:
            self.frame = (0, 2, 14, 13)
            self.border = 2
            self.ball = (9.5, 8.5, 3.2)
        left, top, right, bottom = self.frame
        b = self.border
        self.inner = (left + b, top + b, right - b, bottom - b)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def frame_colour(layout, x, y, rich):
    """The gilt frame: black outline, light top and left edges, dark bottom and right."""
    left, top, right, bottom = layout.frame
    if x in (left, right) or y in (top, bottom):
        return BLACK
    ring = min(x - left, y - top, right - x, bottom - y)  # 1 is outermost inside the outline
    lit = (x - left) + (y - top) < (right - x) + (bottom - y)
    inner_edge = ring == layout.border - 1
    if not rich:
        if inner_edge and layout.border > 2:
            return OLIVE
        return YELLOW if lit else OLIVE
    gold, light, dark = (214, 170, 60), (255, 226, 130), (130, 92, 24)
    if inner_edge and layout.border > 2:
        return dark if lit else light
    return mix(gold, light if lit else dark, 0.7 if ring == 1 else 0.35)


def band_colour(layout, y, rich):
    """Horizontal bands filling the picture, each brightest along its middle row."""
    _, top, _, bottom = layout.inner
    rows = bottom - top + 1
    index = (y - top) * len(BANDS_16) // rows
    if not rich:
        return BANDS_16[index]
    start = top + (index * rows + len(BANDS_16) - 1) // len(BANDS_16)
    end = top + ((index + 1) * rows + len(BANDS_16) - 1) // len(BANDS_16) - 1
    middle = (start + end) / 2
    half = max((end - start) / 2, 0.5)
    t = abs(y - middle) / half
    return mix(BANDS_256[index], (0, 0, 0), 0.3 * t)


def ball_colour(layout, x, y, rich):
    """A red and white chequered ball, lit from the upper left; None outside it."""
    cx, cy, r = layout.ball
    dx, dy = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
    d2 = dx * dx + dy * dy
    if d2 > 1.0:
        return None
    dz = math.sqrt(1.0 - d2)
    longitude = math.atan2(dx, dz)
    latitude = math.asin(max(-1.0, min(1.0, dy)))
    step = math.pi / 4
    red = (math.floor(longitude / step) + math.floor(latitude / step)) % 2 == 0
    light = max(0.0, -0.5 * dx - 0.55 * dy + 0.67 * dz)
    if not rich:
        if d2 > 0.72 and dx + dy > 0.2:
            return MAROON if red else SILVER
        return RED if red else WHITE
    base = (225, 30, 30) if red else (250, 250, 250)
    shade = 0.45 + 0.55 * light
    colour = tuple(int(round(c * shade)) for c in base)
    if light > 0.93:
        colour = mix(colour, (255, 255, 255), 0.6)
    return colour


def shadow_colour(layout, x, y, rich):
    """A one-pixel drop shadow below and right of the frame; None elsewhere."""
    left, top, right, bottom = layout.frame
    if (x == right + 1 and top + 1 <= y <= bottom + 1) or (
            y == bottom + 1 and left + 1 <= x <= right + 1):
        return GREY if not rich else (110, 110, 110)
    return None


def pixel(layout, x, y, rich):
    left, top, right, bottom = layout.frame
    if not (left <= x <= right and top <= y <= bottom):
        return shadow_colour(layout, x, y, rich)
    il, it, ir, ib = layout.inner
    if not (il <= x <= ir and it <= y <= ib):
        return frame_colour(layout, x, y, rich)
    ball = ball_colour(layout, x, y, rich)
    return ball if ball is not None else band_colour(layout, y, rich)


def draw(size, rich):
    """Rows of RGB tuples, top row first; None is transparent."""
    layout = Layout(size)
    return [[pixel(layout, x, y, rich) for x in range(size)] for y in range(size)]


def palette_for(picture, bits):
    if bits == 4:
        return list(VGA)
    colours = sorted({c for row in picture for c in row if c is not None} | {BLACK})
    if len(colours) > 256:
        raise SystemExit("the 256-colour image uses %d colours" % len(colours))
    return colours + [BLACK] * (256 - len(colours))


def pack_rows(rows, width, bits):
    """Bottom-up rows of `bits`-bit values, each padded to a multiple of four bytes."""
    stride = (width * bits + 31) // 32 * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, value in enumerate(row):
            bit = x * bits
            line[bit // 8] |= value << (8 - bits - bit % 8)
        out += line
    return bytes(out)


def icon_image(picture, bits):
    """One RT_ICON image: header, palette, colour bits, AND mask (1 = transparent)."""
    size = len(picture)
    palette = palette_for(picture, bits)
    index = {c: i for i, c in reversed(list(enumerate(palette)))}
    try:
        colours = [[index[c] if c is not None else 0 for c in row] for row in picture]
    except KeyError as missing:
        raise SystemExit("colour %s is not in the %d-bit palette" % (missing, bits))
    mask = [[1 if c is None else 0 for c in row] for row in picture]
    xor = pack_rows(colours, size, bits)
    and_mask = pack_rows(mask, size, 1)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(xor) + len(and_mask),
                         0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header + table + xor + and_mask


def ico_file(images):
    """An .ico file: directory, one entry per (size, bits, image data), the images after it."""
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    entries, data = b"", b""
    for size, bits, image in images:
        colour_count = 16 if bits == 4 else 0
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colour_count, 0, 1, bits,
                               len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    images = [(32, 4, icon_image(draw(32, False), 4)),
              (16, 4, icon_image(draw(16, False), 4)),
              (32, 8, icon_image(draw(32, True), 8))]
    with open(sys.argv[1], "wb") as out:
        out.write(ico_file(images))


if __name__ == "__main__":
    main()
