"""Portraits of the advisors, the leaders and the tutorial's guide, and the frame the screens
lay over them. A face is put together from its name: skin, hair, eyes and beard from the
identifier's digest, the clothes in its fraction's colour, and what the person wears from
the words of their English name ("Marshal" a peaked cap, "Scout" goggles, "Old" grey hair).
The Brood's are no people. Integer arithmetic only."""


from . import emblems, paint as P
from .pictures import digest
from .signs import GOLD, OUTLINE, RED

SIDE = 200

SKINS = ((244, 210, 178), (226, 182, 142), (200, 148, 106), (156, 106, 74), (112, 76, 52))
HAIRS = ((44, 34, 28), (88, 58, 34), (150, 98, 52), (210, 174, 104), (124, 46, 32), (60, 52, 48))
GREY_HAIR = (190, 188, 184)
IRISES = ((70, 110, 160), (90, 70, 40), (70, 120, 80), (60, 60, 66))

# What a word of the name puts on the person.
PROPS = {
    "marshal": {"cap", "epaulettes"}, "quartermaster": {"beret"}, "signal": {"headset"}, "officer": {"beret"},
    "scout": {"goggles"}, "gunsmith": {"goggles", "beard"}, "archivist": {"glasses"}, "doctor": {"glasses"},
    "broker": {"glasses"}, "counsel": {"glasses", "tie"}, "medic": {"cross"}, "old": {"grey", "wrinkles"},
    "mother": {"grey", "hood"}, "deacon": {"hood"}, "cantor": {"hood"}, "whisper": {"hood", "shadow"},
    "ferryman": {"hat", "beard"}, "fence": {"flatcap"}, "knife": {"scar"}, "granary": {"scarf"},
    "keeper": {"scarf"}, "hive": {"brood"}, "blackmarket": {"hood", "mask"}, "pell": {"hat", "beard"},
    "foreman": {"helmet", "beard"}, "surveyor": {"goggles"},
}

# What each fraction's troops and spies wear, by rank 1..4; the Brood's are no people.
TROOP_GEAR = {
    "wardens": ({"beret"}, {"helmet"}, {"helmet", "scar"}, {"cap", "epaulettes"}),
    "drifters": ({"scarf"}, {"goggles"}, {"goggles", "beard"}, {"hood"}),
    "lantern": ({"glasses"}, {"goggles"}, {"helmet", "glasses"}, {"helmet", "epaulettes"}),
    "ashen": ({"mask"}, {"mask", "flatcap"}, {"mask", "helmet"}, {"helmet", "scar", "epaulettes"}),
    "riverfolk": ({"hat"}, {"scarf"}, {"hat", "beard"}, {"hood", "grey"}),
    "syndicate": ({"flatcap"}, {"helmet"}, {"helmet", "goggles"}, {"beret", "epaulettes"}),
    "saltbrothers": ({"hood"}, {"hood", "mask"}, {"hood", "scar"}, {"hood", "grey"}),
    "quarry": ({"flatcap"}, {"goggles", "scarf"}, {"helmet", "beard"}, {"helmet", "goggles", "scar"}),
}
SPY_GEAR = ({"flatcap", "mask"}, {"hood", "mask"}, {"goggles", "mask"}, {"hood", "shadow"})


def trader_gear(fraction):
    """A fraction's trader: a broad hat, or the fraction's own hood or nature."""
    gear = gear_of(fraction, 1)
    return gear if gear & {"brood", "hood"} else {"hat"} | (gear & {"glasses", "mask"})


def gear_of(fraction, rank, spy=False):
    fraction = fraction.casefold()
    if fraction in ("mutants", "brood"):
        return {"brood"}
    if spy:
        return SPY_GEAR[rank - 1]
    return TROOP_GEAR.get(fraction, ({"beret"}, {"helmet"}, {"helmet"}, {"helmet", "epaulettes"}))[rank - 1]


def props_of(name):
    out = set()
    for word in name.casefold().replace("-", " ").split():
        out |= PROPS.get(word, set())
    return out



def _shaded(pic, shape, colour, side):
    """A shape lit from above: lighter at the top, darker at the bottom."""
    light, dark = P.mix(colour, (255, 255, 255), 1, 6), P.mix(colour, (0, 0, 0), 1, 4)
    pic.fill(shape, P.Gradient(light, dark, side))


