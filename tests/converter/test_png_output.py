"""What the PNG files carry beyond the pixels, read back by Pillow and ImageMagick: shape,
transparency, alpha and metadata."""

import json
import os
import struct
import subprocess
import sys

from common import *  # noqa: F401,F403


class OutputTest(WorkTest):
    """PNG chunks made from what the file says of itself."""
    work_name = "output"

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

    def test_square_pixels_keep_the_finer_resolution(self):
        values, palette = [0, 1, 2, 3] * 2, [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
        png = self.convert("dpi_100_50", small_ilbm(values, 4, 2, palette, extra=[
            chunk(b"DPI ", struct.pack(">HH", 100, 50))]), "--square-pixels")
        phys = [d for kind, d in png_chunks(png) if kind == "pHYs"]
        self.assertEqual(struct.unpack(">IIB", phys[0]), (3937, 3937, 1))  # 100 dpi
        self.assertEqual(pillow(png)[0].size, (4, 4))

    def test_a_transparent_colour_becomes_trns(self):
        mixed, twos = [0, 1, 2, 3, 2, 2, 1, 0], [2] * 8
        palette = [(10, 20, 30), (0, 200, 0), (0, 0, 200), (90, 90, 90)]
        cases = [("brush", mixed, 2, 2, b"\xff\xff\x00"), ("lasso", mixed, 3, 1, b"\xff\x00"),
                 ("past_the_palette", mixed, 2, 9, None), ("no_masking", mixed, 0, 2, None),
                 # No pixel of the colour: every pixel opaque, and tRNS up to its entry all the same.
                 ("colour_unused", twos, 2, 3, b"\xff\xff\xff\x00")]
        for name, values, masking, colour, want in cases:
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
            ("pocket_on_the_bottom_edge_only", 5, 3, ["0 0 0  0 0",
                                                      "0 0 0  0 0",
                                                      "0 0 3x 0 0"]),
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

    def test_a_large_lasso_needs_little_memory(self):
        if UNDER_WINE or sys.platform != "linux":
            self.skipTest("the converter's own peak memory is read natively")
        # 8192 x 8192 at one plane, all of the transparent colour but for a ring around a pocket
        # of it: a fill that kept a byte a pixel, or a word a pixel waiting, needs far more.
        side, ring = 8192, range(4000, 4011)

        def row(y):
            bits = bytearray(b"\xff" * (side // 8))
            for x in ring:
                if y in (ring[0], ring[-1]) or x in (ring[0], ring[-1]):
                    bits[x // 8] &= ~(0x80 >> (x % 8))
            return byterun1(bytes(bits))
        rows = {y: row(y) for y in (0, ring[0], ring[1])}
        body = b"".join(rows[y if y in rows else ring[1] if ring[0] < y < ring[-1] else
                             ring[0] if y == ring[-1] else 0] for y in range(side))
        write(os.path.join(self.work, "large_lasso.iff"), group(b"FORM", b"ILBM", [
            bmhd(side, side, 1, 3, 1, 1, (1, 1)), chunk(b"CMAP", bytes((0, 0, 0, 255, 255, 255))),
            chunk(b"BODY", body)]))
        # The peak of the converter alone, measured in a process of its own.
        measure = ("import resource, subprocess, sys; code = subprocess.run(sys.argv[1:]).returncode; "
                   "print(code, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
        result = subprocess.run([sys.executable, "-c", measure] + CONVERTER +
                                ["large_lasso.iff", "large_lasso.png"], cwd=self.work,
                                capture_output=True, timeout=300)
        status, peak_kib = map(int, text(result.stdout).split())
        self.assertEqual(status, 0, text(result.stderr))
        self.assertLess(peak_kib * 1024, 2 * side * side)  # under two bytes a pixel
        image = pillow(os.path.join(self.work, "large_lasso.png"))[0].convert("RGBA")
        self.assertEqual([image.getpixel(p)[3] for p in [(0, 0), (4005, 4005), (4000, 4000),
                                                          (8191, 8191)]], [0, 255, 255, 0])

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
            # 64 at half alpha is 127.5 straight, rounded to 128.
            ("maya_rounded", maya_rgba(2, 1, bytes((64, 64, 64, 128, 0, 0, 0, 255))),
             bytes((128, 128, 128, 128, 0, 0, 0, 255))),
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
