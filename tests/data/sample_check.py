"""Checks of the bundled sample data against the file formats the engine reads.

`check_scenario` walks one scenario of a campaign with its map and returns its problems
(texts naming the file and what is wrong) and the keys it has seen, so that a caller can
ask for every key of the formats to appear at least once.
"""

import re
import sys
from collections import defaultdict
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tools"))

from sample_data import pictures  # noqa: E402
from sample_data.generate import media_path  # noqa: E402
from sample_data.iniformat import IniFile, load_language_file, read_int, read_list  # noqa: E402
import scenario_keys as K  # noqa: E402

BOOL_TEXTS = ("true", "false", "1", "0")


class Report:
    def __init__(self):
        self.problems = []
        self.seen = defaultdict(set)  # kind -> keys met

    def add(self, where, text):
        self.problems.append("%s: %s" % (where, text))


def _fold(items):
    return {i.casefold() for i in items}


def _is_true(text):
    return (text or "").strip().casefold() in ("1", "true")


SCALAR_KINDS = ("int", "count", "bool", "nullbool", "real", "motivation", "coef", "colour")


def scalar_problem(kind, value):
    """Why a number, Boolean or colour is wrong, or None."""
    v = value.strip()
    f = v.casefold()
    if kind == "int":
        if read_int(v, None) is None:
            return "not an integer: %r" % value
    elif kind == "count":
        n = read_int(v, None)
        if n is None or n < 0:
            return "not a count: %r" % value
    elif kind == "bool":
        if f not in BOOL_TEXTS:
            return "not a Boolean: %r" % value
    elif kind == "nullbool":
        if f and f not in BOOL_TEXTS:
            return "not a Boolean: %r" % value
    elif kind in ("real", "motivation"):
        try:
            x = float(v.replace(",", "."))
        except ValueError:
            return "not a number: %r" % value
        if kind == "motivation" and x <= 0:
            return "a unit motivation must be above 0: %r" % value
    elif kind == "coef":
        if v != "False":
            try:
                float(v.replace(",", "."))
            except ValueError:
                return "neither a number nor False: %r" % value
    elif kind == "colour":
        if not re.fullmatch(r"\$[0-9A-Fa-f]{1,8}|-?\d+|cl[A-Za-z]+", v):
            return "not a colour: %r" % value
    return None