def portrait(key, name, colour, alarmed=False, side=SIDE, extra=(), rank=1):
    """key: the identifier (its digest picks the face); name: the English name (its words pick
    what the person wears, along with `extra`); colour: the fraction's; rank 1..4 makes a thing
    of the Brood bigger."""
    d = digest(key)
    props = props_of(name) | set(extra)
    g = emblems.Grid(side)
    pic = P.Picture(side, side)
    ground_top, ground_bottom = P.mix(colour, (20, 22, 28), 3, 5), P.mix(colour, (6, 7, 9), 5, 6)
    pic.rows(0, side, lambda y: P.mix(ground_top, ground_bottom, y, side - 1))
    pic.fill(g.disc(50, 44, 40), P.rgba(P.mix(colour, (255, 255, 255), 1, 2), 40))
    if "brood" in props:
        _brood(pic, g, colour, side, alarmed, rank, d)
        return pic.png()
    skin = SKINS[d[0] % len(SKINS)]
    hair = GREY_HAIR if "grey" in props else HAIRS[d[1] % len(HAIRS)]
    style = d[2] % 4
    cloth = P.mix(colour, (30, 30, 34), 1, 3)

    # clothes: shoulders, collar, and what is worn on them
    shoulders = g.ellipse(50, 104, 46, 32)
    _shaded(pic, shoulders, cloth, side)
    pic.fill(g.poly([(38, 72), (50, 92), (62, 72)]), P.mix(skin, (0, 0, 0), 1, 5))
    pic.fill(g.poly([(34, 74), (50, 100), (40, 100), (28, 78)]) | g.poly([(66, 74), (50, 100), (60, 100), (72, 78)]),
             P.mix(cloth, (255, 255, 255), 1, 4))
    if "tie" in props:
        pic.fill(g.poly([(48, 80), (52, 80), (55, 100), (45, 100)]), RED)
    if "epaulettes" in props:
        pic.fill(g.rounded(10, 76, 30, 82, 2) | g.rounded(70, 76, 90, 82, 2), GOLD)
    if "cross" in props:
        pic.fill(g.disc(78, 88, 7), (240, 240, 240))
        pic.fill(g.rect(76, 83, 80, 93) | g.rect(73, 86, 83, 90), RED)
    if "scarf" in props or "hood" in props:
        cowl = colour if "scarf" in props else P.mix(colour, (0, 0, 0), 1, 2)
        _shaded(pic, g.ellipse(50, 76, 30, 10), cowl, side)

    # long hair and hoods fall behind the head
    if "hood" in props:
        _shaded(pic, g.ellipse(50, 44, 29, 34) | g.rect(21, 44, 79, 78), P.mix(colour, (0, 0, 0), 2, 5), side)
    elif style == 1 and not props & {"cap", "hat", "flatcap", "beret", "scarf"}:
        pic.fill(g.rounded(29, 24, 71, 74, 12), P.mix(hair, (0, 0, 0), 1, 5))

    # neck, ears, face
    pic.fill(g.rect(42, 58, 58, 78), P.mix(skin, (0, 0, 0), 1, 6))
    if "hood" not in props:
        pic.fill(g.ellipse(31, 46, 4, 6) | g.ellipse(69, 46, 4, 6), P.mix(skin, (0, 0, 0), 1, 8))
    face = g.ellipse(50, 44, 19, 23)
    _shaded(pic, face, skin, side)
    if "shadow" in props:
        pic.fill(face, (10, 10, 14, 210))
        pic.fill(g.ellipse(43, 46, 3, 2) | g.ellipse(57, 46, 3, 2), (150, 240, 200))
        _hood_front(pic, g, colour, side)
        return pic.png()

    # hair on the head (under a hat, only what shows below it)
    if "scarf" in props:
        _shaded(pic, (g.ellipse(50, 40, 23, 26) & g.rect(0, 10, 100, 42)) | g.poly([(27, 40), (31, 62), (36, 40)])
                | g.poly([(73, 40), (69, 62), (64, 40)]), colour, side)
    elif "hood" not in props:
        top = g.ellipse(50, 36, 21, 17) & g.rect(0, 0, 100, 38)
        if style == 2 and "cap" not in props:  # cropped close: the crown only
            top = g.ellipse(50, 34, 19, 13) & g.rect(0, 0, 100, 30)
        sides = g.rect(29, 30, 34, 46) | g.rect(66, 30, 71, 46)
        if style == 3:
            top = top | g.disc(50, 16, 8)
        _shaded(pic, top | sides, hair, side)
        if "grey" in props or style == 0:
            pic.fill(g.poly([(36, 28), (50, 22), (62, 30), (48, 32)]), P.mix(hair, (255, 255, 255), 1, 5))
    else:
        _hood_front(pic, g, colour, side)

    # the face's features
    brow_lift = 4 if alarmed else 0
    iris = IRISES[d[3] % len(IRISES)]
    for x in (42, 58):
        pic.fill(g.ellipse(x, 46, 5, 3 + (1 if alarmed else 0)), (250, 248, 244))
        pic.fill(g.disc(x, 46, 2), iris)
        pic.fill(g.disc(x, 46, 1), OUTLINE)
        tilt = -2 if x < 50 else 2
        pic.fill(g.line(x - 5, 40 - brow_lift + (tilt if alarmed else 0), x + 5,
                        40 - brow_lift - (tilt if alarmed else 0), 2), P.mix(hair, (0, 0, 0), 1, 3))
    pic.fill(g.poly([(50, 47), (54, 56), (48, 57)]), P.mix(skin, (0, 0, 0), 1, 5))
    lips = (120, 60, 56)
    if alarmed:
        pic.fill(g.ellipse(50, 61, 4, 4), (60, 24, 24))
    else:
        pic.fill(g.rounded(45, 60, 55, 62, 1), lips)
    if "wrinkles" in props:
        for x in (36, 64):
            pic.fill(g.line(x, 49, x + (3 if x < 50 else -3), 52, 1), P.mix(skin, (0, 0, 0), 1, 4))
        pic.fill(g.rect(43, 34, 57, 35), P.mix(skin, (0, 0, 0), 1, 5))
    if "beard" in props or (d[4] % 4 == 0 and "grey" not in props and "scarf" not in props):
        beard = (g.ellipse(50, 54, 19, 15) & g.rect(0, 54, 100, 100)) - g.ellipse(50, 61, 5, 3)
        _shaded(pic, beard, hair, side)
    if "mask" in props:
        cloth_mask = P.mix(colour, (40, 40, 40), 2, 3)
        _shaded(pic, (face | g.ellipse(50, 60, 22, 14)) & g.rect(0, 51, 100, 76), cloth_mask, side)
        pic.fill(g.line(36, 58, 64, 58, 1) | g.line(40, 65, 60, 65, 1), P.mix(cloth_mask, (0, 0, 0), 1, 3))
    if "scar" in props:
        pic.fill(g.line(53, 36, 63, 54, 2), (176, 90, 84))
    if "glasses" in props:
        pic.fill(g.ring(42, 46, 7, 5) | g.ring(58, 46, 7, 5) | g.rect(48, 45, 52, 47), (40, 40, 44))
    if "goggles" in props:
        strap = g.rect(30, 28, 70, 33)
        pic.fill(strap, (60, 50, 40))
        for x in (42, 58):
            pic.fill(g.disc(x, 30, 7), (70, 70, 76))
            pic.fill(g.disc(x, 30, 5), (120, 190, 220))
    if "headset" in props:
        pic.fill(g.ring(50, 44, 24, 21) & g.rect(0, 0, 100, 44), (40, 42, 48))
        pic.fill(g.rounded(26, 40, 34, 54, 3), (40, 42, 48))
        pic.fill(g.line(30, 52, 42, 62, 2), (40, 42, 48))
        pic.fill(g.disc(43, 62, 2), (40, 42, 48))

    # hats
    if "helmet" in props:
        shell = P.mix(colour, (70, 84, 60), 1, 2)
        _shaded(pic, (g.ellipse(50, 34, 24, 20) & g.rect(0, 0, 100, 34)) | g.ellipse(50, 34, 27, 4), shell, side)
        pic.fill(g.line(30, 36, 34, 58, 2) | g.line(70, 36, 66, 58, 2), (50, 44, 36))
    if "cap" in props:
        crown = g.ellipse(50, 24, 24, 11)
        pic.fill(g.poly([(30, 28), (70, 28), (66, 36), (34, 36)]) | crown, P.mix(colour, (0, 0, 0), 1, 3))
        pic.fill(g.ellipse(50, 35, 18, 4) & g.rect(0, 35, 100, 50), (24, 24, 28))
        pic.fill(g.rect(31, 30, 69, 33), GOLD)
        pic.fill(g.disc(50, 24, 4), GOLD)
    if "beret" in props:
        pic.fill(g.ellipse(46, 26, 24, 10) | g.ellipse(56, 22, 14, 8), P.mix(colour, (0, 0, 0), 1, 4))
        pic.fill(g.disc(60, 27, 3), GOLD)
    if "flatcap" in props:
        pic.fill(g.ellipse(50, 28, 22, 10) | g.poly([(30, 30), (72, 30), (78, 36), (30, 34)]), (96, 88, 76))
    if "hat" in props:
        pic.fill(g.ellipse(50, 30, 36, 6), (90, 70, 48))
        pic.fill(g.rounded(34, 12, 66, 30, 6), (110, 86, 58))
        pic.fill(g.rect(34, 24, 66, 28), (60, 44, 30))
    return pic.png()


