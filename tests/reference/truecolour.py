#!/usr/bin/env python3
"""Decodes the RGBN, RGB8, DEEP and TVPaint pictures of truecolour_fixtures through the plug-in
under Wine, whole page and row by row, each with the whole file at hand and with the file
arriving as it is asked for, and compares the pixels with the values put into them and with
ffmpeg and ilbmtoppm."""

import argparse
import concurrent.futures
import os
import sys
import time

from compare import Mismatch, first_difference, read_bmp, read_ppm, run

WAYS = (("page", []), ("rows", ["--rows"]), ("page-arriving", ["--feed", "1"]),
        ("rows-arriving", ["--rows", "--feed", "1"]))


def rgb444_as_rgb24(data):
    """ffmpeg's rgb444be words (0000 RRRR GGGG BBBB) with each component n shown as n * 17."""
    out = bytearray()
    for i in range(0, len(data) - 1, 2):
        v = data[i] << 8 | data[i + 1]
        out += bytes(((v >> 8 & 15) * 17, (v >> 4 & 15) * 17, (v & 15) * 17))
    return bytes(out)


def reference_pixels(reference, iff_path):
    if reference == "ilbmtoppm":
        result = run(["ilbmtoppm", iff_path])
    else:
        pix_fmt = "rgb444be" if reference == "ffmpeg-rgb444" else "rgb24"
        result = run(["ffmpeg", "-v", "error", "-i", iff_path, "-frames:v", "1", "-f",
                      "rawvideo", "-pix_fmt", pix_fmt, "-"])
    if result.returncode != 0 or not result.stdout:
        raise Mismatch("%s failed: %s" % (reference, result.stderr.decode(errors="replace")[-200:]))
    if reference == "ilbmtoppm":
        return read_ppm(result.stdout)[2]
    return rgb444_as_rgb24(result.stdout) if reference == "ffmpeg-rgb444" else result.stdout


def check(name, references, converter, work):
    """Answers (comparisons made, list of failures)."""
    iff_path = os.path.join(work, name + ".iff")
    width, height, expected = read_ppm(open(os.path.join(work, name + ".ppm"), "rb").read())
    bmps = {}
    for way, flags in WAYS:
        bmp = os.path.join(work, "%s.%s.bmp" % (name, way))
        result = run(["wine", converter] + flags + [iff_path, bmp])
        if result.returncode != 0:
            return 0, ["%s: %s decode failed: %s" % (name, way, result.stdout.decode() +
                                                    result.stderr.decode())]
        bmps[way] = open(bmp, "rb").read()
    failures = ["%s: the %s BMP differs from the whole page" % (name, way)
                for way, _ in WAYS[1:] if bmps[way] != bmps["page"]]
    try:
        got_width, got_height, bits, pixels = read_bmp(bmps["page"])
    except Mismatch as e:
        return 1, failures + ["%s: %s" % (name, e)]
    if (got_width, got_height, bits) != (width, height, 24):
        return 1, failures + ["%s: BMP is %dx%d with %d bits, not %dx%d with 24" % (
            name, got_width, got_height, bits, width, height)]
    comparisons = len(WAYS)
    for reference in ["expected"] + references:
        comparisons += 1
        try:
            want = expected if reference == "expected" else reference_pixels(reference, iff_path)
            difference = first_difference(pixels, want, width)
        except Mismatch as e:
            difference = str(e)
        if difference:
            failures.append("%s: against %s: %s" % (name, reference, difference))
    return comparisons, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True, help="iffconvert.exe")
    parser.add_argument("--work", required=True, help="directory with the fixtures")
    args = parser.parse_args()
    started = time.monotonic()

    fixtures = []
    for line in open(os.path.join(args.work, "truecolour.txt")):
        name, references = line.split()
        fixtures.append((name, [] if references == "-" else references.split(",")))

    comparisons, failures = 0, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 2)) as pool:
        for made, failed in pool.map(lambda f: check(f[0], f[1], args.converter, args.work),
                                     fixtures):
            comparisons += made
            failures += failed

    for failure in failures:
        print("FAIL " + failure)
    print("truecolour reference: %d pictures, %d comparisons, %d failures (%.1f s)"
          % (len(fixtures), comparisons, len(failures), time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
