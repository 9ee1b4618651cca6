#!/usr/bin/env python3
"""Checks the bundled sample data: every file and key the engine reads, the texts it looks
up, the maps against their zone files, and the generated files against their generator.

    test_sample_data.py DATA_DIR [unittest arguments]
"""

import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

import sample_check as C
from sample_check import K, TK
from sample_data import copies, generate as G, mapgen, mappaint, pictures
from sample_data.iniformat import IniFile, load_language_file

DATA = Path(sys.argv.pop(1)) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else \
    Path(__file__).resolve().parents[2] / "data"

FULL, SMALL, TUTORIAL, EIGHT = "vurnbasin", "ferrocove", "firststeps", "vurnmoot"
CAMPAIGN = {FULL: "jorv", SMALL: "jorv", TUTORIAL: "jtu", EIGHT: "jorv"}
# name, fractions taking part, zones
SCENARIOS = [(FULL, 8, 40), (SMALL, 4, 10), (TUTORIAL, 3, 10), (EIGHT, 9, 40)]
MAX_PLAYERS = 8  # the most player slots the multiplayer settings offer

_checked = {}


def checked(name, data=DATA):
    key = (str(data), name)
    if key not in _checked:
        sc = C.check_scenario(data, CAMPAIGN[name], name)
        C.check_texts(sc)
        _checked[key] = sc
    return _checked[key]


class ScenarioFiles(unittest.TestCase):
    def test_scenarios_follow_the_formats(self):
        for name, fractions, zones in SCENARIOS:
            with self.subTest(scenario=name):
                sc = checked(name)
                self.assertEqual([], sc.report.problems)
                self.assertEqual(fractions, len(sc.participant_list))
                self.assertEqual(zones, sc.zone_count)

    def test_full_scenario_uses_every_key_of_the_formats(self):
        self.assertEqual([], C.missing_coverage(checked(FULL).report))

    def test_the_tutorial_campaign_holds_tutorials_with_pages(self):
        scenarios = sorted((DATA / "campanings" / "jtu").glob("*/settings.ini"))
        self.assertEqual([TUTORIAL], [s.parent.name for s in scenarios])
        for settings in scenarios:
            with self.subTest(scenario=settings.parent.name):
                self.assertEqual("True", IniFile.load(settings).get("Main", "IsTutorial"))
                pages = IniFile.load(settings.parent / "tutorial.ini").get("main", "CountPages")
                self.assertGreaterEqual(int(pages), 3)

    def test_a_scenario_seats_the_most_players_a_game_takes(self):
        # every slot must choose its own fraction before the game begins
        groups = [f.casefold() for f in C.read_list(checked(EIGHT).settings.get("GroupsForPlayer"))]
        self.assertEqual(MAX_PLAYERS, len(set(groups)), groups)
        self.assertNotIn("mutants", groups)
        starts = {f.casefold(): z for f, z in IniFile.load(
            DATA / "campanings" / CAMPAIGN[EIGHT] / EIGHT / "main.ini").section("MainZoneFraction").entries}
        self.assertEqual(MAX_PLAYERS, len({starts.get(f) for f in groups} - {None, "0"}), starts)

    def test_mutants_take_part_in_every_scenario(self):
        for name, _, _ in SCENARIOS:
            with self.subTest(scenario=name):
                self.assertIn("mutants", [f.casefold() for f in checked(name).participant_list])


