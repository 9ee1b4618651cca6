/*
 * Turns the sections of the AI settings file into profile objects that computer fractions consult.
 * The list opens the file once and walks its sections; each profile selects its own section on the
 * shared reader and then lets every part read its prefixed keys, so the part loaders depend on the
 * caller having chosen the block. Goods, buildings and upgrades must be loaded beforehand, because
 * names are looked up while reading. Unknown block and building names and bad ranks are reported
 * and dropped, whereas a bad motivation factor stops the load with an error.
 */
#include "SharedGame/FractionAIInfo.h"

#include <algorithm>
#include <cmath>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "core/GameStream.h"

// Block items of a profile are matched against these texts, so correcting a spelling such as Atack
// would make profiles that use it fail to match, and moving an entry would turn its name into a
// different block.
const TEnumArray<TAIBlock, std::string_view> AIBlockNames{
    {"Economic", "KillMutants", "Atack", "Diplomacy", "BuyGarrison", "BuyAtackArmy", "BuyBorderGuardForEnemy",
     "Advisor", "BrainControl", "DiplomacyMoney", "BuyUpgrades", "BuyBorderGuardForNeutral",
     "BuyBorderGuardForAllies", "BuyBaseGuard", "ChangeMainBase", "RelocationArmy", "Building", "Cheat"}};

namespace {
const char* const kAIFile = "AI.ini";

// No separator or padding is added, so a dash has to be part of the prefix: "Block" and 3 give
// "Block3", "Upgrades-Index-" and 2 give "Upgrades-Index-2".
std::string Numbered(std::string_view APrefix, std::int32_t AIndex) { return std::string(APrefix) + IntToStr(AIndex); }

// The items AItemPrefix + i, i = 1 to the count under ACountKey (default 0), while they exist;
// AReadItem gets each item's key and its number.
template <class TRead>
void ForEachCountedItem(TGameStream& AReader, std::string_view ACountKey, std::string_view AItemPrefix,
                        TRead AReadItem) {
  const std::int32_t count = AReader.ReadInt(ACountKey, 0);
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string key = Numbered(AItemPrefix, i);
    // A gap ends the whole list: with a count of 5 and item 3 absent, items 1 and 2 are read and
    // items 4 and 5 are ignored even if present.
    if (!HasItemOrReport(AReader, key)) return;
    AReadItem(key, i);
  }
}
}  // namespace

// The two keys join the name differently: "BuyUnitForGarrison" leads to
// "BuyUnitForGarrisonMotivationModificator" without a dash but to "BuyUnitForGarrison-Priority"
// with one.
void TBuyUnitsInfo::Load(std::string_view AName, TGameStream& AReader) {
  const std::string name(AName);
  // The check that follows is written as "not above 0" rather than "0 or below" so that NaN, which
  // fails every comparison, is refused too.
  MotivationModificator = AReader.ReadReal(name + "MotivationModificator", 1.0F);
  // A number too large for a float reads as infinite: refused as not a motivation at all.
  if (!(MotivationModificator > 0) || !std::isfinite(MotivationModificator)) RaiseGameDataError("[Other].Exception_43", AReader.CurrentBlock(), name);
  Priority.clear();
  for (const std::string& item : AReader.ReadStrArray(name + "-Priority")) {
    // The AI indexes ranks with these: a number outside 1..4 must never reach it.
    std::int32_t rank = 0;
    // Data counts ranks from 1 and the enumeration from 0, so "1" is stored as value 0 and "4" as
    // value 3, while "0", "5" and non-numbers are reported. File order and repeats are kept.
    if (TryStrToInt(item, rank) && rank >= 1 && rank <= TEnumInfo<TTypeRecruit>::Count)
      Priority.push_back(static_cast<TTypeRecruit>(rank - 1));
    else
      ReportBadValue(kAIFile, AReader.CurrentBlock(), name + "-Priority", item);
  }
}

void TAIEconomic::Load(const TGoodsList& AGoods, TGameStream& AReader) {
  CanSearchArts = AReader.ReadBool("Economic-CanSearchArts", true);
  CanSellGoodsIfUnitDoNotUseIt = AReader.ReadBool("Economic-SellGoodsIfThisNotUseUnits", true);
  CanBuyResources = AReader.ReadBool("Economic-CanBuyResources", false);
  CanBuyGoodsIfUnitUseIt = AReader.ReadBool("Economic-BuyGoodsIfThisUseUnits", true);
  TargetSellResources.clear();
  ForEachCountedItem(AReader, "Economic-CountTagetSellResources", "Economic-TargetSellResource-",
                     [&](const std::string& AKey, std::int32_t) {
                       // The profile holds plain pointers to goods it doesn't own, so the goods
                       // list must outlive it.
                       TargetSellResources.push_back(AGoods.GetGoodsByName(AReader.ReadStr(AKey)));
                     });
  // Cleared before the early return, so loading again with buying switched off can't leave old
  // targets behind.
  TargetBuyResource.clear();
  if (!CanBuyResources) return;
  ForEachCountedItem(AReader, "Economic-CountTargetBuyResources", "Economic-TargetBuyResource-",
                     [&](const std::string& AKey, std::int32_t) {
                       TBuyInfo& item = TargetBuyResource.emplace_back();
                       item.Resource = AGoods.GetGoodsByName(AReader.ReadStr(AKey));
                       // The factor's key extends the item's own key, as in
                       // "Economic-TargetBuyResource-1-CountModificator".
                       item.CountModificator = AReader.ReadReal(AKey + "-CountModificator");
                     });
}

