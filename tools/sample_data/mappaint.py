"""Paints a map picture from its area raster: each zone a landscape of its terrain, the lake
as water with a shore, and a mountain ridge where two zones touch without a link. No zone
border is drawn: the game outlines zones itself.

The picture is a palette PNG. Every class of ground (water, shore, rock and the seven
terrains) owns a run of palette entries from dark to light; a pixel's entry is the start of
its class's run plus a relief shade plus a texture shade, both chosen small enough to stay in
the run. Classes and relief are worked out at half resolution (the raster's own resolution,
since the partition is doubled); the textures are added at full size a whole row at a time
with integer arithmetic on the row's bytes, which keeps plain Python fast.
"""

from collections import deque

from . import pictures
from .noise import cell_hash

# Classes of ground; the terrains follow in this order.
WATER, SHORE, ROCK = 0, 1, 2
TERRAINS = ["plain", "forest", "swamp", "hills", "ruins", "industrial", "anomaly"]
CLASS_COUNT = 3 + len(TERRAINS)

# Per class: palette colours from dark to light, the number of entries, and the largest relief
# and texture shades (their sum stays below the number of entries).
RAMPS = [
    ((18, 44, 84), (70, 116, 160), (132, 176, 204), 24, 15, 8),     # water
    ((150, 128, 86), (204, 186, 138), (236, 222, 180), 12, 7, 4),   # shore
    ((46, 38, 34), (128, 116, 104), (214, 204, 190), 24, 15, 8),    # rock
    ((92, 98, 46), (170, 164, 94), (232, 218, 150), 28, 15, 12),    # plain
    ((14, 38, 18), (52, 94, 44), (134, 170, 86), 28, 15, 12),       # forest
    ((22, 46, 48), (82, 110, 84), (170, 172, 112), 28, 15, 12),     # swamp
    ((86, 62, 38), (160, 128, 86), (230, 206, 160), 28, 15, 12),    # hills
    ((58, 54, 52), (132, 122, 112), (212, 202, 186), 28, 15, 12),   # ruins
    ((44, 42, 46), (120, 104, 92), (206, 170, 130), 28, 15, 12),    # industrial
    ((52, 20, 68), (136, 76, 150), (226, 170, 236), 28, 15, 12),    # anomaly
]
# How strongly the rolling ground shows in each terrain, in 1/512 of the slope.
RELIEF = {"plain": 40, "forest": 56, "swamp": 12, "hills": 150, "ruins": 40, "industrial": 24, "anomaly": 64}
RIDGE_WIDTH = 8    # half-resolution pixels on each side of a border without a link
SHORE_WIDTH = 3
CELL = 12          # the rolling ground's grid, in half-resolution pixels