class LanguageFiles(unittest.TestCase):
    def test_every_language_file_loads_and_fits_its_arguments(self):
        report = C.Report()
        C.check_language_files(DATA, report)
        self.assertEqual([], report.problems)

    def test_every_engine_text_is_in_the_english_locale(self):
        entries, _ = load_language_file(DATA / "locale" / "enus" / "messages.csv")
        keys = {k.casefold() for k, _ in entries}
        self.assertEqual([], [k for k in TK.ENGINE_TEXTS if k.casefold() not in keys])

    def test_every_locale_holds_the_english_keys_and_specifiers(self):
        report = C.Report()
        C.check_locale_parity(DATA, report)
        self.assertEqual([], report.problems)

    def test_texts_that_tell_a_count_have_the_forms_of_their_language(self):
        report = C.Report()
        C.check_count_forms(DATA, report)
        self.assertEqual([], report.problems)

    def test_every_english_file_has_its_russian_translation(self):
        english = sorted(p.relative_to(DATA).as_posix() for p in DATA.rglob("locale/enus/*.csv"))
        russian = sorted(p.relative_to(DATA).as_posix().replace("/ruru/", "/enus/")
                         for p in DATA.rglob("locale/ruru/*.csv"))
        self.assertEqual(english, russian)

    def test_russian_texts_are_in_russian(self):
        # a text with Latin words but no Cyrillic letter was left in English
        for path in sorted(DATA.rglob("locale/ruru/*.csv")):
            with self.subTest(file=path.relative_to(DATA).as_posix()):
                entries, _ = load_language_file(path)
                self.assertGreater(len(entries), 0)
                english = [key for key, text in entries
                           if re.search("[A-Za-z]{2}", "".join(re.split("%[^A-Za-z]*[A-Za-z]", text)))
                           and not re.search("[А-Яа-яЁё]", text)]
                self.assertEqual([], english)

    def test_the_full_map_is_named_in_both_locales(self):
        sc = checked(FULL)
        for user in ("enus", "ruru"):
            with self.subTest(locale=user):
                texts = C.Texts(sc, user)
                zones = ["[Territories.Name].Zona%d" % z for z in range(1, sc.zone_count + 1)]
                self.assertEqual([], [k for k in zones if not texts.map_text(k)])
        en, ru = C.Texts(sc, "enus"), C.Texts(sc, "ruru")
        self.assertNotEqual(en.map_text("[Territories.Name].Zona1"), ru.map_text("[Territories.Name].Zona1"))

    def test_every_looked_up_text_is_found_in_every_locale(self):
        for user in sorted(p.name for p in (DATA / "locale").iterdir() if p.is_dir()):
            for name, _, _ in SCENARIOS:
                with self.subTest(locale=user, scenario=name):
                    self.assertEqual([], C.missing_texts(checked(name), user))

    def test_scenario_texts_follow_the_player_locale_else_the_scenario_default(self):
        sc = checked(FULL)
        self.assertEqual("Котловина Вурна", C.Texts(sc, "ruru").text("ScenarioName"))
        # a locale the scenario lacks gets the texts of its "DefaultLocale"
        self.assertEqual("The Vurn Basin", C.Texts(sc, "dede").text("ScenarioName"))

    def test_format_rules(self):
        cases = [
            ("Day %d. %s", "ds", None),
            ("Day %s", "ds", "%s does not fit an argument of kind d"),
            ("%s %s %s", "ss", "more specifiers than its 2 arguments"),
            ("%1:s before %0:d", "ds", None),
            ("%-8s|%5d", "sd", None),
            ("100%% sure", "", None),
            ("50%", None, "a text shown as it stands has a %"),
            ("only %s", "sss", None),
            ("%q", "s", "unknown format type %q"),
        ]
        for text, args, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(expected, TK.format_problem(text, args))


class IniFiles(unittest.TestCase):
    def test_every_ini_file_parses_cleanly(self):
        # lists stand in blocks of their own; every other line of a section is key=value
        list_blocks = {"ambientsounds", "music"}
        for path in sorted(DATA.rglob("*.ini")):
            rel = path.relative_to(DATA).as_posix()
            with self.subTest(file=rel):
                ini = IniFile.load(path)
                self.assertEqual([], ini.preamble)
                names = [s.name.casefold() for s in ini.sections]
                self.assertEqual(len(names), len(set(names)))
                for section in ini.sections:
                    keys = [k.casefold() for k, v in section.entries if v is not None]
                    self.assertEqual(len(keys), len(set(keys)), section.name)
                    if section.name.casefold() not in list_blocks:
                        self.assertEqual([], [k for k, v in section.entries if v is None], section.name)


class EngineFiles(unittest.TestCase):
    def test_engine_settings_hold_every_key(self):
        ini = IniFile.load(DATA / "engine_settings.ini")
        for section, keys in K.ENGINE_SETTINGS.items():
            for key, kind in keys.items():
                with self.subTest(key="%s.%s" % (section, key)):
                    value = ini.get(section, key)
                    self.assertIsNotNone(value)
                    if kind != "text":
                        self.assertIsNone(C.scalar_problem(kind, value))
        known = {(s.casefold(), k.casefold()) for s, keys in K.ENGINE_SETTINGS.items() for k in keys}
        extra = [(s.name, k) for s in ini.sections for k in s.keys() if (s.name.casefold(), k.casefold()) not in known]
        self.assertEqual([], extra)

    def test_interface_description_names_existing_files(self):
        ini = IniFile.load(DATA / "default" / "interface.ini")
        self.assertEqual(sorted(K.INTERFACE_SECTIONS), sorted(ini.names()))
        for section in ini.sections:
            for key, value in section.entries:
                path = G.media_path(value or "")
                if path:
                    with self.subTest(key="%s.%s" % (section.name, key)):
                        self.assertTrue((DATA / path).is_file(), path)
        for sec in ("Campanings", "Campanings-Img-Standart", "Campanings-Img-Active"):
            self.assertEqual(K.CAMPAIGN_CODES, ini.section(sec).keys())
        for r in K.STANDARD_RESOURCES:
            self.assertTrue(ini.get("Graphics-In-game", "Mini-%s-Icon" % r))
            self.assertTrue(ini.get("Graphics-In-game", "Medium-%s-Icon" % r))

    def test_enabled_campaigns_have_scenarios(self):
        ini = IniFile.load(DATA / "default" / "interface.ini")
        for code, folder in zip(K.CAMPAIGN_CODES, K.CAMPAIGN_FOLDERS):
            enabled = ini.get("Campanings", code, "").casefold() == "true"
            scenarios = sorted((DATA / "campanings" / folder).glob("*/settings.ini"))
            with self.subTest(campaign=code):
                self.assertEqual(enabled, bool(scenarios))

    def test_layout(self):
        top = sorted(p.name for p in DATA.iterdir())
        self.assertEqual(["campanings", "default", "engine_settings.ini", "gfx", "locale", "maps", "music", "sfx"],
                         top)
        for p in DATA.rglob("*"):
            rel = p.relative_to(DATA).as_posix()
            with self.subTest(path=rel):
                # the file system lower-cases every path, so names on disk are lower-case
                self.assertRegex(rel, r"^[a-z0-9_./-]+$")
                if p.suffix == ".ini":
                    p.read_bytes().decode("ascii")
        for folder in (DATA / "campanings").iterdir():
            self.assertIn(folder.name, K.CAMPAIGN_FOLDERS)


