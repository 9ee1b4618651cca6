"""The fraction screens' badges: the upgrades' icons, each a sign of what its kind of upgrade
improves on a ground of its field's colour with one pip for each step of its chain, and the
ideologies' medallions. Drawn from the data files that name them (the upgrade's "Type" and
"Need", the ideology's name), so a new upgrade or ideology gets a fitting picture.
Integer arithmetic only."""


from . import emblems, paint as P, signs as S
from .pictures import digest
from .signs import GOLD, OUTLINE, PAPER, RED, STEEL_LIGHT, WOOD, WOOD_DARK



# ---- the upgrades' signs, on the 100-unit grid, inside the grid frame's edge ----

def mast(g):
    legs = g.line(50, 24, 30, 86, 6) | g.line(50, 24, 70, 86, 6)
    rungs = g.rect(40, 50, 60, 54) | g.rect(35, 68, 65, 72)
    waves = P.union([S.arc(g, 50, 24, r, r - 6, a, a + 70) for r in (20, 32) for a in (-215, -35)])
    return [(legs | rungs, STEEL_LIGHT), (g.disc(50, 24, 7), RED), (waves, (150, 210, 250))]


def logistics(g):
    arrows = (S.arc(g, 50, 52, 36, 28, -160, -20) | g.poly([(78, 30), (92, 52), (70, 50)])
              | S.arc(g, 50, 52, 36, 28, 20, 160) | g.poly([(22, 74), (8, 52), (30, 54)]))
    return S.crate(g, 32, 36, 68, 70) + [(arrows, (120, 210, 120))]


def manifesto(g):
    cover = g.rounded(22, 16, 78, 86, 4)
    pages = g.rect(26, 80, 76, 88)
    return [(pages, PAPER), (cover, (170, 40, 40)), (g.rect(22, 16, 30, 86), (120, 26, 26)),
            (S.star(g, 54, 46, 18, 7), GOLD)]


def target(g):
    rings = [(g.disc(50, 50, 36), (236, 232, 220)), (g.disc(50, 50, 28), RED), (g.disc(50, 50, 20), (236, 232, 220)),
             (g.disc(50, 50, 11), RED)]
    arrow = g.line(50, 50, 84, 16, 5, False) | g.poly([(84, 16), (92, 8), (94, 20)]) | g.poly([(84, 16), (80, 4), (92, 8)])
    return rings + [(arrow, WOOD_DARK)]


def megaphone(g):
    cone = g.poly([(30, 40), (78, 18), (78, 82), (30, 60)])
    return [(g.rounded(14, 38, 34, 62, 4), STEEL_LIGHT), (cone, (226, 120, 60)),
            (g.ellipse(78, 50, 7, 32), (250, 214, 160)), (g.line(36, 60, 42, 80, 8), STEEL_LIGHT)]


def binoculars(g):
    tubes = g.rounded(14, 30, 46, 86, 8) | g.rounded(54, 30, 86, 86, 8)
    return [(g.rounded(22, 18, 40, 34, 4) | g.rounded(60, 18, 78, 34, 4) | g.rect(40, 40, 60, 56), (60, 64, 72)),
            (tubes, (90, 96, 106)), (g.disc(30, 72, 10) | g.disc(70, 72, 10), (120, 190, 240)),
            (g.disc(27, 69, 3) | g.disc(67, 69, 3), (240, 250, 255))]


def radio(g):
    body = g.rounded(26, 30, 74, 90, 7)
    grille = P.union([g.rect(34, y, 66, y + 4) for y in (40, 48, 56)])
    return [(g.rect(60, 6, 68, 32), OUTLINE), (body, (84, 96, 64)), (grille, (40, 46, 34)),
            (g.rounded(34, 66, 66, 82, 3), (150, 220, 140)), (g.disc(64, 10, 5), RED)]


def anomaly_map(g):
    return S.folded_map(g)[:2] + S.crystal(g, (120, 240, 210), 54, 26, 80, 16)


def fang(g):
    cord = g.line(16, 10, 44, 42, 5) | g.line(84, 10, 56, 42, 5)
    tooth = g.poly([(34, 40), (66, 40), (62, 60), (50, 94), (40, 60)])
    return [(cord, WOOD), (g.disc(50, 42, 9), WOOD_DARK), (tooth, (240, 232, 204)),
            (g.poly([(50, 44), (64, 44), (61, 60), (50, 90)]), (206, 196, 164))]


