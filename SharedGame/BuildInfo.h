#pragma once
// Buildings that fractions raise in their zones: costs, prerequisites, bonuses and what a
// workshop or production building does.

#include <cstdint>
#include <span>
#include <string>

#include "SharedGame/Bonuses.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ScenarioTypes.h"

class TGameStream;
class TGoodsList;

class TBuildInfo : public TUniqueNamedObject {
public:
  // Reads block "main" of the building's file.
  TBuildInfo(std::string AName, TGameStream& AReader);

  const std::string& GetIdentificator() const override { return FIdentificator; }
  bool CanBeDestroyed() const { return FCanBeDestroyed; }
  const TBonusesList& FullBonuses() const { return FBonuses; }
  std::string Title() const;
  std::string Description() const;
  // A building that must stand in the zone first, empty for none.
  const std::string& NeededBuild() const { return FNeededBuild; }
  // An upgrade the fraction must own, empty for none.
  const std::string& NeededUpgrade() const { return FNeededUpgrade; }
  std::int32_t CostMoney() const { return FCostMoney; }
  std::int32_t CostCommands() const { return FCostCommands; }
  std::int32_t CostCustom() const { return FCostCustom; }
  // The good of the custom cost, or the text "False" for none.
  const std::string& CustomResource() const { return FCustomResource; }
  const std::string& LogoNonActive() const { return FLogoNonActive; }
  TBuildBonus BuildBonus() const { return FBuildBonus; }
  std::int32_t SortOrder() const { return FSortOrder; }
  // What a production building consumes and produces per round (good identifiers).
  const std::string& ConsumedResource() const { return FConsumedResource; }
  std::int32_t ConsumeCount() const { return FConsumeCount; }
  const std::string& ResultResource() const { return FResultResource; }
  std::int32_t ResultCount() const { return FResultCount; }
  // A custom cost above 0 of a good other than "False" (compared with regard to case).
  bool IsNeedCustomResource() const { return FCostCustom > 0 && FCustomResource != "False"; }

private:
  TBonusesList FBonuses;
  std::int32_t FSortOrder = 0;
  std::string FIdentificator;
  std::string FLogoNonActive;
  std::string FNeededBuild;
  std::int32_t FCostCustom = 0;
  std::string FNeededUpgrade;
  std::int32_t FCostCommands = 0;
  std::int32_t FCostMoney = 0;
  std::string FCustomResource;
  TBuildBonus FBuildBonus = TBuildBonus::bbNone;
  bool FCanBeDestroyed = true;
  std::string FConsumedResource;
  std::int32_t FConsumeCount = 0;
  std::string FResultResource;
  std::int32_t FResultCount = 0;
};

// The scenario's buildings in ascending "SortOrder", equal orders in listing order.
class TBuildsList : public TScenarioObjects<TBuildInfo> {
public:
  // Reads ":active:\buildings" without the files named in AExcluded (the scenario constant
  // "ExcludedBuildings"), then reports production buildings whose goods are unknown
  // (Exception_39, Exception_40).
  void Load(IScenarioFiles& AFiles, std::span<const std::string> AExcluded, const TGoodsList& AGoods);
};
