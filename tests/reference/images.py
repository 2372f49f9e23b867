"""The picture files the comparisons read and write (PPM, BMP, PNG) and the pixel comparison
itself. Pixels are 8-bit RGB bytes, top row first."""

import struct
import zlib


class Mismatch(Exception):
    pass


def ppm_fields(data):
    """The four header fields of a P6 PPM and where its samples start."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6":
        raise Mismatch("not a P6 PPM")
    return int(fields[1]), int(fields[2]), int(fields[3]), pos + 1


def read_ppm(data):
    """P6 of 8- or 16-bit samples of any maxval, each scaled to 0-255 with rounding."""
    width, height, maxval, start = ppm_fields(data)
    size = 1 if maxval < 256 else 2
    count = width * height * 3
    raw = data[start:start + count * size]
    if maxval > 65535 or len(raw) != count * size:
        raise Mismatch("PPM of %dx%d maxval %d has %d bytes" % (width, height, maxval, len(raw)))
    if size == 2:
        samples = struct.unpack(">%dH" % count, raw)
    elif maxval == 255:
        return width, height, bytes(raw)
    else:
        samples = raw
    return width, height, bytes((v * 255 + maxval // 2) // maxval for v in samples)


def swap_sample_bytes(data):
    """The same PPM with the two bytes of each 16-bit sample swapped."""
    width, height, maxval, start = ppm_fields(data)
    if maxval < 256:
        raise Mismatch("PPM of 8-bit samples has no bytes to swap")
    raw = bytearray(data[start:start + width * height * 6])
    raw[0::2], raw[1::2] = raw[1::2], raw[0::2]
    return data[:start] + bytes(raw)


def write_ppm(path, width, height, samples, maxval=255):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n%d\n" % (width, height, maxval) + bytes(samples))


def read_bmp(data):
    """BITMAPFILEHEADER + BITMAPINFOHEADER, uncompressed, 1, 8 or 24 bits, either row order:
    (width, height, bits, pixels)."""
    if data[:2] != b"BM" or len(data) < 54:
        raise Mismatch("not a BMP file")
    offset, header_size = struct.unpack_from("<II", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    colours = struct.unpack_from("<I", data, 46)[0]
    if compression != 0 or bits not in (1, 8, 24):
        raise Mismatch("BMP with %d bits, compression %d" % (bits, compression))
    if bits <= 8 and colours == 0:
        colours = 1 << bits
    palette = data[14 + header_size:14 + header_size + 4 * colours]
    stride = (bits * width + 31) // 32 * 4
    rows = abs(height)
    if len(data) < offset + stride * rows:
        raise Mismatch("BMP pixel rows end past the file")
    out = bytearray()
    for y in range(rows):
        row = offset + (rows - 1 - y if height > 0 else y) * stride
        if bits == 24:
            bgr = data[row:row + 3 * width]
            line = bytearray(len(bgr))
            line[0::3], line[1::3], line[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
            out += line
            continue
        for x in range(width):
            index = data[row + x // 8] >> (7 - x % 8) & 1 if bits == 1 else data[row + x]
            if index >= colours:
                raise Mismatch("pixel (%d,%d) has index %d past %d colours"
                               % (x, y, index, colours))
            b, g, r = palette[4 * index:4 * index + 3]
            out += bytes((r, g, b))
    return width, rows, bits, bytes(out)


def write_png(path, width, height, channels, bits, pixels):
    """RGB or RGBA of 8 or 16 bits from one tuple of samples a pixel, top row first."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for pixel in pixels[y * width:(y + 1) * width]:
            for v in pixel:
                raw += struct.pack(">H", v) if bits == 16 else bytes([v])

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, bits, 6 if channels == 4 else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def pixel_masks(match, loads, count):
    """The bits of each pixel a comparison looks at: all of them; with "loads" only the pixels
    whose HAM code loads a colour-map entry; with "highN" the high N bits of each component but
    all bits where the code loads."""
    if not match:
        return None
    keep = 0 if match == "loads" else (0xFF << (8 - int(match[4:]))) & 0xFF
    if len(loads) != count:
        raise Mismatch("%d load marks for %d pixels" % (len(loads), count))
    return bytes(0xFF if load else keep for load in loads for _ in range(3))


def first_difference(got, want, width, masks=None):
    """None when the pixels agree in the bits `masks` keeps (all without it), else the first
    pixel that differs."""
    if len(got) != len(want):
        return "%d bytes against %d" % (len(got), len(want))
    if masks is not None:
        got = bytes(a & m for a, m in zip(got, masks))
        want = bytes(a & m for a, m in zip(want, masks))
    if got == want:
        return None
    for i in range(0, len(got), 3):
        if got[i:i + 3] != want[i:i + 3]:
            p = i // 3
            return "pixel (%d,%d) is %s, not %s" % (p % width, p // width, got[i:i + 3].hex(),
                                                   want[i:i + 3].hex())
    return None