def wanted(g):
    sheet = g.rect(18, 14, 74, 84)
    return [(sheet, PAPER), (S.person(g, 46, 24) & g.rect(0, 0, 100, 70), (110, 92, 70)),
            (g.rect(26, 72, 66, 76), (110, 92, 70)), (g.disc(46, 16, 4), RED),
            (g.disc(72, 72, 18), (150, 110, 30)), (g.disc(72, 72, 14), GOLD), (g.rect(68, 62, 76, 82), (176, 132, 44))]


def road(g):
    strip = g.poly([(40, 18), (60, 18), (92, 88), (8, 88)])
    dashes = P.union([g.poly([(49, y0), (51, y0), (50 + w, y1), (50 - w, y1)])
                      for y0, y1, w in ((22, 32, 2), (40, 54, 3), (62, 82, 4))])
    return [(g.rect(8, 16, 92, 20), (110, 160, 90)), (strip, (96, 100, 108)), (dashes, (250, 214, 90))]


def tools(g):
    hammer = g.line(24, 80, 64, 40, 9)
    head = g.poly([(56, 22), (72, 38), (80, 30), (64, 14)])
    wrench = (g.line(76, 80, 36, 40, 9) | (g.disc(30, 32, 15) - g.poly([(30, 32), (6, 20), (16, 10)]))
              ) - g.disc(30, 32, 6)
    return [(wrench, STEEL_LIGHT), (hammer, WOOD), (head, (110, 116, 126))]


def rifle(g):
    stock = g.poly([(4, 74), (30, 56), (42, 70), (16, 92)])
    action = g.poly([(30, 56), (60, 32), (70, 44), (42, 70)])
    barrel = g.line(62, 38, 94, 10, 7, False)
    mag = g.poly([(46, 58), (56, 50), (66, 66), (58, 72)])
    return [(barrel | action | mag, (150, 158, 170)), (stock, (160, 110, 60)),
            (g.line(34, 60, 64, 36, 3, False), (90, 96, 106))]


# Each kind of upgrade: its sign and its field (the ground's colour).
FIELDS = {"command": (112, 76, 156), "recruits": (58, 130, 80), "intelligence": (46, 98, 160),
          "war": (150, 58, 48), "economy": (150, 112, 40)}
UPGRADES = {
    "UpCRCountLimit": (mast, "command"), "UpCRCountComming": (logistics, "command"),
    "IdeologyChangeBonus": (manifesto, "command"),
    "UpRecruitsCountLimit": (target, "recruits"), "UpRecruitsCountComming": (megaphone, "recruits"),
    "UpChanceCountForReconnaissance": (binoculars, "intelligence"),
    "DownCountCRForReconnaissance": (radio, "intelligence"),
    "UpChanceSearchArtsCount": (anomaly_map, "intelligence"),
    "UpPartCountAfterKillMuntant": (fang, "war"), "UpCashCountAfterKillDrifter": (wanted, "war"),
    "DownCountCRForKillMutants": (S.flame, "war"), "DownCountCRForMoveAndBattle": (road, "war"),
    "RearmBonus": (rifle, "war"), "ImprovementProductivityWorkshop": (tools, "economy"),
}


def upgrade_icon(kind, level, name, side=100):
    """The icon of an upgrade of the given type, `level` steps down its chain of needs; the
    name shifts the ground's light a little, so two upgrades of one kind still differ."""
    sign, field = UPGRADES.get(kind, (None, "economy"))
    if sign is None:
        sign = S.letter(name)
    colour = FIELDS[field]
    d = digest(name)
    g = emblems.Grid(side)
    u = P.UNIT
    pic = P.Picture(side, side)
    light = P.mix(colour, (255, 255, 255), 2 + d[0] % 3, 8)
    dark = P.mix(colour, (0, 0, 0), 5 + d[1] % 2, 8)
    pic.rows(0, side, lambda y: P.mix(light, dark, y, side - 1))
    pic.fill(g.disc(50, 48, 40), P.rgba(P.mix(colour, (255, 255, 255), 1, 2), 60))
    inner = side * 74 // 100
    offset = (side - inner) * u // 2
    layers = [(P.shifted(shape, offset, offset + u), colour) for shape, colour in sign(emblems.Grid(inner))]
    whole = P.union([shape for shape, c in layers if P.rgba(c)[3] == 255])
    pic.fill(P.shifted(whole, 2 * u, 2 * u), (0, 0, 0, 110))
    for shape, c in layers:
        pic.fill(shape, c)
    for i in range(level):  # one pip for each step of the chain, top left inside the frame
        x = 13 + 9 * i
        pip = g.poly([(x, 8), (x + 4, 12), (x, 16), (x - 4, 12)])
        pic.fill(g.poly([(x, 6), (x + 6, 12), (x, 18), (x - 6, 12)]), OUTLINE)
        pic.fill(pip, GOLD)
    return pic.png()


