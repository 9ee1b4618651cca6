/*
 * Tests which achievements a running game awards, when, and how the result is kept. The main
 * fixture keeps definition sections in a map, writes them as the scenario's achievements.ini and
 * starts a one-slot game. A test then replaces a section, changes the game state under the write
 * lock, queues the check on the lobby's task thread and reads the achievement events back from the
 * history. Earned identifiers go to the user's data.ini and outlive a game, so loops that start a
 * new game for each case must wipe them in between. The last fixture runs the same check on a
 * bundled scenario.
 */
#include "UnitsGameLogic/Achievements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

namespace {

// Goes into the scenario's AchievementsCount and sets how many placeholder sections are written,
// so indexes passed to Define should stay within 1 to 3.
constexpr int kSections = 3;
// A definition that never holds: the flag is never raised.
constexpr const char* kNeverEarned = "ID=never_%d\nType=EventFlag\nTargetFlag=never_raised\nDifficultyLevel=Any\n";

// Achievements of the small scenario (wardens hold zones 1 and 6, drifters 3 and 8, ashen 5
// and 9, Mutants the rest) in a single-player game of the wardens.
class AchievementsTest : public LobbyFixture {
protected:
  // Fills every declared slot with a definition that cannot be earned, so a test has to replace
  // just the ones it is about and any index it sees announced comes from its own definition.
  void PrepareScenario() override {
    SetKey(Scenario("settings.ini"), "Main", "Achievements", "True");
    SetKey(Scenario("settings.ini"), "Main", "AchievementsCount", std::to_string(kSections));
    for (int i = 1; i <= kSections; ++i) FSections[i] = Placeholder(i);
    WriteDefinitions();
  }

  void SetUp() override {
    LobbyFixture::SetUp();
    GetEventFactory().RegisterBase<TAchivementEventBase>();
  }

  // Substitutes the number by hand for the first "%d", so index 2 gives ID=never_2. Distinct
  // identifiers matter because the earned state is stored per ID.
  static std::string Placeholder(int i) {
    std::string text = kNeverEarned;
    text.replace(text.find("%d"), 2, std::to_string(i));
    return text;
  }

  // Rewrites the whole file from the map, so sections come out in index order whatever the order
  // of the Define calls, and earlier replacements are kept.
  void WriteDefinitions() {
    std::string text;
    for (const auto& [index, body] : FSections) text += "[Achiv-" + std::to_string(index) + "]\n" + body + "\n";
    Write(Scenario("achievements.ini"), text);
  }

  // Replaces achievement AIndex; read afresh by the next check.
  void Define(int AIndex, const std::string& ABody) {
    FSections[AIndex] = ABody;
    WriteDefinitions();
    // The engine reads the definitions through its file cache; without dropping the entry a check
    // could still see the previous text. The guard covers a call made while FM is not set.
    if (FM) RemoveCache(":active:\\Achievements.ini");
  }

  // Any negative fraction means the wardens here, so a spectator game cannot be started through
  // this helper. Errors raised while the game starts are taken away, leaving later TakeErrors
  // calls with those of the check alone.
  TLocalGameLobby& Begin(std::int32_t AFraction = -1, TDifficulty ADifficulty = TDifficulty::difSkilled) {
    TLocalGameLobby& lobby = MakeLobby(1, {AFraction < 0 ? Wardens() : AFraction});
    lobby.SetDifficulty(ADifficulty);
    BeginNewGame();
    TakeErrors();
    return lobby;
  }

  // The check as the end of round runs it: on the task thread, then its events applied.
  void RunCheck() {
    // The task is only queued here; Settle has to follow before the history is read, or the events
    // might not have been applied yet.
    Lobby().QueueTask([] { achivMainProcedure(); });
    Settle();
  }

