"""Smooth-edged drawing on a true-colour picture with alpha, integer arithmetic only.

Shapes are laid out in eighths of a pixel and sampled four by four in every pixel, so edges
are anti-aliased and the same inputs give the same pixels on every machine. A shape answers,
for a row of samples, the spans it covers; shapes combine by union, intersection and
difference of those spans. A picture with any transparent pixel is written as an RGBA PNG,
whose alpha the game keeps as it stands (a palette picture is keyed by its bottom-left colour
instead), else as RGB.
"""

import struct
import zlib
from math import isqrt

from . import pictures
from .pictures import _chunk

SUB = 4  # samples per pixel side
UNIT = 8  # shape coordinates per pixel: samples sit at odd eighths, vertices on even ones


# ---- spans: sorted, disjoint half-open (a, b) intervals in eighths ----

def _union(a, b):
    out = []
    for s, e in sorted(a + b):
        if out and s <= out[-1][1]:
            if e > out[-1][1]:
                out[-1] = (out[-1][0], e)
        else:
            out.append((s, e))
    return out


def _intersect(a, b):
    out, i, j = [], 0, 0
    while i < len(a) and j < len(b):
        s, e = max(a[i][0], b[j][0]), min(a[i][1], b[j][1])
        if s < e:
            out.append((s, e))
        if a[i][1] < b[j][1]:
            i += 1
        else:
            j += 1
    return out


def _subtract(a, b):
    out = []
    for s, e in a:
        for bs, be in b:
            if be <= s or bs >= e:
                continue
            if bs > s:
                out.append((s, bs))
            s = max(s, be)
            if s >= e:
                break
        if s < e:
            out.append((s, e))
    return out


class Shape:
    """Rows top..bottom (eighths, half-open); spans(y) gives the covered spans of row y."""

    def __init__(self, top, bottom, spans):
        self.top, self.bottom, self.spans = top, bottom, spans

    def __or__(self, other):
        return Shape(min(self.top, other.top), max(self.bottom, other.bottom),
                     lambda y: _union(self.spans(y) if self.top <= y < self.bottom else [],
                                      other.spans(y) if other.top <= y < other.bottom else []))

    def __and__(self, other):
        return Shape(max(self.top, other.top), min(self.bottom, other.bottom),
                     lambda y: _intersect(self.spans(y), other.spans(y)))

    def __sub__(self, other):
        return Shape(self.top, self.bottom,
                     lambda y: _subtract(self.spans(y), other.spans(y) if other.top <= y < other.bottom else []))


def shifted(shape, dx, dy):
    """The shape moved by (dx, dy) eighths."""
    return Shape(shape.top + dy, shape.bottom + dy, lambda y: [(a + dx, b + dx) for a, b in shape.spans(y - dy)])


def union(shapes):
    shapes = list(shapes)
    out = shapes[0]
    for s in shapes[1:]:
        out = out | s
    return out


def rect(x0, y0, x1, y1):
    return Shape(y0, y1, lambda y: [(x0, x1)])


