"""The pictures of events, of the end of a game and of achievements, 400 x 250: a sky in the
mood of what happens over a ridge, and a medallion bearing its sign. An event is drawn by its
type (a special event by its name), an ending by its reason and outcome, an achievement by
its kind; the medallion's field takes a tint from the picture's name. Integer arithmetic
only."""


from . import badges, emblems, goods, paint as P, signs as S
from .pictures import digest
from .signs import GOLD, OUTLINE, RED

W, H = 400, 250

# Skies by mood: top, horizon, hills.
MOODS = {
    "good": ((70, 110, 170), (250, 200, 130), (50, 70, 50)),
    "bad": ((40, 18, 24), (190, 70, 50), (30, 20, 22)),
    "neutral": ((30, 40, 80), (150, 130, 150), (30, 34, 48)),
    "psy": ((24, 14, 50), (150, 90, 200), (26, 18, 40)),
}


def _minus(sign):
    return lambda g: sign(g) + [(g.rounded(58, 70, 94, 84, 3), OUTLINE), (g.rounded(61, 73, 91, 81, 2), RED)]


def _plus(sign):
    return lambda g: sign(g) + [(g.rect(68, 58, 84, 96) | g.rect(57, 69, 95, 85), OUTLINE),
                                (g.rect(71, 61, 81, 93) | g.rect(60, 72, 92, 82), (96, 200, 96))]


def _person(g):
    return [(S.person(g, 50, 14), S.INK)]


