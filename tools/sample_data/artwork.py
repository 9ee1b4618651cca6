"""The drawn pictures of the campaigns and scenarios: campaign buttons, scenario logos (with a
small copy of the scenario's map), achievement medals, the fractions' logos and map icons, the
frames the world map lays over them by diplomatic status, the icon of an unseen zone, and the
screens' pictures the interface file names.

Which picture a file is comes from the data files that name it (`catalogue`), so a new
scenario gets its pictures without a change here. Integer arithmetic only.
"""

from pathlib import Path

from . import badges, emblems, fractionart, paint as P, pictures, portraits, screens, world
from .pictures import digest
from .emblems import fraction_colour
from .iniformat import IniFile, load_language_file, read_bool, read_int
from .screens import Canvas

# The logo of a fraction that names none.
NO_LOGO = "gfx\\icons\\groups\\NoData.png"

GOLD, GREEN, RED = (236, 196, 80), (70, 200, 84), (214, 48, 40)
ICON = 25  # the map icons and their frames, in pixels



def _mix(a, b, k, n):
    return tuple(a[c] + (b[c] - a[c]) * k // n for c in range(3))


def _disc(c, cx, cy, r2, rgba, x0=0, y0=0, x1=None, y1=None):
    """Fills the pixels whose doubled-centre distance to (cx, cy) (doubled too) is within r2."""
    x1 = c.width if x1 is None else x1
    y1 = c.height if y1 is None else y1
    for y in range(y0, y1):
        for x in range(x0, x1):
            if (2 * x + 1 - cx) ** 2 + (2 * y + 1 - cy) ** 2 <= r2:
                c.rect(x, y, 1, 1, rgba)


def _text(c, x, y, word, cell, rgba, shadow=None):
    for k, letter in enumerate(word):
        bits = P.FONT[letter]
        for j in range(7):
            for i in range(5):
                if bits[j * 5 + i] == "1":
                    if shadow:
                        c.rect(x + k * 6 * cell + i * cell + 1, y + j * cell + 1, cell, cell, shadow)
                    c.rect(x + k * 6 * cell + i * cell, y + j * cell, cell, cell, rgba)


def _text_width(word, cell):
    return (6 * len(word) - 1) * cell


def _polygon(c, points, rgba):
    """Fills a polygon (even-odd rule, pixel centres)."""
    ys = [p[1] for p in points]
    for y in range(max(min(ys), 0), min(max(ys) + 1, c.height)):
        cross = []
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 <= y < y1) or (y1 <= y < y0):
                cross.append(x0 + (y - y0) * (x1 - x0) // (y1 - y0))
        cross.sort()
        for a, b in zip(cross[0::2], cross[1::2]):
            c.rect(a, y, b - a + 1, 1, rgba)


# Map icons and their frames.

def map_icon(fraction, letter, variant):
    """A round badge in the fraction's colour with its letter; a fraction's icon under another
    ideology (variant) carries a light band across."""
    colour = fraction_colour(fraction)
    c = Canvas(ICON, ICON)
    _disc(c, 25, 25, 19 * 19, (20, 18, 16, 255))
    _disc(c, 25, 25, 17 * 17, _mix(colour, (255, 255, 255), 1, 3) + (255,))
    _disc(c, 25, 25, 15 * 15, colour + (255,))
    if variant:
        c.rect(5, 8, 15, 9, _mix(colour, (0, 0, 0), 2, 5))
    light = sum(colour) > 480
    ink = (24, 20, 18) if light else (250, 246, 236)
    _text(c, 10, 9, letter, 1, ink)
    return c.png()


def status_frame(kind):
    """A frame laid over a map icon, transparent inside, its shape telling the status at a
    glance: own zones a gold square, allies a green ring, enemies a red diamond with spikes."""
    c = Canvas(ICON, ICON)
    dark = (16, 12, 10, 255)
    if kind == "current":
        c.frame(0, 0, ICON, ICON, 4, dark)
        c.frame(1, 1, ICON - 2, ICON - 2, 2, GOLD)
        for x, y in ((0, 0), (ICON - 6, 0), (0, ICON - 6), (ICON - 6, ICON - 6)):
            c.rect(x, y, 6, 6, dark)
            c.rect(x + 1, y + 1, 4, 4, GOLD)
    elif kind == "ally":
        for y in range(ICON):
            for x in range(ICON):
                d = (2 * x + 1 - ICON) ** 2 + (2 * y + 1 - ICON) ** 2
                if 19 * 19 < d <= 25 * 25:
                    c.rect(x, y, 1, 1, GREEN if 20 * 20 < d <= 24 * 24 else dark)
    else:
        for y in range(ICON):
            for x in range(ICON):
                d = abs(2 * x + 1 - ICON) + abs(2 * y + 1 - ICON)
                if 24 <= d <= 34:
                    c.rect(x, y, 1, 1, RED if 26 <= d <= 32 else dark)
    return c.png()


def incognito_icon():
    """An unseen zone: a grey badge with a question mark."""
    c = Canvas(ICON, ICON)
    _disc(c, 25, 25, 19 * 19, (20, 18, 16, 255))
    _disc(c, 25, 25, 17 * 17, (150, 150, 150, 255))
    _disc(c, 25, 25, 15 * 15, (96, 98, 104, 255))
    _text(c, 10, 9, "?", 1, (236, 236, 236))
    return c.png()


# Achievement medals, 75 x 75: a coloured medal with the sign of the achievement's kind.

def _sign(c, kind, ink):
    if kind == "Conquest":  # a flag on a pole
        c.rect(26, 16, 4, 42, ink)
        _polygon(c, [(30, 16), (52, 23), (30, 32)], ink)
    elif kind == "KillFraction":  # crossed blades
        for i in range(34):
            c.rect(20 + i, 20 + i, 4, 4, ink)
            c.rect(51 - i, 20 + i, 4, 4, ink)
        c.rect(16, 48, 14, 4, ink)
        c.rect(45, 48, 14, 4, ink)
    elif kind == "ZonaControl":  # three peaks held by a marker
        _polygon(c, [(14, 54), (28, 30), (38, 46), (48, 26), (62, 54)], ink)
        c.rect(46, 12, 3, 15, ink)
        c.rect(49, 12, 9, 6, ink)
    elif kind == "IdeologyOnly":  # a star
        _polygon(c, [(37, 12), (44, 30), (63, 30), (48, 41), (54, 60), (37, 48), (21, 60), (27, 41),
                     (12, 30), (31, 30)], ink)
    else:  # an event: an eye that saw it happen
        for y in range(20, 56):
            for x in range(8, 68):
                if (x - 37) ** 2 + 4 * (y - 37) ** 2 <= 26 * 26:
                    c.rect(x, y, 1, 1, ink)
        _disc(c, 75, 75, 20 * 20, (24, 20, 18, 255), 26, 26, 50, 50)
        _disc(c, 75, 75, 8 * 8, ink, 30, 30, 46, 46)


def achievement_icon(kind, number):
    hues = [(196, 60, 48), (52, 120, 196), (60, 160, 70), (200, 150, 40), (140, 70, 170), (40, 150, 150)]
    base = hues[(number - 1) % len(hues)]
    c = Canvas(75, 75)
    _disc(c, 75, 75, 74 * 74, (30, 24, 18, 255))
    _disc(c, 75, 75, 70 * 70, GOLD)
    _disc(c, 75, 75, 62 * 62, _mix(base, (0, 0, 0), 1, 3))
    for y in range(75):  # the medal lit from the upper left
        for x in range(75):
            dd = (2 * x - 74) ** 2 + (2 * y - 74) ** 2
            if dd <= 60 * 60:
                k = max(0, min(6, 3 + (74 - 2 * x + 74 - 2 * y) // 40))
                c.rect(x, y, 1, 1, _mix(_mix(base, (0, 0, 0), 1, 3), _mix(base, (255, 255, 255), 1, 3), k, 6))
    _sign(c, kind, (250, 240, 210))
    # the number, small, under the sign, so that two medals of one kind differ
    for i in range(number):
        c.rect(37 - 3 * number + 6 * i + 1, 62, 4, 4, (250, 240, 210))
    return c.png()


# Scenario logos, 150 x 250: the scenario's map in small, its name, its marks.

def _map_colours(map_png):
    """The map picture as rows of (r, g, b)."""
    ihdr, plte, raw = pictures.png_content(map_png)
    w = int.from_bytes(ihdr[0:4], "big")
    h = int.from_bytes(ihdr[4:8], "big")
    pal = [tuple(plte[i:i + 3]) for i in range(0, len(plte), 3)]
    return w, h, [[pal[v] for v in raw[y * (w + 1) + 1:(y + 1) * (w + 1)]] for y in range(h)]


def _lines(title, width):
    """The title's words in block letters, as lines of at most width letters (two at most)."""
    words = ["".join(ch for ch in w.upper() if ch in P.FONT) for w in title.split()]
    lines = [""]
    for word in filter(None, words):
        if lines[-1] and len(lines[-1]) + 1 + len(word) > width:
            lines.append("")
        lines[-1] = (lines[-1] + " " + word).strip()
    return [line[:width] for line in lines[:2]]


def scenario_logo(name, title, map_png, tutorial, achievements, active):
    w, h = 150, 250
    frame = GOLD if active else (120, 132, 146)
    top = (36, 44, 58) if active else (24, 28, 36)
    rows = [[_mix(top, (10, 12, 16), y, h)] * w for y in range(h)]
    mw, mh, colours = _map_colours(map_png)
    # the map, cut to a 134 x 150 window around its middle
    box_w, box_h = 134, 150
    step = max(1, min(mw * 2 // box_w, mh * 2 // box_h))
    if tutorial:
        step = max(1, step // 2)  # closer in: the harbour where the tutorial starts
    # where the window sits differs by scenario, so that scenarios of one map differ
    d = digest(name)
    ox = (mw - box_w * step // 2) * (d[0] % 5) // 4
    oy = (mh - box_h * step // 2) * (d[1] % 5) // 4
    for y in range(box_h):
        for x in range(box_w):
            sx, sy = ox + x * step // 2, oy + y * step // 2
            pixel = colours[min(max(sy, 0), mh - 1)][min(max(sx, 0), mw - 1)]
            rows[8 + y][8 + x] = pixel if active else _mix(pixel, (0, 0, 0), 1, 4)
    c = _RgbCanvas(rows)
    c.frame(7, 7, box_w + 2, box_h + 2, 1, (10, 10, 12))
    band = (40 + d[2] % 120, 40 + d[3] % 120, 40 + d[4] % 120)
    c.rect(3, 162, w - 6, 40, _mix(band, (0, 0, 0), 1, 2) if active else _mix(band, (0, 0, 0), 2, 3))
    lines = _lines(title, 11)
    for i, word in enumerate(lines):
        _text(c, (w - _text_width(word, 2)) // 2, 168 + i * 17 + (8 if len(lines) == 1 else 0), word, 2,
              (250, 236, 200) if active else (214, 204, 180), shadow=(0, 0, 0))
    if tutorial:  # a compass rose: the scenario that shows the way
        _polygon(c, [(75, 196), (81, 214), (75, 232), (69, 214)], GOLD)
        _polygon(c, [(57, 214), (75, 208), (93, 214), (75, 220)], (214, 204, 180))
    for i in range(min(achievements, 8)):  # one small medal for each achievement
        x = 75 - 7 * min(achievements, 8) + 14 * i + 3
        _disc(c, 2 * x + 8, 2 * 214 + 8, 7 * 7, GOLD, x - 1, 209, x + 10, 220)
    c.frame(0, 0, w, h, 3 if active else 2, frame)
    return c.png()


class _RgbCanvas(Canvas):
    """A canvas of any number of colours, written as an RGB picture."""

    def __init__(self, rows):
        self.width, self.height = len(rows[0]), len(rows)
        self.pixels = [list(r) for r in rows]

    def rect(self, x, y, w, h, rgba):
        colour = tuple(rgba[:3])
        for row in self.pixels[max(y, 0):max(0, min(y + h, self.height))]:
            for i in range(max(x, 0), min(x + w, self.width)):
                row[i] = colour

    def png(self):
        return pictures.png_rgb(self.width, self.height, [b"".join(bytes(p) for p in row) for row in self.pixels])


# Campaign buttons, 300 x 250: a scene of the campaign with its name on a band below.

CAMPAIGN_TITLES = {"jorv": "Vurn Basin", "jtu": "Tutorial"}


def _ridge(base, period, amplitude, shift, width=300, bottom=250):
    """A mountain ridge over the given width, as a polygon in eighths."""
    u = P.UNIT
    points = [(0, bottom * u)]
    for x in range(0, width + 1, 6):
        phase = (x + shift) % period
        peak = amplitude * (phase if phase < period // 2 else period - phase) // (period // 2)
        wobble = ((x * 7 + shift) % 23) // 6
        points.append((x * u, (base - peak + wobble) * u))
    points.append((width * u, bottom * u))
    return P.polygon(points)


def campaign_button(code, active):
    u = P.UNIT
    w, h = 300, 250
    pic = P.Picture(w, h, (20, 22, 26))
    if code == "locked":
        pic.rows(0, h, lambda y: _mix((46, 48, 54), (20, 21, 24), y, h - 1))
        metal, dark = (128, 132, 140), (30, 32, 36)
        pic.fill(P.ring(150 * u, 98 * u, 26 * u, 17 * u) & P.rect(0, 60 * u, w * u, 104 * u), metal)
        pic.fill(P.rect(124 * u, 98 * u, 133 * u, 112 * u) | P.rect(167 * u, 98 * u, 176 * u, 112 * u), metal)
        pic.fill(P.rounded_rect(112 * u, 108 * u, 188 * u, 170 * u, 8 * u), metal)
        pic.fill(P.rounded_rect(116 * u, 112 * u, 184 * u, 166 * u, 6 * u), (104, 108, 116))
        pic.fill(P.disc(150 * u, 132 * u, 8 * u) | P.polygon([(146 * u, 134 * u), (154 * u, 134 * u),
                                                                (157 * u, 154 * u), (143 * u, 154 * u)]), dark)
        pic.fill(P.frame(0, 0, w * u, h * u, 2 * u), (90, 94, 100))
        return pic.png()
    title = CAMPAIGN_TITLES.get(code, code).upper()
    if code == "jorv":  # the basin at dusk: ridges round a valley with a lake
        sky, glow = ((40, 52, 86), (222, 140, 86))
        if active:
            sky, glow = _mix(sky, (255, 255, 255), 1, 6), _mix(glow, (255, 255, 255), 1, 6)
        pic.rows(0, 160, lambda y: _mix(sky, glow, y, 159))
        for r, alpha in ((34, 40), (24, 70)):
            pic.fill(P.disc(196 * u, 104 * u, r * u), (255, 214, 150, alpha))
        pic.fill(P.disc(196 * u, 104 * u, 15 * u), (255, 226, 170))
        for layer, (colour, base) in enumerate((((104, 74, 92), 120), ((68, 48, 64), 146), ((38, 28, 40), 168))):
            pic.fill(_ridge(base, 120 - 24 * layer, 46 - 10 * layer, 37 * layer + 11), colour)
        pic.fill(P.ellipse(150 * u, 180 * u, 78 * u, 10 * u), (70, 118, 162))
        pic.fill(P.ellipse(150 * u, 178 * u, 52 * u, 3 * u), (150, 176, 200))
    else:  # a map with a compass rose and a dotted road: the way in
        sky, ground = ((34, 76, 96), (112, 146, 84))
        if active:
            sky, ground = _mix(sky, (255, 255, 255), 1, 6), _mix(ground, (255, 255, 255), 1, 6)
        pic.rows(0, 140, lambda y: _mix(sky, (196, 210, 160), y, 139))
        pic.rows(140, h, lambda y: ground)
        sheet = P.polygon([(48 * u, 30 * u), (252 * u, 24 * u), (256 * u, 176 * u), (44 * u, 182 * u)])
        pic.fill(P.shifted(sheet, 3 * u, 3 * u), (0, 0, 0, 90))
        pic.fill(sheet, (230, 218, 176))
        pic.fill(sheet - P.polygon([(52 * u, 34 * u), (248 * u, 28 * u), (252 * u, 172 * u), (48 * u, 178 * u)]),
                 (120, 92, 58))
        for i in range(7):
            x, y = 74 + 22 * i, 156 - 14 * i - (i % 2) * 8
            pic.fill(P.rounded_rect(x * u, y * u, (x + 10) * u, (y + 5) * u, 2 * u), (176, 62, 42))
        pic.fill(P.polygon([(206 * u, 44 * u), (214 * u, 76 * u), (206 * u, 108 * u), (198 * u, 76 * u)]),
                 (176, 62, 42))
        pic.fill(P.polygon([(174 * u, 76 * u), (206 * u, 68 * u), (238 * u, 76 * u), (206 * u, 84 * u)]),
                 (60, 60, 66))
        pic.fill(P.disc(206 * u, 76 * u, 4 * u), (230, 218, 176))
    # the name on its band
    band_top = 194
    pic.fill(P.rect(0, band_top * u, w * u, h * u), (12, 14, 18, 230))
    pic.fill(P.rect(0, band_top * u, w * u, (band_top + 2) * u), GOLD if active else (138, 150, 164))
    cell = 4 * u
    x = (w * u - P.text_width(title, cell)) // 2
    y = (band_top + 2 + (h - band_top - 2 - 28) // 2) * u
    word = P.letters(x, y, title, cell)
    pic.fill(P.shifted(word, 2 * u, 2 * u), (0, 0, 0))
    pic.fill(word, (250, 222, 140) if active else (232, 226, 210))
    pic.fill(P.frame(0, 0, w * u, h * u, (4 if active else 2) * u), GOLD if active else (138, 150, 164))
    return pic.png()


def _title(folder):
    """The scenario's English name, or its folder's."""
    path = folder / "locale" / "enus" / "messages.csv"
    if path.exists():
        for key, text in load_language_file(path)[0]:
            if key == "ScenarioName":
                return text
    return folder.name


def catalogue(data_dir, maps, media_path, areas=None):
    """{picture path: drawing function} for the pictures drawn here; maps gives each map
    folder's picture bytes (and areas its area raster, rows of zone numbers), media_path
    turns a value of a data file into a picture path."""
    data_dir = Path(data_dir)
    out = {}
    for code, folder in (("jorv", "jorv"), ("jtu", "jtu")):
        if (data_dir / "campanings" / folder).is_dir():
            out["gfx/interface/campaigns/%s.png" % code] = (lambda k=code: campaign_button(k, False))
            out["gfx/interface/campaigns/%s-active.png" % code] = (lambda k=code: campaign_button(k, True))
    out["gfx/interface/campaigns/locked.png"] = lambda: campaign_button("locked", False)
    out["gfx/interface/world/incognito-mapicon.png"] = incognito_icon
    out["gfx/elements/globalmap/current.png"] = lambda: status_frame("current")
    out["gfx/elements/globalmap/ally.png"] = lambda: status_frame("ally")
    out["gfx/elements/globalmap/war.png"] = lambda: status_frame("war")
    colours = {}  # each map's picture as rows of colours, decoded once

    def map_colours(name):
        if name not in colours:
            colours[name] = _map_colours(maps[name])
        return colours[name]
    for settings in sorted(data_dir.glob("campanings/*/*/settings.ini")):
        folder = settings.parent
        main = IniFile.load(settings).section("Main")
        map_name = (main.get("Map") or "").casefold()
        picture = maps.get(map_name)
        if picture is None:
            continue
        fractionart.catalogue(data_dir, folder, map_name, lambda m=map_name: map_colours(m), media_path, out)
        count = read_int(main.get("AchievementsCount")) if read_bool(main.get("Achievements")) else 0
        tutorial = read_bool(main.get("IsTutorial"))
        for key, active in (("ScenarioLogo-Standart", False), ("ScenarioLogo-Active", True)):
            path = media_path(main.get(key) or '')
            if path:
                out[path] = (lambda n=folder.name, f=folder, p=picture, t=tutorial, a=count, s=active:
                             scenario_logo(n, _title(f), p, t, a, s))
        if count and (folder / "achievements.ini").exists():
            ach = IniFile.load(folder / "achievements.ini")
            for n in range(1, count + 1):
                sec = ach.section("Achiv-%d" % n)
                path = media_path(sec.get("ImgLogoEnabled") or "") if sec else None
                if path:
                    out[path] = (lambda k=sec.get("Type", ""), i=n: achievement_icon(k, i))
        if (folder / "rules.ini").exists():
            rules = IniFile.load(folder / "rules.ini")
            for n in range(1, 21):
                sec = rules.section("Rule-%d" % n)
                if not sec:
                    continue
                for key, available, chosen in (("Img-NonAvailable", False, False), ("Img-Available", True, False),
                                               ("Img-NonAvailable-Selected", False, True),
                                               ("Img-Available-Selected", True, True)):
                    path = media_path(sec.get(key) or "")
                    if path and path not in out:
                        out[path] = (lambda i=n, a=available, s=chosen: badges.rule_badge(i, a, s))
        for group in sorted((folder / "groups").glob("*.ini")):
            ini = IniFile.load(group)
            for section in ini.sections:
                path = media_path(section.get("IconMap") or "")
                if path and path not in out:
                    name = Path(path).stem
                    fraction = name.split("-")[0]
                    out[path] = (lambda f=fraction, v="-" in name: map_icon(f, f[:1].upper(), v))
                path = media_path(section.get("Logo-Standart") or "")
                if path and path not in out:
                    out[path] = (lambda n=Path(path).stem: emblems.fraction_logo(n))
    for map_name, raster in sorted((areas or {}).items()):
        fractionart.locations(data_dir, map_name, lambda m=map_name: map_colours(m), raster, media_path, out)
    out.setdefault(media_path(NO_LOGO), emblems.no_logo)
    interface = data_dir / "default" / "interface.ini"
    out.update(world.BUILT_IN)
    if interface.exists():
        ini = IniFile.load(interface)
        out.update(screens.catalogue(ini, media_path))
        out.update(screens.catalogue(ini, media_path, world.INTERFACE))
        out.update(screens.catalogue(ini, media_path, portraits.INTERFACE))
    return out