  // The indexes of the achievement events applied so far.
  std::vector<std::int32_t> Announced() {
    std::vector<std::int32_t> indexes;
    // The history also holds other kinds of events, for which the cast gives null and the entry is
    // skipped. It accumulates over a game, so repeated checks in one game must compare with an
    // earlier count or expect the full list.
    for (std::int32_t i = 0; i < History().GetCount(); ++i)
      if (auto* event = dynamic_cast<TAchivementEventBase*>(History().GetEvent(i))) indexes.push_back(event->AchivIndex());
    return indexes;
  }

  std::int32_t Fraction(const std::string& AName) { return Game().GetFractionByName(AName)->FractionIndex(); }
  // Fraction indexes follow the scenario's "GroupsForPlayer": wardens, drifters, ashen.
  static std::int32_t Wardens() { return 0; }
  static std::int32_t Ashen() { return 2; }

  // Changes of the state made by a test, under the write lock as events make them.
  void Change(const std::function<void()>& AChange) {
    // The lock is held for the whole callback and released on return. Keep RunCheck and other
    // waiting calls out of the callback, since the task thread needs the lobby too.
    TLobbyWriteLock lock(Lobby(), "test");
    AChange();
  }

  void GiveZone(std::int32_t AZone, const std::string& AFraction) {
    Change([&] { Game().GetZoneData(AZone)->SetOwner(std::string_view(AFraction)); });
  }

  // Moves forward one step at a time and stops at the requested day. A day already reached leaves
  // the game as it is, so cases sharing a game must list their days in ascending order.
  void SetDay(std::int32_t ADay) {
    Change([&] {
      while (Game().CurrentStep() < ADay) Game().GoToNextStep();
    });
  }

  // The user's data file on disk; empty while there is none.
  std::filesystem::path DataIni() {
    // Searches below the test's home directory instead of assuming where the user data lies, and
    // returns the first match. The empty path makes a later read yield no text, which fails the
    // assertion on its contents.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FDir.Path() / "home"))
      if (entry.path().filename() == "data.ini") return entry.path();
    return {};
  }

  // A case that follows another starts with nothing earned.
  void ForgetEarned() {
    // The game is let go first and pending work pumped, then the cache is emptied and the file
    // deleted. Were the cached copy left, the next case could still find its ID marked as earned
    // and announce nothing.
    TGameEngine::SetLobby(nullptr);
    Pump();
    ClearCache();
    FM->DeleteFile("\\:userData\\data.ini");
  }

