"""The buildings' pictures, 100 x 100: each building standing on a strip of ground under an
evening sky, drawn by its name; a building this table lacks gets a house with the first
letter of its name over the door. Integer arithmetic only."""

from . import badges, emblems, paint as P, signs as S
from .signs import GOLD, OUTLINE, RED, STEEL_LIGHT, WOOD, WOOD_DARK

CONCRETE, CONCRETE_DARK = (150, 150, 142), (96, 96, 92)
GLASS = (150, 210, 230)


def barracks(g):
    hut = g.rect(10, 52, 90, 86)
    roof = g.poly([(6, 54), (20, 40), (80, 40), (94, 54)])
    windows = P.union([g.rect(x, 60, x + 10, 70) for x in (16, 66)])
    return [(hut, (120, 128, 96)), (roof, (80, 88, 64)), (windows, (250, 220, 130)),
            (g.rect(44, 62, 56, 86), WOOD_DARK), (g.rect(48, 14, 51, 40), STEEL_LIGHT),
            (g.poly([(51, 14), (70, 20), (51, 26)]), RED)]


def bunker(g):
    dome = g.ellipse(50, 78, 42, 36) & g.rect(0, 0, 100, 80)
    return [(dome, CONCRETE), (g.ellipse(44, 60, 26, 14) & dome, (176, 176, 168)),
            (g.rounded(28, 56, 72, 64, 3), OUTLINE), (g.rect(8, 76, 92, 84), (110, 100, 70))]


def hydrofarm(g):
    house = g.ellipse(50, 82, 40, 46) & g.rect(0, 0, 100, 84)
    ribs = P.union([g.rect(x, 36, x + 2, 84) for x in (30, 49, 68)]) & house
    plants = P.union([g.ellipse(x, 72, 7, 10) for x in (24, 40, 58, 76)])
    return [(house, GLASS + (200,)), (plants & house, (76, 170, 80)), (ribs, (200, 214, 220))]


