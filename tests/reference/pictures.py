"""The pictures the comparisons decode: where their files are, what they must decode to, and
which references they are compared with."""

import dataclasses
import os

from images import read_ppm


@dataclasses.dataclass
class Picture:
    family: str
    name: str
    folder: str
    kind: str  # with the DIB bits, groups the pictures for the BMP readers' check
    bits: int  # the DIB's bits per pixel
    width: int
    height: int
    # "DECODER" or "DECODER:MATCH" (see images.pixel_masks), in the order compared
    references: list
    form: str = ""  # the file the other decoders read, when it is not the one decoded (a CAT)
    source: str = ""  # the picture the file was written from, as 8-bit RGB

    def path(self, suffix):
        return os.path.join(self.folder, self.name + suffix)

    @property
    def iff(self):
        return self.path(".iff")

    def __post_init__(self):
        self.form = self.form or self.iff


def written_fixtures(work):
    """The pictures reference_fixtures wrote, from its list."""
    pictures = []
    for line in open(os.path.join(work, "fixtures.txt")):
        family, name, kind, bits, references = line.split()
        folder = os.path.join(work, family)
        width, height, _ = read_ppm(open(os.path.join(folder, name + ".ppm"), "rb").read())
        pictures.append(Picture(family, name, folder, kind, int(bits), width, height,
                                references.split(",")))
    return pictures