  std::map<int, std::string> FSections;
};

// Arrange runs after the game has begun, because it changes live state; null means the starting
// position is already the one to test.
struct TConditionCase {
  const char* Name;
  const char* Definition;
  std::function<void()> Arrange;
  bool Earned;
};

// The table also fixes how names compare: ASHEN and ORDER match despite their case, while the type
// "eventflag" does not, even with its flag raised. A zone list of length 0 holds trivially, which
// other tests use as a condition that is met at once.
TEST_F(AchievementsTest, EachKindOfConditionIsEarnedOnlyWhenItHolds) {
  const std::vector<TConditionCase> cases = {
      {"conquest of part of the map", "ID=c\nType=Conquest\nDifficultyLevel=Any\n", nullptr, false},
      {"conquest of the whole map", "ID=c\nType=Conquest\nDifficultyLevel=Any\n",
       [this] {
         for (std::int32_t z = 1; z <= Game().ZonesCount(); ++z) GiveZone(z, "wardens");
       },
       true},
      {"named fraction still alive", "ID=k\nType=KillFraction\nTargetKillFraction=ashen\nDifficultyLevel=Any\n", nullptr,
       false},
      {"named fraction destroyed", "ID=k\nType=KillFraction\nTargetKillFraction=ASHEN\nDifficultyLevel=Any\n",
       [this] {
         // Zones 5 and 9 are all that the ashen hold. Taking them is followed by a refresh of the
         // live statuses, so that the fraction counts as destroyed when the check runs.
         GiveZone(5, "wardens");
         GiveZone(9, "wardens");
         Change([&] { Game().ActualizeLiveStatuses(); });
       },
       true},
      {"one listed zone held by another", "ID=z\nType=ZonaControl\nCountNeedZona=2\nZona-1=1\nZona-2=3\nDifficultyLevel=Any\n",
       nullptr, false},
      {"every listed zone held", "ID=z\nType=ZonaControl\nCountNeedZona=2\nZona-1=1\nZona-2=3\nDifficultyLevel=Any\n",
       [this] { GiveZone(3, "wardens"); }, true},
      {"no zone required", "ID=z\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n", nullptr, true},
      {"another ideology", "ID=i\nType=IdeologyOnly\nTargetIdeology=greed\nDifficultyLevel=Any\n", nullptr, false},
      {"the ideology reached", "ID=i\nType=IdeologyOnly\nTargetIdeology=ORDER\nDifficultyLevel=Any\n", nullptr, true},
      {"story flag not raised", "ID=f\nType=EventFlag\nTargetFlag=gate_open\nDifficultyLevel=Any\n", nullptr, false},
      {"story flag raised", "ID=f\nType=EventFlag\nTargetFlag=gate_open\nDifficultyLevel=Any\n",
       [this] { Change([&] { Game().SetEventFlag("gate_open", true); }); }, true},
      {"type in other letter case", "ID=f\nType=eventflag\nTargetFlag=gate_open\nDifficultyLevel=Any\n",
       [this] { Change([&] { Game().SetEventFlag("gate_open", true); }); }, false},
  };
  for (const TConditionCase& c : cases) {
    // A failure inside the loop would otherwise show only the shared line; the trace adds the name
    // of the case.
    SCOPED_TRACE(c.Name);
    Begin();
    Define(1, c.Definition);
    if (c.Arrange) c.Arrange();
    RunCheck();
    EXPECT_EQ(Announced(), c.Earned ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
    TakeErrors();
    ForgetEarned();
  }
}

// The level is a lower bound: Veteran refuses Skilled, while lower-case "veteran" accepts Master.
// An unrecognised level is still earned on Novice, as Any is.
TEST_F(AchievementsTest, TheDifficultyIsTheLeastAtWhichItCounts) {
  struct TCase {
    const char* Level;
    TDifficulty Game;
    bool Earned;
  } cases[] = {
      {"Veteran", TDifficulty::difSkilled, false}, {"Veteran", TDifficulty::difVeteran, true},
      {"veteran", TDifficulty::difMaster, true},   {"Master", TDifficulty::difVeteran, false},
      {"Any", TDifficulty::difNovice, true},       {"Unheard", TDifficulty::difNovice, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Level) + " at " + std::to_string(static_cast<int>(c.Game)));
    Begin(-1, c.Game);
    Define(1, std::string("ID=d\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=") + c.Level + "\n");
    RunCheck();
    EXPECT_EQ(Announced().size(), c.Earned ? 1u : 0u);
    ForgetEarned();
  }
}

TEST_F(AchievementsTest, TheDayWindowIncludesBothEndsAndAWindowEndingFirstIsAnErrorEachRound) {
  Begin();
  // Each achievement earned is earned for good; a fresh identifier per day keeps the window
  // in question the only reason to refuse.
  struct TCase {
    // All cases share one game, hence the rising days. With a window of 5 to 10, days 4 and 11
    // refuse while 5 and 10 earn. Two zeros set no limit, as day 11 shows, but a start of 3 with a
    // limit of 0 ends before it starts and is reported on both day 12 and day 13.
    std::int32_t Day;
    const char* Window;
    bool Earned;
    bool Error;
  } cases[] = {
      {4, "StartStep=5\nLimitStep=10\n", false, false}, {5, "StartStep=5\nLimitStep=10\n", true, false},
      {10, "StartStep=5\nLimitStep=10\n", true, false}, {11, "StartStep=5\nLimitStep=10\n", false, false},
      {11, "StartStep=0\nLimitStep=0\n", true, false},  {12, "StartStep=3\nLimitStep=0\n", false, true},
      {13, "StartStep=3\nLimitStep=0\n", false, true},
  };
  int id = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Day) + ": " + c.Window);
    SetDay(c.Day);
    Define(1, "ID=w" + std::to_string(++id) + "\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n" + c.Window);
    // Events of earlier cases remain in the history, so the growth is measured and not the total.
    const std::size_t before = Announced().size();
    RunCheck();
    EXPECT_EQ(Announced().size() - before, c.Earned ? 1u : 0u);
    EXPECT_EQ(TakeErrors(), c.Error ? std::vector<std::string>{"Achievement 1 ends its days before it starts them."}
                                    : std::vector<std::string>{});
  }
}

