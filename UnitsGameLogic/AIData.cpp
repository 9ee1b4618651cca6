/*
 * Keeps what a computer fraction knows about the map and runs its turn. The knowledge is built in
 * layers, enemy points first, then the units each zone needs, then the units it can spare; each
 * layer is cached and rebuilt on demand once its flag marks it stale. A change of a zone's owner
 * or of the profile marks all three, and a new turn marks the last two. The turn itself is a row
 * of tasks in the lobby's queue: answers to past events, an automatic main base, the profile's
 * blocks and the end of the round. Actions leave through Submit, which counts the accepted ones
 * per block. The start-of-day event, or a resumed turn, finds or creates this object and sets it
 * going.
 */
#include "UnitsGameLogic/AIData.h"

#include <algorithm>

#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "core/Checked.h"
#include "core/Format.h"

namespace {

// FinalCount of a need: troops times the profile's modificator, single precision read in double.
std::int32_t NeedCount(std::int32_t ATroops, float AModificator) {
  // Twenty troops at a modificator of 1.5 make a FinalCount of 30.
  return Round32(static_cast<double>(ATroops) * static_cast<double>(AModificator));
}

void AddNeed(TListRecord<TZoneNeededUnits>& ANeeds, TAIZoneType AType, std::int32_t ACount,
             const TBuyUnitsInfo& AInfo) {
  ANeeds.Add(TZoneNeededUnits{AType, ACount, AInfo.Priority});
}

}  // namespace

// --- needs and candidates --------------------------------------------------------------------

bool TZoneNeededUnits::IsConditionsMet(const TZoneData& AZone) const { return AZone.GetTroopsCount() >= FinalCount; }

const TSelectedZoneInfoComparer& TSelectedZoneInfoComparer::Ordinal() {
  static const TSelectedZoneInfoComparer kOrdinal;
  return kOrdinal;
}

// A negative result puts the left candidate first: higher priority weight wins, then the shorter
// path, then the larger number of units. Weights of 5 and 3 give 3 - 5 = -2, so the left one
// leads. The differences are taken in 64 bits, where 32-bit values cannot overflow.
std::int32_t TSelectedZoneInfoComparer::Compare(const TSelectedZoneInfo& ALeft,
                                                const TSelectedZoneInfo& ARight) const noexcept {
  const auto sign = [](std::int64_t ADifference) { return ADifference < 0 ? -1 : ADifference > 0 ? 1 : 0; };
  if (const std::int64_t d = std::int64_t{ARight.WeightByPriority} - ALeft.WeightByPriority) return sign(d);
  if (const std::int64_t d = std::int64_t{ALeft.PathLength} - ARight.PathLength) return sign(d);
  return sign(std::int64_t{ARight.FullUnitsCount} - ALeft.FullUnitsCount);
}

// --- the knowledge object --------------------------------------------------------------------

TFractionAIData::TFractionAIData(TFractionData* AFraction) : TFractionKnownData(AFraction) {
  const TGameData& game = AFraction->Game();
  // All zones of the map are watched, not just the fraction's own, because gaining a zone must be
  // noticed as well as losing one. Zone numbers start at 1.
  for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone)
    game.GetZoneData(zone)->OnOwnerChanged().Subscribe(this, &TFractionAIData::ZoneOnOwnerChanged);
}

// Takes back each subscription, since a zone would otherwise call a destroyed object at its next
// change of owner. The fraction and its game must still exist at this point.
TFractionAIData::~TFractionAIData() {
  ClearBacktracker();
  const TGameData& game = Fraction()->Game();
  for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone)
    game.GetZoneData(zone)->OnOwnerChanged().Unsubscribe(this, &TFractionAIData::ZoneOnOwnerChanged);
}

void TFractionAIData::SetAIInfo(const TFractionAIInfo* AValue) {
  // Setting the same profile again keeps the caches. A different one changes the needs, so
  // everything is marked stale.
  if (AValue == AI()) return;
  TFractionKnownData::SetAIInfo(AValue);
  ResetAll();
}

// Just raises the flags. The rebuild waits for the next reader, so several changes of owner in a
// row cost one rebuild.
void TFractionAIData::ResetAll() {
  FNeedActualizeEnemyPoints = true;
  FNeedActualizeNeededUnits = true;
  FNeedActualizeFreeUnits = true;
}

