"""The goods' icons, 100 x 100: the resources with the signs of the resource bar, weapons,
armour and the rest each with a sign of its own, on a ground of the good's category and with
one pip for each level of a weapon or armour. A good this table lacks gets the sign of its
category. Integer arithmetic only."""

from . import emblems, paint as P, signs as S
from .pictures import digest
from .signs import GOLD, OUTLINE

METAL, DARK_METAL = (150, 158, 170), (84, 90, 100)


def _gun(barrel_end=94, stock=True, scope=False, coils=False, double=False, crude=False):
    """A long gun lying from the lower left up to the right."""
    def sign(g):
        out = []
        if stock:
            out.append((g.poly([(2, 74), (28, 52), (44, 70), (14, 98)]), (120, 84, 48) if crude else (160, 110, 60)))
        body = g.poly([(24, 56), (58, 28), (72, 44), (40, 74)])
        mag = g.poly([(42, 62), (54, 52), (66, 70), (56, 78)])
        out.append((body | mag, DARK_METAL if crude else METAL))
        tip = (barrel_end, 100 - barrel_end + 4)
        barrel = g.line(60, 36, tip[0], tip[1], 9 if not double else 7, False)
        if double:
            barrel = barrel | g.line(68, 44, tip[0] + 5, tip[1] + 7, 7, False)
        out.append((barrel, (96, 92, 88) if crude else (176, 184, 196)))
        if crude:
            out.append((g.rect(70, 26, 76, 38) | g.line(44, 58, 54, 50, 3), (150, 110, 60)))
        if scope:
            out.append((g.line(40, 40, 62, 22, 9) | g.disc(63, 21, 6), (46, 50, 58)))
            out.append((g.disc(64, 20, 3), (120, 200, 240)))
        if coils:
            out += [(P.union([g.disc(x, 100 - x + 2, 7) for x in (66, 76, 86)]), (90, 210, 230)),
                    (g.line(58, 40, 96, 6, 3, False), (220, 250, 255))]
        out.append((g.line(34, 60, 60, 40, 3, False), (70, 76, 84)))
        return out
    return sign


def _torso(g):
    return g.poly([(30, 14), (70, 14), (90, 30), (84, 56), (74, 52), (74, 90), (26, 90), (26, 52), (16, 56), (10, 30)])


def padded_coat(g):
    coat = _torso(g) | g.rect(26, 60, 74, 96)
    quilting = P.union([g.rect(28, y, 72, y + 2) for y in (34, 48, 62, 76)])
    return [(coat, (132, 118, 86)), (quilting & coat, (96, 84, 60)), (g.poly([(40, 14), (50, 30), (60, 14)]),
                                                                         (86, 74, 52)),
            (g.rect(49, 30, 51, 96), (86, 74, 52))]