// The count decides how many FractionN keys are considered: with a count of 1, Fraction2=wardens
// has no effect, and with 0 even Fraction1 is ignored. WARDENS excludes the wardens, so case does
// not matter here either.
TEST_F(AchievementsTest, AnExcludedFractionCannotEarnIt) {
  struct TCase {
    const char* Exclusions;
    bool Earned;
  } cases[] = {
      {"NotWorkFractionCount=2\nFraction1=ashen\nFraction2=WARDENS\n", false},
      {"NotWorkFractionCount=1\nFraction1=ashen\nFraction2=wardens\n", true},
      {"NotWorkFractionCount=0\nFraction1=wardens\n", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Exclusions);
    Begin();
    Define(1, std::string("ID=x\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n") + c.Exclusions);
    RunCheck();
    EXPECT_EQ(Announced().size(), c.Earned ? 1u : 0u);
    ForgetEarned();
  }
}

TEST_F(AchievementsTest, AnEarnedAchievementIsAnnouncedOnceLoggedAndKeptForLaterGames) {
  Begin();
  Define(2, "ID=basin_keeper\nType=ZonaControl\nCountNeedZona=1\nZona-1=1\nDifficultyLevel=Any\n");
  RunCheck();
  ASSERT_EQ(Announced(), std::vector<std::int32_t>{2});
  // The achievement event is the latest one applied, so it is the last history entry. The
  // assertion before it guarantees that the cast finds one.
  auto* event = dynamic_cast<TAchivementEventBase*>(History().GetEvent(History().GetCount() - 1));
  EXPECT_EQ(event->DetailLevel(), 1);
  EXPECT_EQ(event->Color(), 0xFF00FF);
  EXPECT_EQ(event->LogMessage(), "Day " + std::to_string(Game().CurrentStep()) +
                                     ". Achievement earned: <[Achievements.Achiv-2].Name>");
  // On disk at once, in the user's data file.
  std::ifstream file(DataIni());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("basin_keeper=True"), std::string::npos) << text.str();

  // The condition still holds on the same day and on the next, so the stored identifier is what
  // keeps the list at a single entry.
  RunCheck();
  SetDay(Game().CurrentStep() + 1);
  RunCheck();
  EXPECT_EQ(Announced(), std::vector<std::int32_t>{2});

  // A later game, with the cache emptied as a scenario change does.
  TGameEngine::SetLobby(nullptr);
  Pump();
  ClearCache();
  // With the lobby gone and the cache empty, the answer has to come from the file on disk. The new
  // game then has its own history, so an empty list means the achievement was not awarded again.
  EXPECT_TRUE(GetStatusAchivBool("basin_keeper"));
  Begin();
  RunCheck();
  EXPECT_EQ(Announced(), std::vector<std::int32_t>{});
}

TEST_F(AchievementsTest, TheEndOfRoundRunsTheCheck) {
  EndRoundInitialize();
  Begin();
  Define(1, "ID=round_end\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n");
  ASSERT_TRUE(EndRoundHooks().CheckAchievements);
  Lobby().QueueTask([] { EndRoundHooks().CheckAchievements(); });
  Settle();
  // The hooks are reached through a global accessor and would outlast this test, so they are reset
  // to empty ones.
  SetEndRoundHooks({});
  EXPECT_EQ(Announced(), std::vector<std::int32_t>{1});
}

