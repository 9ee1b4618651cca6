"""The pictures of the menus and frames: the main menu's panel with the title, buttons, dialog
panels, the backgrounds under the main menu, the turning loading ring, the icon-grid frames and the
pages' thumbnails. Integer arithmetic only, so every machine makes the same pixels."""

import struct
import zlib

from . import emblems
from . import paint as P
from .pictures import _chunk, digest

# Block letters of the title, 5 by 7 cells.
_LETTERS = {
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
}


class Canvas:
    """A paletted picture with alpha: each pixel an index into a list of (r, g, b, a)."""

    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.palette = []
        self.index = {}
        fill = self.colour(colour)
        self.rows = [bytearray([fill]) * width for _ in range(height)]

    def colour(self, rgba):
        rgba = tuple(rgba) if len(rgba) == 4 else tuple(rgba) + (255,)
        if rgba not in self.index:
            if len(self.palette) == 256:
                raise ValueError("more than 256 colours")
            self.index[rgba] = len(self.palette)
            self.palette.append(rgba)
        return self.index[rgba]

    def rect(self, x, y, w, h, rgba):
        c = self.colour(rgba)
        for row in self.rows[max(y, 0):max(0, min(y + h, self.height))]:
            for i in range(max(x, 0), min(x + w, self.width)):
                row[i] = c

    def frame(self, x, y, w, h, thickness, rgba):
        self.rect(x, y, w, thickness, rgba)
        self.rect(x, y + h - thickness, w, thickness, rgba)
        self.rect(x, y, thickness, h, rgba)
        self.rect(x + w - thickness, y, thickness, h, rgba)

    def gradient(self, x, y, w, h, top, bottom, steps=32):
        """A vertical blend from top to bottom (both (r, g, b, a)) in at most `steps` colours."""
        for j in range(h):
            k = j * (steps - 1) // max(h - 1, 1)
            rgba = tuple(top[c] + (bottom[c] - top[c]) * k // (steps - 1) for c in range(4))
            self.rect(x, y + j, w, 1, rgba)

    def text(self, x, y, word, cell, rgba, spacing=1):
        for letter in word:
            for j, line in enumerate(_LETTERS[letter]):
                for i, bit in enumerate(line):
                    if bit == "1":
                        self.rect(x + i * cell, y + j * cell, cell, cell, rgba)
            x += (5 + spacing) * cell

    def png(self):
        """A palette picture when every colour is opaque, else RGBA: the game keys a palette
        picture with transparency by its bottom-left colour, so only RGBA keeps the alpha drawn."""
        raw = bytearray()
        used = set().union(*(set(row) for row in self.rows))
        opaque = all(self.palette[i][3] == 255 for i in used)
        colours = [bytes(c) for c in self.palette]
        for row in self.rows:
            raw.append(0)
            raw += row if opaque else b"".join(colours[i] for i in row)
        if opaque:
            plte = b"".join(struct.pack("BBB", *c[:3]) for c in self.palette)
            chunks = (_chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 3, 0, 0, 0))
                      + _chunk(b"PLTE", plte))
        else:
            chunks = _chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
        return (b"\x89PNG\r\n\x1a\n" + chunks + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + _chunk(b"IEND", b""))



def menu_panel():
    """The main menu's background: a dark, slightly transparent panel with the title."""
    c = Canvas(440, 700)
    c.gradient(0, 0, 440, 700, (18, 22, 30, 215), (10, 12, 16, 235))
    c.frame(0, 0, 440, 700, 2, (120, 132, 146, 255))
    c.frame(6, 6, 428, 688, 1, (60, 68, 80, 255))
    cell = 8
    width = (7 * 6 - 1) * cell
    left = (440 - width) // 2
    c.text(left + 3, 63, "TESSVAR", cell, (0, 0, 0, 255))
    c.text(left, 60, "TESSVAR", cell, (232, 196, 112, 255))
    c.rect(60, 140, 320, 2, (120, 132, 146, 255))
    return c.png()


def button(active):
    top, bottom, border = (((120, 96, 52), (72, 56, 30), (236, 196, 112)) if active
                           else ((74, 84, 98), (34, 40, 48), (138, 150, 164)))
    c = Canvas(200, 50)
    c.gradient(0, 0, 200, 50, top + (255,), bottom + (255,), 24)
    c.frame(0, 0, 200, 50, 2, border)
    c.rect(2, 2, 196, 1, tuple(min(255, v + 40) for v in top))
    return c.png()


