/*
 * Builds a scenario's goods, upgrades and receipts from their ini files and puts them in order.
 * Each list loader walks a sorted folder listing and fills an object for each file it keeps; goods
 * are then sorted and renumbered, upgrades sorted, and receipts grouped by the good they make.
 * Receipts turn names into pointers to goods and buildings, so those lists must be loaded first
 * and outlive the receipts. An unknown good becomes the shared empty good, while an unknown
 * building drops the receipt.
 */
#include "SharedGame/GoodsInfo.h"

#include <algorithm>
#include <utility>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/GameTexts.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

namespace {

// The "Type" names of goods; gtUnknown has none, so any other text gives it.
constexpr TEnumArray<TGoodsGroup, std::string_view> kGroupNames{{"", "System", "Resource", "Ammunition", "Other"}};

// Brings a text comparison's result, whatever its size, down to -1, 0 or 1.
std::int32_t Sign(int AValue) { return AValue < 0 ? -1 : (AValue > 0 ? 1 : 0); }

// Compares without subtracting, which could overflow for sort orders as far apart as -2000000000
// and 2000000000.
template <class T>
std::int32_t CompareValues(T ALeft, T ARight) {
  return ALeft < ARight ? -1 : (ARight < ALeft ? 1 : 0);
}

bool IsWeapon(std::string_view ACategory) { return SameText(ACategory, "Weapon"); }
bool IsArmor(std::string_view ACategory) { return SameText(ACategory, "Armor"); }

}  // namespace

TGoodsInfo::TGoodsInfo(std::string AName, std::int32_t AIndex, TGameStream& AReader)
    : FIndex(AIndex), FIdentificator(std::move(AName)) {
  {
    const TStreamBlock block(AReader, "main");
    FImageSource = DataPath(AReader, "Img", AReader.ReadStr("Img"));
    FCategory = AReader.ReadStr("Category");
    FSortOrder = AReader.ReadInt("SortOrder", 0);
    TryEnumByName(kGroupNames, AReader.ReadStr("Type"), FGroup);
    FCost = AReader.ReadInt("Cost");
    // Other groups skip these keys and keep zero ratings. The category then decides which two
    // further figures are read, so a weapon's AntiRad and Mass stay 0, as do an armour's Range and
    // Consum.
    if (FGroup == TGoodsGroup::gtAmmunition) {
      FLevel = AReader.ReadInt("Level");
      FPVX.PVP = AReader.ReadInt("PVP");
      FPVX.PVM = AReader.ReadInt("PVM");
      if (IsWeapon(FCategory)) {
        FRange = AReader.ReadInt("Range");
        FConsum = AReader.ReadInt("Consum");
      } else if (IsArmor(FCategory)) {
        FAntiRad = AReader.ReadInt("AntiRad");
        FMass = AReader.ReadInt("Mass");
      }
    }
  }
  if (FGroup != TGoodsGroup::gtAmmunition) {
    FFullDescription = Description();
    return;
  }
  std::string figures;
  if (IsWeapon(FCategory)) {
    const TFormatArg args[] = {FPVX.PVP, FPVX.PVM, FRange, FConsum};
    figures = KeyText("[Common_Strings].WeaponDescriptionShort", args);
  } else if (IsArmor(FCategory)) {
    const TFormatArg args[] = {FPVX.PVP, FPVX.PVM, FAntiRad, FMass};
    figures = KeyText("[Common_Strings].UniformDescriptionShort", args);
  } else {
    // Ammunition of any other category leaves here with an empty full description.
    return;
  }
  FFullDescription = Description();
  if (!figures.empty()) {
    // The separator goes in only between two non-empty parts, so figures without a description
    // don't start with a line break.
    if (!FFullDescription.empty()) FFullDescription += '\r';
    FFullDescription += figures;
  }
}

std::string TGoodsInfo::Title() const { return GameText("[Goods." + FIdentificator + "].Name"); }

std::string TGoodsInfo::Description() const { return GameText("[Goods." + FIdentificator + "].Desc"); }