class Generated(unittest.TestCase):
    expected = None

    @classmethod
    def files(cls):
        if cls.expected is None:
            cls.expected = G.generate(DATA)
        return cls.expected

    def test_generated_files_are_what_the_generator_makes(self):
        self.assertEqual([], C.compare_generated(DATA, self.files()))

    def test_a_changed_or_missing_generated_file_is_caught(self):
        files = self.files()
        with tempfile.TemporaryDirectory() as tmp:
            copy = Path(tmp) / "data"
            shutil.copytree(DATA, copy)
            (copy / "gfx/icons/goods/money.png").write_bytes(pictures.placeholder_png("other", 32, 32))
            (copy / "gfx/icons/goods/food.png").unlink()
            (copy / "gfx/stray.png").write_bytes(b"")
            # the same pixels with a transparency chunk show otherwise in the game
            button = files["gfx/interface/buttons/standard.png"]
            at = button.index(b"IDAT") - 4
            (copy / "gfx/interface/buttons/standard.png").write_bytes(button[:at] + pictures._chunk(b"tRNS", b"\0")
                                                                      + button[at:])
            problems = C.compare_generated(copy, files)
        self.assertEqual(["gfx/icons/goods/food.png: not generated (run tools/make_sample_data.py)",
                          "gfx/stray.png: stale, named by no data file (run tools/make_sample_data.py)",
                          "gfx/icons/goods/money.png: differs from what the generator makes",
                          "gfx/interface/buttons/standard.png: differs from what the generator makes"], problems)

    def test_a_copy_that_drifts_from_its_source_is_caught_and_rewritten(self):
        with tempfile.TemporaryDirectory() as tmp:
            copy = Path(tmp) / "data"
            shutil.copytree(DATA, copy)
            basin, moot, cove = (copy / "campanings/jorv" / n for n in ("vurnbasin", "vurnmoot", "ferrocove"))
            # a mended text of the Basin that the Moot shares
            line = next(t for t in (basin / "locale/enus/messages.csv").read_text(encoding="utf-8-sig").splitlines()
                        if t.startswith("[Leaders.") and ';"' not in t)
            key, text = line.split(";", 1)
            _edit(basin / "locale/enus/messages.csv", line + "\n", line + " the Mended\n")
            _edit(cove / "goods/food.ini", "\n", "\nPrice=1\n")
            (moot / "rules.ini").unlink()
            expected = dict(self.files(), **copies.files(copy))
            self.assertEqual(
                ["campanings/jorv/vurnmoot/rules.ini: not generated (run tools/make_sample_data.py)",
                 "campanings/jorv/ferrocove/goods/food.ini: differs from what it is made of, "
                 "data/campanings/jorv/vurnbasin/goods/food.ini (mend those, then run tools/make_sample_data.py"
                 " to rewrite it)",
                 "campanings/jorv/vurnmoot/locale/enus/messages.csv: differs from what it is made of, "
                 "data/campanings/jorv/vurnbasin/locale/enus/messages.csv with "
                 "tools/sample_data/overlays/jorv/vurnmoot/locale/enus/messages.csv (mend those, then run "
                 "tools/make_sample_data.py to rewrite it)"],
                C.compare_generated(copy, expected))
            copies.write(copy)
            self.assertEqual([], C.compare_generated(copy, expected))
            moot_texts = dict(load_language_file(moot / "locale/enus/messages.csv")[0])
            self.assertEqual(text + " the Mended", moot_texts[key])
            self.assertEqual("The Broken Moot", moot_texts["ScenarioName"])

    def test_overlays_amend_in_place_after_their_kind_or_at_the_end(self):
        ini = b"[A]\nx=1\ny=2\n\n[B]\nz=3\n"
        self.assertEqual(b"[A]\nx=1\nY=5\nw=4\n\n[B]\nz=3\n\n[C]\nv=6\n",
                         copies.amend_ini(ini, b"; a note\n[a]\nY=5\nw=4\n[C]\nv=6\n", "o.ini"))
        csv = "\ufeffName;Basin\n[L.a].Name;A\n[L.b].Name;B\n[T.p].Text;P\n[T.q].Text;Q\n[X].Y;Z\n".encode("utf-8")
        overlay = "-[T.*]\n-[X].Y\nName;Moot\n[L.c].Name;C\n[N.d].Name;D\n".encode("utf-8")
        self.assertEqual("\ufeffName;Moot\n[L.a].Name;A\n[L.b].Name;B\n[L.c].Name;C\n[N.d].Name;D\n".encode("utf-8"),
                         copies.amend_language_file(csv, overlay, "o.csv"))
        with self.assertRaisesRegex(ValueError, "o.csv: -\\[W.\\*\\] leaves out no text"):
            copies.amend_language_file(csv, b"-[W.*]\n", "o.csv")

    def test_drawn_pictures_have_their_sizes_and_differ(self):
        files = self.files()
        named = {"logos": set(), "medals": set(), "map icons": set()}
        for settings in DATA.glob("campanings/*/*/settings.ini"):
            main = IniFile.load(settings).section("Main")
            named["logos"] |= {G.media_path(main.get(k)) for k in ("ScenarioLogo-Standart", "ScenarioLogo-Active")}
            if (settings.parent / "achievements.ini").exists():
                for s in IniFile.load(settings.parent / "achievements.ini").sections:
                    named["medals"].add(G.media_path(s.get("ImgLogoEnabled")))
            for group in settings.parent.glob("groups/*.ini"):
                named["map icons"] |= {G.media_path(s.get("IconMap")) for s in IniFile.load(group).sections
                                       if s.get("IconMap")}
        named["status frames"] = {"gfx/elements/globalmap/%s.png" % k for k in ("current", "ally", "war")}
        named["campaign buttons"] = {"gfx/interface/campaigns/%s.png" % k
                                     for k in ("jorv", "jorv-active", "jtu", "jtu-active", "locked")}
        interface = IniFile.load(DATA / "default/interface.ini")
        named["fraction logos"] = {G.media_path(s.get("Logo-Standart")) for group in DATA.glob("campanings/*/*/groups/*.ini")
                                   for s in IniFile.load(group).sections if s.get("Logo-Standart")}
        named["fraction logos"] |= {G.media_path(interface.get("Graphics-In-game", "Incognito-Logo")),
                                    G.media_path(interface.get("Graphics", "Spectator-Logo-Standart")),
                                    "gfx/icons/groups/nodata.png"}
        named["radio buttons"] = {G.media_path(v) for _, v in interface.section("Graphics-RadioBTN").entries}
        named["difficulty"] = {G.media_path(interface.get("Graphics", "Dif-%s-MiniLogo" % k))
                               for k in ("Novice", "Skilled", "Veteran", "Master")}
        named["grid frames"] = {"gfx/elements/activated100x100/%s.png" % k for k in ("default", "active", "selected")}
        named["player buttons"] = {G.media_path(interface.get(section, k)) for k in ("Kick", "MiniBan", "MiniUp", "MiniDown")
                                   for section in ("Graphics-BTN-Standart", "Graphics-BTN-Active")}
        named.update(_screen_pictures(interface))
        sizes = {"logos": (150, 250), "medals": (75, 75), "map icons": (25, 25), "status frames": (25, 25),
                 "campaign buttons": (300, 250), "fraction logos": (100, 100), "radio buttons": (26, 26),
                 "difficulty": (48, 48), "grid frames": (100, 100), "player buttons": (26, 26),
                 "world buttons": (50, 50), "map filters": (50, 50), "bar icons": (25, 25),
                 "screen icons": (50, 50), "rank icons": (50, 50), "upgrades": (100, 100), "doctrines": (100, 100),
                 "ideologies": (200, 200), "portraits": (200, 200), "tutorial pages": (400, 300),
                 "goods": (100, 100), "troops and spies": (100, 100), "locations": (400, 300),
                 "buildings": (100, 100), "scenes": (400, 250)}
        self.assertEqual(13, len(named["fraction logos"]))
        self.assertEqual(8, len(named["logos"]))
        for what, paths in named.items():
            with self.subTest(what):
                self.assertGreater(len(paths), 2)
                self.assertEqual([], [p for p in sorted(paths) if pictures.png_size(files[p]) != sizes[what]])
                contents = {pictures.png_content(files[p]) for p in paths}
                self.assertEqual(len(paths), len(contents), "two pictures are the same")
        self.assertEqual((25, 25), pictures.png_size(files["gfx/interface/world/incognito-mapicon.png"]))

    def test_tutorial_maps_frame_the_zones_as_the_scenario_starts(self):
        # the map page of a tutorial shows the statuses its player meets on the first day: the
        # green ring of an ally only where the scenario gives the player one, the red frame of
        # its enemies (a page once framed an enemy as an ally)
        ally_ring, enemy_frame = (70, 200, 84), (220, 72, 60)
        for name, picture in ((TUTORIAL, "gfx/tutorial/firststeps-map.png"), (FULL, "gfx/tutorial/map.png")):
            with self.subTest(scenario=name):
                sc = checked(name)
                player = C.read_list(sc.settings.get("GroupsForPlayer", ""))[0].casefold()
                codes = {frozenset(k.casefold().split("-", 1)): v.strip()
                         for k, v in sc.ini("main.ini").section("Diplomacy").entries}
                has_ally = any(player in pair and code in ("2", "3") for pair, code in codes.items())
                colours = _colours((DATA / picture).read_bytes())
                self.assertEqual(has_ally, ally_ring in colours)
                self.assertIn(enemy_frame, colours)

    def test_pictures_show_the_transparency_they_are_drawn_with(self):
        # a palette picture with transparency whose bottom-left pixel is opaque shows its clear
        # parts opaque (the grid's frames made the fraction logos black squares that way)
        wrong = []
        for path, data in sorted(self.files().items()):
            if path.endswith(".png"):
                drawn, shown = _alphas(data)
                if drawn != shown:
                    wrong.append(path)
        self.assertEqual([], wrong)

    def test_screens_over_the_game_hide_it(self):
        # the world screen stays drawn under every screen and window opened over it: their
        # backgrounds show nothing of the map, the toolbar or a hint through them
        interface = IniFile.load(DATA / "default/interface.ini")
        keys = [("Graphics", k) for k in ("InfoDialog-Fon", "Options-Fon", "OptionsMini-Fon", "SavesDialog-Fon",
                                          "Tutorial-Fon")]
        keys += [("Graphics-In-game", k) for k in interface.section("Graphics-In-game").keys()
                 if k.endswith("-Fon") and k != "World-Fon"]
        self.assertGreater(len(keys), 30)
        see_through = []
        for section, key in keys:
            _, shown = _alphas(self.files()[G.media_path(interface.get(section, key))])
            if min(min(row) for row in shown) < 255:
                see_through.append(key)
        self.assertEqual([], see_through)

    def test_frames_laid_over_pictures_leave_them_seen(self):
        # laid over a fraction's icon or logo, a frame covers its edge and keeps the middle clear
        frames = [("gfx/elements/globalmap/%s.png" % kind, 25, 8) for kind in ("current", "ally", "war")]
        frames += [("gfx/elements/activated100x100/%s.png" % kind, 100, 30) for kind in ("default", "active", "selected")]
        frames += [("gfx/interface/borders/%s.png" % kind, 200, 16) for kind in ("face", "zone")]
        for path, side, middle in frames:
            with self.subTest(path):
                _, alpha = _alphas(self.files()[path])
                low, high = middle, side - middle
                self.assertEqual(0, max(alpha[y][x] for y in range(low, high) for x in range(low, high)))
                edge = [alpha[y][x] for y in range(side) for x in range(side) if min(x, y, side - 1 - x, side - 1 - y) <= 1]
                self.assertGreater(sum(1 for a in edge if a == 255), 20)

    def test_maps_paint_zones_by_terrain_without_borders(self):
        # pixels on either side of a border between linked zones of one terrain are painted
        # alike: from that terrain's colours (or the rock of a ridge close by), no line of a
        # colour of its own
        files = self.files()
        colours, starts = mappaint.palette()
        run = {t: (starts[3 + i], starts[3 + i] + mappaint.RAMPS[3 + i][3]) for i, t in enumerate(mappaint.TERRAINS)}
        rock = (starts[mappaint.ROCK], starts[mappaint.ROCK] + mappaint.RAMPS[mappaint.ROCK][3])
        folder = DATA / "maps" / "ferro"
        src = mapgen.MapSource(folder, **G.MAPS["ferro"])
        gbm = pictures.gbm_decode(files["maps/ferro/map.bt"])
        ihdr, _, raw = pictures.png_content(files["maps/ferro/map.png"])
        w, h = gbm["width"], gbm["height"]
        terrain = {z["id"]: z["terrain"] for z in src.zones}
        linked = {(z["id"], t) for z in src.zones for t in z["links"]}
        checked_pixels = 0
        for y in range(8, h - 8):
            for x in range(8, w - 8):
                a, b = gbm["pixels"][y * w + x], gbm["pixels"][y * w + x + 1]
                near = {gbm["pixels"][(y + dy) * w + x + dx] for dy in (-6, 0, 6) for dx in (-6, 0, 7)}
                # (away from a third zone, whose ground the frayed edges may show)
                if a != b and (a, b) in linked and terrain[a] == terrain[b] and near == {a, b}:
                    low, high = run[terrain[a]]
                    for px in (x, x + 1):
                        index = raw[y * (w + 1) + 1 + px]
                        self.assertTrue(low <= index < high or rock[0] <= index < rock[1], (px, y))
                        checked_pixels += 1
        self.assertGreater(checked_pixels, 50)
        # and each zone's middle shows its own terrain
        for z in src.zones:
            x, y = z["icon"]
            low, high = run[z["terrain"]]
            self.assertTrue(low <= raw[y * (w + 1) + 1 + x] < high, z["id"])

    def test_area_bitmap_packing(self):
        # the raster 1, 2, 3, 3 packs as a literal of two and a run of two
        data = pictures.gbm_encode(4, 1, bytes([1, 2, 3, 3]), [(0, 0), (1, 0), (2, 0)])
        self.assertEqual(bytes([1, 1, 2, 129, 3]), data[20 + 3 * 2:])
        same = pictures.gbm_encode(300, 1, bytes([1] * 300), [(0, 0)])
        self.assertEqual(bytes([255, 1, 255, 1, 171, 1]), same[20 + 4:])  # 2-byte coordinates
        for raster in ([5] * 7, [1, 2, 1, 2, 2, 2, 3], list(range(1, 200)) + [7] * 300):
            back = pictures.gbm_decode(pictures.gbm_encode(len(raster), 1, bytes(raster), [(0, 0)] * max(raster)))
            self.assertEqual(raster, back["pixels"])


