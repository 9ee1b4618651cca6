#!/usr/bin/env python3
"""Runs tessvar-sim as a process: the bundled scenarios pass the check, broken copies give
their reports or the refusal, bad command lines are refused, and the user folder, the locale
and the dumped state are what the options say; games of computer fractions play day after day
the same way from the same seed, straight or through a save, and end or fail as they should.

    test_sim.py TESSVAR_SIM DATA_DIR [unittest arguments]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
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
    def test_the_scenarios_pass_with_only_their_summary(self):
        for campaign, scenario, summary in (
                ("jorv", "vurnbasin", "fractions 8 zones 40 goods 32 buildings 12 upgrades 15 events 52"),
                ("jorv", "ferrocove", "fractions 4 zones 10 goods 22 buildings 4 upgrades 3 events 6"),
                ("jorv", "vurnmoot", "fractions 9 zones 40 goods 32 buildings 12 upgrades 15 events 52"),
                ("jtu", "firststeps", "fractions 3 zones 10 goods 22 buildings 4 upgrades 3 events 6")):
            with self.subTest(scenario):
                code, out, err = run("--data", str(DATA), "--campaign", campaign, "--scenario", scenario, "--check")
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
            (base, "nothing to do: give --check or --days"),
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
            (base + ["--check", "--days", "3"], "give either --check or --days"),
            (base + ["--check", "--seed", "1"], "--seed is for a game played with --days, not --check"),
            (base + ["--days", "3"], "--seed is missing"),
            (base + ["--seed", "1", "--days", "0"], "--days needs a whole number from 1 to 1000000, not \"0\""),
            (base + ["--seed", "x1", "--days", "3"],
             "--seed needs a whole number from -2147483648 to 2147483647, not \"x1\""),
            (base + ["--seed", "2147483648", "--days", "3"],
             "--seed needs a whole number from -2147483648 to 2147483647, not \"2147483648\""),
            (base + ["--seed", "1", "--days", "3", "--save-at", "4"],
             "--save-at needs a whole number from 1 to 3, not \"4\""),
            (base + ["--seed", "1", "--days", "3", "--difficulty", "Hard"],
             "unknown difficulty \"Hard\": give Novice, Skilled, Veteran or Master"),
            (base + ["--seed", "1", "--days", "3", "--dump-state", "x.ini"], "--dump-state is for --check"),
            (base + ["--days", "3", "--load", str(DATA)], "--campaign comes from the save given with --load"),
            (["--data", str(DATA), "--days", "3", "--load", str(DATA / "nothing.qors")],
             "no save " + str(DATA / "nothing.qors")),
            # The network forms.
            (base + ["--seed", "1", "--days", "3", "--host", "0"], "--players is missing"),
            (base + ["--seed", "1", "--days", "3", "--host", "65536", "--players", "2"],
             "--host needs a whole number from 0 to 65535, not \"65536\""),
            (base + ["--seed", "1", "--days", "3", "--host", "0", "--players", "9"],
             "--players needs a whole number from 2 to 8, not \"9\""),
            (base + ["--seed", "1", "--days", "3", "--players", "2"], "--players is for a network game, with --host or --join"),
            (base + ["--check", "--host", "0", "--players", "2"], "--host is for a game played with --days, not --check"),
            (base + ["--seed", "1", "--days", "3", "--host", "0", "--players", "3", "--ban-on", "2"],
             "--ban-on needs DAY:PLAYER, not \"2\""),
            (base + ["--seed", "1", "--days", "3", "--host", "0", "--players", "3", "--ban-on", "2:3"],
             "--ban-on's player needs a whole number from 1 to 2, not \"3\""),
            (["--data", str(DATA), "--join", "127.0.0.1:5000"], "--fraction is missing"),
            (["--data", str(DATA), "--join", "127.0.0.1:5000", "--fraction", "1", "--days", "3"],
             "--days is not for --join: the host decides the game"),
            (["--data", str(DATA), "--join", "127.0.0.1", "--fraction", "1"], "--join needs the host's port: 127.0.0.1"),
            (["--data", str(DATA), "--join", "host name", "--fraction", "1"],
             "--join needs a.b.c.d:port, [v6]:port or a connection code, not \"host name\""),
            (base + ["--seed", "1", "--days", "3", "--leave-on", "2"], "--leave-on is for a game joined with --join"),
            (base + ["--seed", "1", "--days", "3", "--vote-kick"], "--vote-kick is for a game joined with --join"),
            (base + ["--seed", "1", "--days", "3", "--end-and-leave-on", "2"],
             "--end-and-leave-on is for a game joined with --join"),
            (["--data", str(DATA), "--join", "127.0.0.1:5000", "--fraction", "1", "--end-and-leave-on", "0"],
             "--end-and-leave-on needs a whole number from 1 to 1000000, not \"0\""),
            (["--data", str(DATA), "--join", "127.0.0.1:5000", "--fraction", "1", "--leave-on", "2",
              "--end-and-leave-on", "2"], "give either --leave-on or --end-and-leave-on"),
            (base + ["--seed", "1", "--days", "3", "--event-times", "times.txt"],
             "--event-times is for a network game, with --host or --join"),
            (base + ["--seed", "1", "--days", "3", "--host", "0", "--players", "3", "--kick-on", "0:1"],
             "--kick-on's day needs a whole number from 1 to 1000000, not \"0\""),
            (base + ["--seed", "1", "--days", "3", "--host", "0", "--players", "3", "--kick-on", "1:2,2"],
             "--kick-on names player 2 twice"),
            (base + ["--seed", "1", "--days", "3", "--host", "0", "--players", "3", "--kick-on", "1:1,3"],
             "--kick-on's player needs a whole number from 1 to 2, not \"3\""),
            (base + ["--seed", "1", "--days", "3", "--host", "0", "--players", "3", "--kick-on", "1"],
             "--kick-on needs DAY:PLAYER[,PLAYER...], not \"1\""),
            (["--data", str(DATA), "--join", "127.0.0.1:5000", "--fraction", "1", "--kick-on", "2:1"],
             "--kick-on is not for --join: the host decides the game"),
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


DAY_LINE = re.compile(r"day (\d+)  \d+\.\d ms  \d+ events")
DIGEST = re.compile(r"[0-9a-f]{40}")


def play(scenario, seed, days, *more, data=DATA, campaign="jorv"):
    return run("--data", str(data), "--campaign", campaign, "--scenario", scenario, "--seed", str(seed),
               "--days", str(days), *more)


def main_ini(save):
    """The save's main.ini without the moment it was made."""
    with zipfile.ZipFile(save) as archive:
        text = archive.read("main.ini").decode("utf-8")
    return re.sub(r"\r\nSaveDate=[^\r]*", "", text)