class Scenario:
    """One scenario with its map, as the campaign controller layers them."""

    def __init__(self, data_dir, campaign, name):
        self.data = Path(data_dir)
        self.name = name
        self.root = self.data / "campanings" / campaign / name
        self.report = Report()
        self._ini = {}
        self.settings = self.ini("settings.ini").section("Main")
        self.map_name = self.settings.get("Map", "")
        self.map_dir = self.data / "maps" / self.map_name.lower() if self.map_name else self.root / "map"

    # ------------------------------------------------------------ files
    def path(self, rel):
        """A scenario path under ":active:"; "map\\..." lies in the map folder."""
        parts = rel.replace("\\", "/").lower().split("/")
        if parts[0] == "map":
            return self.map_dir.joinpath(*parts[1:])
        return self.root.joinpath(*parts)

    def ini(self, rel):
        p = self.path(rel)
        if p not in self._ini:
            self._ini[p] = IniFile.load(p) if p.exists() else None
        if self._ini[p] is None:
            raise FileNotFoundError(rel)
        return self._ini[p]

    def folder(self, rel):
        p = self.path(rel)
        return sorted(f.stem for f in p.glob("*.ini")) if p.is_dir() else []

    def pictures_in(self, rel):
        """The "*.png" files of a folder of ":active:" (the data root, the campaign, the scenario)."""
        parts = rel.replace("\\", "/").lower().strip("/").split("/")
        return sorted(p for layer in (self.data, self.root.parent, self.root)
                      for p in layer.joinpath(*parts).glob("*.png"))

    def where(self, rel):
        return "%s/%s" % (self.name, rel.replace("\\", "/").lower())

    # ------------------------------------------------------------ the object lists
    def load_lists(self):
        s = self.settings
        self.goods = _fold(self.folder("goods"))
        self.good_category = {}
        for g in self.goods:
            self.good_category[g] = (self.ini("goods\\%s.ini" % g).get("main", "Category", "") or "")
        self.excluded_upgrades = _fold(read_list(s.get("ExcludedUpgrades")))
        self.excluded_buildings = _fold(read_list(s.get("ExcludedBuildings")))
        self.upgrade_files = _fold(self.folder("upgrades"))
        self.building_files = _fold(self.folder("buildings"))
        self.upgrades = self.upgrade_files - self.excluded_upgrades
        self.buildings = self.building_files - self.excluded_buildings
        self.ideologies = _fold(self.folder("ideologies"))
        self.leaders = _fold(self.folder("leaders"))
        adv = self.ini("advisors.ini")
        self.advisor_fraction = {sec.name.casefold(): (sec.get("Fraction") or "").casefold() for sec in adv.sections}
        self.advisors = set(self.advisor_fraction)
        self.fraction_files = _fold(self.folder("groups"))
        self.ai_profiles = _fold(self.ini("ai.ini").names())
        self.random_files = _fold(self.folder("randomevents"))
        self.disabled_random = _fold(read_list(s.get("DisabledRandomEvents")))
        # the zones are the areas of the area bitmap; without one the map has none
        bt = self.path("map\\map.bt")
        head = bt.read_bytes()[:20] if bt.is_file() else b""
        self.zone_count = int.from_bytes(head[16:20], "little", signed=True) \
            if len(head) == 20 and head[13] == 2 else 0
        self.typelands = _fold(self.folder("map\\typelands"))
        self.story_names = [sec.name for sec in self.ini("events_story.ini").sections]
        # type of a value -> (the identifiers it may name, a list or one name, what a wrong one is)
        self.references = {
            "good": (self.goods, False, "unknown good"), "goods": (self.goods, True, "unknown good"),
            "upgrade": (self.upgrades, False, "unknown upgrade"),
            "aiupgrade": (self.upgrades, False, "unknown upgrade"),
            "upgradefiles": (self.upgrade_files, True, "no upgrade file"),
            "building": (self.buildings, False, "unknown building"),
            "buildings": (self.buildings, True, "unknown building"),
            "aibuildings": (self.buildings, True, "unknown building"),
            "buildingfiles": (self.building_files, True, "no building file"),
            "ideology": (self.ideologies, False, "unknown ideology"),
            "fraction": (self.fraction_files, False, "no fraction file for"),
            "fractions": (self.fraction_files, True, "no fraction file for"),
            "advisor": (self.advisors, False, "unknown advisor"), "leader": (self.leaders, False, "unknown leader"),
            "randomevents": (self.random_files, True, "no random event"),
            "aiblock": (_fold(K.AI_BLOCKS), False, "unknown AI block"),
            "eventtype": (_fold(K.STORY_TYPES), False, "unknown event type"),
        }

    def participants(self):
        """The fractions that take part, in the order of their first load."""
        order = []

        def load(name):
            if name and name.casefold() not in [o.casefold() for o in order]:
                order.append(name)

        s = self.settings
        for f in read_list(s.get("GroupsForPlayer")):
            load(f)
        load("Mutants")
        load(s.get("OwnerFractionOfAbandonedZone", "Mutants"))
        if _is_true(s.get("BrainPsy")):
            load(self.special_ini(3).get("main", "NewFractionOwner"))
        if _is_true(s.get("BrainMixer")):
            load(self.special_ini(4).get("main", "NewFractionOwner"))
        for sec in sorted(self.ini("advisors.ini").sections, key=lambda x: x.name.casefold()):
            load(sec.get("Fraction"))
        main = self.ini("main.ini")
        for z in range(1, self.zone_count + 1):
            load(main.get("Zona%d" % z, "Owner", ""))
        for sec in self.ini("events_story.ini").sections:
            for key in ("NewOwner", "InvasionOwner"):
                if K.param_needed(sec, key):
                    load(sec.get(key))
        for rid in sorted(self.random_files - self.disabled_random):
            sec = self.ini("randomevents\\%s.ini" % rid).section("main")
            for key in ("NewOwner", "InvasionOwner"):
                if sec is not None and K.param_needed(sec, key):
                    load(sec.get(key))
        return order

    def special_name(self, index):
        return self.settings.get(K.SPECIAL_PARAMS[index], K.SPECIAL_NAMES[index])

    def special_ini(self, index):
        return self.ini("specialevents\\%s.ini" % self.special_name(index))

    # ------------------------------------------------------------ values
    def value_problem(self, kind, value):
        """Why a value of that type is wrong, or None."""
        v = value.strip()
        f = v.casefold()
        if kind in SCALAR_KINDS:
            return scalar_problem(kind, value)
        if kind in ("pic", "sound"):
            try:
                rel = media_path(v)
            except ValueError as e:
                return str(e)
            wanted = ".png" if kind == "pic" else ".wav"
            if rel is None or not rel.endswith(wanted):
                return "not a %s file: %r" % (wanted, value)
            if not (self.data / rel).is_file():
                return "names a missing file: %s" % rel
        elif kind in self.references:
            known, many, what = self.references[kind]
            for x in (read_list(v) if many else [v]):
                if x.casefold() not in known:
                    return "%s %r" % (what, x)
        elif kind == "goodorfalse":
            if v != "False" and f not in self.goods:
                return "unknown good %r" % v
        elif kind == "goodsgroup":
            if f not in ("system", "resource", "ammunition", "other"):
                return "unknown goods group %r" % v
        elif kind == "upgradegroup":
            if v not in K.UPGRADE_GROUPS:
                return "no rule sums the upgrade group %r" % v
        elif kind == "buildtype":
            if v.upper() not in ("WORKSHOP", "PRODUCTION"):
                return "building type %r is neither WORKSHOP nor PRODUCTION" % v
        elif kind == "leaderideology":
            if f != "unknow" and f not in self.ideologies:
                return "unknown ideology %r" % v
        elif kind == "aiprofile":
            if f and f not in self.ai_profiles:
                return "unknown AI profile %r" % v
        elif kind in ("rank", "ranks"):
            items = read_list(v) if kind == "ranks" else [v]
            if not items or any(read_int(x, 0) not in (1, 2, 3, 4) for x in items):
                return "ranks run from 1 to 4: %r" % value
        elif kind == "branches":
            if any(read_int(x, 0) not in range(1, 6) for x in read_list(v)):
                return "rule branches run from 1 to 5: %r" % value
        elif kind in ("zone", "zones"):
            for x in (read_list(v) if kind == "zones" else [v]):
                if read_int(x, 0) not in range(1, self.zone_count + 1):
                    return "no zone %r" % x
        elif kind == "rulenumber":
            if read_int(v, 0) not in range(1, 21):
                return "rules run from 1 to 20: %r" % value
        elif kind in ("allymove", "rearm"):
            if read_int(v, -1) not in (0, 1, 2):
                return "options run from 0 to 2: %r" % value
        elif kind == "difficulty":
            if f != "any" and f not in _fold(K.RANKS):
                return "unknown difficulty %r" % v
        elif kind == "achivtype":
            if v not in K.ACHIEVEMENT_TYPES:
                return "unknown achievement type %r (compared with case)" % v
        elif kind not in ("text", "list"):
            raise ValueError("no check for values of type %s" % kind)
        return None

    def check_section(self, rel, section, spec, kind, families=(), extra_ok=None):
        """Required keys present, every key known and read, every value of its type."""
        where = "%s [%s]" % (self.where(rel), section.name)
        report = self.report
        fold_spec = {k.casefold(): (k, t, need) for k, (t, need) in spec.items()}
        keys_seen = set()
        for key, value in section.entries:
            if value is None:
                report.add(where, "line without '=': %r" % key)
                continue
            kf = key.casefold()
            if kf in keys_seen:
                report.add(where, "key %s given twice" % key)
            keys_seen.add(kf)
            if kf in fold_spec:
                name, t, need = fold_spec[kf]
                if kind in ("story", "random") and name in K.EVENT_PARAM_KEYS \
                        and not K.param_needed(section, name):
                    report.add(where, "key %s is not read for this type" % key)
                    continue
                report.seen[kind].add(name)
                problem = self.value_problem(t, value)
                if problem:
                    report.add(where, "%s: %s" % (key, problem))
                continue
            fam = self._family(section, key, families)
            if fam is not None:
                template, t = fam
                report.seen[kind].add(template)
                problem = self.value_problem(t, value)
                if problem:
                    report.add(where, "%s: %s" % (key, problem))
                continue
            if extra_ok and extra_ok(key, value):
                continue
            report.add(where, "unknown key %s" % key)
        for kf, (name, t, need) in fold_spec.items():
            required = need(section) if callable(need) else need == REQ
            if required and kf not in keys_seen:
                report.add(where, "missing required key %s" % name)
        for template, t, count_key, cond in families:
            if cond is not None and not cond(section):
                continue
            for i in range(1, read_int(section.get(count_key), 0) + 1):
                if section.get(template % i) is None:
                    report.add(where, "missing required key %s" % (template % i))

    @staticmethod
    def _family(section, key, families):
        for template, t, count_key, cond in families:
            pattern = re.escape(template).replace("%d", r"(\d+)")
            m = re.fullmatch(pattern, key, re.IGNORECASE)
            if m and (cond is None or cond(section)) and 1 <= int(m.group(1)) <= read_int(section.get(count_key), 0):
                return template, t
        return None

    def check_one_block(self, rel, spec, kind, block="main", families=()):
        try:
            ini = self.ini(rel)
        except FileNotFoundError:
            self.report.add(self.where(rel), "file missing")
            return None
        sec = ini.section(block)
        if sec is None:
            self.report.add(self.where(rel), "no section [%s]" % block)
            return None
        for other in ini.sections:
            if other is not sec:
                self.report.add(self.where(rel), "section [%s] is never read" % other.name)
        self.check_section(rel, sec, spec, kind, families)
        return sec


REQ = K.REQ


# ---------------------------------------------------------------- the scenario files

def check_objects(sc):
    """Goods, upgrades, receipts, ideologies, leaders, advisors, buildings, rules, terrain."""
    r = sc.report
    for g in sorted(sc.goods):
        sec = sc.check_one_block("goods\\%s.ini" % g, K.GOODS, "goods")
        if sec is not None and K._is_ammo(sec):
            if (sec.get("Category") or "").casefold() not in ("weapon", "armor"):
                r.add(sc.where("goods\\%s.ini" % g), "ammunition must be a Weapon or an Armor")
            if read_int(sec.get("Level"), 0) not in (1, 2, 3, 4):
                r.add(sc.where("goods\\%s.ini" % g), "ammunition levels run from 1 to 4")
    for u in sorted(sc.upgrade_files):
        sc.check_one_block("upgrades\\%s.ini" % u, K.UPGRADES, "upgrades")
    for name in sc.folder("receipts"):
        sec = sc.check_one_block("receipts\\%s.ini" % name, K.RECEIPTS, "receipts")
        if sec is not None and read_int(sec.get("Result-Quantity"), 1) <= 0:
            r.add(sc.where("receipts\\%s.ini" % name), "a receipt must make something")
    for i in sorted(sc.ideologies):
        sc.check_one_block("ideologies\\%s.ini" % i, K.IDEOLOGIES, "ideologies")
    for lead in sorted(sc.leaders):
        sc.check_one_block("leaders\\%s.ini" % lead, K.LEADERS, "leaders")
    adv = sc.ini("advisors.ini")
    names = [s.name.casefold() for s in adv.sections]
    for n in set(names):
        if names.count(n) > 1:
            r.add(sc.where("advisors.ini"), "advisor section %s given twice" % n)
    for sec in adv.sections:
        sc.check_section("advisors.ini", sec, K.ADVISORS, "advisors")
    for b in sorted(sc.building_files):
        sec = sc.check_one_block("buildings\\%s.ini" % b, K.BUILDINGS, "buildings")
        if sec is not None and (sec.get("Custom-Resource") or "") != "False" \
                and read_int(sec.get("Cost-Custom"), 0) <= 0:
            r.add(sc.where("buildings\\%s.ini" % b), "a custom resource without a custom cost")
    rules = sc.ini("rules.ini")
    for n in range(1, 21):
        sec = rules.section("Rule-%d" % n)
        if sec is None:
            r.add(sc.where("rules.ini"), "no section [Rule-%d]" % n)
        else:
            sc.check_section("rules.ini", sec, K.RULES, "rules")
    if len(rules.sections) != 20:
        r.add(sc.where("rules.ini"), "%d sections instead of the 20 rules" % len(rules.sections))
    for t in sorted(sc.typelands):
        sc.check_one_block("map\\typelands\\%s.ini" % t, K.TYPELAND, "typelands")


