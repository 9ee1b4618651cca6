// A fraction's territory and beliefs: which zones it owns, its main base, where every owned
// zone lies relative to the base, which actions each position allows, and the ideology
// shares with the rule by which they grow.

#include <algorithm>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/GameStream.h"

namespace {

// How well a route is connected: through own zones only, through allies, through a neutral.
constexpr std::int32_t kOwn = 0;
// Lower is better: Spread keeps the smallest value it finds for a zone. UpdateZonesPosition casts
// these numbers straight to TZonePosition, so they have to stay in step with the ordinals of that
// enumeration.
constexpr std::int32_t kAlly = 1;
constexpr std::int32_t kNeutral = 2;
constexpr std::int32_t kClosed = 3;

enum class TOwnerKind { okOwn, okAlly, okNeutral, okOther };

// Ownership is tested by address before diplomacy is asked. War in both its forms falls to
// okOther, which Spread does not enter.
TOwnerKind OwnerKind(const TFractionData& AFraction, const TZoneData& AZone) {
  const TFractionData* owner = AZone.Owner();
  if (owner == &AFraction) return TOwnerKind::okOwn;
  // A zone still without an owner (while a game loads) closes the route.
  if (!owner) return TOwnerKind::okOther;
  switch (AFraction.GetDiplomaticStatus(*owner)) {
    case TDiplomacyStatus::dsNeutral:
    case TDiplomacyStatus::dsAlwaysNeutral:
      return TOwnerKind::okNeutral;
    case TDiplomacyStatus::dsAlly:
    case TDiplomacyStatus::dsAlwaysAlly:
      return TOwnerKind::okAlly;
    default:
      return TOwnerKind::okOther;
  }
}

// The best connection from the main zone to every zone along ALinks (outgoing or incoming).
std::vector<std::int32_t> Spread(const TFractionData& AFraction, const TZoneData& AMain, std::int32_t AAreasCount,
                                 const std::vector<TZoneData*>& (TZoneData::*ALinks)() const) {
  // Zone numbers index the vector directly, so the extra element makes AAreasCount itself a valid
  // index. Zones that no route reaches keep kClosed.
  std::vector<std::int32_t> values(static_cast<std::size_t>(AAreasCount) + 1, kClosed);
  const auto value = [&](const TZoneData* AZone) -> std::int32_t& {
    return values[static_cast<std::size_t>(AZone->ZoneIndex())];
  };
  value(&AMain) = kOwn;
  std::vector<TZoneData*> wave;
  for (TZoneData* zone : (AMain.*ALinks)()) {
    switch (OwnerKind(AFraction, *zone)) {
      case TOwnerKind::okOwn:
        value(zone) = kOwn;
        break;
      case TOwnerKind::okNeutral:
        value(zone) = kNeutral;
        break;
      case TOwnerKind::okAlly:
        value(zone) = kAlly;
        break;
      case TOwnerKind::okOther:
        // Continues the for loop, not the switch, so a closed neighbour is not queued.
        continue;
    }
    wave.push_back(zone);
  }
  std::vector<TZoneData*> next;
  std::vector<bool> inNext(values.size(), false);
  // A zone whose value drops is queued again so that its neighbours can improve too; values fall
  // strictly within 0..3, so the loop ends. Example: main links to own A (0) and neutral N (2), A
  // leads to ally B (1), and both N and B lead to own C. C first gets 2 from N, then 1 from B a
  // wave later.
  while (!wave.empty()) {
    for (const TZoneData* current : wave) {
      const std::int32_t v = value(current);
      for (TZoneData* zone : (current->*ALinks)()) {
        std::int32_t& t = value(zone);
        bool reached = false;
        switch (OwnerKind(AFraction, *zone)) {
          case TOwnerKind::okOwn:
            // An own zone adds no cost of its own; it takes over the value of the route that led
            // to it.
            if (v < t) {
              t = v;
              reached = true;
            }
            break;
          case TOwnerKind::okNeutral:
            // A neutral zone gets kNeutral whatever leads to it, so one visit settles it.
            if (t == kClosed && v < t) {
              t = std::max(v, kNeutral);
              reached = true;
            }
            break;
          case TOwnerKind::okAlly:
            // An ally can improve from closed or neutral but not below kAlly: v = 0 gives 1, v = 2
            // gives 2.
            if (t >= kNeutral && v < t) {
              t = std::max(v, kAlly);
              reached = true;
            }
            break;
          case TOwnerKind::okOther:
            break;
        }
        const auto number = static_cast<std::size_t>(zone->ZoneIndex());
        if (reached && !inNext[number]) {
          inNext[number] = true;
          next.push_back(zone);
        }
      }
    }
    // The flags must be cleared while next still lists the zones that set them, so this comes
    // before the move.
    for (const TZoneData* zone : next) inNext[static_cast<std::size_t>(zone->ZoneIndex())] = false;
    wave = std::move(next);
    next.clear();
  }
  return values;
}

}  // namespace

