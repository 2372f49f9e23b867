"""HAM worked out from an ILBM file's own planes, the hand-worked reference for pictures ppmtoilbm
writes in HAM and for HAM fixtures whose other decoders read HAM otherwise."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from images import Mismatch  # noqa: E402
from iffwriter import expand_byterun1, form_chunks  # noqa: E402


def ham_model(data):
    """HAM decoded from the file's planes: black at each row start, code 0 the colour-map entry
    (black past the map), 1 blue, 2 red, 3 green = value << (8 - D)."""
    try:
        chunks = form_chunks(data)
    except ValueError as e:
        raise Mismatch(str(e))
    width, height, _, _, planes, masking, compression = struct.unpack_from(">HHhhBBB",
                                                                           chunks[b"BMHD"])
    if chunks["type"] != b"ILBM" or planes not in (6, 8):
        raise Mismatch("the HAM model reads 6- or 8-plane ILBM only")
    d = planes - 2
    cmap = chunks.get(b"CMAP", b"")
    row_bytes = (width + 15) // 16 * 2
    stored = row_bytes * (planes + (1 if masking == 1 else 0))
    body, pos = chunks[b"BODY"], 0
    out = bytearray()
    for _ in range(height):
        if compression == 1:
            try:
                row, pos = expand_byterun1(body, pos, stored)
            except ValueError as e:
                raise Mismatch(str(e))
        else:
            row, pos = body[pos:pos + stored], pos + stored
        colour = [0, 0, 0]
        for x in range(width):
            v = 0
            for k in range(planes):
                v |= (row[k * row_bytes + x // 8] >> (7 - x % 8) & 1) << k
            value, code = v & ((1 << d) - 1), v >> d
            if code == 0:
                entry = cmap[3 * value:3 * value + 3]
                colour = list(entry) if len(entry) == 3 else [0, 0, 0]
            else:
                colour[(2, 0, 1)[code - 1]] = value << (8 - d)
            out += bytes(colour)
    return bytes(out)