def lab(g):
    body = g.rect(12, 44, 88, 86)
    return [(body, (214, 216, 220)), (g.rect(12, 40, 88, 48), (120, 130, 150)),
            (g.rect(20, 56, 40, 72), GLASS), (g.rect(52, 60, 66, 86), (110, 116, 126))] + [
        (P.shifted(shape, g(44), g(-4)), c) for shape, c in badges.flask(emblems.Grid(g.side * 40 // 100))]


def medbay(g):
    tent = g.poly([(6, 86), (26, 40), (74, 40), (94, 86)])
    return [(tent, (226, 228, 224)), (g.poly([(40, 86), (50, 58), (60, 86)]), (150, 150, 146)),
            (g.rect(44, 44, 56, 72) | g.rect(36, 52, 64, 64), RED)]


def radar(g):
    dish = S.arc(g, 44, 30, 32, 24, 20, 200)
    return [(g.poly([(42, 50), (58, 50), (68, 86), (32, 86)]), CONCRETE_DARK), (g.line(50, 54, 60, 30, 5), STEEL_LIGHT),
            (dish, (200, 206, 214)), (g.line(34, 38, 60, 24, 3), STEEL_LIGHT), (g.disc(62, 22, 4), RED)]


def press(g):
    frame = g.rect(16, 14, 26, 86) | g.rect(74, 14, 84, 86) | g.rect(16, 14, 84, 24)
    ram = g.rect(30, 24, 70, 48) | g.rect(46, 24, 54, 30)
    return [(frame, (120, 110, 100)), (ram, (176, 120, 60)), (g.rect(32, 62, 68, 86), (130, 120, 110)),
            (S.stroke(g, [(34, 70), (44, 66), (54, 74), (66, 68)], 3), (90, 84, 76))]


def shrine(g):
    steps = g.rect(14, 74, 86, 86) | g.rect(24, 62, 76, 74) | g.rect(34, 50, 66, 62)
    return [(steps, (232, 230, 224)), (g.rect(14, 74, 86, 76) | g.rect(24, 62, 76, 64), (190, 190, 186))] + [
        (P.shifted(shape, g(30), g(4)), c) for shape, c in S.flame(emblems.Grid(g.side * 40 // 100))]


def beacon(g):
    rays = P.union([g.poly([(50, 22), (8 + 42 * k, 4), (18 + 42 * k, 4)]) for k in range(3)])
    return [(rays, (255, 236, 140, 110)), (g.rect(46, 30, 54, 86) | g.poly([(36, 86), (50, 60), (64, 86)]),
                                           (110, 116, 126)),
            (g.rounded(40, 16, 60, 32, 4), (60, 64, 72)), (g.disc(50, 24, 6), (255, 236, 140))]


def tradepost(g):
    awning = g.poly([(8, 44), (92, 44), (84, 30), (16, 30)])
    stripes = P.union([g.poly([(16 + 14 * k, 30), (23 + 14 * k, 30), (22 + 14 * k, 44), (12 + 14 * k, 44)])
                       for k in range(0, 6, 2)])
    return [(g.rect(14, 44, 18, 86) | g.rect(82, 44, 86, 86), WOOD_DARK), (g.rect(10, 64, 90, 86), WOOD),
            (awning, (240, 232, 220)), (stripes & awning, (200, 60, 50)),
            (g.disc(34, 60, 6) | g.disc(50, 58, 7) | g.disc(66, 60, 6), (230, 150, 60))]


def watchtower(g):
    legs = g.line(30, 86, 38, 40, 5) | g.line(70, 86, 62, 40, 5) | g.line(32, 76, 66, 54, 3) | g.line(68, 76, 34, 54, 3)
    hut = g.rect(30, 24, 70, 42)
    roof = g.poly([(24, 26), (50, 8), (76, 26)])
    return [(legs, WOOD_DARK), (hut, WOOD), (g.rect(38, 28, 62, 36), OUTLINE), (roof, (150, 70, 50))]


def workshop(g):
    walls = g.rect(12, 40, 88, 86)
    roof = g.poly([(12, 40), (30, 24), (30, 40), (50, 24), (50, 40), (70, 24), (70, 40), (88, 24), (88, 40)])
    cog = S.gear(emblems.Grid(g.side * 34 // 100), GOLD)
    return [(walls, (150, 120, 96)), (roof, (110, 86, 70)), (g.rect(20, 60, 36, 86), WOOD_DARK)] + [
        (P.shifted(shape, g(46), g(46)), c) for shape, c in cog]


BUILDINGS = {
    "barracks": barracks, "bunker": bunker, "hydrofarm": hydrofarm, "lab": lab, "medbay": medbay,
    "oldradar": radar, "radiomast": badges.mast, "scrappress": press, "shrine": shrine,
    "signalbeacon": beacon, "tradepost": tradepost, "watchtower": watchtower, "workshop": workshop,
}


def _house_with(name):
    def sign(g):
        first = S.letter(name, GOLD)(emblems.Grid(g.side * 30 // 100))
        return S.house(g)[:1] + S.house(g)[2:3] + [(P.shifted(shape, g(35), g(52)), c) for shape, c in first]
    return sign


def building_picture(stem, side=100):
    sign = BUILDINGS.get(stem) or _house_with(stem)
    g = emblems.Grid(side)
    u = P.UNIT
    pic = P.Picture(side, side)
    pic.rows(0, side, lambda y: P.mix((62, 78, 110), (214, 150, 110), y, side - 1))
    pic.fill(g.rect(0, 80, 100, 100), (70, 88, 56))
    pic.fill(g.rect(0, 80, 100, 82), (96, 116, 70))
    inner = side * 84 // 100
    offset = (side - inner) * u // 2
    layers = [(P.shifted(shape, offset, offset - 2 * u), c) for shape, c in sign(emblems.Grid(inner))]
    whole = P.union([shape for shape, c in layers if P.rgba(c)[3] == 255])
    pic.fill(P.shifted(whole, 2 * u, u), (0, 0, 0, 80))
    for shape, c in layers:
        pic.fill(shape, c)
    return pic.png()
