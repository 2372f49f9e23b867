"""Damaged pictures and failed writes: each named in one line, and no file lost or left in
part."""

import os
import resource
import signal
import sys

from common import *  # noqa: F401,F403


class FailureTest(WorkTest):
    """What a damaged picture or a failed write leaves: a line, and the earlier file."""
    work_name = "failures"
    pictures_in = "in"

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
