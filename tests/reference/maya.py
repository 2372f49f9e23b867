#!/usr/bin/env python3
"""Maya IFF pictures against OpenImageIO: decodes through the plug-in under Wine, by both paths,
with the whole file granted and with the file arriving, and compares the pixels with what
oiiotool reads.

Two sets of pictures, from PNGs made here (runs, noise and gradients):
- written by oiiotool (64 x 64 tiles, run-length or raw) in every size, channel set and sample
  size below. oiiotool declares a raw tile whose bytes are not a multiple of 4 with padding it
  never writes, and then misreads its own file; such files are compared with the source picture
  as oiiotool reads it, all others with oiiotool's reading of the IFF as well.
- written here with other tile sizes and orders (a second, independent writer), compared with
  oiiotool's reading of them and with their source. oiiotool 2.4.7 misreads tile groups that
  hold ZBUF chunks, so a picture with Z buffers is compared with its source only.

Alpha is not compared: the plug-in drops it (and oiiotool swaps the alpha planes of the 16-bit
run-length files it writes)."""

import argparse
import concurrent.futures
import os
import random
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import Mismatch, first_difference, read_bmp, read_ppm  # noqa: E402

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


def run(command):
    return subprocess.run(command, capture_output=True, timeout=300)


# --- source pictures ------------------------------------------------------------------------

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