def polygon(points):
    """Even-odd fill of a closed polygon."""
    edges = [(p, q) for p, q in zip(points, points[1:] + points[:1]) if p[1] != q[1]]
    ys = [p[1] for p in points]

    def spans(y):
        cross = []
        for (xa, ya), (xb, yb) in edges:
            if (ya <= y < yb) or (yb <= y < ya):
                cross.append(xa + ((y - ya) * (xb - xa) * 2 + (yb - ya)) // (2 * (yb - ya)))
        cross.sort()
        return [(a, b) for a, b in zip(cross[0::2], cross[1::2]) if a < b]

    return Shape(min(ys), max(ys), spans)


def ellipse(cx, cy, rx, ry):
    def spans(y):
        dy = y - cy
        if dy * dy >= ry * ry:
            return []
        half = isqrt(rx * rx * (ry * ry - dy * dy)) // ry
        return [(cx - half, cx + half)] if half > 0 else []

    return Shape(cy - ry, cy + ry, spans)


def disc(cx, cy, r):
    return ellipse(cx, cy, r, r)


def ring(cx, cy, r_out, r_in):
    return disc(cx, cy, r_out) - disc(cx, cy, r_in)


def frame(x0, y0, x1, y1, thickness):
    """The edge of a rectangle, `thickness` wide inside it."""
    return rect(x0, y0, x1, y1) - rect(x0 + thickness, y0 + thickness, x1 - thickness, y1 - thickness)


def rounded_rect(x0, y0, x1, y1, r):
    def spans(y):
        inset = 0
        dy = max(y0 + r - y, y - (y1 - r), 0)
        if dy:
            inset = r - isqrt(max(r * r - dy * dy, 0))
        return [(x0 + inset, x1 - inset)] if x0 + inset < x1 - inset else []

    return Shape(y0, y1, spans)


def line(x0, y0, x1, y1, width, round_caps=False):
    """A stroke of the given width between two points."""
    dx, dy = x1 - x0, y1 - y0
    length = max(isqrt(dx * dx + dy * dy), 1)
    ox, oy = -dy * width // (2 * length), dx * width // (2 * length)
    quad = polygon([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)])
    if round_caps:
        return quad | disc(x0, y0, width // 2) | disc(x1, y1, width // 2)
    return quad


def chevron(cx, top, half, depth, thickness):
    """A point-up chevron: its tip at (cx, top), arms reaching half sideways and depth down."""
    return polygon([(cx, top), (cx + half, top + depth), (cx + half, top + depth + thickness),
                    (cx, top + thickness), (cx - half, top + depth + thickness), (cx - half, top + depth)])


# ---- the picture ----

def mix(a, b, k, n):
    """k n-ths of the way from colour a to colour b (any number of channels)."""
    return tuple(a[c] + (b[c] - a[c]) * k // n for c in range(len(a)))


def rgba(colour, alpha=255):
    return tuple(colour[:3]) + ((colour[3],) if len(colour) > 3 else (alpha,))


class Gradient:
    """A paint blending from colour a at step 0 to b at step `span`, by row (down) or, when
    diagonal, by x + y (lit from the upper left); each step's colour is worked out once, and
    a picture fills a downward blend's rows like plain colours."""

    def __init__(self, a, b, span, diagonal=False):
        self.a, self.b, self.span, self.diagonal = a, b, max(span, 1), diagonal
        self._steps = {}

    def __call__(self, x, y):
        k = min(max(x + y if self.diagonal else y, 0), self.span)
        colour = self._steps.get(k)
        if colour is None:
            colour = self._steps[k] = rgba(mix(self.a, self.b, k, self.span))
        return colour


class Picture:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = bytearray(bytes(rgba(fill)) * (width * height))

    def _blend(self, i, colour, alpha):
        px = self.pixels
        da = px[i + 3]
        if alpha >= 255 or da == 0:
            px[i:i + 4] = bytes((colour[0], colour[1], colour[2], min(alpha, 255)))
            return
        keep = da * (255 - alpha)  # the destination's weight, times 255
        total = alpha * 255 + keep
        for c in range(3):
            px[i + c] = (colour[c] * alpha * 255 + px[i + c] * keep + total // 2) // total
        px[i + 3] = (total + 127) // 255

    def _blend_run(self, start, count, colour):
        """A translucent colour over `count` pixels from byte `start`, each distinct colour
        beneath blended once."""
        px = self.pixels
        done = {}
        i, end = start, start + 4 * count
        while i < end:
            under = bytes(px[i:i + 4])
            # the run of pixels alike from i, found by halving (its slices compare in C)
            low, high = 1, (end - i) // 4
            while low < high:
                mid = (low + high + 1) // 2
                if px[i:i + 4 * mid] == under * mid:
                    low = mid
                else:
                    high = mid - 1
            if under not in done:
                self._blend(i, colour, colour[3])
                done[under] = bytes(px[i:i + 4])
            px[i:i + 4 * low] = done[under] * low
            i += 4 * low

    def fill(self, shape, paint):
        """Covers the shape with paint: a colour (r, g, b[, a]) or a function (x, y) -> colour.
        Pixels the shape covers whole take the paint as it stands (in one slice when it is an
        opaque colour); pixels on its edge take it in the share of their samples inside."""
        w, h = self.width, self.height
        const = None if callable(paint) else rgba(paint)
        by_row = isinstance(paint, Gradient) and not paint.diagonal
        top = max(shape.top, 0)
        bottom = min(shape.bottom, h * UNIT)
        limit = w * SUB
        for py in range(top // UNIT, (bottom + UNIT - 1) // UNIT):
            flat = paint(0, py) if by_row else const
            samples = []  # per sample row, its covered sample columns
            for j in range(SUB):
                y = py * UNIT + 2 * j + 1
                row = []
                if shape.top <= y < shape.bottom:
                    for a, b in shape.spans(y):
                        a, b = max(a // 2, 0), min(b // 2, limit)
                        if a < b:
                            row.append((a, b))
                samples.append(row)
            # the pixels every sample row covers whole, and those any of them touches (one row's
            # when all four are alike, as along a vertical edge)
            whole, touched = None, []
            for row in (samples[:1] if samples.count(samples[0]) == SUB else samples):
                covered = [((sa + SUB - 1) // SUB, sb // SUB) for sa, sb in row if (sa + SUB - 1) // SUB < sb // SUB]
                whole = covered if whole is None else _intersect(whole, covered)
                if row:
                    touched = _union(touched, [(sa // SUB, (sb + SUB - 1) // SUB) for sa, sb in row])
            base = py * w * 4
            if flat and flat[3] == 255:
                for a, b in whole:
                    self.pixels[base + a * 4:base + b * 4] = bytes(flat) * (b - a)
            elif flat:
                for a, b in whole:
                    self._blend_run(base + a * 4, b - a, flat)
            else:
                for a, b in whole:
                    colours = [rgba(paint(px, py)) for px in range(a, b)]
                    if all(c[3] == 255 for c in colours):
                        self.pixels[base + a * 4:base + b * 4] = b"".join(bytes(c) for c in colours)
                        continue
                    for px, colour in zip(range(a, b), colours):
                        self._blend(base + px * 4, colour, colour[3])
            edges = _subtract(touched, whole)
            if not edges:
                continue
            # each edge pixel's covered samples, adding up the spans of every sample row
            cover = {}
            for row in samples:
                for sa, sb in row:
                    first, last = sa // SUB, (sb - 1) // SUB
                    if first == last:
                        cover[first] = cover.get(first, 0) + sb - sa
                        continue
                    cover[first] = cover.get(first, 0) + (first + 1) * SUB - sa
                    cover[last] = cover.get(last, 0) + sb - last * SUB
                    for a, b in edges:
                        for px in range(max(a, first + 1), min(b, last)):
                            cover[px] = cover.get(px, 0) + SUB
            for a, b in edges:
                for px in range(a, b):
                    k = cover.get(px, 0)
                    if k:
                        colour = flat or rgba(paint(px, py))
                        self._blend(base + px * 4, colour, colour[3] * k // (SUB * SUB))

    def rows(self, y0, y1, paint):
        """Whole rows y0..y1-1 set to paint(y), a colour per row (drawn over what is there)."""
        for y in range(max(y0, 0), min(y1, self.height)):
            self.fill(rect(0, y * UNIT, self.width * UNIT, (y + 1) * UNIT), paint(y))

    def paste(self, png, x, y):
        """Lays a picture this generator wrote (unfiltered rows: RGB, RGBA or palette) over this
        one with its top left at (x, y)."""
        header, plte, raw = pictures.png_content(png)
        w, h, _, kind = struct.unpack(">IIBB", header[:10])
        size = {2: 3, 3: 1, 6: 4}[kind]
        colours = [bytes(plte[i:i + 3]) + b"\xff" for i in range(0, len(plte), 3)]
        for row in range(h):
            line = raw[row * (w * size + 1):(row + 1) * (w * size + 1)]
            if line[0] != 0:
                raise ValueError("a filtered row: not a picture of this generator")
            py = y + row
            if not 0 <= py < self.height:
                continue
            for col in range(w):
                px = x + col
                if not 0 <= px < self.width:
                    continue
                at = 1 + col * size
                colour = colours[line[at]] if kind == 3 else line[at:at + 3] + (line[at + 3:at + 4] or b"\xff")
                if colour[3]:
                    self._blend((py * self.width + px) * 4, colour, colour[3])

    def png(self):
        opaque = self.pixels[3::4] == b"\xff" * (self.width * self.height)
        stride = self.width * 4
        raw = bytearray()
        for y in range(self.height):
            row = self.pixels[y * stride:(y + 1) * stride]
            raw.append(0)
            if opaque:
                del row[3::4]
            raw += row
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2 if opaque else 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + _chunk(b"IEND", b""))


# ---- block letters ----

# 5 x 7 cells a letter, rows top first.
FONT = {
    "A": "01110100011000111111100011000110001", "B": "11110100011000111110100011000111110",
    "C": "01111100001000010000100001000001111", "D": "11110100011000110001100011000111110",
    "E": "11111100001000011110100001000011111", "F": "11111100001000011110100001000010000",
    "G": "01111100001000010111100011000101111", "H": "10001100011000111111100011000110001",
    "I": "01110001000010000100001000010001110", "J": "00111000100001000010000101001001100",
    "K": "10001100101010011000101001001010001", "L": "10000100001000010000100001000011111",
    "M": "10001110111010110001100011000110001", "N": "10001110011010110011100011000110001",
    "O": "01110100011000110001100011000101110", "P": "11110100011000111110100001000010000",
    "Q": "01110100011000110001101011001001101", "R": "11110100011000111110101001001010001",
    "S": "01111100001000001110000010000111110", "T": "11111001000010000100001000010000100",
    "U": "10001100011000110001100011000101110", "V": "10001100011000110001100010101000100",
    "W": "10001100011000110101101011010101010", "X": "10001100010101000100010101000110001",
    "Y": "10001100010101000100001000010000100", "Z": "11111000010001000100010001000011111",
    "?": "01110100010000100010001000000000100", " ": "0" * 35,
    "0": "01110100011001110101110011000101110", "1": "00100011000010000100001000010001110",
    "2": "01110100010000100010001000100011111", "3": "11110000010000101110000010000111110",
    "4": "00010001100101010010111110001000010", "5": "11111100001111000001000011000101110",
    "6": "00110010001000011110100011000101110", "7": "11111000010001000100010000100001000",
    "8": "01110100011000101110100011000101110", "9": "01110100011000101111000010001001100",
}


def text_width(word, cell):
    return (6 * len(word) - 1) * cell


def letters(x, y, word, cell):
    """The word in block letters with its top left at (x, y), cells of `cell` eighths."""
    rows = []
    for j in range(7):
        spans = []
        for k, letter in enumerate(word):
            bits = FONT[letter][j * 5:j * 5 + 5]
            for i, bit in enumerate(bits):
                if bit == "1":
                    left = x + (6 * k + i) * cell
                    if spans and spans[-1][1] == left:
                        spans[-1] = (spans[-1][0], left + cell)
                    else:
                        spans.append((left, left + cell))
        rows.append(spans)
    return Shape(y, y + 7 * cell, lambda row: rows[(row - y) // cell])
