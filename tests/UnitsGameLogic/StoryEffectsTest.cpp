// The interpreter of scripted effects, driven through story events of the small sample
// (fractions: 0 wardens, main base zone 1, zone 6; 1 drifters, main base 3, zone 8; 2 ashen;
// 3 Mutants, zones 2, 4, 7, 10): what each type changes in the game, what an effect keeps for
// the replay, and what a missing zone, fraction or good does.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "core/SysUtils.h"
#include "tests/UnitsGameLogic/WorldFixture.h"

namespace {

// One story event of each type, none ever due by itself (day 999); then the checks and the
// events that lack what their effect needs.
const char* const kStory = R"([opening]
Type=Info
EventFlagResult=opened
EventFlagStatusSet=False
[ferry]
Type=ChangeZonaOwner
NewOwner=drifters
Zona=6
[brood]
Type=Invasion
InvasionOwner=Mutants
InvasionUnit1=40
InvasionUnit2=20
InvasionUnit3=10
InvasionUnit4=5
Zona=1
[warband]
Type=Invasion
InvasionOwner=ashen
InvasionUnit1=40
InvasionUnit2=20
InvasionUnit3=10
InvasionUnit4=5
Zona=1
[scouts]
Type=Invasion
InvasionOwner=ashen
InvasionUnit1=1
InvasionUnit2=0
InvasionUnit3=0
InvasionUnit4=0
Zona=1
[phantoms]
Type=Invasion
InvasionOwner=ashen
InvasionUnit1=-5
InvasionUnit2=-5
InvasionUnit3=-5
InvasionUnit4=-5
Zona=6
[new_marshal]
Type=ChangeLeader
NewLeader=talla
Zona=1
[council]
Type=ChangeAdvisor
NewAdvisor=mira
Zona=1
[recall]
Type=AvailableAdvisor
TargetAdvisor=hale
StatusAdvisor=False
NewAdvisor=mira
[bar_mira]
Type=AvailableAdvisor
TargetAdvisor=mira
StatusAdvisor=False
NewAdvisor=hale
[free_mira]
Type=AvailableAdvisor
TargetAdvisor=mira
StatusAdvisor=True
[maps]
Type=ChangeStatusUpgrade
TargetUpgradeIndex=bounties
Zona=1
[choir]
Type=ChangeStatusBrainPsy
Status=True
[churn]
Type=ChangeStatusBrainMixer
Status=True
[convoy]
Type=MCMove
Zona=6
[convoy_lost]
Type=MCMove
[ambush]
Type=MCAttack
CountUnit1=5
CountUnit2=0
CountUnit3=0
CountUnit4=0
Zona=1
Icon=gfx\icons\map\raid.png
[desertion]
Type=RemoveUnits
CountUnit1=5
CountUnit2=0
CountUnit3=0
CountUnit4=0
Zona=6
[spoilage]
Type=RemoveResources
NameResources=scrap
CountResources=10
Zona=1
[glow]
Type=AddMutantsActive
CountParam=15
Zona=2
[hatch]
Type=AddMutants
CountMutants1=4
CountMutants2=2
CountMutants3=0
CountMutants4=0
Zona=2
[rot]
Type=RemoveArmor
FromUnitType=1
CountParam=3
Zona=1
[jam]
Type=RemoveWeapon
FromUnitType=3
CountParam=20
Zona=1
[collapse]
Type=Destroy
BuildingName=barracks
Zona=1
[reinforce]
Type=AddUnits
CountUnit1=5
CountUnit2=3
CountUnit3=1
CountUnit4=1
Zona=6
[drop]
Type=AddResources
NameResources=supplies
CountResources=50
Zona=1
[quiet]
Type=RemoveMutantsActive
CountParam=10
Zona=2
[purge]
Type=RemoveMutants
CountMutants1=5
CountMutants2=0
CountMutants3=0
CountMutants4=0
Zona=2
[plates]
Type=AddArmor
FromUnitType=2
CountParam=2
Zona=1
[rifles]
Type=AddWeapon
FromUnitType=4
CountParam=1
Zona=1
[raise_tower]
Type=Build
BuildingName=watchtower
Zona=6
[sermons]
Type=ChangeIdeologyPercent
IdeologyName=order
CountParam=10
Zona=3
[conversion]
Type=ChangeIdeology
IdeologyName=greed
Zona=3
[tally_eq]
Type=CheckEqualResources
NameResources=scrap
CountResources=10
Zona=1
EventFlagResult=r_tally_eq
[tally_ne]
Type=CheckNotEqualResources
NameResources=scrap
CountResources=10
Zona=1
EventFlagResult=r_tally_ne
[tally_ge]
Type=CheckGreaterOrEqualResources
NameResources=scrap
CountResources=10
Zona=1
EventFlagResult=r_tally_ge
[tally_le]
Type=CheckLessOrEqualResources
NameResources=scrap
CountResources=10
Zona=1
EventFlagResult=r_tally_le
[tally_gt]
Type=CheckGreaterResources
NameResources=scrap
CountResources=10
Zona=1
EventFlagResult=r_tally_gt
[tally_lt]
Type=CheckLessResources
NameResources=scrap
CountResources=10
Zona=1
EventFlagResult=r_tally_lt
[barracks_stand]
Type=CheckBuilding
BuildingName=barracks
Zona=1
EventFlagResult=r_barracks_stand
[lost_recruits]
Type=AddUnits
CountUnit1=1
CountUnit2=0
CountUnit3=0
CountUnit4=0
[lost_faith]
Type=ChangeIdeology
IdeologyName=greed
[ghost_goods]
Type=AddResources
NameResources=moonstone
CountResources=5
Zona=1
[blind_tally]
Type=CheckGreaterResources
NameResources=scrap
CountResources=1
EventFlagResult=r_blind_tally
)";

