/*
 * Turns building files into objects and then checks them as a set. The list's Load builds one
 * object per file that is not excluded, sorts them, and only then compares production buildings
 * with the goods list. AGoods must therefore be filled before this Load runs. Titles and
 * descriptions are not stored but looked up by identifier at each call.
 */
#include "SharedGame/BuildInfo.h"

#include <algorithm>

#include "SharedGame/GameTexts.h"
#include "SharedGame/GoodsInfo.h"
#include "core/GameStream.h"

TBuildInfo::TBuildInfo(std::string AName, TGameStream& AReader) : FIdentificator(std::move(AName)) {
  const TStreamBlock block(AReader, "main");
  FBonuses.Load(AReader);
  FCanBeDestroyed = AReader.ReadBool("CanBeDestroyed", true);
  FLogoNonActive = DataPath(AReader, "Logo-NonActive", AReader.ReadStr("Logo-NonActive"));
  FNeededBuild = AReader.ReadStrWithDefault("Need-Building", "");
  FNeededUpgrade = AReader.ReadStrWithDefault("Need-UpgradeIndex", "");
  FCostMoney = AReader.ReadInt("Cost-Money");
  FCostCommands = AReader.ReadInt("Cost-Comands");
  FCostCustom = AReader.ReadInt("Cost-Custom");
  FCustomResource = AReader.ReadStr("Custom-Resource");
  FSortOrder = AReader.ReadInt("SortOrder", 0);
  // Upper-casing makes the type independent of case; a text other than these two leaves bbNone.
  const std::string type = AnsiUpperCase(AReader.ReadStrWithDefault("Type", ""));
  if (type == "WORKSHOP") FBuildBonus = TBuildBonus::bbWorkShop;
  if (type == "PRODUCTION") {
    FBuildBonus = TBuildBonus::bbProduction;
    // A count of 0 means nothing is consumed, and Load then skips the check of the consumed good.
    FConsumeCount = AReader.ReadInt("ProductionCountFrom", 0);
    FConsumedResource = AReader.ReadStr("ProductionNameFrom");
    FResultCount = AReader.ReadInt("ProductionCountTo");
    FResultResource = AReader.ReadStr("ProductionNameTo");
  }
}

std::string TBuildInfo::Title() const { return GameText("[Buildings." + FIdentificator + "].Name"); }

std::string TBuildInfo::Description() const { return GameText("[Buildings." + FIdentificator + "].Desc"); }

void TBuildsList::Load(IScenarioFiles& AFiles, std::span<const std::string> AExcluded, const TGoodsList& AGoods) {
  for (const std::string& name : ListObjectsSorted(AFiles, ":active:\\buildings")) {
    // The test comes before OpenIni, so an excluded building's file is not even opened.
    if (std::ranges::any_of(AExcluded, [&](const std::string& AName) { return SameText(AName, name); })) continue;
    Add(name, std::make_unique<TBuildInfo>(name, *AFiles.OpenIni(":active:\\buildings\\" + name + ".ini")));
  }
  // Stability matters for equal orders: A, B, C with orders 2, 0, 2 become B, A, C.
  StableSort([](const TBuildInfo* A, const TBuildInfo* B) { return A->SortOrder() < B->SortOrder(); });
  for (const TBuildInfo* build : *this) {
    if (build->BuildBonus() != TBuildBonus::bbProduction) continue;
    if (!AGoods.Contains(build->ResultResource()))
      ReportDataError("[Other].Exception_39", build->Identificator(), build->ResultResource());
    if (build->ConsumeCount() != 0 && !AGoods.Contains(build->ConsumedResource()))
      ReportDataError("[Other].Exception_40", build->Identificator(), build->ConsumedResource());
  }
}