def _hood_front(pic, g, colour, side):
    """The rim of a hood round the face."""
    rim = g.ellipse(50, 44, 25, 30) - g.ellipse(50, 46, 19, 24)
    _shaded(pic, rim & g.rect(0, 0, 100, 74), P.mix(colour, (0, 0, 0), 1, 3), side)


BROOD_TINTS = ((120, 140, 90), (150, 110, 90), (100, 120, 140), (140, 140, 110))


def _brood(pic, g, colour, side, alarmed, rank, d):
    """A thing of the Brood: a ridged skull, a cluster of eyes and mandibles, all the more of
    them the higher its rank; its flesh and pocks from the digest d."""
    flesh = P.mix(colour, BROOD_TINTS[d[0] % len(BROOD_TINTS)], 1, 2)
    _shaded(pic, g.ellipse(50, 104, 46, 32), P.mix(flesh, (0, 0, 0), 1, 3), side)
    if rank >= 3:
        horns = g.poly([(30, 30), (12, 6), (36, 22)]) | g.poly([(70, 30), (88, 6), (64, 22)])
        pic.fill(horns, (232, 220, 190))
    _shaded(pic, g.ellipse(50, 46, 24 + 2 * rank, 30), flesh, side)
    for x, y, r in ((38, 26, 6), (50, 20, 7), (62, 26, 6))[:rank]:
        pic.fill(g.disc(x, y, r), P.mix(flesh, (0, 0, 0), 1, 4))
    for x, y, r in ((40, 44, 6), (60, 44, 6), (50, 34, 4), (34, 54, 3), (66, 54, 3))[:rank + 1]:
        pic.fill(g.disc(x, y, r), (250, 220, 80))
        pic.fill(g.ellipse(x, y, 1, r - 1), OUTLINE)
    reach = 8 + 4 * rank
    jaw = (g.poly([(38, 62), (40 - reach, 70 + reach), (44, 70)]) | g.poly([(62, 62), (60 + reach, 70 + reach), (56, 70)]))
    pic.fill(jaw, (232, 220, 190))
    pic.fill(g.ellipse(50, 66, 8, 6 if alarmed else 3), (60, 20, 30))
    for k in range(2 + d[1] % 3):  # pocks
        pic.fill(g.disc(32 + d[2 + k] % 36, 28 + d[6 + k] % 40, 2 + d[10 + k] % 2), P.mix(flesh, (0, 0, 0), 1, 3))


