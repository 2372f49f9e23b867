"""Interrupts: the batch stops within the picture it is on, every temporary file goes, and the
message says what was written and what was not. Each test waits for the state it interrupts
(a file written), not for a time, so that a loaded machine cannot fail it."""

import os
import signal
import subprocess
import sys
import time

from common import *  # noqa: F401,F403


def wait_for_file(folder, process, timeout=300):
    """Waits until `folder` holds a finished picture, or the process has ended."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        if os.path.isdir(folder) and any(f.endswith(".png") for f in os.listdir(folder)):
            return True
        time.sleep(0.01)
    return False


class InterruptTest(WorkTest):
    """Ctrl-C and its kin during a batch."""
    work_name = "interrupts"

    def interrupt(self, names, folder, sent):
        process = subprocess.Popen(CONVERTER + names + ["-o", folder], cwd=self.work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        under_way = wait_for_file(os.path.join(self.work, folder), process)
        self.assertTrue(under_way, "the batch ended before the interrupt")
        process.send_signal(sent)
        _, stderr = process.communicate(timeout=120)
        return process.returncode, text(stderr), sorted(os.listdir(os.path.join(self.work,
                                                                                 folder)))

    def assert_told(self, stderr, written, names, folder):
        self.assertEqual(stderr.replace("\\", "/").strip().splitlines()[-1],
                         "iffconvert: interrupted: %d of %d pictures written into %s; %d not "
                         "written" % (len(written), len(names), folder, len(names) - len(written)))
        self.assertNotIn("left out", stderr)

    def test_an_interrupt_leaves_no_file(self):
        folder = os.path.join(self.work, "many")
        os.makedirs(folder, exist_ok=True)
        big = group(b"FORM", b"ILBM", [bmhd(1024, 768, 24), chunk(b"BODY",
                                                                 bytes(1024 // 8 * 24 * 768))])
        names = []
        for i in range(400):
            names.append("many/%03d.iff" % i)
            write(os.path.join(self.work, names[-1]), big)
        status, stderr, written = self.interrupt(names, "interrupted", signal.SIGINT)
        self.assertEqual(status, 130, stderr)
        self.assertLess(len(written), len(names))
        self.assertEqual([f for f in written if not f.endswith(".png")], [])  # no .part
        self.assert_told(stderr, written, names, "interrupted")
        for f in written:  # every file there is whole
            self.assertEqual(len(magick_rgb(os.path.join(self.work, "interrupted", f))),
                             1024 * 768 * 3)

    def test_each_interrupt_stops_the_picture_under_way(self):
        # A small picture, then one large enough to be under way when the signal comes.
        write(os.path.join(self.work, "small.iff"), pictures()[1].data)
        side = 4096
        write(os.path.join(self.work, "large.iff"), group(b"FORM", b"ILBM", [
            bmhd(side, side, 24), chunk(b"BODY", os.urandom(side // 8 * 24 * side))]))
        names = ["small.iff", "large.iff"]
        # Wine turns Ctrl-C into the console's event; the other signals are Linux's own.
        sent = [signal.SIGINT] if UNDER_WINE or sys.platform != "linux" else [
            signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
        for number in sent:
            with self.subTest(signal.Signals(number).name):
                folder = "stopped_%d" % number
                status, stderr, written = self.interrupt(names, folder, number)
                self.assertEqual(status, 130, stderr)
                self.assertEqual(written, ["small.png"])
                self.assert_told(stderr, written, names, folder)
