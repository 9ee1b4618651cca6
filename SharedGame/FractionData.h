#pragma once
// The running state of one fraction: what it holds, owns and believes, its people and
// rules, the limits they give, which actions its zones allow, and the lists that announce
// each change on the changing thread. The rule operations on it stand in groups of their
// own: stock, limits, bonus sums, costs, losses, diplomacy and texts (FractionRules.cpp);
// zones, positions and ideology shares (FractionZones.cpp).
//
// Changed only under the lobby's write lock; read under its read lock or on the main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/Bonuses.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ScenarioTypes.h"
#include "SharedGame/OrderedTextDictionary.h"
#include "core/Containers.h"
#include "core/Observers.h"

class TAdvisorInfo;
class TBuildInfo;
class TFractionAIInfo;
class TFractionData;
class TFractionInfo;
class TGameData;
class TGameStream;
class TIdeologyInfo;
class TLeaderInfo;
class TRuleInfo;
class TZoneData;

// A fraction's unit of one rank.
struct TUnitTemplate {
  std::string Weapon;  // good identifier, lower case
  std::string Armor;   // good identifier, lower case
  std::string Image;   // lower case
  std::string Identificator;
  std::string Title;

  bool operator==(const TUnitTemplate&) const = default;
};

// What a fraction knows for its decisions; the AI's state derives from it.
class TFractionKnownData {
 public:
  explicit TFractionKnownData(TFractionData* AFraction) : FFraction(AFraction) {}
  virtual ~TFractionKnownData() = default;
  TFractionKnownData(const TFractionKnownData&) = delete;
  TFractionKnownData& operator=(const TFractionKnownData&) = delete;

  // The AI profile for the fraction's current ideology.
  virtual void SetAIInfo(const TFractionAIInfo* AValue) { FAIInfo = AValue; }
  TFractionData* Fraction() const { return FFraction; }
  const TFractionAIInfo* AI() const { return FAIInfo; }

 private:
  const TFractionAIInfo* FAIInfo = nullptr;
  TFractionData* FFraction;
};

// Goods with counts, keyed by identifier without regard to case, in the order first added.
using TStockDictionary = TOrderedTextDictionary<std::int32_t>;

class TFractionData : public TUniqueNamedObject {
 public:
  // Whether an action is allowed in zones of each position.
  using TActionTable = TEnumArray<TZonePosition, bool>;
  using TResourceList = TObserversListWithParams<TFractionData*, TFractionResources>;
  using TLimitList = TObserversListWithParams<TFractionData*, TFractionLimitedResources>;
  using TStorageList = TObserversListWithParams<TFractionData*, const std::string&>;
  using TFractionList = TObserversListWithParams<TFractionData*>;
  using TFractionPairList = TObserversListWithParams<TFractionData*, TFractionData*>;

  // The state of the scenario's fraction AInfo in AGame; empty until Load.
  TFractionData(TGameData& AGame, const TFractionInfo& AInfo);
  ~TFractionData() override;
  TFractionData(const TFractionData&) = delete;
  TFractionData& operator=(const TFractionData&) = delete;

  const std::string& GetIdentificator() const override;

  // --- loading and saving (the game's load and save call these in their order) ---
  void Load(TGameStream& AStream);
  void Save(TGameStream& AStream) const;
  // Block "MainZoneFraction".
  void SaveFinal(TGameStream& AStream) const;
  // The main zone, the limit bonuses of ideology, advisor, leader and rules, the action
  // tables. A rule branch outside 1..5 raises EGameDataException (Exception_47).
  void LoadFinal(TGameStream& AStream);