def check_fractions(sc, participants):
    """Fraction files and AI profiles, with the checks the scenario load reports."""
    r = sc.report
    ideologies = sorted(sc.ideologies)
    profile_of = {}  # fraction -> [(entry, profile)]
    for name in sorted(sc.fraction_files):
        rel = "groups\\%s.ini" % name
        ini = sc.ini(rel)
        main = ini.section(":Main")
        if main is None:
            r.add(sc.where(rel), "no section [:Main]")
            continue
        sc.check_section(rel, main, K.FRACTION_MAIN, "groups")
        faces = main.get("UnitWayFace") or ""
        if faces and not sc.pictures_in(faces):
            r.add(sc.where(rel), "UnitWayFace: no picture in the folder %s, the rearm screen offers no face" % faces)
        entries = []
        if any((main.get(k) or "") for k in K.FRACTION_ENTRY_KEYS):
            entries.append(":Main")
        main_ai = main.get("AI", "")
        main_icon = main.get("IconMap", "")
        for sec in ini.sections:
            if sec is main:
                continue
            if sec.name.casefold() not in ideologies:
                r.add(sc.where(rel), "section [%s] names no ideology" % sec.name)
                continue
            sc.check_section(rel, sec, K.FRACTION_IDEOLOGY, "groups-ideology")
            if any((sec.get(k) or "") for k in K.FRACTION_ENTRY_KEYS):
                entries.append(sec.name)
                if not (sec.get("IconMap") or main_icon):
                    r.add(sc.where(rel), "Exception_76: no map icon for [%s]" % sec.name)
        if not entries:
            r.add(sc.where(rel), "Exception_77: no section holds pictures, trade or voices")
        elif len(entries) == 1 and not main_icon:
            r.add(sc.where(rel), "Exception_78: no map icon in [:Main]")
        pairs = [(":Main", main_ai)]
        for sec in ini.sections:
            if sec is not main and sec.name.casefold() in ideologies:
                pairs.append((sec.name, sec.get("AI", "") or main_ai))
        for entry, profile in pairs:
            if not profile:
                r.add(sc.where(rel), "Exception_73: no AI profile for [%s]" % entry)
        profile_of[name] = pairs
    if "none" not in sc.ai_profiles:
        r.add(sc.where("ai.ini"), "no profile None to stand in for unknown ones")
    ai = sc.ini("ai.ini")
    names = [s.name.casefold() for s in ai.sections]
    for n in set(names):
        if names.count(n) > 1:
            r.add(sc.where("ai.ini"), "profile %s given twice" % n)
    zones = sc.zone_count
    for sec in ai.sections:
        sc.check_section("ai.ini", sec, K.AI, "ai", K.AI_FAMILIES)
        for dev, zone_key, number in (("Psy", "BrainPsyBasedZona", 62), ("Mixer", "BrainMixerBasedZona", 61)):
            if _is_true(sec.get("BrainControl-%s-CanChange" % dev)) and _is_true(sc.settings.get("Brain" + dev)) \
                    and read_int(sc.settings.get(zone_key), 0) not in range(1, zones + 1):
                r.add(sc.where("ai.ini"), "Exception_%d: [%s] may switch the %s, which stands in no zone"
                      % (number, sec.name, dev))
        for block in range(1, read_int(sec.get("CountBlocks"), 0) + 1):
            r.seen["ai-blocks"].add((sec.get("Block%d" % block) or "").casefold())
    for fraction, pairs in profile_of.items():
        for entry, profile in pairs:
            sec = ai.section(profile) if profile else None
            if sec is not None and _is_true(sec.get("Advisor-CanChange")):
                target = (sec.get("Advisor-TargetName") or "").casefold()
                owner = sc.advisor_fraction.get(target)
                if owner is not None and owner != fraction:
                    r.add(sc.where("ai.ini"), "Exception_59: [%s] names the advisor %s of %s for %s"
                          % (profile, target, owner, fraction))
    for f in participants:
        if f.casefold() not in sc.fraction_files:
            r.add(sc.where("groups"), "the fraction %s takes part but has no file" % f)