void TFractionAIData::ZoneOnOwnerChanged(TZoneData* AZone, TFractionData* APrevOwner) {
  // The owner has already changed here, so the test covers a zone lost by this fraction as well as
  // one gained.
  if (APrevOwner == Fraction() || AZone->Owner() == Fraction()) ResetAll();
}

// Tells whether any of the given blocks appears in the profile's list from AOffset on. A negative
// offset counts as 0; an offset past the end, or no profile, gives false.
bool TFractionAIData::HasBlocks(std::int32_t AOffset, std::initializer_list<TAIBlock> ABlocks) const {
  if (!AI()) return false;
  const std::vector<TAIBlock>& blocks = AI()->AIBlocks();
  for (std::size_t i = static_cast<std::size_t>(std::max(AOffset, 0)); i < blocks.size(); ++i)
    if (std::find(ABlocks.begin(), ABlocks.end(), blocks[i]) != ABlocks.end()) return true;
  return false;
}

// Gives a zone's position in the owned list as it was when ActualizeFreeUnits last rebuilt the
// map, or -1 for a zone that was not in it.
std::int32_t TFractionAIData::LocalIndex(std::int32_t AZone) const {
  const auto found = FGlobalToLocal.find(AZone);
  return found == FGlobalToLocal.end() ? -1 : found->second;
}

TLobbyBase& TFractionAIData::Lobby() const { return RunningLobby(); }

void TFractionAIData::ClearBacktracker() {
  for (auto& [local, paths] : FBacktracker) paths.Finalize();
  FBacktracker.clear();
}

// Returns the paths that lead to a zone and works them out on first use. The cache is keyed by
// position in the owned list, so both arguments must mean the same zone. A change in that list
// marks the enemy points stale, and their rebuild empties this cache.
TMovePaths& TFractionAIData::Backtracker(std::int32_t ALocal, std::int32_t AZone) {
  auto found = FBacktracker.find(ALocal);
  if (found != FBacktracker.end()) return found->second;
  TMovePaths& paths = FBacktracker[ALocal];
  paths.Initialize();
  paths.PrepareReverseMoveArmyData(AZone);
  return paths;
}

// --- analysis --------------------------------------------------------------------------------

void TFractionAIData::ActualizeEnemyPoints() {
  // The second flag covers the first call, when there is no map yet whatever the stale flag says.
  if (!FNeedActualizeEnemyPoints && FHasEnemyPoints) return;
  FNeedActualizeEnemyPoints = false;
  TEnclaveCalculator enclaves(Fraction()->FractionIndex());
  enclaves.Initialize();
  FEnemyPoints = std::move(enclaves.EnemyPoints);
  // A fraction without zones gets a map of zeros, so every zone number reads.
  FEnemyPoints.resize(static_cast<std::size_t>(Fraction()->Game().ZonesCount()) + 1, 0);
  FHasEnemyPoints = true;
  // Paths were found for the old map of owners, so they go together with the old points.
  ClearBacktracker();
}

