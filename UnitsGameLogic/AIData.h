#pragma once
// Computer players: what a computer fraction knows (its zone analysis), the driver that queues
// its turn on the lobby's task thread, the steps (blocks) of its profile, the start of a turn
// that runs it, and its bonus goods event.
//
// Threads: the start of a turn and ProcessAI run on the event thread; every block runs on the
// task thread, reads the game under the lobby's read lock and lets it go before each action it
// submits (AddAIEvent waits until the action has been applied). Owner changes reach the
// analysis on the event thread and only mark it stale.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/MovePaths.h"
#include "SharedGame/ScenarioTypes.h"
#include "UnitsGameLogic/GameEvents.h"
#include "core/Containers.h"

class TBuildInfo;
class TGoodsInfo;
class TLobbyBase;
struct TSubmitResult;

// The role a zone plays for the AI, which creates a need of troops there.
enum class TAIZoneType : std::uint8_t {
  aiztAttack,             // borders an enemy zone to attack from
  aiztBase,               // the main base
  aiztGarrison,           // an interior zone
  aiztBorderWithNeutral,
  aiztBorderWithAlly,
  aiztBorderWithEnemy
};

// One need of a zone.
struct TZoneNeededUnits {
  TAIZoneType ZoneType = TAIZoneType::aiztGarrison;
  std::int32_t FinalCount = 0;         // troops the zone should hold for it
  std::vector<TTypeRecruit> Priority;  // ranks in the order the role prefers them

  // The zone holds at least FinalCount troops.
  bool IsConditionsMet(const TZoneData& AZone) const;
};

// One candidate source of reinforcements for a zone.
struct TSelectedZoneInfo {
  std::int32_t LastUsedPriority = 0;  // last list position a unit was taken from
  std::int32_t WeightByPriority = 0;  // sum of (last position - position) over the units taken
  std::int32_t FullUnitsCount = 0;
  TRecruits Recruits{};
  std::int32_t PathLength = 0;
  std::int32_t ZoneIndex = 0;  // the source zone's number
};

// Orders candidates: greater weight first, then the shorter path, then more units. Differences
// are taken in 64 bits, so comparing never overflows nor throws.
class TSelectedZoneInfoComparer {
public:
  static const TSelectedZoneInfoComparer& Ordinal();
  // Below 0 when ALeft goes first.
  std::int32_t Compare(const TSelectedZoneInfo& ALeft, const TSelectedZoneInfo& ARight) const noexcept;
  bool operator()(const TSelectedZoneInfo& ALeft, const TSelectedZoneInfo& ARight) const noexcept {
    return Compare(ALeft, ARight) < 0;
  }
};

// A computer fraction's knowledge: the zone analysis its blocks share and the blocks themselves.
// Owned by its fraction (the fraction's known data).
class TFractionAIData : public TFractionKnownData {
public:
  // Follows the owner of every zone of AFraction's game.
  explicit TFractionAIData(TFractionData* AFraction);
  ~TFractionAIData() override;

  // A different profile marks the analysis stale.
  void SetAIInfo(const TFractionAIInfo* AValue) override;
  // Every analysis must be recomputed before its next use.
  void ResetAll();
  // Zone handler: a zone passed to or from the fraction.
  void ZoneOnOwnerChanged(TZoneData* AZone, TFractionData* APrevOwner);
  // Some block of the profile's list from AOffset on is one of ABlocks.
  bool HasBlocks(std::int32_t AOffset, std::initializer_list<TAIBlock> ABlocks) const;

  // --- analysis (task thread, under the read lock) ---
  void ActualizeEnemyPoints();
  void ActualizeNeededUnits();
  void ActualizeFreeUnits();
  // By zone number 0..areas: 1 on the border, larger inside, 0 for others' zones.
  const std::vector<std::int32_t>& EnemyPoints() const { return FEnemyPoints; }
  // By the zone's position in the fraction's zone list.
  const TListRecord<TZoneNeededUnits>& NeededUnits(std::int32_t ALocal) const { return FNeededUnits[ALocal]; }
  const TRecruits& FreeUnits(std::int32_t ALocal) const { return FFreeUnits[ALocal]; }
  // The local indexes of the zones with free units of ARank.
  const std::vector<std::int32_t>& Recruits(TTypeRecruit ARank) const { return FRecruits[ARank]; }
  // The local index of zone number AZone; -1 for a zone the fraction does not hold.
  std::int32_t LocalIndex(std::int32_t AZone) const;

  // --- the turn ---
  // Event thread: marks needs and free units stale and queues the turn's tasks.
  void ProcessAI();
  // Task thread: lets the events since the last turn inform this fraction (offers answered).
  void DoAIActionToEvents();
  void DoAutoMainBase();
  // Ends the turn of the fraction AFractionIndex, the game's current one.
  void AddEndRound(std::int32_t AFractionIndex);
  // Runs the block's method.
  void RunBlock(TAIBlock ABlock);
  // Actions each block had applied so far (for the closing notes of long games).
  std::int32_t ActedCount(TAIBlock ABlock) const { return FActed[ABlock].load(); }

  // --- the blocks (task thread; each does nothing while the game closes) ---
  void AIEconomicBlock();
  void AIKillMutantsBlock();
  void AIWarBlock();
  void AIDiplomacyBlock();
  void AIBuyGarrisonBlock();
  void AIBuyAtackArmyBlock();
  void AIBuyBorderGuardWithEnemyBlock();
  void AIAdvisorBlock();
  void AIBrainControlBlock();
  void AIDiplomacyMoneyBlock();
  void AIBuyUpgradesBlock();
  void AIBuyBorderGuardWithNeutralBlock();
  void AIBuyBorderGuardWithAlliesBlock();
  void AIBuyBaseGuardBlock();
  void AIChangeMainBaseBlock();
  void AIRelocationArmyBlock();
  void AIBuildingBlock();
  void AICheatBlock();

