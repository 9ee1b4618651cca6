"""Which picture of a scenario's screens is which, found through the files that name them:
the upgrades' icons (by "Type" and the chain of "Need"), the buildings' pictures (by name),
the goods' icons (by name, category and level), the advisors' and leaders' portraits (by identifier, fraction and English name),
the ideologies' medallions, the events' map icons and the tutorial's faces and pages."""

from pathlib import Path

from . import badges, buildings, emblems, goods, portraits, scenes, tutorial, world
from .iniformat import IniFile, load_language_file, read_int, read_list


def _texts(folder):
    path = folder / "locale" / "enus" / "messages.csv"
    return dict(load_language_file(path)[0]) if path.exists() else {}


def _chain_depth(folder, name, seen=()):
    """1 for an upgrade that needs none, one more for each upgrade before it."""
    path = folder / "upgrades" / (name + ".ini")
    if name in seen or not path.exists():
        return 1
    need = IniFile.load(path).get("main", "Need")
    return 1 if not need else 1 + _chain_depth(folder, need.strip().casefold(), seen + (name,))


def _map_icons(map_folder):
    ini = IniFile.load(map_folder / "territories_icon_coordinates.ini")
    out, n = [], 1
    while ini.get("Icons", "Zona%d-X" % n) is not None:
        out.append((read_int(ini.get("Icons", "Zona%d-X" % n)), read_int(ini.get("Icons", "Zona%d-Y" % n))))
        n += 1
    return out


# A new game's diplomacy code in "main.ini": -1 always war, 0 war, 1 neutral, 2 ally, 3 always
# ally, 4 always neutral; a pair the block leaves out is neutral.
_STATUS_OF_CODE = {-1: "enemy", 0: "enemy", 1: "neutral", 2: "ally", 3: "ally", 4: "neutral"}


def _start_map(main, map_folder, zones, own, fog):
    """The map of a new game as the fraction `own` sees it at the first turn: [(owner, status)]
    for zones 1..n, the status "own", "enemy", "ally", "neutral" or, under the fog of war,
    "unseen" for a zone neither its own nor an ally's nor next to one of its own; then the
    zone of its main base (0 for none)."""
    codes = {}
    for key, value in (main.section("Diplomacy").entries if main.section("Diplomacy") else []):
        first, _, second = key.casefold().partition("-")
        codes[frozenset((first, second))] = read_int(value, 1)
    owners = [(main.get("Zona%d" % n, "Owner") or "").casefold() for n in range(1, zones + 1)]
    links = IniFile.load(map_folder / "links.ini") if (map_folder / "links.ini").exists() else None

    def status(owner):
        if owner == own:
            return "own"
        return _STATUS_OF_CODE.get(codes.get(frozenset((own, owner)), 1), "neutral") if owner else "neutral"

    def linked(n):
        count = read_int(links.get("Zona-%d" % n, "Count"), 0) if links else 0
        return [read_int(links.get("Zona-%d" % n, str(k)), 0) for k in range(1, count + 1)]

    out = []
    for n, owner in enumerate(owners, 1):
        seen = status(owner)
        if fog and seen not in ("own", "ally") and not any(0 < z <= zones and owners[z - 1] == own for z in linked(n)):
            seen = "unseen"
        out.append((owner, seen))
    return out, read_int(main.get("MainZoneFraction", own), 0)


# The pictures a fraction's troops may be rearmed to wear, two of each rank, in the folder its
# file names ("UnitWayFace"); the rearm screen browses every picture of that folder.
FACE_VARIANTS = 2


def unit_faces(folder):
    """[(picture as a data file would name it, rank 1..4, variant)] of a "UnitWayFace" folder."""
    base = folder.strip().rstrip("\\/")
    return [("%s\\rank%d-%d.png" % (base, rank, v), rank, v)
            for rank in range(1, 5) for v in range(1, FACE_VARIANTS + 1)] if base else []


def _unit_face(fraction, folder, rank, variant, template):
    """The face `variant` of a rank's folder: in the rank's gear, unlike the rank's own picture
    (`template`, its identifier and name) and the variants before it. The few features a face
    is put together from may repeat, so a face that would repeat one is drawn again."""
    colour, gear = emblems.fraction_colour(fraction), portraits.gear_of(fraction, rank)
    taken = {portraits.portrait(template[0], template[1], colour, side=100, extra=gear, rank=rank)} if template else set()
    salt, faces = 0, []
    while len(faces) < variant:
        face = portraits.portrait("%s-face-%d-%d" % (folder, rank, salt), "", colour, side=100, extra=gear, rank=rank)
        salt += 1
        if face not in taken:
            taken.add(face)
            faces.append(face)
    return faces[-1]


