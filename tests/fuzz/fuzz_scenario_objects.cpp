// Fuzzes the scenario object loaders with any file contents. The input is split at lines
// "@@" into the files of one small scenario (goods, an upgrade, an ideology, a building, a
// receipt, the AI profiles, a fraction, the advisors, the rules, the traders). Loading may refuse the data
// with one of the system's errors and nothing else; what it loads must keep its indexes and
// the values the game indexes with in range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioFiles.h"
#include "services/Global.h"
#include "core/Threads.h"
#include "tests/FileManagerUtils/TestAddOn.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

const char* const kMembers[] = {"goods\\a.ini",      "goods\\b.ini",        "upgrades\\u.ini", "ideologies\\order.ini",
                                "buildings\\x.ini",  "receipts\\r.ini",     "ai.ini",          "groups\\f.ini",
                                "advisors.ini",      "rules.ini",           "traders.ini"};
// The zones of the map the traders' "Need" is checked against.
constexpr std::int32_t kZones = 10;

void Setup() {
  TThread::SetMainThread();
  InitWorkWithIniFiles();
  TGlobal::SetErrorMessage([](const std::string&) {});
  std::filesystem::create_directories(std::filesystem::temp_directory_path() / "tv_fuzz_scenario");
}

void CheckLoaded(const TGoodsList& AGoods, const TReceiptsList& AReceipts, const TFractionAIInfoList& AProfiles,
                 const TFractionsList& AFractions) {
  for (std::int32_t i = 0; i < AGoods.Count(); ++i) {
    Check(AGoods[i]->Index() == i);
    if (i > 0) Check(TGoodsInfo::Compare(*AGoods[i - 1], *AGoods[i]) < 0);
  }
  for (std::int32_t i = 0; i < AReceipts.Count(); ++i) {
    const TReceipt& receipt = *AReceipts[i];
    Check(receipt.ObjectIndex() == i);
    // Every receipt kept has a product and a first ingredient the workshop can count with.
    Check(receipt.ResultResource().Quantity() >= 1 && receipt.ResultResource().Resource());
    Check(receipt.UpgradeResources()[0].Quantity() >= 1 && receipt.UpgradeResources()[0].Resource());
    Check(receipt.UpgradeResources()[1].Quantity() >= 0);
  }
  for (const TFractionAIInfo* profile : AProfiles) {
    for (const TBuyUnitsInfo* buy : {&profile->Garrison(), &profile->BaseGuardBehind(), &profile->Attack().BuyUnits}) {
      Check(buy->MotivationModificator > 0);
      for (TTypeRecruit rank : buy->Priority) Check(IsEnumOrdinal<TTypeRecruit>(Ord(rank)));
    }
    for (TAIBlock block : profile->AIBlocks()) Check(IsEnumOrdinal<TAIBlock>(Ord(block)));
    Check(profile->Diplomacy().CanEveryStep >= 1 && profile->Cheat().CanEveryStepUseCheat >= 1);
    Check(profile->Cheat().Resources.size() == profile->Cheat().ResourcesCount.size());
  }
  for (const TFractionInfo* fraction : AFractions)
    for (TZonePosition position : EnumValues<TZonePosition>())
      for (std::int32_t branch : fraction->GetDisableRecruting(position)) Check(branch >= 1 && branch <= 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  static const bool ready = (Setup(), true);
  (void)ready;
  std::map<std::string, std::string> members;
  const std::string input(reinterpret_cast<const char*>(AData), ASize);
  std::size_t from = 0;
  for (const char* member : kMembers) {
    const std::size_t at = input.find("\n@@\n", from);
    members[member] = input.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (at == std::string::npos) break;
    from = at + 4;
  }

  TFileManager manager((std::filesystem::temp_directory_path() / "tv_fuzz_scenario").string());
  FM = &manager;
  manager.ConnectAddOnAs(TTestAddOn::Make(members), ":active:\\");
  TActiveScenarioFiles files;
  TGoodsList goods;
  TUpgradesList upgrades;
  TIdeologiesList ideologies;
  TBuildsList builds;
  TReceiptsList receipts;
  TFractionAIInfoList profiles;
  TFractionsList fractions;
  bool loaded = false;
  try {
    goods.Load(files);
    upgrades.Load(files, {});
    ideologies.Load(files);
    builds.Load(files, {}, goods);
    receipts.Load(files, goods, builds);
    profiles.Load(files, {goods, builds, upgrades});
    TFractionLoader loader(files, fractions, ideologies, profiles);
    loader.LoadFraction("f");
    TAdvisorsList advisors;
    advisors.Load(files, loader.AsLoadFraction());
    TRulesTable rules;
    rules.Load(files);
    loaded = true;
  } catch (const Exception&) {
    // a refusal with one of the system's errors is a valid outcome
  }
  if (loaded) CheckLoaded(goods, receipts, profiles, fractions);
  try {
    // The traders kept are in ascending order and name no zone the map lacks.
    const auto traders = LoadTraderList(files, kZones);
    for (std::size_t i = 0; i < traders.size(); ++i) {
      if (i > 0) Check(traders[i - 1].second <= traders[i].second);
      const std::int32_t need = ReadSettingsIntWithDefault(":active:\\Traders.ini", traders[i].first, "Need", 0);
      Check(need >= 0 && need <= kZones);
    }
  } catch (const Exception&) {
    // a refusal with one of the system's errors is a valid outcome
  }
  FM = nullptr;
  ClearCache();
  while (TThread::CheckSynchronize(0)) {
  }
  return 0;
}