def _screen_pictures(interface):
    """{group: paths} of the world screen's and the fraction screens' pictures, found through
    the keys and data files that name them."""
    buttons = ("Options", "Step", "Sklad", "Upgrades", "Report", "Rating", "AmmoUp", "MoreInfo", "GameLogForOpen",
               "GameLogForClose", "PlayersStatusList", "Chat", "ChatNewMessage", "JudgeEnabled", "SpectratorEnabled",
               "NotificationFull", "NotificationNull", "Help")
    resources = ("Money", "Comands", "Supplies", "Medic", "Food", "LowArts", "MediumArts", "HightArts", "LowParts",
                 "MediumParts", "HightParts", "Novice", "Skilled", "Veteran", "Master")
    sections = ("Graphics-BTN-Standart", "Graphics-BTN-Active")
    named = {
        "world buttons": {G.media_path(interface.get(s, k)) for s in sections for k in buttons},
        "map filters": {G.media_path(interface.get(s, "MapFilter%d%s" % (n, way))) for s in sections
                        for n in range(1, 10) for way in ("ForOpen", "ForClose")},
        "bar icons": {G.media_path(interface.get("Graphics-In-game", "Mini-%s-Icon" % k)) for k in resources + ("Timer",)},
        "screen icons": {G.media_path(interface.get("Graphics-In-game", "Medium-%s-Icon" % k)) for k in resources},
        "rank icons": {G.media_path(interface.get("Graphics-In-game", "Unit%d-Icon" % n)) for n in range(1, 5)},
    }
    for key in ("upgrades", "doctrines", "ideologies", "portraits", "tutorial pages", "goods", "troops and spies",
                "buildings", "scenes"):
        named[key] = set()
    named["locations"] = {G.media_path(v) for path in DATA.glob("maps/*/territoriesinfo.ini")
                          for _, v in IniFile.load(path).section("Image").entries}
    for folder in sorted(DATA.glob("campanings/*/*")):
        main = IniFile.load(folder / "main.ini")
        named["troops and spies"] |= {G.media_path(v) for k, v in main.section("Units-About").entries
                                      if k.endswith("-Img")}
        for path in folder.glob("groups/*.ini"):
            faces = IniFile.load(path).get(":Main", "UnitWayFace")
            named["troops and spies"] |= {p.relative_to(DATA).as_posix()
                                          for p in DATA.joinpath(*faces.lower().split("\\")).glob("*.png")}
            for sec in IniFile.load(path).sections:
                named["troops and spies"] |= {G.media_path(sec.get("Spy%d-Face" % n)) for n in range(1, 5)
                                              if sec.get("Spy%d-Face" % n)}
                if sec.get("Trader"):
                    named["portraits"].add(G.media_path(sec.get("Trader")))
                named["scenes"] |= {G.media_path(v) for k, v in sec.entries if v and k.startswith("Img-End-")}
        for path in [folder / "events_story.ini", folder / "achievements.ini"] + sorted(folder.glob("*events/*.ini")):
            if path.exists():
                named["scenes"] |= {G.media_path(sec.get("Img")) for sec in IniFile.load(path).sections
                                    if sec.get("Img")}
        for pattern, key, group in (("goods/*.ini", "Img", "goods"), ("buildings/*.ini", "Logo-NonActive", "buildings"),
                                    ("upgrades/*.ini", "Logo-NonActive", "upgrades"),
                                    ("ideologies/*.ini", "Img", "ideologies"), ("leaders/*.ini", "Img", "portraits")):
            named[group] |= {G.media_path(IniFile.load(path).get("main", key)) for path in folder.glob(pattern)}
        for name, key, group in (("advisors.ini", "Img", "portraits"), ("traders.ini", "Img", "portraits"),
                                 ("tutorial.ini", "Face", "portraits"),
                                 ("tutorial.ini", "Img", "tutorial pages"), ("rules.ini", None, "doctrines")):
            if (folder / name).exists():
                for sec in IniFile.load(folder / name).sections:
                    for k, v in sec.entries:
                        if v and (k == key or key is None and k.startswith("Img-")):
                            named[group].add(G.media_path(v))
    return named