def check_map(sc):
    """The four zone files, their agreement with the area bitmap, and the links."""
    r = sc.report
    n = sc.zone_count
    rel_settings = "map\\settings.ini"
    sec = sc.check_one_block(rel_settings, K.MAP_SETTINGS, "map-settings")
    ext = (sec.get("MapFormat") if sec is not None else "") or ""
    info = sc.ini("map\\territoriesinfo.ini")
    terr = sc.ini("map\\territories.ini")
    links = sc.ini("map\\links.ini")
    icons = sc.ini("map\\territories_icon_coordinates.ini")
    expected = {"map\\territoriesinfo.ini": {"Location", "Image"},
                "map\\territories.ini": {"Zona-TypeLand", "TypeArts", "Zona-Recruits"},
                "map\\territories_icon_coordinates.ini": {"Icons"}}
    for rel, names in expected.items():
        for s in sc.ini(rel).sections:
            if s.name not in names:
                r.add(sc.where(rel), "section [%s] is never read" % s.name)
            for key, value in s.entries:
                m = re.fullmatch(r"Zona(\d+)(-.*)?", key)
                if not m or not 1 <= int(m.group(1)) <= n:
                    r.add(sc.where(rel), "[%s] %s names no zone" % (s.name, key))
    def describes(z):
        return any(v is not None for v in (info.get("Location", "Zona%d" % z), terr.get("Zona-TypeLand", "Zona%d" % z),
                                           icons.get("Icons", "Zona%d-X" % z)))
    described = 0
    while describes(described + 1):
        described += 1
    if described != n:
        r.add(sc.where("map"), "the zone files describe %d zones, the area bitmap has %d areas" % (described, n))
    locations = set()
    for z in range(1, n + 1):
        key = "Zona%d" % z
        loc = info.get("Location", key)
        if not loc:
            r.add(sc.where("map\\territoriesinfo.ini"), "no location of zone %d" % z)
        else:
            locations.add(loc.casefold())
        for where, value, kind in ((sc.where("map\\territoriesinfo.ini"), info.get("Image", key), "pic"),
                                   (sc.where("map\\territories.ini"), terr.get("TypeArts", key), "int")):
            if value is None:
                r.add(where, "missing %s of zone %d" % ("Image" if kind == "pic" else "TypeArts", z))
            else:
                p = sc.value_problem(kind, value)
                if p:
                    r.add(where, "zone %d: %s" % (z, p))
        if read_int(terr.get("TypeArts", key), 0) not in range(8):
            r.add(sc.where("map\\territories.ini"), "TypeArts of zone %d is not 0 to 7" % z)
        land = (terr.get("Zona-TypeLand", key) or "").casefold()
        if land not in sc.typelands:
            r.add(sc.where("map\\territories.ini"), "zone %d: no terrain file %r" % (z, land))
        for rank in K.RANKS:
            v = terr.get("Zona-Recruits", "%s-%s" % (key, rank))
            if v is not None and read_int(v, -1) < 0:
                r.add(sc.where("map\\territories.ini"), "zone %d: bad recruits %r" % (z, v))
            if v is not None:
                r.seen["map"].add("Zona-Recruits")
        for axis in ("X", "Y"):
            if read_int(icons.get("Icons", "%s-%s" % (key, axis)), None) is None:
                r.add(sc.where("map\\territories_icon_coordinates.ini"), "no icon %s of zone %d" % (axis, z))
    for loc in sorted(locations):
        if loc not in _fold(sc.folder("map\\locations")):
            r.add(sc.where("map\\locations"), "no file for the location %s" % loc)
    outgoing = {}
    for s in links.sections:
        m = re.fullmatch(r"Zona-(\d+)", s.name)
        if not m or not 1 <= int(m.group(1)) <= n:
            r.add(sc.where("map\\links.ini"), "section [%s] names no zone" % s.name)
    for z in range(1, n + 1):
        s = links.section("Zona-%d" % z)
        targets = []
        if s is not None:
            count = read_int(s.get("Count"), 0)
            allowed = {"count"} | {str(i) for i in range(1, count + 1)}
            for key, _ in s.entries:
                if key.casefold() not in allowed:
                    r.add(sc.where("map\\links.ini"), "[Zona-%d] key %s is never read" % (z, key))
            if count > 0:
                r.seen["map"].add("Links.N")
            for i in range(1, count + 1):
                t = read_int(s.get(str(i)), 0)
                if t not in range(1, n + 1) or t == z or t in targets:
                    r.add(sc.where("map\\links.ini"), "[Zona-%d] link %d to %r" % (z, i, s.get(str(i))))
                targets.append(t)
        outgoing[z] = targets
    # Links are two-way on our maps: a border drawn on the map can be crossed both ways.
    for z, targets in outgoing.items():
        for t in targets:
            if t in outgoing and z not in outgoing[t]:
                r.add(sc.where("map\\links.ini"), "zone %d links to %d but not back" % (z, t))
    bt = sc.path("map\\map.bt")
    picture = sc.path("map\\map." + ext.lower())
    if not bt.is_file() or not picture.is_file():
        r.add(sc.where("map"), "the area bitmap or the map picture is missing")
        return
    try:
        gbm = pictures.gbm_decode(bt.read_bytes())
        size = pictures.png_size(picture.read_bytes())
    except ValueError as e:
        r.add(sc.where("map\\map.bt"), str(e))
        return
    if (gbm["width"], gbm["height"]) != size:
        r.add(sc.where("map\\map.bt"), "raster %dx%d, picture %dx%d" % (gbm["width"], gbm["height"], *size))
    if gbm["version"] != 2 or gbm["areas"] != n:
        r.add(sc.where("map\\map.bt"), "version %d with %d areas" % (gbm["version"], gbm["areas"]))
        return
    w, h, px = gbm["width"], gbm["height"], gbm["pixels"]
    present = set(px)
    for z in range(1, n + 1):
        if z not in present:
            r.add(sc.where("map\\map.bt"), "zone %d has no pixel" % z)
    stray = sorted(v for v in present if not 0 <= v <= n)
    if stray:
        r.add(sc.where("map\\map.bt"), "pixels of unknown areas %s" % stray[:5])
    for z in range(1, n + 1):
        x = read_int(icons.get("Icons", "Zona%d-X" % z), -1)
        y = read_int(icons.get("Icons", "Zona%d-Y" % z), -1)
        if not (0 <= x < w and 0 <= y < h) or px[y * w + x] != z:
            r.add(sc.where("map\\territories_icon_coordinates.ini"), "the icon of zone %d is outside the zone" % z)
        cx, cy = gbm["centres"][z - 1]
        if not (0 <= cx < w and 0 <= cy < h) or px[cy * w + cx] != z:
            r.add(sc.where("map\\map.bt"), "the centre of area %d is outside the area" % z)
    touching = set()
    for y in range(h):
        row = px[y * w:(y + 1) * w]
        below = px[(y + 1) * w:(y + 2) * w] if y + 1 < h else None
        for x in range(w):
            a = row[x]
            if x + 1 < w and row[x + 1] != a:
                touching.add((a, row[x + 1]))
            if below is not None and below[x] != a:
                touching.add((a, below[x]))
    for z, targets in outgoing.items():
        for t in targets:
            if (z, t) not in touching and (t, z) not in touching:
                r.add(sc.where("map\\links.ini"), "zones %d and %d are linked but do not touch on the map" % (z, t))
    r.seen["map"].update({"Location", "Image", "Zona-TypeLand", "TypeArts", "Links.Count", "Icons"})


def _check_count_picture(sc, where, sec, t):
    """A window that shows a count of no good says what it counts by its picture."""
    if t in K.COUNTED_WITHOUT_GOOD and not (sec.get("TargetResourceImg") or "").strip():
        sc.report.add(where, "[%s] shows a count of %s without a picture: no TargetResourceImg" % (sec.name, t))


def check_events(sc):
    r = sc.report
    rel = "events_story.ini"
    names = [n.casefold() for n in sc.story_names]
    for sec in sc.ini(rel).sections:
        if "," in sec.name:
            r.add(sc.where(rel), "Exception_74: [%s] has a comma" % sec.name)
        if names.count(sec.name.casefold()) > 1:
            r.add(sc.where(rel), "Exception_57: [%s] given twice" % sec.name)
        sc.check_section(rel, sec, K.STORY, "story")
        t = K._type_name(sec.get("Type"))
        if t:
            r.seen["story-types"].add(t)
        _check_count_picture(sc, sc.where(rel), sec, t)
        for key, types in K.STORY_ONLY_FOR.items():
            if sec.get(key) is not None and t not in types:
                r.add(sc.where(rel), "[%s] %s is not read for %s" % (sec.name, key, t))
        if t in K.CHECK_TYPES + ["CheckBuilding"] and sec.get("EventFlagStatusSet") is not None:
            r.add(sc.where(rel), "[%s] a check sets its flag to true; EventFlagStatusSet is not read" % sec.name)
        if sec.get("EventFlagStatusNeed") is not None and not (sec.get("EventFlag") or "").strip():
            r.add(sc.where(rel), "[%s] EventFlagStatusNeed without EventFlag is not read" % sec.name)
    for rid in sorted(sc.random_files):
        rrel = "randomevents\\%s.ini" % rid
        sec = sc.check_one_block(rrel, K.RANDOM, "random")
        if sec is None:
            continue
        t = K._type_name(sec.get("Type"))
        if t in K.RANDOM_FORBIDDEN:
            r.add(sc.where(rrel), "Exception_5: random events cannot have the type %s" % t)
        _check_count_picture(sc, sc.where(rrel), sec, t)
        if t in K.RANDOM_COUNT_TYPES and read_int(sec.get("CountMax"), 0) < read_int(sec.get("CountMin"), 0):
            r.add(sc.where(rrel), "CountMax below CountMin")
    for i in range(10):
        name = sc.special_name(i)
        srel = "specialevents\\%s.ini" % name
        sec = sc.check_one_block(srel, K.special_keys(i), "special-%d" % i, families=K.SPECIAL_FAMILIES)
        if sec is not None and i == 1 and read_int(sec.get("BurstEverySteps"), 0) <= 0:
            r.add(sc.where(srel), "Exception_3: the burst needs BurstEverySteps above 0")