  // --- properties ---
  TGameData& Game() const { return *FGame; }
  const TFractionInfo& Info() const { return *FInfo; }
  // The index of the fraction in the scenario and the game.
  std::int32_t FractionIndex() const;
  const std::string& Identificator() const { return GetIdentificator(); }
  TZoneData* MainZone() const { return FMainZone; }
  const TIdeologyInfo* Ideology() const { return FIdeology; }
  const TAdvisorInfo* Advisor() const { return FAdvisor; }
  const TLeaderInfo* Leader() const { return FLeader; }
  // A limit as the rules see it: the sum of the base and every bonus, never below 0.
  std::int32_t LimitResources(TFractionLimitedResources AIndex) const;
  // The sum itself, which bonuses may have taken below 0.
  std::int32_t LimitResourcesSum(TFractionLimitedResources AIndex) const { return FLimitResources[AIndex]; }
  std::int32_t CommandsLimit() const { return LimitResources(TFractionLimitedResources::flrCommands); }
  std::int32_t NoviceLimit() const { return LimitResources(TFractionLimitedResources::flrNovice); }
  std::int32_t SkilledLimit() const { return LimitResources(TFractionLimitedResources::flrSkilled); }
  std::int32_t VeteranLimit() const { return LimitResources(TFractionLimitedResources::flrVeteran); }
  std::int32_t MasterLimit() const { return LimitResources(TFractionLimitedResources::flrMaster); }
  // Stores the sum and notifies OnLimitResourceChanged, also when it did not change.
  void SetLimitResources(TFractionLimitedResources AIndex, std::int32_t AValue);
  TUnitTemplate& UnitTemplates(TTypeRecruit ARank) { return FUnitTemplates[ARank]; }
  const TUnitTemplate& UnitTemplates(TTypeRecruit ARank) const { return FUnitTemplates[ARank]; }
  // The owned zones by zone number, so a loaded game walks them as the game that was saved
  // (the save keeps no order of acquisition); "Argument out of range" outside them.
  TZoneData* Zone(std::int32_t AIndex) const { return FZones[AIndex]; }
  std::int32_t ZonesCount() const { return FZones.Count(); }
  const TListRecord<TZoneData*>& Zones() const { return FZones; }
  // The chosen branch of rule level 1..4; ERangeError for another level.
  std::int32_t Rules(std::int32_t ALevel) const;
  const std::array<std::int32_t, 4>& RuleBranches() const { return FRules; }
  TFractionKnownData* KnownData() const { return FKnownData.get(); }
  // Stores AValue and gives it the AI profile of the current ideology.
  void SetKnownData(std::unique_ptr<TFractionKnownData> AValue);
  bool IsAlive() const { return FIsAlive; }
  std::int32_t WorkShopCount() const { return FWorkShopCount; }
  std::int32_t ProcessedItemCount() const { return FProcessedItemCount; }
  void SetProcessedItemCount(std::int32_t AValue) { FProcessedItemCount = AValue; }
  // Owned upgrade identifiers, lower case, each once.
  const TListRecord<std::string>& Upgrades() const { return FUpgrades; }
  const TStockDictionary& Stock() const { return FStock; }
  const TOrderedTextDictionary<std::int32_t>& IdeologyPercents() const { return FIdeologyPercent; }
  // The fraction's own trader: its identifier, "-" and its ideology's.
  std::string GroupTrader() const;
  bool IsEnabledArmyMove(TZonePosition APosition) const { return FIsEnabledArmyMove[APosition]; }
  bool IsEnabledAttackingFrom(TZonePosition APosition) const { return FIsEnabledAttackingFrom[APosition]; }
  bool IsEnabledAutoSearch(TZonePosition APosition) const { return FIsEnabledAutoSearch[APosition]; }
  bool IsEnabledBuilding(TZonePosition APosition) const { return FIsEnabledBuilding[APosition]; }
  bool IsEnabledManualSearch(TZonePosition APosition) const { return FIsEnabledManualSearch[APosition]; }
  bool IsEnabledRecruting(TZonePosition APosition) const { return FIsEnabledRecruting[APosition]; }

  TResourceList& OnResorceChanged() { return FOnResorceChanged; }
  TLimitList& OnLimitResourceChanged() { return FOnLimitResorceChanged; }
  TStorageList& OnStorageChanged() { return FOnStorageChanged; }
  TFractionList& OnIdeologyChanged() { return FOnIdeologyChanged; }
  TFractionPairList& OnDiplomaticStatusChanged() { return FOnDiplomaticStatusChanged; }
  TFractionList& OnEnclaveChanged() { return FOnEnclaveChanged; }

