"""Draws a scenario map from its zone files: the area bitmap and the map picture.

Each zone grows around its icon position (the nearest icon wins, measured on a gently
warped plane so that borders wander); a lake, if the map settings name one, is left
without area. The picture paints each zone as a landscape of its terrain with relief and
texture, the lake as water with shores, and zones that touch without a link apart by a
mountain ridge; it draws no zone borders, which the game draws itself. Integer arithmetic
throughout.
"""

from collections import deque

from .iniformat import IniFile, read_int
from . import mappaint, pictures
from .noise import cell_hash as _hash

# Half the picture's resolution is partitioned, then doubled: quick enough in plain Python.
SCALE = 2



def _noise(x, y, spacing, channel):
    """Bilinear value noise in -128..127."""
    ix, wx = divmod(x, spacing)
    iy, wy = divmod(y, spacing)
    v00 = _hash(ix, iy, channel)
    v10 = _hash(ix + 1, iy, channel)
    v01 = _hash(ix, iy + 1, channel)
    v11 = _hash(ix + 1, iy + 1, channel)
    s = spacing
    return (v00 * (s - wx) * (s - wy) + v10 * wx * (s - wy)
            + v01 * (s - wx) * wy + v11 * wx * wy) // (s * s)


def _warp(x, y, seed):
    dx = _noise(x, y, 40, seed) * 10 // 128 + _noise(x, y, 13, seed + 2) * 3 // 128
    dy = _noise(x, y, 40, seed + 1) * 10 // 128 + _noise(x, y, 13, seed + 3) * 3 // 128
    return x + dx, y + dy


class MapSource:
    """The inputs of one map folder: size, lake, and per zone icon, terrain and links."""

    def __init__(self, folder, width, height, seed, lake=None):
        self.folder = folder
        self.width, self.height, self.seed, self.lake = width, height, seed, lake
        icons = IniFile.load(folder / "territories_icon_coordinates.ini")
        terr = IniFile.load(folder / "territories.ini")
        links = IniFile.load(folder / "links.ini")
        self.zones = []
        n = 1
        while icons.get("Icons", "Zona%d-X" % n) is not None:
            x = read_int(icons.get("Icons", "Zona%d-X" % n))
            y = read_int(icons.get("Icons", "Zona%d-Y" % n))
            terrain = terr.get("Zona-TypeLand", "Zona%d" % n, "").casefold()
            section = links.section("Zona-%d" % n)
            count = read_int(section.get("Count")) if section else 0
            out = [read_int(section.get(str(i))) for i in range(1, count + 1)] if section else []
            self.zones.append(dict(id=n, icon=(x, y), terrain=terrain, links=out))
            n += 1


