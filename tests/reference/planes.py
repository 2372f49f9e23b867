#!/usr/bin/env python3
"""Decodes the ACBM, compression-2 and deep ILBM pictures of plane_fixtures through the plug-in
under Wine, whole page and row by row, and compares the pixels with the values worked out for
them and with ffmpeg and ilbmtoppm where they read the picture (see PlaneFixtures.cpp). Deep
ILBM written by ppmtoilbm from 16-bit PPMs made here is compared with its source and
ilbmtoppm."""

import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import time

import compare
from compare import Mismatch


def read_ppm_any(data):
    """P6 of 8- or 16-bit samples, as 8-bit RGB; 16-bit samples rounded as v * 255 / 65535."""
    if not data.startswith(b"P6"):
        raise Mismatch("not a P6 PPM")
    fields, pos = [], 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    width, height, maxval = fields
    if maxval < 256:
        return compare.read_ppm(data)[2]
    samples = data[pos + 1:pos + 1 + 6 * width * height]
    if maxval != 65535 or len(samples) != 6 * width * height:
        raise Mismatch("16-bit PPM of %dx%d maxval %d has %d bytes"
                       % (width, height, maxval, len(samples)))
    return bytes((int.from_bytes(samples[i:i + 2], "big") * 255 + 32767) // 65535
                 for i in range(0, len(samples), 2))


# name, width, height, ppmtoilbm options: 48-plane ILBM, ByteRun1 or plain.
PPMTOILBM_DEEP_CASES = [
    ("netpbm_rgb48_1x1", 1, 1, ["-deepforce", "-deepbits", "16"]),
    ("netpbm_rgb48_17x3", 17, 3, ["-deepforce", "-deepbits", "16", "-nocompress"]),
    ("netpbm_rgb48_8193x2", 8193, 2, ["-deepforce", "-deepbits", "16"]),
]


def make_netpbm_deep(case, work, seed):
    """A 16-bit PPM of gradients and noise and the 48-plane ILBM ppmtoilbm writes of it."""
    name, width, height, options = case
    rng = random.Random(seed)
    samples = bytearray()
    for y in range(height):
        for x in range(width):
            for channel in range(3):
                v = (x * 65535 // max(width - 1, 1) + y * 4099 * (channel + 1)) % 65536
                samples += (v ^ rng.randrange(256)).to_bytes(2, "big")
    source = os.path.join(work, name + ".source.ppm")
    with open(source, "wb") as f:
        f.write(b"P6\n%d %d\n65535\n" % (width, height) + samples)
    with open(os.path.join(work, name + ".iff"), "wb") as f:
        subprocess.run(["ppmtoilbm", "-quiet"] + options + [source], stdout=f, check=True)
    return {"name": name, "kind": "deep", "bits": 24, "references": ["source", "ilbmtoppm"],
            "width": width, "height": height}


def decoded(command):
    result = compare.run(command)
    if result.returncode != 0 or not result.stdout:
        raise Mismatch("%s failed: %s" % (command[0],
                                          result.stderr.decode(errors="replace")[-200:]))
    return result.stdout


def reference_pixels(fixture, reference, iff_path, work):
    if reference in ("expected", "source"):
        suffix = ".ppm" if reference == "expected" else ".source.ppm"
        return read_ppm_any(open(os.path.join(work, fixture["name"] + suffix), "rb").read())
    if reference in ("ffmpeg", "ffmpeg-loads"):
        return decoded(["ffmpeg", "-v", "error", "-i", iff_path, "-f", "rawvideo",
                        "-pix_fmt", "rgb24", "-"])
    return read_ppm_any(decoded(["ilbmtoppm", iff_path]))


def only_loads(pixels, loads):
    """The pixels whose HAM code loads a colour-map entry; black elsewhere."""
    out = bytearray(len(pixels))
    for i, load in enumerate(loads):
        if load:
            out[3 * i:3 * i + 3] = pixels[3 * i:3 * i + 3]
    return bytes(out)


def check(fixture, converter, work):
    """Answers (comparisons made, failures), decoding through the plug-in both ways."""
    name = fixture["name"]
    iff_path = os.path.join(work, name + ".iff")
    bmps = {}
    for path, flags in (("page", []), ("rows", ["--rows"])):
        bmp = os.path.join(work, "%s.%s.bmp" % (name, path))
        result = compare.run(["wine", converter] + flags + [iff_path, bmp])
        if result.returncode != 0:
            return 0, ["%s: %s decode failed: %s" % (name, path, result.stdout.decode() +
                                                     result.stderr.decode())]
        bmps[path] = open(bmp, "rb").read()
    if bmps["page"] != bmps["rows"]:
        return 1, ["%s: the page and row-by-row BMPs differ" % name]
    width, height, bits, pixels = compare.read_bmp(bmps["page"])
    if (width, height, bits) != (fixture["width"], fixture["height"], fixture["bits"]):
        return 1, ["%s: BMP is %dx%d with %d bits, not %dx%d with %d" % (
            name, width, height, bits, fixture["width"], fixture["height"], fixture["bits"])]
    failures = []
    for reference in fixture["references"]:
        try:
            want = reference_pixels(fixture, reference, iff_path, work)
            got = pixels
            if reference == "ffmpeg-loads":
                loads = open(os.path.join(work, name + ".loads"), "rb").read()
                got, want = only_loads(got, loads), only_loads(want, loads)
            difference = compare.first_difference(got, want, width)
        except (Mismatch, OSError, ValueError) as e:
            difference = str(e)
        if difference:
            failures.append("%s: against %s: %s" % (name, reference, difference))
    return 1 + len(fixture["references"]), failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True, help="iffconvert.exe")
    parser.add_argument("--work", required=True, help="directory with plane_fixtures' pictures")
    args = parser.parse_args()
    started = time.monotonic()
    fixtures = compare.builder_fixtures(args.work)
    fixtures += [make_netpbm_deep(case, args.work, seed)
                 for seed, case in enumerate(PPMTOILBM_DEEP_CASES, 400)]
    comparisons, failures = 0, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        for made, failed in pool.map(lambda f: check(f, args.converter, args.work), fixtures):
            comparisons += made
            failures += failed
    for failure in failures:
        print("FAIL " + failure)
    print("reference (planes): %d pictures, %d comparisons, %d failures (%.1f s)"
          % (len(fixtures), comparisons, len(failures), time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
