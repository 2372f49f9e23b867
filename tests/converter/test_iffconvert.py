#!/usr/bin/env python3
"""iffconvert as people run it, natively or under Wine: pictures written here (by a writer of
this file's own, not the project's builder) are converted to PNG and BMP, and the files are
read back by ImageMagick, an independent reader, and compared with the pixels the pictures
were made of. Damaged files, write failures, the command line and --info/--json are checked
by their exit status, messages and the files they leave."""

import argparse
import json
import os
import pty
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

# Files of the format written, there before the converter runs.
EARLIER_PNG = b"\x89PNG\r\n\x1a\nearlier"
EARLIER_BMP = b"BM earlier"

CONVERTER = []  # the command that runs iffconvert: its path, or wine and its path
UNDER_WINE = False

# --- IFF pictures ------------------------------------------------------------------------------


def chunk(cid, data):
    out = cid + struct.pack(">I", len(data)) + data
    return out + (b"\0" if len(data) % 2 else b"")


def group(gid, kind, chunks):
    content = kind + b"".join(chunks)
    return gid + struct.pack(">I", len(content)) + content


def bmhd(width, height, planes, masking=0, compression=0, transparent=0, aspect=(10, 11)):
    return chunk(b"BMHD", struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, planes, masking,
                                      compression, 0, transparent, aspect[0], aspect[1], width,
                                      height))