std::int32_t TGoodsInfo::Compare(const TGoodsInfo& Left, const TGoodsInfo& Right) {
  if (const std::int32_t c = CompareValues(Ord(Left.FGroup), Ord(Right.FGroup))) return c;
  // The swapped sides make categories descend: with "Weapon" on the left and "Armor" on the right,
  // "Armor" is compared with "Weapon", giving -1, so the weapon comes first.
  if (const std::int32_t c = Sign(CompareText(Right.FCategory, Left.FCategory))) return c;
  if (const std::int32_t c = CompareValues(Left.FSortOrder, Right.FSortOrder)) return c;
  return Sign(CompareText(Left.FIdentificator, Right.FIdentificator));
}

// Every call returns the same object, so its address identifies it. Its index doesn't: it is 0,
// like that of the first good in the list.
const TGoodsInfo& TGoodsInfo::Empty() {
  static const TGoodsInfo empty;
  return empty;
}

const TGoodsSorter& TGoodsSorter::SortingFunc() {
  static const TGoodsSorter sorter;
  return sorter;
}

void TGoodsList::Load(IScenarioFiles& AFiles) {
  std::int32_t position = 0;
  for (const std::string& name : ListObjectsSorted(AFiles, ":active:\\goods")) {
    const auto reader = AFiles.OpenIni(":active:\\goods\\" + name + ".ini");
    // The listing position is only a provisional index, as the order depends on fields read from
    // the files.
    Add(name, std::make_unique<TGoodsInfo>(name, position++, *reader));
  }
  StableSort([](const TGoodsInfo* A, const TGoodsInfo* B) { return TGoodsInfo::Compare(*A, *B) < 0; });
  // Renumbering must follow the sort, or an index would no longer lead back to its good.
  for (std::int32_t i = 0; i < Count(); ++i) (*this)[i]->FIndex = i;
}

const TGoodsInfo* TGoodsList::GetGoodsByName(std::string_view AName) const {
  const TGoodsInfo* good = Find(AName);
  return good ? good : &TGoodsInfo::Empty();
}

// ---------------------------------------------------------------------------------------
void TUpgradeInfo::Load(std::string AName, TGameStream& AStream) {
  FIdentificator = std::move(AName);
  const TStreamBlock block(AStream, "main");
  FUpgradeGroup = AStream.ReadStr("Type");
  FLogoNonActive = DataPath(AStream, "Logo-NonActive", AStream.ReadStr("Logo-NonActive"));
  FParentUpgrade = AStream.ReadStrWithDefault("Need", "");
  FCostMoney = AStream.ReadInt("Cost_Money");
  FCostCommands = AStream.ReadInt("Cost_Comands");
  FBonus = AStream.ReadInt("Bonus");
  FSortOrder = AStream.ReadInt("SortOrder", 0);
}

std::string TUpgradeInfo::Title() const { return GameText("[Upgrades." + FIdentificator + "].Name"); }

std::string TUpgradeInfo::Description() const { return GameText("[Upgrades." + FIdentificator + "].Desc"); }

void TUpgradesList::Load(IScenarioFiles& AFiles, std::span<const std::string> AExcluded) {
  for (const std::string& name : ListObjectsSorted(AFiles, ":active:\\upgrades")) {
    // Excluded names match regardless of case and are skipped before their files are opened.
    if (std::ranges::any_of(AExcluded, [&](const std::string& AName) { return SameText(AName, name); })) continue;
    auto upgrade = std::make_unique<TUpgradeInfo>();
    upgrade->Load(name, *AFiles.OpenIni(":active:\\upgrades\\" + name + ".ini"));
    Add(name, std::move(upgrade));
  }
  // Stability matters here: equal sort orders fall back on the listing order, with no further key
  // to decide.
  StableSort([](const TUpgradeInfo* A, const TUpgradeInfo* B) { return A->SortOrder() < B->SortOrder(); });
}

// ---------------------------------------------------------------------------------------
void TResourceQuantity::Load(std::string_view APrefix, std::int32_t ADefaultQuantity, const TGoodsList& AGoods,
                             TGameStream& AReader) {
  const std::string prefix(APrefix);
  FQuantity = AReader.ReadInt(prefix + "Quantity", ADefaultQuantity);
  // At 0 or less the "Resource" key isn't read at all and the pointer is null, which differs from
  // the empty good given for an unknown name.
  FResource = FQuantity > 0 ? AGoods.GetGoodsByName(AReader.ReadStr(prefix + "Resource")) : nullptr;
}