// Keeps FZones sorted by ZoneIndex, which the binary search itself relies on. The position update
// reads AZone->Owner(), not FZones, so a zone whose owner is still null counts as a closed route
// here.
void TFractionData::AddZone(TZoneData* AZone) {
  const auto zones = FZones.List();
  const auto before = [](const TZoneData* AOwned, std::int32_t ANumber) { return AOwned->ZoneIndex() < ANumber; };
  const auto place = std::lower_bound(zones.begin(), zones.end(), AZone->ZoneIndex(), before);
  FZones.Insert(static_cast<std::int32_t>(place - zones.begin()), AZone);
  UpdateZonesPosition();
  for (std::int32_t i = 0; i < AZone->BuildsCount(); ++i) {
    const TBuildInfo* build = AZone->Build(i);
    UpdateBonusesStats(build->FullBonuses(), false);
    if (build->BuildBonus() == TBuildBonus::bbWorkShop) IncWorkshopCount();
  }
}

void TFractionData::RemoveZone(TZoneData* AZone) {
  // Without this exit, a zone the fraction does not hold would still have its bonuses and
  // workshops taken off.
  if (!FZones.Contains(AZone)) return;
  FZones.Remove(AZone);
  for (std::int32_t i = 0; i < AZone->BuildsCount(); ++i) {
    const TBuildInfo* build = AZone->Build(i);
    UpdateBonusesStats(build->FullBonuses(), true);
    if (build->BuildBonus() == TBuildBonus::bbWorkShop) DecWorkshopCount();
  }
  // SetMainZone recalculates the positions itself, so either branch does it once, after the zone
  // has left FZones.
  if (FMainZone == AZone)
    SetMainZone(nullptr);
  else
    UpdateZonesPosition();
}

void TFractionData::SetMainZone(TZoneData* Value) {
  FMainZone = Value;
  UpdateZonesPosition();
}

// Positions are rebuilt from scratch, so this has to run after a change of the zone list or the
// main zone. With no main zone, the owned zones all stay zpEnemyEnclave; listeners are notified in
// that case too.
void TFractionData::UpdateZonesPosition() {
  for (TZoneData* zone : FZones) zone->SetPosition(TZonePosition::zpEnemyEnclave);
  if (FMainZone) {
    FMainZone->SetPosition(TZonePosition::zpMain);
    const std::int32_t areas = FGame->ZonesCount();
    const std::vector<std::int32_t> forward = Spread(*this, *FMainZone, areas, &TZoneData::OutgoingZones);
    const std::vector<std::int32_t> backward = Spread(*this, *FMainZone, areas, &TZoneData::IncomingZones);
    for (TZoneData* zone : FZones) {
      const auto number = static_cast<std::size_t>(zone->ZoneIndex());
      // The worse direction decides: a zone reached through own land (0) whose way back crosses a
      // neutral (2) gets 2.
      zone->SetPosition(static_cast<TZonePosition>(std::max(forward[number], backward[number])));
    }
  }
  FOnEnclaveChanged.Notify(this);
}