class PlayForm(unittest.TestCase):
    def test_a_day_a_line_then_the_summary(self):
        code, out, err = play("ferrocove", 1, 3)
        self.assertEqual((0, ""), (code, err))
        self.assertEqual(6, len(out), out)
        self.assertEqual([1, 2, 3], [int(DAY_LINE.fullmatch(line).group(1)) for line in out[:3]])
        self.assertEqual(["days played: 3 (day 1 to day 3)", "end: the last day to play was reached"], out[3:5])
        self.assertRegex(out[5], "^digest: [0-9a-f]{40}$")

    def test_the_same_seed_plays_the_same_game_and_another_seed_another(self):
        for scenario, days in (("ferrocove", 12), ("vurnbasin", 8), ("vurnmoot", 3)):
            with self.subTest(scenario):
                digests = []
                for seed in (7, 7, 8):
                    code, out, err = play(scenario, seed, days, "--digest")
                    self.assertEqual((0, ""), (code, err))
                    self.assertEqual(1, len(out), out)
                    self.assertRegex(out[0], DIGEST)
                    digests.append(out[0])
                self.assertEqual(digests[0], digests[1])
                self.assertNotEqual(digests[0], digests[2])

    def test_the_options_of_a_new_game_change_the_game(self):
        code, out, err = play("vurnbasin", 3, 6, "--digest")
        self.assertEqual((0, ""), (code, err))
        for option in (["--no-story"], ["--no-random"], ["--difficulty", "master"]):
            with self.subTest(option):
                code, other, err = play("vurnbasin", 3, 6, "--digest", *option)
                self.assertEqual((0, ""), (code, err))
                self.assertNotEqual(out, other)

    def test_the_game_ends_by_its_scenarios_day_limit(self):
        for campaign, scenario, last in (("jorv", "ferrocove", 30), ("jtu", "firststeps", 20)):
            with self.subTest(scenario):
                code, out, err = play(scenario, 1, 40, campaign=campaign)
                self.assertEqual((0, ""), (code, err))
                self.assertEqual(last - 1, sum(1 for line in out if DAY_LINE.fullmatch(line)))
                self.assertEqual(["days played: %d (day 1 to day %d)" % (last - 1, last - 1),
                                  "end: the game ended on day %d: defeat by the day limit" % last], out[-3:-1])

    def test_the_eight_fractions_of_the_broken_moot_play_a_whole_game(self):
        code, out, err = play("vurnmoot", 1, 400)
        self.assertEqual((0, ""), (code, err))
        self.assertEqual(["days played: 109 (day 1 to day 109)",
                          "end: the game ended on day 110: defeat by an event flag"], out[-3:-1])

    def test_a_saved_and_loaded_game_goes_on_as_the_game_played_straight(self):
        # The digest covers the whole history, of which a save holds yesterday and today only
        # (docs/ARCHITECTURE.md); the game state, the seed and the saved history must match.
        with tempfile.TemporaryDirectory() as tmp:
            straight, split = Path(tmp) / "straight", Path(tmp) / "split"
            code, out, err = play("vurnbasin", 5, 12, "--save-at", "12", "--user-dir", str(straight))
            self.assertEqual((0, ""), (code, err))
            self.assertIn("saved: %s/saves/vurnbasin-day12.qors" % straight, out)
            code, out, err = play("vurnbasin", 5, 6, "--save-at", "6", "--user-dir", str(split))
            self.assertEqual((0, ""), (code, err))
            first = split / "saves/vurnbasin-day6.qors"
            self.assertEqual("saved: %s" % first, out[-4])
            digests = []
            for _ in range(2):
                code, out, err = run("--data", str(DATA), "--load", str(first), "--days", "12", "--save-at", "12",
                                     "--user-dir", str(split))
                self.assertEqual((0, ""), (code, err))
                self.assertEqual(list(range(7, 13)), [int(DAY_LINE.fullmatch(l).group(1)) for l in out[:6]])
                self.assertEqual("days played: 6 (day 7 to day 12)", out[-3])
                digests.append(out[-1])
                self.assertEqual(main_ini(straight / "saves/vurnbasin-day12.qors"),
                                 main_ini(split / "saves/vurnbasin-day12.qors"))
            self.assertEqual(digests[0], digests[1], "a loaded game plays the same way twice")

    def test_a_save_that_does_not_fit_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            user = Path(tmp) / "user"
            code, out, err = play("ferrocove", 1, 4, "--save-at", "4", "--user-dir", str(user))
            self.assertEqual((0, ""), (code, err))
            save = str(user / "saves/ferrocove-day4.qors")
            for more, reason in ((["--days", "3"], "the save stands on day 4: --days must not be below it"),
                                 (["--days", "9", "--save-at", "3"],
                                  "the save stands on day 4: --save-at must not be below it")):
                with self.subTest(more):
                    code, out, err = run("--data", str(DATA), "--load", save, *more)
                    self.assertEqual((2, [], "tessvar-sim: %s\n" % reason), (code, out, err))
            # The end of the save's own day was played: nothing is left to play, and saving it
            # again saves the game as it was loaded.
            code, out, err = run("--data", str(DATA), "--load", save, "--days", "4", "--save-at", "4",
                                 "--user-dir", str(Path(tmp) / "again"))
            self.assertEqual((0, ""), (code, err))
            self.assertEqual(["saved: %s" % (Path(tmp) / "again/saves/ferrocove-day4.qors"), "days played: 0"], out[:2])
            self.assertEqual(main_ini(save), main_ini(Path(tmp) / "again/saves/ferrocove-day4.qors"))
            broken = Path(tmp) / "broken.qors"
            broken.write_bytes(b"PK\x03\x04 not an archive")
            code, out, err = run("--data", str(DATA), "--load", str(broken), "--days", "9")
            self.assertEqual((1, []), (code, out))
            self.assertTrue(err.startswith("tessvar-sim: the save %s refused: " % broken), err)
            self.assertEqual(1, len(err.splitlines()), err)

    def test_an_error_on_a_lobby_thread_ends_the_run_with_its_text(self):
        with DataCopy() as copy:
            # Recruits added to a count at the top of the range overflow in the first economy.
            edit(copy.data / "campanings/jorv/ferrocove/main.ini", "wardens-novice=10", "wardens-novice=2147483640")
            code, out, err = play("ferrocove", 1, 5, data=copy.data)
            self.assertEqual((1, []), (code, out), "the round of day 1 never ended")
            # The computer's analysis or the economy meets it first, on the task or event thread.
            self.assertRegex(err, r"^tessvar-sim: the game failed in day 1 \(the last day ended: 0\): "
                                  r"Exception from: T(Task|Event)Queue: Integer overflow\n$")

    def test_a_scenario_that_cannot_begin_is_refused(self):
        code, out, err = play("nowhere", 1, 3)
        self.assertEqual((1, [], "tessvar-sim: jorv/nowhere refused: Файл :active:\\settings.ini не найден!\n"),
                         (code, out, err))
        with DataCopy() as copy:
            edit(copy.data / SCENARIO / "main.ini", "wardens=marshal_vey", "wardens=ghost")
            code, out, err = play("vurnbasin", 1, 3, data=copy.data)
            self.assertEqual((1, []), (code, out))
            self.assertEqual("Unknown leader: ghost.\ntessvar-sim: jorv/vurnbasin refused: Unknown leader: ghost.\n", err)

if __name__ == "__main__":
    unittest.main()