  // --- helpers the blocks share ---
  void AISearchArts();
  void AISellResAndGoodsOfFraction();
  void AIBuyResAndGoodsOfFraction();
  // How much of a fraction resource good the fraction's army needs; 0 for other goods.
  static std::int32_t GetNeedBasedCountResOrGoodForFraction(const TFractionData& Fraction,
                                                            const std::string& NameResOrGood);
  // The units of FromZone an attack on ToZone takes; false when it should not attack.
  bool AIChooseAttackForce(const TZoneData& FromZone, const TZoneData& ToZone, TRecruits& AUnits) const;
  void AIAtackTargetZona(std::int32_t FromZone, std::int32_t ToZone);
  void AISelectDiplomacyStatus(TFractionData& FractionFrom, TFractionData& FractionTo);
  void BuyZoneGuadr(TAIZoneType AProcess);
  void BuyUnitsForZone(std::int32_t AZone, const std::vector<TTypeRecruit>& APriority);
  void RelocateZonesGuard(TAIZoneType AProcess);
  void RelocateZoneGuard(std::int32_t AIndex, TAIZoneType AProcess);
  // The candidate source ASource (free units AFree) for a shortfall AShortfall with APriority.
  static TSelectedZoneInfo TakeCandidateUnits(const TRecruits& AFree, const std::vector<TTypeRecruit>& APriority,
                                              std::int32_t AShortfall);
  // Stops at the first building when no build is left; false then.
  bool TryToBuildAll(std::int32_t AZone, const std::vector<const TBuildInfo*>& ABuildings, std::int32_t& ALeft);
  bool TryBuild(std::int32_t AZone, const TBuildInfo& ABuilding);

  // The cost of one step of an army move; 0 or less means no relocation.
  std::int32_t ArmyStepCost() const;

private:
  TLobbyBase& Lobby() const;
  // A new action of the fraction; the game's current fraction must be this one.
  template <class T>
  std::unique_ptr<T> MakeAction() const {
    std::unique_ptr<T> event = GetEventFactory().CreateEvent<T>();
    CheckCreator(*event);
    return event;
  }
  // "Expected %d, actual %d" unless AEvent's creator is the fraction.
  void CheckCreator(const TOnePlayerEvent& AEvent) const;
  // Submits AEvent through the lobby's AddAIEvent and counts it for the running block when
  // applied.
  TSubmitResult Submit(std::unique_ptr<TOnePlayerEvent> AEvent);
  // Queues the block's fixed debug line and waits for it.
  void DebugLine(const char* AText);
  void BuyGuardBlock(TAIZoneType AProcess, const char* ADebugText);
  // The reverse move search towards the fraction's zone of local index ALocal, cached.
  TMovePaths& Backtracker(std::int32_t ALocal, std::int32_t AZone);
  void ClearBacktracker();
  // Sells the whole stock of AGood to the best trader; false when none buys.
  void SellAll(const TGoodsInfo& AGood);
  // Buys ACount of AGood from the trader selling it best, capped at what the money pays.
  void BuyCapped(const std::string& AGood, std::int32_t ACount);

  std::vector<std::int32_t> FEnemyPoints;
  std::vector<TRecruits> FFreeUnits;
  std::vector<TListRecord<TZoneNeededUnits>> FNeededUnits;
  TEnumArray<TTypeRecruit, std::vector<std::int32_t>> FRecruits;
  std::map<std::int32_t, TMovePaths> FBacktracker;  // local index -> reverse search
  std::map<std::int32_t, std::int32_t> FGlobalToLocal;
  std::atomic<bool> FNeedActualizeEnemyPoints{true};
  std::atomic<bool> FNeedActualizeNeededUnits{true};
  std::atomic<bool> FNeedActualizeFreeUnits{true};
  bool FHasEnemyPoints = false;
  bool FHasNeededUnits = false;
  bool FHasFreeUnits = false;
  TAIBlock FRunningBlock = TAIBlock::aibEconomic;
  bool FInBlock = false;
  TEnumArray<TAIBlock, std::atomic<std::int32_t>> FActed{};
};

// The start of a fraction's turn on the machine that runs the computer players: a turn the
// computer plays (ComputerPlays, decided as the turn was ordered) gets the fraction's knowledge
// object (made on its first computer turn) and runs its AI. A lobby of another kind derives
// its own start of turn from this one and installs it the same way.
class TFractionStartDayHost : public TFractionStartDayBase {
  TV_EVENT_CLASS(TFractionStartDayHost, TFractionStartDayBase)

public:
  // The base step; then the AI of a computer fraction.
  void DoProcess() override;
  // Plays the turn of a computer fraction whose start is already in the history, as a game
  // saved in the middle of that turn goes on. Task thread, lobby unlocked.
  static void ResumeTurn(TFractionData& AFraction);

protected:
  // The fraction's AI knowledge, made and set when it has none.
  static TFractionAIData& AIDataOf(TFractionData& AFraction);
};

// The AI's bonus goods: the creator's profile names goods and counts.
class TAICheatMoneyEvent : public TOnePlayerEvent {
  TV_EVENT_CLASS(TAICheatMoneyEvent, TOnePlayerEvent)

public:
  // Refused unless the computer plays the creator (TLobbyBase::ComputerPlays).
  std::string CheckResources() override;
  void DoProcess() override;
  std::string GetMessage() const override;
};

// Module "lAI": registers TAICheatMoneyEvent. The local lobby installs TFractionStartDayHost.
void AIInitialize();
