"""iffconvert's moving pictures, natively or under Wine: ANIMs written here (by a writer of this
file's own: op-5 deltas of whole columns) become animated PNG files whose frames and delays
FFmpeg's APNG demuxer and Pillow read back, or a file a frame, or one frame; a still picture's
colour ranges become an animated PNG of its cycling; --info and --json tell the frames, delays,
operations, loop and colour ranges."""

import json
import os
import struct
import subprocess

from PIL import Image

from common import *  # noqa: F401,F403

WIDTH, HEIGHT, PLANES = 24, 6, 2
PALETTE = [(0, 0, 0), (250, 0, 0), (0, 200, 0), (0, 0, 240)]


def cmap(palette):
    return chunk(b"CMAP", bytes(c for entry in palette for c in entry))


def frame_values(k):
    """Frame k: columns of 4 pixels, column c in colour (c + k) mod 4, and a dot moving down."""
    return [3 if x == k % WIDTH and y == k % HEIGHT else (x // 4 + k) % 4
            for y in range(HEIGHT) for x in range(WIDTH)]


def planes_of(values):
    """Each plane's rows of bytes, from the interleaved rows the still writer makes."""
    row_bytes = (WIDTH + 15) // 16 * 2
    rows = plane_rows(WIDTH, HEIGHT, PLANES, values)
    return [[row[p * row_bytes:(p + 1) * row_bytes] for row in rows] for p in range(PLANES)]


def op5_delta(values):
    """An op-5 DLTA that stores every column of every plane whole, whatever came before."""
    pointers, data = [0] * 16, b""
    for p, rows in enumerate(planes_of(values)):
        pointers[p] = 64 + len(data)
        for column in range(len(rows[0])):
            data += bytes([1, 0x80 | HEIGHT]) + bytes(row[column] for row in rows)
    return struct.pack(">16I", *pointers) + data


def anhd(reltime, operation=5):
    return chunk(b"ANHD", struct.pack(">BBHHhhIIBBI16x", operation, 0, 0, 0, 0, 0, 0, reltime, 0,
                                      0, 0))


def animation(frames, reltimes, palettes=None, first_chunks=()):
    """A FORM ANIM of `frames` (lists of values): frame 0 a BODY, the others op-5 deltas with
    their reltimes (jiffies); `palettes[k]`, when given, a CMAP in frame k."""
    body = b"".join(plane_rows(WIDTH, HEIGHT, PLANES, frames[0]))
    forms = [group(b"FORM", b"ILBM", [bmhd(WIDTH, HEIGHT, PLANES, aspect=(1, 1)), cmap(PALETTE)]
                   + list(first_chunks) + [chunk(b"BODY", body)])]
    for k in range(1, len(frames)):
        chunks = [anhd(reltimes[k]), chunk(b"DLTA", op5_delta(frames[k]))]
        if palettes and palettes[k]:
            chunks.append(cmap(palettes[k]))
        forms.append(group(b"FORM", b"ILBM", chunks))
    return group(b"FORM", b"ANIM", forms)


def rgb(values, palette=PALETTE):
    return b"".join(bytes(palette[v]) for v in values)


def looping():
    """Four frames, then the first two again: one turn of the loop is four frames."""
    frames = [frame_values(k) for k in (0, 1, 2, 3, 0, 1)]
    return animation(frames, [6] * 6), frames[:4]


def crng(rate, flags, low, high):
    return chunk(b"CRNG", struct.pack(">hhhBB", 0, rate, flags, low, high))


def ffprobe_frames(path):
    """(frames FFmpeg's demuxer counts, each frame's start in milliseconds)."""
    count = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                            "-show_entries", "stream=codec_name,nb_read_frames", "-of", "json",
                            path], capture_output=True, timeout=120, check=True)
    stream = json.loads(count.stdout)["streams"][0]
    times = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "frame=pts_time", "-of",
                            "csv=p=0", path], capture_output=True, timeout=120, check=True)
    starts = [round(float(t) * 1000) for t in text(times.stdout).split()]
    return stream["codec_name"], int(stream["nb_read_frames"]), starts


def ffmpeg_rgb(path):
    """Every frame as FFmpeg decodes it, red, green, blue."""
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough",
                             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True,
                            timeout=120, check=True)
    size = WIDTH * HEIGHT * 3
    return [result.stdout[i:i + size] for i in range(0, len(result.stdout), size)]


