#!/usr/bin/env python3
"""iffconvert run on files whose chunks mislead or attack the hosts' own reading of them: the
header, shape and text it writes are those of the picture the plug-in decodes, no chunk stops
it, and no byte of a file reaches the terminal as a control character. Natively or under Wine."""

import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

CONVERTER = []
WORK = ""


def chunk(cid, data):
    out = cid + struct.pack(">I", len(data)) + data
    return out + (b"\0" if len(data) % 2 else b"")


def group(gid, kind, chunks):
    content = kind + b"".join(chunks)
    return gid + struct.pack(">I", len(content)) + content


def bmhd(masking=0, transparent=0):
    return chunk(b"BMHD", struct.pack(">HHhhBBBBHBBhh", 4, 2, 0, 0, 2, masking, 0, 0, transparent,
                                      1, 1, 4, 2))


CMAP = chunk(b"CMAP", bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255]))
BODY = chunk(b"BODY", bytes(8))  # 4 x 2, two planes, every pixel colour 0


def dpi(x, y):
    return chunk(b"DPI ", struct.pack(">HH", x, y))


def picture(*extra, masking=0):
    return group(b"FORM", b"ILBM", [bmhd(masking)] + list(extra) + [CMAP, BODY])


def run(args):
    # Through files, not pipes: a Wine server keeps its copies of the descriptors for a while.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        result = subprocess.run(CONVERTER + args, cwd=WORK, stdout=out, stderr=err, timeout=300)
        out.seek(0)
        err.seek(0)
        result.stdout, result.stderr = out.read(), err.read()
    return result


def png_chunks(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    chunks, at = [], 8
    while at < len(data):
        length, = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8].decode("ascii")
        body = data[at + 8:at + 8 + length]
        assert zlib.crc32(data[at + 4:at + 8 + length]) == struct.unpack(
            ">I", data[at + 8 + length:at + 12 + length])[0]
        chunks.append((kind, body))
        at += 12 + length
    return chunks


class PictureChunks(unittest.TestCase):
    def convert(self, name, file):
        with open(os.path.join(WORK, name + ".iff"), "wb") as f:
            f.write(file)
        out = name + ".png"
        if os.path.exists(os.path.join(WORK, out)):
            os.remove(os.path.join(WORK, out))
        result = run([name + ".iff", out])
        self.assertEqual(result.returncode, 0, result.stderr)
        return png_chunks(os.path.join(WORK, out))

    def test_transparency_and_shape_are_the_decoded_forms(self):
        cases = [
            ("list_prop_masking", group(b"LIST", b"ILBM", [
                group(b"PROP", b"ILBM", [bmhd(2, 0), dpi(300, 300)]),
                group(b"FORM", b"ILBM", [bmhd(0), dpi(72, 36), CMAP, BODY])]), (72, 36)),
            ("cat_unreadable_first", group(b"CAT ", b"    ", [
                group(b"FORM", b"8SVX", [bmhd(2, 0), dpi(300, 300)]),
                picture(dpi(100, 50))]), (100, 50)),
        ]
        for name, file, (x, y) in cases:
            with self.subTest(name):
                chunks = dict(self.convert(name, file))
                self.assertNotIn("tRNS", chunks)
                ihdr = chunks["IHDR"]
                self.assertNotIn(ihdr[9], (4, 6), "an alpha channel the plug-in did not give")
                ppm = struct.unpack(">IIB", chunks["pHYs"])
                self.assertEqual(ppm, (round(x / 0.0254), round(y / 0.0254), 1))

    def test_a_props_transparent_colour_stands_without_the_forms_own(self):
        file = group(b"LIST", b"ILBM", [group(b"PROP", b"ILBM", [bmhd(2, 0)]),
                                        group(b"FORM", b"ILBM", [CMAP, BODY])])
        chunks = dict(self.convert("list_prop_only", file))
        self.assertEqual(chunks.get("tRNS", b"")[:1], b"\0")

    def test_no_chunk_stops_the_converter(self):
        files = {
            "fver_prefix": picture(chunk(b"FVER", b"$VER: ")),
            "fver_spaces": picture(chunk(b"FVER", b"$VER:   \r\n")),
            "fver_nul": picture(chunk(b"FVER", b"$VER: \0rest")),
        }
        for name, file in files.items():
            with self.subTest(name):
                self.convert(name, file)
                for mode in ("--info", "--json"):
                    result = run([mode, name + ".iff"])
                    self.assertEqual(result.returncode, 0, result.stderr)

    def test_text_reaches_the_terminal_escaped_and_png_as_utf8(self):
        name = b"\x1b]0;owned\x07\x1b[2J\xc2\x9bclear"
        file = picture(chunk(b"NAME", name), chunk(b"AUTH", b"\xc0\xafoverlong"),
                       chunk(b"ANNO", b"\xed\xa0\x80surrogate"),
                       chunk(b"XMP0", b"<x:xmpmeta>\xc0\xaf</x:xmpmeta>"))
        chunks = self.convert("escapes", file)
        for kind, body in chunks:
            if kind == "iTXt":
                body.split(b"\0", 1)[1][4:].decode("utf-8")  # strictly
        texts = {body.split(b"\0", 1)[0]: body for kind, body in chunks if kind in ("tEXt", "iTXt")}
        self.assertNotIn(b"XML:com.adobe.xmp", texts, "an XMP packet that is not UTF-8")
        self.assertEqual(texts[b"Author"], b"Author\0\xc0\xafoverlong")  # Latin-1 as written
        info = run(["--info", "escapes.iff"])
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertNotIn(b"\x1b", info.stdout)
        self.assertNotIn(b"\x07", info.stdout)
        self.assertNotIn(b"\xc2\x9b", info.stdout)
        self.assertIn(b"\\x1B]0;owned\\x07\\x1B[2J\\x9Bclear", info.stdout)
        described = json.loads(run(["--json", "escapes.iff"]).stdout)
        self.assertEqual(described[0]["metadata"]["title"], name.decode("utf-8"))


def main():
    global CONVERTER, WORK
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    os.makedirs(args.work, exist_ok=True)
    WORK = args.work
    CONVERTER = (["wine"] if args.wine else []) + [os.path.abspath(args.converter)]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