def write_png(path, width, height, channels, bits, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for pixel in pixels[y * width:(y + 1) * width]:
            for v in pixel:
                raw += struct.pack(">H", v) if bits == 16 else bytes([v])

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, bits, 6 if channels == 4 else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


# --- a writer of Maya files with any tiling -------------------------------------------------

def maya_chunk(kind, data):
    return kind + struct.pack(">I", len(data)) + data + b"\0" * (-len(data) % 4)


def maya_group(kind, chunks):
    content = kind + b"".join(chunks)
    return b"FOR4" + struct.pack(">I", len(content)) + content


def packets(plane):
    out, i = bytearray(), 0
    while i < len(plane):
        same = 1
        while i + same < len(plane) and same < 128 and plane[i + same] == plane[i]:
            same += 1
        if same > 1:
            out += bytes([0x80 | (same - 1), plane[i]])
            i += same
            continue
        start = i
        i += 1
        while i < len(plane) and i - start < 128 and not (
                i + 1 < len(plane) and plane[i] == plane[i + 1]):
            i += 1
        out += bytes([i - start - 1]) + plane[start:i]
    return bytes(out)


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


def tile_group_facts(data):
    """Whether a chunk claims bytes past the end of the file (the oiiotool raw-tile fault), and
    whether the tile group holds ZBUF chunks."""
    pos, overruns, z = 12, False, False
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack_from(">I", data, pos + 4)[0]
        if kind == b"FOR4":
            pos += 12
            continue
        overruns = overruns or pos + 8 + size > len(data)
        z = z or kind == b"ZBUF"
        pos += 8 + size + (-size % 4)
    return overruns, z


# --- pictures, references and comparisons ---------------------------------------------------

def oiiotool(arguments):
    result = run(["oiiotool", "--iconfig", "oiio:UnassociatedAlpha", "1"] + arguments)
    if result.returncode != 0:
        raise Mismatch("oiiotool %s failed: %s" % (" ".join(arguments),
                                                    result.stderr.decode()[-200:]))


def as_rgb(ppm):
    """oiiotool arguments that write the top picture's red, green and blue in 8 bits."""
    return ["--ch", "R,G,B", "-d", "uint8", "-o", ppm]


def make_pictures(work, pool):
    """Writes the sources and their IFFs; each picture carries its references as oiiotool
    reads them (the source read once for both compressions)."""
    rng = random.Random(2024)
    jobs = []
    for width, height in SIZES:
        for channels in (3, 4):
            for bits in (8, 16):
                source = "src_%dx%d_%s%d" % (width, height, "rgba" if channels == 4 else "rgb",
                                             bits)
                png = os.path.join(work, source + ".png")
                write_png(png, width, height, channels, bits,
                          samples(width, height, channels, bits, rng))
                jobs.append((source, png, width, height))
    for name, width, height, channels, bits, tile_w, tile_h, order, rle, z in OWN_TILINGS:
        pixels = samples(width, height, channels, bits, rng)
        png = os.path.join(work, name + ".png")
        write_png(png, width, height, channels, bits, pixels)
        with open(os.path.join(work, name + ".iff"), "wb") as f:
            f.write(own_maya_file(width, height, channels, bits, pixels, tile_w, tile_h, order,
                                  rle, z, rng))
        jobs.append((name, png, width, height))
    pictures = []
    for made in pool.map(lambda job: oiiotool_pictures(work, *job), jobs):
        pictures += made
    return pictures


def oiiotool_pictures(work, name, png, width, height):
    """The pictures of one source: oiiotool's IFFs of a source PNG ("src_..."), or the IFF
    written here beside it. oiiotool starts slowly, so each step is one run of it."""
    source = os.path.join(work, name + ".ppm")
    if name.startswith("src_"):
        made = [os.path.join(work, "%s_%s.iff" % (name[4:], c)) for c in ("rle", "none")]
        oiiotool([png, "--compression", "rle", "-o", made[0], "--compression", "none", "-o",
                  made[1]] + as_rgb(source))
    else:
        made = [os.path.join(work, name + ".iff")]
        oiiotool([png] + as_rgb(source))
    source_pixels = read_ppm(open(source, "rb").read())[2]
    pictures, readings = [], []
    for iff in made:
        picture = os.path.basename(iff)[:-4]
        faulty, z = tile_group_facts(open(iff, "rb").read())
        pictures.append({"name": picture, "iff": iff, "width": width, "height": height,
                         "references": {"the source": source_pixels}, "faulty": faulty})
        if not faulty and not z:
            readings.append((pictures[-1], os.path.join(work, picture + ".oiio.ppm")))
    if readings:
        oiiotool(sum(([p["iff"]] + as_rgb(ppm) for p, ppm in readings), []))
    for p, ppm in readings:
        p["references"]["oiiotool's reading"] = read_ppm(open(ppm, "rb").read())[2]
    return pictures


# Whole page and row by row, each with the whole file and with it arriving a byte at a time.
WAYS = (("page", []), ("rows", ["--rows"]), ("page_arriving", ["--feed", "1"]),
        ("rows_arriving", ["--rows", "--feed", "1"]))


def check(picture, converter, work):
    """Answers (comparisons made, failures)."""
    name, failures, comparisons = picture["name"], [], 0
    base = os.path.join(work, name)
    for way, flags in WAYS:
        bmp = "%s.%s.bmp" % (base, way)
        result = run(["wine", converter] + flags + [picture["iff"], bmp])
        if result.returncode != 0:
            failures.append("%s: %s decode failed: %s" % (name, way, result.stderr.decode()))
        if not os.path.exists(bmp):
            continue
        try:
            width, height, bits, pixels = read_bmp(open(bmp, "rb").read())
        except Mismatch as e:
            failures.append("%s: %s: %s" % (name, way, e))
            continue
        if (width, height, bits) != (picture["width"], picture["height"], 24):
            failures.append("%s: %s BMP is %dx%d with %d bits" % (name, way, width, height, bits))
            continue
        for what, want in picture["references"].items():
            comparisons += 1
            difference = first_difference(pixels, want, width)
            if difference:
                failures.append("%s: %s against %s: %s" % (name, way, what, difference))
    return comparisons, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True, help="iffconvert.exe")
    parser.add_argument("--work", required=True, help="directory for the pictures")
    args = parser.parse_args()
    started = time.monotonic()
    os.makedirs(args.work, exist_ok=True)
    comparisons, failures = 0, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        try:
            pictures = make_pictures(args.work, pool)
        except Mismatch as e:
            print("FAIL %s" % e)
            return 1
        for made, failed in pool.map(lambda p: check(p, args.converter, args.work), pictures):
            comparisons += made
            failures += failed
    faulty = sum(1 for p in pictures if p["faulty"])
    for failure in failures:
        print("FAIL " + failure)
    print("maya: %d pictures (%d with oiiotool's raw-tile fault, compared with their source), "
          "%d comparisons, %d failures (%.1f s)"
          % (len(pictures), faulty, comparisons, len(failures), time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