  // --- stock and resources ---
  // The count of a good, 0 when the fraction has none.
  std::int32_t GetStock(std::string_view AStock) const;
  bool HasStock(std::string_view AStock, std::int32_t ACount) const;
  // Returns the new count; a negative ACount is a developer error.
  std::int32_t AddStock(std::string_view AStock, std::int32_t ACount);
  // False, changing nothing, when the fraction holds less than ACount.
  bool TakeStock(std::string_view AStock, std::int32_t ACount);
  std::int32_t GetResources(TFractionResources AIndex) const;
  // Stores max(Value, 0) and notifies OnResorceChanged, also when unchanged.
  void SetResources(TFractionResources AIndex, std::int32_t Value);
  // Value, except that a rise above both the present amount and the limit stops at the limit
  // (or leaves an amount already at or above it).
  void SetResourcesWithLimit(TFractionResources AIndex, TFractionLimitedResources ALimit, std::int32_t Value);
  // Recruits of all four ranks waiting in stock.
  std::int32_t GetAllRecruitsCount() const;

  // --- upgrades, limits and the bonus sources ---
  // Adds the upgrade once (lower case) with its limit bonus; unknown names raise.
  void AddUpgrade(std::string_view AName);
  bool HasUpgrade(std::string_view AName) const;
  // The sum of Bonus over the owned upgrades of the group.
  std::int32_t GetSummaBonusOfUpgrade(std::string_view TypeUpgrade) const;
  // Adds (or with ADecrise subtracts) the list's limit bonuses.
  void UpdateBonusesStats(const TBonusesList& ABonuses, bool ADecrise);
  void SetLeader(const TLeaderInfo* Value);
  void SetAdvisor(const TAdvisorInfo* Value);
  void SetIdeology(const TIdeologyInfo* Value);
  // ALevel 1..4, ABranch 1..5 (ERangeError otherwise).
  void SetRule(std::int32_t ALevel, std::int32_t ABranch);
  void IncWorkshopCount();
  void DecWorkshopCount();

  // --- bonus sums over leader, advisor, ideology and the four rules ---
  std::int32_t BonusSpy() const;
  std::int32_t BonusSearchArts() const;
  std::int32_t BonusAntiSpy() const;
  std::int32_t BonusRecruitGrowth(TTypeRecruit ARank) const;
  std::int32_t GetCostCPSpy() const;
  std::int32_t GetCostCPAdvisor() const;
  std::int32_t GetCostChangeMainBase() const;
  // Clamped to 0..100.
  std::int32_t GetPercentLostResources() const;
  TBattleBonuses GetBonusForAtackers() const;
  TBattleBonuses GetBonusForDefenders() const;
  std::int32_t GetCostOfUnit(TTypeRecruit numUnit) const;
  // AStart plus the field AField of leader, advisor, ideology and the four rules, in order.
  std::int32_t SumBonusSources(std::int32_t AStart, std::int32_t TBonusesList::*AField) const;
  // Takes the share of every unlocked good that falling main bases cost and returns what was
  // taken, in stock order.
  TStockDictionary ProcessLostResources();

  // --- diplomacy seen from the fraction ---
  TDiplomacyStatus GetDiplomaticStatus(const TFractionData& AOther) const;
  void SetDiplomaticStatus(const TFractionData& AOther, TDiplomacyStatus Value);
  // Recomputes the zone positions, then notifies OnDiplomaticStatusChanged (self, Other).
  void ChangeDiplomaticStatus(TFractionData* Other);
  // The statuses towards every other living fraction, in index order.
  std::vector<TFractionDiplomacyStatus> GetAllDiplomaticStatuses() const;
  // Fractions at war with this one, plain or always.
  std::int32_t GetEnemysCount() const;
  bool GetCanTradeWith(const TFractionData& AFraction) const;
  bool CanTradeWithOther() const;

  // --- texts and pictures for the current ideology ---
  std::string Icon() const;
  std::string MiniIcon() const;
  std::string GetTraderImage() const;
  std::string GetVictoryImage(TGameEndReason AType) const;
  std::string GetLoseImage(TGameEndReason AType) const;
  std::string GetVictoryText(TGameEndReason AType) const;
  std::string GetLoseText(TGameEndReason AType) const;
  std::string ReactionToResponse(TDiplomacyStatus AStatus, bool AConfirmed) const;
  std::string ReactionToResponseVoice(TDiplomacyStatus AStatus, bool AConfirmed) const;
  std::string ReactionToUnilateralAction(TDiplomacyStatus AStatus) const;
  std::string ReactionToUnilateralActionVoice(TDiplomacyStatus AStatus) const;