def _colours(png):
    """The colours (r, g, b) of a generated picture's pixels."""
    ihdr, plte, raw = pictures.png_content(png)
    w, h, kind = int.from_bytes(ihdr[:4], "big"), int.from_bytes(ihdr[4:8], "big"), ihdr[9]
    channels = {2: 3, 3: 1, 6: 4}[kind]
    stride = w * channels + 1
    found = set()
    for y in range(h):
        row = raw[y * stride + 1:(y + 1) * stride]
        for x in range(w):
            if kind == 3:
                found.add(tuple(plte[3 * row[x]:3 * row[x] + 3]))
            else:
                found.add(tuple(row[x * channels:x * channels + 3]))
    return found


def _alphas(png):
    """(as drawn, as the game shows it): rows of each pixel's opacity. The game keeps the alpha
    of a picture with an alpha channel, keys a palette picture with transparency by the colour
    of its bottom-left pixel (0 wherever a pixel has that colour, else 255) and shows any other
    picture opaque."""
    chunks = pictures.png_chunks(png)
    ihdr, plte, raw = pictures.png_content(png)
    w, h = int.from_bytes(ihdr[:4], "big"), int.from_bytes(ihdr[4:8], "big")
    depth, kind = ihdr[8], ihdr[9]
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[kind]
    assert depth == 8, "the generator writes 8-bit pictures"
    stride = w * channels + 1
    rows = [raw[y * stride + 1:(y + 1) * stride] for y in range(h)]
    assert all(raw[y * stride] == 0 for y in range(h)), "the generator writes unfiltered rows"
    if kind in (4, 6):
        drawn = [list(row[channels - 1::channels]) for row in rows]
        return drawn, drawn if kind == 6 else [[255] * w for _ in range(h)]
    opaque = [[255] * w for _ in range(h)]
    trns = chunks.get(b"tRNS")
    if kind != 3 or trns is None:
        return opaque, opaque
    drawn = [[trns[v] if v < len(trns) else 255 for v in row] for row in rows]
    key = plte[3 * rows[-1][0]:3 * rows[-1][0] + 3]
    shown = [[0 if plte[3 * v:3 * v + 3] == key else 255 for v in row] for row in rows]
    return drawn, shown


