/*
 * Builds games from sample scenarios and checks their state as a whole: the starting stock, the
 * way through a save and back, the saves that are refused or only reported, and the announcements
 * of changes. The tests start a game with NewGame, change it through G(), F(name) and Z(number),
 * and then compare getters or the whole text from SaveText. Options and sample files are set
 * before the game that reads them is built. Faults that stop a load arrive as exceptions, while
 * those that do not are collected and fetched with TakeErrors.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ZoneData.h"
#include "services/DebugUtils.h"
#include "core/Format.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "tests/SharedGame/GameFixture.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kMain = ":active:\\main.ini";

// Records every call of the lists it is subscribed to, as text.
struct TRecorder {
  // All handlers append to this one list, so the order of calls across different subscriptions can
  // be checked too.
  std::vector<std::string> Calls;
  void Game(TGameData*) { Calls.push_back("game"); }
  void Fraction(TFractionData* AFraction) { Calls.push_back("fraction " + AFraction->Identificator()); }
  // Shares its label "enclave" with no other handler, which tells a recomputed position from a
  // plain fraction event in the log.
  void GameFraction(TGameData*, TFractionData* AFraction) { Calls.push_back("enclave " + AFraction->Identificator()); }
  void Zone(TGameData*, TZoneData* AZone) { Calls.push_back("zone " + IntToStr(AZone->ZoneIndex())); }
  // Keeps the order of the arguments, so the announcements of the two sides of a pair can be told
  // apart.
  void Pair(TGameData*, TFractionData* A, TFractionData* B) {
    Calls.push_back("pair " + A->Identificator() + "-" + B->Identificator());
  }
  // Hands over the log and leaves it empty, so each check sees only the calls made since the one
  // before.
  std::vector<std::string> Take() { return std::exchange(Calls, {}); }
};

class GameDataTest : public GameFixture {};

TEST_F(GameDataTest, ANewGameAddsTheDifficultyBonusesOfPlayersAndComputers) {
  Options.SetDifficulty(TDifficulty::difSkilled);
  LoadScenario();
  // Players are assigned by fraction ID, which is known only once the scenario is loaded; the
  // player list therefore has to wait until after LoadScenario.
  const std::int32_t wardens = Scenario->GetFractionInfoByName("wardens")->ID();
  Options.InitPlayerList(std::vector<std::string>{"Anna"}, std::vector<std::int32_t>{wardens});
  NewGame();
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  EXPECT_EQ(G().CurrentStep(), 0);
  // Skilled: a player gets 1500 money and 5 novices more, a computer 500 and 3.
  EXPECT_EQ(F("wardens").GetResources(TFractionResources::frMoney), 2500 + 1500);
  EXPECT_EQ(F("wardens").GetResources(TFractionResources::frNovice), 10 + 5);
  // No player was given the drifters, so the computer's bonus applies to them.
  EXPECT_EQ(F("drifters").GetResources(TFractionResources::frMoney), 2500 + 500);
  EXPECT_EQ(F("drifters").GetResources(TFractionResources::frNovice), 10 + 3);
  // The rest of the stock is as "main.ini" has it.
  EXPECT_EQ(F("wardens").GetStock("exoframe"), 1);
  // The shotgun is listed with a count of 0: the entry stays in the stock although there are none,
  // and the count can be asked for in any case.
  EXPECT_EQ(F("wardens").GetStock("SHOTGUN"), 0);
  EXPECT_TRUE(F("wardens").Stock().ContainsKey("shotgun"));
}

TEST_F(GameDataTest, ANegativeDifficultyBonusStopsAtZero) {
  // The bonus has to be changed before LoadScenario.
  Sample.SetKey(":active:\\Difficulty.ini", "Master-Player", "AddMoney", "-99999");
  Options.SetDifficulty(TDifficulty::difMaster);
  LoadScenario();
  Options.InitPlayerList(std::vector<std::string>{"Anna"},
                         std::vector<std::int32_t>{Scenario->GetFractionInfoByName("drifters")->ID()});
  NewGame();
  // 2500 - 99999 would leave -97499 money; the stock stops at 0 instead.
  EXPECT_EQ(F("drifters").GetResources(TFractionResources::frMoney), 0);
  // A negative bonus that the stock can bear is taken in full.
  EXPECT_EQ(F("drifters").GetResources(TFractionResources::frSupplies), 220 - 20);
  // The changed key belongs to the player's section, so the wardens, now run by the computer,
  // still gain their 3000.
  EXPECT_EQ(F("wardens").GetResources(TFractionResources::frMoney), 2500 + 3000);
}

TEST_F(GameDataTest, BundledScenariosBuildAConsistentNewGame) {
  for (const char* sample : {"jorv/vurnbasin", "jorv/ferrocove"}) {
    UseSample(sample);
    Options.SetDifficulty(TDifficulty::difVeteran);
    LoadScenario();
    NewGame();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{}) << sample;
    ASSERT_EQ(G().ZonesCount(), Scenario->ZonesCount()) << sample;
    // Adds up the lengths of all the owned lists. A zone missing from its owner's list would leave
    // the sum short of the zone count at the end.
    std::int32_t owned = 0;
    for (std::int32_t i = 0; i < G().GetFractionsCount(); ++i) {
      const TFractionData& fraction = *G().GetFractionData(i);
      EXPECT_EQ(fraction.FractionIndex(), i);
      for (const TZoneData* zone : fraction.Zones()) EXPECT_EQ(zone->Owner(), &fraction) << sample;
      owned += fraction.ZonesCount();
      // The shares of each fraction must come to exactly 100, the same sum whose failure a load
      // reports.
      std::int32_t shares = 0;
      for (const auto& [ideology, share] : fraction.IdeologyPercents()) shares += share;
      EXPECT_EQ(shares, 100) << sample << " " << fraction.Identificator();
      // A fraction may have no main zone; if it has one, it must own it and hold it at the main
      // position.
      if (fraction.MainZone()) {
        EXPECT_EQ(fraction.MainZone()->Owner(), &fraction) << sample;
        EXPECT_EQ(fraction.MainZone()->Position(), TZonePosition::zpMain) << sample;
      }
    }
    EXPECT_EQ(owned, G().ZonesCount()) << sample;
    // Zones are numbered from 1, while fractions above are indexed from 0.
    for (std::int32_t number = 1; number <= G().ZonesCount(); ++number)
      for (const TZoneData* target : Z(number).OutgoingZones()) {
        // Each link is stored at both ends, so a zone reached from this one must list it among its
        // incoming zones.
        const auto& incoming = target->IncomingZones();
        EXPECT_NE(std::find(incoming.begin(), incoming.end(), &Z(number)), incoming.end());
      }
  }
}

TEST_F(GameDataTest, SaveLoadSaveGivesTheSameText) {
  for (const char* sample : {"jorv/vurnbasin", "jorv/ferrocove"}) {
    UseSample(sample);
    LoadScenario();
    NewGame();
    // Changes of every kind the save carries.
    G().SetEventFlag("zeta", true);
    G().SetEventFlag("Alpha", false);
    G().SetEventFlag("mid", true);
    G().SetIcon("gfx\\icons\\marker.png", TPoint(12, -7));
    G().SetBrainMixerActive(true);
    G().GoToNextStep();
    // Set here as (0, 1) and read after the load as (1, 0), so the save must restore the status
    // for both directions.
    G().SetDiplomaticStatus(0, 1, TDiplomacyStatus::dsAlwaysNeutral);
    G().SetDiplomaticStatus(0, 2, TDiplomacyStatus::dsAlwaysAlly);
    Z(2).SetTroops(TRecruits{{1, 2, 3, 4}});
    Z(2).SetActiveMutantsPercent(35);
    F("wardens").AddStock("scrap", 7);
    const std::string first = SaveText(G());
    LoadSave(first);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{}) << sample;
    // Equal texts alone would not notice a value that the save never wrote, since it would be
    // absent from both. These getters check that the changes really came back.
    EXPECT_EQ(G().CurrentStep(), 1);
    EXPECT_EQ(G().GetDiplomaticStatus(1, 0), TDiplomacyStatus::dsAlwaysNeutral);
    EXPECT_EQ(G().GetDiplomaticStatus(2, 0), TDiplomacyStatus::dsAlwaysAlly);
    EXPECT_TRUE(G().GetEventFlag("ZETA"));
    // A save lists only the flags that are true, so this one reads false after the load because it
    // is absent.
    EXPECT_FALSE(G().GetEventFlag("alpha"));
    EXPECT_EQ(SaveText(G()), first) << sample;
  }
}

TEST_F(GameDataTest, TheBinaryFormCarriesTheSameState) {
  NewGame();
  G().SetDiplomaticStatus(1, 2, TDiplomacyStatus::dsAlwaysNeutral);
  G().SetEventFlag("storm", true);
  Z(3).MakeBuild(Scenario->GetBuildByName("watchtower"));
  TMemoryResourceWriter writer;
  G().Save(writer);
  TMemoryStream& bytes = writer.GetMemory();
  // The text form serves as the yardstick: both games are written as text, which compares
  // everything that a text save holds.
  const std::string text = SaveText(G());
  // A separate game on the same scenario and constants, so whatever matches in the end must have
  // come through the binary stream.
  TGameDataPtr copy(new TGameData(*Scenario, *Constants));
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  copy->Load(false, Options, reader);
  EXPECT_EQ(SaveText(*copy), text);
}

TEST_F(GameDataTest, DiplomacyCodesReadAndWrite) {
  LoadScenario();
  const std::int32_t low = Scenario->GetFractionInfoByName("wardens")->ID();
  const std::int32_t high = Scenario->GetFractionInfoByName("drifters")->ID();
  // A pair is written once, with the fraction of the lower ID first. The key names expected below
  // depend on this order.
  ASSERT_LT(low, high);
  struct TCase {
    const char* Key;  // empty: the pair is absent
    const char* Code;
    TDiplomacyStatus Status;
    std::int32_t Written;
  };
  // The written codes are not enum ordinals: -1, 0, 1, 2, 3 and 4 stand for always war, war,
  // neutral, ally, always ally and always neutral. Codes outside that set, here 7 and -5, read as
  // always ally and are written back as 3. A pair without a key is neutral.
  for (const TCase& c :
       {TCase{"", "", TDiplomacyStatus::dsNeutral, 1}, TCase{"wardens-drifters", "0", TDiplomacyStatus::dsWar, 0},
        TCase{"drifters-wardens", "2", TDiplomacyStatus::dsAlly, 2},
        TCase{"wardens-drifters", "-1", TDiplomacyStatus::dsAlwaysWar, -1},
        TCase{"wardens-drifters", "4", TDiplomacyStatus::dsAlwaysNeutral, 4},
        TCase{"wardens-drifters", "3", TDiplomacyStatus::dsAlwaysAlly, 3},
        TCase{"drifters-wardens", "7", TDiplomacyStatus::dsAlwaysAlly, 3},
        TCase{"wardens-drifters", "-5", TDiplomacyStatus::dsAlwaysAlly, 3}}) {
    NewGame();
    std::string text = SaveText(G());
    // The pair's own line goes first; otherwise a case that uses the reversed key would leave two
    // lines for one pair.
    text = EditIniText(text, "Diplomacy", "wardens-drifters", std::nullopt);
    if (*c.Key) text = EditIniText(text, "Diplomacy", c.Key, std::string(c.Code));
    LoadSave(text);
    EXPECT_EQ(G().GetDiplomaticStatus(low, high), c.Status) << c.Key << "=" << c.Code;
    EXPECT_EQ(G().GetDiplomaticStatus(high, low), c.Status) << c.Key << "=" << c.Code;
    const std::string saved = SaveText(G());
    // The line end belongs to the search text; without it "=3" would also be found in a longer
    // number such as "=35".
    EXPECT_NE(saved.find("wardens-drifters=" + IntToStr(c.Written) + "\r\n"), std::string::npos) << c.Code;
    // A reversed key is accepted on reading but never kept: the save goes back to the one ordered
    // form.
    EXPECT_EQ(saved.find("drifters-wardens="), std::string::npos) << c.Code;
  }
}

TEST_F(GameDataTest, BrokenSavesAreRefusedWithTheirTexts) {
  NewGame();
  // Each case starts from this intact save and breaks one key, so the expected message can have
  // only that cause.
  const std::string good = SaveText(G());
  const std::int32_t wardens = F("wardens").FractionIndex();
  struct TCase {
    const char* Section;
    const char* Key;
    std::optional<std::string> Value;  // none: the key is removed
    std::string Message;
  };
  // The cases cover names the scenario does not know, a removed owner, and numbers out of range.
  // Rule values are tried on both sides of their range, 0 and 6, and the message names the branch,
  // the value and the fraction's index.
  const TCase cases[] = {
      {"Zona1", "Owner", "nobody", Shown("[Other].Exception_48", "nobody")},
      {"Zona1", "Owner", std::nullopt, Shown("[Other].Exception_48", "")},
      {"Group-Ideology", "wardens", "heresy", Shown("[Other].Exception_36", "heresy")},
      {"Group-Advisor", "wardens", "ghost", Shown("[Other].Exception_34", "ghost")},
      {"Group-Leaders", "wardens", "ghost", Shown("[Other].Exception_37", "ghost")},
      {"Group-Upgrades", "wardens", "signalnet,warpdrive", Shown("[Other].Exception_38", "warpdrive")},
      {"Zona1", "Build2", "castle", Shown("[Other].Exception_35", "castle")},
      {"Zona2", "Buildings-Count", "2", Shown("[Other].Exception_35", "")},
      {"Group-Rules", "wardens-Rule2", "6", Shown("[Other].Exception_47", 2, 6, wardens)},
      {"Group-Rules", "wardens-Rule1", "0", Shown("[Other].Exception_47", 1, 0, wardens)},
      {"MainZoneFraction", "wardens", "999", "Неизвестная зона: 999"},
      {"Zona1", "Unit1", "-1", Shown("[Other].Exception_50")},
      {"Zona4", "Mutant3", "-4", Shown("[Other].Exception_50")},
      {"Zona1", "Buildings-Count", "-1", BadSaveValue("Zona1", "Buildings-Count", -1)},
      {"Group-Resources", "wardens-money", "-5", BadSaveValue("Group-Resources", "wardens-money", -5)},
      {"Zona1", "MutantsActive", "101", BadSaveValue("Zona1", "MutantsActive", 101)},
      // Days since such a search would overflow as the game goes on.
      {"Zona2", "NumStepAfterSearchArts", "-1000001", BadSaveValue("Zona2", "NumStepAfterSearchArts", -1000001)},
      {"Zona2", "NumStepAfterSearchArts", "-2147483648",
       BadSaveValue("Zona2", "NumStepAfterSearchArts", INT32_MIN)},
      {"ProcessedItemCount", "wardens", "-1", BadSaveValue("ProcessedItemCount", "wardens", -1)},
  };
  for (const TCase& c : cases) {
    const std::string text = EditIniText(good, c.Section, c.Key, c.Value);
    // The message check does not say which case it belongs to, so a failure is marked with the
    // section and key.
    SCOPED_TRACE(std::string(c.Section) + " " + c.Key);
    EXPECT_RAISES_MSG(LoadSaveAside(text), EGameDataException, c.Message);
    // Drops what the failed load reported before it raised, so that reports do not pile up from
    // case to case.
    TakeErrors();
  }
}

TEST_F(GameDataTest, ShortfallsOfASaveAreReportedAndLoadingGoesOn) {
  NewGame();
  std::string text = SaveText(G());
  for (const TIdeologyInfo* ideology : Scenario->Ideologies())
    text = EditIniText(text, "Group-Ideology-Percent", "drifters-" + ideology->Identificator(), std::nullopt);
  text = EditIniText(text, "Group-Ideology-Percent", "wardens-order", "70");
  // Has to follow the loop above, which removes every share of the drifters and would take this
  // one away too.
  text = EditIniText(text, "Group-Ideology-Percent", "drifters-greed", "150");
  text = EditIniText(text, "Zona2", "NumStepAfterSearchArts", "-2");
  text = EditIniText(text, "Zona3", "NumStepAfterSearchArts", IntToStr(TZoneData::kLongAgoSearchDay));
  text = EditIniText(text, "MainZoneFraction", "wardens", "3");  // a zone of the drifters
  text = EditIniText(text, "Zona1", "Build4", "barracks");
  // The count is raised together with the new entry, since Build4 lies beyond the three buildings
  // counted before.
  text = EditIniText(text, "Zona1", "Buildings-Count", "4");
  text = EditIniText(text, "Scenario", "Step", std::nullopt);
  LoadSave(text);
  // Drifters have one share left, above 100: kept as read, 100 for their ideology, and the
  // sum reported; wardens' shares add up to 90.
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{Shown("[Other].Exception_52", "wardens", 90),
                                                    Shown("[Other].Exception_52", "drifters", 250),
                                                    Shown("[Other].Exception_51", 3, "wardens")}));
  // The share is neither cut to 100 nor dropped. With the 100 that their own ideology receives for
  // its missing key, the drifters reach the reported 150 + 100 = 250.
  EXPECT_EQ(F("drifters").GetIdeologyPercent("greed"), 150);
  EXPECT_EQ(Z(2).LastArtifactSearch(), -2);  // a day before the first is kept
  EXPECT_EQ(Z(3).LastArtifactSearch(), TZoneData::kLongAgoSearchDay);
  EXPECT_EQ(F("drifters").GetIdeologyPercent("freedom"), 100);
  // A main zone that belongs to another fraction is reported but still taken over as the save has
  // it.
  EXPECT_EQ(F("wardens").MainZone(), &Z(3));
  EXPECT_EQ(Z(1).BuildsCount(), 3);  // the repeated building is kept once
  // A save without a day starts on day 1.
  EXPECT_EQ(G().CurrentStep(), 1);
}

TEST_F(GameDataTest, StatusesAreRangeCheckedAndSymmetric) {
  NewGame();
  const std::int32_t count = G().GetFractionsCount();
  ASSERT_GE(count, 3);
  EXPECT_EQ(G().GetDiplomaticStatus(1, 1), TDiplomacyStatus::dsSelf);
  // Before the check (-1, 2) read the entry of the pair (3, 2).
  G().SetDiplomaticStatus(2, 3, TDiplomacyStatus::dsAlly);
  EXPECT_THROW(G().GetDiplomaticStatus(-1, 2), ERangeError);
  EXPECT_THROW(G().GetDiplomaticStatus(0, count), ERangeError);
  // Two equal indices normally mean dsSelf; the range check must come before that shortcut, or -1
  // would pass as a fraction.
  EXPECT_THROW(G().GetDiplomaticStatus(-1, -1), ERangeError);
  EXPECT_THROW(G().SetDiplomaticStatus(-1, 2, TDiplomacyStatus::dsWar), ERangeError);
  // The refused write to (-1, 2) must not have touched the entry of the pair (3, 2).
  EXPECT_EQ(G().GetDiplomaticStatus(3, 2), TDiplomacyStatus::dsAlly);
  EXPECT_RAISES_MSG(G().GetFractionData(-1), EGameDataException, "Неизвестная группировка: -1");
  EXPECT_RAISES_MSG(G().GetFractionData(count), EGameDataException, Format("Неизвестная группировка: %d", count));
  // 0 is a valid fraction index but no zone number, and the highest valid zone number is the zone
  // count itself.
  EXPECT_RAISES_MSG(G().GetZoneData(0), EGameDataException, "Неизвестная зона: 0");
  EXPECT_RAISES_MSG(G().GetZoneData(G().ZonesCount() + 1), EGameDataException,
                    Format("Неизвестная зона: %d", G().ZonesCount() + 1));
  // The triangle holds one entry per pair.
  for (std::int32_t a = 0; a < count; ++a)
    for (std::int32_t b = 0; b < count; ++b) EXPECT_EQ(G().GetDiplomaticStatus(a, b), G().GetDiplomaticStatus(b, a));
}

TEST_F(GameDataTest, ChangesAreAnnouncedOnTheGamesLists) {
  NewGame();
  // Subscribed only after NewGame, so the log does not hold what the setup of the game announces.
  TRecorder r;
  G().OnDiplomaticStatusChanged().Subscribe(&r, &TRecorder::Pair);
  G().OnEnclaveFractionChanged().Subscribe(&r, &TRecorder::GameFraction);
  G().OnZoneTroopsCountChanged().Subscribe(&r, &TRecorder::Zone);
  G().OnZoneMutantsCountChanged().Subscribe(&r, &TRecorder::Zone);
  G().OnZoneOwnerChanged().Subscribe(&r, &TRecorder::Zone);
  G().OnZoneBuildingsCountChanged().Subscribe(&r, &TRecorder::Zone);
  G().OnActiveMutantsPercentChanged().Subscribe(&r, &TRecorder::Zone);
  G().OnLastArtifactSearchChanged().Subscribe(&r, &TRecorder::Zone);
  G().OnAnyBrainControlChanged().Subscribe(&r, &TRecorder::Game);
  G().OnCurrentFractionChanged().Subscribe(&r, &TRecorder::Game);
  G().OnIdeologyFractionChanged().Subscribe(&r, &TRecorder::Fraction);

  TFractionData& wardens = F("wardens");
  TFractionData& drifters = F("drifters");
  const TDiplomacyStatus status = wardens.GetDiplomaticStatus(drifters);
  wardens.SetDiplomaticStatus(drifters, status);  // unchanged: nothing
  EXPECT_EQ(r.Take(), std::vector<std::string>{});
  wardens.SetDiplomaticStatus(drifters, TDiplomacyStatus::dsAlly);
  // One call changes both sides. Each side recomputes its enclaves first and then announces the
  // pair with itself in front, and the side that made the call comes first.
  EXPECT_EQ(r.Take(), (std::vector<std::string>{"enclave wardens", "pair wardens-drifters", "enclave drifters",
                                                "pair drifters-wardens"}));

  // Troops and mutants are announced even when the same values are set again, unlike the
  // percentage and the search day further down.
  Z(2).SetTroops(Z(2).Troops());
  Z(2).UpdateTroops(TTypeRecruit::trMaster, -5);
  Z(2).SetMutants(Z(2).Mutants());
  Z(2).SetActiveMutantsPercent(Z(2).ActiveMutantsPercent());  // unchanged: nothing
  // Values above 100 are cut to 100, and the change is still announced.
  Z(2).SetActiveMutantsPercent(140);
  Z(2).SetLastArtifactSearch(Z(2).LastArtifactSearch());  // unchanged: nothing
  Z(2).SetLastArtifactSearch(4);
  Z(2).MakeBuild(Scenario->GetBuildByName("bunker"));
  // Of the eight calls two are silent, the percentage and the search day set to what they already
  // were; the other six give one entry each.
  EXPECT_EQ(r.Take(), std::vector<std::string>(6, "zone 2"));
  EXPECT_EQ(Z(2).ActiveMutantsPercent(), 100);
  // Taking away masters ends at 0 and not at a negative count, unlike the bare recruit arithmetic,
  // which lets a rank go below zero.
  EXPECT_EQ(Z(2).Troops()[TTypeRecruit::trMaster], 0);

  Z(2).SetOwner("drifters");
  const std::vector<std::string> owner = r.Take();
  ASSERT_FALSE(owner.empty());
  // A change of owner may announce other things first, so only the last place is fixed: listeners
  // hear of the new owner at the end.
  EXPECT_EQ(owner.back(), "zone 2");

  G().SetBrainMixerActive(G().BrainMixerActive());
  G().SetBrainPsyAtive(!G().BrainPsyAtive());
  G().SetActiveFraction(1);
  G().SetActiveFraction(1);
  // Four setter calls but three announcements: not every call is passed on.
  EXPECT_EQ(r.Take(), std::vector<std::string>(3, "game"));
  wardens.SetIdeology(Scenario->GetIdeologyByName("science"));
  EXPECT_EQ(r.Take(), std::vector<std::string>{"fraction wardens"});
}

TEST_F(GameDataTest, TheActiveFractionIsLogged) {
  NewGame();
  TTempDir dir;
  const std::string log = dir / "game.log";
  SetLogger(std::make_shared<TLogger>(log, 1 << 20));
  G().SetActiveFraction(-1);
  G().SetActiveFraction(F("drifters").FractionIndex());
  // The logger is taken out before the temporary directory goes away at the end of the test, so
  // nothing later writes into it.
  SetLogger(nullptr);
  const std::string text = dir.ReadFile("game.log");
  EXPECT_NE(text.find("TGameData.SetActiveFraction: New fraction: ??? [-1]"), std::string::npos) << text;
  EXPECT_NE(text.find(Format("New fraction: drifters [%d]", F("drifters").FractionIndex())), std::string::npos);
  EXPECT_EQ(G().CurrentFraction(), F("drifters").FractionIndex());
}

TEST_F(GameDataTest, AFlagSetFalseAndTrueAgainStandsWhereALoadedGamePutsIt) {
  NewGame();
  G().SetEventFlag("gate", true);
  G().SetEventFlag("storm", true);
  G().SetEventFlag("gate", false);
  // Taken while "gate" is false, so this save knows nothing of its having been set before "storm".
  const std::string saved = SaveText(G());
  // The same two steps are played once in the running game and once in the game loaded from the
  // save. Both must give the same text, so the running game may not remember the flag's old place.
  const auto goOn = [this] {
    G().SetEventFlag("gate", true);
    G().SetEventFlag("tide", true);
    return SaveText(G());
  };
  const std::string played = goOn();
  LoadSave(saved);
  EXPECT_EQ(goOn(), played);
  EXPECT_NE(played.find(",storm,gate,tide\r\n"), std::string::npos) << played;  // after the scenario's
}

TEST_F(GameDataTest, FlagsAndAdvisorsKeepTheirOrderAndDefaults) {
  NewGame();
  G().SetEventFlag("zeta", true);
  G().SetEventFlag("Alpha", true);
  // Once this flag is cleared, the expected list can begin with "zeta".
  G().SetEventFlag("BASIN_SEALED", false);
  G().SetEventFlag("mid", true);
  // The list runs zeta, Alpha, mid up to here; this call takes Alpha out whatever its case, and
  // the next appends ALPHA, which gives zeta, mid, ALPHA.
  G().SetEventFlag("alpha", false);
  G().SetEventFlag("ALPHA", true);
  const std::string text = SaveText(G());
  // True flags in the order set true: a flag set false leaves the list (the save holds true
  // flags only) and comes back last, with its new spelling, as in a game loaded in between.
  EXPECT_NE(text.find("EventFlags=zeta,mid,ALPHA\r\n"), std::string::npos) << text;
  // Asking for a flag that was never set gives false and raises nothing.
  EXPECT_FALSE(G().GetEventFlag("never"));
  const TAdvisorInfo* rhee = Scenario->GetAdvisorByName("rhee");
  EXPECT_FALSE(G().GetIsAdvisorEnabled(rhee));
  EXPECT_TRUE(G().GetIsAdvisorEnabled(Scenario->GetAdvisorByName("hale")));
  // A null advisor counts as not enabled, so callers may pass the result of a missing advisor.
  EXPECT_FALSE(G().GetIsAdvisorEnabled(nullptr));
  G().SetIsAdvisorEnabled(rhee, true);
  EXPECT_TRUE(G().GetIsAdvisorEnabled(rhee));
  G().SetIcon("", TPoint(1, 2));
  EXPECT_FALSE(G().IconInThisStep());
  G().SetIcon("x.png", TPoint(1, 2));
  EXPECT_TRUE(G().IconInThisStep());
  G().HideIcon();
  EXPECT_FALSE(G().IconInThisStep());
  // Hiding only ends the display; the file name of the last icon stays readable.
  EXPECT_EQ(G().IconFile(), "x.png");
}

}  // namespace
