#!/usr/bin/env python3
"""Decodes every reference picture through the plug-in under Wine, whole page and row by row
(and for some families with the file arriving a byte more at each request), and compares each
decode's pixels with every reference the picture lists. The pictures are those reference_fixtures
wrote into WORK (listed in WORK/fixtures.txt) and those made here with ppmtoilbm and oiiotool.
The animations (WORK/animations.txt) are compared frame by frame with ffmpeg and, through anim_frames,
the plug-in's exports. Every comparison made is listed in WORK/comparisons.txt."""

import argparse
import collections
import concurrent.futures
import os
import struct
import subprocess
import sys
import time

from animations import check_animation, written_animations
from images import Mismatch, first_difference, pixel_masks, read_bmp
from maya import maya_pictures
from netpbm import netpbm_pictures
from pictures import written_fixtures
from references import ADAPTERS, run

WHOLE = (("page", []), ("rows", ["--rows"]))
ARRIVING = WHOLE + (("page-arriving", ["--feed", "1"]),
                    ("rows-arriving", ["--rows", "--feed", "1"]))
# The families whose files are also decoded as they arrive.
WAYS = {"truecolour": ARRIVING, "maya": ARRIVING}


class Outcome:
    """The comparisons made for one picture, as (family, name, way, reference), and the
    failures among them."""

    def __init__(self, picture):
        self.picture, self.comparisons, self.failures = picture, [], []

    def fail(self, way, what):
        self.failures.append("%s/%s: %s: %s" % (self.picture.family, self.picture.name, way,
                                                 what))

    def compare(self, way, reference, difference):
        self.comparisons.append((self.picture.family, self.picture.name, way, reference))
        if difference:
            self.fail(way, "against %s: %s" % (reference, difference))


def decode(picture, converter, outcome):
    """Each way's BMP file, by way; the ways that fail are reported and left out."""
    bmps = {}
    for way, flags in WAYS.get(picture.family, WHOLE):
        bmp = picture.path(".%s.bmp" % way)
        result = run(["wine", converter] + flags + [picture.iff, bmp])
        if result.returncode != 0:
            outcome.fail(way, "decode failed: %s" % (result.stdout + result.stderr).decode(
                errors="replace")[-300:])
            continue
        with open(bmp, "rb") as f:
            bmps[way] = f.read()
    return bmps


def decoded_pixels(picture, bmps, outcome):
    """Each way's pixels, once its BMP is the whole page's to the byte and of the picture's
    size and bits."""
    pixels = {}
    for way, data in bmps.items():
        if way != "page":
            outcome.compare(way, "page", None if data == bmps.get("page") else
                            "the BMP differs from the whole page's")
        try:
            width, height, bits, pixels[way] = read_bmp(data)
        except Mismatch as e:
            outcome.fail(way, str(e))
            continue
        if (width, height, bits) != (picture.width, picture.height, picture.bits):
            outcome.fail(way, "BMP is %dx%d with %d bits, not %dx%d with %d" % (
                width, height, bits, picture.width, picture.height, picture.bits))
            del pixels[way]
    return pixels


def reference_pixels(picture, reference):
    """The reference's pixels and the bits of them compared."""
    adapter, _, match = reference.partition(":")
    want = ADAPTERS[adapter](picture)
    loads = b""
    if match:
        with open(picture.path(".loads"), "rb") as f:
            loads = f.read()
    return want, pixel_masks(match, loads, picture.width * picture.height)


def check(picture, converter):
    outcome = Outcome(picture)
    pixels = decoded_pixels(picture, decode(picture, converter, outcome), outcome)
    for reference in picture.references:
        try:
            want, masks = reference_pixels(picture, reference)
        except (Mismatch, OSError, ValueError) as e:
            outcome.compare("page", reference, str(e))
            continue
        for way, got in pixels.items():
            outcome.compare(way, reference, first_difference(got, want, picture.width, masks))
    return outcome


