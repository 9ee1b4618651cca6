#pragma once
// AI profiles: how a computer fraction buys units, builds, trades, conducts diplomacy and
// in which order it takes the steps of its turn. Each is a section of ":active:\AI.ini".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ScenarioTypes.h"

class TBuildInfo;
class TGameStream;
class TGoodsInfo;
class TGoodsList;
class TUpgradeInfo;

// What an AI profile reads besides its own section.
struct TAIProfileSources {
  const TGoodsList& Goods;
  const TScenarioObjects<TBuildInfo>& Builds;
  const TScenarioObjects<TUpgradeInfo>& Upgrades;
};

// How units are bought for one purpose.
struct TBuyUnitsInfo {
  std::vector<TTypeRecruit> Priority;  // ranks in the order to buy
  float MotivationModificator = 1.0F;  // above 0

  // Reads AName + "MotivationModificator" (default 1; not above 0 raises
  // EGameDataException with Exception_43) and AName + "-Priority" (rank numbers 1 to 4; any
  // other entry is reported and left out).
  void Load(std::string_view AName, TGameStream& AReader);
};

struct TBuyInfo {
  const TGoodsInfo* Resource = nullptr;
  float CountModificator = 0;
};

struct TAIEconomic {
  bool CanSearchArts = true;
  bool CanSellGoodsIfUnitDoNotUseIt = true;
  bool CanBuyResources = false;
  bool CanBuyGoodsIfUnitUseIt = true;
  std::vector<const TGoodsInfo*> TargetSellResources;
  std::vector<TBuyInfo> TargetBuyResource;  // empty unless CanBuyResources

  void Load(const TGoodsList& AGoods, TGameStream& AReader);
};

struct TAIDiplomacy {
  std::int32_t CanEveryStep = 1;  // at least 1
  bool CanDeaclareMoreOneWar = false;
  bool DeclareWarIfNoBorder = false;
  bool BreakAllianceIfNoBorder = false;
  float ModificatorWithBorderForWar = 0;
  float ModificatorWithoutBorderForWar = 0;
  float ModificatorWithBorderForNeutral = 0;
  float ModificatorWithoutBorderForNeutral = 0;
  float ModificatorWithBorderForAlliance = 0;
  float ModificatorWithoutBorderForAlliance = 0;
  float ModificatorWithBorderForBrokenAlliance = 0;
  float ModificatorWithoutBorderForBrokenAlliance = 0;
  bool MoneyCanOrder = false;
  std::int32_t MoneyBalanceForOrder = 0;
  std::int32_t MoneyPercentForOrder = 0;  // 0..100: a value outside is reported and clamped
  bool MoneyCanGive = false;
  std::int32_t MoneyBalanceForGive = 0;

  void Load(TGameStream& AReader);
};

struct TAIAttack {
  TBuyUnitsInfo BuyUnits;
  bool CanAtackAnyWay = false;
  bool UseConquest = false;

  void Load(TGameStream& AReader);
};

struct TAIAdvisor {
  bool CanChange = false;
  std::string TargetName;  // advisor identifier, read only when CanChange

  void Load(TGameStream& AReader);
};

// The AI's handling of the psy installation or the mixer.
struct TAIBrainControl {
  bool CanChange = false;  // may switch the installation
  bool NeedOn = false;     // the status it wants

  void Load(std::string_view APrefix, TGameStream& AReader);
};

struct TAIBuilding {
  std::vector<const TBuildInfo*> MainBaseBuildings;
  std::vector<const TBuildInfo*> BorderBuildings;
  std::vector<const TBuildInfo*> WithoutBorderBuildings;
  std::int32_t MaxBuildingCount = 1;

  void Load(const TScenarioObjects<TBuildInfo>& ABuilds, TGameStream& AReader);
  // The buildings named by the list key Param; unknown names are reported (Exception_66)
  // and skipped.
  static std::vector<const TBuildInfo*> LoadBuildingList(std::string_view Param,
                                                         const TScenarioObjects<TBuildInfo>& ABuilds,
                                                         TGameStream& AReader);
};