def _edit(path, old, new):
    text = path.read_text(encoding="utf-8-sig" if path.suffix == ".csv" else "ascii")
    assert old in text, (path, old)
    text = text.replace(old, new, 1)
    if path.suffix == ".csv":
        path.write_bytes(b"\xef\xbb\xbf" + text.encode("utf-8"))
    else:
        path.write_text(text, encoding="ascii")


def _fewer_areas(copy):
    bt = copy / "maps/vurn/map.bt"
    gbm = pictures.gbm_decode(bt.read_bytes())
    pixels = bytes(0 if v == 40 else v for v in gbm["pixels"])
    bt.write_bytes(pictures.gbm_encode(gbm["width"], gbm["height"], pixels, gbm["centres"][:39]))


S = "campanings/jorv/vurnbasin/"
OMISSIONS = [
    # (what, change to a copy of the data, a problem it must cause)
    ("a good without its picture", lambda d: _edit(d / S / "goods/money.ini", "Img=gfx\\icons\\goods\\money.png\n", ""),
     "vurnbasin/goods/money.ini [main]: missing required key Img"),
    ("a misspelt key", lambda d: _edit(d / S / "upgrades/scouting.ini", "Cost_Comands=", "Cost_Commands="),
     "vurnbasin/upgrades/scouting.ini [main]: unknown key Cost_Commands"),
    ("a receipt needing an unknown building",
     lambda d: _edit(d / S / "receipts/r01.ini", "RequiredBuildings=workshop", "RequiredBuildings=workshop,forge"),
     "RequiredBuildings: unknown building 'forge'"),
    ("a zone without terrain", lambda d: _edit(d / "maps/vurn/territories.ini", "Zona40=hills\n", ""),
     "vurnbasin/map/territories.ini: zone 40: no terrain file ''"),
    ("a one-way link", lambda d: _edit(d / "maps/vurn/links.ini", "[Zona-1]\nCount=2\n1=2\n2=9",
                                       "[Zona-1]\nCount=1\n1=9"),
     "vurnbasin/map/links.ini: zone 2 links to 1 but not back"),
    ("fewer areas than zones", _fewer_areas, "vurnbasin/map: the zone files describe 40 zones, the area bitmap has 39 areas"),
    ("an AI wanting another fraction's advisor",
     lambda d: _edit(d / S / "ai.ini", "Advisor-TargetName=mira", "Advisor-TargetName=noor"),
     "Exception_59: [wardens_ai] names the advisor noor of lantern for wardens"),
    ("a main base in a foreign zone", lambda d: _edit(d / S / "main.ini", "wardens=1\ndrifters=4", "wardens=4\ndrifters=4"),
     "Exception_51: the main zone 4 of wardens is not its own"),
    ("a face folder without pictures",
     lambda d: _edit(d / S / "groups/wardens.ini", "UnitWayFace=gfx\\units\\wardens", "UnitWayFace=gfx\\units\\none"),
     "UnitWayFace: no picture in the folder gfx\\units\\none"),
    ("an event's count without its picture",
     lambda d: _edit(d / S / "events_story.ini", "TargetResourceImg=gfx\\events\\targets\\troops.png\nShowForOwner=True\n"
                                                  "SoundFXForOwner=True\n", "ShowForOwner=True\nSoundFXForOwner=True\n"),
     "vurnbasin/events_story.ini: [reinforcements] shows a count of AddUnits without a picture"),
    ("a story event without its zone",
     lambda d: _edit(d / S / "events_story.ini", "InvasionUnit4=0\nZona=10\n", "InvasionUnit4=0\n"),
     "vurnbasin/events_story.ini [brood_swarm]: missing required key Zona"),
    ("a save's day in a new game", lambda d: _edit(d / S / "main.ini", "EventFlags=basin_sealed", "EventFlags=x\nStep=3"),
     "main.ini: [Scenario] key Step is never read for a new game"),
    ("an engine text missing", lambda d: _edit(d / "locale/enus/messages.csv",
                                               "[Other].Exception_48;Unknown fraction: %s.\n", ""),
     "no text for [Other].Exception_48"),
    ("a zone without its name", lambda d: _edit(d / "maps/vurn/locale/enus/mapmessages.csv",
                                                "[Territories.Name].Zona7;Blast Furnaces\n", ""),
     "no text for [Territories.Name].Zona7"),
    ("a text cut by a semicolon outside quotes",
     lambda d: _edit(d / "locale/enus/messages.csv", '"A conquest fights until one side falls; a victory takes the zone."',
                     "A conquest fights until one side falls; a victory takes the zone."),
     'locale/enus/messages.csv: [Form_AtackPlan].Text8: a ";" outside quotes cuts the text short'),
    ("a translation missing a key", lambda d: _edit(d / "locale/ruru/messages.csv",
                                                    "[Other].Exception_48;Неизвестная группировка: %s.\n", ""),
     "locale/ruru/messages.csv: no text for [Other].Exception_48"),
    ("a translation with a key the English file lacks",
     lambda d: _edit(d / "locale/ruru/mapmessages.csv", "[TypeLands.hills].Name;", "[TypeLands.hill].Name;"),
     "locale/ruru/mapmessages.csv: [TypeLands.hill].Name is not in the English file"),
    # one specifier fewer still formats, so only the comparison with the English text sees it
    ("a translation dropping a specifier",
     lambda d: _edit(d / S / "locale/ruru/messages.csv", "Речники занимают зону %s (%s).", "Речники занимают зону %s."),
     "vurnbasin/locale/ruru/messages.csv: [StoryEvents.ferry_seized].Desc-NonOwner has the specifiers [%s], "
     "the English text [%s %s]"),
    ("a translation changing a specifier",
     lambda d: _edit(d / "locale/ruru/messages.csv", "нанимает %s: %d в зоне %s.", "нанимает %s: %5d в зоне %s."),
     "locale/ruru/messages.csv: [GameLog].LT_14 has the specifiers [%s %5d %s], the English text [%s %d %s]"),
    ("a translation reordering the specifiers",
     lambda d: _edit(d / "locale/ruru/messages.csv", "Экспедиция: %s x %s найдено в зоне %s (%s).",
                     "Экспедиция: %1:s x %0:s найдено в зоне %2:s (%3:s)."),
     "[GameLog].LT_12 has the specifiers [%1:s %0:s %2:s %3:s], the English text [%s %s %s %s]"),
    ("a translated file missing", lambda d: (d / "maps/vurn/locale/ruru/mapmessages.csv").unlink(),
     "maps/vurn/locale/ruru: no mapmessages.csv (the English folder has it)"),
]
def _without_section(path, name):
    text = path.read_text(encoding="ascii")
    start = text.index("[%s]\n" % name)
    end = text.find("\n[", start + 1)
    path.write_text(text[:start] + (text[end + 1:] if end >= 0 else ""), encoding="ascii")