// Lists for each owned zone how many troops it should hold and why. The main base gets base needs
// and no others, a zone at depth below 2 gets border and attack needs, and a deeper one gets a
// garrison. FNeededUnits has one entry per owned zone, even an empty one, so positions match the
// owned list.
void TFractionAIData::ActualizeNeededUnits() {
  if (!FNeedActualizeNeededUnits && FHasNeededUnits) return;
  FNeedActualizeNeededUnits = false;
  ActualizeEnemyPoints();
  using enum TAIBlock;
  using enum TAIZoneType;
  using enum TDiplomacyStatus;
  // Needs are worked out just for roles that some block of the profile uses. Relocation and
  // building look at border, attack and garrison together, so either of them switches all three
  // on.
  const bool relocation = HasBlocks(0, {aibRelocationArmy, aibBuilding});
  const bool attack = relocation || HasBlocks(0, {aibBuyAtackArmy});
  const bool border = relocation || HasBlocks(0, {aibBuyBorderGuardForEnemy, aibBuyBorderGuardForNeutral,
                                                  aibBuyBorderGuardForAllies});
  const bool garrison = relocation || HasBlocks(0, {aibBuyGarrison});
  const bool baseGuard = HasBlocks(0, {aibBuyBaseGuard, aibRelocationArmy});
  TFractionData& fraction = *Fraction();
  const TFractionAIInfo& profile = *AI();
  FNeededUnits.clear();
  for (std::int32_t local = 0; local < fraction.ZonesCount(); ++local) {
    TListRecord<TZoneNeededUnits> needs(4);
    const TZoneData& zone = *fraction.Zone(local);
    const std::int32_t depth = FEnemyPoints[static_cast<std::size_t>(zone.ZoneIndex())];
    // Incoming neighbours of another owner, with the status towards it.
    const auto forEachForeign = [&](const std::vector<TZoneData*>& ALinks, auto AVisit) {
      // The caller chooses the links: incoming ones for guards, as an attack would arrive that
      // way, and outgoing ones for an attack of its own. Own zones and zones without an owner are
      // left out.
      for (const TZoneData* other : ALinks)
        if (other->Owner() && other->Owner() != &fraction)
          AVisit(*other, fraction.GetDiplomaticStatus(*other->Owner()));
    };
    if (&zone == fraction.MainZone()) {
      if (baseGuard) {
        // A base at the front is measured against each foreign neighbour in turn, so it can carry
        // several needs at once. Farther back it is measured against its own active mutants.
        if (depth < 2) {
          forEachForeign(zone.IncomingZones(), [&](const TZoneData& AOther, TDiplomacyStatus AStatus) {
            const TBuyUnitsInfo* info = nullptr;
            if (IsDiplomacyStatusEquals(AStatus, dsWar))
              info = &profile.BaseGuardFrontEnemy();
            else if (IsDiplomacyStatusEquals(AStatus, dsNeutral))
              info = &profile.BaseGuardFrontNeutral();
            else if (IsDiplomacyStatusEquals(AStatus, dsAlly))
              info = &profile.BaseGuardFrontAllies();
            if (info)
              AddNeed(needs, aiztBase, NeedCount(AOther.GetTroopsCount(), info->MotivationModificator), *info);
          });
        } else {
          AddNeed(needs, aiztBase,
                  NeedCount(zone.NeedUnitsForBlockUpActiveMutants(), profile.BaseGuardBehind().MotivationModificator),
                  profile.BaseGuardBehind());
        }
      }
    } else if (depth < 2) {
      if (border)
        forEachForeign(zone.IncomingZones(), [&](const TZoneData& AOther, TDiplomacyStatus AStatus) {
          if (IsDiplomacyStatusEquals(AStatus, dsWar))
            AddNeed(needs, aiztBorderWithEnemy,
                    NeedCount(AOther.GetTroopsCount(), profile.BorderGuardForEnemy().MotivationModificator),
                    profile.BorderGuardForEnemy());
          else if (IsDiplomacyStatusEquals(AStatus, dsNeutral))
            AddNeed(needs, aiztBorderWithNeutral,
                    NeedCount(AOther.GetTroopsCount(), profile.BorderGuardForNeutral().MotivationModificator),
                    profile.BorderGuardForNeutral());
          else if (IsDiplomacyStatusEquals(AStatus, dsAlly))
            AddNeed(needs, aiztBorderWithAlly,
                    NeedCount(AOther.GetTroopsCount(), profile.BorderGuardForAllies().MotivationModificator),
                    profile.BorderGuardForAllies());
        });
      if (attack)
        forEachForeign(zone.OutgoingZones(), [&](const TZoneData& AOther, TDiplomacyStatus AStatus) {
          // Attack needs arise towards enemies alone, along the same links that AIWarBlock
          // follows.
          if (IsDiplomacyStatusEquals(AStatus, dsWar))
            AddNeed(needs, aiztAttack,
                    NeedCount(AOther.GetTroopsCount(), profile.Attack().BuyUnits.MotivationModificator),
                    profile.Attack().BuyUnits);
        });
    } else if (garrison) {
      AddNeed(needs, aiztGarrison,
              NeedCount(zone.NeedUnitsForBlockUpActiveMutants(), profile.Garrison().MotivationModificator),
              profile.Garrison());
    }
    FNeededUnits.push_back(std::move(needs));
  }
  FHasNeededUnits = true;
}