def check_rest(sc, participants):
    """Difficulty, tutorial, traders, achievements and the constants."""
    r = sc.report
    sc.check_section("settings.ini", sc.settings, K.SETTINGS, "settings")
    ini = sc.ini("settings.ini")
    for s in ini.sections:
        if s.name not in ("Main", "AmbientSounds", "Music"):
            r.add(sc.where("settings.ini"), "section [%s] is never read" % s.name)
        if s.name in ("AmbientSounds", "Music"):
            if s.lines():
                r.seen["settings-lists"].add(s.name)
            for line in s.lines():
                p = sc.value_problem("sound", line)
                if p:
                    r.add(sc.where("settings.ini"), "[%s] %s" % (s.name, p))
    if read_int(sc.settings.get("MaxAutoArtsNameRule"), 0) == read_int(sc.settings.get("PartAutoArtsNameRule"), 0):
        r.add(sc.where("settings.ini"), "one rule opens both automatic searches")
    diff = sc.ini("difficulty.ini")
    for name in K.DIFFICULTY_SECTIONS:
        sec = diff.section(name)
        if sec is None:
            r.add(sc.where("difficulty.ini"), "no section [%s]" % name)
        else:
            sc.check_section("difficulty.ini", sec, K.DIFFICULTY, "difficulty")
    if sc.path("tutorial.ini").exists():
        tut = sc.ini("tutorial.ini")
        main = tut.section("main")
        if main is None:
            r.add(sc.where("tutorial.ini"), "no section [main]")
        else:
            sc.check_section("tutorial.ini", main, K.TUTORIAL_MAIN, "tutorial")
            for i in range(1, read_int(main.get("CountPages"), 0) + 1):
                page = tut.section("Page-%d" % i)
                if page is not None:
                    sc.check_section("tutorial.ini", page, K.TUTORIAL_PAGE, "tutorial")
    traders = sc.ini("traders.ini")
    categories = sorted({c for c in sc.good_category.values()})
    trader_names = set()
    for sec in traders.sections:
        trader_names.add(sec.name.casefold())
        if sec.name.casefold() in ("yourgroup", "othergroup"):
            r.seen["traders"].add(sec.name)

        def coef_ok(key, value, sec=sec):
            m = re.fullmatch(r"Coef-(Buy|Sell)-(.+)", key)
            if not m or m.group(2) not in categories:
                return False
            p = sc.value_problem("coef", value)
            if p:
                r.add(sc.where("traders.ini"), "[%s] %s: %s" % (sec.name, key, p))
            r.seen["traders"].add("Coef")
            return True
        sc.check_section("traders.ini", sec, K.TRADER, "traders", extra_ok=coef_ok)
        for cat in categories:
            for way in ("Buy", "Sell"):
                if sec.get("Coef-%s-%s" % (way, cat)) is None:
                    r.add(sc.where("traders.ini"), "[%s] no Coef-%s-%s" % (sec.name, way, cat))
    group_traders = set()
    for f in participants:
        for i in sc.ideologies:
            group_traders.add("%s-%s" % (f.casefold(), i))
    goods_ini = sc.ini("tradergoods.ini")
    for sec in goods_ini.sections:
        if sec.name.casefold() not in sc.goods:
            r.add(sc.where("tradergoods.ini"), "[%s] names no good" % sec.name)
        for key, value in sec.entries:
            if key.casefold() not in trader_names | group_traders or key.casefold() in ("yourgroup", "othergroup"):
                r.add(sc.where("tradergoods.ini"), "[%s] %s names no trader" % (sec.name, key))
            if sc.value_problem("bool", value or ""):
                r.add(sc.where("tradergoods.ini"), "[%s] %s is not a Boolean" % (sec.name, key))
            elif _is_true(value):
                r.seen["tradergoods"].add("YourGroup" if key.casefold() in group_traders else "trader")
    if _is_true(sc.settings.get("Achievements")):
        ach = sc.ini("achievements.ini")
        count = read_int(sc.settings.get("AchievementsCount"), 0)
        ids = []
        for i in range(1, count + 1):
            sec = ach.section("Achiv-%d" % i)
            if sec is None:
                r.add(sc.where("achievements.ini"), "no section [Achiv-%d]" % i)
                continue
            sc.check_section("achievements.ini", sec, K.ACHIEVEMENT, "achievements", K.ACHIEVEMENT_FAMILIES)
            r.seen["achievement-types"].add(sec.get("Type"))
            ids.append((sec.get("ID") or "").casefold())
            start, limit = read_int(sec.get("StartStep"), 0), read_int(sec.get("LimitStep"), 0)
            if limit and limit < start or (not limit and start):
                r.add(sc.where("achievements.ini"), "Exception_15: [Achiv-%d] days %d to %d" % (i, start, limit))
        if len(set(ids)) != len(ids):
            r.add(sc.where("achievements.ini"), "two achievements share an ID")


