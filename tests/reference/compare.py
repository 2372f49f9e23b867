#!/usr/bin/env python3
"""Decodes the reference pictures through the plug-in under Wine, whole page and row by row,
and compares the pixels with other decoders and with values worked out independently.

Pictures come from two places: ppmtoilbm run on PPMs made here (compared with the PPM itself,
ffmpeg, ilbmtoppm, or for HAM with the HAM model below), and the reference_fixtures program
(a list in WORK/fixtures.txt, each picture with the PPM it must decode to)."""

import argparse
import concurrent.futures
import os
import random
import struct
import subprocess
import sys
import time

# name, width, height, planes ("rgb24", "ham6", "ham8" or a count), content, ppmtoilbm options
PPMTOILBM_CASES = [
    ("ilbm_p1_w1", 1, 6, 1, "noise", ["-nocompress"]),
    ("ilbm_p1_w319", 319, 8, 1, "bands", []),
    ("ilbm_p2_w7", 7, 6, 2, "noise", ["-nocompress"]),
    ("ilbm_p3_w17", 17, 7, 3, "bands", []),
    ("ilbm_p4_w33", 33, 6, 4, "noise", ["-cmethod", "none"]),
    ("ilbm_p5_w319", 319, 10, 5, "bands", []),
    ("ilbm_p6_w17", 17, 8, 6, "noise", ["-nocompress"]),
    ("ilbm_p7_w33", 33, 9, 7, "bands", ["-cmethod", "byterun1"]),
    ("ilbm_p8_w319", 319, 12, 8, "noise", []),
    ("ilbm_p8_w1", 1, 9, 8, "bands", ["-nocompress"]),
    ("ilbm_rgb24_w1", 1, 5, "rgb24", "noise", ["-24force", "-nocompress"]),
    ("ilbm_rgb24_w7", 7, 6, "rgb24", "bands", ["-24force"]),
    ("ilbm_rgb24_w17", 17, 7, "rgb24", "noise", ["-24if", "-maxplanes", "2"]),
    ("ilbm_rgb24_w33", 33, 5, "rgb24", "bands", ["-24force", "-cmethod", "byterun1"]),
    ("ilbm_rgb24_w319", 319, 9, "rgb24", "gradient", ["-24force"]),
    ("ilbm_ham6_w1", 1, 6, "ham6", "gradient", ["-ham6", "-nocompress"]),
    ("ilbm_ham6_w17", 17, 8, "ham6", "noise", ["-ham6"]),
    # -hamif fails in netpbm 11 ("4294967295-column pixel row"), so -hamforce it is.
    ("ilbm_ham6_w33", 33, 7, "ham6", "gradient", ["-hamforce", "-hamplanes", "6"]),
    ("ilbm_ham6_w319", 319, 10, "ham6", "gradient", ["-ham6"]),
    ("ilbm_ham8_w7", 7, 6, "ham8", "noise", ["-ham8", "-nocompress"]),
    ("ilbm_ham8_w33", 33, 8, "ham8", "gradient", ["-ham8", "-cmethod", "none"]),
    ("ilbm_ham8_w319", 319, 10, "ham8", "gradient", ["-ham8"]),
]


class Mismatch(Exception):
    pass


# --- pictures made here for ppmtoilbm -------------------------------------------------------