// Every section gets its picture and a day that never comes.
std::string StoryFile() {
  // Each section header gets its two common keys right behind it, so "[ferry]" comes out as
  // "[ferry]", "Img=gfx\events\x.png", "Step=999" and then its own "Type=ChangeZonaOwner". A
  // section added to kStory therefore needs neither key, and with day 999 it takes effect in these
  // tests through Fire or a direct DoProcess.
  std::string text;
  for (const std::string& line : SplitString(kStory, "\n")) {
    text += line + "\n";
    // The empty test must come first, since front() is undefined on an empty string and splitting
    // text that ends in a newline can leave an empty last piece.
    if (!line.empty() && line.front() == '[') text += "Img=gfx\\events\\x.png\nStep=999\n";
  }
  return text;
}

using TStock = std::vector<TStockDictionary>;  // each fraction's stock, by index

// Begins a game on the generated story with the wardens as the player, then lets a test fire any
// section by name. Change and Read wrap access to the game state, while Stocks takes a copy to
// compare with later.
class EffectsTest : public WorldFixture {
protected:
  // The file name ties the generated text to the scenario's story events; Story later looks the
  // sections up there by name.
  std::vector<std::pair<std::string, std::string>> Files() override { return {{"events_story.ini", StoryFile()}}; }
  void SetUp() override {
    WorldFixture::SetUp();
    Begin({kWardens});
  }
  // The pointer belongs to the running scenario, so it must not be freed or kept past the game. An
  // unknown name is recorded as a failure without stopping the test, and the caller then goes on
  // with null, so a misspelt section shows up first as this message.
  const TStoryEventInfo* Story(const std::string& AName) {
    for (const auto& info : TGameEngine::RunningScenario().StoryEvents())
      if (info->Name() == AName) return info.get();
    ADD_FAILURE() << "no story event " << AName;
    return nullptr;
  }
  // The story event AName applied as the end of the round applies it.
  TStoryEventBase* Fire(const std::string& AName) {
    // Nothing here looks at the event's day, which is why a section with Step=999 works at once.
    // Ownership moves into Apply; the pointer that comes back is a view, and tests go on reading
    // it after later events have been fired.
    auto event = Make<TStoryEventBase>();
    event->SetEventInfo(Story(AName));
    return Apply(std::move(event));
  }
  // Copies the dictionaries instead of keeping references, so the result still shows the old
  // amounts after an event has changed the game. The position in the vector is the fraction's
  // index, hence AStock[kWardens] in the cases.
  TStock Stocks() {
    return Read<TStock>([](TGameData& AGame) {
      TStock stock;
      for (std::int32_t i = 0; i < AGame.GetFractionsCount(); ++i) stock.push_back(AGame.GetFractionData(i)->Stock());
      return stock;
    });
  }
  std::int32_t StockOf(std::int32_t AFraction, const std::string& AGood) {
    return Read<std::int32_t>([&](TGameData&) { return Fraction(AFraction)->GetStock(AGood); });
  }
};

// --- one case per type ---------------------------------------------------------------------

struct TEffectCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold no spaces
  // or punctuation that GoogleTest refuses.
  const char* Name;   // the case
  // Serves twice: Fire looks the section up by it, and the event's own flag in the game goes by
  // the same name.
  const char* Story;  // the section fired
  // Prepares the state the effect needs, such as 4 scrap in stock before "spoilage" asks for 10. A
  // null function means the sample's starting state will do.
  std::function<void(TGameData&)> Before;
  // The game after the event, the event, and every fraction's stock before it.
  std::function<void(TGameData&, TStoryEventBase&, const TStock&)> Expect;
};

// Adds nothing but the parameter; each case gets a fresh fixture, so what one effect does to the
// zones or stocks never reaches the next case.
class EffectTest : public EffectsTest, public testing::WithParamInterface<TEffectCase> {};