def check_main(sc, participants):
    """The initial state of a new game: every block the game state reads."""
    r = sc.report
    rel = "main.ini"
    main = sc.ini(rel)
    where = sc.where(rel)
    ids = list(participants)
    templates = set()

    def sec(name):
        s = main.section(name)
        if s is None:
            r.add(where, "no section [%s]" % name)
        return s

    def need(section, key, kind=None):
        if section is None:
            return None
        v = section.get(key)
        if v is None:
            r.add(where, "[%s] missing %s" % (section.name, key))
        elif kind:
            p = sc.value_problem(kind, v)
            if p:
                r.add(where, "[%s] %s: %s" % (section.name, key, p))
        return v

    advisors = sec("Advisors")
    if advisors is not None:
        for key, value in advisors.entries:
            if key.casefold() not in sc.advisors or sc.value_problem("bool", value or ""):
                r.add(where, "[Advisors] %s=%s" % (key, value))
    psy = sec("PsyControl")
    if psy is not None:
        for key, value in psy.entries:
            if key not in ("BrainPsy", "BrainMixer") or sc.value_problem("bool", value or ""):
                r.add(where, "[PsyControl] %s=%s" % (key, value))
    dip = sec("Diplomacy")
    if dip is not None:
        pairs = {"%s-%s" % (a.casefold(), b.casefold()) for a in ids for b in ids if a != b}
        seen = set()
        for key, value in dip.entries:
            a_b = key.casefold()
            if a_b not in pairs or read_int(value, None) not in (-1, 0, 1, 2, 3):
                r.add(where, "[Diplomacy] %s=%s" % (key, value))
            pair = frozenset(a_b.split("-", 1))
            if pair in seen:
                r.add(where, "[Diplomacy] the pair of %s given twice" % key)
            seen.add(pair)
    unit_ix, about = sec("Group-UnitIndex"), sec("Units-About")
    res, ups, ideo, pct = sec("Group-Resources"), sec("Group-Upgrades"), sec("Group-Ideology"), \
        sec("Group-Ideology-Percent")
    adv, lead, rules = sec("Group-Advisor"), sec("Group-Leaders"), sec("Group-Rules")
    proc, mainzone = sec("ProcessedItemCount"), sec("MainZoneFraction")
    owner_of = {}
    for z in range(1, sc.zone_count + 1):
        zs = sec("Zona%d" % z)
        if zs is None:
            continue
        owner = need(zs, "Owner")
        if owner is not None:
            if owner.casefold() not in _fold(ids):
                r.add(where, "[Zona%d] Exception_48: the owner %s takes no part" % (z, owner))
            owner_of[z] = owner.casefold()
        allowed = {"owner", "mutantsactive", "numstepaftersearcharts", "needunitsforblockupactivemutants",
                   "buildings-count"} | {"mutant%d" % i for i in range(1, 5)} | {"unit%d" % i for i in range(1, 5)}
        count = read_int(zs.get("Buildings-Count"), 0)
        built = []
        for i in range(1, count + 1):
            b = need(zs, "Build%d" % i, "building")
            if b:
                built.append(b.casefold())
            allowed.add("build%d" % i)
        for key, value in zs.entries:
            if key.casefold() not in allowed:
                r.add(where, "[Zona%d] key %s is never read" % (z, key))
            elif key.casefold() not in ("owner",) and not key.casefold().startswith("build") \
                    and sc.value_problem("count", value or ""):
                r.add(where, "[Zona%d] %s=%s" % (z, key, value))
        if len(set(built)) != len(built):
            r.add(where, "[Zona%d] Exception_13: a building twice" % z)
        land = sc.ini("map\\territories.ini").get("Zona-TypeLand", "Zona%d" % z, "")
        if land and land.casefold() in sc.typelands:
            room = read_int(sc.ini("map\\typelands\\%s.ini" % land).get("main", "CountBuildings"), 0)
            if len(built) > room:
                r.add(where, "[Zona%d] %d buildings on ground for %d" % (z, len(built), room))
        if read_int(zs.get("MutantsActive"), 0) > 100:
            r.add(where, "[Zona%d] MutantsActive above 100" % z)
    for f in ids:
        for n in range(1, 5):
            u = need(unit_ix, "%s-%d" % (f, n))
            if u:
                templates.add(u.casefold())
                need(about, "%s-Name" % u)
                need(about, "%s-Img" % u, "pic")
                for kind, category in (("Weapon", "weapon"), ("Armor", "armor")):
                    g = need(about, "%s-%s" % (u, kind), "good")
                    if g and sc.good_category.get(g.casefold(), "").casefold() != category:
                        r.add(where, "[Units-About] %s-%s: %s is not a %s" % (u, kind, g, category))
        for u in read_list(ups.get(f) if ups is not None else None):
            p = sc.value_problem("upgrade", u)
            if p:
                r.add(where, "[Group-Upgrades] %s: %s" % (f, p))
        need(ideo, f, "ideology")
        current = (ideo.get(f) if ideo is not None else "") or "unknow"
        total = 0
        for i in sc.ideologies:
            total += read_int(pct.get("%s-%s" % (f, i)) if pct is not None else None,
                              100 if i == current.casefold() else 0)
        if total != 100:
            r.add(where, "Exception_52: the ideology shares of %s add up to %d" % (f, total))
        a = need(adv, f, "advisor")
        if a and sc.advisor_fraction.get(a.casefold()) != f.casefold():
            r.add(where, "[Group-Advisor] %s: the advisor %s serves another fraction" % (f, a))
        need(lead, f, "leader")
        for level in range(1, 5):
            b = need(rules, "%s-Rule%d" % (f, level))
            if b is not None and read_int(b, 0) not in range(1, 6):
                r.add(where, "Exception_47: %s rule level %d has branch %s" % (f, level, b))
        if proc is not None and proc.get(f) is not None and sc.value_problem("count", proc.get(f)):
            r.add(where, "[ProcessedItemCount] %s" % f)
        zone = read_int(mainzone.get(f) if mainzone is not None else None, 0)
        if zone >= 1 and owner_of.get(zone) != f.casefold():
            r.add(where, "Exception_51: the main zone %d of %s is not its own" % (zone, f))
    if about is not None:
        for key, _ in about.entries:
            u, _, field = key.rpartition("-")
            if u.casefold() not in templates or field not in ("Name", "Img", "Weapon", "Armor"):
                r.add(where, "[Units-About] %s belongs to no unit" % key)
    if res is not None:
        for key, value in res.entries:
            f, _, g = key.partition("-")
            if f.casefold() not in _fold(ids) or g.casefold() not in sc.goods or sc.value_problem("count", value or ""):
                r.add(where, "[Group-Resources] %s=%s" % (key, value))
    for name, s in (("Group-UnitIndex", unit_ix), ("Group-Ideology", ideo), ("Group-Advisor", adv),
                    ("Group-Leaders", lead), ("Group-Upgrades", ups), ("ProcessedItemCount", proc),
                    ("MainZoneFraction", mainzone), ("Group-Rules", rules), ("Group-Ideology-Percent", pct)):
        if s is None:
            continue
        for key, _ in s.entries:
            if not any(key.casefold() == f.casefold() or key.casefold().startswith(f.casefold() + "-")
                       for f in ids):
                r.add(where, "[%s] %s belongs to no fraction that takes part" % (name, key))
    scen = sec("Scenario")
    if scen is not None:
        kinds = {k.casefold(): kind for k, kind in K.MAIN_SCENARIO_KEYS.items()}
        for key, value in scen.entries:
            kind = kinds.get(key.casefold())
            if kind is None:
                r.add(where, "[Scenario] key %s is never read for a new game" % key)
            elif value and sc.value_problem(kind, value):
                r.add(where, "[Scenario] %s: %s" % (key, sc.value_problem(kind, value)))
    r.seen["main"].update(_main_keys(main, sc.zone_count))
    known = {"advisors", "psycontrol", "diplomacy", "group-unitindex", "units-about", "group-resources",
             "group-upgrades", "group-ideology", "group-ideology-percent", "group-advisor", "group-leaders",
             "group-rules", "processeditemcount", "mainzonefraction", "scenario"}
    known |= {"zona%d" % z for z in range(1, sc.zone_count + 1)}
    for s in main.sections:
        if s.name.casefold() not in known:
            r.add(where, "section [%s] is never read" % s.name)


def _main_keys(main, zones):
    """The keys of MAIN_STATE that "main.ini" holds."""
    seen = set()
    fields = ("Name", "Img", "Weapon", "Armor")
    for s in main.sections:
        name = s.name
        m = re.fullmatch(r"Zona(\d+)", name, re.IGNORECASE)
        for key, value in s.entries:
            if value is None:
                continue
            if m and 1 <= int(m.group(1)) <= zones:
                seen.add("Zona." + (re.sub(r"^Build\d+$", "Build%d", key)))
            elif name in ("Units-About", "PsyControl", "Scenario"):
                field = key.rpartition("-")[2] if name == "Units-About" else key
                if name != "Units-About" or field in fields:
                    seen.add("%s.%s" % (name, field))
            else:
                seen.add(name)
    return seen


def check_scenario(data_dir, campaign, name):
    """All file checks of one scenario; returns its Scenario with the report filled."""
    sc = Scenario(data_dir, campaign, name)
    sc.load_lists()
    participants = sc.participants()
    sc.participant_list = participants
    check_objects(sc)
    check_fractions(sc, participants)
    check_events(sc)
    check_rest(sc, participants)
    check_main(sc, participants)
    check_map(sc)
    return sc


# ---------------------------------------------------------------- texts

import text_keys as TK  # noqa: E402

SCENARIO_FORMATS = [
    (re.compile(r"\[StoryEvents\.[^\]]+\]\.Desc-(Owner|NonOwner)", re.I), "ss"),
    (re.compile(r"\[RandomEvents\.[^\]]+\]\.Desc-(Yes|No)", re.I), "ss"),
    (re.compile(r"\[SpecialEvents\.[^\]]+\]\.Desc-(Yes|No)", re.I), "s"),
]
MAP_KEY = re.compile(r"\[(Territories\.Name\]\.Zona\d+|Locations\.[^\]]+\]\.Name|TypeLands\.[^\]]+\]\.Name)$",
                     re.I)
GROUP_ENTRIES = ["DiplomacyText-" + e for e in K.DIPLOMACY_ENTRIES] + \
    ["Text-End-%s-%s" % (r, e) for r in K.REASONS for e in ("Victory", "Lose")]
ENGINE_FOLD = {k.casefold(): v for k, v in list(TK.ENGINE_TEXTS.items()) + list(TK.COUNT_FORMS.items())}


def text_signature(key):
    """The arguments a text is formatted with ("d"/"s"), None when it is shown as it stands."""
    fold = key.casefold()
    if fold in ENGINE_FOLD:
        return ENGINE_FOLD[fold]
    for pattern, args in SCENARIO_FORMATS:
        if pattern.fullmatch(key):
            return args
    return None


def language_files(data_dir):
    return sorted(Path(data_dir).rglob("*.csv"))


