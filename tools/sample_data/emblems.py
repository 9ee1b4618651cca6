"""The fractions' logos (a shield in the fraction's colour bearing its sign, 100 x 100), the
random and spectator entries of the fraction grid, and the difficulty ranks. Signs are laid
out on a grid of 100 design units, so one sign serves any size. Integer arithmetic only."""

import hashlib

from . import paint as P

# The fractions' colours, by identifier; others get one from their name.
FRACTION_COLOURS = {
    "wardens": (56, 104, 196), "drifters": (104, 150, 56), "ashen": (196, 84, 36),
    "brood": (130, 56, 150), "mutants": (130, 56, 150), "lantern": (214, 178, 40),
    "riverfolk": (36, 150, 160), "saltbrothers": (196, 196, 206), "syndicate": (160, 40, 92),
    "quarry": (138, 92, 52),
}

LIGHT_INK, DARK_INK = (250, 244, 230), (28, 24, 22)
OUTLINE = (16, 14, 12)
RIM = (226, 190, 104)


def fraction_colour(fraction):
    key = fraction.casefold()
    if key in FRACTION_COLOURS:
        return FRACTION_COLOURS[key]
    d = hashlib.md5(key.encode("utf-8")).digest()
    return (60 + d[0] % 160, 60 + d[1] % 160, 60 + d[2] % 160)


def ink_on(colour):
    """Light ink on a dark field, dark ink on a light one."""
    return DARK_INK if sum(colour[:3]) > 480 else LIGHT_INK


