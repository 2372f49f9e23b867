"""IFF files written for the tests, by a writer of their own rather than the project's builder:
EA IFF 85 chunks and groups, BMHD, ByteRun1, bitplane and chunky rows, and Maya's FOR4 chunks and
run-length packets; and the few reads a test makes of a file it wrote."""

import struct


def chunk(cid, data):
    """A chunk, padded to an even size."""
    out = cid + struct.pack(">I", len(data)) + data
    return out + (b"\0" if len(data) % 2 else b"")


def group(gid, kind, chunks):
    """A FORM, LIST, CAT or PROP of `kind` around the chunks (or groups) given."""
    content = kind + b"".join(chunks)
    return gid + struct.pack(">I", len(content)) + content


def bmhd(width, height, planes, masking=0, compression=0, transparent=0, aspect=(10, 11)):
    return chunk(b"BMHD", struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, planes, masking,
                                      compression, 0, transparent, aspect[0], aspect[1], width,
                                      height))


def byterun1(row):
    """Literal runs of up to 128 bytes and replicate runs for three or more equal bytes."""
    out, i = bytearray(), 0
    while i < len(row):
        same = 1
        while i + same < len(row) and same < 128 and row[i + same] == row[i]:
            same += 1
        if same >= 3:
            out += bytes([257 - same, row[i]])
            i += same
            continue
        start = i
        while i < len(row) and i - start < 128:
            if i + 2 < len(row) and row[i] == row[i + 1] == row[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + row[start:i]
    return bytes(out)


def plane_rows(width, height, planes, values, mask=None):
    """Each row's planes (and mask plane), words of 16 pixels, from indices top row first."""
    row_bytes = (width + 15) // 16 * 2
    rows = []
    for y in range(height):
        stored = bytearray(row_bytes * (planes + (1 if mask else 0)))
        for x in range(width):
            v = values[y * width + x]
            for k in range(planes):
                if v >> k & 1:
                    stored[k * row_bytes + x // 8] |= 0x80 >> (x % 8)
            if mask and mask[y * width + x]:
                stored[planes * row_bytes + x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(stored))
    return rows


def chunky_rows(width, height, values):
    """PBM rows: a byte a pixel, each row padded to an even size."""
    return [bytes(values[y * width:(y + 1) * width]) + (b"\0" if width % 2 else b"")
            for y in range(height)]


def maya_chunk(kind, data):
    """A Maya chunk, padded to a multiple of 4."""
    return kind + struct.pack(">I", len(data)) + data + b"\0" * (-len(data) % 4)


def maya_group(kind, chunks):
    content = kind + b"".join(chunks)
    return b"FOR4" + struct.pack(">I", len(content)) + content


def maya_packets(plane):
    """Maya's run-length packets: runs of two or more, literals of up to 128."""
    out, i = bytearray(), 0
    while i < len(plane):
        same = 1
        while i + same < len(plane) and same < 128 and plane[i + same] == plane[i]:
            same += 1
        if same > 1:
            out += bytes([0x80 | (same - 1), plane[i]])
            i += same
            continue
        start = i
        i += 1
        while i < len(plane) and i - start < 128 and not (
                i + 1 < len(plane) and plane[i] == plane[i + 1]):
            i += 1
        out += bytes([i - start - 1]) + plane[start:i]
    return bytes(out)


def form_chunks(data):
    """A FORM's type and its chunks, the first of each ID, as {"type": kind, id: data}."""
    if data[:4] != b"FORM":
        raise ValueError("not a FORM")
    chunks = {"type": data[8:12]}
    pos = 12
    while pos + 8 <= len(data):
        size = struct.unpack_from(">I", data, pos + 4)[0]
        chunks.setdefault(data[pos:pos + 4], data[pos + 8:pos + 8 + size])
        pos += 8 + size + (size & 1)
    return chunks


def expand_byterun1(body, pos, length):
    """One ByteRun1 row of `length` bytes from `pos`: the row and the position after it."""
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
        raise ValueError("ByteRun1 row of %d bytes expands to %d" % (length, len(out)))
    return out, pos