def dialog_panel(key):
    """A background of a dialog or page: a dark panel with a light frame, its tint from the key.
    Opaque: the world screen stays drawn under every dialog, and nothing of it may show through."""
    d = digest(key)
    tint = (d[0] % 12, d[1] % 12, d[2] % 12)
    c = Canvas(320, 200)
    c.gradient(0, 0, 320, 200, (26 + tint[0], 30 + tint[1], 40 + tint[2], 255), (12, 14, 19, 255))
    c.frame(0, 0, 320, 200, 2, (116, 128, 142, 255))
    return c.png()


# The skies of the pictures under the main menu: sky top, sky at the horizon, sun, hills far
# to near.
_SCENES = [
    ((34, 28, 70), (226, 132, 84), (255, 214, 150), [(120, 74, 96), (78, 46, 70), (40, 24, 42)]),
    ((8, 14, 38), (44, 66, 120), (220, 226, 236), [(30, 44, 80), (20, 30, 56), (10, 16, 30)]),
    ((40, 90, 110), (230, 170, 150), (255, 236, 200), [(70, 110, 110), (44, 76, 80), (22, 42, 46)]),
]


def _triangle(x, period, amplitude):
    phase = x % period
    half = period // 2
    return amplitude * (phase if phase < half else period - phase) // half


def landscape(number):
    """A valley at dusk, at night or at dawn, 640 by 350."""
    sky, horizon, sun, hills = _SCENES[number]
    w, h = 640, 350
    c = Canvas(w, h)
    c.gradient(0, 0, w, 260, sky + (255,), horizon + (255,), 48)
    c.rect(0, 260, w, h - 260, horizon)
    cx, cy, r = 180 + 140 * number, 120 + 20 * number, 26
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                c.rect(x, y, 1, 1, sun)
    for layer, colour in enumerate(hills):
        base = 200 + layer * 45
        shift = 97 * (number + 1) * (layer + 1)
        for x in range(w):
            top = (base - _triangle(x + shift, 260 - 50 * layer, 70 - 15 * layer)
                   - _triangle(x * 3 + shift, 90, 14))
            c.rect(x, top, 1, h - top, colour)
    return c.png()


# Where the ring's bright quarter begins in each frame: (cos, sin) times 1000 of the angles
# from straight up, clockwise in steps of 30 degrees (y grows downwards).
_RING_STEPS = ((0, -1000), (500, -866), (866, -500), (1000, 0), (866, 500), (500, 866),
               (0, 1000), (-500, 866), (-866, 500), (-1000, 0), (-866, -500), (-500, -866))
LOADING_FRAMES = len(_RING_STEPS)
LOADING_FRAME_MS = 100


def loading_ring(step=0):
    """A ring with a bright quarter turned `step` twelfths clockwise from the top right."""
    ux, uy = _RING_STEPS[step]
    vx, vy = -uy, ux  # a quarter turn further
    c = Canvas(64, 64)
    for y in range(64):
        for x in range(64):
            dx, dy = 2 * x - 63, 2 * y - 63
            d = dx * dx + dy * dy
            if 40 * 40 <= d <= 60 * 60:
                bright = ux * dy - uy * dx > 0 and dx * vy - dy * vx > 0
                c.rect(x, y, 1, 1, (236, 196, 112) if bright else (80, 88, 100))
    return c.png()


def loading_frame_path(step):
    return "gfx/interface/loading/%02d.png" % (step + 1)


def loading_animation():
    """The loading picture: the ring turning once in LOADING_FRAMES frames."""
    lines = ["%s,%d" % (":active:\\" + loading_frame_path(k).replace("/", "\\"), LOADING_FRAME_MS)
             for k in range(LOADING_FRAMES)]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def emblem():
    """The other project's picture: a framed diamond."""
    c = Canvas(200, 200, (20, 26, 34, 255))
    c.frame(0, 0, 200, 200, 3, (138, 150, 164))
    for y in range(200):
        for x in range(200):
            if abs(x - 100) + abs(y - 100) <= 70:
                c.rect(x, y, 1, 1, (70, 140, 180) if abs(x - 100) + abs(y - 100) > 60 else (180, 210, 230))
    return c.png()


