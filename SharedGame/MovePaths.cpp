/*
 * Searches the zone graph breadth-first for moves and attacks, and measures how deep a fraction's
 * zones lie. A search clears the previous result, queues its start in FullList and expands it
 * layer by layer, noting in PrevPoints where each zone was reached from and in FEndPoints the
 * destinations. The predecessor chains are then walked back to collect the zones passed, and the
 * queries read the same tables until the next search. Initialize must come first. The enclave
 * calculator is independent: it sends waves inwards from the border and picks a base zone by the
 * resulting depths.
 */
#include "SharedGame/MovePaths.h"

#include <algorithm>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioSettings.h"
#include "SharedGame/ZoneData.h"
#include "core/SysUtils.h"

TMovePaths EnabledMoves;

namespace {

constexpr std::int32_t kListCapacity = 10;

// A zone without an owner is nobody's ally and nobody's enemy.
TDiplomacyStatus StatusBetween(const TGameData& AGame, const TFractionData* AFrom, const TFractionData* ATo) {
  if (!AFrom || !ATo) return TDiplomacyStatus::dsNeutral;
  return AGame.GetDiplomaticStatus(AFrom->FractionIndex(), ATo->FractionIndex());
}

}  // namespace

// --- set-up -----------------------------------------------------------------------------------

void TMovePaths::Initialize() {
  PrevPoints.clear();
  FRecorded.clear();
  FInitialized = true;
}

void TMovePaths::Finalize() {
  PrevPoints = {};
  FRecorded = {};
  FInitialized = false;
}

// Zeroes the tables at their present size; StartSearch afterwards fits them to the running game's
// zone count.
void TMovePaths::Clear() {
  TV_ASSERT(FInitialized, "The move paths are not initialised");
  std::fill(PrevPoints.begin(), PrevPoints.end(), 0);
  std::fill(FRecorded.begin(), FRecorded.end(), false);
  FullList = TListRecord<std::int32_t>(kListCapacity);
  FEndPoints = TListRecord<std::int32_t>(kListCapacity);
  FIntermediatePoints = TListRecord<std::int32_t>(kListCapacity);
}

// This and its incoming twin share one signature, so a single search routine can follow the links
// in either direction.
const std::vector<TZoneData*>& TMovePaths::GetOutgoingZones(const TZoneData& AZone) { return AZone.OutgoingZones(); }

const std::vector<TZoneData*>& TMovePaths::GetIncomingZones(const TZoneData& AZone) { return AZone.IncomingZones(); }

TZoneData& TMovePaths::StartSearch(std::int32_t AFromArea) {
  TV_ASSERT(FInitialized, "The move paths are not initialised");
  TGameData& game = TGameEngine::RunningGame();
  // Checked before anything changes: a refused start leaves the last search as it was.
  TZoneData& start = *game.GetZoneData(AFromArea);
  FGame = &game;
  // Null when nobody owns the start. Other unowned zones then count as own in a move search, and
  // an attack search finds no target, because a missing owner is neutral to everyone.
  FOwner = start.Owner();
  FOption = game.ScenarioSettings() ? game.ScenarioSettings()->ThroughAlliesMoveOption()
                                    : TThroughAlliesMoveOption::tamoNone;
  FFromArea = AFromArea;
  Clear();
  // Zones are numbered from 1, so the tables need one slot more: 3 zones take 4 entries and slot 0
  // stays unused. That frees 0 to mean "not visited".
  const std::size_t size = static_cast<std::size_t>(game.ZonesCount()) + 1;
  PrevPoints.assign(size, 0);
  FRecorded.assign(size, false);
  // The start is its own predecessor, which marks it visited and keeps it from being found again
  // as a destination.
  PrevPoints[static_cast<std::size_t>(AFromArea)] = AFromArea;
  FullList.Add(AFromArea);
  return start;
}

bool TMovePaths::Visited(const TZoneData& AZone) const {
  return PrevPoints[static_cast<std::size_t>(AZone.ZoneIndex())] != 0;
}

// Called when a zone is discovered, not when it is expanded. Each zone is therefore queued once
// and keeps its first predecessor, which lies on a shortest path.
void TMovePaths::Visit(const TZoneData& AZone, const TZoneData& AFrom) {
  PrevPoints[static_cast<std::size_t>(AZone.ZoneIndex())] = AFrom.ZoneIndex();
  FullList.Add(AZone.ZoneIndex());
}

// Flag and list must change together: the flag is what the walks test to keep a zone from being
// listed twice.
void TMovePaths::Record(std::int32_t AArea) {
  FRecorded[static_cast<std::size_t>(AArea)] = true;
  FIntermediatePoints.Add(AArea);
}

bool TMovePaths::IsAllied(const TFractionData* AOther) const {
  return IsDiplomacyStatusEquals(StatusBetween(*FGame, FOwner, AOther), TDiplomacyStatus::dsAlly);
}

// --- searches ---------------------------------------------------------------------------------

void TMovePaths::PrepareMoveArmyData(std::int32_t AFromArea) {
  StartSearch(AFromArea);
  RunMoveSearch(&GetOutgoingZones, false);
}