COVERAGE_LOSSES = [
    ("no profile uses the cheat", lambda d: _edit(d / S / "ai.ini", "CountBlocks=18", "CountBlocks=17"),
     "AI block Cheat"),
    ("no zone yields recruits", lambda d: _without_section(d / "maps/vurn/territories.ini", "Zona-Recruits"),
     "map: Zona-Recruits"),
    ("no music", lambda d: _without_section(d / S / "settings.ini", "Music"), "settings-lists: Music"),
    ("no flag set at the start", lambda d: _edit(d / S / "main.ini", "EventFlags=basin_sealed\n", ""),
     "main: Scenario.EventFlags"),
    ("no fraction's own trader sells anything",
     lambda d: (d / S / "tradergoods.ini").write_text(
         re.sub(r"(?m)^(\w+-(order|freedom|science|greed))=True$", r"\1=False",
                (d / S / "tradergoods.ini").read_text(encoding="ascii")), encoding="ascii"),
     "tradergoods: YourGroup"),
    ("no special event is off for a fraction", lambda d: (
        _edit(d / S / "specialevents/shimmer.ini", "NotWorkFractionCount=1\nFraction1=Mutants\n", ""),
        _edit(d / S / "specialevents/nofood.ini", "NotWorkFractionCount=1\nFraction1=Mutants\n", "")),
     "special events: Fraction%d"),
]


class CheckCatchesOmissions(unittest.TestCase):
    def _check(self, change):
        with tempfile.TemporaryDirectory() as tmp:
            copy = Path(tmp) / "data"
            shutil.copytree(DATA, copy, ignore=shutil.ignore_patterns("gfx", "sfx", "music"))
            shutil.copytree(DATA / "gfx", copy / "gfx")
            shutil.copytree(DATA / "sfx", copy / "sfx")
            shutil.copytree(DATA / "music", copy / "music")
            change(copy)
            sc = C.check_scenario(copy, "jorv", FULL)
            C.check_texts(sc)
            report = C.Report()
            C.check_language_files(copy, report)
            C.check_locale_parity(copy, report)
            return sc.report.problems + report.problems, C.missing_coverage(sc.report)

    def test_each_omission_is_reported(self):
        for what, change, expected in OMISSIONS:
            with self.subTest(what):
                problems, _ = self._check(change)
                self.assertTrue(any(expected in p for p in problems), "\n".join(problems))

    def test_each_lost_key_shows_in_the_coverage(self):
        for what, change, expected in COVERAGE_LOSSES:
            with self.subTest(what):
                _, missing = self._check(change)
                self.assertIn(expected, missing)


if __name__ == "__main__":
    unittest.main()