def thumbnail(key):
    """A video thumbnail: a coloured field with a play mark."""
    d = digest(key)
    base = (40 + d[0] % 80, 40 + d[1] % 80, 40 + d[2] % 80)
    c = Canvas(128, 72)
    c.gradient(0, 0, 128, 72, base + (255,), tuple(v // 2 for v in base) + (255,), 16)
    for y in range(22, 51):
        reach = 14 - abs(y - 36)
        c.rect(56, y, 2 * max(reach, 0) + 1, 1, (240, 240, 240))
    c.frame(0, 0, 128, 72, 1, (200, 200, 200))
    return c.png()


STEEL, GOLD, GREEN = (138, 150, 164), (236, 196, 112), (78, 200, 92)
DARK = (14, 16, 20)


def grid_frame(kind, size=100):
    """A frame laid over a logo of the fraction grid, transparent in the middle: steel at rest,
    gold with an inner glow under the pointer, and for the chosen fraction a broad green frame
    with a check mark in its corner."""
    u = P.UNIT
    pic = P.Picture(size, size)
    edge = size * u
    if kind == "default":
        pic.fill(P.frame(0, 0, edge, edge, u), P.rgba(DARK, 230))
        pic.fill(P.frame(u, u, edge - u, edge - u, 2 * u), STEEL)
        pic.fill(P.frame(3 * u, 3 * u, edge - 3 * u, edge - 3 * u, u), (0, 0, 0, 90))
    elif kind == "active":
        for i, alpha in enumerate((120, 80, 48, 24)):
            inset = (4 + i) * u
            pic.fill(P.frame(inset, inset, edge - inset, edge - inset, u), P.rgba(GOLD, alpha))
        pic.fill(P.frame(0, 0, edge, edge, u), P.rgba(DARK, 230))
        pic.fill(P.frame(u, u, edge - u, edge - u, 3 * u), GOLD)
    else:
        pic.fill(P.frame(0, 0, edge, edge, 7 * u), DARK)
        pic.fill(P.frame(u, u, edge - u, edge - u, 5 * u), GREEN)
        cx, cy = edge - 16 * u, 16 * u
        pic.fill(P.disc(cx, cy, 13 * u), DARK)
        pic.fill(P.disc(cx, cy, 11 * u), GREEN)
        tick = (P.line(cx - 6 * u, cy, cx - 2 * u, cy + 5 * u, 3 * u, True)
                | P.line(cx - 2 * u, cy + 5 * u, cx + 6 * u, cy - 5 * u, 3 * u, True))
        pic.fill(tick, (250, 250, 246))
    return pic.png()


def radio(checked, hover, side=26):
    """A round button: a steel ring (gold under the pointer) round a dark well, and a lit dot
    in the well when it is the option chosen."""
    g = emblems.Grid(side, 26)
    pic = P.Picture(side, side)
    pic.fill(g.disc(13, 13, 12), P.rgba(DARK, 235))
    pic.fill(g.disc(13, 13, 11), GOLD if hover else STEEL)
    top, bottom = ((70, 76, 88), (34, 38, 46)) if hover else ((46, 52, 62), (20, 23, 28))
    pic.fill(g.disc(13, 13, 9), lambda x, y: P.mix(bottom, top, y, side - 1))
    if checked:
        pic.fill(g.disc(13, 13, 6), P.rgba(DARK, 200))
        pic.fill(g.disc(13, 13, 5), (255, 226, 150) if hover else GOLD)
        pic.fill(g.disc(12, 12, 2), (255, 246, 220, 200))
    return pic.png()


def scroll_button(direction, side=15):
    """A scroll bar's arrow button, or its thumb ("center")."""
    g = emblems.Grid(side, 15)
    pic = P.Picture(side, side, DARK)
    if direction == "center":
        pic.fill(g.rounded(1, 1, 14, 14, 3), STEEL)
        pic.fill(g.rounded(2, 2, 13, 13, 2), (84, 94, 108))
        for y in (5, 7, 9):
            pic.fill(g.rect(4, y, 11, y + 1), (176, 186, 198))
        return pic.png()
    pic.fill(P.frame(0, 0, g(15), g(15), g(1)), (70, 78, 90))
    arrow = {"up": [(7, 4), (12, 10), (2, 10)], "down": [(2, 5), (12, 5), (7, 11)],
             "left": [(4, 7), (10, 2), (10, 12)], "right": [(5, 2), (11, 7), (5, 12)]}[direction]
    pic.fill(g.poly(arrow), (200, 208, 218))
    return pic.png()


def tool_button(sign, active, width=26, height=26, ink=(226, 232, 240)):
    """A small square-cornered button with a sign (a shape on a grid of 100 units across the
    button's height, standing in its middle): steel edged at rest, gold under the pointer."""
    u = P.UNIT
    g = emblems.Grid(height)
    pic = P.Picture(width, height)
    pic.fill(P.rounded_rect(0, 0, width * u, height * u, 4 * u), P.rgba(DARK, 235))
    pic.fill(P.rounded_rect(u, u, (width - 1) * u, (height - 1) * u, 3 * u), GOLD if active else STEEL)
    top, bottom = ((84, 92, 106), (40, 45, 54)) if active else ((60, 67, 79), (24, 27, 33))
    pic.fill(P.rounded_rect(2 * u, 2 * u, (width - 2) * u, (height - 2) * u, 2 * u),
             lambda x, y: P.mix(top, bottom, y, height - 1))
    mark = P.shifted(sign(g), (width - height) * u // 2, 0)
    pic.fill(P.shifted(mark, u, u), P.rgba(DARK, 170))
    pic.fill(mark, P.mix(ink, (255, 255, 255), 1, 2) if active else ink)
    return pic.png()


RED_INK = (236, 104, 92)


def _bubble(g):
    """A speech bubble, its tail down on the left."""
    return g.rounded(18, 22, 82, 66, 12) | g.poly([(30, 60), (28, 82), (48, 64)])


AMBER_INK = (240, 196, 110)
SIGNS = {
    "kick": (lambda g: g.line(32, 32, 68, 68, 13) | g.line(68, 32, 32, 68, 13), RED_INK),
    "ban": (lambda g: g.ring(50, 50, 30, 20) | g.line(30, 70, 70, 30, 10, False) & g.disc(50, 50, 26), RED_INK),
    "up": (lambda g: g.poly([(50, 26), (76, 68), (24, 68)]), None),
    "down": (lambda g: g.poly([(24, 32), (76, 32), (50, 74)]), None),
    "send": (lambda g: g.poly([(20, 28), (82, 50), (20, 72), (30, 50)]), None),
    "minus": (lambda g: g.line(26, 50, 74, 50, 14), None),
    "plus": (lambda g: g.line(26, 50, 74, 50, 14) | g.line(50, 26, 50, 74, 14), None),
    # The buttons of all sound, apart from those of one kind of sound.
    "loudminus": (lambda g: g.line(26, 50, 74, 50, 14), AMBER_INK),
    "loudplus": (lambda g: g.line(26, 50, 74, 50, 14) | g.line(50, 26, 50, 74, 14), AMBER_INK),
    "all": (lambda g: _bubble(g) - g.disc(36, 44, 5) - g.disc(50, 44, 5) - g.disc(64, 44, 5), None),
    # A hammer's cross over a building's button: demolish.
    "demolish": (lambda g: g.line(28, 28, 72, 72, 15) | g.line(72, 28, 28, 72, 15), RED_INK),
    # A figure walking off: disband a unit.
    "disband": (lambda g: g.disc(42, 26, 11) | g.line(42, 40, 42, 64, 12) | g.line(42, 64, 30, 84, 10)
                | g.line(42, 64, 56, 84, 10) | g.poly([(60, 44), (84, 56), (60, 68)]), RED_INK),
}


def _speaker(g):
    return g.poly([(16, 40), (32, 40), (52, 22), (52, 78), (32, 60), (16, 60)])


GREEN_INK = (132, 214, 120)
# The chat's and the players' status's signs: a speaker that talks (the player is heard: the
# button mutes him), a speaker struck through (muted: the button lets him be heard again), a
# bar across a ring (a vote against kicking), and the allies' channel: the bubble of everyone's
# channel in green, with two dots for its three.
SIGNS.update({
    "mute": (lambda g: _speaker(g) | (g.ring(50, 50, 34, 26) & g.rect(62, 14, 90, 86))
             | (g.ring(50, 50, 20, 13) & g.rect(58, 28, 80, 72)), None),
    "unmute": (lambda g: _speaker(g) | g.line(62, 34, 86, 66, 9) | g.line(86, 34, 62, 66, 9), RED_INK),
    "no": (lambda g: g.ring(50, 50, 32, 23) | g.rect(30, 45, 70, 55), None),
    "allies": (lambda g: _bubble(g) - g.disc(41, 44, 5) - g.disc(59, 44, 5), GREEN_INK),
})


def sign_button(name, active, width=26, height=26):
    sign, ink = SIGNS[name]
    return tool_button(sign, active, width, height, ink or (226, 232, 240))


def page_arrow(direction, active, side=50):
    """A page or arrow button: a round plate with an arrow pointing left, right, up or down;
    gold under the pointer."""
    g = emblems.Grid(side)
    pic = P.Picture(side, side)
    pic.fill(g.disc(50, 50, 49), P.rgba(DARK, 235))
    pic.fill(g.disc(50, 50, 46), GOLD if active else (150, 160, 172))
    top, bottom = ((150, 120, 64), (90, 70, 34)) if active else ((76, 86, 100), (36, 41, 50))
    pic.fill(g.disc(50, 50, 41), P.Gradient(top, bottom, side - 1))
    # pointing left; the others turned from it
    points = [(22, 50), (48, 26), (48, 40), (76, 40), (76, 60), (48, 60), (48, 74)]
    turn = {"left": lambda x, y: (x, y), "right": lambda x, y: (100 - x, y),
            "up": lambda x, y: (y, x), "down": lambda x, y: (y, 100 - x)}[direction]
    arrow = g.poly([turn(x, y) for x, y in points])
    pic.fill(P.shifted(arrow, P.UNIT, P.UNIT), (0, 0, 0, 150))
    pic.fill(arrow, (255, 230, 160) if active else (226, 232, 240))
    return pic.png()


def rating_bar(full):
    """The rating's bar pictures, 260 by 25: the empty trough (0) and the full bar (100)."""
    c = Canvas(260, 25)
    if full:
        c.gradient(0, 0, 260, 25, (250, 214, 120, 255), (184, 120, 36, 255), 12)
        c.rect(0, 3, 260, 2, (255, 238, 190))
    else:
        c.gradient(0, 0, 260, 25, (30, 34, 42, 255), (16, 18, 24, 255), 8)
    c.frame(0, 0, 260, 25, 2, (150, 160, 172))
    # The loader keys out the colour of the bottom-left pixel: the corners take one of their own.
    for x, y in ((0, 0), (259, 0), (0, 24), (259, 24)):
        c.rect(x, y, 1, 1, (1, 2, 3))
    return c.png()


# The backgrounds of the campaign, scenario and settings screens, drawn at half the screen's
# 1280 x 700 and stretched over it: a slate with faint contour lines, a title rule, a bar for
# the buttons below and a steel frame with gold corners.
_BG_W, _BG_H = 640, 350


def _contours(pic, centres, colour):
    for cx, cy, rings in centres:
        for k in range(1, rings + 1):
            r = 22 * k
            pic.fill(P.ellipse(cx * 8, cy * 8, r * 11, r * 8) - P.ellipse(cx * 8, cy * 8, r * 11 - 8, r * 8 - 8), colour)


def screen_background(panels=(), contours=((150, 250, 9), (520, 90, 7)), band=38):
    """Panels: (x0, y0, x1, y1) in the background's pixels, insets a screen lays its parts on;
    band: the height of the title's band, whose gold rule is left out when panels are."""
    u = P.UNIT
    pic = P.Picture(_BG_W, _BG_H)
    pic.rows(0, _BG_H, lambda y: P.mix((28, 33, 44), (10, 12, 16), y, _BG_H - 1))
    _contours(pic, contours, (255, 255, 255, 10))
    pic.fill(P.rect(0, 0, _BG_W * u, band * u), (0, 0, 0, 70))
    if not panels:
        rule = P.rect(180 * u, (band - 1) * u, 460 * u, band * u) | P.polygon(
            [(320 * u, (band - 4) * u), (324 * u, band * u), (320 * u, (band + 4) * u), (316 * u, band * u)])
        pic.fill(rule, P.rgba(GOLD, 200))
    pic.fill(P.rect(0, 308 * u, _BG_W * u, _BG_H * u), (0, 0, 0, 80))
    pic.fill(P.rect(0, 308 * u, _BG_W * u, 309 * u), P.rgba(STEEL, 110))
    for x0, y0, x1, y1 in panels:
        pic.fill(P.rounded_rect(x0 * u, y0 * u, x1 * u, y1 * u, 5 * u), (0, 0, 0, 90))
        pic.fill(P.rounded_rect(x0 * u, y0 * u, x1 * u, y1 * u, 5 * u)
                 - P.rounded_rect(x0 * u + 4, y0 * u + 4, x1 * u - 4, y1 * u - 4, 5 * u - 4), P.rgba(STEEL, 90))
    pic.fill(P.frame(0, 0, _BG_W * u, _BG_H * u, 2 * u), (120, 132, 146))
    pic.fill(P.frame(4 * u, 4 * u, (_BG_W - 4) * u, (_BG_H - 4) * u, 4), (60, 68, 80))
    for cx, cy in ((6, 6), (_BG_W - 6, 6), (6, _BG_H - 6), (_BG_W - 6, _BG_H - 6)):
        pic.fill(P.polygon([(cx * u, (cy - 6) * u), ((cx + 6) * u, cy * u), (cx * u, (cy + 6) * u),
                            ((cx - 6) * u, cy * u)]), GOLD)
    return pic.png()


def hint_background(width=250, height=265):
    """The scenario list's hint of an achievement: a dark card with a gold edge and a glow
    where the medal stands."""
    u = P.UNIT
    pic = P.Picture(width, height)
    pic.fill(P.rounded_rect(0, 0, width * u, height * u, 8 * u), P.rgba(DARK, 240))
    card = P.rounded_rect(2 * u, 2 * u, (width - 2) * u, (height - 2) * u, 6 * u)
    pic.fill(card, lambda x, y: P.mix((40, 46, 58), (16, 18, 24), y, height - 1))
    pic.fill(card - P.rounded_rect(3 * u, 3 * u, (width - 3) * u, (height - 3) * u, 5 * u), GOLD)
    for r, alpha in ((46, 16), (38, 18), (30, 22)):
        pic.fill(P.disc(width * u // 2, 48 * u, r * u), P.rgba(GOLD, alpha))
    pic.fill(P.rect(30 * u, 88 * u, (width - 30) * u, 89 * u), P.rgba(GOLD, 120))
    return pic.png()


# The world screen's effects: the burst's vignette, pulsing in BURST_FRAMES frames, and the
# arrows of army moves and attacks, each a dart pointing up (the screen turns it) that brightens
# in ARROW_FRAMES frames.
BURST_FRAMES = 6
ARROW_FRAMES = 4
_ARROWS = {
    "neutralsattack": (150, 156, 164),
    "alliesattack": (72, 196, 96),
    "playerattack": (72, 140, 236),
    "enemyattack": (226, 64, 52),
    "neutralsmove": (176, 182, 190),
    "playermove": (96, 176, 248),
}


def burst_vignette(step):
    """A red vignette: clear in the middle, darker and redder towards the edges."""
    w, h = 128, 80
    strength = 120 + 24 * (step if step <= BURST_FRAMES // 2 else BURST_FRAMES - step)
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            dx, dy = abs(2 * x + 1 - w) * 100 // w, abs(2 * y + 1 - h) * 100 // h
            d = max(dx, dy)
            if d > 55:
                a = min(255, (d - 55) * strength // 45) // 16 * 16
                if a:
                    c.rect(x, y, 1, 1, (150 + a // 4, 24, 16, a))
    return c.png()


def arrow(rgb, step, dashed):
    """A dart 32 wide and 48 high pointing up, its tail fading; `step` brightens it."""
    c = Canvas(32, 48)
    k = 60 + 15 * step
    for y in range(48):
        half = (y * 15) // 18 if y < 18 else 5
        if dashed and y >= 18 and (y // 6) % 2 == 1:
            continue
        alpha = 255 if y < 30 else 255 - (y - 30) * 10
        colour = tuple(min(255, v * k // 100) for v in rgb) + (alpha,)
        c.rect(16 - half, y, 2 * half, 1, colour)
    return c.png()


def _effect_frame(name, step):
    return "gfx/elements/globalmap/%s/%02d.png" % (name, step + 1)


def _effect_animation(name, frames, ms):
    lines = ["%s,%d" % (":active:\\" + _effect_frame(name, k).replace("/", "\\"), ms) for k in range(frames)]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


# The pictures the engine names itself and how each is made; paths as stored.
BUILT_IN = {
    "gfx/interface/mainmenufons/valley-dusk.png": lambda: landscape(0),
    "gfx/interface/mainmenufons/valley-night.png": lambda: landscape(1),
    "gfx/interface/mainmenufons/valley-dawn.png": lambda: landscape(2),
    "gfx/otherproject.png": emblem,
    "gfx/videos/author1.png": lambda: thumbnail("author1"),
    "gfx/videos/author2.png": lambda: thumbnail("author2"),
    "gfx/videos/author3.png": lambda: thumbnail("author3"),
    "gfx/videos/author4.png": lambda: thumbnail("author4"),
    "gfx/videos/author5.png": lambda: thumbnail("author5"),
    "gfx/elements/activated100x100/default.png": lambda: grid_frame("default"),
    "gfx/elements/activated100x100/active.png": lambda: grid_frame("active"),
    "gfx/elements/activated100x100/selected.png": lambda: grid_frame("selected"),
    "gfx/interface/loading.agr": loading_animation,
    "gfx/0.png": lambda: rating_bar(False),
    "gfx/100.png": lambda: rating_bar(True),
}
BUILT_IN.update({loading_frame_path(k): (lambda k=k: loading_ring(k)) for k in range(LOADING_FRAMES)})
BUILT_IN["gfx/elements/globalmap/vignette_burst_anim.agr"] = lambda: _effect_animation("burst", BURST_FRAMES, 120)
BUILT_IN.update({_effect_frame("burst", k): (lambda k=k: burst_vignette(k)) for k in range(BURST_FRAMES)})
for _name, _rgb in _ARROWS.items():
    BUILT_IN["gfx/elements/globalmap/%s.agr" % _name] = (lambda n=_name: _effect_animation(n, ARROW_FRAMES, 150))
    BUILT_IN.update({_effect_frame(_name, k): (lambda r=_rgb, k=k, d=_name.endswith("move"): arrow(r, k, d))
                     for k in range(ARROW_FRAMES)})


def picture(path):
    """The picture of a path the menus draw, or None for an ordinary placeholder."""
    if path in BUILT_IN:
        return BUILT_IN[path]()
    if path == "gfx/interface/logo.png":
        return menu_panel()
    if path == "gfx/interface/buttons/standard.png":
        return button(False)
    if path == "gfx/interface/buttons/standard-active.png":
        return button(True)
    if path.startswith("gfx/interface/backgrounds/"):
        return dialog_panel(path)
    return None


# The screens' pictures by the interface file's section and key that name them.
_SETTINGS_PANELS = ((10, 31, 364, 232), (368, 31, 630, 300))
_SCROLL = {"ScrollLeft": "left", "ScrollRight": "right", "ScrollUp": "up", "ScrollDown": "down",
           "ScrollCenter": "center"}
INTERFACE = {
    ("Graphics", "Campanings-Fon"): screen_background,
    ("Graphics", "SelectScenario-Fon"): lambda: screen_background(_SETTINGS_PANELS, ((120, 300, 6), (600, 40, 5)), 29),
    ("Graphics", "ScenarioAchivHint-Fon"): hint_background,
    ("Graphics", "Spectator-Logo-Standart"): emblems.spectator_logo,
    ("Graphics-In-game", "Incognito-Logo"): emblems.random_logo,
    ("Graphics-RadioBTN", "RadioButton_Checked"): lambda: radio(True, False),
    ("Graphics-RadioBTN", "RadioButton_Checked-Active"): lambda: radio(True, True),
    ("Graphics-RadioBTN", "RadioButton_UnChecked"): lambda: radio(False, False),
    ("Graphics-RadioBTN", "RadioButton_UnChecked-Active"): lambda: radio(False, True),
    ("Graphics", "SendMessage"): lambda: sign_button("send", False, 38, 28),
}
INTERFACE.update({("Graphics", "Dif-%s-MiniLogo" % name): (lambda n=n: emblems.rank(n))
                  for n, name in enumerate(("Novice", "Skilled", "Veteran", "Master"), 1)})
INTERFACE.update({("Graphics", key): (lambda d=d: scroll_button(d)) for key, d in _SCROLL.items()})
for _key, _sign, _size in (("Kick", "kick", (26, 26)), ("MiniBan", "ban", (26, 26)), ("MiniUp", "up", (26, 26)),
                           ("MiniDown", "down", (26, 26)), ("SendMessage", "send", (38, 28)),
                           ("SoundVolumeMinus", "loudminus", (30, 30)), ("SoundVolumePlus", "loudplus", (30, 30)),
                           ("MusicVolumeMinus", "minus", (30, 30)), ("MusicVolumePlus", "plus", (30, 30)),
                           ("Mute", "mute", (32, 32)), ("Unmute", "unmute", (32, 32)), ("No", "no", (32, 32)),
                           ("Chat-All", "all", (32, 32)), ("Chat-Allies", "allies", (32, 32)),
                           ("DestroyBuildings", "demolish", (25, 25)), ("Disband", "disband", (34, 34))):
    for _section, _active in (("Graphics-BTN-Standart", False), ("Graphics-BTN-Active", True)):
        INTERFACE[(_section, _key)] = (lambda s=_sign, a=_active, z=_size: sign_button(s, a, *z))


# The page and arrow buttons.
for _key, _direction in (("Left_Page", "left"), ("Right_Page", "right"), ("ArrowLeft", "left"),
                         ("ArrowRight", "right"), ("ArrowUp", "up"), ("ArrowDown", "down")):
    for _section, _active in (("Graphics-BTN-Standart", False), ("Graphics-BTN-Active", True)):
        INTERFACE[(_section, _key)] = (lambda d=_direction, a=_active: page_arrow(d, a))


def check_mark(side=25):
    """The mark on a trader who deals with the player: a green tick on a dark disc."""
    g = emblems.Grid(side)
    pic = P.Picture(side, side)
    pic.fill(g.disc(50, 50, 48), P.rgba(DARK, 220))
    pic.fill(g.line(26, 52, 44, 70, 13) | g.line(44, 70, 76, 32, 13), (104, 214, 110))
    return pic.png()


INTERFACE[("Graphics-In-game", "Mini-CheckMark-Icon")] = check_mark


def catalogue(interface, media_path, table=INTERFACE):
    """{picture path: drawing function} for the pictures the interface file (an IniFile)
    names under the keys of the table ({(section, key): drawing function})."""
    out = {}
    for (section, key), draw in table.items():
        found = interface.section(section)
        path = media_path(found.get(key) or "") if found else None
        if path:
            out[path] = draw
    return out


# ---- the zone menu and the screens of war and exploration ----

INTERFACE[("Graphics-In-game", "Incognito-Leader")] = emblems.random_logo

# The screens' backgrounds: the panels their parts stand on, in the background's half-size pixels.
_ZONE_BACKGROUNDS = {
    "ZonaInfo-Fon": ((10, 30, 180, 186), (184, 30, 420, 160), (424, 28, 630, 200), (10, 204, 630, 272)),
    "AtackPlan-Fon": ((20, 44, 410, 240), (414, 44, 630, 150), (414, 154, 630, 236), (20, 240, 630, 286)),
    "AtackResult-Fon": ((14, 28, 318, 286), (322, 28, 626, 286)),
    "AtackEnd-Fon": ((14, 30, 176, 158), (184, 30, 626, 135), (2, 160, 638, 304)),
    "ArmyMove-Fon": ((10, 30, 526, 290), (520, 88, 630, 126)),
    "Spy-Fon": ((86, 40, 540, 140), (86, 142, 554, 282)),
    "SearchArts-Fon": ((14, 28, 306, 198), (316, 28, 626, 108), (316, 108, 626, 178), (14, 196, 626, 264)),
    "KillMutants-Fon": ((22, 28, 244, 258), (312, 28, 498, 258), (496, 50, 626, 96)),
    "PsyControl-Fon": ((30, 40, 170, 175), (182, 40, 626, 165)),
    "LeaveZone-Fon": ((60, 66, 580, 212),),
    "Rebase-Fon": ((60, 66, 580, 212),),
}
for _key, _panels in _ZONE_BACKGROUNDS.items():
    INTERFACE[("Graphics-In-game", _key)] = (lambda p=_panels: screen_background(p, ((120, 300, 6), (600, 40, 5)), 29))


# ---- the economy's screens ----

# Their backgrounds, laid out like the zone screens': the panels their parts stand on.
_ECONOMY_BACKGROUNDS = {
    "Buildings-Fon": ((4, 43, 636, 149), (64, 150, 576, 292)),
    "BuyUnits-Fon": tuple(((15 + 315 * r) // 2 - 3, 29, (315 + 315 * r) // 2 + 3, 272) for r in range(4)),
    "Stock-Fon": ((6, 30, 634, 72), (6, 73, 634, 258)),
    "Rearm-Fon": ((12, 46, 122, 268), (134, 42, 426, 262), (434, 56, 634, 150), (6, 270, 634, 306)),
    "AmmoUp-Fon": ((6, 126, 146, 200), (164, 126, 436, 228), (494, 126, 634, 200), (64, 228, 576, 306)),
    "Diplomacy-Fon": ((12, 44, 314, 158), (326, 44, 628, 158), (12, 172, 628, 235), (12, 236, 628, 306)),
    "SelectTrader-Fon": ((8, 43, 632, 157), (8, 158, 632, 272)),
    "Market-Fon": ((6, 28, 314, 306), (326, 28, 634, 306)),
}
for _key, _panels in _ECONOMY_BACKGROUNDS.items():
    INTERFACE[("Graphics-In-game", _key)] = (lambda p=_panels: screen_background(p, ((520, 280, 6), (90, 60, 5)), 29))