void TAIDiplomacy::Load(TGameStream& AReader) {
  // Zero and negative values become 1 without a report, unlike the percentage further down.
  CanEveryStep = std::max(AReader.ReadInt("Diplomacy-CanEveryStep"), 1);
  CanDeaclareMoreOneWar = AReader.ReadBool("Diplomacy-CanDeaclareMoreOneWar");
  DeclareWarIfNoBorder = AReader.ReadBool("Diplomacy-DeclareWarIfNoBorder");
  BreakAllianceIfNoBorder = AReader.ReadBool("Diplomacy-BreakAllianceIfNoBorder");
  ModificatorWithBorderForWar = AReader.ReadReal("Diplomacy-ModificatorWithBorderForWar");
  ModificatorWithoutBorderForWar = AReader.ReadReal("Diplomacy-ModificatorWithoutBorderForWar");
  ModificatorWithBorderForNeutral = AReader.ReadReal("Diplomacy-ModificatorWithBorderForNeutral");
  ModificatorWithoutBorderForNeutral = AReader.ReadReal("Diplomacy-ModificatorWithoutBorderForNeutral");
  ModificatorWithBorderForAlliance = AReader.ReadReal("Diplomacy-ModificatorWithBorderForAlliance");
  ModificatorWithoutBorderForAlliance = AReader.ReadReal("Diplomacy-ModificatorWithoutBorderForAlliance");
  ModificatorWithBorderForBrokenAlliance = AReader.ReadReal("Diplomacy-ModificatorWithBorderForBrokenAlliance");
  ModificatorWithoutBorderForBrokenAlliance = AReader.ReadReal("Diplomacy-ModificatorWithoutBorderForBrokenAlliance");
  MoneyCanOrder = AReader.ReadBool("DiplomacyMoney-CanOrder");
  MoneyBalanceForOrder = AReader.ReadInt("DiplomacyMoney-BalanceForOrder");
  // A share of an ally's money: above 100 would ask for more than the ally has, and a large
  // ally's amount would no longer fit the request.
  MoneyPercentForOrder = AReader.ReadInt("DiplomacyMoney-PercentForOrder");
  if (MoneyPercentForOrder < 0 || MoneyPercentForOrder > 100) {
    // Reported before clamping so that the message shows the value from the data: 150 is reported
    // as 150 and stored as 100, and -5 is stored as 0.
    ReportBadValue(kAIFile, AReader.CurrentBlock(), "DiplomacyMoney-PercentForOrder", IntToStr(MoneyPercentForOrder));
    MoneyPercentForOrder = std::clamp(MoneyPercentForOrder, 0, 100);
  }
  MoneyCanGive = AReader.ReadBool("DiplomacyMoney-CanGive");
  MoneyBalanceForGive = AReader.ReadInt("DiplomacyMoney-BalanceForGive");
}

void TAIAttack::Load(TGameStream& AReader) {
  BuyUnits.Load("BuyUnitForAtack", AReader);
  CanAtackAnyWay = AReader.ReadBool("Atack-AtackAnyWay");
  UseConquest = AReader.ReadBool("Atack-UseConquest");
}

void TAIAdvisor::Load(TGameStream& AReader) {
  CanChange = AReader.ReadBool("Advisor-CanChange");
  // Without permission to change, the name is emptied even if the key is present, which also drops
  // a name from an earlier load.
  TargetName = CanChange ? AReader.ReadStr("Advisor-TargetName") : std::string();
}

void TAIBrainControl::Load(std::string_view APrefix, TGameStream& AReader) {
  // One type serves both installations; "Psy" gives keys such as "BrainControl-Psy-CanChange".
  const std::string prefix = "BrainControl-" + std::string(APrefix);
  CanChange = AReader.ReadBool(prefix + "-CanChange");
  NeedOn = AReader.ReadBool(prefix + "-TargetStatus");
}

// Keeps file order and repeats. Three names of which one is unknown give two pointers, so
// positions in the result need not match positions in the data. The pointers refer to objects of
// ABuilds, which must outlive the profile.
std::vector<const TBuildInfo*> TAIBuilding::LoadBuildingList(std::string_view Param,
                                                             const TScenarioObjects<TBuildInfo>& ABuilds,
                                                             TGameStream& AReader) {
  std::vector<const TBuildInfo*> result;
  for (const std::string& name : AReader.ReadStrArray(Param)) {
    if (const TBuildInfo* build = ABuilds.Find(name))
      result.push_back(build);
    else
      ReportDataError("[Other].Exception_66", name);
  }
  return result;
}

