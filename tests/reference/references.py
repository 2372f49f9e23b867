"""The references a decoded picture is compared with, one adapter each: the values worked out
for it (its PPM, its source, the HAM model), ffmpeg, netpbm's ilbmtoppm and OpenImageIO's
oiiotool. Each answers the picture's pixels as 8-bit RGB."""

import subprocess

from ham_model import ham_model
from images import Mismatch, read_ppm, swap_sample_bytes


def run(command):
    return subprocess.run(command, capture_output=True, timeout=300)


def output_of(command):
    result = run(command)
    if result.returncode != 0 or not result.stdout:
        raise Mismatch("%s failed: %s" % (command[0],
                                          result.stderr.decode(errors="replace")[-200:]))
    return result.stdout


def ppm_file(path):
    with open(path, "rb") as f:
        return read_ppm(f.read())[2]


def expected(picture):
    return ppm_file(picture.path(".ppm"))


def source(picture):
    return ppm_file(picture.source)


def model(picture):
    with open(picture.form, "rb") as f:
        return ham_model(f.read())


def ffmpeg(picture, pix_fmt="rgb24"):
    return output_of(["ffmpeg", "-v", "error", "-i", picture.form, "-frames:v", "1", "-f",
                      "rawvideo", "-pix_fmt", pix_fmt, "-"])


def ffmpeg_rgb444(picture):
    """ffmpeg's rgb444be words (0000 RRRR GGGG BBBB), for RGBN, each component n shown as n * 17."""
    data, out = ffmpeg(picture, "rgb444be"), bytearray()
    for i in range(0, len(data) - 1, 2):
        v = data[i] << 8 | data[i + 1]
        out += bytes(((v >> 8 & 15) * 17, (v >> 4 & 15) * 17, (v & 15) * 17))
    return bytes(out)


def ilbmtoppm(picture):
    return read_ppm(output_of(["ilbmtoppm", picture.form]))[2]


# netpbm reads plane k of a 48-plane picture as bit k of its 16-bit sample; the writer of such
# pictures puts each sample's high byte in its first eight planes. Each reading is the other's
# with the two bytes of every sample swapped, so netpbm's pictures (its source PPMs and its own
# decodes) are compared that way.
def source_swapped(picture):
    with open(picture.source, "rb") as f:
        return read_ppm(swap_sample_bytes(f.read()))[2]


def ilbmtoppm_swapped(picture):
    return read_ppm(swap_sample_bytes(output_of(["ilbmtoppm", picture.form])))[2]


def as_rgb(ppm):
    """oiiotool arguments that write the top picture's red, green and blue in 8 bits."""
    return ["--ch", "R,G,B", "-d", "uint8", "-o", ppm]


def oiiotool(arguments):
    result = run(["oiiotool", "--iconfig", "oiio:UnassociatedAlpha", "1"] + arguments)
    if result.returncode != 0:
        raise Mismatch("oiiotool %s failed: %s" % (" ".join(arguments),
                                                    result.stderr.decode()[-200:]))


def oiiotool_reading(picture):
    ppm = picture.path(".oiio.ppm")
    oiiotool([picture.form] + as_rgb(ppm))
    return ppm_file(ppm)


ADAPTERS = {
    "expected": expected,
    "source": source,
    "model": model,
    "ffmpeg": ffmpeg,
    "ffmpeg-rgb444": ffmpeg_rgb444,
    "ilbmtoppm": ilbmtoppm,
    "source-swapped": source_swapped,
    "ilbmtoppm-swapped": ilbmtoppm_swapped,
    "oiiotool": oiiotool_reading,
}
