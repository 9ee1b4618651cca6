#pragma once
// Goods (everything a fraction can hold in stock), upgrades (technologies to buy) and
// receipts (workshop recipes), with the goods order and the loaders of their folders.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioObjects.h"

class TBuildInfo;
class TGameStream;

// One good of the scenario: a resource, recruits, ammunition or any other item.
class TGoodsInfo : public TIndexedObject {
public:
  // The ratings of an ammunition good: attack for a weapon, defence for armour.
  struct TPVX {
    std::int32_t PVM = 0;  // against mutants
    std::int32_t PVP = 0;  // against players
  };

  // Reads block "main" of the good's file.
  TGoodsInfo(std::string AName, std::int32_t AIndex, TGameStream& AReader);

  std::int32_t GetObjectIndex() const override { return FIndex; }
  std::int32_t Index() const { return FIndex; }
  const std::string& Identificator() const { return FIdentificator; }
  const std::string& ImageSource() const { return FImageSource; }
  std::string Title() const;
  std::string Description() const;
  // The description with the ammunition's figures, composed when the good was loaded.
  const std::string& FullDescription() const { return FFullDescription; }
  TGoodsGroup Group() const { return FGroup; }
  const std::string& Category() const { return FCategory; }
  std::int32_t Cost() const { return FCost; }
  std::int32_t SortOrder() const { return FSortOrder; }
  std::int32_t Level() const { return FLevel; }
  std::int32_t PVP() const { return FPVX.PVP; }
  std::int32_t PVM() const { return FPVX.PVM; }
  std::int32_t Range() const { return FRange; }
  std::int32_t Consum() const { return FConsum; }
  std::int32_t AntiRad() const { return FAntiRad; }
  std::int32_t Mass() const { return FMass; }
  // The rating that counts against an enemy whose booty is mutant parts (PVM) or not (PVP).
  std::int32_t GetPVX(bool AIsParts) const { return AIsParts ? FPVX.PVM : FPVX.PVP; }

  // The goods order: group ascending, category descending, "SortOrder" ascending, then the
  // identifier; every comparison of texts folds case and compares code points, so every
  // machine gives the goods the same indexes.
  static std::int32_t Compare(const TGoodsInfo& Left, const TGoodsInfo& Right);
  // The good handed out for unknown identifiers: every field zero or empty.
  static const TGoodsInfo& Empty();

private:
  friend class TGoodsList;
  TGoodsInfo() = default;

  std::int32_t FIndex = 0;
  std::string FIdentificator;
  std::string FImageSource;
  std::int32_t FCost = 0;
  std::int32_t FLevel = 0;
  TPVX FPVX;
  std::int32_t FRange = 0;
  std::int32_t FConsum = 0;
  std::int32_t FAntiRad = 0;
  std::int32_t FMass = 0;
  std::string FFullDescription;
  std::string FCategory;
  TGoodsGroup FGroup = TGoodsGroup::gtUnknown;
  std::int32_t FSortOrder = 0;
};

// The goods order as a comparer object for sorting lists of goods.
struct TGoodsSorter {
  std::int32_t Compare(const TGoodsInfo* Left, const TGoodsInfo* Right) const {
    return TGoodsInfo::Compare(*Left, *Right);
  }
  bool operator()(const TGoodsInfo* Left, const TGoodsInfo* Right) const { return Compare(Left, Right) < 0; }
  static const TGoodsSorter& SortingFunc();
};

// The scenario's goods in the goods order; a good's index is its position.
class TGoodsList : public TScenarioObjects<TGoodsInfo> {
public:
  // Reads the files of ":active:\goods".
  void Load(IScenarioFiles& AFiles);
  // The good of that identifier, or the empty good; never null.
  const TGoodsInfo* GetGoodsByName(std::string_view AName) const;
};

// A technology a fraction can buy.
class TUpgradeInfo {
public:
  // Reads block "main" of the upgrade's file.
  void Load(std::string AName, TGameStream& AStream);

