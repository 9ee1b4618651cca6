#pragma once
// The running state of one zone: owner, troops and mutants, buildings, the day of its last
// artefact search, its links to other zones and its position for the owner, with the rule
// operations on it and the armour and weapons a rank may be re-armed with.
//
// Changed only under the lobby's write lock. The owner list and the five handlers run on the
// changing thread; the game points the handlers at itself to announce the changes again.

#include <cstdint>
#include <string_view>
#include <vector>

#include "SharedGame/Bonuses.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ScenarioTypes.h"
#include "core/Containers.h"
#include "core/Observers.h"

class TBuildInfo;
class TFractionData;
class TGameData;
class TGameStream;
class TGoodsInfo;
class TZoneInfo;

class TZoneData : public TIndexedObject {
 public:
  // A handler that takes the zone, called only when assigned.
  using TNotify = TObjectMethod<TZoneData*>;
  // (zone, previous owner)
  using TOwnerList = TObserversListWithParams<TZoneData*, TFractionData*>;

  // Zone number AIndex (1..N) of AGame, with the scenario's static zone of that number.
  TZoneData(TGameData& AGame, std::int32_t AIndex);
  TZoneData(const TZoneData&) = delete;
  TZoneData& operator=(const TZoneData&) = delete;

  std::int32_t GetObjectIndex() const override { return FIndex; }

  // Block "Zona" + number; the owner read last takes the zone over (SetOwner).
  void Load(TGameStream& AStream);
  void Save(TGameStream& AStream) const;

  // --- properties ---
  TGameData& Game() const { return *FGame; }
  std::int32_t ZoneIndex() const { return FIndex; }
  const TZoneInfo& ZoneInfo() const { return *FZoneInfo; }
  TFractionData* Owner() const { return FOwner; }
  const TRecruits& Troops() const { return FTroops; }
  const TRecruits& Mutants() const { return FMutants; }
  std::int32_t ActiveMutantsPercent() const { return FActiveMutantsPercent; }
  std::int32_t LastArtifactSearch() const { return FLastArtifactSearch; }
  // The earliest day of a last search that a save may hold: a million days before the first.
  static constexpr std::int32_t kLongAgoSearchDay = -1000000;
  std::int32_t NeedUnitsForBlockUpActiveMutants() const { return FNeedUnitsForBlockUpActiveMutants; }
  std::int32_t BuildsCount() const { return FBuilds.Count(); }
  // "Argument out of range" outside the list.
  const TBuildInfo* Build(std::int32_t AIndex) const { return FBuilds[AIndex]; }
  bool HasBuilding(const TBuildInfo* ABuilding) const { return FBuilds.Contains(ABuilding); }
  TZonePosition Position() const { return FPosition; }
  const std::vector<TZoneData*>& IncomingZones() const { return FIncomingZones; }
  const std::vector<TZoneData*>& OutgoingZones() const { return FOutgoingZones; }
  TOwnerList& OnOwnerChanged() { return FOnOwnerChanged; }
  void SetOnLastArtifactSearchChanged(TNotify AValue) { FOnLastArtifactSearchChanged = AValue; }
  void SetOnActiveMutantsPercentChanged(TNotify AValue) { FOnActiveMutantsPercentChanged = AValue; }
  void SetOnMutantsCountChanged(TNotify AValue) { FOnMutantsCountChanged = AValue; }
  void SetOnTroopsCountChanged(TNotify AValue) { FOnTroopsCountChanged = AValue; }
  void SetOnBuildingsCountChanged(TNotify AValue) { FOnBuildingsCountChanged = AValue; }

