"""The PNG writer's files read back by other decoders: every colour type and depth by ImageMagick
and Pillow, pixel for pixel; the animated PNG's frames, delays and loops by FFmpeg's APNG demuxer
and decoder and by Pillow."""
import argparse
import json
import os
import subprocess
import sys
import unittest

from PIL import Image

SAMPLES = None
WORK = None

STILLS = [
    # name, colour type, depth, width, height
    ("grey1", "grey", 1, 37, 23), ("grey2", "grey", 2, 37, 23), ("grey4", "grey", 4, 37, 23),
    ("grey8", "grey", 8, 37, 23), ("grey16", "grey", 16, 37, 23), ("rgb8", "rgb", 8, 37, 23),
    ("rgb16", "rgb", 16, 37, 23), ("greyalpha8", "greyalpha", 8, 37, 23),
    ("greyalpha16", "greyalpha", 16, 37, 23), ("rgba8", "rgba", 8, 37, 23),
    ("rgba16", "rgba", 16, 37, 23), ("indexed1", "indexed", 1, 37, 23),
    ("indexed2", "indexed", 2, 37, 23), ("indexed4", "indexed", 4, 37, 23),
    ("indexed8", "indexed", 8, 37, 23), ("rgb8_strips", "rgb", 8, 700, 900),
    ("indexed8_strips", "indexed", 8, 4000, 300),
]
CHANNELS = {"grey": 1, "rgb": 3, "greyalpha": 2, "rgba": 4, "indexed": 1}


def sample(x, y, s, depth):
    if depth == 16:
        return (x * 1031 + y * 2053 + s * 4099 + x * y * 7) & 0xFFFF
    return (x * 7 + y * 13 + s * 29 + x * y // 3) & ((1 << depth) - 1)


def palette_entry(i):
    return (i * 37 & 255, i * 91 & 255, (255 - i * 5) & 255, 0 if i == 0 else 128 if i == 1 else 255)


def expected_rgba16(colour, depth, width, height):
    """The picture as 16-bit red, green, blue, alpha samples, as ImageMagick widens them."""
    top = (1 << depth) - 1
    widen = lambda v: v * 65535 // top
    out = []
    for y in range(height):
        for x in range(width):
            s = [sample(x, y, c, depth) for c in range(CHANNELS[colour])]
            if colour == "indexed":
                pixel = [v * 257 for v in palette_entry(s[0])]
            elif colour == "grey":
                pixel = [widen(s[0])] * 3 + [65535]
            elif colour == "greyalpha":
                pixel = [widen(s[0])] * 3 + [widen(s[1])]
            elif colour == "rgb":
                pixel = [widen(v) for v in s] + [65535]
            else:
                pixel = [widen(v) for v in s]
            out.extend(pixel)
    return out


def magick_rgba16(path):
    result = subprocess.run(["convert", path, "-depth", "16", "-endian", "MSB", "rgba:-"], capture_output=True,
                            timeout=120)
    if result.returncode != 0:
        raise AssertionError("ImageMagick cannot read %s: %s" % (path, result.stderr.decode()))
    data = result.stdout
    return [data[i] << 8 | data[i + 1] for i in range(0, len(data), 2)]


def first_difference(got, want, width, per_pixel):
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            pixel = i // per_pixel
            return "pixel (%d, %d) sample %d: %d, not %d" % (pixel % width, pixel // width,
                                                             i % per_pixel, g, w)
    return None if len(got) == len(want) else "%d samples, not %d" % (len(got), len(want))


def run_samples(folder):
    os.makedirs(folder, exist_ok=True)
    subprocess.run([SAMPLES, folder], check=True, timeout=120)


class StillTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.join(WORK, "stills")
        run_samples(cls.folder)

    def test_imagemagick_reads_every_sample_as_written(self):
        for name, colour, depth, width, height in STILLS:
            with self.subTest(name):
                got = magick_rgba16(os.path.join(self.folder, name + ".png"))
                want = expected_rgba16(colour, depth, width, height)
                self.assertIsNone(first_difference(got, want, width, 4))

    def test_pillow_reads_every_sample_as_written(self):
        for name, colour, depth, width, height in STILLS:
            with self.subTest(name):
                with Image.open(os.path.join(self.folder, name + ".png")) as image:
                    image.load()
                    self.assertEqual(image.size, (width, height))
                    want = expected_rgba16(colour, depth, width, height)
                    if image.mode.startswith("I"):
                        # 16-bit grey stays 16-bit; the others Pillow gives at 8 bits.
                        got, want = list(image.getdata()), want[0::4]
                    else:
                        got = list(image.convert("RGBA").tobytes())
                        want = [v >> 8 for v in want]
                    self.assertIsNone(first_difference(got, want, width,
                                                       1 if image.mode.startswith("I") else 4))


def animation_frames():
    """The three frames a player shows, 64 x 48 RGBA at 8 bits."""
    first = [sample(x, y, c, 8) for y in range(48) for x in range(64) for c in range(4)]
    second = list(first)
    for py in range(10):
        for px in range(20):
            if (px + py) % 2 == 0:
                at = ((4 + py) * 64 + 8 + px) * 4
                second[at:at + 4] = [255, 255, 255, 255]
    third = [(v + 1) & 255 for v in first]
    return [bytes(first), bytes(second), bytes(third)]


class AnimationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = os.path.join(WORK, "animation")
        run_samples(folder)
        cls.path = os.path.join(folder, "animation.png")

    def test_ffmpeg_counts_the_frames_and_their_times(self):
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-count_frames", "-show_entries",
             "stream=codec_name,nb_read_frames:frame=best_effort_timestamp_time",
             "-of", "json", self.path], capture_output=True, timeout=120, check=True)
        info = json.loads(probe.stdout)
        self.assertEqual(info["streams"][0]["codec_name"], "apng")
        self.assertEqual(info["streams"][0]["nb_read_frames"], "3")
        starts = [float(f["best_effort_timestamp_time"]) for f in info["frames"]]
        self.assertEqual(len(starts), 3)
        self.assertAlmostEqual(starts[1] - starts[0], 0.1, places=3)
        self.assertAlmostEqual(starts[2] - starts[1], 0.25, places=3)

    def test_ffmpeg_composes_the_frames_as_written(self):
        result = subprocess.run(
            ["ffmpeg", "-v", "error", "-i", self.path, "-fps_mode", "passthrough", "-f",
             "rawvideo", "-pix_fmt", "rgba", "-"], capture_output=True, timeout=120, check=True)
        size = 64 * 48 * 4
        frames = [result.stdout[i:i + size] for i in range(0, len(result.stdout), size)]
        want = animation_frames()
        self.assertEqual(len(frames), 3)
        for n in range(3):
            self.assertIsNone(first_difference(frames[n], want[n], 64, 4), "frame %d" % n)

    def test_pillow_reads_frames_durations_and_loops(self):
        want = animation_frames()
        with Image.open(self.path) as image:
            self.assertTrue(getattr(image, "is_animated", False))
            self.assertEqual(image.n_frames, 3)
            self.assertEqual(image.info.get("loop"), 2)
            durations = []
            for n in range(3):
                image.seek(n)
                durations.append(image.info.get("duration"))
                got = image.convert("RGBA").tobytes()
                self.assertIsNone(first_difference(got, want[n], 64, 4), "frame %d" % n)
            self.assertEqual(durations, [100, 250, 40])


def main():
    global SAMPLES, WORK
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", required=True)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    SAMPLES, WORK = args.samples, args.work
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
