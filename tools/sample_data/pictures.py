"""PNG and WAV writers and the area bitmap ("GBM") format, standard library only.

Everything here is integer arithmetic, so the same inputs give the same bytes on every
machine (the deflate stream aside, which the check compares by content).
"""

import hashlib
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_indexed(width, height, rows, palette):
    """An 8-bit palette PNG; rows are bytes of palette indexes, palette (r, g, b) tuples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        raw += row
    plte = b"".join(struct.pack("BBB", *c) for c in palette)
    return (b"\x89PNG\r\n\x1a\n"
            + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + _chunk(b"PLTE", plte)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def png_rgb(width, height, rows):
    """An 8-bit RGB PNG; rows are bytes of r, g, b triples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        raw += row
    return (b"\x89PNG\r\n\x1a\n"
            + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def png_chunks(data):
    """{chunk type: body} of a PNG, its data chunks joined."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, chunks = 8, {}
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        chunks[kind] = chunks.get(kind, b"") + body if kind == b"IDAT" else body
    return chunks


def png_content(data):
    """(IHDR, PLTE, decompressed image data) of a PNG: what its pixels are, whatever the
    deflate encoder chose."""
    chunks = png_chunks(data)
    return chunks.get(b"IHDR"), chunks.get(b"PLTE", b""), zlib.decompress(chunks.get(b"IDAT", b""))


def png_size(data):
    ihdr, _, _ = png_content(data)
    return struct.unpack(">II", ihdr[:8])


def digest(text):
    """The MD5 digest of a text: the bytes a picture or sound takes its variations from."""
    return hashlib.md5(text.encode("utf-8")).digest()


def placeholder_png(key, width=64, height=64):
    """A small framed, striped picture whose colours come from its path."""
    d = digest(key)
    base = (64 + d[0] % 128, 64 + d[1] % 128, 64 + d[2] % 128)
    light = tuple(min(255, c + 48) for c in base)
    frame = tuple(c // 3 for c in base)
    stride = 6 + d[3] % 6
    rows = []
    for y in range(height):
        row = bytearray(width)
        for x in range(width):
            if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
                row[x] = 2
            elif (x + y) % stride < 2:
                row[x] = 1
        rows.append(bytes(row))
    return png_indexed(width, height, rows, [base, light, frame])


def placeholder_wav(key, seconds_x100=25):
    """A short, quiet triangle tone (8 kHz, 8-bit mono) whose pitch comes from its path."""
    rate = 8000
    count = rate * seconds_x100 // 100
    period = 16 + digest(key)[0] % 48
    samples = bytearray(count)
    for i in range(count):
        phase = i % period
        tri = phase if phase < period // 2 else period - phase
        level = (tri * 64) // (period // 2) - 32
        fade = min(i, count - i, 100)
        samples[i] = 128 + level * fade // 100
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8)
    data = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", count) + bytes(samples)
    return b"RIFF" + struct.pack("<I", 4 + len(data)) + b"WAVE" + data


# The area bitmap file: header "GBM\0", width, height, bytes per pixel, version; version 2
# adds the centre record size, the packing flag, the area count and the centre table.

def coordinate_bytes(size):
    n = 1 if size <= 0xFF else 2 if size <= 0xFFFF else 4
    return n


def gbm_encode(width, height, pixels, centres, use_rle=True):
    """Writes a version-2 file of 1-byte pixels; centres[n - 1] is the (x, y) of area n."""
    if max(pixels) > 255:
        raise ValueError("1-byte pixels hold at most 255 areas")
    coord = max(coordinate_bytes(width), coordinate_bytes(height))
    record = 2 * coord
    out = bytearray(b"GBM\0")
    out += struct.pack("<iiBB", width, height, 1, 2)
    out += struct.pack("<BBi", record, 255 if use_rle else 0, len(centres))
    fmt = {1: "<BB", 2: "<HH", 4: "<ii"}[coord]
    for x, y in centres:
        out += struct.pack(fmt, x, y)
    if not use_rle:
        out += bytes(pixels)
        return bytes(out)
    # The packing of the format's writer, step for step, so that the engine writing this
    # raster again gives the same bytes.
    n = width * height
    limit = 128
    p, v, run = 0, pixels[0], False

    def write_run(count, value):
        out.append((count - 1) | limit)
        out.append(value)

    def write_literal(start, end):  # pixels start..end-1
        out.append(end - start - 1)
        out.extend(pixels[start:end])

    for i in range(1, n):
        c = pixels[i]
        if c != v:
            if run:
                write_run(i - p, v)
                p, run = i, False
            elif i - p >= limit:
                write_literal(p, i)
                p = i
            v = c
        else:
            if run and i - p >= limit:
                write_run(i - p, v)
                p, run = i, False
            if not run:
                if i - p >= 2:
                    write_literal(p, i - 1)
                    p = i - 1
                run = True
    if run:
        write_run(n - p, v)
    else:
        write_literal(p, n)
    return bytes(out)


def gbm_decode(data):
    """Reads a GBM file; returns dict(width, height, bpp, version, areas, centres, pixels)."""
    if len(data) < 14:
        raise ValueError("file shorter than its header")
    sign = data[:4].split(b"\0", 1)[0]
    if sign != b"GBM":
        raise ValueError("wrong signature")
    width, height, bpp, version = struct.unpack("<iiBB", data[4:14])
    if version > 2:
        raise ValueError("unsupported version %d" % version)
    if bpp not in (1, 2, 4) or width <= 0 or height <= 0:
        raise ValueError("bad raster %dx%d, %d bytes per pixel" % (width, height, bpp))
    pos, centres, rle, areas = 14, [], False, 0
    if version == 2:
        record, rle_flag, areas = struct.unpack("<BBi", data[14:20])
        pos = 20
        rle = rle_flag != 0
        half = record // 2
        fmt = {1: "<BB", 2: "<HH", 4: "<ii"}.get(half)
        if fmt is None:
            raise ValueError("bad centre record size %d" % record)
        for i in range(areas):
            centres.append(struct.unpack(fmt, data[pos + i * record:pos + (i + 1) * record]))
        pos += areas * record
    n = width * height
    signed = bpp == 4

    def value(at):
        return int.from_bytes(data[at:at + bpp], "little", signed=signed)

    pixels = [0] * n
    if rle:
        top = 1 << (8 * bpp - 1)
        count = 0
        while count < n:
            if pos + bpp > len(data):
                raise ValueError("packed data ends early")
            control = int.from_bytes(data[pos:pos + bpp], "little")
            pos += bpp
            length = (control & (top - 1)) + 1
            if count + length > n:
                raise ValueError("packed block passes the last pixel")
            if control & top:
                v = value(pos)
                pos += bpp
                pixels[count:count + length] = [v] * length
            else:
                for k in range(length):
                    pixels[count + k] = value(pos)
                    pos += bpp
            count += length
        if pos != len(data):
            raise ValueError("bt file corrupted: %d bytes after the last block" % (len(data) - pos))
    else:
        if pos + n * bpp > len(data):
            raise ValueError("raw raster ends early")
        pixels = [value(pos + i * bpp) for i in range(n)]
    return dict(width=width, height=height, bpp=bpp, version=version, areas=areas,
                centres=centres, pixels=pixels)