// Runs one table row: prepare, copy the stocks, fire, then let the row judge the result. What
// holds for the whole table is checked here and not in the rows: the event's own flag is set,
// nothing was skipped and no error was reported.
TEST_P(EffectTest, TheEffectChangesTheGameAndKeepsWhatItApplied) {
  const TEffectCase& c = GetParam();
  // Has to precede the copy of the stocks, so that the differences a case computes come from the
  // event alone and not from its preparation.
  if (c.Before) Change(c.Before);
  const TStock before = Stocks();
  TStoryEventBase* event = Fire(c.Story);
  {
    // Covers both the case's own checks and the flag check, as they read the live game. The block
    // ends before Pump, so the queued calls run without this lock being held.
    TLobbyReadLock lock(Lobby());
    c.Expect(Game(), *event, before);
    EXPECT_TRUE(Game().GetEventFlag(c.Story)) << "the event's own flag";
    // An empty text means that no piece was missing. The move without a zone passes through here
    // too: for that type an absent zone is allowed and is not counted as a skip.
    EXPECT_EQ(event->SkippedFor(), "");
  }
  Pump();
  // Errors are taken after Pump so that reports still queued for this thread are seen as well.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

using TR = TRecruits;
using enum TBattleFinal;

// Zones go by their number on the map and fractions by their index. Both helpers dereference
// straight away, so they may be given just numbers that exist in the sample.
TZoneData& Z(TGameData& G, std::int32_t ANumber) { return *G.GetZoneData(ANumber); }
TFractionData& F(TGameData& G, std::int32_t AIndex) { return *G.GetFractionData(AIndex); }
const TAdvisorInfo* Advisor(TGameData& G, const char* AName) { return G.Scenario().GetAdvisorByName(AName); }
const TBuildInfo* Build(TGameData& G, const char* AName) { return G.Scenario().GetBuildByName(AName); }

// Goods whose count a battle moves by itself (spent or won as bounty).
bool MovedByBattle(const std::string& AGood) {
  // For these goods the change in stock mixes the loss of the base with the battle's own costs and
  // gains, so "before minus lost" would not match. The invasion cases leave them out of that sum.
  for (const char* good : {"money", "medic", "supplies", "lowparts", "mediumparts", "hightparts"})
    if (SameText(AGood, good)) return true;
  return false;
}

// The numbers expected below follow from the sample's start: zone 1 holds troops 8, 3, 1, 0, zone
// 6 holds 3, 1, 0, 0, and zone 2 holds mutants 3, 1, 0, 0 with 20 percent active. Changing the
// sample means working these results out again.
INSTANTIATE_TEST_SUITE_P(
    Types, EffectTest,
    testing::Values(
        TEffectCase{"InfoOnlySetsFlags", "opening", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // The section asks for EventFlagStatusSet=False, so "opened" stays false
                      // while the event's own flag, checked by the test body, is true. The two
                      // flags are set independently.
                      EXPECT_FALSE(G.GetEventFlag("opened")) << "the result flag takes its given state";
                      EXPECT_EQ(E.RealCount(), 0);
                    }},
        TEffectCase{"ChangeZonaOwner", "ferry", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      // Zone 6 starts with the wardens, so the new owner can come from nothing but
                      // the event.
                      EXPECT_EQ(Z(G, 6).Owner(), &F(G, kDrifters));
                    }},
        TEffectCase{"InvasionByTheMutantsDestroysWhatTheMainBaseLoses", "brood", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock& AStock) {
                      // A failed ASSERT leaves just this lambda, not the test, but that is enough
                      // to keep the lines below from reading a battle that went the other way.
                      ASSERT_EQ(E.BattleResult().BattleResult, brVictory);
                      EXPECT_EQ(Z(G, 1).Owner(), &F(G, kMutants));
                      // UnitsCount is indexed by "is the attacker": true gives the invaders left
                      // after the fight, who become the garrison, and false gives the defenders
                      // left.
                      EXPECT_EQ(Z(G, 1).Troops(), E.BattleResult().UnitsCount[true]);
                      EXPECT_EQ(E.Units(), (TR{{8, 3, 1, 0}})) << "the defenders before";
                      // The list exists when a main base falls and is null when the invasion is
                      // repelled, so it has to be tested before it is dereferenced.
                      ASSERT_NE(E.CustomResources(), nullptr);
                      std::int32_t checked = 0;
                      for (const auto& [good, lost] : *E.CustomResources()) {
                        if (MovedByBattle(good)) continue;
                        ++checked;
                        // The defender pays in both kinds of invasion. What differs is the other
                        // side: the Mutants' stock stays as it was, so the goods are gone, whereas
                        // the ashen in the next case receive them.
                        EXPECT_EQ(F(G, kWardens).GetStock(good), AStock[kWardens].ValueOr(good, 0) - lost) << good;
                        EXPECT_EQ(F(G, kMutants).GetStock(good), AStock[kMutants].ValueOr(good, 0)) << good;
                      }
                      // Guards against an empty pass: if the list held nothing but goods the
                      // battle moves, the loop would compare nothing and still succeed.
                      EXPECT_GT(checked, 0);
                      EXPECT_EQ(E.GetColor(), 0x0045FF) << "the defender's view of its loss";
                      EXPECT_EQ(E.GetDetailLevel(), 1);
                    }},
        TEffectCase{"InvasionByAFractionCarriesOffWhatTheMainBaseLoses", "warband", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock& AStock) {
                      ASSERT_EQ(E.BattleResult().BattleResult, brVictory);
                      EXPECT_EQ(Z(G, 1).Owner(), &F(G, kAshen));
                      ASSERT_NE(E.CustomResources(), nullptr);
                      for (const auto& [good, lost] : *E.CustomResources()) {
                        if (!MovedByBattle(good)) {
                          // The same amount the wardens lose is added to the attacker. With 5 of a
                          // good before and 3 carried off, the ashen would end with 8.
                          EXPECT_EQ(F(G, kAshen).GetStock(good), AStock[kAshen].ValueOr(good, 0) + lost) << good;
                        }
                      }
                    }},
        TEffectCase{"ARepelledInvasionLeavesTheSurvivorsAndTheBill", "scouts", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock& AStock) {
                      const TBattleResult& battle = E.BattleResult();
                      ASSERT_NE(battle.BattleResult, brVictory);
                      EXPECT_EQ(Z(G, 1).Owner(), &F(G, kWardens));
                      // The zone keeps its owner, and its garrison becomes the defenders'
                      // survivors, taken from the false side of the result.
                      EXPECT_EQ(Z(G, 1).Troops(), battle.UnitsCount[false]);
                      EXPECT_EQ(E.CustomResources(), nullptr);
                      // The flag in each pair picks the side of the battle's bill, false for the
                      // defending wardens and true for the attacking ashen, so each stock is
                      // reduced by its own supplies and medicine and not by the other's.
                      for (const auto& [index, attacker] : {std::pair{kWardens, false}, std::pair{kAshen, true}}) {
                        EXPECT_EQ(F(G, index).GetStock("supplies"),
                                  AStock[index].ValueOr("supplies", 0) - battle.Supplies[attacker]);
                        EXPECT_EQ(F(G, index).GetStock("medic"), AStock[index].ValueOr("medic", 0) - battle.Medic[attacker]);
                      }
                      EXPECT_EQ(E.GetColor(), 0xFFFFFF);
                      EXPECT_EQ(E.GetDetailLevel(), 1) << "the defender is the viewer";
                    }},
        TEffectCase{"InvadersCountedBelowZeroAreNone", "phantoms", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // All four counts are -5. Taken as they stand they could spoil the losses or
                      // the garrison; treated as none, they leave zone 6 with its owner and its 3,
                      // 1, 0, 0.
                      EXPECT_NE(E.BattleResult().BattleResult, brVictory);
                      EXPECT_EQ(Z(G, 6).Owner(), &F(G, kWardens));
                      EXPECT_EQ(Z(G, 6).Troops(), (TR{{3, 1, 0, 0}}));
                    }},
        TEffectCase{"ChangeLeader", "new_marshal", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      // The section names a zone and no fraction; the leader changes for the
                      // zone's owner, here the wardens through zone 1.
                      EXPECT_EQ(F(G, kWardens).Leader()->Identificator(), "talla");
                    }},
        TEffectCase{"ChangeAdvisor", "council", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      EXPECT_EQ(F(G, kWardens).Advisor(), Advisor(G, "mira"));
                    }},
        TEffectCase{"DisablingTheAdvisorInOfficeReplacesIt", "recall", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      // No zone is given here. The adviser barred is the one in the wardens'
                      // office, so the effect must both mark hale as disabled and put mira, the
                      // NewAdvisor, in his place.
                      EXPECT_FALSE(G.GetIsAdvisorEnabled(Advisor(G, "hale")));
                      EXPECT_EQ(F(G, kWardens).Advisor(), Advisor(G, "mira"));
                    }},
        TEffectCase{"DisablingAnotherAdvisorOnlyMarksIt", "bar_mira", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      EXPECT_FALSE(G.GetIsAdvisorEnabled(Advisor(G, "mira")));
                      // The section does name a NewAdvisor, but it is a replacement for mira, who
                      // is not in the wardens' office. The office therefore keeps hale.
                      EXPECT_EQ(F(G, kWardens).Advisor(), Advisor(G, "hale"));
                    }},
        TEffectCase{"EnablingAnAdvisor", "free_mira",
                    [](TGameData& G) { G.SetIsAdvisorEnabled(Advisor(G, "mira"), false); },
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      // The case bars mira beforehand; without that the check could pass on an
                      // adviser who had been enabled all along.
                      EXPECT_TRUE(G.GetIsAdvisorEnabled(Advisor(G, "mira")));
                    }},
        TEffectCase{"ChangeStatusUpgrade", "maps", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      EXPECT_TRUE(F(G, kWardens).HasUpgrade("bounties"));
                    }},
        TEffectCase{"ChangeStatusBrainPsy", "choir", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) { EXPECT_TRUE(G.BrainPsyAtive()); }},
        TEffectCase{"ChangeStatusBrainMixer", "churn", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) { EXPECT_TRUE(G.BrainMixerActive()); }},
        TEffectCase{"AMoveMarksItsZoneForTwoDays", "convoy", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      // The section has no Icon key, so the expected file is the default for a
                      // move. The attack case below gives its own Icon and expects that one
                      // instead.
                      EXPECT_TRUE(SameText(G.IconFile(), "gfx\\icons\\map\\MCIcon-Move.png")) << G.IconFile();
                      EXPECT_EQ(G.IconPos(), Z(G, 6).ZoneInfo().Position());
                      EXPECT_TRUE(G.IconInThisStep());
                    }},
        TEffectCase{"AMoveWithoutAZoneMarksNothing", "convoy_lost", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) { EXPECT_EQ(G.IconFile(), ""); }},
        TEffectCase{"AnAttackRemovesUnitsAndMarksTheZone", "ambush", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // Five of the first kind leave zone 1: 8 - 5 = 3, and the other three counts
                      // stay.
                      EXPECT_EQ(Z(G, 1).Troops(), (TR{{3, 3, 1, 0}}));
                      EXPECT_EQ(E.RealCount(), 5);
                      EXPECT_TRUE(SameText(G.IconFile(), "gfx\\icons\\map\\raid.png")) << G.IconFile();
                      EXPECT_EQ(G.IconPos(), Z(G, 1).ZoneInfo().Position());
                    }},
        TEffectCase{"RemoveUnitsTakesWhatThereIs", "desertion", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // Five are asked for and three are there. The count stops at zero, and
                      // RealCount keeps the 3 really removed, not the 5 in the section, so the
                      // replay can show the true loss.
                      EXPECT_EQ(Z(G, 6).Troops(), (TR{{0, 1, 0, 0}}));
                      EXPECT_EQ(E.RealCount(), 3);
                    }},
        TEffectCase{"RemoveResourcesTakesWhatThereIs", "spoilage",
                    [](TGameData& G) { F(G, kWardens).AddStock("scrap", 4); },
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // The case adds 4 scrap to an empty stock and the section takes 10, so 4 is
                      // both what disappears and what RealCount reports.
                      EXPECT_EQ(F(G, kWardens).GetStock("scrap"), 0);
                      EXPECT_EQ(E.RealCount(), 4);
                      // Compares pointers: the event refers to the scenario's own entry for the
                      // good, not to a copy.
                      EXPECT_EQ(E.CustomGoods(), G.Scenario().Goods().Find("scrap"));
                    }},
        TEffectCase{"RemoveResourcesOfNoneTakesNothing", "spoilage", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // Having none of the good is an ordinary outcome with a count of 0. The test
                      // body also confirms that it is neither a skip nor an error.
                      EXPECT_EQ(F(G, kWardens).GetStock("scrap"), 0);
                      EXPECT_EQ(E.RealCount(), 0);
                    }},
        TEffectCase{"AddMutantsActive", "glow", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // 20 percent at the start plus 15 gives 35, all of it applied.
                      EXPECT_EQ(Z(G, 2).ActiveMutantsPercent(), 35);
                      EXPECT_EQ(E.RealCount(), 15);
                    }},
        TEffectCase{"AddMutantsActiveCountsOnlyUpToTheFullHundred", "glow",
                    [](TGameData& G) { Z(G, 2).SetActiveMutantsPercent(95); },
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // 95 + 15 would be 110. The percentage stops at 100, and RealCount holds the
                      // 5 that fitted.
                      EXPECT_EQ(Z(G, 2).ActiveMutantsPercent(), 100);
                      EXPECT_EQ(E.RealCount(), 5);
                    }},
        TEffectCase{"AddMutants", "hatch", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // 3 + 4 and 1 + 2 give 7 and 3. RealCount is the sum over the kinds, 4 + 2 =
                      // 6.
                      EXPECT_EQ(Z(G, 2).Mutants(), (TR{{7, 3, 0, 0}}));
                      EXPECT_EQ(E.RealCount(), 6);
                    }},
        TEffectCase{"RemoveArmorOfTheNovices", "rot", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // The section names a unit type and no good; type 1 leads to the padded
                      // coat, of which 10 are in stock, so 7 remain.
                      EXPECT_EQ(F(G, kWardens).GetStock("paddedcoat"), 7);
                      EXPECT_EQ(E.RealCount(), 3);
                      EXPECT_EQ(E.CustomGoods(), G.Scenario().Goods().Find("paddedcoat"));
                    }},
        TEffectCase{"RemoveWeaponOfTheVeteransAtMostTheStock", "jam", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // Type 3 leads to the carbine. The section asks for 20 and the stock has 8,
                      // so all 8 go and the stock does not fall below zero.
                      EXPECT_EQ(F(G, kWardens).GetStock("carbine"), 0);
                      EXPECT_EQ(E.RealCount(), 8);
                      EXPECT_EQ(E.CustomGoods(), G.Scenario().Goods().Find("carbine"));
                    }},
        TEffectCase{"Destroy", "collapse", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      EXPECT_FALSE(Z(G, 1).HasBuilding(Build(G, "barracks")));
                    }},
        TEffectCase{"DestroyingWhatIsNotThereChangesNothing", "collapse",
                    [](TGameData& G) { Z(G, 1).DestroyBuild(Build(G, "barracks")); },
                    [](TGameData& G, TStoryEventBase&, const TStock&) { EXPECT_EQ(Z(G, 1).BuildsCount(), 0); }},
        TEffectCase{"AddUnits", "reinforce", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // 3, 1, 0, 0 plus 5, 3, 1, 1 gives 8, 4, 1, 1, and RealCount adds up the
                      // arrivals: 5 + 3 + 1 + 1 = 10.
                      EXPECT_EQ(Z(G, 6).Troops(), (TR{{8, 4, 1, 1}}));
                      EXPECT_EQ(E.RealCount(), 10);
                    }},
        TEffectCase{"AddResources", "drop", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock& AStock) {
                      // Measured against the copy taken before the event, so the case does not
                      // depend on how many supplies the sample starts with.
                      EXPECT_EQ(F(G, kWardens).GetStock("supplies"), AStock[kWardens].ValueOr("supplies", 0) + 50);
                      EXPECT_EQ(E.RealCount(), 50);
                      EXPECT_EQ(E.CustomGoods(), G.Scenario().Goods().Find("supplies"));
                    }},
        TEffectCase{"RemoveMutantsActive", "quiet", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // A removal also reports a positive count: 20 - 10 leaves 10, and RealCount
                      // is 10, not -10.
                      EXPECT_EQ(Z(G, 2).ActiveMutantsPercent(), 10);
                      EXPECT_EQ(E.RealCount(), 10);
                    }},
        TEffectCase{"RemoveMutantsActiveCountsOnlyDownToZero", "quiet",
                    [](TGameData& G) { Z(G, 2).SetActiveMutantsPercent(4); },
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // 4 - 10 stops at 0, with the 4 points really removed in RealCount.
                      EXPECT_EQ(Z(G, 2).ActiveMutantsPercent(), 0);
                      EXPECT_EQ(E.RealCount(), 4);
                    }},
        TEffectCase{"RemoveMutantsTakesWhatThereIs", "purge", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // Five of the first kind are asked for and 3 exist. The shortfall is not
                      // made up from the second kind, which keeps its 1.
                      EXPECT_EQ(Z(G, 2).Mutants(), (TR{{0, 1, 0, 0}}));
                      EXPECT_EQ(E.RealCount(), 3);
                    }},
        TEffectCase{"AddArmorOfTheSkilled", "plates", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // Type 2 leads to the scale vest, and 8 in stock plus 2 gives 10.
                      EXPECT_EQ(F(G, kWardens).GetStock("scalevest"), 10);
                      EXPECT_EQ(E.RealCount(), 2);
                      EXPECT_EQ(E.CustomGoods(), G.Scenario().Goods().Find("scalevest"));
                    }},
        TEffectCase{"AddWeaponOfTheMasters", "rifles", nullptr,
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      // Type 4 shares the carbine with type 3 of the "jam" case, so the same stock
                      // of 8 goes up to 9.
                      EXPECT_EQ(F(G, kWardens).GetStock("carbine"), 9);
                      EXPECT_EQ(E.CustomGoods(), G.Scenario().Goods().Find("carbine"));
                    }},
        TEffectCase{"Build", "raise_tower", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      EXPECT_TRUE(Z(G, 6).HasBuilding(Build(G, "watchtower")));
                    }},
        TEffectCase{"BuildingWhatIsThereChangesNothing", "raise_tower",
                    [](TGameData& G) { Z(G, 6).MakeBuild(Build(G, "watchtower")); },
                    [](TGameData& G, TStoryEventBase&, const TStock&) { EXPECT_EQ(Z(G, 6).BuildsCount(), 1); }},
        TEffectCase{"AGrowingIdeologyCountsBelowZero", "sermons",
                    [](TGameData& G) {
                      // Both shares are set by hand so that the result is exact: order begins at
                      // 40 and has room for the 10 points of the section.
                      F(G, kDrifters).SetIdeologyPercent("order", 40);
                      F(G, kDrifters).SetIdeologyPercent("freedom", 40);
                    },
                    [](TGameData& G, TStoryEventBase& E, const TStock&) {
                      EXPECT_EQ(F(G, kDrifters).GetIdeologyPercent("order"), 50);
                      // Unlike the other types, a rise is kept with a minus sign: order goes from
                      // 40 to 50 and RealCount is -10. Code that reads the count for an ideology
                      // event must expect that.
                      EXPECT_EQ(E.RealCount(), -10);
                      EXPECT_EQ(E.Fraction(), &F(G, kDrifters)) << "the zone's owner";
                    }},
        TEffectCase{"ChangeIdeology", "conversion", nullptr,
                    [](TGameData& G, TStoryEventBase&, const TStock&) {
                      // The drifters begin with freedom, as the test of missing pieces confirms,
                      // so finding greed proves the change.
                      EXPECT_EQ(F(G, kDrifters).Ideology()->Identificator(), "greed");
                    }}),
    [](const testing::TestParamInfo<TEffectCase>& AInfo) { return std::string(AInfo.param.Name); });