def face_border(side=SIDE, corners=GOLD):
    """The frame laid over a portrait (and, with steel corners, over a zone's picture): dark
    outside, a steel band with diamonds at the corners, clear inside."""
    u = P.UNIT
    pic = P.Picture(side, side)
    edge = side * u
    pic.fill(P.frame(0, 0, edge, edge, 3 * u), OUTLINE)
    pic.fill(P.frame(u, u, edge - u, edge - u, 5 * u), P.Gradient((196, 204, 214), (96, 104, 116), 2 * side, True))
    pic.fill(P.frame(6 * u, 6 * u, edge - 6 * u, edge - 6 * u, u), (0, 0, 0, 140))
    for cx, cy in ((0, 0), (side, 0), (0, side), (side, side)):
        corner = P.polygon([(cx * u, (cy - 14) * u), ((cx + 14) * u, cy * u), (cx * u, (cy + 14) * u),
                            ((cx - 14) * u, cy * u)])
        pic.fill(corner, OUTLINE)
        pic.fill(P.polygon([(cx * u, (cy - 11) * u), ((cx + 11) * u, cy * u), (cx * u, (cy + 11) * u),
                            ((cx - 11) * u, cy * u)]), corners)
    return pic.png()


# The frames the interface file names.
INTERFACE = {
    ("MultiTexture", "FaceBorder"): face_border,
    ("MultiTexture", "ZoneBorder"): lambda: face_border(corners=(196, 204, 214)),
}