def byterun1(row):
    """Literal runs of up to 128 bytes and replicate runs for three or more equal bytes."""
    out, i = bytearray(), 0
    while i < len(row):
        same = 1
        while i + same < len(row) and same < 128 and row[i + same] == row[i]:
            same += 1
        if same >= 3:
            out += bytes([257 - same, row[i]])
            i += same
            continue
        start = i
        while i < len(row) and i - start < 128:
            if i + 2 < len(row) and row[i] == row[i + 1] == row[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + row[start:i]
    return bytes(out)


def plane_rows(width, height, planes, values, mask=None):
    row_bytes = (width + 15) // 16 * 2
    rows = []
    for y in range(height):
        stored = bytearray(row_bytes * (planes + (1 if mask else 0)))
        for x in range(width):
            v = values[y * width + x]
            for k in range(planes):
                if v >> k & 1:
                    stored[k * row_bytes + x // 8] |= 0x80 >> (x % 8)
            if mask and mask[y * width + x]:
                stored[planes * row_bytes + x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(stored))
    return rows


def chunky_rows(width, height, values):
    return [bytes(values[y * width:(y + 1) * width]) + (b"\0" if width % 2 else b"")
            for y in range(height)]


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


class ConverterTest(unittest.TestCase):
    work = None

    @classmethod
    def setUpClass(cls):
        # A fresh folder each run, kept afterwards for a look at what the converter wrote.
        cls.work = os.path.join(ARGS.work, "run")
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        cls.pictures = pictures()
        os.makedirs(os.path.join(cls.work, "in"))
        for p in cls.pictures:
            write(os.path.join(cls.work, "in", p.name + ".iff"), p.data)
        cls.inputs = ["in/%s.iff" % p.name for p in cls.pictures]

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def convert_all(self, folder, *options):
        result = run(list(options) + self.inputs + ["-o", folder], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        return result

    def test_png_and_bmp_give_the_pictures_pixels(self):
        self.convert_all("png")
        self.convert_all("bmp", "--format", "bmp")
        for p in self.pictures:
            with self.subTest(p.name):
                png = os.path.join(self.work, "png", p.name + ".png")
                bmp = os.path.join(self.work, "bmp", p.name + ".bmp")
                depth, colour_type, entries = png_header(png)
                self.assertEqual((depth, colour_type), (p.bit_depth, p.colour_type()))
                if p.indexed:
                    self.assertGreaterEqual(entries, 1)
                png_pixels, bmp_pixels = magick_rgb(png), magick_rgb(bmp)
                self.assertIsNone(first_difference(png_pixels, bmp_pixels, p.width),
                                  "the PNG and the BMP differ")
                if p.rgb is not None:
                    self.assertIsNone(first_difference(png_pixels, p.rgb, p.width))

    def test_every_compression_gives_the_same_pixels(self):
        # The zlib header's second byte names the level: 1, 6 or 9.
        levels = {"fast": 0x01, "default": 0x9C, "best": 0xDA}
        for level in levels:
            self.convert_all("compression_" + level, "--compression", level)
        for p in self.pictures:
            with self.subTest(p.name):
                pngs = {level: os.path.join(self.work, "compression_" + level, p.name + ".png")
                        for level in levels}
                for level, png in pngs.items():
                    idat = [d for kind, d in png_chunks(png) if kind == "IDAT"]
                    self.assertEqual(idat[0][1], levels[level], level)
                    self.assertEqual(magick_rgb(png), magick_rgb(pngs["default"]), level)

    def test_bmp_is_the_packed_bitmap_behind_a_file_header(self):
        self.convert_all("dib", "-f", "bmp")
        data = read(os.path.join(self.work, "dib", "indexed5.bmp"))
        size, offset, header, width, height, planes, bits = struct.unpack_from("<2xI4xIIiiHH",
                                                                              data)
        colours = struct.unpack_from("<I", data, 46)[0]
        self.assertEqual((size, header, width, height, planes, bits, colours),
                         (len(data), 40, 37, 9, 1, 8, 32))
        self.assertEqual(offset, 14 + 40 + 4 * colours)
        self.assertEqual(len(data), offset + 40 * 9)  # rows of 37 bytes padded to 40

    def test_rows_and_slow_feeds_give_the_same_files(self):
        self.convert_all("whole_png")
        self.convert_all("whole_bmp", "-f", "bmp")
        for name, options in [("rows", ["--rows"]), ("feed1", ["--feed", "1"]),
                              ("feed7", ["--feed=7"]), ("rows_feed7", ["--rows", "--feed", "7"])]:
            for format in ["png", "bmp"]:
                folder = "%s_%s" % (name, format)
                self.convert_all(folder, "-f", format, *options)
                for p in self.pictures:
                    with self.subTest(folder, picture=p.name):
                        got = read(os.path.join(self.work, folder, p.name + "." + format))
                        want = read(os.path.join(self.work, "whole_" + format,
                                                 p.name + "." + format))
                        self.assertEqual(got, want)

    def test_damaged_files_are_named_and_leave_no_output(self):
        cases = damaged_pictures(self.pictures[1])
        folder = self.folder("damaged_in")
        for name, data, _, _ in cases:
            write(os.path.join(folder, name), data)
        names = ["damaged_in/" + c[0] for c in cases] + ["damaged_in/missing.iff",
                                                         "in/indexed5.iff"]
        result = run(names + ["-o", "damaged_out"], self.work)
        self.assertEqual(result.returncode, 1)
        lines = text(result.stderr).splitlines()
        for name, _, code, words in cases:
            with self.subTest(name):
                line = [l for l in lines if "damaged_in/" + name + ":" in l]
                self.assertEqual(len(line), 1, lines)
                self.assertIn(words, line[0])
                self.assertIn("(%s)" % code, line[0])
        self.assertTrue(any("missing.iff: cannot read it" in l for l in lines), lines)
        self.assertIn("converted 1 of %d pictures" % len(names), lines[-1])
        self.assertEqual(len(lines), len(names))  # one line a failure and the summary
        self.assertEqual(files_in(os.path.join(self.work, "damaged_out")), ["indexed5.png"])

    def test_a_failure_keeps_the_earlier_file_of_that_name(self):
        folder = self.folder("kept")
        write(os.path.join(folder, "cut.iff"), self.pictures[1].data[:200])
        write(os.path.join(folder, "out.png"), EARLIER_PNG)
        result = run(["kept/cut.iff", "kept/out.png"], self.work)
        self.assertEqual(result.returncode, 1)
        self.assertIn("IDP_ERR_READ", text(result.stderr))
        self.assertEqual(read(os.path.join(folder, "out.png")), EARLIER_PNG)
        self.assertEqual(files_in(folder), ["cut.iff", "out.png"])

    def test_outputs_overwrite_neither_their_pictures_nor_each_other(self):
        folder = self.folder("clash")
        os.makedirs(os.path.join(folder, "other"), exist_ok=True)
        write(os.path.join(folder, "misnamed.png"), self.pictures[1].data)
        write(os.path.join(folder, "twice.iff"), self.pictures[0].data)
        write(os.path.join(folder, "other", "twice.iff"), self.pictures[2].data)
        result = run(["clash/misnamed.png", "clash/twice.iff", "clash/other/twice.iff",
                      "-o", "clash"], self.work)
        self.assertEqual(result.returncode, 1)
        stderr = text(result.stderr).replace("\\", "/")  # Windows joins with backslashes
        self.assertIn("clash/misnamed.png: its output clash/misnamed.png is the picture itself",
                      stderr)
        self.assertIn("clash/other/twice.iff: another picture of this name was written to",
                      stderr)
        self.assertEqual(read(os.path.join(folder, "misnamed.png")), self.pictures[1].data)
        self.assertEqual(magick_rgb(os.path.join(folder, "twice.png")), self.pictures[0].rgb)

    def test_a_write_that_fails_is_reported(self):
        folder = self.folder("unwritable")
        write(os.path.join(folder, "not_a_folder"), b"x")
        result = run(["in/indexed5.iff", "unwritable/not_a_folder/out.png"], self.work)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write unwritable/not_a_folder/out.png", text(result.stderr))

    def test_a_write_cut_short_leaves_neither_part_nor_whole(self):
        if UNDER_WINE or sys.platform != "linux":
            self.skipTest("a file-size limit natively only: it would stop the Wine server too")
        # A file-size limit makes the write fail after its first kilobyte, as a full disk does.
        folder = self.folder("cut_short")
        big = make_picture("big", 300, 200, 24, compress=False, seed=21)
        write(os.path.join(folder, "big.iff"), big.data)
        write(os.path.join(folder, "big.bmp"), EARLIER_BMP)

        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))

        result = run(["cut_short/big.iff", "cut_short/big.bmp"], self.work, preexec_fn=limit)
        self.assertEqual(result.returncode, 1, text(result.stderr))
        self.assertIn("cannot write cut_short/big.bmp", text(result.stderr))
        self.assertEqual(read(os.path.join(folder, "big.bmp")), EARLIER_BMP)
        self.assertEqual(files_in(folder), ["big.bmp", "big.iff"])

    def test_json_describes_every_picture_and_parses(self):
        damaged = self.folder("json_in")
        write(os.path.join(damaged, "sound.iff"), group(b"FORM", b"8SVX", [chunk(b"VHDR", bytes(20))]))
        result = run(["--json", "in/indexed5.iff", "in/ham8.iff", "in/chunky.iff",
                      "json_in/sound.iff"], self.work)
        self.assertEqual(result.returncode, 1)
        described = {os.path.basename(d["file"]): d for d in json.loads(text(result.stdout))}
        indexed = described["indexed5.iff"]
        self.assertTrue(indexed["ok"])
        self.assertEqual((indexed["width"], indexed["height"], indexed["kind"], indexed["planes"],
                          indexed["compression"], indexed["colours"], indexed["masking"]),
                         (37, 9, "ILBM", 5, "ByteRun1", 32, "none"))
        self.assertEqual(indexed["aspect"], {"x": 10, "y": 11})
        self.assertEqual([c["id"] for c in indexed["chunks"]], ["BMHD", "CMAP", "BODY"])
        self.assertEqual(indexed["plugIn"]["colourKind"], "indexed")
        ham = described["ham8.iff"]
        self.assertEqual((ham["displayModes"], ham["camg"], ham["plugIn"]["colourKind"]),
                         (["HAM"], 0x800, "RGB"))
        self.assertEqual(described["chunky.iff"]["kind"], "PBM")
        sound = described["sound.iff"]
        self.assertFalse(sound["ok"])
        self.assertIn("IDP_ERR_UNKNOWN_FORMAT", sound["error"])
        self.assertEqual((sound["kind"], sound["width"]), ("8SVX", None))

    def test_json_members_keep_their_order(self):
        result = run(["--json", "in/indexed5.iff"], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        ordered = json.loads(text(result.stdout), object_pairs_hook=lambda pairs: pairs)[0]
        self.assertEqual([key for key, _ in ordered], [
            "file", "ok", "error", "fileBytes", "width", "height", "iff", "group", "kind",
            "kindName", "depth", "compression", "pixelShape", "metadata", "declaredBytes",
            "planes", "compressionCode", "masking", "maskingCode", "transparentColour", "aspect",
            "pageSize", "colours", "camg", "displayModes", "plugIn", "frames", "loopFrames", "delays",
            "operations", "colourRanges", "chunks", "chunksCapped",
            "trailingBytes", "damage"])
        members = dict(ordered)
        self.assertEqual([key for key, _ in members["plugIn"]], [
            "colourKind", "bitsPerSample", "samplesPerPixel", "channels", "alpha", "pages"])
        self.assertEqual([key for key, _ in members["chunks"][0]], ["id", "offset", "size"])
        self.assertEqual([key for key, _ in members["pageSize"]], ["width", "height"])

    def test_json_parses_whatever_bytes_a_file_name_has(self):
        if UNDER_WINE or sys.platform != "linux":
            self.skipTest("natively only: Windows names are always whole characters")
        name = os.path.join(os.fsencode(self.work), b"stray\xff.iff")
        with open(name, "wb") as f:
            f.write(self.pictures[0].data)
        result = run(["--json", name], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        described = json.loads(text(result.stdout))[0]
        self.assertEqual(os.path.basename(described["file"]), "stray\ufffd.iff")
        self.assertTrue(described["ok"])

    def test_info_is_readable(self):
        result = run(["--info", "in/masked.iff"], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        info = text(result.stdout)
        for words in ["in/masked.iff", "21 x 6 pixels", "ILBM (FORM ILBM", "mask plane",
                      "8 in the colour map", "indexed, 3 bits per sample", "BMHD 20, CMAP 24"]:
            self.assertIn(words, info)

    def test_command_line(self):
        write(os.path.join(self.work, "-dash.iff"), self.pictures[0].data)
        cases = [
            ([], 2, "name a picture"),
            (["--bogus"], 2, "unknown option '--bogus'"),
            (["--feed", "0", "in/mono.iff", "x.png"], 2, "--feed needs"),
            (["--compression", "tiny", "in/mono.iff", "x.png"], 2, "unknown compression 'tiny'"),
            (["in/mono.iff", "in/ham6.iff", "x.png"], 2, "need an output folder"),
            (["in/mono.iff", "x.gif"], 2, "cannot tell the format"),
            (["-f", "bmp", "in/mono.iff", "x"], 2, "cannot tell the format"),
            (["-f", "png", "in/mono.iff", "in/ham6.iff"], 2, "end it in .png or .bmp"),
            (["-f", "bmp", "in/mono.iff", "mono_as_bmp.png"], 2, "does not agree with the name"),
            (["--info", "in/mono.iff", "-o", "out"], 2, "write no files"),
            (["--info", "--json", "in/mono.iff"], 2, "cannot be combined"),
            (["-o"], 2, "-o needs a value"),
            (["--", "-dash.iff", "dash.png"], 0, ""),
            (["-q", "-f", "bmp", "in/mono.iff", "mono_as_bmp.bmp"], 0, ""),
        ]
        for args, status, words in cases:
            with self.subTest(" ".join(args)):
                result = run(args, self.work)
                self.assertEqual(result.returncode, status, text(result.stderr))
                self.assertIn(words, text(result.stderr))
                if status == 2:
                    self.assertIn("--help", text(result.stderr))
        self.assertTrue(read(os.path.join(self.work, "mono_as_bmp.bmp"))[:2] == b"BM")
        self.assertFalse(os.path.exists(os.path.join(self.work, "mono_as_bmp.png")))
        self.assertEqual(read(os.path.join(self.work, "in", "ham6.iff")), self.pictures[8].data)
        helped = run(["--help"], self.work)
        self.assertEqual((helped.returncode, text(helped.stdout).startswith("Usage: iffconvert")),
                         (0, True))
        version = run(["--version"], self.work)
        self.assertEqual(version.returncode, 0)
        self.assertRegex(text(version.stdout), r"^iffconvert \d+\.\d+")

    def test_progress_bar_only_on_a_terminal(self):
        if UNDER_WINE or sys.platform != "linux":
            self.skipTest("natively only: Wine's console rewrites what reaches the terminal")
        # Pictures enough, handed over a byte at a time, that the bar has time to show (the
        # PNG writer takes a few milliseconds for each).
        folder = self.folder("progress")
        big = make_picture("big", 800, 600, 24, compress=False, seed=23)
        names = []
        for i in range(40):
            names.append("progress/big%02d.iff" % i)
            write(os.path.join(self.work, names[-1]), big.data)
        piped = run(["--feed", "1"] + names + ["-o", "progress/piped"], self.work)
        self.assertEqual(piped.returncode, 0)
        self.assertNotIn(b"\r", piped.stderr)
        self.assertEqual(text(piped.stderr), "iffconvert: converted all 40 pictures into "
                                             "progress/piped\n")

        leader, follower = pty.openpty()
        process = subprocess.Popen(CONVERTER + ["--feed", "1"] + names + ["-o", "progress/tty"],
                                   cwd=self.work, stdout=subprocess.DEVNULL, stderr=follower)
        os.close(follower)
        shown = b""
        while True:
            ready, _, _ = select.select([leader], [], [], 120)
            try:
                part = os.read(leader, 4096) if ready else b""
            except OSError:
                part = b""
            if not part:
                break
            shown += part
        os.close(leader)
        self.assertEqual(process.wait(timeout=120), 0)
        self.assertIn(b"/40 progress/big", shown)
        # What stays on the terminal once every carriage return has done its work.
        final = shown.replace(b"\r\n", b"\n").split(b"\n")
        last_lines = [line.split(b"\r")[-1].rstrip() for line in final if line.strip()]
        self.assertEqual(last_lines, [b"iffconvert: converted all 40 pictures into progress/tty"])


class BatchTest(unittest.TestCase):
    """How a batch behaves as a whole: threads, wildcards, folders made and refused, files kept,
    damaged pictures kept in part, and an interrupt."""
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(ARGS.work, "batch")
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(os.path.join(cls.work, "pics", "sub"))
        cls.pictures = pictures()
        for p in cls.pictures:
            write(os.path.join(cls.work, "pics", p.name + ".iff"), p.data)
        write(os.path.join(cls.work, "pics", "sub", "nested.ilbm"), cls.pictures[1].data)
        write(os.path.join(cls.work, "pics", "sub", "notes.txt"), b"not a picture")

    def outputs(self, folder):
        root = os.path.join(self.work, folder)
        return {os.path.relpath(os.path.join(d, f), root): read(os.path.join(d, f))
                for d, _, files in os.walk(root) for f in files}

    def test_threads_write_what_one_thread_writes(self):
        names = ["pics/%s.iff" % p.name for p in self.pictures]
        serial = run(names + ["-o", "serial"], self.work)
        parallel = run(["-j", "4"] + names + ["-o", "parallel"], self.work)
        self.assertEqual((serial.returncode, parallel.returncode), (0, 0), text(parallel.stderr))
        self.assertEqual(len(self.outputs("serial")), len(self.pictures))
        self.assertEqual(self.outputs("parallel"), self.outputs("serial"))
        self.assertIn("converted all %d pictures" % len(names), text(parallel.stderr))

    def test_folders_are_walked_with_r(self):
        result = run(["-r", "-j", "3", "pics", "-o", "walked"], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        walked = self.outputs("walked")
        self.assertIn(os.path.join("sub", "nested.png"), walked)
        self.assertEqual(len(walked), len(self.pictures) + 1)  # notes.txt is no picture

    def test_wildcards_from_cmd(self):
        if not UNDER_WINE:
            self.skipTest("the shell expands wildcards natively")
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            result = subprocess.run(["wine", "cmd", "/c", os.path.abspath(ARGS.converter),
                                     "pics\\*.iff", "-o", "wild"], cwd=self.work, stdout=out,
                                    stderr=err, timeout=300)
            err.seek(0)
            stderr = text(err.read())
        self.assertEqual(result.returncode, 0, stderr)
        self.assertEqual(sorted(self.outputs("wild")), sorted(p.name + ".png" for p in self.pictures))
        nothing = run(["pics\\*.nothing", "-o", "none"], self.work)
        self.assertEqual(nothing.returncode, 1)
        self.assertIn("pics\\*.nothing: no file matches it", text(nothing.stderr))
        self.assertFalse(os.path.exists(os.path.join(self.work, "none")))

    def test_a_failed_batch_makes_no_folder(self):
        write(os.path.join(self.work, "cut.iff"), self.pictures[1].data[:60])
        result = run(["cut.iff", "missing.iff", "-o", "never/made"], self.work)
        self.assertEqual(result.returncode, 1)
        self.assertFalse(os.path.exists(os.path.join(self.work, "never")))

    def test_an_unwritable_folder_is_one_error(self):
        if not hasattr(os, "geteuid") or os.geteuid() == 0:
            # Root writes anywhere; a folder that is a file stands in for the refusal.
            write(os.path.join(self.work, "locked"), b"a file")
        else:
            os.makedirs(os.path.join(self.work, "locked"), exist_ok=True)
            os.chmod(os.path.join(self.work, "locked"), 0o555)
        names = ["pics/%s.iff" % p.name for p in self.pictures]
        result = run(names + ["-o", "locked"], self.work)
        self.assertEqual(result.returncode, 1)
        lines = text(result.stderr).splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("cannot write into the folder locked", lines[0])

    def test_no_clobber_keeps_files(self):
        folder = os.path.join(self.work, "kept")
        os.makedirs(folder, exist_ok=True)
        write(os.path.join(folder, "mono.png"), b"earlier")
        result = run(["-n", "pics/mono.iff", "pics/chunky.iff", "-o", "kept"], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        lines = text(result.stderr).replace("\\", "/").splitlines()
        self.assertEqual(lines, ["iffconvert: pics/mono.iff: skipped: kept/mono.png exists",
                                 "iffconvert: converted 1 of 2 pictures into kept; 1 skipped"])
        self.assertEqual(read(os.path.join(folder, "mono.png")), b"earlier")
        self.assertTrue(os.path.exists(os.path.join(folder, "chunky.png")))
        self.assertEqual(files_in(folder), ["chunky.png", "mono.png"])  # no .part left
        quiet = run(["-n", "-q", "pics/mono.iff", "pics/chunky.iff", "-o", "kept"], self.work)
        self.assertEqual((quiet.returncode, text(quiet.stderr)), (0, ""))

    def test_partial_keeps_the_rows_before_the_damage(self):
        good = make_picture("whole", 16, 40, 24, compress=False, seed=31)
        body = good.data.index(b"BODY") + 8
        row_bytes = 24 * 2
        write(os.path.join(self.work, "cut24.iff"), good.data[:body + row_bytes * 10 + 5])
        plain = run(["cut24.iff", "cut24.png"], self.work)
        self.assertEqual(plain.returncode, 1)
        self.assertFalse(os.path.exists(os.path.join(self.work, "cut24.png")))
        kept = run(["--partial", "cut24.iff", "cut24.png"], self.work)
        self.assertEqual(kept.returncode, 1)
        self.assertIn("IDP_ERR_READ", text(kept.stderr))
        self.assertIn("rows before it are written", text(kept.stderr))
        pixels = magick_rgb(os.path.join(self.work, "cut24.png"))
        self.assertEqual(len(pixels), 16 * 40 * 3)
        self.assertEqual(pixels[:16 * 10 * 3], good.rgb[:16 * 10 * 3])

    def test_an_interrupt_leaves_no_file(self):
        # A batch long enough to be under way when Ctrl-C comes.
        folder = os.path.join(self.work, "many")
        os.makedirs(folder, exist_ok=True)
        big = group(b"FORM", b"ILBM", [bmhd(1024, 768, 24), chunk(b"BODY",
                                                                 bytes(1024 // 8 * 24 * 768))])
        names = []
        for i in range(400):
            names.append("many/%03d.iff" % i)
            write(os.path.join(self.work, names[-1]), big)
        process = subprocess.Popen(CONVERTER + names + ["-o", "interrupted"], cwd=self.work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Under way once its first file is written; the files take a few milliseconds each.
        out = os.path.join(self.work, "interrupted")
        for _ in range(1200):
            if process.poll() is not None or (os.path.isdir(out) and os.listdir(out)):
                break
            time.sleep(0.1)
        self.assertIsNone(process.poll(), "the batch ended before the interrupt")
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate(timeout=120)
        self.assertNotEqual(process.returncode, 0, text(stderr))
        written = os.listdir(os.path.join(self.work, "interrupted"))
        self.assertLess(len(written), len(names))
        self.assertEqual([f for f in written if not f.endswith(".png")], [])
        for f in written:  # every file there is whole
            self.assertEqual(len(magick_rgb(os.path.join(self.work, "interrupted", f))),
                             1024 * 768 * 3)


def maya_rgba(width, height, rgba):
    """A Maya IFF picture of one raw 8-bit RGBA tile; `rgba` top row first."""
    def chunk4(cid, data):
        out = cid + struct.pack(">I", len(data)) + data
        return out + b"\0" * (-len(out) % 4)
    tbhd = struct.pack(">IIHHIHHIII", width, height, 1, 1, 3, 0, 1, 0, 0, 0)
    pixels = b""
    for y in reversed(range(height)):  # the bottom row first, each pixel A B G R
        for x in range(width):
            r, g, b, a = rgba[4 * (y * width + x):4 * (y * width + x) + 4]
            pixels += bytes((a, b, g, r))
    tile = chunk4(b"RGBA", struct.pack(">HHHH", 0, 0, width - 1, height - 1) + pixels)
    inner = b"TBMP" + tile
    content = b"CIMG" + chunk4(b"TBHD", tbhd) + b"FOR4" + struct.pack(">I", len(inner)) + inner
    return b"FOR4" + struct.pack(">I", len(content)) + content


def deep_rgba(width, height, rgba):
    chunks = [chunk(b"DGBL", struct.pack(">HHHBB", width, height, 0, 1, 1)),
              chunk(b"DPEL", struct.pack(">IHHHHHHHH", 4, 1, 8, 2, 8, 3, 8, 4, 8)),
              chunk(b"DBOD", bytes(rgba))]
    return group(b"FORM", b"DEEP", chunks)


class OutputTest(unittest.TestCase):
    """What the PNG files carry beyond the pixels, read back by Pillow and ImageMagick."""
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(ARGS.work, "output")
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)

    def convert(self, name, data, *options, status=0):
        write(os.path.join(self.work, name + ".iff"), data)
        result = run(list(options) + [name + ".iff", name + ".png"], self.work)
        self.assertEqual(result.returncode, status, text(result.stderr))
        return os.path.join(self.work, name + ".png")

    def plug_in_alpha(self, name):
        result = run(["--json", name + ".iff"], self.work)
        return json.loads(text(result.stdout))[0]["plugIn"]["alpha"]

    def test_pixel_shape_becomes_phys(self):
        values, palette = [0, 1, 2, 3] * 2, [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
        cases = [  # name, BMHD aspect, chunks after BODY, pHYs (x, y, unit) or None
            ("lores", (10, 11), [], (11, 10, 0)),
            ("hires", (20, 11), [], (11, 20, 0)),
            ("ntsc", (44, 52), [], (13, 11, 0)),
            ("square", (22, 22), [], (1, 1, 0)),
            ("unknown", (0, 11), [], None),
            ("extreme", (1, 255), [], (8, 1, 0)),
            ("dpi", (10, 11), [chunk(b"DPI ", struct.pack(">HH", 240, 300))], (9449, 11811, 1)),
            ("xbmi", (10, 11), [chunk(b"XBMI", struct.pack(">hHH", 0, 72, 72))], (2835, 2835, 1)),
            ("bad_dpi_keeps_xbmi_out", (20, 11), [chunk(b"DPI ", struct.pack(">HH", 0, 72)),
                                                   chunk(b"XBMI", struct.pack(">hHH", 0, 72, 72))],
             (11, 20, 0)),
        ]
        for name, aspect, extra, want in cases:
            with self.subTest(name):
                png = self.convert(name, small_ilbm(values, 4, 2, palette, aspect=aspect,
                                                    extra=extra))
                phys = [d for kind, d in png_chunks(png) if kind == "pHYs"]
                if want is None:
                    self.assertEqual(phys, [])
                    continue
                self.assertEqual(struct.unpack(">IIB", phys[0]), want)
                info = pillow(png)[1]
                if want[2] == 1:
                    self.assertAlmostEqual(info["dpi"][0], want[0] * 0.0254, places=1)
                else:
                    self.assertEqual(info["aspect"], want[:2])

    def test_square_pixels_stretch_the_short_side(self):
        values = [x % 4 for x in range(11)] * 2
        palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
        png = self.convert("wide_pixels", small_ilbm(values, 11, 2, palette, aspect=(20, 11)),
                           "--square-pixels")
        image = pillow(png)[0].convert("RGB")
        self.assertEqual(image.size, (20, 2))
        for x in range(20):
            self.assertEqual(image.getpixel((x, 1)), palette[values[x * 11 // 20]], x)
        phys = [d for kind, d in png_chunks(png) if kind == "pHYs"]
        self.assertEqual(struct.unpack(">IIB", phys[0]), (1, 1, 0))

    def test_a_transparent_colour_becomes_trns(self):
        values = [0, 1, 2, 3, 2, 2, 1, 0]
        palette = [(10, 20, 30), (0, 200, 0), (0, 0, 200), (90, 90, 90)]
        cases = [("brush", 2, 2, b"\xff\xff\x00"), ("lasso", 3, 1, b"\xff\x00"),
                 ("past_the_palette", 2, 9, None), ("no_masking", 0, 2, None)]
        for name, masking, colour, want in cases:
            with self.subTest(name):
                png = self.convert(name, small_ilbm(values, 8, 2, palette, masking, colour))
                trns = [d for kind, d in png_chunks(png) if kind == "tRNS"]
                self.assertEqual(trns[0] if trns else None, want)
                alpha = magick_rgba(png)[3::4]
                self.assertEqual(list(alpha), [0 if want and v == colour else 255
                                               for v in values])
                # Pillow gives a palette's single transparent entry as its index.
                self.assertEqual(pillow(png)[1].get("transparency"), colour if want else None)

    def test_lasso_makes_transparent_what_a_fill_from_the_border_reaches(self):
        palette = [(10, 20, 30), (0, 200, 0), (0, 0, 200), (90, 90, 90)]
        cases = [  # name, width, transparent colour, indices; "x" marks what must be transparent
            ("enclosed_stays", 6, 1, ["1x 1x 1x 1x 1x 1x",
                                      "1x 2  2  2  2  1x",
                                      "1x 2  1  1  2  1x",
                                      "1x 2  2  2  2  0",
                                      "1x 1x 0  1x 1x 1x"]),
            ("no_diagonal_leak", 4, 1, ["1x 2  1x 1x",
                                        "2  1  2  1x",
                                        "1x 2  2  1x"]),
            ("reached_from_one_edge_pixel", 5, 3, ["0 0  0  0  0",
                                                   "0 3x 3x 3x 0",
                                                   "0 3x 0  3x 3x",
                                                   "0 0  0  0  0"]),
            ("nothing_on_the_border", 3, 1, ["0 0 0", "0 1 0", "0 0 0"]),
        ]
        for name, width, colour, rows in cases:
            with self.subTest(name):
                cells = " ".join(rows).split()
                values = [int(c.rstrip("x")) for c in cells]
                want = [0 if c.endswith("x") else 255 for c in cells]
                png = self.convert(name, small_ilbm(values, width, 2, palette, 3, colour))
                rgba = magick_rgba(png)
                self.assertEqual(list(rgba[3::4]), want)
                for i, v in enumerate(values):
                    if want[i]:
                        self.assertEqual(tuple(rgba[4 * i:4 * i + 3]), palette[v], i)

    def test_alpha_from_the_plug_in(self):
        mask = [1, 0, 1, 1, 0, 0, 1, 0] * 2
        values = [1, 2, 3, 0, 1, 2, 3, 0] * 2
        palette = [(10, 20, 30), (0, 200, 0), (0, 0, 200), (90, 90, 90)]
        rgba = bytes(v for i in range(8) for v in (30 * i, 255 - 30 * i, 7, 255 - 36 * i))
        # Maya stores colours multiplied by alpha: colours in fifteens and alphas of 255, 85
        # (a third) and 51 (a fifth) make every stored colour and its division exact.
        straight = bytes(v for i in range(8) for v in (30 * i, 255 - 30 * i, 15,
                                                       (255, 85, 51, 0)[i % 4]))
        premultiplied = bytes(c * straight[i | 3] // 255 if i % 4 != 3 else c
                              for i, c in enumerate(straight))
        cases = [  # name, file, what ImageMagick must read: RGBA bytes
            ("mask_plane", small_ilbm(values, 8, 2, palette, masking=1, mask=mask),
             bytes(c for v, m in zip(values, mask) for c in palette[v] + (255 * m,))),
            ("maya_rgba", maya_rgba(4, 2, premultiplied), straight),
            ("deep_rgba", deep_rgba(4, 2, rgba), rgba),
        ]
        for name, data, want in cases:
            with self.subTest(name):
                write(os.path.join(self.work, name + ".iff"), data)
                self.assertNotEqual(self.plug_in_alpha(name), "none")
                png = self.convert(name, data)
                got = magick_rgba(png)
                # Fully transparent pixels may keep any colour.
                for i in range(0, len(want), 4):
                    self.assertEqual(got[i + 3], want[i + 3], i // 4)
                    if want[i + 3]:
                        self.assertEqual(got[i:i + 3], want[i:i + 3], i // 4)

    def test_metadata_becomes_png_text(self):
        values, palette = [0, 1] * 4, [(0, 0, 0), (255, 255, 255)]
        icc = struct.pack(">I", 768) + (bytes(range(256)) * 3)[4:]  # a profile starts with its size
        extra = [chunk(b"NAME", b"World Map\0"), chunk(b"AUTH", b"Electronic Arts\0"),
                 chunk(b"(c) ", b"1986 EA "), chunk(b"ANNO", b"first line"),
                 chunk(b"ANNO", b"Caf\xe9\r\n"), chunk(b"DATE", b"Tue Jan 14 10:34:51 2025"),
                 chunk(b"FVER", b"$VER: Brush 1.2\0"),
                 chunk(b"EXIF", b"Exif\0\0II*\0\x08\0\0\0\0\0"),
                 chunk(b"XMP0", b"<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x/>"),
                 chunk(b"ICCP", icc), chunk(b"ICCN", b"  Studio   profile\0")]
        png = self.convert("meta", small_ilbm(values, 8, 1, palette, extra=extra))
        _, info, texts = pillow(png)
        self.assertEqual({k: v for k, v in texts.items() if k != "XML:com.adobe.xmp"}, {
            "Title": "World Map", "Author": "Electronic Arts", "Copyright": "1986 EA",
            "Description": "first line\nCaf\u00e9", "Creation Time": "Tue, 14 Jan 2025 10:34:51 +0000",
            "Software": "Brush 1.2"})
        self.assertIn("<x/>", texts["XML:com.adobe.xmp"])
        self.assertEqual(info["icc_profile"], icc)
        self.assertEqual(info["exif"], b"Exif\0\0II*\0\x08\0\0\0\0\0")  # Pillow adds the header
        iccp = [d for kind, d in png_chunks(png) if kind == "iCCP"][0]
        self.assertTrue(iccp.startswith(b"Studio profile\0\0"))
        properties = magick_properties(png)
        for words in ["Title: World Map", "Author: Electronic Arts", "Software: Brush 1.2"]:
            self.assertIn(words, properties)
        described = json.loads(text(run(["--json", "meta.iff"], self.work).stdout))[0]
        self.assertEqual((described["metadata"]["title"], described["metadata"]["description"]),
                         ("World Map", "first line\nCaf\u00e9"))

    def test_date_becomes_creation_time_in_rfc_1123_form(self):
        values, palette = [0, 1] * 4, [(0, 0, 0), (255, 255, 255)]
        cases = [  # DATE's text, PNG's Creation Time
            ("Tue Jan 14 10:34:51 2025", "Tue, 14 Jan 2025 10:34:51 +0000"),
            ("Sat Feb  1 09:05:00 2025", "Sat, 01 Feb 2025 09:05:00 +0000"),
            ("2025:01:14 10:34:51", "Tue, 14 Jan 2025 10:34:51 +0000"),
            ("2024-02-29T23:59:59+01:00", "Thu, 29 Feb 2024 23:59:59 +0100"),
            ("1900-03-01 00:00:00Z", "Thu, 01 Mar 1900 00:00:00 +0000"),
            ("2000-03-01 12:00:00-05:30", "Wed, 01 Mar 2000 12:00:00 -0530"),
            # Not understood, or no such moment: as written.
            ("2023-02-29 10:00:00", "2023-02-29 10:00:00"),
            ("Mon Jan 14 10:34:51 2025", "Mon Jan 14 10:34:51 2025"),
            ("2025-01-14 24:00:00", "2025-01-14 24:00:00"),
            ("2025-01-14", "2025-01-14"),
            ("last summer", "last summer"),
            ("Tue, 14 Jan 2025 10:34:51 +0000", "Tue, 14 Jan 2025 10:34:51 +0000"),
        ]
        for i, (date, want) in enumerate(cases):
            with self.subTest(date):
                png = self.convert("date%d" % i, small_ilbm(
                    values, 8, 1, palette, extra=[chunk(b"DATE", date.encode("latin-1"))]))
                self.assertEqual(pillow(png)[2].get("Creation Time"), want)

    def test_utf8_text_goes_to_itxt(self):
        values, palette = [0, 1] * 4, [(0, 0, 0), (255, 255, 255)]
        name = "\u5730\u56f3".encode("utf-8")
        png = self.convert("utf8", small_ilbm(values, 8, 1, palette,
                                              extra=[chunk(b"NAME", name)]))
        kinds = [kind for kind, _ in png_chunks(png)]
        self.assertIn("iTXt", kinds)
        self.assertNotIn("tEXt", kinds)
        self.assertEqual(pillow(png)[2]["Title"], "\u5730\u56f3")


def main():
    global ARGS, CONVERTER, UNDER_WINE
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True)
    parser.add_argument("--wine", action="store_true", help="run the converter under Wine")
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.work, exist_ok=True)
    UNDER_WINE = ARGS.wine
    CONVERTER = (["wine"] if ARGS.wine else []) + [os.path.abspath(ARGS.converter)]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