// Links are followed backwards, so a predecessor here is the next zone on the march towards
// AToArea, not the one before it.
void TMovePaths::PrepareReverseMoveArmyData(std::int32_t AToArea) {
  StartSearch(AToArea);
  RunMoveSearch(&GetIncomingZones, true);
}

void TMovePaths::RunMoveSearch(TGetZones GetZones, bool ADropImmobile) {
  std::int32_t position = 0;
  while (position < FullList.Count()) {
    // Taken before the expansion appends to the queue. From zone 4 with own neighbours 5 and 6,
    // the queue grows from [4] to [4, 5, 6]; this layer ends at 1 and the next covers positions 1
    // and 2.
    const std::int32_t layerEnd = FullList.Count();
    // Limits the check below to destinations of this layer. They are tested from last to first, so
    // a deletion does not shift those still waiting.
    const std::int32_t foundBefore = FEndPoints.Count();
    BreadthFirstMoveArmy(position, GetZones);
    // Has to come before the continue, or a forward search would expand the same layer forever.
    position = layerEnd;
    if (!ADropImmobile) continue;
    // Still passed through, but no army sets out from there.
    for (std::int32_t i = FEndPoints.Count() - 1; i >= foundBefore; --i)
      if (!FGame->GetZoneData(FEndPoints[i])->IsEnabledArmyMove()) FEndPoints.Delete(i);
  }
  FullList.Clear();
  // Runs after the dropping, so no walk starts from a destination that was removed.
  for (const std::int32_t area : FEndPoints) FillIntermediate(area);
}

void TMovePaths::BreadthFirstMoveArmy(std::int32_t BeginPosition, TGetZones GetZones) {
  // Either option other than tamoNone opens allied zones to movement; the attack search demands
  // tamoMoveAndAttack.
  const bool throughAllies = FOption != TThroughAlliesMoveOption::tamoNone;
  const std::int32_t end = FullList.Count();
  for (std::int32_t p = BeginPosition; p < end; ++p) {
    const TZoneData& current = *FGame->GetZoneData(FullList[p]);
    for (const TZoneData* zone : GetZones(current)) {
      if (Visited(*zone)) continue;
      const bool own = zone->Owner() == FOwner;
      // A refused zone is not marked, so it is merely tested again from its other neighbours.
      if (!own && !(throughAllies && IsAllied(zone->Owner()))) continue;
      Visit(*zone, current);
      // Allied zones are queued and lead further, but an army cannot end its move there.
      if (own) FEndPoints.Add(zone->ZoneIndex());
    }
  }
}

void TMovePaths::PrepareAttackArmyData(std::int32_t AFromArea) {
  StartSearch(AFromArea);
  std::int32_t position = 0;
  while (position < FullList.Count()) {
    const std::int32_t layerEnd = FullList.Count();
    BreadthFirstAttackArmy(position);
    position = layerEnd;
  }
  FullList.Clear();
  for (const std::int32_t area : FEndPoints) FillAttackIntermediate(area);
}

void TMovePaths::BreadthFirstAttackArmy(std::int32_t BeginPosition) {
  const bool throughAllies = FOption == TThroughAlliesMoveOption::tamoMoveAndAttack;
  const std::int32_t end = FullList.Count();
  for (std::int32_t p = BeginPosition; p < end; ++p) {
    const TZoneData& current = *FGame->GetZoneData(FullList[p]);
    for (const TZoneData* zone : current.OutgoingZones()) {
      if (Visited(*zone)) continue;
      // The zone being left may be an ally's, so a target is tested against that zone's owner as
      // well as against FOwner, who must be at war with it. A target refused from one zone stays
      // unmarked and may still be accepted from another.
      if (zone->Owner() == FOwner || (throughAllies && IsAllied(zone->Owner()))) {
        Visit(*zone, current);
      } else if (IsDiplomacyStatusNoAlly(StatusBetween(*FGame, current.Owner(), zone->Owner())) &&
                 IsDiplomacyStatusEquals(StatusBetween(*FGame, FOwner, zone->Owner()), TDiplomacyStatus::dsWar)) {
        // A target: the army fights there and goes no further.
        PrevPoints[static_cast<std::size_t>(zone->ZoneIndex())] = current.ZoneIndex();
        // The target is marked but not put in FullList: it is never expanded, and a second
        // neighbour cannot add it again.
        FEndPoints.Add(zone->ZoneIndex());
      }
    }
  }
}

void TMovePaths::FillIntermediate(std::int32_t Area) {
  // The destination is the owner's own zone; what lies between it and the last own zone
  // before it is foreign.
  std::int32_t area = PrevPoints[static_cast<std::size_t>(Area)];
  // Given the chain 1 (own), 2 and 3 (allied), 4 (own), the walk for 4 records 3, then 2, and
  // stops at 1. If own zone 5 was also reached from 3, its walk stops at once, since the earlier
  // one already went on from there.
  while (FGame->GetZoneData(area)->Owner() != FOwner && !FRecorded[static_cast<std::size_t>(area)]) {
    Record(area);
    area = PrevPoints[static_cast<std::size_t>(area)];
  }
}