  // --- buildings ---
  // EGameDataException (Exception_13) when the zone has it already.
  void MakeBuild(const TBuildInfo* ABuild);
  // EGameDataException (Exception_14) when the zone does not have it.
  void DestroyBuild(const TBuildInfo* ABuild);
  std::int32_t GetBuildBonusForSearchArts() const;
  std::int32_t GetBuildBonusBootyCash() const;
  std::int32_t GetBuildBonusBootyParts() const;
  std::int32_t GetBuildBonusCommands() const;
  std::int32_t GetBuildBonusRecruit(TTypeRecruit ARank) const;
  // The attackers' bonuses when AIsAttack, else the defenders'.
  TBattleBonuses GetBuildBonusesFor(bool AIsAttack) const;
  // Buildings, owner and terrain.
  std::int32_t GetAllBonusForSearchArts() const;
  // The zone's defence against spies: owner, terrain and buildings.
  std::int32_t GetBonusForEnemySpy() const;
  // The recruits the zone yields per rank: its own and its buildings'.
  TRecruits GetRecruits() const;

  // --- troops and mutants ---
  std::int32_t GetTroopsCount() const;
  std::int32_t GetMutantsCount() const;
  // Troops of each rank times rank index + 1.
  std::int32_t GetTroopsRating() const;
  void SetTroops(const TRecruits& AValue);
  void SetMutants(const TRecruits& AValue);
  // A result below 0 becomes 0.
  void UpdateTroops(TTypeRecruit ARank, std::int32_t ADelta);
  // Clamped to 0..100; notifies on a change.
  void SetActiveMutantsPercent(std::int32_t Value);
  void UpdateActiveMutantsPercent(std::int32_t ADelta);
  void SetLastArtifactSearch(std::int32_t Value);

  // --- owner, links and position ---
  void SetOwner(TFractionData* Value);
  // By fraction identifier; EGameDataException (Exception_48) when unknown.
  void SetOwner(std::string_view AFraction);
  // Builds the links once every zone of AGame exists.
  void LoadFinally(TGameData& AGame);
  // Without notification; the owner recomputes positions.
  void SetPosition(TZonePosition APosition) { FPosition = APosition; }
  bool CanBeMainBase() const;
  bool IsEnabledArmyMove() const;
  bool IsEnabledAttackingFrom() const;
  bool IsEnabledAutoSearch() const;
  bool IsEnabledBuilding() const;
  bool IsEnabledManualSearch() const;
  bool IsEnabledRecruting() const;
  // Whether AFraction sees the zone under the fog of war.
  bool IsVisibleFor(const TFractionData& AFraction) const;

 private:
  template <class TField>
  std::int32_t SumBuildings(TField AField) const;
  void Call(const TNotify& AHandler) {
    if (AHandler) AHandler(this);
  }

  TGameData* FGame;
  std::int32_t FIndex;
  TFractionData* FOwner = nullptr;
  TRecruits FMutants{};
  TRecruits FTroops{};
  std::int32_t FActiveMutantsPercent = 0;
  std::int32_t FLastArtifactSearch = 0;
  std::int32_t FNeedUnitsForBlockUpActiveMutants = 0;
  TListRecord<const TBuildInfo*> FBuilds{4};
  std::vector<TZoneData*> FIncomingZones;
  std::vector<TZoneData*> FOutgoingZones;
  TOwnerList FOnOwnerChanged;
  const TZoneInfo* FZoneInfo;
  TZonePosition FPosition = TZonePosition::zpEnemyEnclave;
  TNotify FOnLastArtifactSearchChanged;
  TNotify FOnActiveMutantsPercentChanged;
  TNotify FOnMutantsCountChanged;
  TNotify FOnTroopsCountChanged;
  TNotify FOnBuildingsCountChanged;
};

// The armour and weapons a rank of a fraction may be re-armed with; the first entry of each
// is the rank's own.
struct TArmorDataForUnit {
  TListRecord<const TGoodsInfo*> Armors;
  TListRecord<const TGoodsInfo*> Weapons;

  // For rank UnitIndex of the running game's fraction of index Fraction.
  TArmorDataForUnit(TTypeRecruit UnitIndex, std::int32_t Fraction);
};
