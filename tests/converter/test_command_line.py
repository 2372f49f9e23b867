"""The command line: wrong ones refused with a hint, the help and version, and the progress bar
only on a terminal."""

import os
import pty
import select
import subprocess
import sys

from common import *  # noqa: F401,F403


class CommandLineTest(WorkTest):
    """Arguments and what the terminal shows."""
    work_name = "command_line"
    pictures_in = "in"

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
