"""Maya IFF pictures from PNGs made here (runs, noise and gradients), in two sets:
- written by oiiotool (64 x 64 tiles, run-length or raw) in every size, channel set and sample
  size below. oiiotool declares a raw tile whose bytes are not a multiple of 4 with padding it
  never writes, and then misreads its own file; such files are compared with their source only,
  all others with oiiotool's reading of the IFF as well.
- written here with other tile sizes and orders (a second, independent writer), compared with
  oiiotool's reading of them and with their source. oiiotool 2.4.7 misreads tile groups that
  hold ZBUF chunks, so a picture with Z buffers is compared with its source only.
The source is the PNG as oiiotool reads it. Alpha is not compared: the plug-in drops it (and
oiiotool swaps the alpha planes of the 16-bit run-length files it writes)."""

import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from iffwriter import maya_chunk, maya_group, maya_packets as packets  # noqa: E402
from pictures import Picture
from images import write_png
from references import as_rgb, oiiotool

SIZES = [(67, 45), (1, 1), (64, 64), (65, 3), (130, 70), (3, 130), (129, 1)]

# name, width, height, channels, bits, tile width, tile height, order, run-length, Z buffer
OWN_TILINGS = [
    ("own_rgb8_16x8_scattered", 67, 45, 3, 8, 16, 8, "scattered", True, False),
    ("own_rgba16_7x5_top_down", 33, 17, 4, 16, 7, 5, "top_down", True, False),
    ("own_rgb16_1x9_raw", 40, 9, 3, 16, 1, 9, "scattered", False, False),
    ("own_rgba8_whole", 50, 30, 4, 8, 50, 30, "maya", True, False),
    ("own_rgb8_100x3_rows", 100, 20, 3, 8, 100, 3, "top_down", False, False),
    ("own_rgb8_8x4_z", 20, 10, 3, 8, 8, 4, "maya", True, True),
]


def samples(width, height, channels, bits, rng):
    """Top row first, each pixel a tuple: runs of one colour, noise, and a gradient."""
    top = (1 << bits) - 1
    out, pixel = [], tuple(0 for _ in range(channels))
    for y in range(height):
        for x in range(width):
            kind = rng.randrange(4)
            if kind == 0:
                pixel = tuple(rng.randrange(top + 1) for _ in range(channels))
            elif kind == 1:
                pixel = tuple((x * 7 + y * 3 + 40 * c) * top // (width * 7 + height * 3 + 120)
                              for c in range(channels))
            out.append(pixel)
    return out


# --- a writer of Maya files with any tiling -------------------------------------------------

def own_maya_file(width, height, channels, bits, pixels, tile_w, tile_h, order, rle, z, rng):
    """Tiles bottom-up in file rows, channels stored in reverse order (A B G R); with `z` a
    ZBUF chunk of raw floats after each tile."""
    size = 2 if bits == 16 else 1

    def sample(x, file_row, c):
        return pixels[(height - 1 - file_row) * width + x][c]

    rects = [(x, y, min(x + tile_w, width) - 1, min(y + tile_h, height) - 1)
             for y in range(0, height, tile_h) for x in range(0, width, tile_w)]
    if order == "top_down":
        rects.reverse()
    elif order == "scattered":
        rng.shuffle(rects)
    chunks = []
    for x1, y1, x2, y2 in rects:
        where = [(x, y) for y in range(y1, y2 + 1) for x in range(x1, x2 + 1)]
        raw = bytearray()
        for x, y in where:
            for c in reversed(range(channels)):
                v = sample(x, y, c)
                raw += struct.pack(">H", v) if size == 2 else bytes([v])
        data = bytes(raw)
        if rle:
            planes = bytearray()
            for part in range(size):
                shift = 8 if size == 2 and part == 0 else 0
                for c in reversed(range(channels)):
                    planes += packets(bytes((sample(x, y, c) >> shift) & 0xFF for x, y in where))
            if len(planes) < len(raw):
                data = bytes(planes)
        corners = struct.pack(">HHHH", x1, y1, x2, y2)
        chunks.append(maya_chunk(b"RGBA", corners + data))
        if z:
            chunks.append(maya_chunk(b"ZBUF", corners + struct.pack(">f", 1.5) * len(where)))
    flags = (0x3 if channels == 4 else 0x1) | (0x4 if z else 0)
    tbhd = struct.pack(">IIHHIHHIII", width, height, 1, 1, flags, size - 1, len(rects),
                       1 if rle else 0, 0, 0)
    return maya_group(b"CIMG", [maya_chunk(b"TBHD", tbhd), maya_group(b"TBMP", chunks)])


def oiiotool_reads(data):
    """Whether oiiotool reads the file right: no chunk claims bytes past the end of the file
    (its raw-tile fault) and the tile group holds no ZBUF chunks."""
    pos = 12
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack_from(">I", data, pos + 4)[0]
        if kind == b"FOR4":
            pos += 12
            continue
        if pos + 8 + size > len(data) or kind == b"ZBUF":
            return False
        pos += 8 + size + (-size % 4)
    return True


# --- the pictures ---------------------------------------------------------------------------

def sources(folder):
    """(name, PNG, width, height) of each source, written in one sequence of random draws."""
    rng = random.Random(2024)
    made = []
    for width, height in SIZES:
        for channels in (3, 4):
            for bits in (8, 16):
                name = "src_%dx%d_%s%d" % (width, height, "rgba" if channels == 4 else "rgb",
                                           bits)
                png = os.path.join(folder, name + ".png")
                write_png(png, width, height, channels, bits,
                          samples(width, height, channels, bits, rng))
                made.append((name, png, width, height))
    for name, width, height, channels, bits, tile_w, tile_h, order, rle, z in OWN_TILINGS:
        pixels = samples(width, height, channels, bits, rng)
        png = os.path.join(folder, name + ".png")
        write_png(png, width, height, channels, bits, pixels)
        with open(os.path.join(folder, name + ".iff"), "wb") as f:
            f.write(own_maya_file(width, height, channels, bits, pixels, tile_w, tile_h, order,
                                  rle, z, rng))
        made.append((name, png, width, height))
    return made


def pictures_of(folder, name, png, width, height):
    """oiiotool's run-length and raw IFFs of a source PNG ("src_..."), or the IFF written here
    beside it, with the source as oiiotool reads it. oiiotool starts slowly, so this is one run
    of it."""
    source = os.path.join(folder, name + ".ppm")
    if name.startswith("src_"):
        names = ["%s_%s" % (name[4:], c) for c in ("rle", "none")]
        oiiotool([png, "--compression", "rle", "-o", os.path.join(folder, names[0] + ".iff"),
                  "--compression", "none", "-o", os.path.join(folder, names[1] + ".iff")] +
                 as_rgb(source))
    else:
        names = [name]
        oiiotool([png] + as_rgb(source))
    made = []
    for each in names:
        picture = Picture("maya", each, folder, "maya", 24, width, height, ["source"],
                          source=source)
        if oiiotool_reads(open(picture.iff, "rb").read()):
            picture.references.append("oiiotool")
        made.append(picture)
    return made


def maya_pictures(work, pool):
    folder = os.path.join(work, "maya")
    os.makedirs(folder, exist_ok=True)
    pictures = []
    for made in pool.map(lambda s: pictures_of(folder, *s), sources(folder)):
        pictures += made
    return pictures