// Unlike the move version, this walk goes back to the start itself, so own zones on the way are
// recorded along with allied ones.
void TMovePaths::FillAttackIntermediate(std::int32_t Area) {
  std::int32_t area = PrevPoints[static_cast<std::size_t>(Area)];
  while (area != FFromArea && !FRecorded[static_cast<std::size_t>(area)]) {
    Record(area);
    area = PrevPoints[static_cast<std::size_t>(area)];
  }
}

// --- results ----------------------------------------------------------------------------------

std::optional<std::int32_t> TMovePaths::GetPathLength(std::int32_t ToArea) const {
  TV_ASSERT(FInitialized, "The move paths are not initialised");
  // Zones that were only passed through give nothing either, although they have a predecessor. The
  // test also keeps numbers outside the table from being used as an index.
  if (!FEndPoints.Contains(ToArea)) return std::nullopt;
  std::int32_t steps = 0;
  // With start 4, predecessor 6 for zone 9 and 4 for zone 6, the walk goes 9, 6, 4 and gives 2.
  for (std::int32_t area = ToArea; area != FFromArea; area = PrevPoints[static_cast<std::size_t>(area)]) {
    ++steps;
    // A path visits no zone twice, so it is always shorter than the table: with 3 zones the table
    // has 4 entries and the longest path 2 steps. The check turns an endless loop into a failure.
    TV_ASSERT(static_cast<std::size_t>(steps) < PrevPoints.size(), "A path that never reaches its start");
  }
  return steps;
}

bool TMovePaths::IntermediateContains(std::int32_t Area) const { return FIntermediatePoints.Contains(Area); }

std::int32_t TMovePaths::PrevPoint(std::int32_t AArea) const {
  TV_ASSERT(FInitialized, "The move paths are not initialised");
  // Before the first search the table is empty, so every number gets 0.
  if (AArea < 0 || static_cast<std::size_t>(AArea) >= PrevPoints.size()) return 0;
  return PrevPoints[static_cast<std::size_t>(AArea)];
}

// --- enclaves ---------------------------------------------------------------------------------

void TEnclaveCalculator::Initialize() {
  const TGameData& game = TGameEngine::RunningGame();
  const TFractionData& fraction = *game.GetFractionData(FFractionIndex);
  if (fraction.ZonesCount() == 0) return;
  const std::int32_t areas = game.ZonesCount();
  EnemyPoints.assign(static_cast<std::size_t>(areas) + 1, 0);
  const auto points = [this](const TZoneData* AZone) -> std::int32_t& {
    return EnemyPoints[static_cast<std::size_t>(AZone->ZoneIndex())];
  };

  std::vector<const TZoneData*> wave;
  for (const TZoneData* zone : fraction.Zones()) {
    // Serves as infinity: a chain of own zones cannot be deeper than the number of zones. A zone
    // that no wave reaches keeps it and so ranks as deepest.
    points(zone) = areas;
    // Only links leading into the zone make it a border, and a neighbour without an owner counts
    // as foreign too.
    const auto& incoming = zone->IncomingZones();
    if (std::none_of(incoming.begin(), incoming.end(),
                     [&](const TZoneData* AFrom) { return AFrom->Owner() != &fraction; }))
      continue;
    points(zone) = 1;
    // Foreign zones and repetitions may enter the wave; the depth test below sorts them out. The
    // waves start only after every own zone has its initial value.
    wave.insert(wave.end(), zone->OutgoingZones().begin(), zone->OutgoingZones().end());
  }
  // A zone takes the first depth that reaches it; foreign zones hold 0 and are never entered.
  std::vector<const TZoneData*> next;
  for (std::int32_t depth = 2; !wave.empty(); ++depth) {
    next.clear();
    for (const TZoneData* zone : wave) {
      // Skips foreign zones (0), border zones (1) and those an earlier wave reached. With 10 zones
      // and own zones A, B, C in a row from the border, A holds 1, B drops from 10 to 2 and C from
      // 10 to 3. Each zone is entered at most once, so the waves run dry.
      if (depth >= points(zone)) continue;
      points(zone) = depth;
      next.insert(next.end(), zone->OutgoingZones().begin(), zone->OutgoingZones().end());
    }
    wave.swap(next);
  }
}

std::int32_t TEnclaveCalculator::CalculateBestBasePlace() const {
  const TFractionData& fraction = *TGameEngine::RunningGame().GetFractionData(FFractionIndex);
  std::int32_t best = 0;
  std::int32_t bestPoints = 0;
  for (const TZoneData* zone : fraction.Zones()) {
    if (!zone->CanBeMainBase()) continue;
    const std::size_t index = static_cast<std::size_t>(zone->ZoneIndex());
    TV_ASSERT(index < EnemyPoints.size(), "The enclave calculator is not initialised");
    // The first candidate is taken whatever its depth; later ones must be strictly deeper.
    // Candidates 3, 7 and 9 with depths 2, 4 and 4 give 7.
    if (best != 0 && EnemyPoints[index] <= bestPoints) continue;
    best = zone->ZoneIndex();
    bestPoints = EnemyPoints[index];
  }
  return best;
}
