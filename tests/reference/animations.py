"""The animations reference_fixtures wrote (WORK/animations.txt): every frame the plug-in decodes, each
way anim_frames decodes it, and every frame ffmpeg decodes, compared with the frames the file was
written from."""

import collections
import dataclasses
import os

from images import Mismatch, first_difference, read_ppm
from references import output_of, run

# anim_frames' ways: the whole page or row by row, the host granting the whole file or exactly
# the bytes asked for, frames selected first to last or last to first.
WAYS = (("page", []), ("rows", ["--rows"]), ("page-exact", ["--exact"]),
        ("rows-exact", ["--rows", "--exact"]), ("page-reverse", ["--reverse"]),
        ("rows-reverse-exact", ["--rows", "--exact", "--reverse"]))

Departure = collections.namedtuple("Departure", "frames differing why")

# Where FFmpeg 5.1 departs from the documents the plug-in follows the documents. For these
# fixtures FFmpeg gives `frames` frames (None: all of them); those in `differing` must differ
# from the document's, the others must equal them, so that a change on either side shows.
DEPARTURES = {
    # It ignores interleave 1 and applies every delta two frames back (frame 4 of the op-8 file
    # happens to come out the same either way).
    "op5_interleave1_w17": Departure(None, {2, 3, 4, 5}, "interleave 1 ignored"),
    "op3_interleave1_w17": Departure(None, {2, 3, 4, 5}, "interleave 1 ignored"),
    "op8_long_interleave1_w64": Departure(None, {2, 3, 5}, "interleave 1 ignored"),
    # It takes op 5 for XOR only when bits is exactly 2; the brush note's bit 2 (4) stores.
    "op5_xor_bit4_w23": Departure(None, {1, 2, 3, 4, 5}, "bits 4 not taken for XOR"),
    # After a 17-entry CMAP in frame 2 it keeps the halves of the old entries 0-31.
    "op5_ehb_cmap_w17": Departure(None, {2, 3, 4, 5}, "Extra-Half-Brite halves not recomputed"),
    # It ignores a CMAP that follows the DLTA.
    "op5_cmap_after_w17": Departure(None, {2, 3, 4, 5}, "CMAP after the DLTA ignored"),
    # It copies the BODY of frame 3 into both buffers, so frames 4 and 6 are built on frame 3
    # where the document builds them on frames 2 and 4.
    "op5_keyframe_w33": Departure(None, {4, 6}, "mid-stream BODY copied into both buffers"),
    # Frame 1 has no ANHD: it reuses frame 0's operation (a BODY) where the document assumes op 5.
    "op5_no_anhd_w17": Departure(None, {1, 2, 3, 4}, "frame without ANHD read as frame 0's op"),
    # Its demuxer ends the stream at the FORM 8SVX between frames 2 and 3.
    "op5_8svx_between_w17": Departure(3, set(), "stream ends at a FORM 8SVX"),
    # Its probe knows no ANIM inside a CAT or LIST.
    "op5_in_cat_w17": Departure(0, set(), "CAT around the ANIM not read"),
    "op5_in_list_w17": Departure(0, set(), "LIST around the ANIM not read"),
    # Frame 0 is a delta from black; it swaps buffers without copying it, so frame 1 is built on
    # black (and frame 3 on frame 1).
    "op5_first_delta_w17": Departure(None, {1, 3}, "first-frame DLTA not copied to both buffers"),
    # An ANIM of FORM PBM frames gives no packets at all (the same file typed ILBM gives five).
    "op0_pbm_w17": Departure(0, set(), "FORM PBM frames not demuxed"),
    # Ops 1, 2, 4 and 6 are not implemented: op 1 leaves the frame as it was, the others fail
    # every frame after the first.
    "op1_xor_w17": Departure(None, {1, 2, 3, 4, 5}, "op 1 not implemented"),
    "op1_xor_w40": Departure(None, {1, 2, 3, 4, 5}, "op 1 not implemented"),
    "op2_long_w17": Departure(1, set(), "op 2 not implemented"),
    "op2_long_w64": Departure(1, set(), "op 2 not implemented"),
    "op4_vertical_rle_w17": Departure(1, set(), "op 4 not implemented"),
    "op4_horizontal_w33": Departure(1, set(), "op 4 not implemented"),
    "op4_long_xor_w32": Departure(1, set(), "op 4 not implemented"),
    "op4_one_list_w17": Departure(1, set(), "op 4 not implemented"),
    "op4_long_offsets_w17": Departure(1, set(), "op 4 not implemented"),
    "op6_stereo_w17": Departure(1, set(), "op 6 not implemented"),
    # Short op 8: it stops a plane when fewer than 5 bytes remain, dropping a one-word UNIQ that
    # ends exactly at the end of the DLTA.
    "op8_short_w17": Departure(None, {2, 3, 4, 5}, "last one-word UNIQ of a DLTA dropped"),
    # Op 'l' offsets mapped through the unpadded row, which only agrees with the padded plane
    # row at widths of a multiple of 16.
    "opl_w17": Departure(None, {1, 2, 3, 4, 5}, "'l' offsets through the unpadded row"),
}