// An action is allowed at a position when FRules[0] is absent from the disabled list for it, so an
// empty list allows it. The tables hold results, not the rule: a new FRules[0] takes effect once
// this runs again.
void TFractionData::UpdateEnclaveSettings() {
  const std::int32_t branch = FRules[0];
  const auto fill = [&](TActionTable& ATable,
                        const std::vector<std::int32_t>& (TFractionInfo::*ADisabled)(TZonePosition) const) {
    for (const TZonePosition position : EnumValues<TZonePosition>()) {
      const std::vector<std::int32_t>& branches = (FInfo->*ADisabled)(position);
      ATable[position] = std::find(branches.begin(), branches.end(), branch) == branches.end();
    }
  };
  fill(FIsEnabledArmyMove, &TFractionInfo::GetDisableArmyMove);
  fill(FIsEnabledAttackingFrom, &TFractionInfo::GetDisableAttackingFrom);
  fill(FIsEnabledAutoSearch, &TFractionInfo::GetDisableAutoSearch);
  fill(FIsEnabledBuilding, &TFractionInfo::GetDisableBuilding);
  fill(FIsEnabledManualSearch, &TFractionInfo::GetDisableManualSearch);
  fill(FIsEnabledRecruting, &TFractionInfo::GetDisableRecruting);
}

// AddZone and RemoveZone do not call this, so the flag can lag behind the zone list until a caller
// does.
void TFractionData::ActualizeLiveStatus() { FIsAlive = FZones.Count() > 0; }

bool TFractionData::HasBuilding(const TBuildInfo* ABuilding) const {
  for (const TZoneData* zone : FZones)
    if (zone->HasBuilding(ABuilding)) return true;
  return false;
}

std::int32_t TFractionData::GetAllUnitsCount() const {
  std::int32_t result = 0;
  for (const TZoneData* zone : FZones) result = CheckedAdd(result, zone->GetTroopsCount());
  return result;
}

std::int32_t TFractionData::GetArmyRating() const {
  std::int32_t result = 0;
  for (const TZoneData* zone : FZones) result = CheckedAdd(result, zone->GetTroopsRating());
  return result;
}

// --- ideology shares ------------------------------------------------------------------------

std::int32_t TFractionData::GetIdeologyPercent(std::string_view AIdeology) const {
  // An unknown name is an error here, whereas GetMainIdeologyPercent reads a missing share as 0.
  const std::int32_t* share = FIdeologyPercent.Find(AIdeology);
  if (!share) throw EGameDataException(Format("Не найдена идеалогия: %s", AIdeology));
  return *share;
}

std::int32_t TFractionData::GetMainIdeologyPercent() const {
  return FIdeologyPercent.ValueOr(FIdeology->Identificator(), 0);
}

// Stores the value unchecked; keeping it within 0..100 is up to the caller.
void TFractionData::SetIdeologyPercent(std::string_view AIdeology, std::int32_t Value) {
  FIdeologyPercent.AddOrSetValue(AIdeology, Value);
}

// Takes N points from the pool in equal parts, writing both APool and the fraction's shares, and
// returns what could not be taken. Example: N = 11 from 2, 20 and 30 starts with change 3, rest 2.
// The first gives 2 and rest becomes 3, the others drop to 17 and 27, then to 16 and 26 with rest
// 1, which the largest pays: 25.
std::int32_t TFractionData::ProcessChance(TOrderedTextDictionary<std::int32_t>& APool, std::int32_t N) {
  if (N <= 0) return 0;
  if (APool.IsEmpty()) return N;
  std::int32_t change = N / APool.Count();
  std::int32_t rest = N % APool.Count();
  while (change > 0) {
    // Iterates over a copy because the body writes to the pool.
    for (const auto& [name, share] : std::vector(APool.Entries())) {
      std::int32_t remaining = 0;
      if (change < share)
        remaining = share - change;
      else
        rest = CheckedAdd(rest, change - share);
      APool.AddOrSetValue(name, remaining);
      SetIdeologyPercent(name, remaining);
    }
    for (const auto& [name, share] : std::vector(APool.Entries()))
      if (share == 0) APool.Remove(name);
    if (APool.IsEmpty()) {
      change = 0;
    } else {
      // Another pass needs rest to reach the pool size, which takes a share smaller than change;
      // that share was just removed, so the pool shrinks and the loop ends.
      change = rest / APool.Count();
      rest = rest % APool.Count();
    }
  }
  // The odd points come from the largest shares; equal shares in pool (scenario) order.
  std::vector<TOrderedTextDictionary<std::int32_t>::TEntry> sorted = APool.Entries();
  const TPairValueComparer<std::string, std::int32_t> comparer;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& A, const auto& B) { return comparer(A, B) < 0; });
  // With a pool left, rest is below its size and its shares are positive, so one point apiece is
  // enough and none goes below 0. With an empty pool, rest is returned as it is.
  for (const auto& [name, share] : sorted) {
    if (rest == 0) break;
    APool.AddOrSetValue(name, share - 1);
    SetIdeologyPercent(name, share - 1);
    --rest;
  }
  return rest;
}

