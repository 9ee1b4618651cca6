/*
 * Loads files from the Groups folder into TFractionInfo objects and checks what they answer for
 * each ideology. Section ":Main" gives the fixed properties and a common entry, the other sections
 * give entries for single ideologies, and the queries choose between the two by rules that differ
 * for trade, AI profiles, pictures, voices and texts. A test writes its files first, calls
 * LoadSources for the ideologies, goods and profiles, and then NewLoader, whose loader fills the
 * list of fractions. Doubtful data ends up in TakeErrors, while a query that cannot be answered
 * raises.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "tests/SharedGame/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TDiplomacyStatus;

// The ideologies of these tests share this text and differ only in the file name by which they are
// found.
const std::string kIdeology =
    "[main]\nImg=i.png\nCanUseRule-Rule-1=1\nCanUseRule-Rule-2=1\nCanUseRule-Rule-3=1\nCanUseRule-Rule-4=0\n"
    "CanUseRule-Rule-5=0\n";

// The keys of ":Main" that every fraction file holds.
std::string FixedKeys(const std::string& AExtra = "") {
  // AExtra comes last, so its lines belong to ":Main" until it opens a section of its own, as the
  // text in AddWardens does with [freedom] and [greed].
  return "[:Main]\nRatingShow=True\nTypeBooty=parts\nCanGiveDiplomacyMoney=True\nCanOrderDiplomacyMoney=False\n"
         "ImmunityForMutantsRampage=True\nUnitWayFace=gfx\\units\\w\nBaseUpCR=3\nBaseLimit-Comands=15\n"
         "BaseLimit-Novice=30\nBaseLimit-Skilled=12\nBaseLimit-Veteran=6\nBaseLimit-Master=2\n"
         "LockedResources=Scrap, food\nSpy1-Face=s1.png\nSpy2-Face=s2.png\nSpy3-Face=s3.png\nSpy4-Face=s4.png\n" +
         AExtra;
}

// A small AI profile with every required key.
std::string Profile(const std::string& AName, const std::string& AExtra = "") {
  // Returns a complete section with its header, so that several results can be joined into one
  // AI.ini.
  return "[" + AName + "]\nDiplomacy-CanEveryStep=2\nDiplomacy-CanDeaclareMoreOneWar=False\n"
         "Diplomacy-DeclareWarIfNoBorder=False\nDiplomacy-BreakAllianceIfNoBorder=True\n"
         "Diplomacy-ModificatorWithBorderForWar=0.5\nDiplomacy-ModificatorWithoutBorderForWar=0,25\n"
         "Diplomacy-ModificatorWithBorderForNeutral=1\nDiplomacy-ModificatorWithoutBorderForNeutral=1\n"
         "Diplomacy-ModificatorWithBorderForAlliance=1\nDiplomacy-ModificatorWithoutBorderForAlliance=1\n"
         "Diplomacy-ModificatorWithBorderForBrokenAlliance=1\nDiplomacy-ModificatorWithoutBorderForBrokenAlliance=1\n"
         "DiplomacyMoney-CanOrder=False\nDiplomacyMoney-BalanceForOrder=500\nDiplomacyMoney-PercentForOrder=10\n"
         "DiplomacyMoney-CanGive=True\nDiplomacyMoney-BalanceForGive=4000\nAtack-AtackAnyWay=False\n"
         "Atack-UseConquest=True\nAdvisor-CanChange=False\nBrainControl-Psy-CanChange=False\n"
         "BrainControl-Psy-TargetStatus=False\nBrainControl-Mixer-CanChange=True\nBrainControl-Mixer-TargetStatus=True\n"
         "KillMutants-LimitActive=40\nKillMutants-AtackAnyWay=False\n" +
         AExtra;
}

// Keeps the sources, the loader and the loaded fractions of a test. Fractions refer to ideologies
// and profiles by pointer, so after LoadSources has replaced those lists, call NewLoader before
// using a fraction again.
class FractionsTest : public ScenarioFixture {
protected:
  void SetUp() override {
    ScenarioFixture::SetUp();
    // The order here has no effect on the reports about missing icons, which follow the listing
    // order: freedom, greed, order.
    for (const char* ideology : {"order", "freedom", "greed"})
      AddFile(std::string(":active:\\ideologies\\") + ideology + ".ini", kIdeology);
    // "None" is the profile that stands in for an unknown name. Without this section such a name
    // ends the load, as the last test shows.
    AddFile(":active:\\AI.ini", Profile("None") + Profile("w_ai") + Profile("free_ai") + Profile("greedy"));
    AddFile(":active:\\goods\\scrap.ini", "[main]\nImg=s.png\nCategory=\nType=Other\nCost=1\n");
  }
  void LoadSources() {
    Ideologies = TIdeologiesList();
    Goods = TGoodsList();
    Profiles = TFractionAIInfoList();
    Ideologies.Load(Files());
    Goods.Load(Files());
    // Builds and Upgrades stay empty in this fixture; that is enough because the profiles here
    // name no buildings or upgrades.
    Profiles.Load(Files(), {Goods, Builds, Upgrades});
  }
  // A loader over fresh fractions.
  TFractionLoader& NewLoader() {
    // A fraction already in the list is returned without reading its file again, so a test that
    // has rewritten the file needs an empty list as well as a new loader.
    Fractions = TFractionsList();
    Loader = std::make_unique<TFractionLoader>(Files(), Fractions, Ideologies, Profiles);
    return *Loader;
  }
  const TIdeologyInfo* Ideology(const char* AName) const { return Ideologies.Find(AName); }

  // A fraction with full data under ":Main", an ideology section with a few keys of its
  // own and one that names only its AI profile.
  void AddWardens() {
    // The gaps in this text matter to the tests: ":Main" has no key for trade with allies,
    // [freedom] has none for war or neutrality, and [greed] has only its AI profile. The items 7
    // and x are no valid branches, so loading this file leaves two reports, which a test has to
    // expect when it checks TakeErrors.
    AddFile(":active:\\Groups\\wardens.ini", FixedKeys(R"(
RulesBranchWithDisabledRecrutingForEnemyEnclave=2, 4
RulesBranchWithDisabledArmyMoveForSemiEnclave=1,7,x
CanTradeIfWar=True
CanTradeIfNeutral=False
Trader=trader.png
Img-End-Standart-Victory=win.png
Img-End-Step-Lose=lost.png
DiplomacyVoice-Question-War=war.wav
DiplomacyVoice-Question-Alliance-Yes=ally-yes.wav
DiplomacyVoice-Ans-2-No=ans2-no.wav
DiplomacyVoice-Ans-1-Down=neutral-down.wav
Logo-Standart=wardens.png
IconMap=map.png
AI=w_ai

[freedom]
CanTradeIfAlliance=True
CanTradeWithOther=False
IconMap=free-map.png
DiplomacyVoice-Question-War=free-war.wav
AI=free_ai

[greed]
AI=greedy
)"));
  }

  // Sources are declared before their users, so on destruction the loader and the fractions go
  // first and the lists they refer to last.
  TIdeologiesList Ideologies;
  TGoodsList Goods;
  TBuildsList Builds;
  TUpgradesList Upgrades;
  TFractionAIInfoList Profiles;
  TFractionsList Fractions;
  std::unique_ptr<TFractionLoader> Loader;
};

TEST_F(FractionsTest, MainSectionGivesTheFixedProperties) {
  AddWardens();
  LoadSources();
  const TFractionInfo& f = *NewLoader().LoadFraction("wardens");
  EXPECT_TRUE(f.RatingShow());
  EXPECT_TRUE(f.TypeBootyIsParts());
  EXPECT_TRUE(f.CanGiveDiplomacyMoney());
  EXPECT_FALSE(f.CanOrderDiplomacyMoney());
  EXPECT_TRUE(f.ImmunityForMutantsRampage());
  EXPECT_EQ(f.UnitImagesFolder(), "gfx\\units\\w");
  EXPECT_EQ(f.CommandResourceGrowth(), 3);
  // The array runs in the order commands, novice, skilled, veteran, master.
  EXPECT_EQ(f.LimitResources(), (TEnumArray<TFractionLimitedResources, std::int32_t>{{15, 30, 12, 6, 2}}));
  // Locked goods match without regard to case, and the blank after the comma in "Scrap, food" is
  // not part of the name.
  EXPECT_TRUE(f.Locked("SCRAP"));
  EXPECT_TRUE(f.Locked("Food"));
  EXPECT_FALSE(f.Locked("money"));
  // The number in the SpyN-Face keys is the rank: 3 is the veteran, 4 the master.
  EXPECT_EQ(f.SpyImage(TTypeRecruit::trVeteran), "s3.png");
  EXPECT_EQ(f.GetDisableRecruting(TZonePosition::zpEnemyEnclave), (std::vector<std::int32_t>{2, 4}));
  // A zone without a key of its own has no forbidden branches, and nothing is reported for it.
  EXPECT_TRUE(f.GetDisableRecruting(TZonePosition::zpMain).empty());
  // Branches are rule branches 1..5; anything else is reported and left out.
  EXPECT_EQ(f.GetDisableArmyMove(TZonePosition::zpSemiEnclave), (std::vector<std::int32_t>{1}));
  const auto badValue = [](const std::string& AValue) {
    return BadValue("Groups\\wardens.ini", ":Main", "RulesBranchWithDisabledArmyMoveForSemiEnclave", AValue);
  };
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{badValue("7"), badValue("x")}));
}

// Order has no section and uses ":Main". Freedom has keys besides AI, so what it lacks is filled
// in from ":Main". Greed has nothing but AI, and its entry hides ":Main" instead of falling back
// to it. AlwaysWar and AlwaysAlly give the same answers as War and Ally.
TEST_F(FractionsTest, TradeComesFromTheIdeologyEntryElseTheMainEntryAndAProfileAloneGivesNone) {
  AddWardens();
  LoadSources();
  const TFractionInfo& f = *NewLoader().LoadFraction("wardens");
  const struct {
    const char* Ideology;
    TDiplomacyStatus Status;
    bool CanTrade;
  } cases[] = {
      // freedom's own alliance value, the rest taken over from ":Main"
      {"freedom", dsWar, true},    {"freedom", dsAlwaysWar, true},   {"freedom", dsNeutral, false},
      {"freedom", dsAlly, true},   {"freedom", dsAlwaysAlly, true},  {"freedom", dsSelf, true},
      // ":Main" leaves alliance unset: no trade
      {"order", dsAlly, false},    {"order", dsWar, true},           {"order", dsAlwaysNeutral, false},
      // a section naming only its AI profile gives that ideology no trade rights at all
      {"greed", dsWar, false},     {"greed", dsAlwaysWar, false},    {"greed", dsNeutral, false},
      {"greed", dsSelf, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(f.GetCanTradeByDiplomacy(Ideology(c.Ideology), c.Status), c.CanTrade) << c.Ideology << " " << Ord(c.Status);
  // Without an ideology the common entry answers, and as it lacks CanTradeWithOther the default
  // there is true. Freedom sets the key to False, and greed has no trade rights at all.
  EXPECT_TRUE(f.CanTradeWithOther(nullptr));
  EXPECT_FALSE(f.CanTradeWithOther(Ideology("greed")));
  EXPECT_FALSE(f.CanTradeWithOther(Ideology("freedom")));
}

TEST_F(FractionsTest, TradeAtWarNeedsTheKeyInTheIdeologySectionOrInMain) {
  // The [order] section holds an icon, so it is an entry that takes over the trade keys of
  // ":Main". With the key in neither section, a missing permission means no trade.
  for (const auto& [mainKey, canTrade] : {std::pair{"CanTradeIfWar=True\n", true}, std::pair{"", false}}) {
    AddFile(":active:\\Groups\\f.ini", FixedKeys(std::string(mainKey) + "IconMap=m.png\n") + "[order]\nIconMap=o.png\n");
    LoadSources();
    EXPECT_EQ(NewLoader().LoadFraction("f")->GetCanTradeByDiplomacy(Ideology("order"), dsWar), canTrade) << mainKey;
  }
}

TEST_F(FractionsTest, ProfilesPicturesAndVoicesFallBackToTheMainEntry) {
  AddWardens();
  LoadSources();
  const TFractionInfo& f = *NewLoader().LoadFraction("wardens");
  const TIdeologyInfo* order = Ideology("order");
  const TIdeologyInfo* freedom = Ideology("freedom");
  const TIdeologyInfo* greed = Ideology("greed");
  // Order has no entry of its own and takes the profile of ":Main", as does a query without an
  // ideology.
  EXPECT_EQ(f.GetAI(order), Profiles.Find("w_ai"));
  EXPECT_EQ(f.GetAI(freedom), Profiles.Find("free_ai"));
  EXPECT_EQ(f.GetAI(greed), Profiles.Find("greedy"));
  EXPECT_EQ(f.GetAI(nullptr), Profiles.Find("w_ai"));
  // The entries, main first; greed's was made for its AI profile alone.
  std::vector<const TIdeologyInfo*> entries;
  for (const auto& [ideology, entry] : f.IdeologyEntries()) entries.push_back(ideology);
  EXPECT_EQ(entries, (std::vector<const TIdeologyInfo*>{nullptr, freedom, greed}));
  // Freedom has an entry but names no trader, so a single missing picture also falls back to
  // ":Main".
  EXPECT_EQ(f.GetTraderImage(freedom), "trader.png");
  EXPECT_EQ(f.GetVictoryImage(freedom, TGameEndReason::gerStandart), "win.png");
  EXPECT_EQ(f.GetLoseImage(greed, TGameEndReason::gerStep), "lost.png");
  // A picture given in neither entry is an empty name, not an error.
  EXPECT_EQ(f.GetLoseImage(greed, TGameEndReason::gerEventFlag), "");
  EXPECT_EQ(f.MiniIcon(freedom), "free-map.png");
  EXPECT_EQ(f.MiniIcon(greed), "map.png");
  EXPECT_EQ(f.Icon(freedom), "wardens.png");
  // The query takes an action or a status; daWar here and dsWar below both lead to the key
  // DiplomacyVoice-Question-War.
  EXPECT_EQ(f.DiplomaticVoice(freedom, TDiplomaticAction::daWar), "free-war.wav");
  EXPECT_EQ(f.DiplomaticVoice(order, dsWar), "war.wav");
  EXPECT_EQ(f.DiplomaticVoice(order, dsNeutral), "");
  // These queries build their key from the status or request and the outcome. An accepted alliance
  // gives Question-Alliance-Yes, a refused alliance request gives Ans-2-No, and a one-sided change
  // to neutral gives Ans-1-Down.
  EXPECT_EQ(f.ReactionToResponseVoice(greed, dsAlly, true), "ally-yes.wav");
  EXPECT_EQ(f.DiplomaticRequestAnswersVoice(freedom, TDiplomaticRequest::drAlliance, false), "ans2-no.wav");
  EXPECT_EQ(f.ReactionToUnilateralActionVoice(order, dsNeutral), "neutral-down.wav");
  // War cannot be accepted or refused, and an alliance cannot be declared by one side. Such a
  // status raises, so that it can be told from a voice that is simply not set, which is empty.
  EXPECT_RAISES_MSG(f.ReactionToResponseVoice(order, dsWar, true), Exception, "Не является предложением");
  EXPECT_RAISES_MSG(f.DiplomaticVoice(order, dsAlwaysAlly), Exception, "Не является предложением");
  EXPECT_RAISES_MSG(f.ReactionToUnilateralActionVoice(order, dsAlly), Exception, "Не является односторонним");
  EXPECT_EQ(TakeErrors().size(), 2u);  // the two bad branch numbers
}

TEST_F(FractionsTest, TextsUseTheFractionAndIdeologyKeys) {
  AddWardens();
  // Text keys contain the fraction and the ideology. A text missing for the ideology is looked up
  // under ":main", and if that is missing too, the ideology's key is shown in its place.
  AddText("[Groups.wardens.order].DiplomacyText-Question-War", "Война!");
  AddText("[Groups.wardens.:main].DiplomacyText-Question-War", "Война всем");
  AddText("[Groups.wardens.:main].DiplomacyText-Question-Alliance", "Союз?");
  LoadSources();
  const TFractionInfo& f = *NewLoader().LoadFraction("wardens");
  const TIdeologyInfo& order = *Ideology("order");
  const TIdeologyInfo& freedom = *Ideology("freedom");
  EXPECT_EQ(f.DiplomaticAction(order, TDiplomaticAction::daWar), "Война!");
  EXPECT_EQ(f.DiplomaticAction(freedom, dsWar), "Война всем");
  EXPECT_EQ(f.DiplomaticAction(order, dsAlly), "Союз?");
  EXPECT_EQ(f.DiplomaticAction(order, dsNeutral), KeyShown("[Groups.wardens.order].DiplomacyText-Question-Neutral"));
  EXPECT_EQ(f.ReactionToResponse(order, dsAlly, true),
            KeyShown("[Groups.wardens.order].DiplomacyText-Question-Alliance-Yes"));
  EXPECT_EQ(f.ReactionToUnilateralAction(order, dsWar), KeyShown("[Groups.wardens.order].DiplomacyText-Ans-0-Down"));
  // The money request has a key with a word in it, RequestMoney, where the alliance voice above is
  // numbered.
  EXPECT_EQ(f.DiplomaticRequestAnswers(order, TDiplomaticRequest::drMoney, true),
            KeyShown("[Groups.wardens.order].DiplomacyText-RequestMoney-Ans-Yes"));
  EXPECT_EQ(f.GetVictoryText(order, TGameEndReason::gerEventFlag),
            KeyShown("[Groups.wardens.order].Text-End-EventFlag-Victory"));
  EXPECT_EQ(f.GetLoseText(order, TGameEndReason::gerStep), KeyShown("[Groups.wardens.order].Text-End-Step-Lose"));
  // The names of spies and of the fraction do not depend on an ideology, so they are looked up
  // under ":main" directly.
  EXPECT_EQ(f.GetSpyName(TTypeRecruit::trMaster), KeyShown("[Groups.wardens.:main].Spy4-Name"));
  EXPECT_EQ(f.Name(), KeyShown("[Groups.wardens.:main].Name"));
  EXPECT_RAISES_MSG(f.ReactionToResponse(order, dsWar, false), Exception, "Не является предложением");
  EXPECT_RAISES_MSG(f.ReactionToUnilateralAction(order, dsAlly), Exception, "Не является односторонним");
  EXPECT_RAISES_MSG(f.DiplomaticAction(order, dsSelf), Exception, "Не является предложением");
}

TEST_F(FractionsTest, AFractionIsLoadedOnceUnderItsFirstSpelling) {
  AddWardens();
  AddFile(":active:\\Groups\\ashen.ini", FixedKeys("IconMap=a.png\n"));
  LoadSources();
  TFractionLoader& loader = NewLoader();
  // The identifier keeps the spelling of the first request, and later spellings find the same
  // object. IDs count up from 0 in the order of loading.
  TFractionInfo* first = loader.LoadFraction("Wardens");
  EXPECT_EQ(loader.LoadFraction("WARDENS"), first);
  EXPECT_EQ(first->Identificator(), "Wardens");
  EXPECT_EQ(first->ID(), 0);
  const TFractionInfo* ashen = loader.LoadFraction("ashen");
  EXPECT_EQ(ashen->ID(), 1);
  EXPECT_EQ(loader.FractionsList().Items(), (std::vector<TFractionInfo*>{first, Fractions.Find("ashen")}));
  // No AI profile anywhere: no entry gets one.
  EXPECT_EQ(ashen->GetAI(Ideology("order")), nullptr);
}

// A common icon covers ideologies that lack one, so the last case reports nothing. The message
// about a missing common icon appears only when the file has some entry: the first case has none
// and gets the "no data" message instead.
TEST_F(FractionsTest, MissingMapIconsAndEntriesAreReported) {
  AddText("[Other].Exception_76", "Нет значка %s в %s");
  AddText("[Other].Exception_77", "Нет данных идеологий в %s");
  AddText("[Other].Exception_78", "Нет общего значка %s в %s");
  const struct {
    const char* Text;
    std::vector<std::string> Errors;
  } cases[] = {
      // no section holds a per-ideology key: every ideology (in listing order) lacks its icon,
      // and the file is reported
      {"",
       {"Нет значка [freedom]IconMap в Groups\\f.ini", "Нет значка [greed]IconMap в Groups\\f.ini",
        "Нет значка [order]IconMap в Groups\\f.ini", "Нет данных идеологий в Groups\\f.ini"}},
      // one entry, and ":Main" gives no icon
      {"[order]\nIconMap=o.png\n",
       {"Нет значка [freedom]IconMap в Groups\\f.ini", "Нет значка [greed]IconMap в Groups\\f.ini",
        "Нет общего значка [:Main]IconMap в Groups\\f.ini"}},
      {"IconMap=m.png\n", {}},
  };
  for (const auto& c : cases) {
    const std::string text = c.Text;
    AddFile(":active:\\Groups\\f.ini", text.starts_with("[") ? FixedKeys() + text : FixedKeys(text));
    LoadSources();
    NewLoader().LoadFraction("f");
    EXPECT_EQ(TakeErrors(), c.Errors) << c.Text;
  }
}

// Here ":Main" has no key that makes an entry, so [order] is the only one. Icons and voices have a
// substitute for a missing common entry, a NoData picture and an empty name. Trade, AI profile and
// trader have none and raise.
TEST_F(FractionsTest, WithoutAMainEntryTheIconIsNoDataAndRequiredQueriesRaise) {
  AddFile(":active:\\Groups\\f.ini", FixedKeys() + "[order]\nIconMap=o.png\nCanTradeIfWar=1\n");
  LoadSources();
  const TFractionInfo& f = *NewLoader().LoadFraction("f");
  EXPECT_EQ(f.Icon(Ideology("order")), "gfx\\icons\\groups\\NoData.png");
  // "1" counts as true, just as "True" does in the other files.
  EXPECT_TRUE(f.GetCanTradeByDiplomacy(Ideology("order"), dsWar));
  EXPECT_EQ(f.DiplomaticVoice(Ideology("greed"), TDiplomaticAction::daMoney), "");
  EXPECT_RAISES_MSG(f.GetCanTradeByDiplomacy(Ideology("greed"), dsWar), EListError, "Item not found");
  // Order has an entry but no AI key in it; the search then goes on to the common entry, which
  // does not exist.
  EXPECT_THROW(f.GetAI(Ideology("order")), EListError);
  EXPECT_THROW(f.GetTraderImage(Ideology("order")), EListError);
}

TEST_F(FractionsTest, UnknownProfilesFallBackToNoneOrEndTheLoad) {
  AddText("[Other].Exception_79", "Неизвестный профиль ИИ: %s");
  AddFile(":active:\\Groups\\f.ini", FixedKeys("IconMap=m.png\nAI=lost_ai\n"));
  LoadSources();
  // The unknown name is reported and the load goes on with "None".
  EXPECT_EQ(NewLoader().LoadFraction("f")->GetAI(nullptr), Profiles.Find("None"));
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Неизвестный профиль ИИ: lost_ai"});

  // Writes AI.ini without the "None" profile, so the substitute itself is missing. The unknown
  // name is still reported first, and then the load raises with the name "None".
  AddFile(":active:\\AI.ini", Profile("w_ai"));
  LoadSources();
  EXPECT_RAISES_MSG(NewLoader().LoadFraction("f"), EGameDataException, "Неизвестный профиль ИИ: None");
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Неизвестный профиль ИИ: lost_ai"});
}

}  // namespace
