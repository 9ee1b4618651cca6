#pragma once
// Breadth-first searches over the running game's zone graph: where an army of a zone's owner
// can move, which zones it can attack and which foreign zones it passes on the way, from
// where armies can reach a zone, and how deep a fraction's zones lie inside its territory.
//
// The searches read TGameEngine::RunningGame() under the caller's hold of the lobby's lock;
// a TMovePaths belongs to one thread at a time (the global EnabledMoves to the main thread).

#include <cstdint>
#include <optional>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "core/Containers.h"

class TFractionData;
class TGameData;
class TZoneData;

class TMovePaths {
 public:
  // Which links of a zone a search follows.
  using TGetZones = const std::vector<TZoneData*>& (*)(const TZoneData& AZone);

  // Create and free the table of predecessors; every other operation needs it.
  void Initialize();
  void Finalize();
  bool Initialized() const { return FInitialized; }
  // Forgets the last search: no predecessors, three empty lists of capacity 10.
  void Clear();

  // A number that is no zone raises EGameDataException ("Неизвестная зона: %d").
  // Own zones an army of AFromArea's owner can move to (EndPoints) and the allied zones it
  // passes (IntermediatePoints); allied zones only with the option to move through allies.
  void PrepareMoveArmyData(std::int32_t AFromArea);
  // Enemy zones at war that an army of AFromArea's owner can attack.
  void PrepareAttackArmyData(std::int32_t AFromArea);
  // Own zones from which an army of AToArea's owner can reach AToArea, those from which the
  // owner may move armies.
  void PrepareReverseMoveArmyData(std::int32_t AToArea);

  // The steps from ToArea back to the start, or nothing when the last search did not reach
  // it as an end point (the start itself is none).
  std::optional<std::int32_t> GetPathLength(std::int32_t ToArea) const;
  bool IntermediateContains(std::int32_t Area) const;
  std::int32_t FromArea() const { return FFromArea; }
  // End points in the order found.
  const TListRecord<std::int32_t>& EndPoints() const { return FEndPoints; }
  // Foreign zones passed on the way, each once.
  const TListRecord<std::int32_t>& IntermediatePoints() const { return FIntermediatePoints; }
  // The zone AArea was reached from (the start: itself); 0 when the search never reached it.
  std::int32_t PrevPoint(std::int32_t AArea) const;

  static const std::vector<TZoneData*>& GetOutgoingZones(const TZoneData& AZone);
  static const std::vector<TZoneData*>& GetIncomingZones(const TZoneData& AZone);

 private:
  // Sets up a search from AFromArea; returns the start zone.
  TZoneData& StartSearch(std::int32_t AFromArea);
  // Runs the layers from the start; after each, the destinations it found that may not move
  // armies are dropped when ADropImmobile.
  void RunMoveSearch(TGetZones GetZones, bool ADropImmobile);
  // Expands the zones of FullList from BeginPosition to its length at the call.
  void BreadthFirstMoveArmy(std::int32_t BeginPosition, TGetZones GetZones);
  void BreadthFirstAttackArmy(std::int32_t BeginPosition);
  // Walk back from the end point's predecessor, recording the zones passed.
  void FillIntermediate(std::int32_t Area);
  void FillAttackIntermediate(std::int32_t Area);
  bool Visited(const TZoneData& AZone) const;
  void Visit(const TZoneData& AZone, const TZoneData& AFrom);
  void Record(std::int32_t AArea);
  bool IsAllied(const TFractionData* AOther) const;

  bool FInitialized = false;
  TListRecord<std::int32_t> FullList;      // the search queue in visiting order
  std::vector<std::int32_t> PrevPoints;    // zone N at N; 0 while unvisited
  std::vector<bool> FRecorded;             // zone N at N: in IntermediatePoints
  std::int32_t FFromArea = 0;
  TListRecord<std::int32_t> FEndPoints;
  TListRecord<std::int32_t> FIntermediatePoints;
  // The search running now.
  TGameData* FGame = nullptr;
  const TFractionData* FOwner = nullptr;
  TThroughAlliesMoveOption FOption = TThroughAlliesMoveOption::tamoNone;
};

// The paths of the zone the player selected on the world map; initialised and finalised by
// the module list, used on the main thread.
extern TMovePaths EnabledMoves;

// How deep each zone of one fraction lies inside its territory, and where its main base
// stands best.
class TEnclaveCalculator {
 public:
  // Create.
  explicit TEnclaveCalculator(std::int32_t AFractionIndex) : FFractionIndex(AFractionIndex) {}

  // Fills EnemyPoints for the running game's fraction; a fraction without zones leaves it empty.
  void Initialize();
  // The fraction's zone that may hold a main base and lies deepest, the first in the
  // fraction's zone order on a tie; 0 when none may.
  std::int32_t CalculateBestBasePlace() const;
  std::int32_t FractionIndex() const { return FFractionIndex; }

  // By zone number 0..AreasCount: 1 for an own zone bordering another owner's, growing
  // inwards; AreasCount for an own zone no border reaches; 0 for zones of other owners.
  std::vector<std::int32_t> EnemyPoints;

 private:
  std::int32_t FFractionIndex;
};