def partition(src):
    """The area raster at full size: a list of rows (bytearrays of zone numbers, 0 = none)."""
    w, h = src.width // SCALE, src.height // SCALE
    seeds = [(z["icon"][0] // SCALE, z["icon"][1] // SCALE) for z in src.zones]
    block = 16
    slack = 16  # the warp moves a point by at most 13
    half = [bytearray(w) for _ in range(h)]
    for by in range(0, h, block):
        for bx in range(0, w, block):
            x0, y0 = bx - slack, by - slack
            x1, y1 = bx + block + slack, by + block + slack
            best_far = None
            near = []
            for i, (sx, sy) in enumerate(seeds):
                nx = 0 if x0 <= sx <= x1 else min(abs(sx - x0), abs(sx - x1))
                ny = 0 if y0 <= sy <= y1 else min(abs(sy - y0), abs(sy - y1))
                fx = max(abs(sx - x0), abs(sx - x1))
                fy = max(abs(sy - y0), abs(sy - y1))
                near.append((nx * nx + ny * ny, i))
                far = fx * fx + fy * fy
                best_far = far if best_far is None else min(best_far, far)
            candidates = [i for d, i in near if d <= best_far]
            for y in range(by, min(by + block, h)):
                row = half[y]
                for x in range(bx, min(bx + block, w)):
                    wx, wy = _warp(x, y, src.seed)
                    if src.lake:
                        cx, cy, rx, ry = (v // SCALE for v in src.lake)
                        if (wx - cx) ** 2 * ry * ry + (wy - cy) ** 2 * rx * rx <= rx * rx * ry * ry:
                            continue
                    best, best_d = 0, None
                    for i in candidates:
                        sx, sy = seeds[i]
                        d = (wx - sx) ** 2 + (wy - sy) ** 2
                        if best_d is None or d < best_d:
                            best, best_d = i + 1, d
                    row[x] = best
    _mend(half, [(x, y) for x, y in seeds])
    full = []
    for row in half:
        wide = bytearray(len(row) * SCALE)
        for k in range(SCALE):
            wide[k::SCALE] = row
        for _ in range(SCALE):
            full.append(bytearray(wide))
    return full


def _components(raster):
    """Labels the 4-connected pieces: (label raster, list of (area, pixel count, first pixel))."""
    h, w = len(raster), len(raster[0])
    label = [[-1] * w for _ in range(h)]
    comps = []
    for y in range(h):
        for x in range(w):
            if label[y][x] >= 0:
                continue
            a = raster[y][x]
            k = len(comps)
            label[y][x] = k
            queue = deque([(x, y)])
            size = 0
            while queue:
                px, py = queue.popleft()
                size += 1
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < w and 0 <= ny < h and label[ny][nx] < 0 and raster[ny][nx] == a:
                        label[ny][nx] = k
                        queue.append((nx, ny))
            comps.append((a, size, (x, y)))
    return label, comps


def _mend(raster, seeds):
    """Gives every stray piece of a zone (one not holding the zone's icon) to the zone that
    borders it most, so that each zone is one piece."""
    h, w = len(raster), len(raster[0])
    while True:
        label, comps = _components(raster)
        keep = set()
        for i, (sx, sy) in enumerate(seeds):
            keep.add(label[sy][sx])
        stray = [k for k, (a, _, _) in enumerate(comps) if a and k not in keep]
        if not stray:
            return
        stray_set = set(stray)
        votes = {k: {} for k in stray}
        for y in range(h):
            for x in range(w):
                k = label[y][x]
                if k not in stray_set:
                    continue
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if 0 <= nx < w and 0 <= ny < h and label[ny][nx] != k:
                        b = raster[ny][nx]
                        votes[k][b] = votes[k].get(b, 0) + 1
        for y in range(h):
            for x in range(w):
                k = label[y][x]
                if k in stray_set:
                    v = votes[k]
                    raster[y][x] = max(sorted(v), key=lambda b: v[b]) if v else 0


def touching_pairs(raster):
    """Pairs (a, b), a < b, of areas that share a pixel edge."""
    pairs = set()
    prev = None
    for row in raster:
        for x in range(1, len(row)):
            a, b = row[x - 1], row[x]
            if a != b and a and b:
                pairs.add((min(a, b), max(a, b)))
        if prev is not None:
            for x, (a, b) in enumerate(zip(prev, row)):
                if a != b and a and b:
                    pairs.add((min(a, b), max(a, b)))
        prev = row
    return pairs


def pieces(raster, area_count):
    """The number of 4-connected pieces of every area (index 0 unused)."""
    h, w = len(raster), len(raster[0])
    seen = [bytearray(w) for _ in range(h)]
    count = [0] * (area_count + 1)
    for y in range(h):
        for x in range(w):
            a = raster[y][x]
            if not a or seen[y][x]:
                continue
            count[a] += 1
            seen[y][x] = 1
            queue = deque([(x, y)])
            while queue:
                px, py = queue.popleft()
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < w and 0 <= ny < h and not seen[ny][nx] and raster[ny][nx] == a:
                        seen[ny][nx] = 1
                        queue.append((nx, ny))
    return count


def make_map(folder, **shape):
    """Returns (source, raster, files) for one map folder; files maps names to bytes."""
    src = MapSource(folder, **shape)
    raster = partition(src)
    flat = bytearray()
    for row in raster:
        flat += row
    gbm = pictures.gbm_encode(src.width, src.height, flat, [z["icon"] for z in src.zones])
    png = mappaint.render(src, raster, SCALE)
    return src, raster, {"map.bt": gbm, "map.png": png}