EVENTS = {
    "AddResources": (_plus(S.crate), "good"), "RemoveResources": (_minus(S.crate), "bad"),
    "Build": (S.house, "good"), "Destroy": (lambda g: S.house(g) + S.flame(emblems.Grid(g.side * 6 // 10)), "bad"),
    "CheckBuilding": (S.house, "neutral"), "Info": (S.scroll, "neutral"),
    "ChangeStatusBrainPsy": (S.brain, "psy"), "ChangeStatusBrainMixer": (S.mixer, "psy"),
    "ChangeIdeology": (badges.manifesto, "neutral"), "ChangeIdeologyPercent": (badges.manifesto, "neutral"),
    "MCMove": (S.footprints, "bad"), "MCAttack": (S.swords, "bad"), "Invasion": (S.claws, "bad"),
    "ChangeAdvisor": (_person, "neutral"), "AvailableAdvisor": (_plus(_person), "good"), "ChangeLeader": (_person, "neutral"),
    "RemoveUnits": (_minus(_person), "bad"), "AddUnits": (S.recruit, "good"), "ChangeZonaOwner": (S.flags, "neutral"),
    "AddMutantsActive": (S.claws, "bad"), "RemoveMutantsActive": (S.claws, "good"), "AddMutants": (_plus(S.claws), "bad"),
    "RemoveMutants": (S.flame, "good"), "AddWeapon": (_plus(goods.GOODS["carbine"]), "good"),
    "RemoveWeapon": (_minus(goods.GOODS["carbine"]), "bad"), "AddArmor": (_plus(goods.scale_vest), "good"),
    "RemoveArmor": (_minus(goods.scale_vest), "bad"), "ChangeStatusUpgrade": (S.wrench_up, "good"),
}
for _kind in ("CheckEqualResources", "CheckNotEqualResources", "CheckGreaterResources",
              "CheckGreaterOrEqualResources", "CheckLessResources", "CheckLessOrEqualResources"):
    EVENTS[_kind] = (S.clipboard, "neutral")
SPECIAL = {
    "brainmixer": (S.mixer, "psy"), "brainmixerstatus": (S.mixer, "psy"), "brainpsy": (S.brain, "psy"),
    "brainpsystatus": (S.brain, "psy"), "burst": (S.artefacts(3), "psy"), "shimmer": (S.artefacts(3), "psy"),
    "ideologyunitsleave": (_minus(_person), "bad"), "maxautosearcharts": (S.artefacts(2), "good"),
    "partautosearcharts": (S.artefacts(1), "good"), "moneysend": (S.money, "good"), "nofood": (_minus(S.food), "bad"),
}



_GROUNDS = {}


def _ground(mood):
    """The sky of the mood over two ridges, drawn once a mood."""
    if mood not in _GROUNDS:
        top, horizon, hills = MOODS[mood]
        d = digest(mood)
        u = P.UNIT
        pic = P.Picture(W, H)
        pic.rows(0, H, lambda y: P.mix(top, horizon, y, H - 1))
        if mood in ("neutral", "psy"):
            for k in range(8):
                pic.fill(P.disc((d[k] * 3 % W) * u, (d[8 + k] % 90) * u, u), (250, 250, 255, 200))
        for layer in range(2):
            points = [(0, H * u)]
            for x in range(0, W + 1, 20):
                rise = (d[(x // 20 + 5 * layer) % 16] % 40) + 30 * layer
                points.append((x * u, (170 + 30 * layer - rise) * u))
            points.append((W * u, H * u))
            pic.fill(P.polygon(points), P.mix(hills, horizon, 1 - layer, 3))
        g = emblems.Grid(H)
        cx = W * u // 2 - g(50)
        for r, alpha in ((46, 40), (42, 50)):
            pic.fill(P.shifted(g.disc(50, 48, r), cx, 0), P.rgba(P.mix(horizon, (255, 255, 255), 1, 2), alpha))
        _GROUNDS[mood] = bytes(pic.pixels)
    return _GROUNDS[mood]


def scene(key, sign, mood, medal=GOLD, field=(64, 72, 88)):
    """The sky of the mood over its ridges, and a medallion with the sign; the key tints the
    medallion's field, so that two pictures of one sign differ."""
    d = digest(key)
    u = P.UNIT
    pic = P.Picture(W, H)
    pic.pixels[:] = _ground(mood)
    g = emblems.Grid(H)
    cx = W * u // 2 - g(50)
    field = P.mix(field, (d[0], d[1], d[2]), 1, 6)
    pic.fill(P.shifted(g.disc(50, 48, 37), cx, 0), OUTLINE)
    pic.fill(P.shifted(g.disc(50, 48, 35), cx, 0), medal)
    pic.fill(P.shifted(g.disc(50, 48, 31), cx, 0), P.Gradient(P.mix(field, (255, 255, 255), 1, 4), field, H))
    inner = H * 50 // 100
    offset = (H - inner) * u // 2
    layers = [(P.shifted(shape, cx + offset, offset - 2 * g(1)), c) for shape, c in sign(emblems.Grid(inner))]
    whole = P.union([shape for shape, c in layers if P.rgba(c)[3] == 255])
    pic.fill(P.shifted(whole, 2 * u, 2 * u), (0, 0, 0, 120))
    for shape, c in layers:
        pic.fill(shape, c)
    return pic.png()


def event_picture(key, kind):
    sign, mood = EVENTS.get(kind) or SPECIAL.get(kind.casefold()) or (S.scroll, "neutral")
    return scene(key, sign, mood)


# What the window of an event that takes no good counts, by the event's "Type", and the small
# picture of it its "TargetResourceImg" names.
COUNTED = {"AddUnits": "troops", "RemoveUnits": "troops", "MCAttack": "troops", "AddMutants": "mutants",
           "RemoveMutants": "mutants", "AddMutantsActive": "activity", "RemoveMutantsActive": "activity",
           "ChangeIdeologyPercent": "ideology"}
_COUNT_SIGNS = {"troops": (lambda g: [(S.person(g, 62, 12), (150, 158, 170)), (S.person(g, 38, 20), S.INK)], "neutral"),
                "mutants": (S.claws, "bad"),
                "activity": (lambda g: S.claws(g, (236, 200, 90)), "psy"), "ideology": (badges.manifesto, "neutral")}


def count_target(what):
    """The small picture of what an event counts (troops, mutants, their activity, an ideology's
    share), like a good's icon."""
    return _target(*_COUNT_SIGNS[what])


# A special event whose window counts something other than what its own picture shows: the burst
# counts the medicine spent to save troops from it.
SPECIAL_COUNTED = {"burst": (S.medic, "neutral"), "shimmer": (S.medic, "neutral")}


def event_target(kind):
    """The small picture of what a special event's window counts, like a good's icon."""
    kind = kind.casefold()
    return _target(*(SPECIAL_COUNTED.get(kind) or SPECIAL.get(kind) or (S.scroll, "neutral")))


def _target(sign, mood):
    side = 100
    u = P.UNIT
    pic = P.Picture(side, side)
    top, horizon, _ = MOODS[mood]
    pic.rows(0, side, lambda y: P.mix(top, horizon, y, side - 1))
    inner = side * 76 // 100
    offset = (side - inner) * u // 2
    for shape, c in sign(emblems.Grid(inner)):
        pic.fill(P.shifted(shape, offset, offset), c)
    return pic.png()


REASONS = {"standart": S.commands, "step": S.stopwatch, "eventflag": S.scroll}


def end_picture(key, reason, victory, fraction=None):
    """An ending: by its reason (conquest a flag, time an hourglass, the story a scroll), bright
    and gold for a victory, dark and grey for a loss; a fraction's own bears its colours."""
    sign = REASONS.get(reason.casefold(), S.scroll)
    field = emblems.fraction_colour(fraction) if fraction else (40, 46, 58)
    if not victory:
        base = sign
        sign = lambda g: [(shape, P.mix(c, (70, 70, 76), 1, 2)) for shape, c in base(g)] + [
            (g.line(20, 20, 80, 80, 8) | g.line(80, 20, 20, 80, 8), (200, 50, 40))]
    return scene(key, sign, "good" if victory else "bad", GOLD if victory else (120, 120, 126),
                 P.mix(field, (0, 0, 0), 1, 3))


def _peaks(g):
    return [(g.poly([(6, 86), (34, 36), (50, 62), (66, 30), (94, 86)]), (236, 232, 220)),
            (g.rect(64, 8, 68, 32), (236, 232, 220)), (g.poly([(68, 8), (88, 14), (68, 20)]), (236, 232, 220))]


KINDS = {"conquest": S.commands, "killfraction": S.swords, "zonacontrol": _peaks,
         "ideologyonly": lambda g: [(S.star(g, 50, 52, 46, 18), GOLD)]}
HUES = [(196, 60, 48), (52, 120, 196), (60, 160, 70), (200, 150, 40), (140, 70, 170), (40, 150, 150)]


def achievement_picture(key, kind, number):
    """An achievement's picture: its medal's sign and colour high over a bright land."""
    shapes = KINDS.get(kind.casefold(), lambda g: S.eye(g))
    cream = (250, 240, 210)
    sign = lambda g: [(shape, cream if P.rgba(c)[3] == 255 else c) for shape, c in shapes(g)]
    return scene(key, sign, "good", GOLD, HUES[(number - 1) % len(HUES)])
