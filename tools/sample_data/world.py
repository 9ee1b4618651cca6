"""The world screen's pictures: the toolbar and column buttons, the map filters, the resource
bar with its resource icons, the rank icons, the columns' panels and the hint panels. Each
comes from the interface file's key that names it (`INTERFACE`). Integer arithmetic only."""

from . import emblems, paint as P, signs as S
from .screens import DARK, GOLD, STEEL

BUTTON = 50  # the toolbar's and the columns' buttons
MINI, MEDIUM = 25, 50  # the resource icons of the bar, and of the screens (shown at 30 and 50)


def _faces(hover, lit):
    """Top and bottom colour of a button's face: steel at rest, lit warm when its toggle is on."""
    if lit:
        return ((128, 102, 56), (60, 46, 24)) if hover else ((104, 84, 46), (46, 36, 20))
    return ((86, 96, 112), (40, 45, 54)) if hover else ((62, 70, 84), (26, 30, 37))


def draw_sign(pic, layers, shadow):
    """Draws sign layers (shape, colour) over a soft shadow `shadow` eighths down and right of
    its opaque layers."""
    whole = P.union([shape for shape, colour in layers if P.rgba(colour)[3] == 255])
    pic.fill(P.shifted(whole, shadow, shadow), (0, 0, 0, 150))
    for shape, colour in layers:
        pic.fill(shape, colour)


def button(sign, hover, lit=False, side=BUTTON, scale=72):
    """A square button: a dark edge, a steel rim (gold under the pointer or when lit), a face
    lit from above and the sign on it, scale hundredths of the button across."""
    u = P.UNIT
    pic = P.Picture(side, side)
    pic.fill(P.rounded_rect(0, 0, side * u, side * u, 7 * u), P.rgba(DARK, 240))
    pic.fill(P.rounded_rect(u, u, (side - 1) * u, (side - 1) * u, 6 * u), GOLD if hover or lit else STEEL)
    top, bottom = _faces(hover, lit)
    face = P.rounded_rect(3 * u, 3 * u, (side - 3) * u, (side - 3) * u, 4 * u)
    pic.fill(face, P.Gradient(top, bottom, side - 1))
    pic.fill(face & P.rect(0, 3 * u, side * u, 4 * u), (255, 255, 255, 40))
    inner = side * scale // 100
    offset = (side - inner) * u // 2
    layers = [(P.shifted(shape, offset, offset), colour) for shape, colour in sign(emblems.Grid(inner))]
    if hover:
        layers = [(shape, P.mix(P.rgba(colour), (255, 255, 255, P.rgba(colour)[3]), 1, 5)) for shape, colour in layers]
    draw_sign(pic, layers, u)
    return pic.png()


def column_panel(width=BUTTON, height=100):
    """The panel under a column of buttons: dark glass with steel sides."""
    u = P.UNIT
    pic = P.Picture(width, height)
    pic.fill(P.rect(0, 0, width * u, height * u), P.rgba(DARK, 200))
    pic.fill(P.rect(0, 0, u, height * u) | P.rect((width - 1) * u, 0, width * u, height * u), P.rgba(STEEL, 160))
    return pic.png()


def hint_panel(width, height, edge=GOLD):
    """A hint's background: a dark, nearly opaque card with a thin coloured edge."""
    u = P.UNIT
    pic = P.Picture(width, height)
    pic.fill(P.rounded_rect(0, 0, width * u, height * u, 5 * u), P.rgba(DARK, 236))
    card = P.rounded_rect(u, u, (width - 1) * u, (height - 1) * u, 4 * u)
    pic.fill(card, P.Gradient((44, 50, 62, 236), (22, 25, 31, 236), height - 1))
    pic.fill(card - P.rounded_rect(2 * u, 2 * u, (width - 2) * u, (height - 2) * u, 3 * u), P.rgba(edge, 200))
    return pic.png()


def resource_bar(width=1280, height=60):
    """The resource bar across the top: brushed dark metal, a light top edge and a gold rule
    along the bottom over the map."""
    u = P.UNIT
    pic = P.Picture(width, height)
    pic.rows(0, height, lambda y: P.mix((48, 54, 66), (20, 23, 29), y, height - 1))
    pic.fill(P.rect(0, 0, width * u, u), (96, 106, 122))
    pic.fill(P.rect(0, (height - 3) * u, width * u, (height - 2) * u), P.rgba(GOLD, 200))
    pic.fill(P.rect(0, (height - 2) * u, width * u, height * u), DARK)
    return pic.png()


def world_ground(width=160, height=100):
    """What shows round a map smaller than the screen."""
    pic = P.Picture(width, height)
    pic.rows(0, height, lambda y: P.mix((20, 24, 30), (8, 10, 12), y, height - 1))
    return pic.png()


# ---- the icons: a sign with a dark outline so that it reads on the bar and on the map ----