// --- the checks ----------------------------------------------------------------------------

struct TCheckCase {
  // Also gives the name of the result flag: the section "tally_eq" sets "r_tally_eq". A new check
  // section has to follow that pattern for the test to find its flag.
  const char* Story;
  // The pairs run one after another in the same game, so a later outcome has to overwrite the
  // flags left by the one before.
  std::vector<std::pair<std::int32_t, bool>> Outcomes;  // scrap in stock, the flags' state
};

class CheckTest : public EffectsTest, public testing::WithParamInterface<TCheckCase> {};

// For a check, the event's own flag carries the outcome, unlike the effects above, where it is set
// because the event happened. Both flags must therefore also be written when the answer is false.
TEST_P(CheckTest, TheOutcomeSetsTheEventsFlagAndItsResultFlag) {
  const TCheckCase& c = GetParam();
  for (const auto& [stock, outcome] : c.Outcomes) {
    SCOPED_TRACE(stock);
    Change([&](TGameData&) {
      // Emptying the stock before adding makes it exactly the wanted number, whatever the previous
      // pass left behind.
      Fraction(kWardens)->TakeStock("scrap", Fraction(kWardens)->GetStock("scrap"));
      Fraction(kWardens)->AddStock("scrap", stock);
    });
    Fire(c.Story);
    TLobbyReadLock lock(Lobby());
    // "tally_ne" shows why both states matter: it goes true, false, true, and the middle pass
    // fails if a false outcome merely leaves the old flag standing.
    EXPECT_EQ(Game().GetEventFlag(c.Story), outcome);
    EXPECT_EQ(Game().GetEventFlag(std::string("r_") + c.Story), outcome);
    EXPECT_EQ(Fraction(kWardens)->GetStock("scrap"), stock) << "a check takes nothing";
  }
}

