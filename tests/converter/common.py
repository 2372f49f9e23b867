"""What the converter's tests share: the settings the runner is given, pictures made by the tests'
own IFF writer with the pixels they must decode to, running iffconvert as people run it
(natively, or under Wine), and reading its files back with Pillow and ImageMagick."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from iffwriter import (bmhd, byterun1, chunk, chunky_rows, group, maya_chunk,  # noqa: E402,F401
                       maya_group, plane_rows)

# Set by the runner before the test modules are imported, as they take them from here.
CONVERTER = []  # the command that runs iffconvert: its path, or wine and its path
CONVERTER_PATH = ""
UNDER_WINE = False
WORK = ""  # the folder under which each test class makes its own

# Files of the format written, there before the converter runs.
EARLIER_PNG = b"\x89PNG\r\n\x1a\nearlier"
EARLIER_BMP = b"BM earlier"

# --- IFF pictures ------------------------------------------------------------------------------


class Picture:
    """A picture file and, unless it is HAM, the RGB pixels it must decode to; a picture with a
    mask plane whose pixels' transparency no palette entry holds alone becomes RGBA."""

    def __init__(self, name, data, width, height, rgb, indexed, bit_depth, alpha=False):
        self.name, self.data, self.width, self.height = name, data, width, height
        self.rgb, self.indexed, self.bit_depth, self.alpha = rgb, indexed, bit_depth, alpha

    def colour_type(self):
        return 6 if self.alpha else 3 if self.indexed else 2


def lcg(seed):
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state >> 8


def make_picture(name, width, height, planes, colours=0, camg=None, compress=True, mask=False,
                 chunky=False, ham=False, seed=1):
    numbers = lcg(seed)
    values = [next(numbers) & ((1 << planes) - 1) for _ in range(width * height)]
    palette = [(next(numbers) & 255, next(numbers) & 255, next(numbers) & 255)
               for _ in range(colours)]
    mask_bits = [next(numbers) & 1 for _ in range(width * height)] if mask else None
    rows = chunky_rows(width, height, values) if chunky else plane_rows(width, height, planes,
                                                                        values, mask_bits)
    body = b"".join(byterun1(r) if compress else r for r in rows)
    chunks = [bmhd(width, height, planes, 1 if mask else 0, 1 if compress else 0)]
    if palette:
        chunks.append(chunk(b"CMAP", bytes(c for entry in palette for c in entry)))
    if camg is not None:
        chunks.append(chunk(b"CAMG", struct.pack(">I", camg)))
    chunks.append(chunk(b"BODY", body))
    data = group(b"FORM", b"PBM " if chunky else b"ILBM", chunks)

    if ham:
        return Picture(name, data, width, height, None, False, 8)
    if planes == 24:
        rgb = b"".join(bytes((v & 255, v >> 8 & 255, v >> 16)) for v in values)
        return Picture(name, data, width, height, rgb, False, 8)
    table = list(palette)
    if camg is not None and camg & 0x80:
        table += [(r >> 1, g >> 1, b >> 1) for r, g, b in palette]
    black = (0, 0, 0)
    rgb = b"".join(bytes(table[v] if v < len(table) else black) for v in values)
    return Picture(name, data, width, height, rgb, not mask, 1 if planes == 1 and not chunky else 8,
                   alpha=mask)


def pictures():
    return [
        make_picture("mono", 33, 7, 1, colours=2, compress=False, seed=3),
        make_picture("indexed5", 37, 9, 5, colours=32, seed=5),
        make_picture("sparse_colour_map", 19, 6, 4, colours=5, seed=7),
        make_picture("halfbrite", 16, 5, 6, colours=32, camg=0x80, seed=9),
        make_picture("masked", 21, 6, 3, colours=8, mask=True, seed=11),
        make_picture("truecolour", 13, 5, 24, compress=False, seed=13),
        make_picture("truecolour_with_map", 9, 4, 24, colours=4, seed=14),
        make_picture("chunky", 15, 6, 8, colours=256, chunky=True, seed=15),
        make_picture("ham6", 17, 6, 6, colours=16, camg=0x800, ham=True, seed=17),
        make_picture("ham8", 23, 4, 8, colours=64, camg=0x800, ham=True, seed=19),
    ]


def small_ilbm(values, width, planes, palette, masking=0, transparent=0, aspect=(10, 11),
               extra=(), mask=None):
    """An uncompressed ILBM of `values` (top row first), its chunks after BODY in `extra`."""
    height = len(values) // width
    rows = plane_rows(width, height, planes, values, mask)
    chunks = [bmhd(width, height, planes, masking, 0, transparent, aspect),
              chunk(b"CMAP", bytes(c for entry in palette for c in entry))]
    return group(b"FORM", b"ILBM", chunks + [chunk(b"BODY", b"".join(rows))] + list(extra))



def maya_rgba(width, height, rgba):
    """A Maya IFF picture of one raw 8-bit RGBA tile; `rgba` top row first."""
    tbhd = struct.pack(">IIHHIHHIII", width, height, 1, 1, 3, 0, 1, 0, 0, 0)
    pixels = b""
    for y in reversed(range(height)):  # the bottom row first, each pixel A B G R
        for x in range(width):
            r, g, b, a = rgba[4 * (y * width + x):4 * (y * width + x) + 4]
            pixels += bytes((a, b, g, r))
    tile = maya_chunk(b"RGBA", struct.pack(">HHHH", 0, 0, width - 1, height - 1) + pixels)
    return maya_group(b"CIMG", [maya_chunk(b"TBHD", tbhd), maya_group(b"TBMP", [tile])])


