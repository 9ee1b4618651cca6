/*
 * Checks what a loaded scenario holds and which data errors it reports, on samples kept in memory
 * and changed for each case. A test edits the sample, loads it, then compares lookups and the
 * recorded messages. Each load replaces the scenario the fixture owns, so references from an
 * earlier load must not be used after it. Messages pile up until they are taken, so tests that
 * load repeatedly take them between the loads whose errors they compare. One table lists the
 * faults a load steps over, another those that end it with an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SharedGame/BitMapFileData.h"
#include "SharedGame/ScenarioInfo.h"
#include "core/SysUtils.h"
#include "tests/SharedGame/ScenarioFixture.h"
#include "tests/SharedGame/ScenarioSample.h"
#include "tests/support/TestSupport.h"

namespace {

// A test on a sample scenario in memory with the error box recorded.
class ScenarioSampleTest : public ScenarioFixture {
protected:
  // The order matters: adding a text drops the mounted manager, so the mount follows it. The text
  // has two placeholders so that a message shows both the fraction and the section; a key without
  // a text would show as the bare key and lose them.
  void SetUp() override {
    ScenarioFixture::SetUp();
    AddText("[Other].Exception_73", "%s has no AI profile for %s");
    Files();  // the fixture's texts, kept while the sample is mounted
    Sample.AddSample("jorv/vurnbasin");
  }
  // The old scenario is freed only once the new one is complete. A load that throws leaves the
  // previous scenario in place.
  TScenarioInfo& Load(bool AStoryEvents = true, bool ARandomEvents = true) {
    Scenario = Sample.Load(AStoryEvents, ARandomEvents);
    return *Scenario;
  }

  TScenarioSample Sample;
  std::unique_ptr<TScenarioInfo> Scenario;
};

using enum TStoryEventType;

const std::string kStory = ":active:\\Events_Story.ini";
const std::string kSettings = ":active:\\settings.ini";

// Takes the sample as a parameter so that the case tables can use it on the sample they are
// handed. The line break in front puts the first new section header on a line of its own even when
// the file does not end with one.
void AppendStoryTo(TScenarioSample& ASample, const std::string& AText) {
  ASample.Add(kStory, ASample.Text(kStory) + "\n" + AText + "\n");
}

// Adds searches that give null for an event that is not there, so a test can state that a faulty
// event was left out.
class ScenarioInfoTest : public ScenarioSampleTest {
protected:
  void AppendStory(const std::string& AText) { AppendStoryTo(Sample, AText); }
  // Compares with letter case, so "opening" and "OPENING" are told apart. The first match wins.
  const TStoryEventInfo* Story(const std::string& AName) const {
    for (const auto& event : Scenario->StoryEvents())
      if (event->Name() == AName) return event.get();
    return nullptr;
  }
  // The identifier is the file's name without its extension: "spoiled_stores.ini" is found as
  // "spoiled_stores".
  const TRandomEventInfo* Random(const std::string& AName) const {
    for (const auto& event : Scenario->RandomEvents())
      if (event->Identificator() == AName) return event.get();
    return nullptr;
  }
};

TEST_F(ScenarioInfoTest, BundledSamplesLoadWithoutDataErrors) {
  for (const char* sample : {"jorv/vurnbasin", "jorv/ferrocove"}) {
    // A new sample for each round, so files of the first do not lie beside those of the second.
    Sample = TScenarioSample();
    Sample.AddSample(sample);
    const TScenarioInfo& scenario = Load();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{}) << sample;
    EXPECT_GT(scenario.ZonesCount(), 0) << sample;
    EXPECT_EQ(scenario.ZonesCount(), scenario.Map().AreasCount());
    // With true an unknown name gives null instead of an exception, so a miss shows up as a failed
    // expectation with the sample's name.
    EXPECT_NE(scenario.GetFractionInfoByName("Mutants", true), nullptr) << sample;
    EXPECT_FALSE(scenario.StoryEvents().empty()) << sample;
    EXPECT_FALSE(scenario.RandomEvents().empty()) << sample;
    // Zones are numbered from 1, fractions from 0 as in the loop further down.
    for (std::int32_t zone = 1; zone <= scenario.ZonesCount(); ++zone) {
      const TZoneInfo* info = scenario.GetZoneInfo(zone);
      EXPECT_EQ(info->ID(), zone);
      EXPECT_NE(info->TerrainType(), nullptr);
      EXPECT_NE(info->Location(), nullptr);
      EXPECT_FALSE(info->OutgoingZones().empty()) << sample << " zone " << zone;
    }
    for (std::int32_t i = 0; i < scenario.FractionsCount(); ++i) EXPECT_EQ(scenario.GetFractionInfo(i)->ID(), i);
  }
}

TEST_F(ScenarioInfoTest, FractionsTakePartInTheOrderOfTheirFirstLoad) {
  // Two fractions no advisor names: one owns a zone, the other only an event names.
  Sample.Add(":active:\\Groups\\newcomers.ini", Sample.Text(":active:\\Groups\\ashen.ini"));
  Sample.Add(":active:\\Groups\\strangers.ini", Sample.Text(":active:\\Groups\\ashen.ini"));
  Sample.SetKey(":active:\\main.ini", "Zona2", "Owner", "newcomers");
  Sample.SetKey(kStory, "ferry_seized", "NewOwner", "strangers");
  // The third name is the first again in capitals and must not add a second entry.
  Sample.SetKey(kSettings, "Main", "GroupsForPlayer", "wardens,drifters,WARDENS");
  // The first round loads without events, the second with them. Since "strangers" is named by an
  // event alone, it may appear in the second round only.
  for (const bool events : {false, true}) {
    const TScenarioInfo& scenario = Load(events, events);
    std::vector<std::string> order;
    for (const TFractionInfo* fraction : scenario.Fractions()) order.push_back(fraction->Identificator());
    // Stops here if the list is too short, because the range of four entries below would run past
    // its end.
    ASSERT_GE(order.size(), 5U);
    // "saltbrothers" is the psy installation's new owner; the advisors bring theirs next.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>{"wardens", "drifters", "Mutants", "saltbrothers"}));
    // Without events "newcomers" is the last entry, at size - 1; with them "strangers" follows it,
    // so it moves to size - 2.
    EXPECT_EQ(order[order.size() - (events ? 2 : 1)], "newcomers");
    EXPECT_EQ(scenario.GetFractionInfoByName("strangers", true) != nullptr, events);
    if (events) {
      EXPECT_EQ(order.back(), "strangers");
    }
    EXPECT_EQ(scenario.StoryEvents().empty(), !events);
    EXPECT_EQ(scenario.RandomEvents().empty(), !events);
  }
}

TEST_F(ScenarioInfoTest, EventsOffReadNoEventFiles) {
  // With the event files gone, opening one would end the load. The quiet first load therefore
  // shows that none was opened, and the second, with story events on, shows that the removal does
  // have an effect.
  Sample.Remove(kStory);
  // The listing gives names without the extension, so it is added again for the removal.
  for (const std::string& name : Sample.ListObjects(":active:\\RandomEvents"))
    Sample.Remove(":active:\\RandomEvents\\" + name + ".ini");
  Load(false, false);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  EXPECT_THROW(Load(true, false), EFileNotFoundException);
}

TEST_F(ScenarioInfoTest, LookupsByNumberAndIdentifier) {
  const TScenarioInfo& scenario = Load();
  const std::int32_t zones = scenario.ZonesCount();
  // Zero is accepted and gives null, while numbers below it or beyond the last zone raise. Code
  // that holds a zone number of 0 can thus ask without a check of its own but must expect null.
  EXPECT_EQ(scenario.GetZoneInfo(0), nullptr);
  EXPECT_EQ(scenario.GetZoneInfo(zones)->ID(), zones);
  EXPECT_THROW(scenario.GetZoneInfo(zones + 1), ERangeError);
  EXPECT_THROW(scenario.GetZoneInfo(-1), ERangeError);
  EXPECT_THROW(scenario.GetFractionInfo(scenario.FractionsCount()), ERangeError);
  // Goods differ from the other lookups: an unknown name gives an object with an empty identifier,
  // neither null nor an exception.
  EXPECT_EQ(scenario.GetGoodsByName("nothing")->Identificator(), "");
  EXPECT_EQ(scenario.GetFractionInfoByName("nobody", true), nullptr);
  EXPECT_RAISES_MSG(scenario.GetFractionInfoByName("nobody"), EGameDataException,
                    Shown("[Other].Exception_48", "nobody"));
  EXPECT_RAISES_MSG(scenario.GetAdvisorByName("x"), EGameDataException, Shown("[Other].Exception_34", "x"));
  EXPECT_RAISES_MSG(scenario.GetBuildByName("x"), EGameDataException, Shown("[Other].Exception_35", "x"));
  EXPECT_RAISES_MSG(scenario.GetIdeologyByName("x"), EGameDataException, Shown("[Other].Exception_36", "x"));
  EXPECT_RAISES_MSG(scenario.GetLeaderByName("x"), EGameDataException, Shown("[Other].Exception_37", "x"));
  EXPECT_RAISES_MSG(scenario.GetUpgradeByName("x"), EGameDataException, Shown("[Other].Exception_38", "x"));
  // Names are matched without regard to letter case, while the identifier comes back as the data
  // writes it.
  EXPECT_EQ(scenario.GetAdvisorByName("MIRA")->Identificator(), "mira");
  EXPECT_EQ(scenario.GetAdvisorByFraction("Wardens").front()->Identificator(), "hale");
  // A fraction without advisors, or an unknown one, is no error here: the list is just empty.
  EXPECT_TRUE(scenario.GetAdvisorByFraction("nobody").empty());
  EXPECT_TRUE(scenario.IsZoneWithDisabledMainBase(22));
  EXPECT_FALSE(scenario.IsZoneWithDisabledMainBase(21));
}

// The text of the key, filled with the identifier; a language file without it shows the key.
TEST_F(ScenarioInfoTest, LookupErrorsShowTheirKeyedTexts) {
  // Just this one key gets a text. "Exception_37" stays without, so the second expectation shows
  // the fallback, in which the identifier no longer appears.
  AddText("[Other].Exception_48", "Неизвестная группировка %s");
  const TScenarioInfo& scenario = Load();
  Files();  // the language texts above
  EXPECT_RAISES_MSG(scenario.GetFractionInfoByName("nobody"), EGameDataException, "Неизвестная группировка nobody");
  EXPECT_RAISES_MSG(scenario.GetLeaderByName("nobody"), EGameDataException, "<[Other].Exception_37>");
}

// "Mutants" comes after the distinct player groups, or where the groups name it.
TEST_F(ScenarioInfoTest, MutantsTakeTheirPlaceAfterThePlayerGroups) {
  // In the first case wardens is 0 and drifters 1, the repeated "Wardens" takes no number, and
  // Mutants gets 2. In the second the list itself names it second, so it is 1. With no groups it
  // is the first fraction, 0.
  const struct {
    const char* Groups;
    std::int32_t Mutants;
  } cases[] = {{"wardens,drifters,Wardens", 2}, {"wardens,mutants,drifters", 1}, {"", 0}};
  for (const auto& c : cases) {
    Sample.SetKey(kSettings, "Main", "GroupsForPlayer", c.Groups);
    EXPECT_EQ(Load(false, false).GetFractionInfoByName("Mutants")->ID(), c.Mutants) << c.Groups;
  }
}

TEST_F(ScenarioInfoTest, ZonesShareTerrainAndReadTheirKeys) {
  // 5 is 1 + 4, low and high without medium, which the expectations below check both as a set and
  // as the text "FT_7".
  Sample.SetKey(":active:\\map\\Territories.ini", "TypeArts", "Zona3", "5");
  // Zone 3 has to lie on this terrain in the sample already. The capitals must still lead to the
  // same object, as the comparison of the two pointers below demands.
  Sample.SetKey(":active:\\map\\Territories.ini", "Zona-TypeLand", "Zona4", "FOREST");
  Sample.Add(":active:\\map\\Links.ini", EditIniText(Sample.Text(":active:\\map\\Links.ini"), "Zona-2", "Count", "0"));
  Sample.SetKey(":active:\\map\\Territories.ini", "Zona-Recruits", "Zona3-Master", "7");
  // Zone 5 without a section of its own in "Links.ini".
  const std::string links = Sample.Text(":active:\\map\\Links.ini");
  // Were the section absent, the replacement below would change nothing and the test would no
  // longer cover a zone without a section.
  ASSERT_NE(links.find("[Zona-5]"), std::string::npos);
  Sample.Add(":active:\\map\\Links.ini", StringReplace(links, "[Zona-5]", "[Unused-5]"));
  const TScenarioInfo& scenario = Load();
  const TZoneInfo& three = *scenario.GetZoneInfo(3);
  EXPECT_EQ(three.Artifacts(), (TArtifactTypes{TArtifactType::atLow, TArtifactType::atHigh}));
  EXPECT_EQ(three.GetArtifactsText(), Shown("[Form_ZonaMenu].FT_7"));
  EXPECT_EQ(three.Recruits()[TTypeRecruit::trMaster], 7);
  EXPECT_EQ(three.TerrainType(), scenario.GetZoneInfo(4)->TerrainType());
  EXPECT_TRUE(scenario.GetZoneInfo(2)->OutgoingZones().empty());
  EXPECT_TRUE(scenario.GetZoneInfo(5)->OutgoingZones().empty());
  // The next zone keeps its links: a missing section must not stop the reading of those that
  // follow.
  EXPECT_FALSE(scenario.GetZoneInfo(6)->OutgoingZones().empty());
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(ScenarioInfoTest, ArtefactTextsNameTheClassesFound) {
  // TypeArts bits: 1 low, 2 medium, 4 high.
  const char* const keys[8] = {"FT_1", "FT_2", "FT_3", "FT_5", "FT_4", "FT_7", "FT_6", "FT_8"};
  // Value n goes to zone n + 1, so one load covers all eight. The text numbers do not follow the
  // bits: 3, low and medium, is set on zone 4 and expects "FT_5", while 4, high alone, is set on
  // zone 5 and expects "FT_4".
  for (std::int32_t arts = 0; arts < 8; ++arts)
    Sample.SetKey(":active:\\map\\Territories.ini", "TypeArts", "Zona" + IntToStr(arts + 1), IntToStr(arts));
  const TScenarioInfo& scenario = Load();
  for (std::int32_t arts = 0; arts < 8; ++arts)
    EXPECT_EQ(scenario.GetZoneInfo(arts + 1)->GetArtifactsText(), Shown(std::string("[Form_ZonaMenu].") + keys[arts]))
        << arts;
}

TEST_F(ScenarioInfoTest, WithoutAreaBitmapTheMapHasNoZones) {
  Sample.Remove(":active:\\map\\map.bt");
  // Both installations stand on a zone of the map. With no zones left they would have no place, so
  // they are switched off to keep the test to the map itself.
  Sample.SetKey(kSettings, "Main", "BrainPsy", "False");
  Sample.SetKey(kSettings, "Main", "BrainMixer", "False");
  const TScenarioInfo& scenario = Load(false, false);
  // A missing area bitmap is no error: the load succeeds with a zone count of 0, and then even
  // zone 1 is out of range.
  EXPECT_EQ(scenario.ZonesCount(), 0);
  EXPECT_EQ(scenario.Map().Extension(), "png");
  EXPECT_THROW(scenario.GetZoneInfo(1), ERangeError);
}

TEST_F(ScenarioInfoTest, TradersKeepSectionOrderWithinASortOrder) {
  // "d" has no order and comes before "b" with 1. "a" and "c" share 5 and keep the order of their
  // sections, so the sort has to be stable.
  Sample.Add(":active:\\Traders.ini", "[a]\nSortOrder=5\n[b]\nSortOrder=1\n[c]\nSortOrder=5\n[d]\n");
  EXPECT_EQ(Load().GetSortedTradersList(), (std::vector<std::string>{"d", "b", "a", "c"}));
}

TEST_F(ScenarioInfoTest, TradersWithNumbersTheirKeysCannotHoldAreReportedAndLeftOut) {
  // The bound for "Need" depends on the sample's map, so one load is spent on learning it. Its
  // messages are dropped, or they would count against the first case.
  const std::int32_t zones = Load().ZonesCount();
  TakeErrors();
  struct TCase {
    std::string Key, Value;
    bool Kept;
  };
  // "Kept" tells whether the trader survives. The last zone number passes for "Need" and the one
  // after it fails. A coefficient may be negative, use a decimal comma or be "False", but not
  // "inf"; a chance of 0 passes, while an empty one is refused.
  const TCase cases[] = {
      {"Cost", "two", false},        {"Cost", "-1", true},          {"Chance", "", false},
      {"Chance", "0", true},         {"Need", std::to_string(zones + 1), false},
      {"Need", std::to_string(zones), true},                          {"Need", "-1", false},
      {"StartStep", "5d", false},    {"EndStep", "x", false},       {"SortOrder", "1.5", false},
      {"Coef-Sell-Weapon", "abc", false}, {"Coef-Sell-Weapon", "inf", false},
      {"Coef-Sell-Weapon", "False", true}, {"Coef-Buy-Weapon", "1,5", true}, {"Coef-Buy-Weapon", "-2", true},
      {"Img", "gfx\\t.png", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key + "=" + c.Value);
    // The trader under test stands between two plain ones, so the expected lists also show that a
    // refusal costs neither neighbour.
    Sample.Add(":active:\\Traders.ini", "[first]\n[t]\n" + c.Key + "=" + c.Value + "\n[last]\n");
    const std::vector<std::string> expected =
        c.Kept ? std::vector<std::string>{"first", "t", "last"} : std::vector<std::string>{"first", "last"};
    EXPECT_EQ(Load().GetSortedTradersList(), expected);
    // The whole list is compared: a kept trader must be silent, and a refused one must give
    // exactly one message with its section, key and raw value.
    EXPECT_EQ(TakeErrors(), c.Kept ? std::vector<std::string>{}
                                   : std::vector<std::string>{Shown("[Other].BadValueInFile", "Traders.ini", "t",
                                                                    c.Key, c.Value)});
  }
}

TEST_F(ScenarioInfoTest, StorySectionsAreCheckedByName) {
  // "a,b" is refused for the comma, the second "opening" as a repeat of the sample's own event,
  // and "odd" for its type. "after_odd" shows that reading goes on after a refusal.
  AppendStory("[a,b]\nType=Info\nImg=x\n[opening]\nType=Info\nImg=second\n[OPENING]\nType=Info\nImg=third\n"
              "[odd]\nType=Teleport\nImg=x\n[after_odd]\nType=Info\nImg=x\n");
  const TScenarioInfo& scenario = Load();
  const std::vector<std::string> errors = TakeErrors();
  EXPECT_EQ(errors, (std::vector<std::string>{Shown("[Other].Exception_74", "a,b"),
                                               Shown("[Other].Exception_57", "opening"),
                                               Shown("[Other].Exception_32", "Teleport")}));
  // The first definition wins: the picture is the sample's, not "second" from the repeated
  // section.
  EXPECT_EQ(Story("opening")->Image(), "gfx\\events\\opening.png");
  // A name that differs in letter case is an event of its own, read from the same block.
  ASSERT_NE(Story("OPENING"), nullptr);
  EXPECT_NE(Story("OPENING"), Story("opening"));
  EXPECT_EQ(Story("odd"), nullptr);
  // Refused sections use up no index: "odd" stands between these two, yet their numbers are
  // neighbours. The loop below asks the same of the whole list, where the index equals the
  // position.
  EXPECT_EQ(Story("after_odd")->ObjectIndex(), Story("OPENING")->ObjectIndex() + 1);
  for (std::size_t i = 0; i < scenario.StoryEvents().size(); ++i)
    EXPECT_EQ(scenario.StoryEvents()[i]->ObjectIndex(), static_cast<std::int32_t>(i));
}

TEST_F(ScenarioInfoTest, RandomEventsDropStoryOnlyTypesAndBoundTheirAmounts) {
  Sample.Add(":active:\\RandomEvents\\a_info.ini", "[main]\nType=Info\nImg=x\n");
  // A minimum of 5 above a maximum of 2 is settled by raising the maximum, so both end as 5.
  Sample.SetKey(":active:\\RandomEvents\\spoiled_stores.ini", "main", "CountMin", "5");
  Sample.SetKey(":active:\\RandomEvents\\spoiled_stores.ini", "main", "CountMax", "2");
  // A negative minimum becomes 0, and so does the negative unit count set below.
  Sample.SetKey(":active:\\RandomEvents\\supply_cache.ini", "main", "CountMin", "-4");
  // Ranks are numbered from 1 in the file, so 4 is still valid and means trMaster. "CountUnit2"
  // below likewise belongs to trSkilled, the second rank.
  Sample.SetKey(":active:\\RandomEvents\\jammed_rifles.ini", "main", "FromUnitType", "4");
  Sample.SetKey(":active:\\RandomEvents\\volunteers.ini", "main", "CountUnit2", "-3");
  const TScenarioInfo& scenario = Load();
  // One message for the whole load: the dropped type is reported, whereas the amounts are
  // corrected without a word.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{Shown("[Other].Exception_5", "a_info.ini", "Info")});
  EXPECT_EQ(Random("a_info"), nullptr);
  EXPECT_EQ(scenario.RandomEvents().front()->ObjectIndex(), 0);
  EXPECT_EQ(Random("new_banner"), nullptr);  // listed in "DisabledRandomEvents"
  EXPECT_EQ(Random("spoiled_stores")->CountMin(), 5);
  EXPECT_EQ(Random("spoiled_stores")->CountMax(), 5);
  EXPECT_EQ(Random("supply_cache")->CountMin(), 0);
  EXPECT_EQ(Random("jammed_rifles")->TypeRecruit(), TTypeRecruit::trMaster);
  EXPECT_EQ(Random("volunteers")->Troupes()[TTypeRecruit::trSkilled], 0);
}

TEST_F(ScenarioInfoTest, EventFractionListsTakeOnlyFractionsAlreadyLoaded) {
  // "strangers" takes part only through an event read after "early".
  Sample.Add(":active:\\Groups\\strangers.ini", Sample.Text(":active:\\Groups\\ashen.ini"));
  // Of the three names just "wardens" is loaded when "early" is read. "nobody" does not exist, and
  // "strangers" arrives with "late", so "early" still works for it although the list names it.
  // Moving "late" in front would change the result.
  AppendStory("[early]\nType=Info\nImg=x\nNotWorkFractions=strangers,wardens,nobody\n"
              "[late]\nType=ChangeZonaOwner\nNewOwner=strangers\nZona=1\nImg=x\n");
  const TScenarioInfo& scenario = Load();
  const TStoryEventInfo* early = Story("early");
  ASSERT_NE(early, nullptr);
  EXPECT_FALSE(early->IsWorkForFraction(scenario.GetFractionInfoByName("wardens")));
  EXPECT_TRUE(early->IsWorkForFraction(scenario.GetFractionInfoByName("strangers")));
  EXPECT_EQ(early->NotForkForFractions().size(), 1U);
  EXPECT_EQ(Story("late")->Owner(), scenario.GetFractionInfoByName("strangers"));
}

TEST_F(ScenarioInfoTest, TutorialPagesFallBackToTheMainFace) {
  const TTutorialInfo& tutorial = Load().Tutorial();
  // Pages count from 0 in the calls but from 1 in the file and the text keys: page 0 is "Page-1".
  ASSERT_EQ(tutorial.PageCount(), 3);
  EXPECT_EQ(tutorial.PageFace(0), "gfx\\tutorial\\guide.png");
  EXPECT_EQ(tutorial.PageFace(1), "gfx\\tutorial\\guide-alarmed.png");
  EXPECT_EQ(tutorial.PageImage(2), "gfx\\tutorial\\turn.png");
  EXPECT_EQ(tutorial.PageText(0), Shown("[Tutorial.Page-1].Text"));
  // Both ends are checked: with three pages 2 is the last valid number, so 3 and -1 raise.
  EXPECT_THROW(tutorial.PageFace(3), ERangeError);
  EXPECT_THROW(tutorial.PageText(-1), ERangeError);
  // The tutorial may be left out of a scenario: without its file the load goes on and there are no
  // pages.
  Sample.Remove(":active:\\tutorial.ini");
  EXPECT_EQ(Load().Tutorial().PageCount(), 0);
}

TEST_F(ScenarioInfoTest, StoryEventsReadTheKeysOfTheirType) {
  // "move" names no icon and gets the one of its type, while "attack" brings its own. The four
  // counts differ so that a swapped rank would show.
  AppendStory("[move]\nType=MCMove\nZona=2\nImg=x\n[attack]\nType=MCAttack\nIcon=own.png\nZona=2\n"
              "CountUnit1=1\nCountUnit2=2\nCountUnit3=3\nCountUnit4=4\nImg=x\n"
              "[flags]\nType=Info\nImg=x\nEventFlag=a, b\nEventFlagStatusNeed=False\nEventFlagResult=c\n"
              "EventFlagStatusSet=True\nRepeatable=True\nStep=9\n"
              "[check]\nType=CheckGreaterResources\nNameResources=FOOD\nCountResources=40\nZona=3\n"
              "EventFlagResult=fed\nImg=x\n");
  const TScenarioInfo& scenario = Load();
  EXPECT_EQ(Story("move")->Icon(), "gfx\\icons\\map\\MCIcon-Move.png");
  EXPECT_EQ(Story("attack")->Icon(), "own.png");
  EXPECT_EQ(Story("attack")->Troupes(), (TRecruits{{1, 2, 3, 4}}));
  const TStoryEventInfo& flags = *Story("flags");
  // The list is split at the comma and the blank after it is trimmed, so the second flag is "b"
  // and not " b".
  EXPECT_EQ(flags.EventFlags(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(flags.EventFlagStatusNeed());
  EXPECT_TRUE(flags.IsChangeEventFlag());
  EXPECT_TRUE(flags.ResultFlagStatusNeed());
  EXPECT_TRUE(flags.Repeatable());
  EXPECT_EQ(flags.Step(), 9);
  // An event without a "Zona" key has zone 0, the number that stands for no zone.
  EXPECT_EQ(flags.Zone(), 0);
  const TStoryEventInfo& check = *Story("check");
  // Compared as pointers: the event refers to the scenario's own goods entry, found although the
  // file writes the name in capitals.
  EXPECT_EQ(check.Resource(), scenario.GetGoodsByName("food"));
  EXPECT_EQ(check.ParamCount(), 40);
  EXPECT_EQ(check.Zone(), 3);
  // A check sets its flag by its result: no "EventFlagStatusSet" is asked for.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(ScenarioInfoTest, SpecialEventsReadTheKeysOfTheirKind) {
  const std::string burst = ":active:\\SpecialEvents\\Shimmer.ini";
  // The sample's "Fraction1" is Mutants, which the expected list below starts with. Of the two
  // names added, one is skipped without a message, so three announced names give two fractions.
  Sample.SetKey(burst, "main", "NotWorkFractionCount", "3");
  Sample.SetKey(burst, "main", "Fraction2", "strangers");  // takes no part: skipped
  Sample.SetKey(burst, "main", "Fraction3", "wardens");
  Sample.SetKey(burst, "main", "MedicCanSave", "False");
  // With "MedicCanSave" off the count is not asked for: it reads as 0, and its absence is not
  // reported.
  Sample.DeleteKey(burst, "main", "MedicForSaveCount");
  const TScenarioInfo& scenario = Load();
  const TSpecialEventInfo& event = scenario.SpecialEvents(TSpecialEvents::seBurstEvent);
  EXPECT_EQ(event.Identificator(), "Shimmer");
  EXPECT_FALSE(event.MedicCanSave());
  EXPECT_EQ(event.MedicForSaveCount(), 0);
  EXPECT_GT(event.BurstEverySteps(), 0);
  EXPECT_EQ(event.NotForkForFractions(), (std::vector<const TFractionInfo*>{scenario.GetFractionInfoByName("Mutants"),
                                                                           scenario.GetFractionInfoByName("wardens")}));
  EXPECT_FALSE(event.IsWorkForFraction(scenario.GetFractionInfoByName("wardens")));
  EXPECT_EQ(scenario.SpecialEvents(TSpecialEvents::seBrainPsyWorkEvent).NewFraction(), "saltbrothers");
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  // A count beyond the names the file holds ends at the first missing one.
  Sample.SetKey(burst, "main", "NotWorkFractionCount", "2000000000");
  Load();
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{MissingKey(burst, "main", "Fraction4")});
}

TEST_F(ScenarioInfoTest, DifficultyOptionsReadOneAmountPerResource) {
  const auto ini = Reader("Difficulty.ini", "[Veteran-Human]\nAddMoney=-500\nAddComands=2\nAddHightParts=7\nAddMaster=1\n");
  TDifficultOptions options;
  // Load reads from the block that is open, so the caller has to open it first and close it
  // afterwards.
  ini->BeginBlock("Veteran-Human");
  options.Load(*ini);
  ini->EndBlock();
  // An amount may be negative, which takes from the resource instead of adding to it.
  EXPECT_EQ(options[TFractionResources::frMoney], -500);
  EXPECT_EQ(options[TFractionResources::frCommands], 2);
  EXPECT_EQ(options[TFractionResources::frHightParts], 7);
  EXPECT_EQ(options[TFractionResources::frMaster], 1);
  // Resources without a key in the block stay 0, and none of them is reported as missing.
  EXPECT_EQ(options[TFractionResources::frFood], 0);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// Data errors the load steps over: each is reported and the scenario still loads.
TEST_F(ScenarioInfoTest, DataErrorsAreReportedAndLoadingGoesOn) {
  struct TCase {
    const char* Name;
    // Spoils a fresh copy of the sample in one place, so the expected message can be put down to
    // that change.
    std::function<void(TScenarioSample&)> Break;
    std::string Expected;
  };
  // Makes a case's change out of a piece of event text. The text is captured by value, because the
  // returned function is called after this parameter is gone.
  const auto story = [](const std::string& AText) {
    return [AText](TScenarioSample& S) { AppendStoryTo(S, AText); };
  };
  // The range errors in this table name the file relative to the mount, such as "map\Links.ini".
  // The picture and sound errors tested further down carry the full ":active:\" path instead.
  const TCase cases[] = {
      {"unknown leader", story("[s]\nType=ChangeLeader\nNewLeader=ghost\nZona=1\nImg=x"),
       Shown("[Other].Exception_37", "ghost")},
      {"unknown advisor", story("[s]\nType=ChangeAdvisor\nNewAdvisor=ghost\nZona=1\nImg=x"),
       Shown("[Other].Exception_34", "ghost")},
      {"unknown upgrade", story("[s]\nType=ChangeStatusUpgrade\nTargetUpgradeIndex=ghost\nZona=1\nImg=x"),
       Shown("[Other].Exception_38", "ghost")},
      {"unknown good", story("[s]\nType=AddResources\nNameResources=ghost\nCountResources=1\nZona=1\nImg=x"),
       Shown("[Other].Exception_56", "ghost")},
      {"unknown building", story("[s]\nType=Build\nBuildingName=ghost\nImg=x"), Shown("[Other].Exception_35", "ghost")},
      {"unknown ideology", story("[s]\nType=ChangeIdeology\nIdeologyName=ghost\nImg=x"),
       Shown("[Other].Exception_36", "ghost")},
      {"negative count", story("[s]\nType=AddResources\nNameResources=food\nCountResources=-1\nZona=1\nImg=x"),
       Shown("[Other].Exception_53", "s", "CountResources")},
      {"negative parameter", story("[s]\nType=AddMutantsActive\nCountParam=-2\nZona=1\nImg=x"),
       Shown("[Other].Exception_53", "s", "CountParam")},
      {"zone-bound without zone", story("[s]\nType=AddUnits\nCountUnit1=1\nCountUnit2=1\nCountUnit3=1\n"
                                        "CountUnit4=1\nImg=x"),
       Shown("[Other].Exception_54", "s")},
      {"zone beyond the map", story("[s]\nType=Info\nZona=999\nImg=x"),
       BadValue("Events_Story.ini", "s", "Zona", "999")},
      {"check without result flag", story("[s]\nType=CheckBuilding\nBuildingName=bunker\nZona=1\nImg=x"),
       Shown("[Other].Exception_55", "s")},
      {"rank out of range", story("[s]\nType=AddArmor\nFromUnitType=9\nCountParam=1\nZona=1\nImg=x"),
       BadValue("Events_Story.ini", "s", "FromUnitType", "9")},
      {"sound without file", story("[s]\nType=Info\nImg=x\nSoundFXForOwner=True"),
       Format("В событии %s должен быть звук, но файл не указан", Shown("[StoryEvents.s].Name"))},
      {"link beyond the map",
       [](TScenarioSample& T) {
         // The first link of zone 1 is made to lead to zone 999.
         T.SetKey(":active:\\map\\Links.ini", "Zona-1", "1", "999");
       },
       BadValue("map\\Links.ini", "Zona-1", "1", "999")},
      {"artefact classes out of range",
       [](TScenarioSample& T) { T.SetKey(":active:\\map\\Territories.ini", "TypeArts", "Zona1", "9"); },
       BadValue("map\\Territories.ini", "TypeArts", "Zona1", "9")},
      {"psy installation off the map",
       [](TScenarioSample& T) { T.SetKey(kSettings, "Main", "BrainPsyBasedZona", "0"); },
       Shown("[Other].Exception_62", "lantern_ai")},
      {"mixer beyond the map",
       [](TScenarioSample& T) { T.SetKey(kSettings, "Main", "BrainMixerBasedZona", "999"); },
       Shown("[Other].Exception_61", "wardens_ai")},
      {"unknown target advisor",
       [](TScenarioSample& T) { T.SetKey(":active:\\AI.ini", "wardens_ai", "Advisor-TargetName", "ghost"); },
       Shown("[Other].Exception_60", "wardens", "ghost")},
      {"target advisor of another fraction",
       [](TScenarioSample& T) { T.SetKey(":active:\\AI.ini", "wardens_ai", "Advisor-TargetName", "janik"); },
       Shown("[Other].Exception_59", "wardens", "janik")},
      {"fraction without a main AI profile",
       [](TScenarioSample& T) { T.DeleteKey(":active:\\Groups\\wardens.ini", ":Main", "AI"); },
       Shown("[Other].Exception_73", "wardens", ":Main")},
      {"tutorial count beyond reason",
       [](TScenarioSample& T) { T.SetKey(":active:\\tutorial.ini", "main", "CountPages", "2000000000"); },
       BadValue("tutorial.ini", "main", "CountPages", "2000000000")},
  };
  for (const TCase& c : cases) {
    Sample = TScenarioSample();
    Sample.AddSample("jorv/vurnbasin");
    c.Break(Sample);
    // An exception here ends the whole test, so the cases after it are not run.
    ASSERT_NO_THROW(Load()) << c.Name;
    const std::vector<std::string> errors = TakeErrors();
    // Looks for the message among all that were shown, since one fault may bring others with it.
    // The full list is printed when it is absent.
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.Expected), errors.end())
        << c.Name << ": " << testing::PrintToString(errors);
  }
}

TEST_F(ScenarioInfoTest, AMissingMainProfileIsReportedOnlyWhereAnEntryNeedsIt) {
  // Every entry has its own profile: nothing needs the main one, nothing is reported.
  Sample.Add(":active:\\Groups\\lantern.ini", "[freedom]\nIconMap=l.png\nAI=wardens_free_ai\n");
  const TScenarioInfo& scenario = Load();
  const std::vector<std::string> errors = TakeErrors();
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& AError) { return AError.find("Exception_73") != std::string::npos; }),
            0)
      << testing::PrintToString(errors);
  // The entry supplies the profile itself. The same file without its "AI" line is refused, as the
  // table of refusals below shows.
  const TFractionInfo* lantern = scenario.GetFractionInfoByName("lantern", true);
  ASSERT_NE(lantern, nullptr);
  EXPECT_EQ(lantern->GetAI(scenario.GetIdeologyByName("freedom"))->Name(), "wardens_free_ai");
}

// A picture or sound a data file names stays inside the mounted layers; a path that would
// climb out is reported and shows or plays nothing.
TEST_F(ScenarioInfoTest, PicturesAndSoundsOutsideTheDataAreReportedAndLeftOut) {
  struct TCase {
    const char* Name;
    std::function<void(TScenarioSample&)> Break;
    // Fetches the path from the loaded scenario, which must be empty once the faulty one is left
    // out.
    std::function<std::string(const TScenarioInfo&)> Value;
    std::string Reported;
  };
  // Climbs out with parent steps. The next one starts at the root, and the trader case uses a
  // drive letter: three ways of leaving the mounted folders.
  const std::string escape = "..\\..\\..\\secret.png";
  const std::string rooted = "\\home\\player\\secret.wav";
  const TCase cases[] = {
      {"story event picture", [&](TScenarioSample& S) { AppendStoryTo(S, "[s]\nType=Info\nImg=" + escape); },
       [](const TScenarioInfo& I) {
         for (const auto& event : I.StoryEvents())
           if (event->Name() == "s") return event->Image();
         // A text other than the expected empty one, so an event that was lost altogether fails
         // the test instead of passing for one without a picture.
         return std::string("<no event>");
       },
       BadValue(kStory, "s", "Img", escape)},
      {"story event sound",
       [&](TScenarioSample& S) { AppendStoryTo(S, "[s]\nType=Info\nImg=x\nSoundFXForOwner=True\nSoundFXForOwnerFile=" + rooted); },
       [](const TScenarioInfo& I) {
         for (const auto& event : I.StoryEvents())
           if (event->Name() == "s") return event->EventOptions(true).Sound;
         return std::string("<no event>");
       },
       BadValue(kStory, "s", "SoundFXForOwnerFile", rooted)},
      {"tutorial page", [&](TScenarioSample& S) { S.SetKey(":active:\\tutorial.ini", "Page-1", "Img", escape); },
       [](const TScenarioInfo& I) { return I.Tutorial().PageImage(0); },
       BadValue(":active:\\tutorial.ini", "Page-1", "Img", escape)},
      {"zone picture", [&](TScenarioSample& S) { S.SetKey(":active:\\map\\TerritoriesInfo.ini", "Image", "Zona1", escape); },
       [](const TScenarioInfo& I) { return I.GetZoneInfo(1)->Image(); },
       BadValue(":active:\\map\\TerritoriesInfo.ini", "Image", "Zona1", escape)},
      {"trader picture of a fraction",
       [&](TScenarioSample& S) { S.SetKey(":active:\\Groups\\wardens.ini", ":Main", "Trader", "c:\\t.png"); },
       [](const TScenarioInfo& I) { return I.GetFractionInfoByName("wardens")->GetTraderImage(nullptr); },
       BadValue(":active:\\Groups\\wardens.ini", ":Main", "Trader", "c:\\t.png")},
      {"rule logo", [&](TScenarioSample& S) { S.SetKey(":active:\\rules.ini", "Rule-1", "Img-Available", escape); },
       [](const TScenarioInfo& I) { return I.Rules().Rule(1, 1).LogoActive(); },
       BadValue(":active:\\rules.ini", "Rule-1", "Img-Available", escape)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sample = TScenarioSample();
    Sample.AddSample("jorv/vurnbasin");
    c.Break(Sample);
    ASSERT_NO_THROW(Load());
    // The rest of the object must survive: the value is read from the event, page or zone, which
    // has to be there still.
    EXPECT_EQ(c.Value(*Scenario), "");
    const std::vector<std::string> errors = TakeErrors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.Reported), errors.end()) << testing::PrintToString(errors);
  }
}

TEST_F(ScenarioInfoTest, MissingRequiredKeysAreReportedByTheReader) {
  Sample.DeleteKey(kStory, "opening", "Img");
  Sample.DeleteKey(":active:\\SpecialEvents\\NoFood.ini", "main", "TargetResourceImg");
  // This kind of event does not need the key, so three keys are deleted but two messages expected.
  Sample.DeleteKey(":active:\\SpecialEvents\\BrainPsyStatus.ini", "main", "TargetResourceImg");
  const TScenarioInfo& scenario = Load();
  // The messages come in the order of loading, in which special events precede story events, not
  // in the order of the deletions above.
  EXPECT_EQ(TakeErrors(),
            (std::vector<std::string>{MissingKey(":active:\\SpecialEvents\\NoFood.ini", "main", "TargetResourceImg"),
                                      MissingKey(kStory, "opening", "Img")}));
  EXPECT_EQ(scenario.SpecialEvents(TSpecialEvents::seNoFoodEvent).ResourceImage(), "");
}

// Broken folders the load refuses: the error names what is wrong and nothing crashes.
TEST_F(ScenarioInfoTest, BrokenScenariosAreRefusedWithAClearError) {
  // The message for a name that cannot serve as a file name. The names concerned are used to build
  // paths, so separators, "..", a colon and an empty name are turned down.
  const auto refused = [](const std::string& AName) {
    return Format("Имя \"%s\" не может быть именем файла или папки", AName);
  };
  // Both helpers capture copies, because the functions they return outlive the arguments.
  const auto remove = [](const std::string& APath) { return [APath](TScenarioSample& T) { T.Remove(APath); }; };
  const auto key = [](const std::string& APath, const std::string& ASection, const std::string& AKey,
                      const std::string& AValue) {
    return [=](TScenarioSample& T) { T.SetKey(APath, ASection, AKey, AValue); };
  };
  struct TRefusal {
    const char* Name;
    std::function<void(TScenarioSample&)> Break;
    std::string Message;  // empty: a missing file
  };
  // An unknown fraction ends as a missing file rather than a failed lookup, since a fraction is
  // read from the file in "Groups" that bears its name.
  const TRefusal refusals[] = {
      {"no AI profiles", remove(":active:\\AI.ini"), ""},
      {"no traders", remove(":active:\\Traders.ini"), ""},
      {"no rules", remove(":active:\\rules.ini"), ""},
      {"no advisors", remove(":active:\\Advisors.ini"), ""},
      {"no terrain file", remove(":active:\\map\\TypeLands\\plain.ini"), ""},
      {"no special event file", remove(":active:\\SpecialEvents\\Shimmer.ini"), ""},
      {"event names an unknown fraction", key(kStory, "ferry_seized", "NewOwner", "ghost"), ""},
      {"hostile player group", key(kSettings, "Main", "GroupsForPlayer", "wardens,..\\..\\etc"),
       refused("..\\..\\etc")},
      {"hostile zone owner", key(":active:\\main.ini", "Zona1", "Owner", "a/b"), refused("a/b")},
      {"hostile special event", key(kSettings, "Main", "NoFoodNumEvent", ".."), refused("..")},
      {"hostile terrain", key(":active:\\map\\Territories.ini", "Zona-TypeLand", "Zona2", "..\\plain"),
       refused("..\\plain")},
      {"terrain key missing", key(":active:\\map\\Territories.ini", "Zona-TypeLand", "Zona2", ""), refused("")},
      {"hostile psy owner", key(":active:\\SpecialEvents\\BrainPsy.ini", "main", "NewFractionOwner", "x:y"),
       refused("x:y")},
      // The entry would fall back on a main profile that does not exist, in the middle of a game.
      {"ideology entry without a profile and no main section",
       [](TScenarioSample& T) { T.Add(":active:\\Groups\\lantern.ini", "[freedom]\nIconMap=l.png\n"); },
       Shown("[Other].Exception_73", "lantern", "freedom")},
  };
  for (const TRefusal& c : refusals) {
    Sample = TScenarioSample();
    Sample.AddSample("jorv/vurnbasin");
    c.Break(Sample);
    // The message decides the kind of exception: without one a missing file is expected, otherwise
    // a data error with exactly this text.
    if (c.Message.empty())
      EXPECT_THROW(Load(), EFileNotFoundException) << c.Name;
    else
      EXPECT_RAISES_MSG(Load(), EGameDataException, c.Message);
    // Messages shown before the load broke off are dropped, so they do not add up over the cases.
    TakeErrors();
  }
  Sample = TScenarioSample();
  Sample.AddSample("jorv/vurnbasin");
  // The length is given because the text holds a zero byte: 3 + 1 + 6 = 10 bytes. Without it the
  // string would end after "GBM".
  Sample.Add(":active:\\map\\map.bt", std::string("GBM\0broken", 10));
  // The base class is enough here: the test asks that a damaged bitmap be refused and leaves open
  // which error says so.
  EXPECT_THROW(Load(), Exception);
}

}  // namespace