def palette():
    """The palette and the first entry of each class."""
    colours, starts = [], []
    for dark, mid, light, count, _, _ in RAMPS:
        starts.append(len(colours))
        half = count // 2
        for i in range(count):
            a, b, k, n = (dark, mid, i, half) if i < half else (mid, light, i - half, count - 1 - half)
            colours.append(tuple(a[c] + (b[c] - a[c]) * k // max(n, 1) for c in range(3)))
    assert len(colours) <= 256
    return colours, starts


def _rand(x, y, channel):
    """0..255 from a position."""
    return cell_hash(x, y, channel) + 128


# Textures: tiles of shades, by class; each function gives (size, rows of shade bytes).

def _tile(size, shade):
    return size, [bytes(shade(x, y) for x in range(size)) for y in range(size)]


def _speckle(x, y, channel, low, high):
    return low + _rand(x, y, channel) * (high - low + 1) // 256


def _water_tile():
    def shade(x, y):
        # short wave crests along the rows
        if y % 8 == 3 and (x + 5 * (y // 8)) % 16 < 5:
            return 7
        return 2 + _rand(x, y, 31) % 2
    return _tile(64, shade)


def _forest_tile():
    size = 96
    crowns = []
    for gy in range(0, size, 12):
        for gx in range(0, size, 12):
            r = 4 + _rand(gx, gy, 41) % 3
            crowns.append((gx + 2 + _rand(gx, gy, 42) % 8, gy + 2 + _rand(gx, gy, 43) % 8, r))
    grid = [[3 + _rand(x, y, 44) % 2 for x in range(size)] for y in range(size)]
    for cx, cy, r in crowns:  # shadows first, to the lower right
        for y in range(cy - r + 2, cy + r + 3):
            for x in range(cx - r + 2, cx + r + 3):
                if (x - cx - 2) ** 2 + (y - cy - 2) ** 2 <= r * r:
                    grid[y % size][x % size] = 0
    for cx, cy, r in crowns:
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    lit = (cx - x) + (cy - y)  # the light comes from the upper left
                    grid[y % size][x % size] = max(2, min(12, 7 + lit * 4 // r - d * 2 // (r * r)
                                                          + _rand(x, y, 45) % 2))
    return size, [bytes(row) for row in grid]


def _blobs(size, spacing, channel, low, high):
    """(x, y, r) of round spots on a jittered grid, one in each cell, some cells left empty."""
    spots = []
    for gy in range(0, size, spacing):
        for gx in range(0, size, spacing):
            if _rand(gx, gy, channel) < 70:
                continue
            r = low + _rand(gx, gy, channel + 1) % (high - low + 1)
            spots.append((gx + _rand(gx, gy, channel + 2) % spacing, gy + _rand(gx, gy, channel + 3) % spacing, r))
    return spots


def _swamp_tile():
    size = 96
    grid = [[6 + _rand(x, y, 53) % 3 for x in range(size)] for y in range(size)]
    for cx, cy, r in _blobs(size, 16, 54, 3, 7):  # pools, wider than high
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - 2 * r, cx + 2 * r + 1):
                if (x - cx) ** 2 + 4 * (y - cy) ** 2 <= 4 * r * r:
                    grid[y % size][x % size] = 0 if (x + y) % 9 else 2
    for y in range(size):
        for x in range(size):
            if grid[y][x] and _rand(x // 2, y // 3, 52) < 22:
                grid[y][x] = 11  # reed tufts
    return size, [bytes(row) for row in grid]


def _plain_tile():
    def shade(x, y):
        fx, fy = x // 32, y // 32
        kind = _rand(fx, fy, 61) % 4
        if kind == 0:  # a ploughed field
            return 5 + (3 if (x + y) % 6 < 2 else 0)
        if kind == 1:
            return 6 + (2 if y % 5 == 0 else 0)
        return _speckle(x, y, 62, 5, 8)
    return _tile(128, shade)


def _hills_tile():
    size = 128
    grid = [[_speckle(x, y, 71, 5, 7) for x in range(size)] for y in range(size)]
    for cx, cy, r in _blobs(size, 20, 72, 6, 11):  # knolls: lit to the upper left
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    grid[y % size][x % size] = max(0, min(12, 6 + (cx - x + cy - y) * 6 // r))
    return size, [bytes(row) for row in grid]


def _rock_tile():
    def shade(x, y):
        if (x * 3 + y * 5 + _rand(x // 4, y // 4, 81) // 32) % 23 == 0:
            return 0
        return _speckle(x, y, 82, 2, 6)
    return _tile(64, shade)


def _ruins_tile():
    size = 128
    grid = [[_speckle(x // 2, y // 2, 91, 2, 8) for x in range(size)] for y in range(size)]
    for gy in range(0, size, 21):
        for gx in range(0, size, 21):
            if _rand(gx, gy, 92) < 50:
                continue
            w, h = 9 + _rand(gx, gy, 93) % 9, 7 + _rand(gx, gy, 94) % 9
            gap = _rand(gx, gy, 95) % 4
            x0, y0 = gx + _rand(gx, gy, 96) % 4, gy + _rand(gx, gy, 97) % 4
            for y in range(y0 + 2, y0 + h):  # a floor of rubble inside
                for x in range(x0 + 2, x0 + w):
                    grid[y % size][x % size] = 3 + (x * y) % 3
            for i in range(w):  # broken walls, lit on top, their shadow below
                if i // 3 != gap:
                    grid[y0 % size][(x0 + i) % size] = 12
                    grid[(y0 + 1) % size][(x0 + i) % size] = 0
                if i // 4 != gap and (x0 + i) % 5:
                    grid[(y0 + h) % size][(x0 + i) % size] = 12
                    grid[(y0 + h + 1) % size][(x0 + i) % size] = 0
            for j in range(h + 1):
                if j // 3 != gap + 1:
                    grid[(y0 + j) % size][x0 % size] = 12
                    grid[(y0 + j) % size][(x0 + 1) % size] = 0
    return size, [bytes(row) for row in grid]


def _industrial_tile():
    size = 128
    grid = [[4 + (1 if (x + y) % 7 == 0 else 0) for x in range(size)] for y in range(size)]
    for gy in range(0, size, 32):
        for gx in range(0, size, 32):
            kind = _rand(gx, gy, 101) % 4
            ox, oy = gx + _rand(gx, gy, 102) % 6, gy + _rand(gx, gy, 103) % 6
            if kind == 3:
                continue  # a yard
            if kind == 2:  # a tank
                r = 6 + _rand(gx, gy, 104) % 5
                cx, cy = ox + 12, oy + 12
                for y in range(cy - r - 2, cy + r + 3):
                    for x in range(cx - r - 2, cx + r + 3):
                        if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                            grid[y % size][x % size] = 8 + (cx - x + cy - y) * 3 // r
                        elif (x - cx - 2) ** 2 + (y - cy - 2) ** 2 <= r * r:
                            grid[y % size][x % size] = 0
            else:  # a hall with a ridged roof and its shadow
                w, h = 16 + _rand(gx, gy, 105) % 10, 10 + _rand(gx, gy, 106) % 8
                if kind:
                    w, h = h, w
                for y in range(oy, oy + h + 2):
                    for x in range(ox, ox + w + 2):
                        if x < ox + w and y < oy + h:
                            edge = x == ox or y == oy
                            grid[y % size][x % size] = 11 if edge else 7 + ((x if kind else y) % 3 == 0)
                        else:
                            grid[y % size][x % size] = 0
    return size, [bytes(row) for row in grid]


def _anomaly_tile():
    size = 128
    centres = [(c[0], c[1]) for c in _blobs(size, 40, 112, 0, 0)] or [(64, 64)]

    def shade(x, y):
        if _rand(x, y, 111) > 251:
            return 12  # sparks
        d = min(((x - cx) % size - size // 2) ** 2 + ((y - cy) % size - size // 2) ** 2 for cx, cy in centres)
        ring = _isqrt(d)
        return 3 + (ring + _rand(x // 8, y // 8, 113) // 64) % 8
    return _tile(size, shade)


def _isqrt(n):
    r = 0
    while (r + 1) * (r + 1) <= n:
        r += 1
    return r


TEXTURES = [_water_tile, lambda: _tile(64, lambda x, y: _speckle(x, y, 21, 0, 4)), _rock_tile, _plain_tile,
            _forest_tile, _swamp_tile, _hills_tile, _ruins_tile, _industrial_tile, _anomaly_tile]


def _smooth_weights(cell):
    """Smoothstep weights 0..256 across one cell."""
    out = []
    for i in range(cell):
        t = i * 256 // cell
        out.append(t * t * (3 * 256 - 2 * t) // (256 * 256))
    return out


def _heights(w, h, seed):
    """The rolling ground at half resolution: rows of heights, about -128..127."""
    gw, gh = w // CELL + 2, h // CELL + 2
    grid = [[cell_hash(gx, gy, seed + 7) for gx in range(gw)] for gy in range(gh)]
    weights = _smooth_weights(CELL)
    # across each grid row first, then down between two such rows
    across = []
    for row in grid:
        line = []
        for x in range(w):
            gx, fx = divmod(x, CELL)
            u = weights[fx]
            line.append((row[gx] * (256 - u) + row[gx + 1] * u) >> 8)
        across.append(line)
    rows = []
    for y in range(h):
        gy, fy = divmod(y, CELL)
        v = weights[fy]
        a, b = across[gy], across[gy + 1]
        rows.append([(p * (256 - v) + q * v) >> 8 for p, q in zip(a, b)])
    return rows


def _half(raster, scale):
    return [bytes(row[::scale]) for row in raster[::scale]]


def _grow(seeds, allowed, limit, w, h):
    """Distances (4-neighbour steps) from the seed pixels into the allowed ones, up to limit."""
    dist = dict.fromkeys(seeds, 0)
    queue = deque(seeds)
    while queue:
        x, y = queue.popleft()
        d = dist[(x, y)] + 1
        if d > limit:
            continue
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < w and 0 <= ny < h and (nx, ny) not in dist and allowed(nx, ny):
                dist[(nx, ny)] = d
                queue.append((nx, ny))
    return dist


# Offsets -2..2 by position, so that the edges between terrains fray instead of running as lines.
_JITTER = [[(cell_hash(x, y, 121) + 128) % 5 - 2 for x in range(64)] for y in range(64)]


def _jittered(half, y, w, h):
    """Row y with each pixel taken from a pixel up to two rows and columns away."""
    jy, jx = _JITTER[y % 64], _JITTER[(y * 7 + 13) % 64]
    rows = [half[min(max(y + d, 0), h - 1)] for d in range(-2, 3)]
    last = w - 1
    return bytes(rows[jy[x % 64] + 2][min(max(x + jx[x % 64], 0), last)] for x in range(w))


def _ground(src, half):
    """Class and relief shade of every half-resolution pixel: two lists of byte rows."""
    h, w = len(half), len(half[0])
    linked = set()
    for z in src.zones:
        for t in z["links"]:
            linked.add((min(z["id"], t), max(z["id"], t)))
    zone_class = bytearray(256)
    for z in src.zones:
        zone_class[z["id"]] = 3 + (TERRAINS.index(z["terrain"]) if z["terrain"] in TERRAINS else 0)
    zone_class[0] = WATER

    # Where two zones meet without a link a ridge rises; find the pixels on such borders.
    ridge_seeds, shore_seeds = set(), set()
    for y in range(h):
        row, below = half[y], half[y + 1] if y + 1 < h else None
        for x, (a, b) in enumerate(zip(row, row[1:])):
            if a != b:
                if a and b and (min(a, b), max(a, b)) not in linked:
                    ridge_seeds.update(((x, y), (x + 1, y)))
                elif not a or not b:
                    shore_seeds.update(((x, y), (x + 1, y)))
        if below is not None:
            for x, (a, b) in enumerate(zip(row, below)):
                if a != b:
                    if a and b and (min(a, b), max(a, b)) not in linked:
                        ridge_seeds.update(((x, y), (x, y + 1)))
                    elif not a or not b:
                        shore_seeds.update(((x, y), (x, y + 1)))
    ridge = _grow(sorted(ridge_seeds), lambda x, y: half[y][x] != 0, RIDGE_WIDTH + 2, w, h)
    land_edge = [p for p in sorted(shore_seeds) if half[p[1]][p[0]]]
    water_edge = [p for p in sorted(shore_seeds) if not half[p[1]][p[0]]]
    shore = _grow(land_edge, lambda x, y: half[y][x] != 0, SHORE_WIDTH, w, h)
    depth = _grow(water_edge, lambda x, y: half[y][x] == 0, 16, w, h)

    heights = _heights(w, h, src.seed)
    # relief shade by class and slope (slope -256..256 looked up at offset 256)
    tables = []
    for c in range(CLASS_COUNT):
        top = RAMPS[c][4]
        gain = RELIEF[TERRAINS[c - 3]] if c >= 3 else 0
        tables.append(bytes(max(0, min(top, top // 2 + (s - 256) * gain // 512)) for s in range(513)))
    classes, reliefs = [], []
    for y in range(h):
        up, down = heights[max(y - 1, 0)], heights[min(y + 1, h - 1)]
        slope = [256 + max(-256, min(256, b - a)) for a, b in zip([up[0]] + up[:-1], down[1:] + [down[-1]])]
        cls = _jittered(half, y, w, h).translate(zone_class)
        rel = bytearray(tables[c][s] for c, s in zip(cls, slope))
        classes.append(bytearray(cls))
        reliefs.append(rel)

    # The ridges: rock along the border, its width wandering, lit on the upper left side.
    for (x, y), d in ridge.items():
        width = RIDGE_WIDTH - 2 + _rand(x // 6, y // 6, src.seed + 9) % 3
        height = width + 2 - d
        if height <= 0:
            continue
        if d <= width:
            classes[y][x] = ROCK
            nw = ridge.get((x - 1, y - 1), d + 1)
            se = ridge.get((x + 1, y + 1), d + 1)
            # facing the light when the ground falls towards the upper left
            reliefs[y][x] = max(0, min(15, 8 + (nw - se) * 4 + height - 3))
        else:
            reliefs[y][x] = max(0, reliefs[y][x] - 3)  # the foot of the ridge in its shadow
    for (x, y), d in shore.items():
        if d <= SHORE_WIDTH - 1 + (_rand(x // 3, y // 3, src.seed + 11) % 2):
            classes[y][x] = SHORE
            reliefs[y][x] = 3 + d
    for y in range(h):
        for x in range(w):
            if not half[y][x] and (x, y) not in depth:
                depth[(x, y)] = 16
    for (x, y), d in depth.items():
        reliefs[y][x] = max(0, 15 - d)
    return classes, reliefs


def _double(row):
    wide = bytearray(len(row) * 2)
    wide[0::2] = row
    wide[1::2] = row
    return wide


def render(src, raster, scale):
    """The map picture (palette PNG) of the area raster at full size, which is the partition
    made at 1/scale and enlarged (scale 2)."""
    assert scale == 2
    colours, starts = palette()
    classes, reliefs = _ground(src, _half(raster, scale))
    h, w = len(raster), len(raster[0])
    to_start = bytes(starts[c] if c < CLASS_COUNT else 0 for c in range(256))
    masks = [bytes(0xFF if v == c else 0 for v in range(256)) for c in range(CLASS_COUNT)]
    textures = []
    for c, make in enumerate(TEXTURES):
        size, tile = make()
        reps = w // size + 1
        cap = bytes(min(v, RAMPS[c][5]) for v in range(256))  # stay inside the class's run
        textures.append((size, [int.from_bytes((t.translate(cap) * reps)[:w], "big") for t in tile]))
    present = [bytes([c]) for c in range(CLASS_COUNT)]
    rows = []
    for y in range(h):
        cls = _double(classes[y // 2])
        total = int.from_bytes(cls.translate(to_start), "big") + int.from_bytes(_double(reliefs[y // 2]), "big")
        for c in range(CLASS_COUNT):
            if present[c] in cls:
                size, tile = textures[c]
                total += int.from_bytes(cls.translate(masks[c]), "big") & tile[y % size]
        rows.append(total.to_bytes(w, "big"))
    return pictures.png_indexed(w, h, rows, colours)