def deep_rgba(width, height, rgba):
    chunks = [chunk(b"DGBL", struct.pack(">HHHBB", width, height, 0, 1, 1)),
              chunk(b"DPEL", struct.pack(">IHHHHHHHH", 4, 1, 8, 2, 8, 3, 8, 4, 8)),
              chunk(b"DBOD", bytes(rgba))]
    return group(b"FORM", b"DEEP", chunks)


# --- running and reading -----------------------------------------------------------------------


def png_chunks(path):
    """The PNG file's chunks in order: (type, data)."""
    data, pos, found = read(path), 8, []
    while pos + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        found.append((kind.decode("latin-1"), data[pos + 8:pos + 8 + size]))
        pos += 12 + size
    return found


def pillow(path):
    """The file as Pillow reads it, loaded, so that the file is closed again."""
    with Image.open(path) as image:
        image.load()
        return image.copy(), dict(image.info), dict(getattr(image, "text", {}))


def magick_rgba(path):
    result = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                            timeout=120)
    if result.returncode != 0:
        raise AssertionError("ImageMagick cannot read %s: %s" % (path, text(result.stderr)))
    return result.stdout


def magick_properties(path):
    result = subprocess.run(["identify", "-verbose", path], capture_output=True, timeout=120)
    return text(result.stdout)


def damaged_pictures(good):
    """(file name, bytes, result name, words the message must hold)."""
    whole = good.data
    body = whole.index(b"BODY")
    bad_run = bytearray(whole)
    bad_run[body + 8] = 120  # a literal run of 121 bytes in a row of far fewer
    return [
        ("cut_body.iff", whole[:body + 20], "IDP_ERR_READ",
         "damaged file: the pixel data ends before the last row"),
        ("bad_run.iff", bytes(bad_run), "IDP_ERR_BAD_DATA", "damaged file"),
        ("no_body.iff", group(b"FORM", b"ILBM", [bmhd(8, 2, 1)]), "IDP_ERR_UNKNOWN_FORMAT",
         "damaged file: the FORM ILBM has no BODY chunk"),
        ("cut_header.iff", whole[:24], "IDP_ERR_UNKNOWN_FORMAT",
         "the file ends inside the BMHD chunk"),
        ("sound.iff", group(b"FORM", b"8SVX", [chunk(b"VHDR", bytes(20))]),
         "IDP_ERR_UNKNOWN_FORMAT", "not a picture Quorvane reads"),
        ("picture.iff", b"\x89PNG\r\n\x1a\n" + bytes(40), "IDP_ERR_UNKNOWN_FORMAT",
         "not an IFF file: it is a PNG picture"),
        ("empty.iff", b"", "IDP_ERR_UNKNOWN_FORMAT", "empty file"),
    ]


# --- running and reading -----------------------------------------------------------------------


def run(args, cwd, **kwargs):
    # Output goes through files, not pipes: a Wine server started by the run keeps its copies
    # of the descriptors open for a while, and reading a pipe would wait for it to go.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        result = subprocess.run(CONVERTER + args, cwd=cwd, stdout=out, stderr=err, timeout=300,
                                **kwargs)
        out.seek(0)
        err.seek(0)
        result.stdout, result.stderr = out.read(), err.read()
    return result


def text(stream):
    return stream.decode("utf-8", errors="replace").replace("\r\n", "\n")


def magick_rgb(path):
    """The file's pixels as ImageMagick reads them: 8-bit red, green, blue, top row first."""
    result = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                            timeout=120)
    if result.returncode != 0:
        raise AssertionError("ImageMagick cannot read %s: %s" % (path, text(result.stderr)))
    return result.stdout


def png_header(path):
    """(bit depth, colour type) from the IHDR chunk, and the PLTE entries."""
    data = read(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", path
    entries, pos = 0, 8
    while pos + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"PLTE":
            entries = size // 3
        pos += 12 + size
    return data[24], data[25], entries


def first_difference(got, want, width):
    if len(got) != len(want):
        return "%d bytes, not %d" % (len(got), len(want))
    for i in range(0, len(got), 3):
        if got[i:i + 3] != want[i:i + 3]:
            return "pixel (%d, %d) is %s, not %s" % (i // 3 % width, i // 3 // width,
                                                   got[i:i + 3].hex(), want[i:i + 3].hex())
    return None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def files_in(folder):
    return sorted(os.listdir(folder))



class WorkTest(unittest.TestCase):
    """A test class with a fresh folder of its own under WORK, kept afterwards for a look at what
    the converter wrote; with `pictures_in` the test pictures are written into that subfolder."""
    work_name = None
    pictures_in = None

    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(WORK, cls.work_name)
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        cls.pictures = pictures()
        if cls.pictures_in:
            os.makedirs(os.path.join(cls.work, cls.pictures_in))
            for p in cls.pictures:
                write(os.path.join(cls.work, cls.pictures_in, p.name + ".iff"), p.data)
        cls.inputs = ["%s/%s.iff" % (cls.pictures_in, p.name) for p in cls.pictures
                      if cls.pictures_in]

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def convert_all(self, folder, *options):
        result = run(list(options) + self.inputs + ["-o", folder], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        return result

    def outputs(self, folder):
        root = os.path.join(self.work, folder)
        return {os.path.relpath(os.path.join(d, f), root): read(os.path.join(d, f))
                for d, _, files in os.walk(root) for f in files}