// The sections compare with 10, so stocks of 9, 10 and 11 cover below, equal and above. Each of
// the six comparisons gives a different row of answers, and a mix-up of two of them fails at least
// one pass.
INSTANTIATE_TEST_SUITE_P(Resources, CheckTest,
                         testing::Values(TCheckCase{"tally_eq", {{9, false}, {10, true}, {11, false}}},
                                         TCheckCase{"tally_ne", {{9, true}, {10, false}, {11, true}}},
                                         TCheckCase{"tally_ge", {{9, false}, {10, true}, {11, true}}},
                                         TCheckCase{"tally_le", {{9, true}, {10, true}, {11, false}}},
                                         TCheckCase{"tally_gt", {{9, false}, {10, false}, {11, true}}},
                                         TCheckCase{"tally_lt", {{9, true}, {10, false}, {11, false}}}),
                         [](const testing::TestParamInfo<TCheckCase>& AInfo) { return std::string(AInfo.param.Story); });

// The order of the passes matters: the barracks stand at the start and are pulled down for the
// second pass, and nothing here builds them again. The second pass also shows a flag going from
// true back to false.
TEST_F(EffectsTest, ABuildingCheckLooksAtTheZone) {
  for (const bool standing : {true, false}) {
    SCOPED_TRACE(standing);
    if (!standing) Change([&](TGameData& AGame) { Zone(1)->DestroyBuild(AGame.Scenario().GetBuildByName("barracks")); });
    Fire("barracks_stand");
    TLobbyReadLock lock(Lobby());
    EXPECT_EQ(Game().GetEventFlag("barracks_stand"), standing);
    EXPECT_EQ(Game().GetEventFlag("r_barracks_stand"), standing);
  }
}