@dataclasses.dataclass
class Animation:
    family: str
    name: str
    folder: str
    width: int
    height: int
    count: int

    def path(self, suffix):
        return os.path.join(self.folder, self.name + suffix)

    def split(self, data):
        size = self.width * self.height * 3
        return [data[k * size:(k + 1) * size] for k in range(len(data) // size)]


def written_animations(work):
    animations = []
    for line in open(os.path.join(work, "animations.txt")):
        name, width, height, count = line.split()
        animations.append(Animation("animations", name, os.path.join(work, "animations"),
                                    int(width), int(height), int(count)))
    return animations


def expected_frames(animation):
    with open(animation.path(".ppm"), "rb") as f:
        return animation.split(read_ppm(f.read())[2])


def load_masks(animation):
    """HAM: for each frame, the bytes ffmpeg is compared on, those of the pixels whose code
    loads a colour-map entry (it scales modified components to the full range and starts each
    row from entry 0, as for still HAM pictures); None for the others."""
    if not os.path.exists(animation.path(".loads")):
        return None
    with open(animation.path(".loads"), "rb") as f:
        loads = f.read()
    pixels = animation.width * animation.height
    return [bytes(0xFF if load else 0 for load in loads[k * pixels:(k + 1) * pixels]
                  for _ in range(3)) for k in range(animation.count)]


def ffmpeg_frames(animation):
    result = run(["ffmpeg", "-v", "error", "-i", animation.path(".iff"), "-fps_mode",
                  "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"])
    return animation.split(result.stdout)


def compare_ffmpeg(animation, want, outcome):
    got = ffmpeg_frames(animation)
    departure = DEPARTURES.get(animation.name, Departure(None, set(), ""))
    count = animation.count if departure.frames is None else departure.frames
    if len(got) != count:
        outcome.compare("-", "ffmpeg", "%d frames, not %d" % (len(got), count))
    masks = load_masks(animation)
    for k, frame in enumerate(got[:count]):
        difference = first_difference(frame, want[k], animation.width, masks and masks[k])
        if k in departure.differing:
            difference = None if difference else "departure (%s) no longer seen" % departure.why
        outcome.compare("frame-%d" % k, "ffmpeg", difference)


def compare_plugin(animation, want, frames_program, outcome):
    for way, flags in WAYS:
        try:
            got = animation.split(output_of([frames_program] + flags + [animation.path(".iff")]))
        except Mismatch as e:
            outcome.fail(way, str(e))
            continue
        if len(got) != animation.count:
            outcome.compare(way, "expected", "%d frames, not %d" % (len(got), animation.count))
        for k, frame in enumerate(got[:animation.count]):
            outcome.compare("%s-frame-%d" % (way, k), "expected",
                            first_difference(frame, want[k], animation.width))


def check_animation(animation, frames_program, outcome):
    want = expected_frames(animation)
    if len(want) != animation.count:
        raise Mismatch("the PPM holds %d frames, not %d" % (len(want), animation.count))
    compare_ffmpeg(animation, want, outcome)
    if frames_program:
        compare_plugin(animation, want, frames_program, outcome)