// Works out which units each zone can give away and still keep its FinalCount. The result is kept
// by zone in FFreeUnits and by rank in FRecruits; RelocateZoneGuard lowers the first as it sends
// units off. A zone without needs offers none.
void TFractionAIData::ActualizeFreeUnits() {
  if (!FNeedActualizeFreeUnits && FHasFreeUnits) return;
  ActualizeNeededUnits();
  FNeedActualizeFreeUnits = false;
  const TFractionData& fraction = *Fraction();
  FFreeUnits.assign(static_cast<std::size_t>(fraction.ZonesCount()), TRecruits{});
  FGlobalToLocal.clear();
  for (std::int32_t local = 0; local < fraction.ZonesCount(); ++local)
    FGlobalToLocal[fraction.Zone(local)->ZoneIndex()] = local;
  for (std::int32_t local = 0; local < fraction.ZonesCount(); ++local) {
    const TZoneData& zone = *fraction.Zone(local);
    const TRecruits& troops = zone.Troops();
    const std::int32_t count = zone.GetTroopsCount();
    bool first = true;
    TRecruits free{};
    for (const TZoneNeededUnits& need : FNeededUnits[static_cast<std::size_t>(local)]) {
      if (need.FinalCount >= count) continue;
      const std::int32_t spare = count - need.FinalCount;
      // The least wanted ranks leave first: passes over the list from its end.
      TRecruits picked{};
      std::int32_t total = 0;
      // Unlike TakeCandidateUnits this never goes past its limit. With 10 troops and a FinalCount
      // of 7 there are 3 to spare; for a priority of A, B and enough of both, the passes pick B, A
      // and then B.
      for (bool progress = true; progress && total < spare;) {
        progress = false;
        std::int32_t inPass = 0;
        for (auto it = need.Priority.rbegin(); it != need.Priority.rend() && inPass < 4 && total < spare; ++it)
          if (picked[*it] < troops[*it]) {
            ++picked[*it];
            ++inPass;
            ++total;
            progress = true;
          }
      }
      if (first) {
        free = picked;
        first = false;
      } else {
        // Where several needs have units to spare, a rank gives the smallest number among them. If
        // one need frees one A and two B and another frees one of each, one of each is free.
        for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) free[rank] = std::min(free[rank], picked[rank]);
      }
    }
    FFreeUnits[static_cast<std::size_t>(local)] = free;
  }
  // For each rank, the positions of the zones that have some to spare. AIRelocationArmyBlock uses
  // these lists to see whether there is anything to move at all.
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    FRecruits[rank].clear();
    for (std::int32_t local = 0; local < fraction.ZonesCount(); ++local)
      if (FFreeUnits[static_cast<std::size_t>(local)][rank] > 0) FRecruits[rank].push_back(local);
  }
  FHasFreeUnits = true;
}

// --- the turn --------------------------------------------------------------------------------

void TFractionAIData::ProcessAI() {
  // Troops change between turns without any zone changing hands, so these two layers are rebuilt
  // each turn. The enemy points stay until an owner or the profile changes.
  FNeedActualizeNeededUnits = true;
  FNeedActualizeFreeUnits = true;
  TLobbyBase& lobby = Lobby();
  TFractionData& fraction = *Fraction();
  // The tasks are queued in the order in which they must run: past events are answered first and
  // the round ends last. They hold a bare pointer to this object, which therefore has to outlive
  // them.
  lobby.QueueTask([this] { DoAIActionToEvents(); });
  if (fraction.Game().Constants().IsEnableAutoMainBase(fraction.Identificator()))
    lobby.QueueTask([this] { DoAutoMainBase(); });
  if (AI())
    for (const TAIBlock block : AI()->AIBlocks()) lobby.QueueTask([this, block] { RunBlock(block); });
  lobby.QueueTask(fraction.FractionIndex(), [this](std::int32_t AIndex) { AddEndRound(AIndex); });
}