// Stops at the first unknown building and leaves the object half filled, so the caller must
// discard it on false.
bool TReceipt::Load(const TGoodsList& AGoods, const TScenarioObjects<TBuildInfo>& ABuilds, TGameStream& AReader) {
  FResultResource.Load("Result-", 1, AGoods, AReader);
  for (std::size_t i = 0; i < FUpgradeResources.size(); ++i)
    FUpgradeResources[i].Load("Upgrade" + IntToStr(static_cast<std::int64_t>(i)) + "-", 1, AGoods, AReader);
  FRequiredBuildings.clear();
  for (const std::string& name : AReader.ReadStrArray("RequiredBuildings")) {
    const TBuildInfo* build = ABuilds.Find(name);
    if (!build) return false;
    FRequiredBuildings.push_back(build);
  }
  return true;
}

const TReceipt* TReceiptsList::operator[](std::int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EArgumentOutOfRangeException();
  return FReceipts[static_cast<std::size_t>(AIndex)].get();
}

namespace {

// A quantity of a receipt that is given must be a whole number above 0, the second ingredient's
// 0 too (a receipt of one ingredient); otherwise the receipt is reported (the first such key)
// and left out.
bool ReceiptQuantitiesFit(TGameStream& AReader, const std::string& APath) {
  const std::pair<const char*, std::int32_t> keys[] = {
      {"Result-Quantity", 1}, {"Upgrade0-Quantity", 1}, {"Upgrade1-Quantity", 0}};
  for (const auto& [key, least] : keys) {
    // An absent quantity passes, because loading the receipt then takes the default of 1.
    if (!AReader.HasValue(key)) continue;
    // Read as text so that a value such as "2x" can be rejected and reported as written.
    const std::string text = AReader.ReadStrWithDefault(key, "");
    std::int32_t quantity = 0;
    if (TryStrToInt(text, quantity) && quantity >= least) continue;
    ReportBadValue(APath, "main", key, text);
    return false;
  }
  return true;
}

}  // namespace

// Works in two passes: the first keeps the valid receipts, the second groups them by product. Both
// lists are only appended to, so it expects a newly made object.
void TReceiptsList::Load(IScenarioFiles& AFiles, const TGoodsList& AGoods, const TScenarioObjects<TBuildInfo>& ABuilds) {
  for (const std::string& name : ListObjectsSorted(AFiles, ":active:\\receipts")) {
    const std::string path = ":active:\\receipts\\" + name + ".ini";
    const auto reader = AFiles.OpenIni(path);
    const TStreamBlock block(*reader, "main");
    if (!ReceiptQuantitiesFit(*reader, path)) continue;
    auto receipt = std::make_unique<TReceipt>();
    if (!receipt->Load(AGoods, ABuilds, *reader)) continue;
    // Taken before the push, the count equals the receipt's position. If the second of three files
    // is dropped, the others get 0 and 1, without a gap.
    receipt->FIndex = Count();
    FReceipts.push_back(std::move(receipt));
  }
  for (const auto& receipt : FReceipts) {
    const TGoodsInfo* result = receipt->FResultResource.Resource();
    if (!result) continue;
    // Binary search for the product's place; it works because each insertion below keeps the pairs
    // in goods order.
    const auto at = std::ranges::lower_bound(FReceiptsByResult, *result, [](const TGoodsInfo& A, const TGoodsInfo& B) {
      return TGoodsInfo::Compare(A, B) < 0;
    }, [](const TByResult& APair) -> const TGoodsInfo& { return *APair.first; });
    // Receipts arrive in index order, so appending keeps each group in that order. A new product
    // is inserted where the search ended.
    if (at != FReceiptsByResult.end() && at->first == result)
      at->second.push_back(receipt.get());
    else
      FReceiptsByResult.insert(at, TByResult{result, {receipt.get()}});
  }
}
