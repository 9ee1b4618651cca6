/*
 * Checks the scenario options and the save header that can fill them. The settings tests attach a
 * TListener, change something, and compare Take() with the expected names, so both the set of
 * notifications and their order are fixed. The title tests go through the fixture's strings, and
 * the header tests parse kHeader, either whole or with one line swapped by HeaderWith. The last
 * test joins the two halves by loading a header into the settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/ScenarioSettings.h"
#include "core/SysUtils.h"
#include "tests/SharedGame/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TDifficulty;
using enum TThroughAlliesMoveOption;

// Subscribes to all eight lists and writes down which fired, in order.
class TListener {
public:
  // The listener hands out its own address and never unsubscribes, so the settings must not notify
  // after it is gone. Tests create it once their starting state is set up, which keeps the setup
  // calls out of the record.
  explicit TListener(TScenarioSettings& ASettings) {
    ASettings.OnDifficultyChange().Subscribe(this, &TListener::Difficulty);
    ASettings.OnEnableRandomEvents().Subscribe(this, &TListener::Random);
    ASettings.OnEnableStoryEvents().Subscribe(this, &TListener::Story);
    ASettings.OnThroughAlliesMoveOption().Subscribe(this, &TListener::Allies);
    ASettings.OnEnableBurst().Subscribe(this, &TListener::Burst);
    ASettings.OnPlayerNameChanged().Subscribe(this, &TListener::Names);
    ASettings.OnPlayerFractionChanged().Subscribe(this, &TListener::Fractions);
    ASettings.OnPlayersCountChanged().Subscribe(this, &TListener::Count);
  }
  // Taking also empties the record, so the next Take() shows only what fired since this one.
  std::vector<std::string> Take() { return std::exchange(FCalls, {}); }

private:
  void Add(const char* AName, TScenarioSettings* ASender) {
    FCalls.push_back(AName);
    EXPECT_NE(ASender, nullptr);
  }
  // Each list needs its own method, because the callback receives only the sender and could not
  // tell which list fired.
  void Difficulty(TScenarioSettings* S) { Add("difficulty", S); }
  void Random(TScenarioSettings* S) { Add("random", S); }
  void Story(TScenarioSettings* S) { Add("story", S); }
  void Allies(TScenarioSettings* S) { Add("allies", S); }
  void Burst(TScenarioSettings* S) { Add("burst", S); }
  void Names(TScenarioSettings* S) { Add("names", S); }
  void Fractions(TScenarioSettings* S) { Add("fractions", S); }
  void Count(TScenarioSettings* S) { Add("count", S); }
  std::vector<std::string> FCalls;
};

using TCalls = std::vector<std::string>;

// Returns the names in player order, so one comparison checks the count, the content and the
// order.
std::vector<std::string> Names(const TScenarioSettings& S) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < S.PlayersCount(); ++i) names.push_back(S.PlayerName(i));
  return names;
}
std::vector<std::int32_t> Fractions(const TScenarioSettings& S) {
  std::vector<std::int32_t> fractions;
  for (std::int32_t i = 0; i < S.PlayersCount(); ++i) fractions.push_back(S.PlayerFraction(i));
  return fractions;
}

TEST(ScenarioSettingsTest, StartsEmptyOnNoviceWithEverySwitchOff) {
  const TScenarioSettings settings;
  EXPECT_EQ(settings.PlayersCount(), 0);
  EXPECT_EQ(settings.Difficulty(), difNovice);
  EXPECT_FALSE(settings.EnableRandomEvents() || settings.EnableStoryEvents() || settings.EnableBurst());
  EXPECT_EQ(settings.ThroughAlliesMoveOption(), tamoNone);
  // With no players, even index 0 is out of range.
  EXPECT_THROW(settings.PlayerName(0), EArgumentOutOfRangeException);
}

TEST(ScenarioSettingsTest, AddingAndRemovingPlayersAnnouncesNamesFractionsThenCount) {
  TScenarioSettings settings;
  TListener listener(settings);
  EXPECT_EQ(settings.AddPlayer("Ann"), 0);
  // A player added by name alone gets fraction -1.
  EXPECT_EQ(settings.PlayerFraction(0), -1);
  EXPECT_EQ(listener.Take(), (TCalls{"names", "fractions", "count"}));
  EXPECT_EQ(settings.AddPlayer("Bob"), 1);
  // Drops the three calls of Bob's addition, so the check after RemovePlayer sees only the
  // removal.
  listener.Take();
  settings.RemovePlayer(0);
  // Bob moves down from index 1 to 0: removal closes the gap.
  EXPECT_EQ(Names(settings), (std::vector<std::string>{"Bob"}));
  EXPECT_EQ(listener.Take(), (TCalls{"names", "fractions", "count"}));
  EXPECT_THROW(settings.RemovePlayer(5), EArgumentOutOfRangeException);
}

TEST(ScenarioSettingsTest, InitPlayerListFillsMissingFractionsAndRefusesUnequalLists) {
  TScenarioSettings settings;
  const std::vector<std::string> names{"Ann", "Bob"};
  // An empty fraction list is accepted beside two names and gives each player -1. A list that is
  // not empty must match the names in length, as the three-against-two case below shows.
  settings.InitPlayerList(names, {});
  EXPECT_EQ(Fractions(settings), (std::vector<std::int32_t>{-1, -1}));
  const std::vector<std::int32_t> fractions{4, 2};
  settings.InitPlayerList(names, fractions);
  EXPECT_EQ(Fractions(settings), fractions);
  EXPECT_TRUE(settings.IsPlayerFraction(2));
  EXPECT_FALSE(settings.IsPlayerFraction(-1));

  const std::vector<std::int32_t> three{1, 2, 3};
  // Caught by hand because the message is checked too. It is searched rather than compared whole,
  // so other text may surround it, and ADD_FAILURE covers the case where nothing is thrown.
  try {
    settings.InitPlayerList(names, three);
    ADD_FAILURE() << "unequal lists accepted";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("Кол-во имен и фракций игроков не совпадает"), std::string::npos);
  }
  // The refused call must leave the earlier list, 4 and 2, untouched.
  EXPECT_EQ(Fractions(settings), fractions);
}

TEST(ScenarioSettingsTest, MovePlayerSwapsNeighboursAndStopsAtTheEnds) {
  // The first two rows push the first player up and the last one down: nothing changes and nothing
  // is announced. In the third, player 0 goes down without its fraction, so A and B swap while 10,
  // 11, 12 stay in place. In the fourth, player 2 goes up with its fraction, so C and 12 both
  // trade places with B and 11.
  const struct {
    std::int32_t Index;
    bool Up, WithFraction;
    std::vector<std::string> Names;
    std::vector<std::int32_t> Fractions;
    bool Notified;
  } cases[] = {
      {0, true, true, {"A", "B", "C"}, {10, 11, 12}, false},
      {2, false, true, {"A", "B", "C"}, {10, 11, 12}, false},
      {0, false, false, {"B", "A", "C"}, {10, 11, 12}, true},
      {2, true, true, {"A", "C", "B"}, {10, 12, 11}, true},
  };
  for (const auto& c : cases) {
    // Fresh settings for each row, so one move cannot affect the next.
    TScenarioSettings settings;
    const std::vector<std::string> names{"A", "B", "C"};
    const std::vector<std::int32_t> fractions{10, 11, 12};
    settings.InitPlayerList(names, fractions);
    TListener listener(settings);
    settings.MovePlayer(c.Index, c.Up, c.WithFraction);
    EXPECT_EQ(Names(settings), c.Names) << c.Index << c.Up;
    EXPECT_EQ(Fractions(settings), c.Fractions) << c.Index << c.Up;
    // A real move announces both lists, even when the fractions stayed where they were.
    EXPECT_EQ(listener.Take(), (c.Notified ? TCalls{"names", "fractions"} : TCalls{})) << c.Index << c.Up;
  }
}

TEST(ScenarioSettingsTest, SettersNotifyEvenWhenTheValueStays) {
  TScenarioSettings settings;
  settings.AddPlayer("Ann");
  TListener listener(settings);
  // Burst, difficulty and random events are set to the values they already have, and so is the
  // name "Ann" below. They must still notify, so observers cannot take a call as proof of a
  // change.
  settings.SetEnableBurst(false);
  settings.SetDifficulty(difNovice);
  settings.SetEnableRandomEvents(false);
  settings.SetEnableStoryEvents(true);
  settings.SetThroughAlliesMoveOption(tamoMove);
  settings.SetPlayerName(0, "Ann");
  settings.SetPlayerFraction(0, 3);
  EXPECT_EQ(listener.Take(), (TCalls{"burst", "difficulty", "random", "story", "allies", "names", "fractions"}));
  EXPECT_TRUE(settings.EnableStoryEvents());
  EXPECT_EQ(settings.ThroughAlliesMoveOption(), tamoMove);
  EXPECT_EQ(settings.PlayerFraction(0), 3);
  // With one player, the only valid index is 0.
  EXPECT_THROW(settings.SetPlayerFraction(1, 0), EArgumentOutOfRangeException);
}

TEST(ScenarioSettingsTest, PrepareTakesTheScenarioDefaultsAndNotifiesEveryOption) {
  TScenarioSettings settings;
  TListener listener(settings);
  // Difficulty is not among the defaults passed in, yet Prepare moves it from novice to skilled
  // and announces it first.
  settings.Prepare({.EventsRandomDefault = true,
                    .EventsStoryDefault = false,
                    .ThroughAlliesMoveOptionDefault = tamoMoveAndAttack,
                    .BurstDefault = true});
  EXPECT_EQ(listener.Take(), (TCalls{"difficulty", "random", "story", "allies", "burst"}));
  EXPECT_EQ(settings.Difficulty(), difSkilled);
  EXPECT_TRUE(settings.EnableRandomEvents());
  EXPECT_FALSE(settings.EnableStoryEvents());
  EXPECT_EQ(settings.ThroughAlliesMoveOption(), tamoMoveAndAttack);
  EXPECT_TRUE(settings.EnableBurst());
}

TEST(ScenarioSettingsTest, ClearObserversSilencesEveryList) {
  TScenarioSettings settings;
  TListener listener(settings);
  settings.ClearObservers();
  // Prepare fires five lists and AddPlayer the other three, so together these two calls would
  // reach all eight if any observer were left.
  settings.Prepare({});
  settings.AddPlayer("Ann");
  EXPECT_EQ(listener.Take(), TCalls{});
}

using OptionTitlesTest = ScenarioFixture;

TEST_F(OptionTitlesTest, TitlesComeFromTheCommonStrings) {
  // Only three strings are supplied. For the others the test expects KeyShown of the key, which
  // also proves which key was asked for: DifLevel1 for novice, and Status2 both for a switch that
  // is off and for tamoNone.
  AddText("[Common_Strings].DifLevel4", "Мастер");
  AddText("[Common_Strings].Status1", "Вкл");
  AddText("[Common_Strings].Status4", "Ход и атака");
  Files();
  TScenarioSettings settings;
  EXPECT_EQ(settings.TitleDifficulty(), KeyShown("[Common_Strings].DifLevel1"));
  EXPECT_EQ(settings.TitleEnableBurst(), KeyShown("[Common_Strings].Status2"));
  EXPECT_EQ(settings.TitleThroughAlliesMoveOption(), KeyShown("[Common_Strings].Status2"));
  settings.SetDifficulty(difMaster);
  settings.SetEnableRandomEvents(true);
  settings.SetThroughAlliesMoveOption(tamoMoveAndAttack);
  EXPECT_EQ(settings.TitleDifficulty(), "Мастер");
  EXPECT_EQ(settings.TitleEnableRandomEvents(), "Вкл");
  EXPECT_EQ(settings.TitleEnableStoryEvents(), KeyShown("[Common_Strings].Status2"));
  EXPECT_EQ(settings.TitleThroughAlliesMoveOption(), "Ход и атака");
}

// The raw string begins with a line break, so each key has a "\n" before it, which HeaderWith
// relies on. Switches appear both as True/False and as 1, so both spellings are covered.
const char* const kHeader = R"(
[Scenario]
PlayersCount=3
PlayerGroup-1=2
PlayerGroup-2=-1
PlayerGroup-3=-2
SaveGameVersion=0.1.0.0
SaveDate=14.12.2024 06:30:00
RandomSeed=-123456
ActivePlayerIndex=2
ActiveFraction=2
CampaningName=jorv
ScenarioName=vurnbasin
RandomEventsEnabled=True
StoryEventsEnabled=False
MoveAndAtackArmyThroughAlly=2
BurstEnabled=1
DifficultyLevel=Master
)";

using SaveHeaderTest = ScenarioFixture;

TEST_F(SaveHeaderTest, ReadsEveryKeyOfTheScenarioBlock) {
  const auto ini = Reader("main.ini", kHeader);
  TGameSaveData header;
  header.Load(*ini);
  // The three PlayerGroup keys are numbered from 1 but fill the list from index 0, and negative
  // values are kept as they are.
  EXPECT_EQ(header.Fractions, (std::vector<std::int32_t>{2, -1, -2}));
  EXPECT_EQ(header.SaveGameVersion, "0.1.0.0");
  EXPECT_EQ(header.SaveDate, "14.12.2024 06:30:00");
  EXPECT_EQ(header.RandomSeed, -123456);
  EXPECT_EQ(header.ActivePlayerIndex, 2);
  EXPECT_EQ(header.ActiveFraction, 2);
  EXPECT_EQ(header.CampaningName, "jorv");
  EXPECT_EQ(header.ScenarioName, "vurnbasin");
  EXPECT_TRUE(header.EnableRandomEvents);
  EXPECT_FALSE(header.EnableStoryEvents);
  EXPECT_EQ(header.ThroughAlliesMoveOption, tamoMoveAndAttack);
  EXPECT_TRUE(header.EnableBurst);
  EXPECT_EQ(header.Difficulty, difMaster);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  // Load must leave the reader with no current block, as a caller may go on using it.
  EXPECT_EQ(ini->CurrentBlock(), "");
}

std::string HeaderWith(const std::string& AKey, const std::string& AValue) {
  std::string text = kHeader;
  // Searching with the line break in front avoids a match inside a longer key name, and the + 1
  // steps past it so the break survives. The key must be in kHeader: otherwise npos + 1 wraps to 0
  // and the new line lands ahead of "[Scenario]".
  const std::size_t at = text.find("\n" + AKey + "=") + 1;
  text.replace(at, text.find('\n', at) - at, AKey + "=" + AValue);
  return text;
}

TEST_F(SaveHeaderTest, ReadsAHeaderByFileName) {
  AddFile(":active:\\saves\\main.ini", kHeader);
  Files();
  TGameSaveData header;
  header.Load(":active:\\saves\\main.ini");
  EXPECT_EQ(header.ScenarioName, "vurnbasin");
  EXPECT_EQ(header.Fractions.size(), 3u);
  // A missing file is an exception here, not an empty header.
  EXPECT_THROW(header.Load(":active:\\saves\\none.ini"), EFileNotFoundException);
}

TEST_F(SaveHeaderTest, DifficultyFallsBackToNovice) {
  // An unknown difficulty name is tolerated, unlike the out-of-range numbers in the next test,
  // which throw.
  const auto ini = Reader("main.ini", HeaderWith("DifficultyLevel", "Impossible"));
  TGameSaveData header;
  header.Load(*ini);
  EXPECT_EQ(header.Difficulty, difNovice);
}

TEST_F(SaveHeaderTest, RefusesOutOfRangeCountsAndOptions) {
  // kHeader itself holds option 2, which loads, so 3 and -1 sit just outside the accepted range.
  for (const auto& [key, value] : {std::pair{"MoveAndAtackArmyThroughAlly", "3"},
                                   std::pair{"MoveAndAtackArmyThroughAlly", "-1"}, std::pair{"PlayersCount", "-1"}}) {
    const auto ini = Reader("main.ini", HeaderWith(key, value));
    TGameSaveData header;
    EXPECT_THROW(header.Load(*ini), ERangeError) << key << "=" << value;
    // The block must be left on the failing path as well, or later reads from the same reader
    // would start inside "Scenario".
    EXPECT_EQ(ini->CurrentBlock(), "") << key;
  }
}

// A count far beyond the slots the file holds must neither allocate nor report per slot.
TEST_F(SaveHeaderTest, SlotsEndAtTheFirstMissingKey) {
  const auto ini = Reader("main.ini", HeaderWith("PlayersCount", "2000000000"));
  TGameSaveData header;
  header.Load(*ini);
  EXPECT_EQ(header.Fractions, (std::vector<std::int32_t>{2, -1, -2}));
  // Slots 1 to 3 exist, so reading stops at PlayerGroup-4 with a single error for that key. The
  // rest of the header is still read, as the difficulty shows.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{MissingKey(":active:\\main.ini", "Scenario", "PlayerGroup-4")});
  EXPECT_EQ(header.Difficulty, difMaster);
}

TEST(ScenarioSettingsTest, LoadingASaveHeaderNotifiesOnlyTheDifficulty) {
  TGameSaveData header;
  // Each value differs from the one fresh settings start with, so the checks at the end prove that
  // it was copied.
  header.EnableRandomEvents = true;
  header.EnableStoryEvents = true;
  header.EnableBurst = true;
  header.ThroughAlliesMoveOption = tamoMove;
  header.Difficulty = difVeteran;
  TScenarioSettings settings;
  TListener listener(settings);
  settings.Load(header);
  // The switches and the allies option change silently here, whereas Prepare announces all five.
  // Observers of those four must read the values themselves after a load.
  EXPECT_EQ(listener.Take(), TCalls{"difficulty"});
  EXPECT_TRUE(settings.EnableRandomEvents() && settings.EnableStoryEvents() && settings.EnableBurst());
  EXPECT_EQ(settings.ThroughAlliesMoveOption(), tamoMove);
  EXPECT_EQ(settings.Difficulty(), difVeteran);
}

}  // namespace