void TAIBuilding::Load(const TScenarioObjects<TBuildInfo>& ABuilds, TGameStream& AReader) {
  MainBaseBuildings = LoadBuildingList("Building-MainBaseBuildings", ABuilds, AReader);
  BorderBuildings = LoadBuildingList("Building-BorderBuildings", ABuilds, AReader);
  WithoutBorderBuildings = LoadBuildingList("Building-WithoutBorderBuildings", ABuilds, AReader);
  MaxBuildingCount = AReader.ReadInt("Building-MaxBuildingCount", 1);
}

void TAICheat::Load(TGameStream& AReader) {
  Resources.clear();
  ResourcesCount.clear();
  ForEachCountedItem(AReader, "Cheat-CountResources", "Cheat-Resource", [&](const std::string& AKey, std::int32_t AIndex) {
    // Both vectors grow together, so equal indexes belong together: "Cheat-Resource2" and
    // "Cheat-ResourceCount2" both land at index 1. Names stay as text and aren't checked against
    // the goods here.
    Resources.push_back(AReader.ReadStr(AKey));
    ResourcesCount.push_back(AReader.ReadInt(Numbered("Cheat-ResourceCount", AIndex)));
  });
  // Days are tested as multiples of this number, so it must not be zero.
  CanEveryStepUseCheat = std::max(AReader.ReadInt("Cheat-CanEveryStepUseCheat", 1), 1);
}

void TFractionAIInfo::Load(const TAIProfileSources& ASources, TGameStream& AReader) {
  // Has to be a named object: a temporary would end with this statement, before the parts below
  // have read their keys from the section.
  const TStreamBlock block(AReader, FAIName);
  FGarrison.Load("BuyUnitForGarrison", AReader);
  FBorderGuardForEnemy.Load("BuyUnitForGuardBorderWithEnemy", AReader);
  FBorderGuardForNeutral.Load("BuyUnitForGuardBorderWithNeutral", AReader);
  FBorderGuardForAllies.Load("BuyUnitForGuardBorderWithAllies", AReader);
  FBaseGuardBehind.Load("BuyBaseGuardBehind", AReader);
  FBaseGuardFrontEnemy.Load("BuyBaseGuardFrontEnemy", AReader);
  FBaseGuardFrontNeutral.Load("BuyBaseGuardFrontNeutral", AReader);
  FBaseGuardFrontAllies.Load("BuyBaseGuardFrontAllies", AReader);
  FBuilding.Load(ASources.Builds, AReader);
  FCheat.Load(AReader);
  FDiplomacy.Load(AReader);
  FEconomic.Load(ASources.Goods, AReader);
  FAttack.Load(AReader);
  FAdvisor.Load(AReader);
  FPsy.Load("Psy", AReader);
  FMixer.Load("Mixer", AReader);
  FClearMutantsLimitActive = AReader.ReadInt("KillMutants-LimitActive");
  FClearMutantsAtackAnyWay = AReader.ReadBool("KillMutants-AtackAnyWay");
  FMainBaseDeepLimit = AReader.ReadInt("MainBase-DeepLimit", 0);
  FUpgradesLockPass = AReader.ReadBool("Upgrades-LockPass", false);
  FUpgrades.clear();
  ForEachCountedItem(AReader, "Upgrades-Index-Count", "Upgrades-Index-", [&](const std::string& AKey, std::int32_t) {
    // The reference points into FUpgrades and stays valid for the check because nothing else is
    // added before the lambda returns.
    const std::string& upgrade = FUpgrades.emplace_back(AReader.ReadStr(AKey));
    if (!ASources.Upgrades.Contains(upgrade)) ReportDataError("[Other].Exception_75", FAIName, upgrade);
  });
  FAIBlocks.clear();
  ForEachCountedItem(AReader, "CountBlocks", "Block", [&](const std::string& AKey, std::int32_t) {
    const std::string name = AReader.ReadStr(AKey);
    TAIBlock aiBlock{};
    // aiBlock counts only when the lookup succeeds. An unknown name is skipped without ending the
    // list, so the blocks around it keep their relative order.
    if (TryEnumByName(AIBlockNames, name, aiBlock))
      FAIBlocks.push_back(aiBlock);
    else
      ReportDataError("[Other].Exception_45", name);
  });
}

void TFractionAIInfoList::Load(IScenarioFiles& AFiles, const TAIProfileSources& ASources) {
  const std::string path = ":active:\\AI.ini";
  const auto reader = AFiles.OpenIni(path);
  for (const std::string& section : AFiles.IniSections(path)) {
    // Also means that loading into a list that already has a profile of this name keeps the old
    // one unchanged.
    if (Contains(section)) continue;
    auto profile = std::make_unique<TFractionAIInfo>(section);
    profile->Load(ASources, *reader);
    // Added only after loading succeeds; if Load raises, the unique_ptr frees the half-read
    // profile and it never enters the list.
    Add(section, std::move(profile));
  }
}