def palette_pixels(width, height, planes, content, rng):
    colours = set()
    while len(colours) < 1 << planes:
        colours.add((rng.randrange(256), rng.randrange(256), rng.randrange(256)))
    colours = sorted(colours)
    out = bytearray()
    for y in range(height):
        for x in range(width):
            if content == "noise":
                index = rng.randrange(len(colours))
            else:  # bands: runs of 6 pixels, shifted every second row
                index = (x // 6 + y // 2) % len(colours)
            out += bytes(colours[index])
    return out


def rgb_pixels(width, height, content, rng):
    out = bytearray()
    for y in range(height):
        for x in range(width):
            if content == "noise":
                out += bytes(rng.randrange(256) for _ in range(3))
            elif content == "bands":
                out += bytes(((x // 5) * 37 % 256, (y * 53) % 256, (x // 5 + y) * 11 % 256))
            else:  # gradient with a little noise, so HAM has to modify all three components
                r = x * 255 // max(width - 1, 1)
                g = y * 255 // max(height - 1, 1)
                b = (r + g) // 2 ^ rng.randrange(16)
                out += bytes((r, g, b))
    return out


def make_ppmtoilbm_fixture(case, work, seed):
    name, width, height, planes, content, options = case
    rng = random.Random(seed)
    if isinstance(planes, int):
        pixels = palette_pixels(width, height, planes, content, rng)
        options = ["-maxplanes", str(planes), "-fixplanes", str(planes)] + options
        kind, bits = "indexed", 1 if planes == 1 else 8
        references = ["source", "ffmpeg", "ilbmtoppm"]
    else:
        pixels = rgb_pixels(width, height, content, rng)
        kind, bits = planes, 24
        # HAM is lossy, so the source PPM is no reference for it.
        references = ["source", "ffmpeg", "ilbmtoppm"] if planes == "rgb24" else ["model"]
    source = os.path.join(work, name + ".source.ppm")
    with open(source, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)
    with open(os.path.join(work, name + ".iff"), "wb") as f:
        subprocess.run(["ppmtoilbm", "-quiet"] + options + [source], stdout=f, check=True)
    return {"name": name, "kind": kind, "bits": bits, "references": references,
            "width": width, "height": height, "expected": None}


# --- readers --------------------------------------------------------------------------------

def read_ppm(data):
    """P6 with any maxval up to 255, scaled to 0-255."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6":
        raise Mismatch("not a P6 PPM")
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    if maxval > 255 or len(pixels) != width * height * 3:
        raise Mismatch("PPM of %dx%d maxval %d has %d bytes" % (width, height, maxval, len(pixels)))
    if maxval != 255:
        pixels = bytes((v * 255 + maxval // 2) // maxval for v in pixels)
    return width, height, bytes(pixels)


def read_bmp(data):
    """BITMAPFILEHEADER + BITMAPINFOHEADER, uncompressed, 1, 8 or 24 bits, either row order."""
    if data[:2] != b"BM" or len(data) < 54:
        raise Mismatch("not a BMP file")
    offset, header_size = struct.unpack_from("<II", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    colours = struct.unpack_from("<I", data, 46)[0]
    if compression != 0 or bits not in (1, 8, 24):
        raise Mismatch("BMP with %d bits, compression %d" % (bits, compression))
    if bits <= 8 and colours == 0:
        colours = 1 << bits
    palette = data[14 + header_size:14 + header_size + 4 * colours]
    stride = (bits * width + 31) // 32 * 4
    rows = abs(height)
    if len(data) < offset + stride * rows:
        raise Mismatch("BMP pixel rows end past the file")
    out = bytearray()
    for y in range(rows):
        row = offset + (rows - 1 - y if height > 0 else y) * stride
        for x in range(width):
            if bits == 24:
                b, g, r = data[row + 3 * x:row + 3 * x + 3]
                out += bytes((r, g, b))
                continue
            if bits == 1:
                index = data[row + x // 8] >> (7 - x % 8) & 1
            else:
                index = data[row + x]
            if index >= colours:
                raise Mismatch("pixel (%d,%d) has index %d past %d colours"
                               % (x, y, index, colours))
            b, g, r = palette[4 * index:4 * index + 3]
            out += bytes((r, g, b))
    return width, rows, bits, bytes(out)


def iff_chunks(data):
    if data[:4] != b"FORM":
        raise Mismatch("not a FORM")
    chunks = {"type": data[8:12]}
    pos = 12
    while pos + 8 <= len(data):
        size = struct.unpack_from(">I", data, pos + 4)[0]
        chunks.setdefault(data[pos:pos + 4], data[pos + 8:pos + 8 + size])
        pos += 8 + size + (size & 1)
    return chunks


def expand_byterun1(body, pos, length):
    out = bytearray()
    while len(out) < length:
        n = body[pos]
        pos += 1
        if n < 128:
            out += body[pos:pos + n + 1]
            pos += n + 1
        elif n > 128:
            out += bytes([body[pos]]) * (257 - n)
            pos += 1
    if len(out) != length:
        raise Mismatch("ByteRun1 row of %d bytes expands to %d" % (length, len(out)))
    return out, pos


def ham_model(data):
    """HAM decoded from the file's planes: black at each row start, code 0 the colour-map entry
    (black past the map), 1 blue, 2 red, 3 green = value << (8 - D)."""
    chunks = iff_chunks(data)
    width, height, _, _, planes, masking, compression = struct.unpack_from(">HHhhBBB",
                                                                           chunks[b"BMHD"])
    if chunks["type"] != b"ILBM" or planes not in (6, 8):
        raise Mismatch("the HAM model reads 6- or 8-plane ILBM only")
    d = planes - 2
    cmap = chunks.get(b"CMAP", b"")
    row_bytes = (width + 15) // 16 * 2
    stored = row_bytes * (planes + (1 if masking == 1 else 0))
    body, pos = chunks[b"BODY"], 0
    out = bytearray()
    for _ in range(height):
        if compression == 1:
            row, pos = expand_byterun1(body, pos, stored)
        else:
            row, pos = body[pos:pos + stored], pos + stored
        colour = [0, 0, 0]
        for x in range(width):
            v = 0
            for k in range(planes):
                v |= (row[k * row_bytes + x // 8] >> (7 - x % 8) & 1) << k
            value, code = v & ((1 << d) - 1), v >> d
            if code == 0:
                entry = cmap[3 * value:3 * value + 3]
                colour = list(entry) if len(entry) == 3 else [0, 0, 0]
            else:
                colour[(2, 0, 1)[code - 1]] = value << (8 - d)
            out += bytes(colour)
    return bytes(out)


# --- decoding and comparing -----------------------------------------------------------------

def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=120, **kwargs)


def first_difference(got, want, width):
    if len(got) != len(want):
        return "%d bytes against %d" % (len(got), len(want))
    for i in range(0, len(got), 3):
        if got[i:i + 3] != want[i:i + 3]:
            p = i // 3
            return "pixel (%d,%d) is %s, not %s" % (p % width, p // width, got[i:i + 3].hex(),
                                                   want[i:i + 3].hex())
    return None


def reference_pixels(fixture, reference, iff_path, work):
    name = fixture["name"]
    if reference == "expected":
        return read_ppm(open(os.path.join(work, name + ".ppm"), "rb").read())[2]
    if reference == "source":
        return read_ppm(open(os.path.join(work, name + ".source.ppm"), "rb").read())[2]
    if reference == "model":
        return ham_model(open(iff_path, "rb").read())
    if reference == "ffmpeg":
        result = run(["ffmpeg", "-v", "error", "-i", iff_path, "-f", "rawvideo",
                      "-pix_fmt", "rgb24", "-"])
    else:
        result = run(["ilbmtoppm", iff_path])
    if result.returncode != 0 or not result.stdout:
        raise Mismatch("%s failed: %s" % (reference, result.stderr.decode(errors="replace")[-200:]))
    return result.stdout if reference == "ffmpeg" else read_ppm(result.stdout)[2]


def check_fixture(fixture, converter, work):
    """Answers (comparisons made, list of failures)."""
    name = fixture["name"]
    iff_path = os.path.join(work, name + ".iff")
    bmps = {}
    for path, flags in (("page", []), ("rows", ["--rows"])):
        bmp = os.path.join(work, "%s.%s.bmp" % (name, path))
        result = run(["wine", converter] + flags + [iff_path, bmp])
        if result.returncode != 0:
            return 0, ["%s: %s decode failed: %s" % (name, path, result.stdout.decode() +
                                                     result.stderr.decode())]
        bmps[path] = open(bmp, "rb").read()
    if bmps["page"] != bmps["rows"]:
        return 1, ["%s: the page and row-by-row BMPs differ" % name]
    try:
        width, height, bits, pixels = read_bmp(bmps["page"])
    except Mismatch as e:
        return 1, ["%s: %s" % (name, e)]
    if (width, height, bits) != (fixture["width"], fixture["height"], fixture["bits"]):
        return 1, ["%s: BMP is %dx%d with %d bits, not %dx%d with %d" % (
            name, width, height, bits, fixture["width"], fixture["height"], fixture["bits"])]
    failures = []
    for reference in fixture["references"]:
        try:
            difference = first_difference(pixels, reference_pixels(fixture, reference, iff_path,
                                                                   work), width)
        except Mismatch as e:
            difference = str(e)
        if difference:
            failures.append("%s: against %s: %s" % (name, reference, difference))
    return 1 + len(fixture["references"]), failures


def check_safely(fixture, converter, work):
    try:
        return check_fixture(fixture, converter, work)
    except (OSError, ValueError, IndexError, struct.error, subprocess.SubprocessError) as e:
        return 1, ["%s: %s: %s" % (fixture["name"], type(e).__name__, e)]


def check_imagemagick(fixtures, work):
    """identify and convert read one BMP of each kind and bit depth as read_bmp does."""
    failures, seen = [], set()
    for fixture in fixtures:
        key = (fixture["kind"], fixture["bits"])
        bmp = os.path.join(work, fixture["name"] + ".page.bmp")
        if key in seen or not os.path.exists(bmp):
            continue
        seen.add(key)
        size = run(["identify", "-format", "%w %h", bmp]).stdout.decode().strip()
        if size != "%d %d" % (fixture["width"], fixture["height"]):
            failures.append("%s: identify reads the BMP as '%s'" % (fixture["name"], size))
            continue
        pixels = run(["convert", bmp, "-depth", "8", "rgb:-"]).stdout
        difference = first_difference(pixels, read_bmp(open(bmp, "rb").read())[3],
                                      fixture["width"])
        if difference:
            failures.append("%s: ImageMagick reads the BMP otherwise: %s" % (fixture["name"],
                                                                            difference))
    return len(seen), failures


def builder_fixtures(work):
    fixtures = []
    for line in open(os.path.join(work, "fixtures.txt")):
        name, kind, bits, references = line.split()
        width, height, _ = read_ppm(open(os.path.join(work, name + ".ppm"), "rb").read())
        others = [] if references == "-" else references.split(",")
        fixtures.append({"name": name, "kind": kind, "bits": int(bits),
                         "references": ["expected"] + others, "width": width, "height": height})
    return fixtures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True, help="iffconvert.exe")
    parser.add_argument("--work", required=True, help="directory with the builder's fixtures")
    args = parser.parse_args()
    started = time.monotonic()

    fixtures = builder_fixtures(args.work)
    fixtures += [make_ppmtoilbm_fixture(case, args.work, seed)
                 for seed, case in enumerate(PPMTOILBM_CASES, 100)]

    # The first Wine start may set up its prefix; the rest run side by side.
    comparisons, failures = check_safely(fixtures[0], args.converter, args.work)
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        for made, failed in pool.map(lambda f: check_safely(f, args.converter, args.work),
                                     fixtures[1:]):
            comparisons += made
            failures += failed
    opened, failed = check_imagemagick(fixtures, args.work)
    failures += failed

    for failure in failures:
        print("FAIL " + failure)
    print("reference: %d pictures, %d comparisons, %d BMPs opened by ImageMagick, %d failures "
          "(%.1f s)" % (len(fixtures), comparisons, opened, len(failures),
                        time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