void TFractionAIData::DoAIActionToEvents() {
  // The start of this turn is applied and in the history before anything is read.
  Lobby().WaitEventsQueueIsEmpty();
  if (TGameEngine::GameClosing()) return;
  // Paths also follow alliances, which mark nothing stale; a turn never reuses another's, so
  // a loaded game moves as the one that went on.
  ClearBacktracker();
  TGameHistoryLog* history = TGameEngine::Events();
  if (!history) return;
  const std::int32_t day = GameCurrentDay();
  std::int32_t index = history->EventIndexOfDay(-1);
  // On the first day all events from the starting index count. Later the walk skips ahead to this
  // fraction's own start of a day and answers what follows.
  bool counting = day <= 1;
  // Answering an offer appends to the history, so its end is read afresh each time.
  for (; index < history->GetCount(); ++index) {
    TBaseEvent* event = history->GetEvent(index);
    if (!counting) {
      const auto* start = dynamic_cast<const TFractionStartDayBase*>(event);
      counting = start && start->Fraction() == Fraction();
      if (!counting) continue;
    }
    const auto* own = dynamic_cast<const TOnePlayerEvent*>(event);
    // The fraction does not answer its own actions. Events that are not a TOnePlayerEvent have no
    // creator to compare and go through.
    if (own && own->EventCreator() == Fraction()) continue;
    event->ProcessAI(this);
  }
}

// Picks a main base for a fraction that has none; an existing base is left alone. It runs ahead of
// the profile's blocks, so those that guard or build at the base can find one.
void TFractionAIData::DoAutoMainBase() {
  if (TGameEngine::GameClosing()) return;
  std::unique_ptr<TSetMainZoneBase> event;
  {
    TLobbyReadLock lock(Lobby());
    if (Fraction()->MainZone()) return;
    ActualizeEnemyPoints();
    TEnclaveCalculator enclaves(Fraction()->FractionIndex());
    enclaves.EnemyPoints = FEnemyPoints;
    const std::int32_t best = enclaves.CalculateBestBasePlace();
    if (best <= 0) return;
    event = MakeAction<TSetMainZoneBase>();
    event->SetZone(Fraction()->Game().GetZoneData(best));
  }
  Submit(std::move(event));
}

void TFractionAIData::AddEndRound(std::int32_t AFractionIndex) {
  TLobbyBase& lobby = Lobby();
  {
    TLobbyReadLock lock(lobby);
    const std::int32_t current = Fraction()->Game().CurrentFraction();
    // The index was fixed when the task was queued. If another fraction were current by now, the
    // end event would not belong to the running round.
    TV_ASSERT(current == AFractionIndex, Format("Expected %d, actual %d", AFractionIndex, current));
  }
  // The end event alone: the autosave and the log line of a player's end of turn would cost a
  // save per computer turn.
  auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
  end->SetEventCreator(Fraction());
  lobby.AddAndProcessEvent(std::move(end), false);
}

void TFractionAIData::RunBlock(TAIBlock ABlock) {
  using enum TAIBlock;
  FRunningBlock = ABlock;
  FInBlock = true;
  // Every case returns straight out of the switch, so the flag is lowered by a destructor, which
  // also runs if a block throws.
  struct TLeave {
    bool& InBlock;
    ~TLeave() { InBlock = false; }
  } leave{FInBlock};
  switch (ABlock) {
    case aibEconomic: return AIEconomicBlock();
    case aibKillMutants: return AIKillMutantsBlock();
    case aibAtack: return AIWarBlock();
    case aibDiplomacy: return AIDiplomacyBlock();
    case aibBuyGarrison: return AIBuyGarrisonBlock();
    case aibBuyAtackArmy: return AIBuyAtackArmyBlock();
    case aibBuyBorderGuardForEnemy: return AIBuyBorderGuardWithEnemyBlock();
    case aibAdvisor: return AIAdvisorBlock();
    case aibBrainControl: return AIBrainControlBlock();
    case aibDiplomacyMoney: return AIDiplomacyMoneyBlock();
    case aibBuyUpgrades: return AIBuyUpgradesBlock();
    case aibBuyBorderGuardForNeutral: return AIBuyBorderGuardWithNeutralBlock();
    case aibBuyBorderGuardForAllies: return AIBuyBorderGuardWithAlliesBlock();
    case aibBuyBaseGuard: return AIBuyBaseGuardBlock();
    case aibChangeMainBase: return AIChangeMainBaseBlock();
    case aibRelocationArmy: return AIRelocationArmyBlock();
    case aibBuilding: return AIBuildingBlock();
    case aibCheat: return AICheatBlock();
  }
}