# ---- the ideologies' medallions ----

def scales(g):
    post = g.rect(47, 24, 53, 80) | g.rounded(30, 78, 70, 86, 3) | g.disc(50, 22, 6)
    beam = g.rect(18, 30, 82, 35)
    strings = (g.line(22, 34, 12, 60, 3) | g.line(22, 34, 32, 60, 3) | g.line(78, 34, 68, 60, 3)
               | g.line(78, 34, 88, 60, 3))
    pans = (g.ellipse(22, 60, 14, 9) | g.ellipse(78, 60, 14, 9)) & g.rect(0, 60, 100, 100)
    return [(strings, (200, 190, 160)), (post | beam | pans, (236, 212, 140))]


def bird(g):
    """A dove in flight."""
    body = g.ellipse(48, 62, 24, 11) | g.disc(72, 54, 9) | g.poly([(28, 58), (8, 50), (12, 72), (30, 66)])
    near = g.poly([(44, 58), (54, 10), (64, 16), (68, 34), (62, 56)])
    far = g.poly([(36, 58), (18, 22), (30, 24), (46, 40), (50, 56)])
    return [(far, (206, 210, 214)), (body | near, (250, 250, 246)), (g.poly([(79, 51), (90, 55), (79, 58)]),
                                                                        (236, 170, 60)),
            (g.disc(74, 52, 2), OUTLINE)]


def flask(g):
    glass = g.rect(42, 14, 58, 40) | g.poly([(42, 38), (58, 38), (82, 84), (18, 84)])
    liquid = g.poly([(30, 62), (70, 62), (82, 84), (18, 84)])
    bubbles = g.disc(44, 72, 4) | g.disc(56, 66, 3) | g.disc(60, 50, 3) | g.disc(52, 30, 2)
    return [(g.rounded(38, 10, 62, 16, 2) | glass, (220, 236, 240)), (liquid, (90, 230, 180)),
            (bubbles, (240, 255, 250))]


def coins(g):
    out = []
    for k, y in enumerate((76, 64, 52, 40)):
        out += [(g.ellipse(40 + (k % 2) * 4, y + 6, 28, 9), (150, 110, 30)), (g.ellipse(40 + (k % 2) * 4, y, 28, 9), GOLD)]
    out += [(g.ellipse(72, 70, 16, 16), (150, 110, 30)), (g.disc(72, 68, 14), (250, 220, 120))]
    return out


def brazier(g):
    bowl = g.ellipse(50, 58, 34, 22) & g.rect(0, 58, 100, 100)
    fire = [(g.disc(50, 44, 18) | g.poly([(32, 40), (50, 2), (68, 40)]), (232, 100, 40)),
            (g.disc(50, 48, 10) | g.poly([(41, 46), (52, 18), (59, 46)]), (252, 214, 90))]
    return fire + [(g.poly([(36, 78), (64, 78), (70, 92), (30, 92)]), (150, 120, 80)),
                   (bowl | g.rect(16, 54, 84, 60), (200, 170, 110))]


def paw(g):
    toes = g.ellipse(26, 42, 10, 13) | g.ellipse(42, 26, 10, 13) | g.ellipse(58, 26, 10, 13) | g.ellipse(74, 42, 10, 13)
    pad = g.disc(50, 66, 22) | g.ellipse(50, 74, 28, 14)
    return [(toes | pad, (240, 226, 210))]


IDEOLOGIES = {
    "order": (scales, (52, 88, 170)), "freedom": (bird, (60, 150, 90)), "science": (flask, (40, 130, 150)),
    "greed": (coins, (170, 128, 36)), "devotion": (brazier, (120, 70, 150)), "instinct": (paw, (160, 60, 44)),
}