def locations(data_dir, map_name, map_colours, raster, media_path, out):
    """Adds the pictures of a map's locations ("Image" of its territoriesinfo.ini), each
    showing its zones (those of "Location" naming it) on the map."""
    folder = Path(data_dir) / "maps" / map_name
    if not (folder / "territoriesinfo.ini").exists():
        return
    info = IniFile.load(folder / "territoriesinfo.ini")
    images = info.section("Image")
    zones_of = {}
    for key, value in (images.entries if images else []):
        if value and key.casefold().startswith("zona") and key[4:].isdigit():
            zones_of.setdefault(value, []).append(int(key[4:]))
    icons = _map_icons(folder)
    for value, zones in zones_of.items():
        path = media_path(value)
        if path and path not in out:
            out[path] = lambda z=tuple(zones): tutorial.location_picture(map_colours(), raster, z, icons)


def catalogue(data_dir, folder, map_name, map_colours, media_path, out):
    """Adds {picture path: drawing function} for the fraction screens' pictures the scenario in
    `folder` names and `out` lacks; map_colours() gives its map as rows of colours."""
    texts = _texts(folder)
    main = IniFile.load(folder / "main.ini") if (folder / "main.ini").exists() else None

    def add(value, draw):
        path = media_path(value or "")
        if path and path not in out:
            out[path] = draw

    for ini_path in sorted((folder / "upgrades").glob("*.ini")):
        sec = IniFile.load(ini_path).section("main")
        if sec:
            stem = ini_path.stem
            add(sec.get("Logo-NonActive"), lambda k=sec.get("Type", ""), s=stem:
                badges.upgrade_icon(k, _chain_depth(folder, s), s))

    for ini_path in [folder / "events_story.ini"] + sorted((folder / "randomevents").glob("*.ini")):
        if ini_path.exists():
            for sec in IniFile.load(ini_path).sections:
                add(sec.get("Icon"), lambda s=Path(media_path(sec.get("Icon") or "x") or "x").stem: world.map_event_icon(s))
                add(sec.get("Img"), lambda k=sec.name, t=sec.get("Type", ""): scenes.event_picture(k, t))
                if sec.get("Type") in scenes.COUNTED:
                    add(sec.get("TargetResourceImg"), lambda w=scenes.COUNTED[sec.get("Type")]: scenes.count_target(w))
    for ini_path in sorted((folder / "specialevents").glob("*.ini")):
        sec = IniFile.load(ini_path).section("main")
        if sec:
            add(sec.get("Img"), lambda s=ini_path.stem: scenes.event_picture(s, s))
            add(sec.get("TargetResourceImg"), lambda s=ini_path.stem: scenes.event_target(s))
    if (folder / "achievements.ini").exists():
        for sec in IniFile.load(folder / "achievements.ini").sections:
            number = sec.name.rpartition("-")[2]
            add(sec.get("Img"), lambda k=sec.name, t=sec.get("Type", ""), n=int(number) if number.isdigit() else 1:
                scenes.achievement_picture(k, t, n))

    for ini_path in sorted((folder / "buildings").glob("*.ini")):
        add(IniFile.load(ini_path).get("main", "Logo-NonActive"), lambda s=ini_path.stem: buildings.building_picture(s))

    for ini_path in sorted((folder / "goods").glob("*.ini")):
        sec = IniFile.load(ini_path).section("main")
        if sec:
            level = read_int(sec.get("Level")) if (sec.get("Type") or "").casefold() == "ammunition" else 0
            add(sec.get("Img"), lambda s=ini_path.stem, c=goods.category_of(sec), n=level: goods.goods_icon(s, c, n))

    for ini_path in sorted((folder / "ideologies").glob("*.ini")):
        sec = IniFile.load(ini_path).section("main")
        if sec:
            add(sec.get("Img"), lambda s=ini_path.stem: badges.ideology_medallion(s))

    if (folder / "advisors.ini").exists():
        for sec in IniFile.load(folder / "advisors.ini").sections:
            name = texts.get("[Advisors.%s].Name" % sec.name, sec.name)
            colour = emblems.fraction_colour(sec.get("Fraction", sec.name))
            add(sec.get("Img"), lambda k=sec.name, n=name, c=colour: portraits.portrait(k, n, c))

    leaders_of = {}
    if main and main.section("Group-Leaders"):
        leaders_of = {v.casefold(): k for k, v in main.section("Group-Leaders").entries if v}
    for ini_path in sorted((folder / "leaders").glob("*.ini")):
        stem = ini_path.stem
        name = texts.get("[Leaders.%s].Name" % stem, stem)
        colour = emblems.fraction_colour(leaders_of.get(stem.casefold(), stem))
        add(IniFile.load(ini_path).get("main", "Img"), lambda k=stem, n=name, c=colour: portraits.portrait(k, n, c))

    # the troops, spies and traders: people (or things of the Brood) in their fraction's gear
    units = main.section("Units-About") if main else None
    templates = {}  # (fraction, rank): the identifier and name of the rank's unit
    if main and main.section("Group-UnitIndex") and units:
        for key, unit in main.section("Group-UnitIndex").entries:
            fraction, _, rank = key.rpartition("-")
            if not unit or not rank.isdigit() or not 1 <= int(rank) <= 4:
                continue
            templates[(fraction.casefold(), int(rank))] = (unit, units.get(unit + "-Name", unit))
            add(units.get(unit + "-Img"), lambda k=unit, n=units.get(unit + "-Name", unit), f=fraction, r=int(rank):
                portraits.portrait(k, n, emblems.fraction_colour(f), side=100, extra=portraits.gear_of(f, r), rank=r))
    for ini_path in sorted((folder / "groups").glob("*.ini")):
        fraction = ini_path.stem
        for sec in IniFile.load(ini_path).sections:  # the fraction, then its other ideologies
            for key, value in sec.entries:
                parts = key.split("-")
                if value and len(parts) == 4 and parts[:2] == ["Img", "End"]:
                    stem = Path(media_path(value) or "x").stem
                    add(value, lambda k=stem, r=parts[2], v=parts[3].casefold() == "victory",
                        f=fraction if stem.startswith(fraction) else None: scenes.end_picture(k, r, v, f))
            for rank in range(1, 5):
                add(sec.get("Spy%d-Face" % rank), lambda f=fraction, r=rank, v=sec.name: portraits.portrait(
                    "%s-%s-spy-%d" % (f, v, r), "", emblems.fraction_colour(f), side=100,
                    extra=portraits.gear_of(f, r, True), rank=r))
            add(sec.get("Trader"), lambda f=fraction, v=sec.name: portraits.portrait(
                "%s-%s-trader" % (f, v), "", emblems.fraction_colour(f), extra=portraits.trader_gear(f)))
        main_sec = IniFile.load(ini_path).section(":Main")
        for value, rank, v in unit_faces((main_sec.get("UnitWayFace") or "") if main_sec else ""):
            add(value, lambda f=fraction, d=value.rpartition("\\")[0], r=rank, n=v:
                _unit_face(f, d, r, n, templates.get((f.casefold(), r))))
    if (folder / "traders.ini").exists():
        for sec in IniFile.load(folder / "traders.ini").sections:
            add(sec.get("Img"), lambda k=sec.name: portraits.portrait(k, k, emblems.fraction_colour(k)))

    if (folder / "tutorial.ini").exists():
        settings = IniFile.load(folder / "settings.ini").section("Main")
        players = [g.casefold() for g in read_list(settings.get("GroupsForPlayer", ""))] if settings else []
        own = players[0] if players else "wardens"
        enemy = (settings.get("OwnerFractionOfAbandonedZone") if settings else None) or "mutants"
        groups = (own, enemy.casefold(), players[1] if len(players) > 1 else own)
        icons = _map_icons(Path(data_dir) / "maps" / map_name)
        fog = (settings.get("FogOfWar", "") if settings else "").strip().casefold() in ("true", "1")
        start = _start_map(main, Path(data_dir) / "maps" / map_name, len(icons), own, fog) if main else None
        tut = IniFile.load(folder / "tutorial.ini")
        for sec in tut.sections:
            face = sec.get("Face")
            if face:
                stem = Path(media_path(face) or "x").stem
                add(face, lambda s=stem, c=emblems.fraction_colour(own):
                    portraits.portrait(s.split("-")[0], "Guide", c, s.endswith("-alarmed")))
            img = sec.get("Img")
            if img:
                stem = Path(media_path(img) or "x").stem
                add(img, lambda s=stem: tutorial.page(tutorial.kind_of(s), map_colours(), icons, groups, start))
