"""Symbols of the in-game screens, laid out on a grid of 100 design units across the picture
(see emblems.Grid), each a list of (shape, colour) layers drawn in order: the world screen's
buttons and map filters, the resource and rank icons, the upgrades' signs. A colour of None
takes the ink of whatever bears the sign. Integer arithmetic only."""

from . import paint as P

INK = (232, 236, 242)
OUTLINE = (14, 16, 20)
STEEL_LIGHT = (196, 204, 214)
GOLD = (236, 196, 112)
BRASS = (214, 172, 80)
COPPER = (196, 112, 64)
WOOD, WOOD_DARK = (190, 138, 74), (104, 68, 32)
PAPER, PAPER_DARK = (232, 220, 188), (150, 124, 84)
RED, GREEN, BLUE = (220, 72, 60), (96, 196, 96), (84, 150, 230)

_PI = 3141592653590  # times 10**12


def sin10k(degrees):
    """sin of a whole number of degrees times 10000, rounded; a Taylor series in integers, so
    every machine gets the same value."""
    scale = 10 ** 12
    x = (degrees % 360) * _PI // 180
    if x > _PI:
        x -= 2 * _PI
    term, total, n = x, x, 1
    while term:
        term = -term * x // scale * x // scale // ((n + 1) * (n + 2))
        total += term
        n += 2
    return (total * 10000 + scale // 2) // scale


def cos10k(degrees):
    return sin10k(degrees + 90)


def polar(cx, cy, r, degrees):
    """The point r units from (cx, cy) at the angle, clockwise from the right (y grows down)."""
    return (cx + (r * cos10k(degrees) + 5000) // 10000, cy + (r * sin10k(degrees) + 5000) // 10000)


def star(g, cx, cy, r_out, r_in, points=5, turn=-90):
    pts = [polar(cx, cy, r_out if k % 2 == 0 else r_in, turn + k * 180 // points) for k in range(2 * points)]
    return g.poly(pts)


def spokes(g, cx, cy, r_in, r_out, half_in, half_out, count, turn=0):
    """`count` tapered teeth round a centre, as one shape."""
    out = []
    for k in range(count):
        a = turn + k * 360 // count
        c, s = cos10k(a), sin10k(a)

        def at(r, w):
            return (cx + (r * c - w * s + 5000) // 10000, cy + (r * s + w * c + 5000) // 10000)
        out.append(g.poly([at(r_in, -half_in), at(r_out, -half_out), at(r_out, half_out), at(r_in, half_in)]))
    return P.union(out)


def arc(g, cx, cy, r_out, r_in, start, end):
    """The part of a ring between two angles (clockwise from the right, start < end, at most a
    half turn apart), cut by a fan of triangles."""
    steps = max(1, (end - start + 29) // 30)
    far = r_out * 2
    fan = [g.poly([(cx, cy), polar(cx, cy, far, start + (end - start) * k // steps),
                   polar(cx, cy, far, start + (end - start) * (k + 1) // steps)]) for k in range(steps)]
    return g.ring(cx, cy, r_out, r_in) & P.union(fan)


def stroke(g, points, width):
    """A polyline of round-capped strokes."""
    return P.union([g.line(x0, y0, x1, y1, width) for (x0, y0), (x1, y1) in zip(points, points[1:])])


def letter(name, ink=INK):
    """The sign of a thing without one of its own: its name's first letter."""
    first = (name[:1] or "?").upper()
    first = first if first in P.FONT else "?"

    def sign(g):
        cell = 9
        return [(P.letters(g(50) - P.text_width(first, g(cell)) // 2, g(50 - 7 * cell // 2), first, g(cell)), ink)]
    return sign


# ---- the world screen's buttons ----

def gear(g, colour=STEEL_LIGHT):
    body = g.disc(50, 50, 25) | spokes(g, 50, 50, 20, 37, 9, 6, 8, 22)
    return [(body - g.disc(50, 50, 10), colour)]


def forward(g):
    shaft = g.rect(20, 41, 52, 59)
    head = g.poly([(48, 22), (80, 50), (48, 78)])
    return [(shaft | head, GREEN)]


def crate(g, x0=16, y0=22, x1=84, y1=82):
    body = g.rect(x0, y0, x1, y1)
    inner = g.rect(x0 + 6, y0 + 6, x1 - 6, y1 - 6)
    brace = g.line(x0 + 6, y1 - 6, x1 - 6, y0 + 6, 7, False) & inner
    planks = P.union([g.rect(x0 + 6, y, x1 - 6, y + 2) for y in range(y0 + 6 + (y1 - y0 - 12) // 3, y1 - 7,
                                                                        (y1 - y0 - 12) // 3)])
    return [(body, WOOD_DARK), (inner, WOOD), (planks, WOOD_DARK), (brace, (150, 104, 52))]


def wrench_up(g):
    head = g.disc(62, 38, 17) - g.poly([(62, 38), (86, 14), (92, 22), (70, 44)]) - g.disc(62, 38, 7)
    handle = g.line(58, 42, 26, 74, 12)
    arrow = g.poly([(78, 54), (92, 70), (83, 70), (83, 86), (73, 86), (73, 70), (64, 70)])
    return [(head | handle, STEEL_LIGHT), (arrow, GREEN)]


def clipboard(g):
    board = g.rounded(24, 18, 76, 86, 5)
    paper = g.rect(30, 28, 70, 80)
    clip = g.rounded(38, 12, 62, 28, 4)
    lines = P.union([g.rect(36, y, 64 if y < 60 else 54, y + 4) for y in (38, 48, 58, 68)])
    return [(board, WOOD), (paper, PAPER), (lines, (92, 86, 78)), (clip, STEEL_LIGHT)]


def podium(g):
    return [(g.rect(36, 46, 64, 88), GOLD), (g.rect(10, 60, 36, 88), (190, 198, 210)),
            (g.rect(64, 68, 90, 88), (204, 132, 72)), (star(g, 50, 24, 20, 8), GOLD)]


def bullets(g):
    out = []
    for x in (26, 50, 74):
        case = g.rect(x - 8, 48, x + 8, 84)
        tip = g.ellipse(x, 48, 8, 24) & g.rect(x - 9, 18, x + 9, 48)
        out += [(case, BRASS), (g.rect(x - 9, 78, x + 9, 84), (160, 124, 52)), (tip, COPPER)]
    return out


def info(g):
    return [(g.disc(50, 50, 36), BLUE), (g.disc(50, 29, 7) | g.rounded(43, 41, 57, 74, 3), (246, 248, 252))]


def scroll(g):
    body = g.rect(28, 24, 72, 76)
    rolls = g.rounded(20, 16, 80, 30, 7) | g.rounded(20, 70, 80, 84, 7)
    lines = P.union([g.rect(35, y, 65, y + 4) for y in (36, 46, 56)])
    return [(body, PAPER), (rolls, (200, 170, 116)), (g.rect(22, 22, 78, 24) | g.rect(22, 76, 78, 78), PAPER_DARK),
            (lines, (112, 92, 64))]


def players(g):
    out = []
    for y, colour in ((28, GREEN), (50, GREEN), (72, (236, 176, 64))):
        out += [(g.disc(26, y, 8), colour), (g.rounded(40, y - 4, 80, y + 4, 3), INK)]
    return out


def bubble(g):
    body = g.rounded(16, 20, 84, 66, 14) | g.poly([(28, 60), (26, 84), (48, 62)])
    dots = g.disc(34, 43, 5) | g.disc(50, 43, 5) | g.disc(66, 43, 5)
    return [(body, INK), (dots, (60, 66, 78))]


def badge(g, x, y, colour):
    return [(g.disc(x, y, 13), OUTLINE), (g.disc(x, y, 10), colour)]


def eye(g, cy=50, colour=INK):
    lens = g.disc(50, cy - 22, 36) & g.disc(50, cy + 22, 36)
    return [(lens, colour), (g.disc(50, cy, 13), (70, 110, 160)), (g.disc(50, cy, 6), OUTLINE),
            (g.disc(46, cy - 4, 3), (255, 255, 255))]


def judge_eye(g):
    crown = g.poly([(32, 34), (34, 16), (43, 26), (50, 12), (57, 26), (66, 16), (68, 34)])
    return eye(g, 60) + [(crown, GOLD)]


def bell(g, colour=GOLD):
    body = g.disc(50, 40, 19) | g.poly([(31, 40), (69, 40), (76, 70), (24, 70)])
    return [(g.disc(50, 18, 5) | body | g.rounded(18, 66, 82, 74, 3), colour), (g.disc(50, 80, 7), colour)]


def question(g, colour=INK):
    hook = arc(g, 50, 36, 22, 12, -180, 0) | arc(g, 50, 36, 22, 12, 0, 90)
    stem = g.rect(45, 50, 55, 64)
    return [(hook | stem | g.disc(50, 77, 7), colour)]


# ---- the map filters ----

def folded_map(g):
    sheet = g.poly([(16, 26), (38, 18), (62, 26), (84, 18), (84, 74), (62, 82), (38, 74), (16, 82)])
    middle = g.poly([(38, 18), (62, 26), (62, 82), (38, 74)])
    route = stroke(g, [(26, 66), (44, 50), (56, 58), (74, 34)], 4)
    return [(sheet, PAPER), (middle, (206, 192, 156)), (route, RED)]


def crystal(g, colour=(90, 220, 200), cx=50, top=14, bottom=86, half=20):
    mid = top + (bottom - top) * 36 // 100
    gem = g.poly([(cx, top), (cx + half, mid), (cx, bottom), (cx - half, mid)])
    light = g.poly([(cx, top), (cx, bottom), (cx - half, mid)])
    return [(g.disc(cx, (top + bottom) // 2, (bottom - top) * 6 // 10), P.rgba(colour, 60)),
            (gem, P.mix(colour, (0, 0, 0), 1, 3)), (light, colour),
            (g.poly([(cx, top), (cx - half * 5 // 10, mid), (cx, mid + 6)]), P.mix(colour, (255, 255, 255), 1, 2))]


def claws(g, colour=(220, 84, 72)):
    marks = P.union([g.poly([(60 + d, 12), (68 + d, 30), (58 + d, 60), (36 + d, 88), (46 + d, 58), (54 + d, 32)])
                     for d in (-20, 0, 20)])
    return [(marks, colour)]


def person(g, cx=40, top=18):
    head = g.disc(cx, top + 16, 15)
    body = g.ellipse(cx, top + 66, 28, 30) & g.rect(cx - 30, top + 36, cx + 30, top + 68)
    return head | body


def recruit(g):
    plus = g.rect(66, 30, 78, 62) | g.rect(56, 40, 88, 52)
    return [(person(g, 38, 20), INK), (plus, GREEN)]


def flags(g):
    left = g.line(30, 86, 56, 16, 6)
    right = g.line(70, 86, 44, 16, 6)
    blue = g.poly([(55, 18), (84, 26), (62, 44), (49, 36)])
    red = g.poly([(45, 18), (16, 26), (38, 44), (51, 36)])
    return [(blue, BLUE), (red, RED), (left | right, WOOD)]


def brain(g):
    lobes = g.ellipse(36, 54, 22, 24) | g.ellipse(64, 54, 22, 24) | g.ellipse(50, 44, 28, 22)
    grooves = (g.rect(49, 28, 51, 76) | stroke(g, [(26, 48), (34, 44), (40, 52)], 3)
               | stroke(g, [(60, 52), (68, 44), (76, 50)], 3) | stroke(g, [(30, 64), (40, 62)], 3)
               | stroke(g, [(62, 64), (72, 66)], 3))
    waves = arc(g, 50, 44, 44, 40, -150, -30) | arc(g, 50, 44, 36, 32, -140, -40)
    return [(waves, (190, 150, 240)), (lobes - g.rect(0, 80, 100, 100), (232, 150, 176)), (grooves, (150, 70, 100))]


def mixer(g):
    """A brain caught in a whirl: the mixer that turns minds."""
    whirl = (arc(g, 50, 52, 48, 42, -170, -10) | g.poly([(96, 40), (100, 60), (84, 56)])
             | arc(g, 50, 52, 48, 42, 10, 170) | g.poly([(4, 64), (0, 44), (16, 48)]))
    return [(whirl, (240, 170, 90))] + brain(g)[1:]


def hourglass(g):
    """The days since the last search: sand running down a glass in a wooden frame."""
    frame = g.rect(26, 14, 74, 22) | g.rect(26, 78, 74, 86)
    glass = g.poly([(32, 22), (68, 22), (54, 50), (68, 78), (32, 78), (46, 50)])
    sand = g.poly([(38, 78), (62, 78), (50, 64)]) | g.poly([(40, 30), (60, 30), (50, 46)])
    return [(glass, (150, 190, 220)), (sand, (230, 200, 120)), (frame, WOOD)]


def castle(g, colour=(176, 182, 190)):
    wall = g.rect(20, 42, 80, 84) | P.union([g.rect(x, 30, x + 10, 44) for x in (20, 37, 53, 70)])
    gate = g.rect(42, 62, 58, 84) | g.disc(50, 62, 8)
    return [(wall - gate, colour), (g.rect(20, 54, 80, 57) - gate, P.mix(colour, (0, 0, 0), 1, 3))]


def enclave(g):
    dashes = arc(g, 50, 50, 38, 31, 0, 30) | arc(g, 50, 50, 38, 31, 45, 75) | arc(g, 50, 50, 38, 31, 90, 120)
    dashes = P.union([dashes] + [arc(g, 50, 50, 38, 31, a, a + 30) for a in (135, 180, 225, 270, 315)])
    flag = g.poly([(48, 26), (72, 34), (48, 44)])
    return [(dashes, INK), (g.rect(42, 24, 48, 74), INK), (flag, RED)]


def house(g):
    walls = g.rect(26, 48, 74, 84)
    roof = g.poly([(16, 52), (50, 20), (84, 52), (76, 56), (50, 32), (24, 56)])
    return [(walls - g.rect(44, 62, 56, 84), PAPER_DARK), (g.rect(64, 24, 72, 42), (150, 80, 60)),
            (roof, (196, 90, 70)), (g.rect(31, 58, 40, 67) | g.rect(60, 58, 69, 67), (250, 220, 130))]


WORLD_BUTTONS = {
    "options": gear, "step": forward, "sklad": crate, "upgrades": wrench_up, "report": clipboard,
    "rating": podium, "ammoup": bullets, "moreinfo": info, "gamelogforopen": scroll, "gamelogforclose": scroll,
    "playersstatuslist": players, "chat": bubble,
    "chatnewmessage": lambda g: bubble(g) + badge(g, 80, 22, GOLD),
    "judgeenabled": judge_eye, "spectratorenabled": lambda g: eye(g, 50, (200, 206, 214)),
    "notificationfull": lambda g: bell(g) + badge(g, 76, 24, RED),
    "notificationnull": lambda g: bell(g, (140, 146, 156)),
    "help": lambda g: question(g, GOLD),
}
# The nine map filters in the order of their numbers: none, artefacts, mutants, recruits,
# diplomacy, brain control, garrisons, enclaves, buildings.
MAP_FILTERS = (folded_map, crystal, claws, recruit, flags, brain, castle, enclave, house)


# ---- the resources: full-tile signs, read at 25 pixels ----

def money(g):
    note = g.rounded(4, 18, 78, 66, 5)
    coin = g.disc(70, 68, 24)
    return [(note, (96, 156, 88)), (g.rounded(10, 24, 72, 60, 3) - g.rounded(14, 28, 68, 56, 2), (170, 214, 150)),
            (g.disc(41, 42, 11), (170, 214, 150)), (coin, (150, 110, 30)), (g.disc(70, 68, 20), GOLD),
            (g.rect(64, 56, 76, 80), (176, 132, 44))]


def commands(g):
    pole = g.rect(16, 8, 26, 94)
    flag = g.poly([(26, 10), (92, 30), (26, 54)])
    return [(pole, STEEL_LIGHT), (flag, RED), (g.poly([(26, 32), (92, 30), (26, 54)]), (176, 48, 40))]


def supplies(g):
    body = g.rounded(14, 22, 86, 92, 8)
    handle = g.rounded(26, 6, 64, 26, 6) - g.rounded(34, 12, 56, 22, 3)
    cross = g.line(28, 38, 72, 80, 8, False) | g.line(72, 38, 28, 80, 8, False)
    return [(handle | g.rect(68, 10, 80, 26), (86, 96, 52)), (body, (118, 132, 70)),
            (cross & g.rounded(22, 32, 78, 86, 4), (90, 102, 52))]


def medic(g):
    box = g.rounded(6, 22, 94, 90, 8)
    handle = g.rounded(34, 8, 66, 26, 5) - g.rect(42, 15, 58, 26)
    cross = g.rect(40, 34, 60, 80) | g.rect(26, 47, 74, 67)
    return [(handle, (170, 176, 184)), (box, (236, 238, 240)), (cross, RED)]


def food(g):
    loaf = g.ellipse(50, 58, 44, 30)
    top = g.ellipse(50, 50, 40, 22)
    cuts = P.union([g.line(x, 38, x + 12, 58, 6, True) for x in (24, 44, 64)])
    return [(loaf, (150, 92, 40)), (top, (212, 152, 76)), (cuts, (244, 206, 136))]


ART_COLOURS = ((110, 220, 120), (90, 180, 250), (210, 120, 250))


def artefacts(level):
    """One, two or three glowing shards, green, blue and violet."""
    colour = ART_COLOURS[level - 1]

    def sign(g):
        glow = [(g.disc(50, 54, 46), P.rgba(colour, 50)), (g.disc(50, 54, 34), P.rgba(colour, 60))]
        if level == 1:
            return glow + crystal(g, colour, 50, 12, 92, 26)[1:]
        if level == 2:
            return glow + crystal(g, colour, 34, 26, 92, 20)[1:] + crystal(g, colour, 64, 8, 84, 22)[1:]
        sparkle = star(g, 82, 18, 16, 4, 4, 0)
        return (glow + crystal(g, colour, 24, 36, 94, 17)[1:] + crystal(g, colour, 76, 30, 92, 17)[1:]
                + crystal(g, colour, 50, 6, 96, 22)[1:] + [(sparkle, (255, 250, 220))])
    return sign


def gland(g):
    sac = g.ellipse(50, 56, 36, 32)
    return [(g.line(50, 26, 58, 8, 10), (170, 80, 100)), (sac, (214, 118, 140)),
            (g.ellipse(40, 46, 14, 10), (240, 170, 186)),
            (stroke(g, [(30, 66), (44, 60), (52, 70), (68, 62)], 4), (160, 70, 96))]


def spines(g):
    """Three curved thorns rising from a strip of hide."""
    thorns = P.union([g.poly([(x, 88), (x + 10, 60), (x + 16, 34), (x + 26 + lean, 6 + lift), (x + 26, 36),
                              (x + 24, 62), (x + 22, 88)]) for x, lean, lift in ((6, -4, 18), (34, 0, 0), (62, 6, 14))])
    return [(thorns, (236, 224, 190)), (g.rounded(4, 80, 96, 96, 6), (150, 96, 90))]


def heart(g):
    body = g.disc(34, 40, 24) | g.disc(66, 40, 24) | g.poly([(12, 48), (88, 48), (50, 94)])
    vessels = g.rect(38, 2, 48, 24) | g.rect(56, 6, 64, 22)
    return [(vessels, (150, 40, 60)), (body, (176, 28, 44)), (g.ellipse(32, 36, 9, 7), (226, 96, 110))]


RANK_COLOURS = ((64, 150, 84), (56, 112, 190), (196, 146, 44), (186, 52, 48))


def rank_person(level, helmet):
    """A head and shoulders in a badge of the rank's colour with one to four chevrons of rank
    on the chest: bare-headed in a round badge for the recruits, helmeted in a square one for
    the units."""
    colour = RANK_COLOURS[level - 1]

    def sign(g):
        badge = g.rounded(3, 3, 97, 97, 16) if helmet else g.disc(50, 50, 48)
        inner = g.rounded(8, 8, 92, 92, 12) if helmet else g.disc(50, 50, 42)
        head = g.disc(50, 36, 15)
        body = g.ellipse(50, 98, 36, 42) & g.rect(0, 0, 100, 97)
        out = [(badge, P.mix(colour, (0, 0, 0), 1, 4)), (inner, colour),
               ((head | body) & badge, (240, 236, 226))]
        if helmet:
            out.append(((g.ellipse(50, 32, 20, 16) & g.rect(0, 0, 100, 32)) | g.rounded(26, 29, 74, 35, 3),
                        (70, 84, 60)))
        pitch = 8
        first = 62 + (4 - level) * pitch // 2
        marks = P.union([P.chevron(g(50), g(first + i * pitch), g(15), g(7), g(4)) for i in range(level)])
        out.append((marks & body, P.mix(colour, (0, 0, 0), 1, 4)))
        return out
    return sign


def stopwatch(g):
    face = g.disc(50, 56, 38)
    return [(g.rounded(42, 4, 58, 16, 3) | g.rect(46, 12, 54, 22), STEEL_LIGHT), (face, STEEL_LIGHT),
            (g.disc(50, 56, 31), (246, 244, 236)), (arc(g, 50, 56, 31, 0, -90, 0), (120, 200, 240)),
            (g.line(50, 56, 50, 32, 6) | g.disc(50, 56, 6), OUTLINE)]


# By the resource's name in the interface file's "Mini-<name>-Icon" and "Medium-<name>-Icon".
RESOURCES = {
    "Money": money, "Comands": commands, "Supplies": supplies, "Medic": medic, "Food": food,
    "LowArts": artefacts(1), "MediumArts": artefacts(2), "HightArts": artefacts(3),
    "LowParts": gland, "MediumParts": spines, "HightParts": heart,
    "Novice": rank_person(1, False), "Skilled": rank_person(2, False), "Veteran": rank_person(3, False),
    "Master": rank_person(4, False), "Timer": stopwatch,
}


# ---- the map's event icons ----

def swords(g):
    blades = g.poly([(14, 12), (24, 12), (74, 62), (66, 70)]) | g.poly([(86, 12), (76, 12), (26, 62), (34, 70)])
    guards = g.line(58, 76, 80, 54, 7) | g.line(42, 76, 20, 54, 7)
    grips = g.line(72, 68, 86, 84, 7) | g.line(28, 68, 14, 84, 7)
    return [(blades, (226, 230, 238)), (guards, GOLD), (grips, WOOD_DARK)]


def footprints(g):
    prints = []
    for cx, cy in ((30, 46), (70, 20)):
        prints += [g.ellipse(cx, cy + 6, 14, 20), g.ellipse(cx, cy + 38, 11, 10)]
    return [(P.union(prints), (240, 232, 210))]


def flame(g):
    outer = g.disc(50, 64, 26) | g.poly([(26, 58), (50, 6), (74, 58)])
    inner = g.disc(50, 70, 14) | g.poly([(37, 68), (52, 32), (63, 68)])
    return [(outer, (232, 100, 40)), (inner, (252, 214, 90))]
