#!/usr/bin/env python3
"""Decodes the per-line palette pictures of line_palette_fixtures through the plug-in under Wine,
whole page and row by row, and compares them with the colours worked out for them and with
ilbmtoppm. HAM is compared with ilbmtoppm by the high bits of every component, and in full where
the pixel's code is 0: ilbmtoppm keeps the old low bits of a modified component."""

import argparse
import concurrent.futures
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import Mismatch, first_difference, read_bmp, read_ppm, run  # noqa: E402


def ham_difference(got, want, loads, data_bits, width):
    high = (0xFF << (8 - data_bits)) & 0xFF
    for p in range(len(got) // 3):
        mine, theirs = got[3 * p:3 * p + 3], want[3 * p:3 * p + 3]
        mask = 0xFF if loads[p] else high
        if any((a ^ b) & mask for a, b in zip(mine, theirs)):
            return "pixel (%d,%d) is %s, not %s%s" % (p % width, p // width, mine.hex(),
                                                      theirs.hex(), "" if loads[p] else
                                                      " in the high bits")
    return None


def check(fixture, converter, work):
    """Answers (comparisons made, list of failures)."""
    name, data_bits, reference = fixture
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
    width, height, bits, pixels = read_bmp(bmps["page"])
    expected_width, expected_height, expected = read_ppm(
        open(os.path.join(work, name + ".ppm"), "rb").read())
    if (width, height, bits) != (expected_width, expected_height, 24):
        return 1, ["%s: BMP is %dx%d with %d bits, not %dx%d with 24" % (
            name, width, height, bits, expected_width, expected_height)]
    failures = []
    difference = first_difference(pixels, expected, width)
    if difference:
        failures.append("%s: against its worked-out colours: %s" % (name, difference))
    if reference == "-":
        return 2, failures
    result = run(["ilbmtoppm", iff_path])
    if result.returncode != 0 or not result.stdout:
        return 2, failures + ["%s: ilbmtoppm failed: %s" % (
            name, result.stderr.decode(errors="replace")[-200:])]
    theirs = read_ppm(result.stdout)[2]
    if data_bits:
        loads = open(os.path.join(work, name + ".loads"), "rb").read()
        difference = ham_difference(pixels, theirs, loads, data_bits, width)
    else:
        difference = first_difference(pixels, theirs, width)
    if difference:
        failures.append("%s: against ilbmtoppm: %s" % (name, difference))
    return 3, failures


def check_safely(fixture, converter, work):
    try:
        return check(fixture, converter, work)
    except (OSError, ValueError, IndexError, Mismatch) as e:
        return 1, ["%s: %s: %s" % (fixture[0], type(e).__name__, e)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True, help="iffconvert.exe")
    parser.add_argument("--work", required=True, help="directory with the fixtures")
    args = parser.parse_args()
    started = time.monotonic()
    fixtures = []
    for line in open(os.path.join(args.work, "line-palettes.txt")):
        name, data_bits, reference = line.split()
        fixtures.append((name, int(data_bits), reference))
    comparisons, failures = 0, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        for made, failed in pool.map(lambda f: check_safely(f, args.converter, args.work),
                                     fixtures):
            comparisons += made
            failures += failed
    for failure in failures:
        print("FAIL " + failure)
    print("line palettes: %d pictures, %d comparisons, %d failures (%.1f s)" % (
        len(fixtures), comparisons, len(failures), time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
