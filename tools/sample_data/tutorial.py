"""Pictures made from a scenario's map, 400 x 300: the tutorial pages, each showing what its
page teaches on the map (its zone icons as the player sees them at the first turn, a zone
opened with its actions, an attack, diplomacy between two fractions, the end of the turn; which
one comes from the last word of the picture's name, "firststeps-attack" an attack), and the
locations' pictures. Integer arithmetic only."""

from math import isqrt

from . import emblems, paint as P, signs as S, world
from .signs import GOLD, OUTLINE, RED

W, H = 400, 300
KINDS = ("map", "zone", "attack", "diplomacy", "turn")


def kind_of(stem):
    word = stem.rsplit("-", 1)[-1]
    return word if word in KINDS else "map"


def _map_window(pic, colours, cx, cy, zoom, x0, y0, w, h):
    """Copies the map around (cx, cy), `zoom` times enlarged, into the box (x0, y0, w, h);
    returns the map point at the box's top left."""
    mw, mh, rows = colours
    left = min(max(cx - w // (2 * zoom), 0), max(mw - w // zoom, 0))
    top = min(max(cy - h // (2 * zoom), 0), max(mh - h // zoom, 0))
    for y in range(h):
        src = rows[min(top + y // zoom, mh - 1)]
        at = ((y0 + y) * pic.width + x0) * 4
        line = bytearray()
        for x in range(w):
            line += bytes(src[min(left + x // zoom, mw - 1)]) + b"\xff"
        pic.pixels[at:at + 4 * w] = line
    return left, top


def _badge(pic, x, y, colour, status, r=12):
    """A zone's icon as the map shows it: a disc in the owner's colour, framed by status."""
    u = P.UNIT
    if status == "own":
        pic.fill(P.rect((x - r - 3) * u, (y - r - 3) * u, (x + r + 3) * u, (y + r + 3) * u), OUTLINE)
        pic.fill(P.frame((x - r - 2) * u, (y - r - 2) * u, (x + r + 2) * u, (y + r + 2) * u, 2 * u), GOLD)
    elif status == "ally":
        pic.fill(P.ring(x * u, y * u, (r + 5) * u, (r + 1) * u), OUTLINE)
        pic.fill(P.ring(x * u, y * u, (r + 4) * u, (r + 2) * u), (70, 200, 84))
    elif status == "unseen":  # the grey badge with a question mark of a zone beyond sight
        pic.fill(P.disc(x * u, y * u, (r + 1) * u), OUTLINE)
        pic.fill(P.disc(x * u, y * u, r * u), (96, 98, 104))
        cell = u * (r // 4)
        mark = P.letters(x * u - P.text_width("?", cell) // 2, y * u - 7 * cell // 2, "?", cell)
        pic.fill(mark, (236, 236, 236))
        return
    elif status == "enemy":
        d = r + 7
        outer = P.polygon([(x * u, (y - d) * u), ((x + d) * u, y * u), (x * u, (y + d) * u), ((x - d) * u, y * u)])
        pic.fill(outer, OUTLINE)
        pic.fill(outer - P.polygon([(x * u, (y - d + 4) * u), ((x + d - 4) * u, y * u), (x * u, (y + d - 4) * u),
                                    ((x - d + 4) * u, y * u)]), RED)
    pic.fill(P.disc(x * u, y * u, (r + 1) * u), OUTLINE)
    pic.fill(P.disc(x * u, y * u, r * u), colour)
    pic.fill(P.disc((x - r // 3) * u, (y - r // 3) * u, r * u // 3), (255, 255, 255, 70))


def _pointer(pic, x, y):
    u = P.UNIT
    arrow = P.polygon([(x * u, y * u), (x * u, (y + 22) * u), ((x + 6) * u, (y + 17) * u), ((x + 10) * u, (y + 26) * u),
                       ((x + 14) * u, (y + 24) * u), ((x + 10) * u, (y + 15) * u), ((x + 17) * u, (y + 15) * u)])
    pic.fill(P.shifted(arrow, 2 * u, 2 * u), (0, 0, 0, 120))
    pic.fill(arrow, (250, 250, 250))
    pic.fill(arrow - P.polygon([(x * u + 12, y * u + 24), (x * u + 12, (y + 20) * u), ((x + 6) * u, (y + 15) * u),
                                ((x + 10) * u - 8, (y + 24) * u), ((x + 12) * u, (y + 23) * u), ((x + 8) * u, (y + 14) * u),
                                ((x + 14) * u - 8, (y + 14) * u)]), OUTLINE)


def _frame(pic):
    u = P.UNIT
    pic.fill(P.frame(0, 0, W * u, H * u, 2 * u), (138, 150, 164))


def _icons_in(icons, left, top, zoom, w, h, margin=24):
    return [((x - left) * zoom, (y - top) * zoom) for x, y in icons
            if margin <= (x - left) * zoom < w - margin and margin <= (y - top) * zoom < h - margin]


def _map_scaled(pic, colours, step, left, top):
    """The map from its point (left, top), `step` 64ths of a map pixel to a picture pixel, over
    the whole picture."""
    mw, mh, rows = colours
    columns = [min(left + x * step // 64, mw - 1) for x in range(W)]
    for y in range(H):
        src = rows[min(top + y * step // 64, mh - 1)]
        pic.pixels[y * W * 4:(y + 1) * W * 4] = b"".join(bytes(src[sx]) + b"\xff" for sx in columns)


def page(kind, colours, icons, groups, start=None):
    """colours: the map as (width, height, rows of (r, g, b)); icons: the zones' icon points
    on it; groups: the player's fraction, an enemy and another player's fraction; start: the
    zones of a new game as the player sees them ([(owner, status)] by zone, then the zone of
    the player's main base), which the map's page shows round that base."""
    pic = P.Picture(W, H, (14, 16, 20))
    own, enemy, ally = (emblems.fraction_colour(name) for name in groups)
    mw, mh, _ = colours
    if kind == "diplomacy":
        _diplomacy(pic, groups)
    elif kind == "turn":
        _turn(pic, colours, icons)
    elif kind == "zone":
        cx, cy = icons[0] if icons else (mw // 2, mh // 2)
        left, top = _map_window(pic, colours, cx, cy, 2, 0, 0, 190, H)
        _badge(pic, (cx - left) * 2, (cy - top) * 2, own, "own", 16)
        _pointer(pic, (cx - left) * 2 + 8, (cy - top) * 2 + 8)
        _zone_window(pic)
    elif kind == "map" and start and icons:
        zones, home = start
        # The whole map where it shows at half its size or more, else the land round the base at
        # half its size.
        step = min(max(-(-mw * 64 // W), -(-mh * 64 // H), 64), 128)
        hx, hy = icons[home - 1] if 0 < home <= len(icons) else icons[len(icons) // 2]
        left = min(max(hx - W * step // 128, 0), max(mw - W * step // 64, 0))
        top = min(max(hy - H * step // 128, 0), max(mh - H * step // 64, 0))
        _map_scaled(pic, colours, step, left, top)
        points = [((x - left) * 64 // step, (y - top) * 64 // step) for x, y in icons]
        inside = [n for n, (x, y) in enumerate(points) if 12 <= x < W - 12 and 12 <= y < H - 12]
        for n in sorted(inside, key=lambda z: z == home - 1):  # the base on top
            owner, status = zones[n] if n < len(zones) else ("", "neutral")
            _badge(pic, *points[n], emblems.fraction_colour(owner) if owner else (150, 150, 150), status)
        if 0 < home <= len(points):
            _pointer(pic, points[home - 1][0] + 10, points[home - 1][1] + 10)
    else:
        cx, cy = icons[len(icons) // 2] if icons else (mw // 2, mh // 2)
        left, top = _map_window(pic, colours, cx, cy, 1, 0, 0, W, H)
        shown = _icons_in(icons, left, top, 1, W, H)
        if kind == "attack" and len(shown) >= 2:
            a, b = _nearest_pair(shown)
            _badge(pic, *a, own, "own")
            _badge(pic, *b, enemy, "enemy")
            _arrow(pic, a, b)
        else:
            statuses = ("own", "enemy", "ally", "neutral", "own", "enemy")
            palette = {"own": own, "enemy": enemy, "ally": ally, "neutral": (150, 150, 150)}
            for (x, y), status in zip(shown, statuses * 4):
                _badge(pic, x, y, palette[status], status)
            if shown:
                _pointer(pic, shown[0][0] + 10, shown[0][1] + 10)
    _frame(pic)
    return pic.png()


def _nearest_pair(points):
    best = None
    for i, a in enumerate(points):
        for b in points[i + 1:]:
            d = (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2
            if d > 60 * 60 and (best is None or d < best[0]):
                best = (d, a, b)
    return (best[1], best[2]) if best else (points[0], points[1])


def _arrow(pic, a, b):
    """A broad red arrow from a towards b, stopping short of both."""
    u = P.UNIT
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = max(1, isqrt(dx * dx + dy * dy))
    sx, sy = ax + dx * 22 // length, ay + dy * 22 // length
    tx, ty = bx - dx * 24 // length, by - dy * 24 // length
    hx, hy = tx - dx * 18 // length, ty - dy * 18 // length
    nx, ny = -dy * 12 // length, dx * 12 // length
    shaft = P.line(sx * u, sy * u, hx * u, hy * u, 9 * u)
    head = P.polygon([(tx * u, ty * u), ((hx + nx) * u, (hy + ny) * u), ((hx - nx) * u, (hy - ny) * u)])
    pic.fill(P.shifted(shaft | head, 2 * u, 2 * u), (0, 0, 0, 140))
    pic.fill(shaft | head, (230, 60, 48))


def _zone_window(pic):
    """The zone's window in small: a title bar, the four actions, the command points."""
    u = P.UNIT
    x0 = 196
    pic.fill(P.rounded_rect(x0 * u, 16 * u, (W - 10) * u, (H - 16) * u, 6 * u), (24, 28, 36, 240))
    pic.fill(P.rounded_rect(x0 * u, 16 * u, (W - 10) * u, (H - 16) * u, 6 * u)
             - P.rounded_rect((x0 + 2) * u, 18 * u, (W - 12) * u, (H - 18) * u, 4 * u), (138, 150, 164))
    pic.fill(P.rect((x0 + 2) * u, 18 * u, (W - 12) * u, 44 * u), (44, 50, 62))
    pic.fill(P.rect((x0 + 12) * u, 28 * u, (x0 + 110) * u, 34 * u), (200, 206, 214))
    for i, sign in enumerate((S.recruit, S.house, lambda g: S.crystal(g)[1:], S.eye)):
        pic.paste(world.button(sign, i == 0, side=44), x0 + 14 + (i % 2) * 92, 62 + (i // 2) * 84)
        pic.fill(P.rect((x0 + 64 + (i % 2) * 92) * u, (76 + (i // 2) * 84) * u, (x0 + 96 + (i % 2) * 92) * u,
                        (80 + (i // 2) * 84) * u), (150, 158, 170))
    flag = world.icon(S.commands, 25)
    pic.paste(flag, x0 + 16, H - 52)
    for k in range(5):
        pic.fill(P.rounded_rect((x0 + 48 + 14 * k) * u, (H - 46) * u, (x0 + 58 + 14 * k) * u, (H - 36) * u, 2 * u),
                 GOLD if k < 3 else (70, 76, 88))


def _diplomacy(pic, groups):
    """The player's fraction and another one face to face, and the three ways they can stand."""
    u = P.UNIT
    own, enemy, other = groups
    pic.rows(0, H, lambda y: P.mix((40, 46, 60), (14, 16, 22), y, H - 1))
    pic.paste(emblems.fraction_logo(own), 34, 50)
    pic.paste(emblems.fraction_logo(other), 266, 50)
    for shape, colour in S.flags(emblems.Grid(90)):
        pic.fill(P.shifted(shape, 155 * u, 52 * u), colour)
    # War, truce, alliance: how the other fraction's icon stands as it moves from one to the next.
    for i, status in enumerate(("enemy", "neutral", "ally")):
        _badge(pic, 140 + 60 * i, 230, emblems.fraction_colour(other), status)


def _turn(pic, colours, icons):
    """Day turns to night over the scenario's land, and the end-of-turn button."""
    u = P.UNIT
    pic.rows(0, H, lambda y: P.mix((38, 40, 92), (230, 140, 96), y, H - 1))
    pic.fill(P.disc(90 * u, 200 * u, 34 * u), (255, 214, 150, 120))
    pic.fill(P.disc(90 * u, 200 * u, 24 * u), (255, 226, 170))
    pic.fill(P.disc(320 * u, 60 * u, 18 * u) - P.disc(328 * u, 54 * u, 16 * u), (236, 236, 250))
    for sx, sy in ((250, 40), (280, 90), (360, 110), (220, 70), (370, 30)):
        pic.fill(P.disc(sx * u, sy * u, u), (250, 250, 255))
    mw, mh, _ = colours
    cx, cy = icons[-1] if icons else (mw // 2, mh // 2)
    _map_window(pic, colours, cx, cy, 1, 0, 200, W, H - 200)
    pic.fill(P.rect(0, 200 * u, W * u, H * u), (20, 18, 44, 150))
    pic.fill(P.rect(0, 198 * u, W * u, 200 * u), (30, 26, 40))
    pic.paste(world.button(S.forward, True, side=100), 150, 90)
    cell = 5 * u
    text = "DAY 2"
    word = P.letters((W * u - P.text_width(text, cell)) // 2, 232 * u, text, cell)
    pic.fill(P.shifted(word, u, u), (0, 0, 0))
    pic.fill(word, GOLD)


def location_picture(colours, raster, zones, icons, width=400, height=300):
    """A location's picture: the part of the map round its zones (enlarged up to twice, shrunk
    to hold them all), its own zones in full light, the land round them dimmed."""
    mw, mh, rows = colours
    points = [icons[z - 1] for z in zones if 0 < z <= len(icons)] or [(mw // 2, mh // 2)]
    x0, x1 = min(x for x, _ in points) - 90, max(x for x, _ in points) + 90
    y0, y1 = min(y for _, y in points) - 70, max(y for _, y in points) + 70
    # map pixels per picture pixel, in 64ths: at least a half (twice enlarged)
    step = max(32, (x1 - x0) * 64 // width + 1, (y1 - y0) * 64 // height + 1)
    step = min(step, mw * 64 // width, mh * 64 // height)  # the window stays on the map
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    left = min(max(cx - width * step // 128, 0), mw - width * step // 64)
    top = min(max(cy - height * step // 128, 0), mh - height * step // 64)
    own = set(zones)
    pic = P.Picture(width, height)
    lit, dimmed = {}, {}
    columns = [min(max(left + x * step // 64, 0), mw - 1) for x in range(width)]
    for y in range(height):
        sy = min(max(top + y * step // 64, 0), mh - 1)
        src, areas = rows[sy], raster[sy]
        line = []
        for sx in columns:
            colour = src[sx]
            table = lit if areas[sx] in own else dimmed
            out = table.get(colour)
            if out is None:
                out = table[colour] = bytes(colour if table is lit else (c * 2 // 5 + 12 for c in colour)) + b"\xff"
            line.append(out)
        pic.pixels[y * width * 4:(y + 1) * width * 4] = b"".join(line)
    return pic.png()