// The game log's line of a story event names the fraction it struck, and of one that struck no
// fraction only its title.
TEST_F(EffectsTest, AStoryEventsLogLineNamesAFractionOnlyWhenItHasOne) {
  // "barracks_stand" names zone 1 and so finds the wardens; "blind_tally" names no zone and finds
  // no fraction.
  const struct {
    const char* Story;
    bool Struck;  // the wardens', owners of its zone
  } cases[] = {{"barracks_stand", true}, {"blind_tally", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Story);
    TStoryEventBase* event = Fire(c.Story);
    const std::string title = event->EventInfo()->Title();
    // With an empty title the comparison below would also accept a line that had lost its title.
    ASSERT_FALSE(title.empty());
    const std::string prefix = "Day " + std::to_string(event->EventStep()) + ". ";
    // The name and its colon come and go together, so the line is "Day N. name: title" or "Day N.
    // title", with no stray separator when there is no fraction.
    const std::string named = c.Struck ? FractionName(Fraction(kWardens)) + ": " : "";
    EXPECT_EQ(event->LogMessage(), prefix + named + title);
  }
}

// --- what is missing -----------------------------------------------------------------------

struct TMissingCase {
  const char* Story;
  // The word SkippedFor gives back, naming the kind of piece that was not found: "Zone",
  // "Fraction" or "Good".
  const char* Missing;
  // True for an effect, which counts as having happened though it changed nothing, and false for a
  // check, which cannot hold without something to count.
  bool Flag;  // the event's own flag afterwards
};