def check_safely(picture, converter):
    try:
        return check(picture, converter)
    except (OSError, ValueError, IndexError, struct.error, subprocess.SubprocessError) as e:
        outcome = Outcome(picture)
        outcome.fail("-", "%s: %s" % (type(e).__name__, e))
        return outcome


def check_animation_safely(animation, frames_program):
    outcome = Outcome(animation)
    try:
        check_animation(animation, frames_program, outcome)
    except (Mismatch, OSError, ValueError, IndexError, subprocess.SubprocessError) as e:
        outcome.fail("-", "%s: %s" % (type(e).__name__, e))
    return outcome


def check_imagemagick(pictures):
    """identify and convert read one page BMP of each family, kind and bit depth as read_bmp
    does."""
    outcomes, seen = [], set()
    for picture in pictures:
        key = (picture.family, picture.kind, picture.bits)
        bmp = picture.path(".page.bmp")
        if key in seen or not os.path.exists(bmp):
            continue
        seen.add(key)
        outcome = Outcome(picture)
        outcomes.append(outcome)
        size = run(["identify", "-format", "%w %h", bmp]).stdout.decode().strip()
        if size != "%d %d" % (picture.width, picture.height):
            outcome.compare("page", "ImageMagick", "identify reads the BMP as '%s'" % size)
            continue
        theirs = run(["convert", bmp, "-depth", "8", "rgb:-"]).stdout
        with open(bmp, "rb") as f:
            outcome.compare("page", "ImageMagick",
                            first_difference(theirs, read_bmp(f.read())[3], picture.width))
    return outcomes


def decoder_of(reference):
    """The decoder a comparison is counted under; "plug-in" for one way against another."""
    if reference == "page":
        return "plug-in"
    return reference.split(":")[0].split("-")[0]


def report(pictures, outcomes, work, seconds):
    comparisons = sorted(c for o in outcomes for c in o.comparisons)
    with open(os.path.join(work, "comparisons.txt"), "w") as f:
        f.writelines(" ".join(c) + "\n" for c in comparisons)
    failures = [failure for o in outcomes for failure in o.failures]
    for failure in failures:
        print("FAIL " + failure)
    families = collections.Counter(p.family for p in pictures)
    made = collections.Counter(c[0] for c in comparisons)
    for family in families:
        print("  %-14s %3d pictures, %4d comparisons" % (family, families[family],
                                                         made[family]))
    decoders = collections.Counter(decoder_of(c[3]) for c in comparisons)
    print("  against: " + ", ".join("%s %d" % item for item in sorted(decoders.items())))
    print("reference: %d pictures, %d comparisons, %d failures (%.1f s)" % (
        len(pictures), len(comparisons), len(failures), seconds))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True, help="iffconvert.exe")
    parser.add_argument("--work", required=True, help="the folder reference_fixtures wrote")
    parser.add_argument("--frames", help="anim_frames, which decodes an animation's frames")
    parser.add_argument("--only-animations", action="store_true",
                        help="compare the animations only")
    args = parser.parse_args()
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        try:
            animations = written_animations(args.work)
            pictures = [] if args.only_animations else written_fixtures(args.work)
            if not args.only_animations:
                pictures += netpbm_pictures(args.work) + maya_pictures(args.work, pool)
        except (Mismatch, OSError, subprocess.SubprocessError) as e:
            print("FAIL making the pictures: %s" % e)
            return 1
        outcomes = list(pool.map(lambda a: check_animation_safely(a, args.frames), animations))
        # The first Wine start may set up its prefix; the rest run side by side.
        if pictures:
            outcomes.append(check_safely(pictures[0], args.converter))
            outcomes += pool.map(lambda p: check_safely(p, args.converter), pictures[1:])
    outcomes += check_imagemagick(pictures)
    return report(pictures + animations, outcomes, args.work, time.monotonic() - started)


if __name__ == "__main__":
    sys.exit(main())
