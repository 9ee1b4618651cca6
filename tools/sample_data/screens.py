"""The pictures of the menus and frames: the main menu's panel with the title, buttons, dialog
panels, the backgrounds under the main menu, the loading ring, the icon-grid frames and the
pages' thumbnails. Integer arithmetic only, so every machine makes the same pixels."""

import hashlib
import struct
import zlib

from .pictures import _chunk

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
        raw = bytearray()
        for row in self.rows:
            raw.append(0)
            raw += row
        plte = b"".join(struct.pack("BBB", *c[:3]) for c in self.palette)
        alpha = bytes(c[3] for c in self.palette)
        chunks = (_chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 3, 0, 0, 0))
                  + _chunk(b"PLTE", plte))
        if any(a != 255 for a in alpha):
            chunks += _chunk(b"tRNS", alpha.rstrip(b"\xff") or alpha[:1])
        return (b"\x89PNG\r\n\x1a\n" + chunks + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + _chunk(b"IEND", b""))


def _digest(text):
    return hashlib.md5(text.encode("utf-8")).digest()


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
    """A background of a dialog or page: a dark panel with a light frame, its tint from the key."""
    d = _digest(key)
    tint = (d[0] % 12, d[1] % 12, d[2] % 12)
    c = Canvas(320, 200)
    c.gradient(0, 0, 320, 200, (26 + tint[0], 30 + tint[1], 40 + tint[2], 240), (12, 14, 19, 245))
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


def loading_ring():
    """A ring with a bright quarter, the loading picture."""
    c = Canvas(64, 64)
    for y in range(64):
        for x in range(64):
            dx, dy = 2 * x - 63, 2 * y - 63
            d = dx * dx + dy * dy
            if 40 * 40 <= d <= 60 * 60:
                c.rect(x, y, 1, 1, (236, 196, 112) if dx > 0 and dy < 0 else (80, 88, 100))
    return c.png()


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
    d = _digest(key)
    base = (40 + d[0] % 80, 40 + d[1] % 80, 40 + d[2] % 80)
    c = Canvas(128, 72)
    c.gradient(0, 0, 128, 72, base + (255,), tuple(v // 2 for v in base) + (255,), 16)
    for y in range(22, 51):
        reach = 14 - abs(y - 36)
        c.rect(56, y, 2 * max(reach, 0) + 1, 1, (240, 240, 240))
    c.frame(0, 0, 128, 72, 1, (200, 200, 200))
    return c.png()


def grid_frame(rgba, thickness, size=100):
    """A frame with a transparent middle, laid over a picture."""
    c = Canvas(size, size)
    c.frame(0, 0, size, size, thickness, rgba)
    return c.png()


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
    "gfx/elements/activated100x100/default.png": lambda: grid_frame((120, 132, 146, 255), 3),
    "gfx/elements/activated100x100/active.png": lambda: grid_frame((236, 196, 112, 255), 3),
    "gfx/elements/activated100x100/selected.png": lambda: grid_frame((90, 200, 110, 220), 6),
}


def radio(checked, active):
    """A radio button of the option screens, 25 by 25: a ring, with a dot when it is marked;
    gold under the mouse."""
    ring = (236, 196, 112) if active else (170, 182, 196)
    c = Canvas(25, 25)
    for y in range(25):
        for x in range(25):
            d = (2 * x - 24) ** 2 + (2 * y - 24) ** 2
            if d <= 24 * 24:
                c.rect(x, y, 1, 1, ring if d >= 19 * 19 else (16, 20, 26))
            if checked and d <= 10 * 10:
                c.rect(x, y, 1, 1, ring)
    return c.png()


def volume_button(plus, loud, active):
    """A volume button, 30 by 30: a minus or a plus on a dark square, framed in the colour of its
    row (all sound, or one kind of sound); gold under the mouse."""
    frame = (236, 196, 112) if active else ((200, 150, 90) if loud else (138, 150, 164))
    c = Canvas(30, 30, (24, 28, 36, 255))
    c.frame(0, 0, 30, 30, 2, frame)
    c.rect(7, 13, 16, 4, frame)
    if plus:
        c.rect(13, 7, 4, 16, frame)
    return c.png()


_DRAWN = {
    "gfx/interface/radio-checked.png": lambda: radio(True, False),
    "gfx/interface/radio-checked-active.png": lambda: radio(True, True),
    "gfx/interface/radio-unchecked.png": lambda: radio(False, False),
    "gfx/interface/radio-unchecked-active.png": lambda: radio(False, True),
}
for _kind, _loud in (("sound", True), ("music", False)):
    for _sign in ("minus", "plus"):
        for _active in (False, True):
            _DRAWN["gfx/interface/buttons/%svolume%s%s.png" % (_kind, _sign, "-active" if _active else "")] = (
                lambda plus=_sign == "plus", loud=_loud, active=_active: volume_button(plus, loud, active))


def picture(path):
    """The picture of a path the menus draw, or None for an ordinary placeholder."""
    if path in BUILT_IN:
        return BUILT_IN[path]()
    if path in _DRAWN:
        return _DRAWN[path]()
    if path == "gfx/interface/logo.png":
        return menu_panel()
    if path == "gfx/interface/loading.png":
        return loading_ring()
    if path == "gfx/interface/buttons/standard.png":
        return button(False)
    if path == "gfx/interface/buttons/standard-active.png":
        return button(True)
    if path.startswith("gfx/interface/backgrounds/"):
        return dialog_panel(path)
    return None