void TFractionData::GrowIdeologies(std::int32_t ChangePercentCount1, std::string_view IdeologyName1,
                                   std::int32_t ChangePercentCount2, std::string_view IdeologyName2) {
  std::int32_t count1 = ChangePercentCount1;
  std::int32_t count2 = ChangePercentCount2;
  std::string name1(IdeologyName1);
  std::string name2(IdeologyName2);
  // An unusable first pair is replaced by the second, so the code below can rely on name1 being
  // the one that grows.
  if (name1.empty() || count1 <= 0) {
    name1 = std::exchange(name2, std::string());
    count1 = std::exchange(count2, 0);
  }
  count2 = std::max(count2, 0);
  if (name1.empty() || count1 == 0) return;

  TOrderedTextDictionary<std::int32_t> pool;
  for (const TIdeologyInfo* ideology : FGame->Scenario().Ideologies()) {
    // Throws if a scenario ideology has no entry, before a share has been changed.
    const std::int32_t share = GetIdeologyPercent(ideology->Identificator());
    if (share > 0) pool.AddOrSetValue(ideology->Identificator(), share);
  }
  // Names compare as the pool compares them: without regard to case.
  const bool sameIdeology = SameText(name1, name2);
  const auto takeOut = [&](const std::string& AName) {
    const std::int32_t share = pool.ValueOr(AName, 0);
    pool.Remove(AName);
    return share;
  };
  // Both growing ideologies leave the pool first, so neither pays for the growth. If count2 is 0,
  // name2 stays in the pool and pays like the others.
  if (!name2.empty() && count2 != 0 && !sameIdeology) {
    const std::int32_t old1 = takeOut(name1);
    const std::int32_t old2 = takeOut(name2);
    const std::int32_t asked = CheckedAdd(count1, count2);
    const std::int32_t left = ProcessChance(pool, asked);
    const std::int32_t fill = asked - left;
    // The larger request bears the shortage first, up to the size of the smaller one. With 10 and
    // 4, left = 3 gives 7 and 4, and left = 6 gives 6 and 2. Equal requests take the else branch,
    // so 5 and 5 with left = 3 give 5 and 2.
    if (count1 > count2) {
      count2 = std::min(count2, CheckedSub(CheckedMul(2, count2), left));
      count1 = fill - count2;
    } else {
      count1 = std::min(count1, CheckedSub(CheckedMul(2, count1), left));
      count2 = fill - count1;
    }
    SetIdeologyPercent(name1, std::clamp(CheckedAdd(old1, count1), 0, 100));
    SetIdeologyPercent(name2, std::clamp(CheckedAdd(old2, count2), 0, 100));
    return;
  }
  if (sameIdeology) count1 = CheckedAdd(count1, count2);
  std::int32_t share = 0;
  if (const std::int32_t* found = pool.Find(name1)) {
    share = *found;
    // Widened to 64 bits so that a huge request cannot overflow before the cap: share 95 with
    // count1 10 is cut to 5.
    if (std::int64_t{share} + count1 > 100) count1 = 100 - share;
    pool.Remove(name1);
  }
  const std::int32_t left = ProcessChance(pool, count1);
  // Subtracting left credits name1 with just the points the others gave up, so the total is kept.
  SetIdeologyPercent(name1, CheckedSub(CheckedAdd(share, count1), left));
}
