#!/usr/bin/env python3
"""Runs tessvar-sim as a process: the bundled scenarios pass the check, broken copies give
their reports or the refusal, bad command lines are refused, and the user folder, the locale
and the dumped state are what the options say.

    test_sim.py TESSVAR_SIM DATA_DIR [unittest arguments]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
from sample_data.iniformat import IniFile  # noqa: E402

SIM = Path(sys.argv.pop(1))
DATA = Path(sys.argv.pop(1))
SCENARIO = "campanings/jorv/vurnbasin/"

SUMMARY = re.compile(r"fractions \d+ zones \d+ goods \d+ buildings \d+ upgrades \d+ events \d+")


def run(*args, env=None, cwd=None):
    """Exit code, standard output lines and standard error of one run."""
    done = subprocess.run([str(SIM), *args], capture_output=True, text=True, timeout=120, env=env, cwd=cwd)
    return done.returncode, done.stdout.splitlines(), done.stderr


def check(data, scenario="vurnbasin", *more, env=None):
    return run("--data", str(data), "--campaign", "jorv", "--scenario", scenario, "--check", *more, env=env)


def edit(path, old, new):
    text = path.read_text(encoding="ascii")
    assert old in text, (path, old)
    path.write_text(text.replace(old, new, 1), encoding="ascii")


class DataCopy:
    """A copy of the bundled data in a temporary folder, for one broken scenario."""

    def __enter__(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.root = Path(self._tmp.name)
        self.data = self.root / "data"
        shutil.copytree(DATA, self.data)
        return self

    def __exit__(self, *exc):
        self._tmp.cleanup()


class BundledScenarios(unittest.TestCase):
    def test_both_scenarios_pass_with_only_their_summary(self):
        for scenario, summary in (("vurnbasin", "fractions 8 zones 40 goods 32 buildings 12 upgrades 15 events 52"),
                                  ("ferrocove", "fractions 4 zones 10 goods 22 buildings 4 upgrades 3 events 6")):
            with self.subTest(scenario):
                code, out, err = check(DATA, scenario)
                self.assertEqual((0, [summary], ""), (code, out, err))


# (what, change to the copy, the lines reported before the summary)
REPORTED = [
    ("a missing key", lambda d: edit(d / SCENARIO / "goods/money.ini", "Img=gfx\\icons\\goods\\money.png\n", ""),
     ["В файле :active:\\goods\\money.ini в секции main не найден параметр Img"]),
    ("an event naming an unknown building",
     lambda d: edit(d / SCENARIO / "events_story.ini", "BuildingName=signalbeacon", "BuildingName=moonbeacon"),
     ["Unknown building: moonbeacon."]),
    ("two reports, from the scenario and from the game's state", lambda d: (
        edit(d / SCENARIO / "ai.ini", "Advisor-TargetName=mira", "Advisor-TargetName=nobody"),
        edit(d / SCENARIO / "main.ini", "wardens-order=80", "wardens-order=70")),
     ["Fraction wardens: unknown advisor nobody.", "The ideology shares of wardens add up to 90, not 100."]),
    ("a main base in a foreign zone", lambda d: edit(d / SCENARIO / "main.ini", "wardens=1\ndrifters=4",
                                                      "wardens=4\ndrifters=4"),
     ["Zone 4 is set as the main base of wardens but belongs to another fraction."]),
]
# (what, change to the copy, the text of the refusal)
REFUSED = [
    ("an advisor the scenario does not have",
     lambda d: edit(d / SCENARIO / "main.ini", "wardens=hale", "wardens=ghost"), "Unknown advisor: ghost."),
    ("a leader the scenario does not have",
     lambda d: edit(d / SCENARIO / "main.ini", "wardens=marshal_vey", "wardens=ghost"), "Unknown leader: ghost."),
    ("a map name that leaves the maps folder",
     lambda d: edit(d / SCENARIO / "settings.ini", "Map=vurn", "Map=../../etc"),
     "Имя \"../../etc\" не может быть именем файла или папки"),
    ("a fraction name that is a path",
     lambda d: edit(d / SCENARIO / "settings.ini", "GroupsForPlayer=wardens", "GroupsForPlayer=..\\wardens"),
     "Имя \"..\\wardens\" не может быть именем файла или папки"),
    ("a missing scenario file", lambda d: (d / SCENARIO / "ai.ini").unlink(), "Файл :active:\\AI.ini не найден!"),
    ("a cut area bitmap", lambda d: (d / "maps/vurn/map.bt").write_bytes((d / "maps/vurn/map.bt").read_bytes()[:30]),
     "Stream read error"),
    # every key missing: each is reported, then the first lookup of an empty name refuses
    ("a main.ini of bytes", lambda d: (d / SCENARIO / "main.ini").write_bytes(bytes(range(256)) * 8),
     "Unknown ideology: unknow."),
]


class BrokenCopies(unittest.TestCase):
    def test_reported_errors_come_one_a_line_before_the_summary(self):
        for what, change, lines in REPORTED:
            with self.subTest(what), DataCopy() as copy:
                change(copy.data)
                code, out, err = check(copy.data)
                self.assertEqual(1, code, err)
                self.assertEqual("", err)
                self.assertRegex(out[-1], SUMMARY)
                self.assertEqual(lines, out[:-1])

    def test_a_refused_load_prints_its_error_and_no_summary(self):
        for what, change, text in REFUSED:
            with self.subTest(what), DataCopy() as copy:
                change(copy.data)
                code, out, err = check(copy.data)
                self.assertEqual(1, code, err)
                self.assertFalse(any(SUMMARY.fullmatch(line) for line in out), out)
                lines = err.splitlines()
                self.assertEqual(1, len(lines), err)
                self.assertEqual("tessvar-sim: jorv/vurnbasin refused: " + text, lines[0])

    def test_a_missing_scenario_is_refused(self):
        code, out, err = check(DATA, "nowhere")
        self.assertEqual((1, []), (code, out))
        self.assertEqual("tessvar-sim: jorv/nowhere refused: Файл :active:\\settings.ini не найден!\n", err)


class CommandLine(unittest.TestCase):
    def test_bad_command_lines_are_refused_with_their_reason(self):
        base = ["--data", str(DATA), "--campaign", "jorv", "--scenario", "vurnbasin"]
        cases = [
            ([], "--data is missing"),
            (base, "nothing to do: give --check"),
            (base + ["--check", "--frobnicate"], "unknown option --frobnicate"),
            (base + ["--check", "extra"], "unexpected argument extra"),
            (base + ["--check", "--check"], "--check given twice"),
            (base + ["--check", "--dump-state"], "--dump-state needs a value"),
            (["--data", str(DATA), "--campaign", "jorv", "--check"], "--scenario is missing"),
            (["--data", str(DATA / "missing"), "--campaign", "jorv", "--scenario", "vurnbasin", "--check"],
             "no data folder " + str(DATA / "missing")),
            (["--data", str(DATA), "--campaign", "jorv", "--scenario", "../vurnbasin", "--check"],
             "the scenario \"../vurnbasin\" is not one folder name"),
            (["--data", str(DATA), "--campaign", "a/b", "--scenario", "vurnbasin", "--check"],
             "the campaign \"a/b\" is not one folder name"),
            (base + ["--check", "--local", "../enus"], "the locale \"../enus\" is not one folder name"),
        ]
        for args, reason in cases:
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual((2, []), (code, out))
                self.assertEqual("tessvar-sim: %s\nRun tessvar-sim --help for the usage.\n" % reason, err)

    def test_help_tells_where_the_user_folder_lives(self):
        code, out, err = run("--help")
        self.assertEqual((0, ""), (code, err))
        text = "\n".join(out)
        self.assertIn("--check", text)
        self.assertIn("temporary folder", text)


class Options(unittest.TestCase):
    def environment(self, root):
        env = dict(os.environ, HOME=str(root / "home"), XDG_CONFIG_HOME=str(root / "config"), TMPDIR=str(root / "tmp"))
        for folder in ("home", "tmp"):
            (root / folder).mkdir()
        return env

    def test_without_a_user_folder_nothing_stays_behind(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            env = self.environment(root)
            code, out, err = check(DATA, env=env)
            self.assertEqual((0, ""), (code, err))
            self.assertEqual([], list((root / "home").iterdir()))
            self.assertEqual([], list((root / "tmp").iterdir()))

    def test_a_given_user_folder_is_used_and_kept(self):
        with DataCopy() as copy:
            user = copy.root / "User Folder"
            # A scenario mod in the user's campaigns lies over the scenario.
            mod = user / "campanings" / "vurnbasin" / "goods"
            mod.mkdir(parents=True)
            shutil.copy(copy.data / SCENARIO / "goods/money.ini", mod / "money.ini")
            edit(mod / "money.ini", "Img=gfx\\icons\\goods\\money.png\n", "")
            code, out, err = check(copy.data, "vurnbasin", "--user-dir", str(user), env=self.environment(copy.root))
            self.assertEqual((1, ""), (code, err))
            self.assertEqual("В файле :active:\\goods\\money.ini в секции main не найден параметр Img", out[0])
            self.assertTrue((user / "OpenGL.log").is_file())
            self.assertTrue((user / "maps").is_dir())
            self.assertEqual([], list((copy.root / "home").iterdir()))

    def test_the_locale_chooses_the_texts(self):
        with DataCopy() as copy:
            edit(copy.data / SCENARIO / "events_story.ini", "BuildingName=signalbeacon", "BuildingName=moonbeacon")
            (copy.data / "locale/test").mkdir()
            (copy.data / "locale/test/messages.csv").write_bytes(
                "\ufeff[Other].Exception_35;Неизвестное здание: %s.\n".encode("utf-8"))
            for args, text in (([], "Unknown building: moonbeacon."),
                               (["--local", "teST"], "Неизвестное здание: moonbeacon."),
                               (["--local", "TEST"], "Неизвестное здание: moonbeacon."),
                               # a locale that exists nowhere falls back to ruRu, as in the game
                               (["--local", "deDE"], "Неизвестная постройка: moonbeacon.")):
                with self.subTest(args=args):
                    code, out, err = check(copy.data, "vurnbasin", *args)
                    self.assertEqual((1, ""), (code, err))
                    self.assertEqual(text, out[0])

    def test_the_dumped_state_is_the_new_game_with_its_difficulty_bonuses(self):
        with tempfile.TemporaryDirectory() as tmp:
            target = Path(tmp) / "New State.ini"
            code, out, err = check(DATA, "vurnbasin", "--dump-state", str(target))
            self.assertEqual((0, ""), (code, err))
            state = IniFile.load(target)
            main = IniFile.load(DATA / SCENARIO / "main.ini")
            difficulty = IniFile.load(DATA / SCENARIO / "difficulty.ini")
            # No slot has chosen a fraction yet, so every fraction gets the computers' bonus of
            # the default difficulty.
            for key, bonus in (("wardens-money", "AddMoney"), ("drifters-novice", "AddNovice")):
                self.assertEqual(int(main.get("Group-Resources", key)) + int(difficulty.get("Skilled-AI", bonus)),
                                 int(state.get("Group-Resources", key)), key)
            self.assertEqual("0", state.get("Scenario", "Step"))
            self.assertEqual(main.get("Zona1", "Owner"), state.get("Zona1", "Owner"))
            self.assertIsNotNone(state.section("Zona40"))
            self.assertEqual(main.get("MainZoneFraction", "lantern"), state.get("MainZoneFraction", "lantern"))

    def test_a_dump_that_cannot_be_written_fails_after_the_summary(self):
        with tempfile.TemporaryDirectory() as tmp:
            target = Path(tmp) / "missing" / "state.ini"
            code, out, err = check(DATA, "vurnbasin", "--dump-state", str(target))
            self.assertEqual(1, code)
            self.assertRegex(out[-1], SUMMARY)
            self.assertTrue(err.startswith("tessvar-sim: Cannot create file"), err)


if __name__ == "__main__":
    unittest.main()