TEST_F(AchievementsTest, EarningOneKeepsTheOthersEarnedBefore) {
  // Stored before the game exists, as if earned in an earlier one. Section 3 carries this ID and
  // its condition holds, yet just index 1 is announced.
  SaveAchivStatus("old_one");
  Begin();
  Define(1, "ID=new_one\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n");
  Define(3, "ID=old_one\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n");
  RunCheck();
  EXPECT_EQ(Announced(), std::vector<std::int32_t>{1});
  // Forces both statuses to be read from disk, which shows that saving the new identifier kept the
  // old one in the file.
  ClearCache();
  EXPECT_TRUE(GetStatusAchivBool("new_one"));
  EXPECT_TRUE(GetStatusAchivBool("old_one"));
  // No temporary sibling is left beside the file.
  for (const auto& entry : std::filesystem::directory_iterator(DataIni().parent_path()))
    EXPECT_EQ(entry.path().filename().string().find("data.ini.tmp"), std::string::npos) << entry.path();
}

TEST_F(AchievementsTest, SeveralFulfilledAtOnceAreAnnouncedInOrder) {
  Begin();
  Define(3, "ID=third\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n");
  Define(1, "ID=first\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n");
  RunCheck();
  // Index 3 is defined first to show that announcements follow the index. The extra parentheses
  // keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(Announced(), (std::vector<std::int32_t>{1, 3}));
}

TEST_F(AchievementsTest, OnlyASinglePlayerWithAFractionInAScenarioWithAchievementsChecks) {
  Define(1, "ID=any\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n");
  struct TCase {
    const char* Name;
    std::int32_t Slots;
    std::int32_t Fraction;  // -2: a spectator
    bool Checks;
  } cases[] = {
      {"single player", 1, 0, true},
      {"spectator", 1, -2, false},
      {"hot seat", 2, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Builds the lobby directly because Begin would turn the spectator's -2 into the wardens and
    // offers a single slot. The hot seat case adds the ashen as a second player.
    std::vector<std::int32_t> fractions{c.Fraction < 0 ? c.Fraction : Wardens()};
    if (c.Slots == 2) fractions.push_back(Ashen());
    MakeLobby(c.Slots, fractions);
    // A lone spectator's game only opens the day: no fraction takes the turn.
    Lobby().BeginGame();
    ASSERT_TRUE(PumpUntil([this] {
      // Loading is ruled out before the game is touched, and the state is read under the read
      // lock. The wait ends once a game exists, day 1 is reached and the history has an entry.
      if (TGameEngine::GameLoading()) return false;
      TLobbyReadLock lock(Lobby());
      return TGameEngine::Game() && Game().CurrentStep() >= 1 && History().GetCount() > 0;
    }));
    Settle();
    EXPECT_EQ(NeedAchivCheck(Lobby()), c.Checks);
    RunCheck();
    EXPECT_EQ(Announced().size(), c.Checks ? 1u : 0u);
    ForgetEarned();
  }
}

class AchievementsOffTest : public AchievementsTest {
protected:
  void PrepareScenario() override {
    // The base version has to run first: it writes Achievements as True, and in the opposite order
    // it would switch them back on.
    AchievementsTest::PrepareScenario();
    SetKey(Scenario("settings.ini"), "Main", "Achievements", "False");
  }
};

TEST_F(AchievementsOffTest, AScenarioWithoutAchievementsIsNotChecked) {
  Begin();
  Define(1, "ID=any\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n");
  EXPECT_FALSE(NeedAchivCheck(Lobby()));
  RunCheck();
  EXPECT_EQ(Announced(), std::vector<std::int32_t>{});
}

TEST_F(AchievementsTest, BadDefinitionsAreReportedAndTheCheckGoesOn) {
  // A null Error accepts any message, but at least one is still required. In the fourth case
  // Zona-1=1 is held by the wardens, so evaluation reaches the absent Zona-2, which is read as 0
  // and reported as zone 0. An ID with an equals sign is refused; identifiers serve as keys in
  // data.ini, written like basin_keeper=True.
  struct TCase {
    const char* Definition;
    const char* Error;
  } cases[] = {
      {"ID=t\nType=Domination\nDifficultyLevel=Any\n", "Achievement 1 has an unknown type."},
      {"ID=t\nType=KillFraction\nTargetKillFraction=nobody\nDifficultyLevel=Any\n", nullptr},
      {"ID=t\nType=ZonaControl\nCountNeedZona=1\nZona-1=99\nDifficultyLevel=Any\n", "Неизвестная зона: 99"},
      {"ID=t\nType=ZonaControl\nCountNeedZona=2\nZona-1=1\nDifficultyLevel=Any\n", "Неизвестная зона: 0"},
      {"ID=t\nType=ZonaControl\nCountNeedZona=-1\nDifficultyLevel=Any\n",
       "The file :active:\\Achievements.ini, section Achiv-1: the key CountNeedZona holds the invalid value -1."},
      {"ID=a=b\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n",
       "The file :active:\\Achievements.ini, section Achiv-1: the key ID holds the invalid value a=b."},
  };
  Begin();
  // The second achievement is always fulfilled: every error leaves the check going.
  Define(2, "ID=after\nType=ZonaControl\nCountNeedZona=0\nDifficultyLevel=Any\n");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Definition);
    Define(1, c.Definition);
    RunCheck();
    const std::vector<std::string> errors = TakeErrors();
    EXPECT_FALSE(errors.empty());
    if (c.Error) {
      EXPECT_NE(std::find(errors.begin(), errors.end(), c.Error), errors.end()) << ::testing::PrintToString(errors);
    }
    const std::vector<std::int32_t> announced = Announced();
    // Achievement 2 was earned in the first pass and remains in this game's history, so the
    // assertion counts index 1 alone instead of expecting an empty list.
    EXPECT_EQ(std::count(announced.begin(), announced.end(), 1), 0);
  }
  // Exactly one entry after six checks: the first bad definition did not stop achievement 2 from
  // being reached, and later passes did not repeat it.
  EXPECT_EQ(Announced(), std::vector<std::int32_t>{2});
}

