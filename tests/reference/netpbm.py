"""Pictures ppmtoilbm writes from PPMs made here: ILBM of 1 to 8 planes, 24 and 48 planes, direct
colour, 12 planes through a long colour map and HAM, and some of them inside CAT groups, which
neither ffmpeg nor ilbmtoppm reads."""

import os
import random
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from iffwriter import chunk  # noqa: E402
from images import write_ppm
from pictures import Picture

# name, width, height, planes ("rgb24", "rgb48", "ham6", "ham8" or a count), content, options
ILBM_CASES = [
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

# 48-plane ILBM from 16-bit PPMs, ByteRun1 or plain.
DEEP_CASES = [
    ("netpbm_rgb48_1x1", 1, 1, "rgb48", "gradient", ["-deepforce", "-deepbits", "16"]),
    ("netpbm_rgb48_17x3", 17, 3, "rgb48", "gradient",
     ["-deepforce", "-deepbits", "16", "-nocompress"]),
    ("netpbm_rgb48_8193x2", 8193, 2, "rgb48", "gradient", ["-deepforce", "-deepbits", "16"]),
]

# Direct colour of n bits a component, from PPMs of maxval 2^n - 1: planes n * 3 with a DCOL
# chunk, or without one; and 12 planes indexing a colour map of more than 256 entries. Each
# decodes to 24-bit colour, each component scaled once to 8 bits.
WIDE_CASES = [
    ("netpbm_dcol555_19x5", 19, 5, ("direct", 5), "noise", ["-dcforce", "-dcbits", "5", "5", "5"]),
    ("netpbm_deep15_17x3", 17, 3, ("direct", 5), "noise", ["-deepforce", "-deepbits", "5"]),
    ("netpbm_deep12_33x4", 33, 4, ("direct", 4), "noise",
     ["-deepforce", "-deepbits", "4", "-nocompress"]),
    ("netpbm_map12_64x9", 64, 9, ("mapped", 12), "noise", ["-maxplanes", "12", "-fixplanes", "12"]),
]

CAT_CASES = [
    ("cat_p3_w17", 17, 7, 3, "bands", []),
    ("cat_p8_w33", 33, 6, 8, "noise", ["-nocompress"]),
    ("cat_rgb24_w19", 19, 5, "rgb24", "gradient", ["-24force"]),
]


def palette_samples(width, height, planes, content, rng):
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


def rgb_samples(width, height, content, rng):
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


def deep_samples(width, height, rng):
    """16-bit gradients with noise in the low byte, big-endian."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            for channel in range(3):
                v = (x * 65535 // max(width - 1, 1) + y * 4099 * (channel + 1)) % 65536
                out += (v ^ rng.randrange(256)).to_bytes(2, "big")
    return out


def ppmtoilbm_picture(case, family, folder, seed):
    """The source PPM and the ILBM ppmtoilbm writes of it, compared with the source (but HAM,
    which is lossy, with the HAM model), ffmpeg (not above 24 planes) and ilbmtoppm."""
    name, width, height, planes, content, options = case
    rng = random.Random(seed)
    maxval, references = 255, ["source", "ffmpeg", "ilbmtoppm"]
    if isinstance(planes, int):
        samples = palette_samples(width, height, planes, content, rng)
        options = ["-maxplanes", str(planes), "-fixplanes", str(planes)] + options
        kind, bits = "indexed", 1 if planes == 1 else 8
    elif isinstance(planes, tuple) and planes[0] == "direct":
        maxval = (1 << planes[1]) - 1
        samples = bytes(rng.randrange(maxval + 1) for _ in range(width * height * 3))
        kind, bits, references = "deep", 24, ["source", "ilbmtoppm"]
    elif isinstance(planes, tuple):  # mapped: more colours than one byte indexes
        samples = palette_samples(width, height, 9, content, rng)
        kind, bits, references = "deep", 24, ["source", "ilbmtoppm"]
    elif planes == "rgb48":
        samples, maxval = deep_samples(width, height, rng), 65535
        kind, bits, references = "deep", 24, ["source-swapped", "ilbmtoppm-swapped"]
    else:
        samples = rgb_samples(width, height, content, rng)
        kind, bits = planes, 24
        references = references if planes == "rgb24" else ["model"]
    picture = Picture(family, name, folder, kind, bits, width, height, references,
                      source=os.path.join(folder, name + ".source.ppm"))
    write_ppm(picture.source, width, height, samples, maxval)
    with open(picture.iff, "wb") as f:
        subprocess.run(["ppmtoilbm", "-quiet"] + options + [picture.source], stdout=f,
                       check=True)
    return picture


def in_cat(form):
    """The FORM after a sound member, in a CAT whose size is a few bytes short, as real files
    have it."""
    sound = chunk(b"FORM", b"8SVX" + chunk(b"VHDR", bytes(20)) + chunk(b"BODY", bytes(7)))
    content = b"    " + sound + form
    return b"CAT " + struct.pack(">I", len(content) - 4) + content


def cat_picture(case, folder, seed):
    """The plug-in decodes the CAT; the other decoders the FORM it holds."""
    picture = ppmtoilbm_picture(case, "cat", folder, seed)
    picture.form = picture.path(".form.iff")
    os.replace(picture.iff, picture.form)
    with open(picture.iff, "wb") as f:
        f.write(in_cat(open(picture.form, "rb").read()))
    return picture


# Animations whose first frame is a ppmtoilbm picture, read by ffmpeg as its first frame.
ANIM_CASES = [
    ("anim_p5_w17", 17, 7, 5, "bands", []),
    ("anim_p8_w33", 33, 6, 8, "noise", ["-nocompress"]),
    ("anim_rgb24_w19", 19, 5, "rgb24", "gradient", ["-24force"]),
]


def in_anim(form, width, height):
    """The FORM as the first frame of an ANIM, with an ANHD of its own, followed by a frame of
    an ANHD and a DLTA of an odd size whose delta changes nothing."""
    first = b"ILBM" + chunk(b"ANHD", bytes(40)) + form[12:]
    anhd = struct.pack(">BBHHhhIIBB4s16s", 5, 0, width, height, 0, 0, 0, 1, 0, 0, bytes(4),
                       bytes(16))
    second = b"ILBM" + chunk(b"ANHD", anhd) + chunk(b"DLTA", bytes(64) + b"\x80")
    content = (b"ANIM" + b"FORM" + struct.pack(">I", len(first)) + first + b"FORM" +
               struct.pack(">I", len(second)) + second)
    return b"FORM" + struct.pack(">I", len(content)) + content


def anim_picture(case, folder, seed):
    """The plug-in and ffmpeg decode the animation; ilbmtoppm, which reads no ANIM, is not
    asked."""
    picture = ppmtoilbm_picture(case, "anim", folder, seed)
    picture.references = [r for r in picture.references if r != "ilbmtoppm"]
    form = open(picture.iff, "rb").read()
    with open(picture.iff, "wb") as f:
        f.write(in_anim(form, picture.width, picture.height))
    return picture


def netpbm_pictures(work):
    pictures = []
    for family, cases, first_seed in (("ppmtoilbm", ILBM_CASES, 100),
                                      ("ppmtoilbm", DEEP_CASES, 400),
                                      ("ppmtoilbm", WIDE_CASES, 500), ("cat", CAT_CASES, 300),
                                      ("anim", ANIM_CASES, 600)):
        folder = os.path.join(work, family)
        os.makedirs(folder, exist_ok=True)
        for seed, case in enumerate(cases, first_seed):
            if family == "cat":
                pictures.append(cat_picture(case, folder, seed))
            elif family == "anim":
                pictures.append(anim_picture(case, folder, seed))
            else:
                pictures.append(ppmtoilbm_picture(case, family, folder, seed))
    return pictures