def pillow_frames(path):
    """(frames, each frame's duration, the loop count, each frame's pixels) as Pillow has them."""
    with Image.open(path) as image:
        durations, pixels = [], []
        for k in range(getattr(image, "n_frames", 1)):
            image.seek(k)
            durations.append(image.info.get("duration"))
            pixels.append(image.convert("RGB").tobytes())
        return getattr(image, "n_frames", 1), durations, image.info.get("loop"), pixels


def png_types(path):
    return [kind for kind, _ in png_chunks(path)]


class AnimationTest(WorkTest):
    work_name = "animation"

    def convert(self, name, data, *options, status=0, out=None):
        write(os.path.join(self.work, name + ".iff"), data)
        result = run(list(options) + [name + ".iff", out or name + ".png"], self.work)
        self.assertEqual(result.returncode, status, text(result.stderr))
        return os.path.join(self.work, out or name + ".png"), text(result.stderr)

    def test_a_looping_anim_becomes_an_animated_png_of_one_turn(self):
        data, shown = looping()
        png, _ = self.convert("loop", data)
        codec, count, starts = ffprobe_frames(png)
        self.assertEqual((codec, count), ("apng", 4))
        self.assertEqual(starts, [0, 100, 200, 300])
        self.assertEqual(ffmpeg_rgb(png), [rgb(v) for v in shown])
        frames, durations, loops, pixels = pillow_frames(png)
        self.assertEqual((frames, durations, loops), (4, [100] * 4, 0))
        self.assertEqual(pixels, [rgb(v) for v in shown])
        # Indexed throughout, as every frame keeps the first one's palette; a reader that knows
        # no APNG shows the first frame.
        self.assertEqual(png_header(png)[1], 3)
        types = png_types(png)
        self.assertLess(types.index("acTL"), types.index("IDAT"))
        self.assertEqual((types.count("fcTL"), types.count("IDAT") > 0, "fdAT" in types),
                         (4, True, True))
        self.assertEqual(magick_rgb(png + "[0]"), rgb(shown[0]))

    def test_delays_follow_each_frames_anhd(self):
        # The wait before frame k+1 is how long frame k stays; the last keeps its own.
        frames = [frame_values(k) for k in range(3)]
        png, _ = self.convert("timed", animation(frames, [0, 3, 12]))
        codec, count, starts = ffprobe_frames(png)
        self.assertEqual((codec, count, starts), ("apng", 3, [0, 50, 250]))
        self.assertEqual(pillow_frames(png)[1], [50, 200, 200])

    def test_a_palette_change_makes_the_frames_true_colour(self):
        frames = [frame_values(k) for k in range(3)]
        changed = [(9, 9, 9), (100, 50, 0), (0, 50, 100), (200, 200, 200)]
        png, _ = self.convert("recoloured", animation(frames, [6] * 3, [None, None, changed]))
        self.assertEqual(png_header(png)[:2], (8, 2))
        self.assertEqual(pillow_frames(png)[3],
                         [rgb(frames[0]), rgb(frames[1]), rgb(frames[2], changed)])

    def test_frames_one_frame_and_the_first_frame(self):
        data, shown = looping()
        every = [frame_values(k) for k in (0, 1, 2, 3, 0, 1)]
        self.convert("each", data, "--frames")
        names = sorted(n for n in os.listdir(self.work) if n.startswith("each-"))
        self.assertEqual(names, ["each-%04d.png" % k for k in range(1, 7)])
        for k, name in enumerate(names):
            path = os.path.join(self.work, name)
            self.assertNotIn("acTL", png_types(path), name)
            self.assertEqual(magick_rgb(path), rgb(every[k]), name)

        # A still picture is frame 1; with -n the frames there stay, the others are written.
        self.convert("still", small_ilbm(frame_values(0), WIDTH, PLANES, PALETTE), "--frames")
        self.assertTrue(os.path.exists(os.path.join(self.work, "still-0001.png")))
        self.assertFalse(os.path.exists(os.path.join(self.work, "still.png")))
        os.remove(os.path.join(self.work, "each-0002.png"))
        write(os.path.join(self.work, "each.png"), EARLIER_PNG)
        write(os.path.join(self.work, "each-0003.png"), EARLIER_PNG)
        self.convert("each", data, "--frames", "-n")
        self.assertEqual(magick_rgb(os.path.join(self.work, "each-0002.png")), rgb(every[1]))
        self.assertEqual(read(os.path.join(self.work, "each-0003.png")), EARLIER_PNG)

        third, _ = self.convert("third", data, "--frame", "3")
        self.assertNotIn("acTL", png_types(third))
        self.assertEqual(magick_rgb(third), rgb(shown[2]))
        first, _ = self.convert("first", data, "--first-frame")
        self.assertNotIn("acTL", png_types(first))
        self.assertEqual(magick_rgb(first), rgb(shown[0]))

        missing, message = self.convert("missing", data, "--frame", "9", status=1)
        self.assertFalse(os.path.exists(missing))
        self.assertIn("it has 6 frames, so no frame 9", message)
        refused = [  # options, what the message says
            (["--frames", "--frame", "2"], "cannot be combined with the other frame option"),
            (["--frame", "0"], "--frame needs a frame number from 1, not '0'"),
            (["--cycle", "0"], "--cycle needs a time from 0.001 to 600 seconds, not '0'"),
            (["--cycle", "2.5000"], "not '2.5000'"),
            (["--cycle", "600.001"], "not '600.001'"),
        ]
        for options, words in refused:
            wrong = run(options + ["each.iff", "x.png"], self.work)
            self.assertEqual(wrong.returncode, 2, options)
            self.assertIn(words, text(wrong.stderr), options)

    def test_cycle_writes_a_still_pictures_colour_cycling(self):
        values = [x // 4 % 4 for y in range(HEIGHT) for x in range(WIDTH)]
        # Registers 1-3 step forward 15 times a second; a range flagged inactive stays.
        still = group(b"FORM", b"ILBM", [
            bmhd(WIDTH, HEIGHT, PLANES, aspect=(1, 1)), cmap(PALETTE), crng(4096, 1, 1, 3),
            crng(16384, 0, 0, 1),
            chunk(b"BODY", b"".join(plane_rows(WIDTH, HEIGHT, PLANES, values)))])
        png, _ = self.convert("cycling", still, "--cycle", "1")
        codec, count, starts = ffprobe_frames(png)
        self.assertEqual((codec, count), ("apng", 15))
        self.assertEqual(starts[:3], [0, 67, 134])
        frames, durations, loops, pixels = pillow_frames(png)
        self.assertEqual((frames, sum(durations), loops), (15, 1000, 0))
        stepped = [PALETTE[0], PALETTE[3], PALETTE[1], PALETTE[2]]
        self.assertEqual(pixels[0], rgb(values))
        self.assertEqual(pixels[1], rgb(values, stepped))
        self.assertEqual(pixels[3], pixels[0])

        plain = small_ilbm(values, WIDTH, PLANES, PALETTE)
        missing, message = self.convert("plain", plain, "--cycle", "1", status=1)
        self.assertFalse(os.path.exists(missing))
        self.assertIn("it has no colour ranges that cycle", message)

    def test_info_and_json_tell_frames_delays_operations_loop_and_ranges(self):
        data, _ = looping()
        write(os.path.join(self.work, "told.iff"), data)
        ranged = animation([frame_values(k) for k in range(3)], [0, 3, 12],
                           first_chunks=[crng(8192, 1, 1, 3), crng(36, 1, 0, 2)])
        write(os.path.join(self.work, "ranged.iff"), ranged)
        result = run(["--json", "told.iff", "ranged.iff"], self.work)
        self.assertEqual(result.returncode, 0, text(result.stderr))
        told, ranges = json.loads(text(result.stdout))
        self.assertEqual((told["frames"], told["loopFrames"]), (6, 4))
        self.assertEqual(told["delays"], [100] * 6)
        self.assertEqual([op["code"] for op in told["operations"]], [0, 5])
        self.assertEqual(ranges["delays"], [50, 200, 200])
        # The paint program's placeholder rate 36 does not cycle.
        self.assertEqual([(r["chunk"], r["low"], r["high"], r["cycles"])
                          for r in ranges["colourRanges"]],
                         [("CRNG", 1, 3, True), ("CRNG", 0, 2, False)])
        self.assertAlmostEqual(ranges["colourRanges"][0]["stepsPerSecond"], 30.0)
        self.assertAlmostEqual(ranges["colourRanges"][1]["stepsPerSecond"], 36 * 60 / 16384)

        info = run(["--info", "told.iff"], self.work)
        lines = text(info.stdout)
        self.assertIn("frames       6; a loop shows 4, the last two repeating the first two", lines)
        self.assertIn("delays       100 ms each", lines)
        self.assertIn("operations   0 (BODY), 5 (byte vertical delta)", lines)