  std::int32_t SortOrder() const { return FSortOrder; }
  bool HasParent() const { return !FParentUpgrade.empty(); }
  const std::string& Identificator() const { return FIdentificator; }
  std::int32_t CostMoney() const { return FCostMoney; }
  std::int32_t CostCommands() const { return FCostCommands; }
  // What the upgrade adds to its group's bonus.
  std::int32_t Bonus() const { return FBonus; }
  // The upgrade that must be owned first, empty for none.
  const std::string& ParentUpgrade() const { return FParentUpgrade; }
  std::string Title() const;
  std::string Description() const;
  // The bonus group whose upgrades the rules sum.
  const std::string& UpgradeGroup() const { return FUpgradeGroup; }
  const std::string& LogoNonActive() const { return FLogoNonActive; }

private:
  std::int32_t FCostMoney = 0;
  std::string FIdentificator;
  std::int32_t FCostCommands = 0;
  std::int32_t FBonus = 0;
  std::string FParentUpgrade;
  std::string FUpgradeGroup;
  std::string FLogoNonActive;
  std::int32_t FSortOrder = 0;
};

// The scenario's upgrades in ascending "SortOrder", equal orders in listing order.
class TUpgradesList : public TScenarioObjects<TUpgradeInfo> {
public:
  // Reads ":active:\upgrades" without the files named in AExcluded (the scenario constant
  // "ExcludedUpgrades").
  void Load(IScenarioFiles& AFiles, std::span<const std::string> AExcluded);
};

// An amount of a good; no good when the amount is 0 or less.
struct TResourceQuantity {
  const TGoodsInfo* FResource = nullptr;
  std::int32_t FQuantity = 0;

  const TGoodsInfo* Resource() const { return FResource; }
  std::int32_t Quantity() const { return FQuantity; }
  // Reads APrefix + "Quantity" (default ADefaultQuantity) and, when above 0, APrefix +
  // "Resource" (required; an unknown good gives the empty good).
  void Load(std::string_view APrefix, std::int32_t ADefaultQuantity, const TGoodsList& AGoods, TGameStream& AReader);
};

// A workshop recipe: two ingredients and required buildings give a product.
class TReceipt : public TIndexedObject {
public:
  std::int32_t GetObjectIndex() const override { return FIndex; }
  const std::array<TResourceQuantity, 2>& UpgradeResources() const { return FUpgradeResources; }
  const TResourceQuantity& ResultResource() const { return FResultResource; }
  const std::vector<const TBuildInfo*>& RequiredBuildings() const { return FRequiredBuildings; }

  // Reads the product ("Result-"), the ingredients ("Upgrade0-", "Upgrade1-") and the list
  // "RequiredBuildings"; false when a required building is unknown (the receipt is dropped).
  bool Load(const TGoodsList& AGoods, const TScenarioObjects<TBuildInfo>& ABuilds, TGameStream& AReader);

private:
  friend class TReceiptsList;
  std::array<TResourceQuantity, 2> FUpgradeResources;
  TResourceQuantity FResultResource;
  std::vector<const TBuildInfo*> FRequiredBuildings;
  std::int32_t FIndex = 0;
};

// The scenario's receipts; a receipt's index is its position among those kept.
class TReceiptsList {
public:
  // The receipts that make one good, in receipt order.
  using TByResult = std::pair<const TGoodsInfo*, std::vector<const TReceipt*>>;

  // Reads ":active:\receipts" (the file names carry no meaning).
  void Load(IScenarioFiles& AFiles, const TGoodsList& AGoods, const TScenarioObjects<TBuildInfo>& ABuilds);

  std::int32_t Count() const { return static_cast<std::int32_t>(FReceipts.size()); }
  // "Argument out of range" outside 0..Count-1.
  const TReceipt* operator[](std::int32_t AIndex) const;
  // Pairs ordered by result good in the goods order. A receipt whose quantities are not whole
  // numbers above 0 (the second ingredient's may be 0: none) is reported and left out when
  // loading, so every receipt kept has a product and a first ingredient.
  const std::vector<TByResult>& ReceiptsByResult() const { return FReceiptsByResult; }

private:
  std::vector<std::unique_ptr<TReceipt>> FReceipts;
  std::vector<TByResult> FReceiptsByResult;
};