def check_language_files(data_dir, report):
    """Every language file loads by the rules, and every text fits the arguments it gets."""
    data_dir = Path(data_dir)
    for path in language_files(data_dir):
        rel = path.relative_to(data_dir).as_posix()
        entries, problems = load_language_file(path)
        for p in problems:
            report.add(rel, p.split(": ", 1)[-1] if p.startswith(str(path)) else p)
        global_engine = rel.startswith("locale/") and path.name == "messages.csv"
        for key, text in entries:
            if not key.startswith("[") and key not in ("ScenarioName", "ScenarioDescription",
                                                       "ScenarioVictoryDescription", "ScenarioLoseDescription"):
                report.add(rel, "key %r is not of the form [Section].Entry" % key)
            if global_engine and key.casefold() not in ENGINE_FOLD:
                report.add(rel, "%s is no engine text" % key)
            if path.name == "mapmessages.csv" and not MAP_KEY.match(key):
                report.add(rel, "%s is no map text" % key)
            if text.strip() == "":
                report.add(rel, "%s has an empty text" % key)
            problem = TK.format_problem(text, text_signature(key))
            if problem:
                report.add(rel, "%s: %s" % (key, problem))


REFERENCE_LOCALE = "enus"


def locale_roots(data_dir):
    """Every folder that holds one folder per locale: the engine's, each scenario's, each map's."""
    return sorted(p for p in Path(data_dir).rglob("locale") if p.is_dir())


def check_locale_parity(data_dir, report):
    """Every locale folder holds the files and keys of the English folder beside it, and each
    of its texts has the format specifiers of the English text in the same order."""
    data_dir = Path(data_dir)
    for root in locale_roots(data_dir):
        ref = root / REFERENCE_LOCALE
        if not ref.is_dir():
            report.add(root.relative_to(data_dir).as_posix(), "no %s folder" % REFERENCE_LOCALE)
            continue
        ref_files = {p.name for p in ref.glob("*.csv")}
        for folder in sorted(p for p in root.iterdir() if p.is_dir() and p != ref):
            where = folder.relative_to(data_dir).as_posix()
            files = {p.name for p in folder.glob("*.csv")}
            for name in sorted(ref_files - files):
                report.add(where, "no %s (the English folder has it)" % name)
            for name in sorted(files - ref_files):
                report.add("%s/%s" % (where, name), "the English folder has no such file")
            for name in sorted(ref_files & files):
                english = {k.casefold(): (k, t) for k, t in load_language_file(ref / name)[0]}
                texts = {k.casefold(): (k, t) for k, t in load_language_file(folder / name)[0]}
                rel = "%s/%s" % (where, name)
                for fold in english.keys() - texts.keys():
                    report.add(rel, "no text for %s" % english[fold][0])
                forms = {("%s.%s" % (k, f)).casefold() for k in TK.COUNT_TEXTS for f in TK.plural_forms(folder.name)}
                for fold in texts.keys() - english.keys() - forms:
                    report.add(rel, "%s is not in the English file" % texts[fold][0])
                for fold in sorted(english.keys() & texts.keys()):
                    want = TK.format_specifiers(english[fold][1])
                    have = TK.format_specifiers(texts[fold][1])
                    if want != have:
                        report.add(rel, "%s has the specifiers [%s], the English text [%s]"
                                   % (texts[fold][0], " ".join(have), " ".join(want)))


def check_count_forms(data_dir, report):
    """The engine's texts that tell a count have, in every locale, the forms its language
    gives them, formatted as the text itself."""
    for path in sorted(Path(data_dir).glob("locale/*/messages.csv")):
        texts = {k.casefold(): t for k, t in load_language_file(path)[0]}
        rel = path.relative_to(data_dir).as_posix()
        for key in TK.COUNT_TEXTS:
            for form in TK.plural_forms(path.parent.name):
                text = texts.get(("%s.%s" % (key, form)).casefold())
                if text is None:
                    report.add(rel, "no form %s of %s" % (form, key))
                elif TK.format_specifiers(text) != TK.format_specifiers(texts.get(key.casefold(), "")):
                    report.add(rel, "the form %s of %s has other specifiers than the text" % (form, key))


def _find_locale(folder, user, default):
    """The locale folder chosen for a scenario or map: the user's, else one of the same
    language, else the default."""
    names = sorted(p.name for p in (folder / "locale").iterdir() if p.is_dir()) if (folder / "locale").is_dir() else []
    if user in names:
        return user
    for n in names:
        if n[:2].casefold() == user[:2].casefold():
            return n
    return default.lower()


class Texts:
    """The texts under ":active:" while the scenario is chosen, for a user's locale."""

    def __init__(self, sc, user="enus"):
        glob_dir = sc.data / "locale" / user
        map_settings = sc.ini("map\\settings.ini")
        map_loc = sc.map_dir / "locale" / _find_locale(sc.map_dir, user,
                                                       map_settings.get("Main", "DefaultLocale", "ruRu"))
        scen_loc = sc.root / "locale" / _find_locale(sc.root, user, sc.settings.get("DefaultLocale", "ruru"))
        layers = [glob_dir, map_loc, scen_loc]
        self.loc = self._top(layers, "messages.csv")
        self.loc_map = self._top(layers, "mapmessages.csv")
        self.defloc = self._load(glob_dir / "messages.csv")
        self.files = {"loc": self.loc, "map": self.loc_map, "defloc": self.defloc}

    def _top(self, layers, name):
        for folder in reversed(layers):
            if (folder / name).is_file():
                return self._load(folder / name)
        return {}

    @staticmethod
    def _load(path):
        if not path.is_file():
            return {}
        entries, _ = load_language_file(path)
        return {k.casefold(): v for k, v in entries}

    def text(self, key):
        k = key.casefold()
        return self.loc.get(k) or self.defloc.get(k) or ""

    def map_text(self, key):
        k = key.casefold()
        return self.loc.get(k) or self.loc_map.get(k) or self.defloc.get(k) or ""


def needed_texts(sc):
    """(key, is a map text) for every text the scenario and the engine look up."""
    keys = [(k, False) for k in TK.ENGINE_TEXTS]
    keys += [(k, False) for k in ("ScenarioName", "ScenarioDescription", "ScenarioVictoryDescription",
                                  "ScenarioLoseDescription")]
    for g in sorted(sc.goods):
        keys += [("[Goods.%s].Name" % g, False), ("[Goods.%s].Desc" % g, False)]
    for u in sorted(sc.upgrades):
        keys += [("[Upgrades.%s].Name" % u, False), ("[Upgrades.%s].Desc" % u, False)]
    for b in sorted(sc.buildings):
        keys += [("[Buildings.%s].Name" % b, False), ("[Buildings.%s].Desc" % b, False)]
    keys += [("[Ideologies.%s].Name" % i, False) for i in sorted(sc.ideologies)]
    keys += [("[Leaders.%s].Name" % x, False) for x in sorted(sc.leaders)]
    keys += [("[Advisors.%s].Name" % x, False) for x in sorted(sc.advisors)]
    keys += [("[Rules.Rule-%d].Name" % n, False) for n in range(1, 21)]
    for f in sc.participant_list:
        keys += [("[Groups.%s.:main].Name" % f, False), ("[Groups.%s.:main].Description" % f, False)]
        keys += [("[Groups.%s.:main].Spy%d-Name" % (f, n), False) for n in range(1, 5)]
        keys += [("[Groups.%s.:main].%s" % (f, e), False) for e in GROUP_ENTRIES]
    for name in sc.story_names:
        keys += [("[StoryEvents.%s].%s" % (name, e), False) for e in ("Name", "Desc-Owner", "Desc-NonOwner")]
    for rid in sorted(sc.random_files - sc.disabled_random):
        keys += [("[RandomEvents.%s].%s" % (rid, e), False) for e in ("Name", "Desc-Yes", "Desc-No")]
    for i in range(10):
        keys += [("[SpecialEvents.%s].%s" % (sc.special_name(i), e), False) for e in ("Name", "Desc-Yes", "Desc-No")]
    if sc.path("traders.ini").exists():
        for t in sc.ini("traders.ini").names():
            keys += [("[Traders.%s].Name" % t, False), ("[Traders.%s].NeedText" % t, False)]
    if sc.path("tutorial.ini").exists():
        pages = read_int(sc.ini("tutorial.ini").get("main", "CountPages"), 0)
        keys += [("[Tutorial.Page-%d].Text" % p, False) for p in range(1, pages + 1)]
    if _is_true(sc.settings.get("Achievements")):
        for n in range(1, read_int(sc.settings.get("AchievementsCount"), 0) + 1):
            keys += [("[Achievements.Achiv-%d].Name" % n, False), ("[Achievements.Achiv-%d].Desc" % n, False),
                     ("[Achievements.Achiv-%d].Desc-Logo" % n, False)]
    keys += [("[Territories.Name].Zona%d" % z, True) for z in range(1, sc.zone_count + 1)]
    info = sc.ini("map\\territoriesinfo.ini").section("Location")
    keys += [("[Locations.%s].Name" % loc, True) for loc in sorted({v.casefold() for _, v in info.entries if v})]
    keys += [("[TypeLands.%s].Name" % t, True) for t in sorted(sc.typelands)]
    return keys