def scale_vest(g):
    vest = g.poly([(34, 12), (66, 12), (78, 30), (78, 90), (22, 90), (22, 30)]) - g.poly([(42, 12), (50, 30), (58, 12)])
    scales = P.union([g.disc(x + (y // 12 % 2) * 6, y, 6) for y in range(34, 90, 12) for x in range(26, 80, 12)])
    return [(vest, (110, 80, 52)), (scales & vest, (170, 178, 188)),
            (P.union([g.ring(x + (y // 12 % 2) * 6, y, 6, 5) for y in range(34, 90, 12) for x in range(26, 80, 12)])
             & vest, (90, 96, 106))]


def hazard_suit(g):
    body = _torso(g) | g.rect(26, 60, 74, 96)
    return [(body, (214, 170, 40)), (g.rect(26, 58, 74, 64), (60, 60, 60)), (g.disc(50, 20, 18), (214, 170, 40)),
            (g.ellipse(50, 22, 12, 9), (70, 110, 130)), (g.disc(32, 34, 7) | g.disc(68, 34, 7), (60, 64, 70)),
            (g.ellipse(46, 20, 4, 3), (200, 230, 240))]


def exoframe(g):
    plates = (g.rounded(28, 16, 72, 52, 6) | g.rounded(30, 56, 70, 74, 4) | g.rounded(10, 18, 28, 40, 5)
              | g.rounded(72, 18, 90, 40, 5))
    struts = (g.rect(32, 74, 40, 96) | g.rect(60, 74, 68, 96) | g.line(18, 40, 22, 70, 6) | g.line(82, 40, 78, 70, 6))
    return [(struts, DARK_METAL), (plates, (104, 120, 96)), (g.rect(44, 24, 56, 44), (130, 230, 200)),
            (g.rect(30, 53, 70, 55), OUTLINE)]


def hide(g):
    pelt = g.poly([(20, 14), (40, 22), (60, 18), (80, 10), (76, 34), (92, 52), (76, 66), (84, 92), (60, 80),
                   (40, 86), (18, 94), (24, 66), (8, 48), (24, 34)])
    return [(pelt, (150, 104, 120)), (S.stroke(g, [(30, 40), (50, 50), (70, 38)], 4) | S.stroke(g, [(32, 70), (50, 62),
                                                                                                 (68, 72)], 4),
                                      (110, 70, 90))]


def carapace(g):
    shell = g.ellipse(50, 54, 40, 38)
    ribs = P.union([S.arc(g, 50, 110, r, r - 4, -150, -30) for r in (50, 64, 78)]) & shell
    return [(shell, (110, 70, 120)), (g.ellipse(44, 40, 24, 18) & shell, (140, 96, 150)), (ribs, (70, 40, 80))]


def scrap(g):
    return [(g.poly([(10, 70), (56, 54), (66, 80), (20, 94)]), (120, 100, 90)),
            (g.line(20, 40, 84, 28, 10), METAL), (g.ring(20, 40, 8, 3), METAL),
            (S.gear(g, (170, 120, 80))[0][0] & g.disc(50, 50, 40), (150, 96, 60))]


def fuel_cell(g):
    return [(g.rounded(28, 14, 72, 90, 8), (70, 76, 86)), (g.rect(42, 6, 58, 16), METAL),
            (g.rounded(34, 26, 66, 82, 4), (40, 44, 50)), (g.rounded(36, 46, 64, 80, 3), (110, 230, 140)),
            (S.stroke(g, [(54, 30), (44, 56), (56, 54), (46, 78)], 5), (250, 240, 150))]


def filters(g):
    return [(g.ellipse(50, 28, 30, 12) | g.rect(20, 28, 80, 78) | g.ellipse(50, 78, 30, 12), (60, 66, 60)),
            (g.ellipse(50, 28, 30, 12), (96, 104, 96)), (g.ellipse(50, 28, 20, 7), (30, 32, 30)),
            (P.union([g.rect(24, y, 76, y + 3) for y in (44, 56, 68)]), (90, 98, 88))]


def scope_kit(g):
    tube = g.line(14, 70, 70, 26, 14)
    return [(tube, (46, 50, 58)), (g.disc(74, 24, 14), (46, 50, 58)), (g.disc(74, 24, 10), (110, 190, 240)),
            (g.disc(70, 20, 3), (240, 250, 255)), (g.rect(30, 60, 40, 80) | g.rect(46, 48, 56, 68), METAL),
            (g.disc(22, 86, 8), (120, 190, 230))]


GOODS = {
    "pipegun": _gun(84, crude=True), "carbine": _gun(), "shotgun": _gun(80, double=True),
    "longrifle": _gun(98, scope=True), "railcaster": _gun(96, coils=True), "claws": S.claws, "spines": S.spines,
    "paddedcoat": padded_coat, "scalevest": scale_vest, "hazardsuit": hazard_suit, "exoframe": exoframe,
    "hide": hide, "carapace": carapace, "scrap": scrap, "fuelcell": fuel_cell, "filters": filters,
    "scopekit": scope_kit,
}
RESOURCES = {name.casefold(): sign for name, sign in S.RESOURCES.items()}
CATEGORIES = {"weapon": ((70, 80, 96), _gun()), "armor": ((84, 96, 64), padded_coat), "resource": ((110, 86, 52), None),
              "system": ((60, 64, 80), None), "other": ((100, 78, 60), S.crate)}


def category_of(ini):
    """The good's category: its "Category" for weapons and armour, else its "Type"."""
    kind = (ini.get("Category") or ini.get("Type") or "other").casefold()
    return kind if kind in CATEGORIES else "other"


def goods_icon(stem, category, level, side=100):
    colour, fallback = CATEGORIES[category]
    sign = GOODS.get(stem) or RESOURCES.get(stem) or fallback
    if sign is None:
        sign = S.letter(stem)
    d = digest(stem)
    g = emblems.Grid(side)
    u = P.UNIT
    pic = P.Picture(side, side)
    pic.rows(0, side, lambda y: P.mix(P.mix(colour, (255, 255, 255), 2 + d[0] % 2, 9),
                                      P.mix(colour, (0, 0, 0), 5, 8), y, side - 1))
    pic.fill(g.disc(50, 52, 38), P.rgba(P.mix(colour, (255, 255, 255), 1, 2), 50))
    inner = side * 76 // 100
    offset = (side - inner) * u // 2
    layers = [(P.shifted(shape, offset, offset + 2 * u), c) for shape, c in sign(emblems.Grid(inner))]
    whole = P.union([shape for shape, c in layers if P.rgba(c)[3] == 255])
    ring = P.union([P.shifted(whole, dx * u, dy * u) for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))])
    pic.fill(ring, P.rgba(OUTLINE, 200))
    pic.fill(P.shifted(whole, 2 * u, 3 * u), (0, 0, 0, 90))
    for shape, c in layers:
        pic.fill(shape, c)
    for i in range(level):
        x = 12 + 9 * i
        pic.fill(g.poly([(x, 84), (x + 6, 90), (x, 96), (x - 6, 90)]), OUTLINE)
        pic.fill(g.poly([(x, 86), (x + 4, 90), (x, 94), (x - 4, 90)]), GOLD)
    return pic.png()

