"""How a batch behaves as a whole: threads, wildcards, folders walked, made and refused, and
files kept."""

import os
import subprocess
import tempfile

from common import *  # noqa: F401,F403


class BatchTest(WorkTest):
    """Many pictures at once."""
    work_name = "batch"
    pictures_in = "pics"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        os.makedirs(os.path.join(cls.work, "pics", "sub"))
        write(os.path.join(cls.work, "pics", "sub", "nested.ilbm"), cls.pictures[1].data)
        write(os.path.join(cls.work, "pics", "sub", "notes.txt"), b"not a picture")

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
            result = subprocess.run(["wine", "cmd", "/c", CONVERTER_PATH,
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