def ideology_medallion(name, side=200):
    """A round medallion in the ideology's colour with its sign, a gold rim and a clear ground."""
    sign, colour = IDEOLOGIES.get(name.casefold(), (None, None))
    if sign is None:
        sign, colour = S.letter(name), emblems.fraction_colour(name)
    g = emblems.Grid(side)
    u = P.UNIT
    pic = P.Picture(side, side)
    pic.fill(g.disc(50, 50, 49), P.rgba(OUTLINE, 230))
    pic.fill(g.disc(50, 50, 47), P.Gradient((255, 232, 160), (150, 110, 40), 2 * side, True))
    pic.fill(g.disc(50, 50, 41), OUTLINE)
    light, dark = P.mix(colour, (255, 255, 255), 1, 3), P.mix(colour, (0, 0, 0), 1, 2)
    pic.fill(g.disc(50, 50, 40), P.Gradient(light, dark, side - 1))
    pic.fill(g.disc(50, 50, 40) & g.poly([(0, 0), (100, 0), (0, 100)]), (255, 255, 255, 24))
    inner = side * 58 // 100
    offset = (side - inner) * u // 2
    layers = [(P.shifted(shape, offset, offset), c) for shape, c in sign(emblems.Grid(inner))]
    whole = P.union([shape for shape, c in layers if P.rgba(c)[3] == 255])
    pic.fill(P.shifted(whole, 3 * u, 3 * u), (0, 0, 0, 110))
    for shape, c in layers:
        pic.fill(shape, c)
    return pic.png()


# ---- the doctrines' badges: a shield in the colour of the branch's ideology with its sign ----

BRANCHES = ("order", "freedom", "science", "greed", "devotion")


def _grey(colour):
    v = (colour[0] * 30 + colour[1] * 59 + colour[2] * 11) // 100
    return P.mix((v, v, v), (46, 50, 58), 2, 5) + tuple(colour[3:])


def rule_badge(number, available, chosen, side=100):
    """Doctrine `number` (1..20): branch (number - 1) % 5 + 1, level (number - 1) // 5 + 1,
    one bar a level under the sign. Greyed with a padlock while it cannot be chosen; framed in
    gold with a check mark once adopted."""
    level, branch = (number - 1) // 5 + 1, (number - 1) % 5
    sign, colour = IDEOLOGIES[BRANCHES[branch]]
    tone = (lambda c: c) if available else _grey
    g = emblems.Grid(side)
    u = P.UNIT
    pic = P.Picture(side, side)
    pic.fill(P.rect(0, 0, side * u, side * u), (22, 26, 32))
    shield = [(18, 10), (82, 10), (82, 56), (78, 70), (66, 82), (50, 92), (34, 82), (22, 70), (18, 56)]
    pic.fill(g.poly(shield), OUTLINE)
    pic.fill(g.poly([(x + (50 - x) // 12, y + (52 - y) // 12) for x, y in shield]),
             P.Gradient(tone(P.mix(colour, (255, 255, 255), 1, 3)), tone(P.mix(colour, (0, 0, 0), 1, 3)), side - 1))
    inner = side * 52 // 100
    offset = (side - inner) * u // 2
    layers = [(P.shifted(shape, offset, offset - side * u * 15 // 100), tone(c))
              for shape, c in sign(emblems.Grid(inner))]
    for shape, c in layers:
        pic.fill(shape, c)
    for i in range(level):
        pic.fill(g.rounded(36, 63 + 5 * i, 64, 66 + 5 * i, 1), tone((246, 240, 224)))
    if not available:
        pic.fill(g.rounded(68, 70, 90, 90, 3), OUTLINE)
        pic.fill(g.rounded(70, 72, 88, 88, 2), (150, 156, 166))
        pic.fill(g.ring(79, 70, 7, 4) & g.rect(0, 0, 100, 72), (150, 156, 166))
        pic.fill(g.disc(79, 79, 3), OUTLINE)
    if chosen:
        edge = side * u
        pic.fill(P.frame(0, 0, edge, edge, 5 * u), GOLD if available else (150, 130, 70))
        check = S.stroke(g, [(14, 80), (22, 88), (36, 70)], 7)
        pic.fill(g.disc(24, 80, 15), OUTLINE)
        pic.fill(check, (90, 210, 100))
    else:
        pic.fill(P.frame(0, 0, side * u, side * u, 2 * u), (90, 98, 110))
    return pic.png()
