"""A user's file is never lost: a command that would write over a picture it reads, or over a
file that is not of the format written, is refused with one line; names clash as the file
system compares them; -r follows no link to a folder; --no-clobber skips, which is no failure."""

import os
import sys

from common import *  # noqa: F401,F403


class NoLossTest(WorkTest):
    """Commands that would lose a file, refused before anything is written."""
    work_name = "no_loss"

    def assert_refused(self, args, status, words, kept):
        """The command fails with one line holding `words`, and every file in `kept` stays."""
        before = {name: read(os.path.join(self.work, name)) for name in kept}
        result = run(args, self.work)
        lines = text(result.stderr).replace("\\", "/").splitlines()
        self.assertEqual(result.returncode, status, lines)
        self.assertIn(words, lines[0])
        self.assertEqual(len([l for l in lines if "Try 'iffconvert --help'" not in l]), 1, lines)
        for name, data in before.items():
            self.assertEqual(read(os.path.join(self.work, name)), data, name)
        return lines

    def test_the_two_name_form_writes_only_a_file_of_its_format(self):
        folder = self.folder("danger")
        write(os.path.join(folder, "tos.iff"), self.pictures[0].data)
        write(os.path.join(folder, "spock.iff"), self.pictures[1].data)
        write(os.path.join(folder, "notes.png"), b"my notes")
        write(os.path.join(folder, "photo.bmp"), EARLIER_PNG)
        cases = [  # arguments, exit status, words of the one line
            (["-f", "png", "danger/tos.iff", "danger/spock.iff"], 2,
             "cannot tell the format from the name danger/spock.iff"),
            (["-f", "bmp", "danger/tos.iff", "danger/ng.png"], 2,
             "--format bmp does not agree with the name danger/ng.png"),
            (["danger/tos.iff", "danger/notes.png"], 1,
             "its output danger/notes.png exists and is not a PNG file"),
            (["danger/tos.iff", "danger/photo.bmp"], 1,
             "its output danger/photo.bmp exists and is not a BMP file"),
        ]
        for args, status, words in cases:
            with self.subTest(" ".join(args)):
                self.assert_refused(args, status, words,
                                    ["danger/" + f for f in os.listdir(folder)])
        self.assertEqual(sorted(os.listdir(folder)),
                         ["notes.png", "photo.bmp", "spock.iff", "tos.iff"])

    def test_no_output_is_a_picture_the_batch_reads(self):
        folder = self.folder("read")
        write(os.path.join(folder, "spock.iff"), self.pictures[1].data)
        write(os.path.join(folder, "spock.png"), self.pictures[2].data)  # an IFF, misnamed
        result = run(["read/spock.iff", "read/spock.png", "-o", "read"], self.work)
        self.assertEqual(result.returncode, 1)
        stderr = text(result.stderr).replace("\\", "/")
        self.assertIn("read/spock.iff: its output read/spock.png is a picture this command reads",
                      stderr)
        self.assertEqual(read(os.path.join(folder, "spock.png")), self.pictures[2].data)
        self.assertEqual(sorted(os.listdir(folder)), ["spock.iff", "spock.png"])

    def test_names_clash_as_the_file_system_compares_them(self):
        for sub in ("a", "b"):
            self.folder("case/" + sub)
        write(os.path.join(self.work, "case/a/pic.iff"), self.pictures[0].data)
        write(os.path.join(self.work, "case/b/PIC.lbm"), self.pictures[1].data)
        result = run(["case/a/pic.iff", "case/b/PIC.lbm", "-o", "case/out"], self.work)
        out = sorted(os.listdir(os.path.join(self.work, "case/out")))
        if UNDER_WINE:  # Windows' names are one file whatever their case
            self.assertEqual(result.returncode, 1)
            self.assertIn("case/b/PIC.lbm: another picture of this name was written to",
                          text(result.stderr).replace("\\", "/"))
            self.assertEqual(out, ["pic.png"])
            self.assertEqual(magick_rgb(os.path.join(self.work, "case/out/pic.png")),
                             self.pictures[0].rgb)
        else:
            self.assertEqual(result.returncode, 0, text(result.stderr))
            self.assertEqual(out, ["PIC.png", "pic.png"])

    def test_r_follows_no_link_to_a_folder(self):
        if sys.platform != "linux":
            self.skipTest("the links are made on Linux")
        folder = self.folder("walk")
        write(os.path.join(folder, "one.iff"), self.pictures[0].data)
        self.folder("walk/sub")
        write(os.path.join(folder, "sub", "two.iff"), self.pictures[1].data)
        os.symlink(".", os.path.join(folder, "loop"))
        os.symlink("..", os.path.join(folder, "sub", "up"))
        result = run(["-r", "walk", "-o", "walked"], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        self.assertEqual(sorted(self.outputs("walked")),
                         sorted(["one.png", os.path.join("sub", "two.png")]))
        self.assertIn("converted all 2 pictures", text(result.stderr))