class MissingTest : public EffectsTest, public testing::WithParamInterface<TMissingCase> {};

// Fires the same incomplete section twice and expects two skipped events, one report and an
// unchanged game. An event that cannot work must neither stop the round nor repeat its message on
// every firing.
TEST_P(MissingTest, AnEffectWithoutWhatItNeedsIsSkippedAndReportedOnce) {
  const TMissingCase& c = GetParam();
  const std::vector<TRecruits> troopsBefore = AllTroops();
  const TStock stockBefore = Stocks();
  TStoryEventBase* first = Fire(c.Story);
  TStoryEventBase* second = Fire(c.Story);
  // Run once after both events, so that the single error counted below covers the two of them.
  Pump();
  const std::vector<std::string> errors = TakeErrors();
  ASSERT_EQ(errors.size(), 1u) << "one report for the game";
  EXPECT_NE(errors[0].find(c.Story), std::string::npos) << errors[0];
  EXPECT_EQ(errors[0].find("[Other]"), std::string::npos) << "a text by key: " << errors[0];
  EXPECT_EQ(first->SkippedFor(), c.Missing);
  // Leaving out the second report does not leave out the record: the event itself still says why
  // it did nothing.
  EXPECT_EQ(second->SkippedFor(), c.Missing);
  EXPECT_EQ(AllTroops(), troopsBefore);
  const TStock stockAfter = Stocks();
  // Compared fraction by fraction, so that a good given to the wrong owner shows up too, with the
  // fraction's index in the message.
  for (std::size_t i = 0; i < stockAfter.size(); ++i) EXPECT_EQ(stockAfter[i].Entries(), stockBefore[i].Entries()) << i;
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Game().GetEventFlag(c.Story), c.Flag);
  // Guards the "lost_faith" case, whose change to greed shows in neither troops nor stocks.
  EXPECT_EQ(Fraction(kDrifters)->Ideology()->Identificator(), "freedom");
}

