"""HAM worked out from an ILBM file's own planes, the hand-worked reference for pictures ppmtoilbm
writes in HAM and for HAM fixtures whose other decoders read HAM otherwise."""

import struct

from images import Mismatch


def iff_chunks(data):
    if data[:4] != b"FORM":
        raise Mismatch("not a FORM")
    chunks = {"type": data[8:12]}
    pos = 12
    while pos + 8 <= len(data):
        size = struct.unpack_from(">I", data, pos + 4)[0]
        chunks.setdefault(data[pos:pos + 4], data[pos + 8:pos + 8 + size])
        pos += 8 + size + (size & 1)
    return chunks


def expand_byterun1(body, pos, length):
    out = bytearray()
    while len(out) < length:
        n = body[pos]
        pos += 1
        if n < 128:
            out += body[pos:pos + n + 1]
            pos += n + 1
        elif n > 128:
            out += bytes([body[pos]]) * (257 - n)
            pos += 1
    if len(out) != length:
        raise Mismatch("ByteRun1 row of %d bytes expands to %d" % (length, len(out)))
    return out, pos


def ham_model(data):
    """HAM decoded from the file's planes: black at each row start, code 0 the colour-map entry
    (black past the map), 1 blue, 2 red, 3 green = value << (8 - D)."""
    chunks = iff_chunks(data)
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
            row, pos = expand_byterun1(body, pos, stored)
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