def missing_texts(sc, user):
    """The keys the scenario and the engine look up that a player of locale `user` gets no
    text for."""
    texts = Texts(sc, user)
    return [key for key, is_map in needed_texts(sc) if not (texts.map_text(key) if is_map else texts.text(key))]


def check_texts(sc, user="enus"):
    """Every text the scenario looks up is found, and the scenario's own files hold only
    keys it looks up."""
    for key in missing_texts(sc, user):
        sc.report.add("%s texts (%s)" % (sc.name, user), "no text for %s" % key)
    needed = needed_texts(sc)
    wanted = {k.casefold() for k, _ in needed}
    # objects left out by the constants may keep their texts, ready to be taken back in
    for u in sorted(sc.upgrade_files - sc.upgrades):
        wanted |= {("[Upgrades.%s].%s" % (u, e)).casefold() for e in ("Name", "Desc")}
    for b in sorted(sc.building_files - sc.buildings):
        wanted |= {("[Buildings.%s].%s" % (b, e)).casefold() for e in ("Name", "Desc")}
    for rid in sorted(sc.disabled_random):
        wanted |= {("[RandomEvents.%s].%s" % (rid, e)).casefold() for e in ("Name", "Desc-Yes", "Desc-No")}
    per_ideology = re.compile(r"\[Groups\.([^.\]]+)\.([^\]]+)\]\.(.+)", re.I)
    for folder in sorted((sc.root / "locale").glob("*/*.csv")):
        entries, _ = load_language_file(folder)
        for key, _ in entries:
            m = per_ideology.fullmatch(key)
            if key.casefold() in wanted:
                continue
            if m and m.group(1).casefold() in _fold(sc.participant_list) \
                    and m.group(2).casefold() in sc.ideologies and m.group(3) in GROUP_ENTRIES:
                continue
            sc.report.add(folder.relative_to(sc.data).as_posix(), "%s is looked up by nothing" % key)


# ---------------------------------------------------------------- coverage

COVERAGE = [
    ("goods", K.GOODS, ()), ("upgrades", K.UPGRADES, ()), ("receipts", K.RECEIPTS, ()),
    ("ideologies", {k: v for k, v in K.IDEOLOGIES.items() if k not in K.BONUS}, ()),
    ("leaders", {k: v for k, v in K.LEADERS.items() if k not in K.BONUS}, ()),
    ("advisors", {k: v for k, v in K.ADVISORS.items() if k not in K.BONUS}, ()),
    ("buildings", {k: v for k, v in K.BUILDINGS.items() if k not in K.BONUS}, ()),
    ("rules", {k: v for k, v in K.RULES.items() if k not in K.BONUS}, ()),
    ("typelands", {"CountBuildings": None}, ()),
    ("groups", K.FRACTION_MAIN, ()),
    ("ai", K.AI, K.AI_FAMILIES), ("difficulty", K.DIFFICULTY, ()),
    ("tutorial", dict(K.TUTORIAL_MAIN, **K.TUTORIAL_PAGE), ()),
    ("story", K.STORY, ()), ("random", {"CountMin": None, "CountMax": None}, ()),
    ("traders", dict(K.TRADER, Coef=None), ()),
    ("achievements", K.ACHIEVEMENT, K.ACHIEVEMENT_FAMILIES), ("settings", K.SETTINGS, ()),
    ("map-settings", K.MAP_SETTINGS, ()), ("map", dict.fromkeys(K.MAP_ZONE_KEYS), ()),
    ("settings-lists", {"AmbientSounds": None, "Music": None}, ()),
    ("traders", {"YourGroup": None, "OtherGroup": None}, ()),
    ("tradergoods", {"trader": None, "YourGroup": None}, ()),
    ("main", dict.fromkeys(K.MAIN_STATE), ()),
]


def missing_coverage(report):
    """The keys of the formats that no file of the scenario used, as "kind: key"."""
    missing = []
    for kind, spec, families in COVERAGE:
        for key in list(spec) + [f[0] for f in families]:
            if key not in report.seen[kind]:
                missing.append("%s: %s" % (kind, key))
    # per-ideology keys count in [:Main] as in an ideology's section; "AI" must appear in both
    missing = [m for m in missing if not (m.startswith("groups: ") and m[8:] in report.seen["groups-ideology"])]
    if "AI" not in report.seen["groups-ideology"]:
        missing.append("groups-ideology: AI")
    bonus_seen = set()
    for kind in ("ideologies", "leaders", "advisors", "buildings", "rules", "typelands"):
        bonus_seen |= report.seen[kind]
    missing += ["bonus: %s" % k for k in K.BONUS_KEYS if k not in bonus_seen]
    common = set(K.special_keys(5)) | {"TargetResourceImg", "Fraction%d"}
    seen_any = set()
    for i in range(10):
        seen_any |= report.seen["special-%d" % i]
        for key in K.special_keys(i):
            if key not in common and key not in report.seen["special-%d" % i]:
                missing.append("special event %s: %s" % (K.SPECIAL_NAMES[i], key))
    missing += ["special events: %s" % k for k in sorted(common - seen_any)]
    missing += ["story type %s" % t for t in K.STORY_TYPES if t not in report.seen["story-types"]]
    missing += ["AI block %s" % b for b in K.AI_BLOCKS if b.casefold() not in report.seen["ai-blocks"]]
    missing += ["achievement type %s" % t for t in K.ACHIEVEMENT_TYPES if t not in report.seen["achievement-types"]]
    return missing


# ---------------------------------------------------------------- generated files

from sample_data import copies, generate as G  # noqa: E402


def compare_generated(data_dir, expected):
    """Problems where the generated files on disk differ from `expected` (path -> bytes).
    PNG files are compared by their pixels and transparency, since deflate output may differ
    between zlib versions."""
    data_dir = Path(data_dir)
    problems = []
    on_disk = G.generated_on_disk(data_dir)
    for p in sorted(set(expected) - on_disk):
        problems.append("%s: not generated (run tools/make_sample_data.py)" % p)
    for p in sorted(on_disk - set(expected)):
        problems.append("%s: stale, named by no data file (run tools/make_sample_data.py)" % p)
    for p in sorted(set(expected) & on_disk):
        data = (data_dir / p).read_bytes()
        if data == expected[p]:
            continue
        if p.endswith(".png"):
            try:
                if (pictures.png_content(data) == pictures.png_content(expected[p])
                        and pictures.png_chunks(data).get(b"tRNS") == pictures.png_chunks(expected[p]).get(b"tRNS")):
                    continue
            except Exception:  # a damaged file is reported below
                pass
        made_of = copies.sources(p)
        if made_of:
            problems.append("%s: differs from what it is made of, %s (mend those, then run tools/make_sample_data.py"
                            " to rewrite it)" % (p, " with ".join(made_of)))
        else:
            problems.append("%s: differs from what the generator makes" % p)
    return problems