// The word depends on what the type needs first: without a zone, units report "Zone", while an
// ideology or a count of goods reports "Fraction", which they would have found through the zone.
// "ghost_goods" has its zone, and it is the good's name that is unknown.
INSTANTIATE_TEST_SUITE_P(Pieces, MissingTest,
                         testing::Values(TMissingCase{"lost_recruits", "Zone", true},
                                         TMissingCase{"lost_faith", "Fraction", true},
                                         TMissingCase{"ghost_goods", "Good", true},
                                         TMissingCase{"blind_tally", "Fraction", false}),
                         [](const testing::TestParamInfo<TMissingCase>& AInfo) { return std::string(AInfo.param.Story); });

// --- arithmetic ----------------------------------------------------------------------------

// An effect whose sum does not fit raises the overflow error and leaves the game as it was.
TEST_F(EffectsTest, AnOverflowingSumRaisesAndChangesNothing) {
  // Fill brings a number close to INT_MAX and Value reads what must stay the same. Value is 64
  // bits wide so that the test's own sum cannot overflow.
  struct TCase {
    const char* Story;
    std::function<void(TGameData&)> Fill;
    std::function<std::int64_t(TGameData&)> Value;
  };
  // The sums go past the limit by different routes: INT_MAX - 10 plus 50, INT_MAX plus 1 and
  // INT_MAX - 1 plus 4. In "reinforce" the fourth kind overflows while the first, 3 + 5, would
  // fit; adding both into Value reveals a change made halfway.
  const TCase cases[] = {
      {"drop", [](TGameData& G) { F(G, kWardens).SetResources(TFractionResources::frSupplies, INT_MAX - 10); },
       [](TGameData& G) { return std::int64_t{F(G, kWardens).GetStock("supplies")}; }},
      {"reinforce", [](TGameData& G) { Z(G, 6).SetTroops(TR{{3, 1, 0, INT_MAX}}); },
       [](TGameData& G) { return std::int64_t{Z(G, 6).Troops()[TTypeRecruit::trMaster]} + Z(G, 6).Troops()[TTypeRecruit::trNovice]; }},
      {"hatch", [](TGameData& G) { Z(G, 2).SetMutants(TR{{INT_MAX - 1, 0, 0, 0}}); },
       [](TGameData& G) { return std::int64_t{Z(G, 2).Mutants()[TTypeRecruit::trNovice]}; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Story);
    Change(c.Fill);
    // Driven by hand instead of through Fire, so that the exception from DoProcess reaches
    // EXPECT_THROW directly.
    auto event = Make<TStoryEventBase>();
    event->SetEventInfo(Story(c.Story));
    // DoProcess changes the game and is called here without Apply, so the test holds the write
    // lock itself. It comes after Change and the preparation of the event, and lasts until the
    // value has been compared.
    TLobbyWriteLock lock(Lobby(), "test");
    const std::int64_t before = c.Value(Game());
    // Despite its name it is called before DoProcess, and outside EXPECT_THROW: the overflow is
    // expected from DoProcess alone.
    event->PostProcess();
    EXPECT_THROW(event->DoProcess(), EIntOverflow);
    // The sum must be tested before anything is stored; the exception alone would not show that.
    EXPECT_EQ(c.Value(Game()), before);
  }
}

// --- the stream form -----------------------------------------------------------------------

TEST_F(EffectsTest, AnAppliedEffectReadsBackWithWhatItApplied) {
  // Three events that keep different things: a battle with its list of losses, a good with its
  // amount, and a bare amount. The invasion goes first, so zone 1 has a new owner by the time the
  // events are written.
  TStoryEventBase* invasion = Fire("brood");
  TStoryEventBase* drop = Fire("drop");
  TStoryEventBase* growth = Fire("glow");
  for (const char* form : {"binary", "ini"}) {
    SCOPED_TRACE(form);
    {
      // The result owns the event read back, and the story pointer below is a view of it, so it
      // has to live as long as the checks.
      auto read = RoundTrip(form, *invasion);
      auto* story = dynamic_cast<TStoryEventBase*>(read.get());
      ASSERT_NE(story, nullptr);
      EXPECT_TRUE(story->ProcessedEvent());
      // Pointer equality: the reader has to find the scenario's own entry again, not build a
      // similar one.
      EXPECT_EQ(story->EventInfo(), invasion->EventInfo());
      EXPECT_EQ(story->Zone(), Zone(1));
      // Looking the owner up through the zone while reading would give the wrong fraction here, so
      // the one struck must come from what the event kept.
      EXPECT_EQ(story->Fraction(), Fraction(kWardens)) << "the defender, though the zone has changed hands";
      EXPECT_EQ(story->Units(), invasion->Units());
      EXPECT_EQ(story->BattleResult(), invasion->BattleResult());
      ASSERT_NE(story->CustomResources(), nullptr);
      EXPECT_EQ(story->CustomResources()->Entries(), invasion->CustomResources()->Entries());
    }
    // These keep no battle; what matters is the amount really applied and the good it belongs to.
    // "glow" names no good, so its CustomGoods must come back just as it was.
    for (TStoryEventBase* applied : {drop, growth}) {
      auto read = RoundTrip(form, *applied);
      auto* story = dynamic_cast<TStoryEventBase*>(read.get());
      ASSERT_NE(story, nullptr);
      EXPECT_EQ(story->RealCount(), applied->RealCount());
      EXPECT_EQ(story->CustomGoods(), applied->CustomGoods());
    }
  }
}

}  // namespace