void TFractionAIData::CheckCreator(const TOnePlayerEvent& AEvent) const {
  // An event without a creator is reported as -1.
  const std::int32_t creator = AEvent.EventCreator() ? AEvent.EventCreator()->FractionIndex() : -1;
  TV_ASSERT(AEvent.EventCreator() == Fraction(), Format("Expected %d, actual %d", Fraction()->FractionIndex(), creator));
}

TSubmitResult TFractionAIData::Submit(std::unique_ptr<TOnePlayerEvent> AEvent) {
  TSubmitResult result = Lobby().AddAIEvent(std::move(AEvent));
  // Counts accepted actions of the running block. Answers to events and the automatic main base
  // are submitted outside a block and stay out of the count.
  if (result && FInBlock) ++FActed[FRunningBlock];
  return result;
}

void TFractionAIData::DebugLine(const char* AText) {
  // Goes to the lobby directly and not through Submit, so debug text does not count as an action
  // of the block.
  Lobby().AddAndProcessEvent(std::make_unique<TDebugEvent>(Fraction()->FractionIndex(), AText, 0xFFFFFF), true);
}

// --- the start of a turn ---------------------------------------------------------------------

TFractionAIData& TFractionStartDayHost::AIDataOf(TFractionData& AFraction) {
  if (auto* known = dynamic_cast<TFractionAIData*>(AFraction.KnownData())) return *known;
  AFraction.SetKnownData(std::make_unique<TFractionAIData>(&AFraction));
  return static_cast<TFractionAIData&>(*AFraction.KnownData());
}

void TFractionStartDayHost::DoProcess() {
  TFractionStartDayBase::DoProcess();
  // Who plays was decided as the turn was ordered and told the others with the event.
  if (!FFraction || !FComputerPlays) return;
  AIDataOf(*FFraction).ProcessAI();
}

void TFractionStartDayHost::ResumeTurn(TFractionData& AFraction) {
  TFractionAIData* data;
  {
    // The write lock covers just the lookup and possible creation. It ends before ProcessAI queues
    // the turn.
    TLobbyWriteLock lock(RunningLobby(), "ResumeTurn");
    data = &AIDataOf(AFraction);
  }
  data->ProcessAI();
}

// --- bonus goods -----------------------------------------------------------------------------

std::string TAICheatMoneyEvent::CheckResources() {
  if (std::string refusal = CreatorRefusal(FEventCreator); !refusal.empty()) return refusal;
  // Refuses the event when the fraction is not played by the computer. An empty text means it is
  // accepted.
  if (!RunningLobby().ComputerPlays(FEventCreator->FractionIndex()))
    return "Читерскими деньгами пользуется игрок, вместо бота";
  return {};
}

void TAICheatMoneyEvent::DoProcess() {
  // The profile, not the knowledge: only the machine that plays the computer's turn has its
  // knowledge, and every machine must add the same goods.
  const TFractionAIInfo* profile = FEventCreator ? FEventCreator->Info().GetAI(FEventCreator->Ideology()) : nullptr;
  if (!profile) return;
  const TAICheat& cheat = profile->Cheat();
  // Names and amounts are two parallel lists. If their lengths differ, the shorter one ends the
  // loop and the surplus entries are ignored.
  for (std::size_t i = 0; i < cheat.Resources.size() && i < cheat.ResourcesCount.size(); ++i)
    // A count below 0 in the profile adds nothing rather than taking goods away.
    if (cheat.ResourcesCount[i] > 0) FEventCreator->AddStock(cheat.Resources[i], cheat.ResourcesCount[i]);
}

std::string TAICheatMoneyEvent::GetMessage() const { return GameText("[GameLog].LT_11"); }

void AIInitialize() {
  TEventFactory& factory = GetEventFactory();
  factory.RegisterBase<TAICheatMoneyEvent>();
}
