"""--info and --json: what they say of pictures, damaged ones and odd file names."""

import json
import os
import sys

from common import *  # noqa: F401,F403


class DescribeTest(WorkTest):
    """The description, readable and as JSON."""
    work_name = "describe"
    pictures_in = "in"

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
            "pageSize", "colours", "camg", "displayModes", "plugIn", "frames", "loopFrames",
            "delays", "operations", "colourRanges", "chunks", "chunksCapped",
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