def icon(sign, side):
    """A sign on a clear ground, with an outline one pixel wide at 25 pixels (two at 50)."""
    u = P.UNIT
    pic = P.Picture(side, side)
    layers = sign(emblems.Grid(side))
    whole = P.union([shape for shape, colour in layers if P.rgba(colour)[3] == 255])
    width = u * max(1, side // 25)
    ring = P.union([P.shifted(whole, dx, dy) for dx, dy in ((-width, 0), (width, 0), (0, -width), (0, width),
                                                            (-width * 7 // 10, -width * 7 // 10),
                                                            (width * 7 // 10, -width * 7 // 10),
                                                            (-width * 7 // 10, width * 7 // 10),
                                                            (width * 7 // 10, width * 7 // 10))])
    pic.fill(ring, P.rgba(DARK, 220))
    for shape, colour in layers:
        pic.fill(shape, colour)
    return pic.png()


def event_icon(sign, colour, side=32):
    """An event's icon flying over the map: a round badge of the event's colour with its sign."""
    u = P.UNIT
    g = emblems.Grid(side)
    pic = P.Picture(side, side)
    pic.fill(g.disc(50, 50, 49), P.rgba(DARK, 230))
    pic.fill(g.disc(50, 50, 44), P.Gradient(P.mix(colour, (255, 255, 255), 1, 3), P.mix(colour, (0, 0, 0), 1, 3),
                                            side - 1))
    inner = side * 74 // 100
    offset = (side - inner) * u // 2
    draw_sign(pic, [(P.shifted(shape, offset, offset), c) for shape, c in sign(emblems.Grid(inner))],
              u // 2)
    return pic.png()


MARCH, ATTACK = (64, 110, 70), (176, 52, 42)


def map_event_icon(stem):
    """The icon of an event on the map by its name: an attack crossed blades, a march
    footprints, anything else a fire."""
    if "attack" in stem or "raid" in stem:
        return event_icon(S.swords, ATTACK)
    if "move" in stem:
        return event_icon(S.footprints, MARCH)
    return event_icon(S.flame, (150, 96, 40))


# ---- the interface keys and what each draws ----

_WORLD_KEYS = {
    "Options": "options", "Step": "step", "Sklad": "sklad", "Upgrades": "upgrades", "Report": "report",
    "Rating": "rating", "AmmoUp": "ammoup", "MoreInfo": "moreinfo", "GameLogForOpen": "gamelogforopen",
    "GameLogForClose": "gamelogforclose", "PlayersStatusList": "playersstatuslist", "Chat": "chat",
    "ChatNewMessage": "chatnewmessage", "JudgeEnabled": "judgeenabled", "SpectratorEnabled": "spectratorenabled",
    "NotificationFull": "notificationfull", "NotificationNull": "notificationnull", "Help": "help",
}
# Toggles drawn lit: the log's button while the log is open.
_LIT = {"GameLogForClose"}

INTERFACE = {}
for _section, _hover in (("Graphics-BTN-Standart", False), ("Graphics-BTN-Active", True)):
    for _key, _name in _WORLD_KEYS.items():
        INTERFACE[(_section, _key)] = (lambda s=S.WORLD_BUTTONS[_name], h=_hover, l=_key in _LIT: button(s, h, l))
    for _n, _sign in enumerate(S.MAP_FILTERS, 1):
        # "ForOpen" turns the filter on; "ForClose" stands for the filter shown now, lit.
        for _suffix, _lit in (("ForOpen", False), ("ForClose", True)):
            INTERFACE[(_section, "MapFilter%d%s" % (_n, _suffix))] = (lambda s=_sign, h=_hover, l=_lit: button(s, h, l))
for _name, _sign in S.RESOURCES.items():
    INTERFACE[("Graphics-In-game", "Mini-%s-Icon" % _name)] = (lambda s=_sign: icon(s, MINI))
    INTERFACE[("Graphics-In-game", "Medium-%s-Icon" % _name)] = (lambda s=_sign: icon(s, MEDIUM))
for _level in range(1, 5):
    INTERFACE[("Graphics-In-game", "Unit%d-Icon" % _level)] = (lambda k=_level: icon(S.rank_person(k, True), MEDIUM))
for _section, _hover in (("Graphics-BTN-Standart", False), ("Graphics-BTN-Active", True)):
    # the rating's rows: another fraction's stock, a crate lit under the pointer
    INTERFACE[(_section, "Stock_Other_Player")] = (lambda h=_hover: icon(
        lambda g: [(shape, P.mix(c, (255, 255, 255), 1, 4) if h else c) for shape, c in S.crate(g, 8, 14, 92, 88)], MINI))
INTERFACE.update({
    ("Graphics-In-game", "Garrison-Icon"): lambda: icon(S.castle, MEDIUM),
    ("Graphics-In-game", "Enclaves-Icon"): lambda: icon(S.enclave, MEDIUM),
    ("Graphics-In-game", "PlacesForBuilds-Icon"): lambda: icon(S.house, MEDIUM),
    # the zone menu's other figures, and the psy installations' pictures
    ("Graphics-In-game", "ActiveMutants-Icon"): lambda: icon(S.claws, MEDIUM),
    ("Graphics-In-game", "Recruits-Icon"): lambda: icon(S.recruit, MEDIUM),
    ("Graphics-In-game", "CountStepsAtherSearch-Icon"): lambda: icon(S.hourglass, MEDIUM),
    ("Graphics-In-game", "SpawnArts-Icon"): lambda: icon(S.crystal, MEDIUM),
    ("Graphics-In-game", "BrainControl-Icon"): lambda: icon(S.brain, MEDIUM),
    ("Graphics-In-game", "BrainPsy-Logo"): lambda: icon(S.brain, 250),
    ("Graphics-In-game", "BrainMixer-Logo"): lambda: icon(S.mixer, 250),
    ("Graphics-In-game", "World-Fon"): world_ground,
    ("Graphics-In-game", "World-Border-Resources"): resource_bar,
    ("Graphics-In-game", "World-SpecialButtons-Panel"): column_panel,
    ("Graphics-In-game", "World-MapFilters-Panel"): column_panel,
})

# The hint panels and the map's event icons the engine names itself.
BUILT_IN = {
    "gfx/icons/map/mcicon-move.png": lambda: map_event_icon("move"),
    "gfx/icons/map/mcicon-attack.png": lambda: map_event_icon("attack"),
    "gfx/hint_fon.png": lambda: hint_panel(350, 71),
    "gfx/actionhint_fon.png": lambda: hint_panel(250, 40, STEEL),
}