  // --- descriptions of bonus sources, lines joined by ADelimeter ---
  std::string GenerateDescription(const TBonusesList& AList, std::string_view ADelimeter) const;
  std::string GenerateDescription(const TLeaderInfo& ALeader, std::string_view ADelimeter) const;
  std::string GenerateDescription(const TIdeologyInfo& AIdeology, std::string_view ADelimeter) const;
  std::string GenerateDescription(const TBuildInfo& ABuild, std::string_view ADelimeter) const;
  std::string GenerateDescription(const TRuleInfo& ARule, std::string_view ADelimeter) const;

  // --- zones, positions and ideology shares ---
  // Called by the zone's owner setter only, the old owner's RemoveZone first. AddZone puts
  // the zone at its number's place.
  void AddZone(TZoneData* AZone);
  void RemoveZone(TZoneData* AZone);
  // Null allowed; recomputes the positions also when unchanged.
  void SetMainZone(TZoneData* Value);
  // Every owned zone's position from the main base, then OnEnclaveChanged.
  void UpdateZonesPosition();
  // The six action tables from the level-1 rule branch.
  void UpdateEnclaveSettings();
  void ActualizeLiveStatus();
  bool HasBuilding(const TBuildInfo* ABuilding) const;
  std::int32_t GetAllUnitsCount() const;
  std::int32_t GetArmyRating() const;
  // EGameDataException "Не найдена идеалогия: %s" when the table lacks the ideology.
  std::int32_t GetIdeologyPercent(std::string_view AIdeology) const;
  // The share of the current ideology, 0 when missing.
  std::int32_t GetMainIdeologyPercent() const;
  // Adds or replaces, without notification.
  void SetIdeologyPercent(std::string_view AIdeology, std::int32_t Value);
  // Raises one or two ideologies by the given points, taken from the others.
  void GrowIdeologies(std::int32_t ChangePercentCount1, std::string_view IdeologyName1,
                      std::int32_t ChangePercentCount2, std::string_view IdeologyName2);

 private:
  // Takes N points from the shares of APool (and the fraction); returns what it could not.
  std::int32_t ProcessChance(TOrderedTextDictionary<std::int32_t>& APool, std::int32_t N);
  // The scenario rule at the branch chosen for ALevel; ERangeError outside 1..5.
  const TRuleInfo& ChosenRule(std::int32_t ALevel) const;
  // AField summed over leader, advisor, ideology and the four rules, starting at AStart.
  template <class TField>
  std::int32_t SumSources(std::int32_t AStart, TField AField) const;
  TBattleBonuses SumBattleSources(bool AIsAttack) const;
  void NotifyStock(std::string_view AStock);

  TGameData* FGame;
  const TIdeologyInfo* FIdeology = nullptr;
  const TAdvisorInfo* FAdvisor = nullptr;
  const TLeaderInfo* FLeader = nullptr;
  std::int32_t FWorkShopCount = 0;
  std::int32_t FProcessedItemCount = 0;
  TEnumArray<TFractionLimitedResources, std::int32_t> FLimitResources{};  // sums, not clamped
  TListRecord<std::string> FUpgrades;
  TStockDictionary FStock;
  TOrderedTextDictionary<std::int32_t> FIdeologyPercent;
  TListRecord<TZoneData*> FZones;
  TEnumArray<TTypeRecruit, TUnitTemplate> FUnitTemplates{};
  TZoneData* FMainZone = nullptr;
  std::array<std::int32_t, 4> FRules{};  // levels 1..4
  TActionTable FIsEnabledAutoSearch{};
  TActionTable FIsEnabledManualSearch{};
  TActionTable FIsEnabledRecruting{};
  TActionTable FIsEnabledBuilding{};
  TActionTable FIsEnabledAttackingFrom{};
  TActionTable FIsEnabledArmyMove{};
  std::unique_ptr<TFractionKnownData> FKnownData;
  bool FIsAlive = false;
  const TFractionInfo* FInfo;
  TResourceList FOnResorceChanged;
  TLimitList FOnLimitResorceChanged;
  TStorageList FOnStorageChanged;
  TFractionList FOnIdeologyChanged;
  TFractionPairList FOnDiplomaticStatusChanged;
  TFractionList FOnEnclaveChanged;
};