class Grid:
    """Design units to shape coordinates: `units` units across `side` pixels, each coordinate
    rounded to an even number of eighths (where shapes put their vertices)."""

    def __init__(self, side, units=100):
        self.side, self.units = side, units

    def __call__(self, v):
        return 2 * ((v * self.side * P.UNIT + self.units) // (2 * self.units))

    def pts(self, points):
        return [(self(x), self(y)) for x, y in points]

    def rect(self, x0, y0, x1, y1):
        return P.rect(self(x0), self(y0), self(x1), self(y1))

    def rounded(self, x0, y0, x1, y1, r):
        return P.rounded_rect(self(x0), self(y0), self(x1), self(y1), self(r))

    def poly(self, points):
        return P.polygon(self.pts(points))

    def disc(self, x, y, r):
        return P.disc(self(x), self(y), self(r))

    def ellipse(self, x, y, rx, ry):
        return P.ellipse(self(x), self(y), self(rx), self(ry))

    def ring(self, x, y, r_out, r_in):
        return P.ring(self(x), self(y), self(r_out), self(r_in))

    def line(self, x0, y0, x1, y1, width, round_caps=True):
        return P.line(self(x0), self(y0), self(x1), self(y1), self(width), round_caps)


# ---- signs, on the 100-unit grid; the shield's field spans about 26..74 across, 22..80 down ----

def _tower(g):
    body = g.rect(38, 38, 62, 76) | g.rect(34, 30, 66, 38)
    merlons = g.rect(34, 23, 40, 30) | g.rect(47, 23, 53, 30) | g.rect(60, 23, 66, 30)
    gate = g.rect(45, 64, 55, 76) | g.disc(50, 64, 5)
    slit = g.rect(48, 44, 52, 54)
    return (body | merlons) - gate - slit


def _compass(g):
    long = g.poly([(50, 20), (56, 44), (80, 50), (56, 56), (50, 80), (44, 56), (20, 50), (44, 44)])
    short = g.poly([(30, 30), (50, 44), (70, 30), (56, 50), (70, 70), (50, 56), (30, 70), (44, 50)])
    return (long | short) - g.disc(50, 50, 4)


def _lantern(g):
    hook = g.ring(50, 25, 6, 3)
    cap = g.poly([(40, 38), (60, 38), (64, 32), (36, 32)])
    cap = cap | g.rect(44, 29, 56, 32)
    frame = g.rect(38, 38, 62, 68) - g.rect(42, 41, 58, 65)
    bars = g.rect(48, 41, 52, 65)
    flame = g.poly([(50, 44), (55, 54), (53, 61), (47, 61), (45, 54)])
    base = g.poly([(36, 68), (64, 68), (60, 75), (40, 75)])
    return hook | cap | frame | bars | flame | base


def _hand(g):
    palm = g.rounded(36, 46, 64, 78, 7)
    fingers = (g.rounded(36, 30, 42, 52, 3) | g.rounded(43, 24, 49, 52, 3) | g.rounded(50, 25, 56, 52, 3)
               | g.rounded(57, 31, 63, 52, 3))
    thumb = g.line(40, 64, 27, 49, 7)
    return palm | fingers | thumb


def _fish(g):
    body = g.ellipse(46, 46, 19, 11)
    tail = g.poly([(60, 46), (76, 34), (72, 46), (76, 58)])
    eye = g.disc(36, 43, 2)
    gill = g.ellipse(42, 46, 2, 8)
    waves = P.union([g.line(x, 70, x + 8, 64, 3) | g.line(x + 8, 64, x + 16, 70, 3) for x in (26, 42, 58)])
    return (body | tail) - eye - gill | waves


def _anvil(g):
    return g.poly([(20, 36), (74, 36), (74, 46), (62, 46), (57, 58), (66, 64), (66, 72), (34, 72), (34, 64),
                   (43, 58), (40, 46), (32, 46)])


def _pick(g):
    handle = g.line(32, 78, 58, 30, 7)
    head = g.poly([(24, 42), (36, 30), (52, 22), (68, 22), (82, 28), (76, 32), (64, 30), (50, 32), (38, 38)])
    return handle | head


def _claws(g):
    return P.union([g.poly([(64 + d, 20), (64 + d, 36), (57 + d, 58), (42 + d, 80), (50 + d, 56), (58 + d, 36)])
                    for d in (-14, 0, 14)])


def _mast(g):
    mast = g.rect(48, 30, 52, 78) | g.line(50, 44, 38, 78, 4) | g.line(50, 44, 62, 78, 4) | g.rect(40, 62, 60, 65)
    top = g.disc(50, 28, 5)
    sides = g.rect(0, 10, 42, 48) | g.rect(58, 10, 100, 48)
    waves = (g.ring(50, 28, 14, 11) | g.ring(50, 28, 22, 19)) & sides
    return mast | top | waves


def _eye(g):
    lens = g.disc(50, 30, 32) & g.disc(50, 70, 32)
    return lens - g.disc(50, 50, 9) | g.disc(50, 50, 4)


def _question(g):
    cell = 7
    return P.letters(g(50) - P.text_width("?", g(cell)) // 2, g(50 - 7 * cell // 2), "?", g(cell))


def _letter(letter):
    def sign(g):
        cell = 7
        return P.letters(g(50) - P.text_width(letter, g(cell)) // 2, g(50 - 7 * cell // 2), letter, g(cell))
    return sign


SIGNS = {
    "wardens": _tower, "drifters": _compass, "lantern": _lantern, "ashen": _hand, "riverfolk": _fish,
    "syndicate": _anvil, "brood": _claws, "mutants": _claws, "saltbrothers": _mast, "quarry": _pick,
}


# ---- the logo ----

def _shield(g, k=10, n=10):
    """The shield's outline scaled k/n about its middle."""
    outline = [(20, 14), (80, 14), (80, 56), (78, 66), (72, 75), (62, 83), (50, 90), (38, 83), (28, 75),
               (22, 66), (20, 56)]
    return P.polygon([(g(50) + (g(x) - g(50)) * k // n, g(52) + (g(y) - g(52)) * k // n) for x, y in outline])


def logo(sign, colour, variant=False, rim=RIM):
    """A 100 x 100 tile: a dark ground tinted by the colour, the shield in it with a metal rim,
    and the sign in ink. A variant (the fraction under another ideology) bears a pale bend."""
    g = Grid(100)
    pic = P.Picture(100, 100)
    top, bottom = P.mix(colour, (8, 10, 14), 4, 5), (8, 9, 12)
    pic.rows(0, 100, lambda y: P.mix(top, bottom, y, 99))
    pic.fill(g.disc(50, 50, 46), P.rgba(colour, 40))
    pic.fill(_shield(g, 112, 100), OUTLINE)
    pic.fill(_shield(g, 106, 100), rim)
    light, dark = P.mix(colour, (255, 255, 255), 1, 4), P.mix(colour, (0, 0, 0), 1, 3)
    field = _shield(g)
    pic.fill(field, lambda x, y: P.mix(light, dark, y, 99))
    if variant:
        pic.fill(field & g.poly([(10, 22), (22, 10), (90, 78), (78, 90)]), P.mix(colour, (255, 255, 255), 3, 5))
    pic.fill(field & g.poly([(10, 10), (60, 10), (10, 60)]), (255, 255, 255, 34))
    ink = ink_on(colour)
    shape = sign(g)
    pic.fill(P.shifted(shape, 12, 12) & field, P.rgba(OUTLINE, 140 if ink == LIGHT_INK else 60))
    pic.fill(shape, ink)
    return pic.png()


def fraction_logo(stem):
    """The logo of a picture named after its fraction ("wardens", "wardens-freedom")."""
    fraction = stem.split("-")[0]
    sign = SIGNS.get(fraction.casefold(), _letter((fraction[:1] or "?").upper()))
    return logo(sign, fraction_colour(fraction), variant="-" in stem)


def random_logo():
    return logo(_question, (112, 116, 124), rim=(186, 192, 200))


def spectator_logo():
    return logo(_eye, (70, 86, 110), rim=(186, 192, 200))


def no_logo():
    return logo(lambda g: P.rect(0, 0, 0, 0), (90, 92, 96), rim=(150, 154, 160))


# ---- difficulty ranks: one to four chevrons on a badge ----

RANK_COLOURS = ((64, 150, 84), (56, 112, 190), (196, 146, 44), (186, 52, 48))


def rank(level, side=48):
    """Level 1..4: a badge of the level's colour with that many chevrons, side x side pixels."""
    g = Grid(side, 48)
    colour = RANK_COLOURS[level - 1]
    pic = P.Picture(side, side)
    pic.fill(g.rounded(1, 1, 47, 47, 9), OUTLINE)
    pic.fill(g.rounded(3, 3, 45, 45, 7), P.mix(colour, (255, 255, 255), 1, 3))
    light, dark = P.mix(colour, (255, 255, 255), 1, 6), P.mix(colour, (0, 0, 0), 2, 5)
    pic.fill(g.rounded(5, 5, 43, 43, 5), lambda x, y: P.mix(light, dark, y, side - 1))
    pitch, depth, thick = 7, 8, 5
    height = depth + thick + (level - 1) * pitch
    first = 24 - height // 2
    for i in range(level):
        top = first + i * pitch
        mark = P.chevron(g(24), g(top), g(14), g(depth), g(thick))
        pic.fill(P.shifted(mark, g(1), g(1)), P.rgba(OUTLINE, 150))
        pic.fill(mark, LIGHT_INK)
    return pic.png()