// The bundled scenario with its own six achievements, played by the wardens.
class BundledAchievementsTest : public LobbyFixture {
protected:
  // Set in the constructor, which googletest runs before SetUp, so the sample name is in place
  // when the base fixture prepares the scenario.
  BundledAchievementsTest() { FSample = "jorv/vurnbasin"; }
  void SetUp() override {
    LobbyFixture::SetUp();
    GetEventFactory().RegisterBase<TAchivementEventBase>();
  }
};

TEST_F(BundledAchievementsTest, OnlyTheFirstDaysAchievementIsEarnedOnTheFirstDayAndItsDefinitionsAreSound) {
  MakeLobby(1, {0});
  BeginNewGame();
  TakeErrors();
  ASSERT_EQ(Game().CurrentStep(), 1);
  // Confirms that slot fraction 0 is the wardens in this scenario too, since the expected result
  // depends on who plays.
  ASSERT_EQ(Game().GetFractionData(0)->Info().Identificator(), "wardens");
  Lobby().QueueTask([] { achivMainProcedure(); });
  Settle();
  std::vector<std::string> lines;
  for (std::int32_t i = 0; i < History().GetCount(); ++i)
    if (dynamic_cast<TAchivementEventBase*>(History().GetEvent(i))) lines.push_back(History().GetEvent(i)->LogMessage());
  EXPECT_EQ(lines, std::vector<std::string>{"Day 1. Achievement earned: First day"});
  // Start-up errors were taken earlier, so an empty list here means the check read the bundled
  // definitions without complaint.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  EXPECT_TRUE(GetStatusAchivBool("vurn_first_day"));
  EXPECT_FALSE(GetStatusAchivBool("vurn_conquest"));
}

}  // namespace