// Goods the AI's cheat step adds on every day that is a multiple of CanEveryStepUseCheat.
struct TAICheat {
  std::int32_t CanEveryStepUseCheat = 1;  // at least 1
  std::vector<std::string> Resources;      // good identifiers
  std::vector<std::int32_t> ResourcesCount;

  void Load(TGameStream& AReader);
};

class TFractionAIInfo {
public:
  explicit TFractionAIInfo(std::string AAIName) : FAIName(std::move(AAIName)) {}

  // Reads the section of the profile's name.
  void Load(const TAIProfileSources& ASources, TGameStream& AReader);

  const std::string& Name() const { return FAIName; }
  const TBuyUnitsInfo& Garrison() const { return FGarrison; }
  const TBuyUnitsInfo& BorderGuardForEnemy() const { return FBorderGuardForEnemy; }
  const TBuyUnitsInfo& BorderGuardForNeutral() const { return FBorderGuardForNeutral; }
  const TBuyUnitsInfo& BorderGuardForAllies() const { return FBorderGuardForAllies; }
  const TBuyUnitsInfo& BaseGuardBehind() const { return FBaseGuardBehind; }
  const TBuyUnitsInfo& BaseGuardFrontEnemy() const { return FBaseGuardFrontEnemy; }
  const TBuyUnitsInfo& BaseGuardFrontNeutral() const { return FBaseGuardFrontNeutral; }
  const TBuyUnitsInfo& BaseGuardFrontAllies() const { return FBaseGuardFrontAllies; }
  const std::vector<TAIBlock>& AIBlocks() const { return FAIBlocks; }
  std::int32_t ClearMutantsLimitActive() const { return FClearMutantsLimitActive; }
  bool ClearMutantsAtackAnyWay() const { return FClearMutantsAtackAnyWay; }
  const TAIEconomic& Economic() const { return FEconomic; }
  const TAIDiplomacy& Diplomacy() const { return FDiplomacy; }
  const TAIAttack& Attack() const { return FAttack; }
  const TAIAdvisor& Advisor() const { return FAdvisor; }
  const TAIBrainControl& Psy() const { return FPsy; }
  const TAIBrainControl& Mixer() const { return FMixer; }
  bool UpgradesLockPass() const { return FUpgradesLockPass; }
  // Upgrade identifiers to buy, in order; unknown ones were reported and kept.
  const std::vector<std::string>& Upgrades() const { return FUpgrades; }
  std::int32_t MainBaseDeepLimit() const { return FMainBaseDeepLimit; }
  const TAIBuilding& Building() const { return FBuilding; }
  const TAICheat& Cheat() const { return FCheat; }

private:
  std::string FAIName;
  TBuyUnitsInfo FGarrison;
  TBuyUnitsInfo FBorderGuardForEnemy;
  TBuyUnitsInfo FBorderGuardForNeutral;
  TBuyUnitsInfo FBorderGuardForAllies;
  TBuyUnitsInfo FBaseGuardBehind;
  TBuyUnitsInfo FBaseGuardFrontEnemy;
  TBuyUnitsInfo FBaseGuardFrontNeutral;
  TBuyUnitsInfo FBaseGuardFrontAllies;
  std::vector<TAIBlock> FAIBlocks;
  std::int32_t FClearMutantsLimitActive = 0;
  bool FClearMutantsAtackAnyWay = false;
  TAIEconomic FEconomic;
  TAIDiplomacy FDiplomacy;
  TAIAttack FAttack;
  TAIAdvisor FAdvisor;
  TAIBrainControl FPsy;
  TAIBrainControl FMixer;
  TAIBuilding FBuilding;
  bool FUpgradesLockPass = false;
  std::vector<std::string> FUpgrades;
  std::int32_t FMainBaseDeepLimit = 0;
  TAICheat FCheat;
};

// The profiles of ":active:\AI.ini" by name; the first section of a name wins.
class TFractionAIInfoList : public TScenarioObjects<TFractionAIInfo> {
public:
  void Load(IScenarioFiles& AFiles, const TAIProfileSources& ASources);
};

// Block names of AI profiles, in TAIBlock order.
extern const TEnumArray<TAIBlock, std::string_view> AIBlockNames;

