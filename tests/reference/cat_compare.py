#!/usr/bin/env python3
"""CAT groups against other decoders: neither ffmpeg nor ilbmtoppm reads a CAT, so ILBMs that
ppmtoilbm writes are put in CATs (after a sound member, with the CAT's size a few bytes short, as
real files have it), decoded through the plug-in under Wine, whole page and row by row, and
compared with ffmpeg's and ilbmtoppm's pixels of the bare FORM."""

import argparse
import os
import struct
import sys

import compare

# name, width, height, planes ("rgb24" or a count), content, ppmtoilbm options
CASES = [
    ("cat_p3_w17", 17, 7, 3, "bands", []),
    ("cat_p8_w33", 33, 6, 8, "noise", ["-nocompress"]),
    ("cat_rgb24_w19", 19, 5, "rgb24", "gradient", ["-24force"]),
]


def chunk(name, data):
    return name + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def in_cat(form):
    sound = chunk(b"FORM", b"8SVX" + chunk(b"VHDR", bytes(20)) + chunk(b"BODY", bytes(7)))
    content = b"    " + sound + form
    return b"CAT " + struct.pack(">I", len(content) - 4) + content


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True, help="iffconvert.exe")
    parser.add_argument("--work", required=True, help="a directory to work in")
    args = parser.parse_args()
    comparisons, failures = 0, []
    for seed, case in enumerate(CASES, 300):
        fixture = compare.make_ppmtoilbm_fixture(case, args.work, seed)
        name = fixture["name"]
        form_path = os.path.join(args.work, name + ".iff")
        form = open(form_path, "rb").read()
        cat_path = os.path.join(args.work, name + ".cat.iff")
        with open(cat_path, "wb") as f:
            f.write(in_cat(form))
        # The plug-in decodes the CAT; the others decode the FORM it holds.
        os.replace(form_path, os.path.join(args.work, name + ".form.iff"))
        os.replace(cat_path, form_path)
        fixture["form"] = os.path.join(args.work, name + ".form.iff")
        made, failed = compare_cat(fixture, args)
        comparisons += made
        failures += failed
    for failure in failures:
        print("FAIL " + failure)
    print("cat reference: %d pictures, %d comparisons, %d failures" % (
        len(CASES), comparisons, len(failures)))
    return 1 if failures else 0


def compare_cat(fixture, args):
    name = fixture["name"]
    cat_path = os.path.join(args.work, name + ".iff")
    bmps = {}
    for path, flags in (("page", []), ("rows", ["--rows"])):
        bmp = os.path.join(args.work, "%s.%s.bmp" % (name, path))
        result = compare.run(["wine", args.converter] + flags + [cat_path, bmp])
        if result.returncode != 0:
            return 0, ["%s: %s decode failed: %s" % (name, path, result.stderr.decode()[-200:])]
        bmps[path] = open(bmp, "rb").read()
    if bmps["page"] != bmps["rows"]:
        return 1, ["%s: the page and row-by-row BMPs differ" % name]
    width, height, bits, pixels = compare.read_bmp(bmps["page"])
    failures = []
    for reference in fixture["references"]:
        try:
            want = compare.reference_pixels(fixture, reference, fixture["form"], args.work)
            difference = compare.first_difference(pixels, want, width)
        except compare.Mismatch as e:
            difference = str(e)
        if difference:
            failures.append("%s: against %s: %s" % (name, reference, difference))
    return 1 + len(fixture["references"]), failures


if __name__ == "__main__":
    sys.exit(main())
