"""PNG and BMP files of the test pictures, read back by ImageMagick and compared with the
pixels the pictures were made of, however the plug-in is fed."""

import os
import struct

from common import *  # noqa: F401,F403


class PictureTest(WorkTest):
    """The pixels of every kind of test picture, whole, row by row and fed slowly."""
    work_name = "pictures"
    pictures_in = "in"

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
