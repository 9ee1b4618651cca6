/*
 * Carries the game from one fraction's turn to the next and through the night between two days.
 * When a turn ends, QueueNextTurn queues the start of the next fraction or, with nobody left to
 * play, the end-of-round event. TEndRoundEventMain queues the night's steps as lobby tasks; their
 * order matters, because later steps read what earlier ones changed, and the last one starts the
 * new day. Steps change the game under the lobby's write lock or queue further events that do the
 * work. Optional steps come in through gHooks, and an unset hook skips its step.
 */
#include "UnitsGameLogic/EndRound.h"

#include <string_view>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/Achievements.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "services/DebugUtils.h"
#include "services/Global.h"
#include "core/Checked.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

namespace {

using C = TGameDataConverter;

// The mutants are an ordinary fraction found by this identificator, so a scenario with active
// mutants needs a fraction of that name.
constexpr std::string_view kMutants = "Mutants";

// Shared by all steps and replaced as a whole by SetEndRoundHooks. Each use tests its hook first,
// so a partly filled set is allowed.
TEndRoundHooks gHooks;

bool IsMutants(const TFractionData& AFraction) { return SameText(AFraction.Identificator(), kMutants); }

void QueueStartOf(TLobbyBase& ALobby, TFractionData* AFraction) {
  auto start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
  start->SetFraction(AFraction);
  ALobby.AddAndProcessEvent(std::move(start), false);
}

// A hook may return null to say that it has nothing to do; then nothing is queued.
void QueueEvent(TLobbyBase& ALobby, std::unique_ptr<TBaseEvent> AEvent) {
  if (AEvent) ALobby.AddAndProcessEvent(std::move(AEvent), false);
}

// The living fractions in index order; read under the lobby's read lock.
std::vector<TFractionData*> LivingFractions(TLobbyBase& ALobby) {
  // The lock ends with the function, so the caller gets a snapshot: a fraction that dies while the
  // caller walks the list is still visited.
  TLobbyReadLock lock(ALobby);
  const TGameData& game = TGameEngine::RunningGame();
  std::vector<TFractionData*> living;
  for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i)
    if (game.GetFractionData(i)->IsAlive()) living.push_back(game.GetFractionData(i));
  return living;
}

// --- the end-of-round steps, on the task thread ------------------------------------------

void ResetWorkshops(TLobbyBase& ALobby) {
  // The wait comes before the lock, so events already queued still count against the old day and
  // the reset to 0 comes after them.
  ALobby.WaitEventsQueueIsEmpty();
  TLobbyWriteLock lock(ALobby, "ResetWorkshops");
  const TGameData& game = TGameEngine::RunningGame();
  for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i) game.GetFractionData(i)->SetProcessedItemCount(0);
}

void ActualizeAlive(TLobbyBase& ALobby) {
  ALobby.WaitEventsQueueIsEmpty();
  TEndRoundEventBase::InternalSetLiveStatusFraction(ALobby);
}

// Has no wait of its own: it is queued directly behind ActualizeAlive, which waits for the events
// and queues none.
void AutoArtsSearch(TLobbyBase& ALobby) {
  if (!gHooks.MakeAutoArtsSearch) return;
  for (TFractionData* fraction : LivingFractions(ALobby)) {
    bool searches;
    {
      // The inner block releases the read lock before the hook is called and its event queued, so
      // the lock is not held while that event is processed. Desertion and Production follow the
      // same pattern.
      TLobbyReadLock lock(ALobby);
      const TScenarioSettingsInfo& constants = fraction->Game().Constants();
      // Either of the two rules is enough to start the search.
      searches = GetCheckActiveRuleFractionBool(*fraction, constants.IndexRuleForMaxAutoSearchArts()) ||
                 GetCheckActiveRuleFractionBool(*fraction, constants.IndexRuleForPartAutoSearchArts());
    }
    if (searches) QueueEvent(ALobby, gHooks.MakeAutoArtsSearch(*fraction));
  }
}

void Burst(TLobbyBase& ALobby) {
  ALobby.WaitEventsQueueIsEmpty();
  std::int32_t every;
  std::int32_t day;
  {
    TLobbyReadLock lock(ALobby);
    const TGameData& game = TGameEngine::RunningGame();
    every = game.Scenario().SpecialEvents(TSpecialEvents::seBurstEvent).BurstEverySteps();
    day = game.CurrentStep();
  }
  // Guards the remainder below, which would divide by zero for an interval of 0. The step reports
  // the bad interval and ends, and the rest of the night goes on.
  if (every <= 0) {
    TGlobal::ShowErrorMessageAsync(GameText("[Other].Exception_3"), nullptr);
    return;
  }
  // With an interval of 5 the burst comes on days 5, 10, 15 and so on.
  if (day % every == 0 && gHooks.MakeBurst) QueueEvent(ALobby, gHooks.MakeBurst());
}

void RandomEvent(TLobbyBase& ALobby) {
  ALobby.WaitEventsQueueIsEmpty();
  if (gHooks.MakeRandomEvent) QueueEvent(ALobby, gHooks.MakeRandomEvent());
}

void GrowIdeologies(TLobbyBase& ALobby) {
  ALobby.WaitEventsQueueIsEmpty();
  TEndRoundEventBase::EndRoundChangePercentIdeology(ALobby);
}

void Desertion(TLobbyBase& ALobby) {
  ALobby.WaitEventsQueueIsEmpty();
  if (!gHooks.MakeIdeologyLeaveUnits) return;
  for (TFractionData* fraction : LivingFractions(ALobby)) {
    bool leaves;
    {
      TLobbyReadLock lock(ALobby);
      // Judged after GrowIdeologies has run, so tonight's growth counts. A main ideology of 49
      // percent loses units, one of 50 does not; a fraction without units is passed over.
      leaves = fraction->GetMainIdeologyPercent() < 50 && fraction->GetAllUnitsCount() >= 1;
    }
    if (leaves) QueueEvent(ALobby, gHooks.MakeIdeologyLeaveUnits(*fraction));
  }
}

void Production(TLobbyBase& ALobby) {
  ALobby.WaitEventsQueueIsEmpty();
  if (!gHooks.MakeBuildingProduce) return;
  // The list of the living is taken once for all buildings, while ownership is asked again for
  // each pair, because production events queued earlier in the loop may already have been applied.
  const std::vector<TFractionData*> living = LivingFractions(ALobby);
  for (const TBuildInfo* build : TGameEngine::RunningScenario().Builds()) {
    // Only production buildings matter here; each gives one event for each living fraction that
    // has it, the mutants excepted.
    if (build->BuildBonus() != TBuildBonus::bbProduction) continue;
    for (TFractionData* fraction : living) {
      bool has;
      {
        TLobbyReadLock lock(ALobby);
        has = !IsMutants(*fraction) && fraction->HasBuilding(build);
      }
      if (has) QueueEvent(ALobby, gHooks.MakeBuildingProduce(*build, *fraction));
    }
  }
}

void Economy(TLobbyBase& ALobby) {
  ALobby.WaitEventsQueueIsEmpty();
  // Unlike Production this does not leave out the mutants: every living fraction gets its economy
  // event, and TResourceProcessEventBase::DoProcess does the sums.
  for (TFractionData* fraction : LivingFractions(ALobby)) {
    auto event = GetEventFactory().CreateEvent<TResourceProcessEventBase>();
    event->SetFraction(fraction);
    ALobby.AddAndProcessEvent(std::move(event), false);
  }
}

void Achievements(TLobbyBase& ALobby) {
  ALobby.WaitEventsQueueIsEmpty();
  if (gHooks.CheckAchievements) gHooks.CheckAchievements();
}

}  // namespace

// --- the end of a turn ---------------------------------------------------------------------

void TFractionEndRoundEventMain::DoProcess() {
  TFractionEndRoundEventBase::DoProcess();
  // The creator may be null; QueueNextTurn then searches from the first fraction.
  QueueNextTurn(RunningLobby(), FEventCreator);
}

// Human players go first in lobby order, then the other fractions by index. With fractions 0 to 3
// and a single active player on fraction 1, the end of that player's turn leaves start at 0, so 0
// plays, then 2, then 3, and then the round ends. Exactly one event is queued on each call.
void TFractionEndRoundEventMain::QueueNextTurn(TLobbyBase& ALobby, const TFractionData* AEnded) {
  const TGameData& game = TGameEngine::RunningGame();
  TGameHistoryLog& history = *TGameEngine::Events();
  std::int32_t start = 0;
  if (AEnded) {
    const std::int32_t creator = AEnded->FractionIndex();
    if (ALobby.IsPlayerFraction(creator)) {
      const std::int32_t next = ALobby.GetNextPlayer(ALobby.GetPlayerByFraction(creator));
      // An index at or past PlayersCount means that no player follows. The start then stays 0, so
      // that fractions with a lower index than the last player's get their turn too.
      if (next < ALobby.PlayersCount()) {
        const std::int32_t fraction = ALobby.PlayerFraction(next);
        if (!history.IsAlreadyPlay(fraction)) {
          QueueStartOf(ALobby, game.GetFractionData(fraction));
          return;
        }
        start = creator + 1;
      }
    } else {
      // After a computer fraction the search goes on behind it, as the lower indexes have had
      // their chance.
      start = creator + 1;
    }
  }
  for (std::int32_t i = start; i < game.GetFractionsCount(); ++i) {
    TFractionData* fraction = game.GetFractionData(i);
    // Dead fractions, active players' fractions, the mutants and those that have already played
    // today are passed over. The mutants get no turn; they act at night through ProcessMutants.
    if (fraction->IsAlive() && !ALobby.IsActivePlayerFraction(i) && !IsMutants(*fraction) &&
        !history.IsAlreadyPlay(i)) {
      QueueStartOf(ALobby, fraction);
      return;
    }
  }
  ALobby.AddAndProcessEvent(GetEventFactory().CreateEvent<TEndRoundEventBase>(), false);
}

// Picks up the chain of turns when the day's history holds an ended turn but no end of the round,
// by queueing what that turn's end would have queued. It does nothing for a negative index or a
// turn that is still running.
void TFractionEndRoundEventMain::GoOnAfterSavedEnd(TLobbyBase& ALobby, std::int32_t AFraction) {
  TGameHistoryLog& history = *TGameEngine::Events();
  if (AFraction < 0 || !history.IsTurnEnded(AFraction)) return;
  // A save made in the night cannot tell which of its steps were done: those that change the
  // state themselves leave no event behind.
  for (std::int32_t i = history.EventIndexOfDay(0); i < history.GetCount(); ++i)
    if (dynamic_cast<const TEndRoundEventBase*>(history.GetEvent(i))) return;
  QueueNextTurn(ALobby, TGameEngine::RunningGame().GetFractionData(AFraction));
}

bool TFractionEndRoundEventMain::NeedAddToLog() const {
  return FEventCreator && TFractionEndRoundEventBase::NeedAddToLog();
}

// --- the end of the round ------------------------------------------------------------------

std::string TEndRoundEventBase::GetLogMessage() const { return GameText("[GameLog].FT_2"); }

bool TEndRoundEventBase::NeedAddToLog() const { return IsDebugMode() && IsRightDetailLevel(); }

void TEndRoundEventBase::DoProcess() {
  LogWithStack(this, "DoProcess", "Round ended");
  TLobbyBase& lobby = RunningLobby();
  // Only queues the work: the reset waits for the events queue to empty, so it belongs on the task
  // thread and not inside an event. The task keeps a reference to the lobby, which must outlive
  // it.
  lobby.QueueTask([&lobby] { ResetWorkshops(lobby); });
}

void TEndRoundEventBase::InternalSetLiveStatusFraction(TLobbyBase& ALobby) {
  TLobbyWriteLock lock(ALobby, "ActualizeLiveStatuses");
  TGameEngine::RunningGame().ActualizeLiveStatuses();
}

// The leader and the advisor each push their own ideology. A person who is absent, has no positive
// bonus or whose ideology already stands at 100 percent leaves the slot at 0. A leader with bonus
// 3 at 60 percent and an advisor with bonus 0 give the amounts 3 and 0.
void TEndRoundEventBase::EndRoundChangePercentIdeology(TLobbyBase& ALobby) {
  TLobbyWriteLock lock(ALobby, "GrowIdeologies");
  const TGameData& game = TGameEngine::RunningGame();
  for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i) {
    TFractionData& fraction = *game.GetFractionData(i);
    if (!fraction.IsAlive()) continue;
    std::int32_t amount[2] = {0, 0};
    std::string name[2];
    const TLeaderInfo* sources[2] = {fraction.Leader(), fraction.Advisor()};
    for (int s = 0; s < 2; ++s) {
      const TLeaderInfo* source = sources[s];
      if (source && source->IdeologyBonus() > 0 && fraction.GetIdeologyPercent(source->Ideology()) < 100) {
        amount[s] = source->IdeologyBonus();
        name[s] = source->Ideology();
      }
    }
    // Both slots are filled before anything grows, so the advisor's test against 100 does not see
    // the leader's growth of the same night.
    fraction.GrowIdeologies(amount[0], name[0], amount[1], name[1]);
  }
}

void TEndRoundEventMain::DoProcess() {
  // Must come first: the base queues the workshop reset, which thereby runs ahead of the steps
  // below. The conditions below are read now, while the steps read the game only when their task
  // runs.
  TEndRoundEventBase::DoProcess();
  TLobbyBase& lobby = RunningLobby();
  const TGameData& game = TGameEngine::RunningGame();
  const TScenarioSettingsInfo& constants = game.Constants();
  // The steps that walk the living fractions rely on fresh live statuses, so this is repeated
  // wherever a step before may have changed them.
  lobby.QueueTask([&lobby] { ActualizeAlive(lobby); });
  lobby.QueueTask([&lobby] { AutoArtsSearch(lobby); });
  if (lobby.EnableBurst()) lobby.QueueTask([&lobby] { Burst(lobby); });
  if (constants.ActiveMutantsEveryRound()) {
    // Zones are numbered from 1, so the last number is included. Each zone gets a task of its own.
    for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone) lobby.QueueTask(zone, ProcessMutants);
    // A mutant victory takes the zone from its owner, which may have been the owner's last.
    lobby.QueueTask([&lobby] { ActualizeAlive(lobby); });
  }
  if (lobby.EnableRandomEvents()) lobby.QueueTask([&lobby] { RandomEvent(lobby); });
  if (constants.BrainPsy() && game.BrainPsyAtive())
    lobby.QueueTask([] {
      if (gHooks.EventBrain) gHooks.EventBrain(TSpecialEvents::seBrainPsyWorkEvent);
    });
  if (constants.BrainMixer() && game.BrainMixerActive())
    lobby.QueueTask([] {
      if (gHooks.EventBrain) gHooks.EventBrain(TSpecialEvents::seBrainMixerWorkEvent);
    });
  // Queued whatever options are on, so that ideology growth, desertion, production and economy
  // work with current live statuses.
  lobby.QueueTask([&lobby] { ActualizeAlive(lobby); });
  lobby.QueueTask([&lobby] { GrowIdeologies(lobby); });
  lobby.QueueTask([&lobby] { Desertion(lobby); });
  lobby.QueueTask([&lobby] { Production(lobby); });
  if (constants.EndRoundChangeResources()) lobby.QueueTask([&lobby] { Economy(lobby); });
  if (lobby.IsSinglePlayer() && !lobby.GetActivePlayerIsJudge() && constants.Achievements())
    lobby.QueueTask([&lobby] { Achievements(lobby); });
  // Has to stay last: a step queued behind it would run after the new day had begun.
  lobby.QueueTask([&lobby] { lobby.HostNewDayProcess(); });
}

// --- the economy of one fraction -----------------------------------------------------------

std::string TResourceProcessEventBase::GetMessage() const {
  const TFormatArg args[] = {TFormatArg(FCountLeaveUnits)};
  return CountKeyText("[GameLog].LT_17", FCountLeaveUnits, args);
}

std::string TResourceProcessEventBase::GetName() const { return FFraction ? FFraction->Info().Name() : std::string(); }

// An economy without losses stays out of the log, and outside debug mode only the active player's
// own losses are shown.
bool TResourceProcessEventBase::NeedAddToLog() const {
  return FCountLeaveUnits >= 1 && (IsDebugMode() || IsActivePlayer(FFraction)) && IsRightDetailLevel();
}

void TResourceProcessEventBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TGlobalEvent::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "CountLeaveUnits", FCountLeaveUnits, IsRead);
}

// Sums the zones' recruit growth, feeds the troops when the food event applies to the fraction,
// then pays out recruits and commands. Growth is summed before any troops leave, so tonight's
// losses do not reduce it.
void TResourceProcessEventBase::DoProcess() {
  TV_ASSERT(FFraction, "The economy needs a fraction");
  TFractionData& fraction = *FFraction;
  const TGameData& game = fraction.Game();
  FCountLeaveUnits = 0;
  TRecruits totals{};
  const std::int32_t comming = fraction.GetSummaBonusOfUpgrade("UpRecruitsCountComming");
  for (TZoneData* zone : fraction.Zones()) {
    const TRecruits growth = zone->GetRecruits();
    // The upgrade's bonus is added per zone and rank, and only where that rank grows at all. With
    // a bonus of 1, a growth of 2 counts as 3 and a growth of 0 stays 0.
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      if (growth[rank] > 0) totals[rank] = CheckedAdd(totals[rank], CheckedAdd(growth[rank], comming));
  }
  if (game.Scenario().SpecialEvents(TSpecialEvents::seNoFoodEvent).IsWorkForFraction(&fraction.Info())) {
    for (TZoneData* zone : fraction.Zones()) {
      TRecruits troops = zone->Troops();
      for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
        // Higher ranks eat more: 4 units of the rank with ordinal 0 need 4 food, 4 of the rank
        // with ordinal 1 need 8.
        const std::int32_t need = CheckedMul(troops[rank], Ord(rank) + 1);
        // Read anew for each rank, because the ranks and zones fed before have already used some
        // of it.
        const std::int32_t food = fraction.GetResources(TFractionResources::frFood);
        if (food < need) {
          // A rank that cannot be fed in full loses a single unit in this zone and eats nothing.
          // With 7 food and a need of 8, one unit leaves and the 7 remain for those that follow.
          --troops[rank];
          FCountLeaveUnits = CheckedAdd(FCountLeaveUnits, 1);
        } else {
          fraction.SetResources(TFractionResources::frFood, food - need);
        }
      }
      // The loop worked on a copy, so the losses count only once it is written back.
      zone->SetTroops(troops);
    }
  }
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const std::int32_t total = CheckedAdd(totals[rank], fraction.BonusRecruitGrowth(rank));
    // The rank's ordinal serves as the offset from the novice entry in both enumerations. The
    // recruit entries there must stay consecutive and in the order of TTypeRecruit, or growth
    // would land in another resource.
    const auto resource = static_cast<TFractionResources>(Ord(TFractionResources::frNovice) + Ord(rank));
    const auto limit = static_cast<TFractionLimitedResources>(Ord(TFractionLimitedResources::flrNovice) + Ord(rank));
    fraction.SetResourcesWithLimit(resource, limit, CheckedAdd(fraction.GetResources(resource), total));
  }
  const std::int32_t index = fraction.FractionIndex();
  const std::int32_t commands =
      CheckedAdd(GetBonusComandsAllBuildAllZoneInt(index), GetBonusComandsWithoutZoneInt(index));
  fraction.SetResourcesWithLimit(TFractionResources::frCommands, TFractionLimitedResources::flrCommands,
                                 CheckedAdd(fraction.GetResources(TFractionResources::frCommands), commands));
}

// --- the mutants of one zone ---------------------------------------------------------------

TColor TMutantsInZoneBase::GetColor() const {
  return IsActivePlayer(FFractionOwner) && MutantsWon() ? 17919 : 0xC0C0C0;
}

std::int32_t TMutantsInZoneBase::GetDetailLevel() const {
  // A lost zone matters to every reader; a raid beaten off or drawn matters more to the owner than
  // to the others.
  if (MutantsWon()) return 1;
  return IsActivePlayer(FFractionOwner) ? 2 : 3;
}

std::string TMutantsInZoneBase::GetMessage() const {
  std::string outcome;
  // Results are seen from the attackers' side: brVictory is a victory of the mutants, which
  // DoProcess answers by handing them the zone.
  switch (FBattleResult.BattleResult) {
    case TBattleFinal::brDraw: outcome = GameText("[GameLog].LT_7"); break;
    case TBattleFinal::brVictory: outcome = GameText("[GameLog].LT_8"); break;
    case TBattleFinal::brDefeat: outcome = GameText("[GameLog].LT_9"); break;
  }
  const std::string zone = FZone ? FZone->ZoneInfo().Title() : std::string();
  const std::string location =
      FZone && FZone->ZoneInfo().Location() ? FZone->ZoneInfo().Location()->Title() : std::string();
  const std::string owner = FFractionOwner ? FFractionOwner->Info().Name() : std::string();
  const TFormatArg args[] = {TFormatArg(zone), TFormatArg(location), TFormatArg(owner)};
  return GameText("[GameLog].LT_5") + " " + KeyText("[Gamelog].LT_10", args) + " " + outcome;
}

std::string TMutantsInZoneBase::GetName() const {
  const TGameData* game = TGameEngine::Game();
  return game ? game->GetFractionByName(kMutants)->Info().Name() : std::string();
}

bool TMutantsInZoneBase::NeedAddToLog() const {
  // Most of the event's work is silent growth; only a raid is logged, and under fog of war only
  // for the owner of the zone. Without scenario settings there is no fog.
  if (!FMutantsIsAttack || !IsRightDetailLevel()) return false;
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  return !(constants && constants->FogOfWar()) || IsActivePlayer(FFractionOwner);
}

void TMutantsInZoneBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TGameEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Zone", FZone, IsRead);
}

void TMutantsInZoneBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TGameEvent::ProcessProcessedData(AStream, IsRead);
  ProcessCustomResourcesListConvertation(FCustomResources, AStream, IsRead);
  C::ProcessValue(AStream, "DefendIndex", FFractionOwner, IsRead);
  // This flag has to precede the battle data: on reading it decides whether that data follows at
  // all. Without a raid neither direction touches the fields below.
  C::ProcessValue(AStream, "WasFight", FMutantsIsAttack, IsRead);
  if (!FMutantsIsAttack) return;
  C::ProcessValue(AStream, "Mutants", FMutants, IsRead);
  C::ProcessValue(AStream, "DefendUnits", FDefendUnits, IsRead);
  FBattleResult.ProcessConvertation(AStream, IsRead);
}

// Records the owner as the zone has it at this moment, for the log and the stream; DoProcess asks
// the zone itself.
void TMutantsInZoneBase::PostProcess() { FFractionOwner = FZone ? FZone->Owner() : nullptr; }

// Has three stages: activity rises where the garrison is too small, the mutants grow, and then a
// raid may follow. Growth needs no owner, a raid does.
void TMutantsInZoneBase::DoProcess() {
  TV_ASSERT(FZone, "The mutant event needs a zone");
  TZoneData& zone = *FZone;
  TGameData& game = zone.Game();
  const TScenarioSettingsInfo& constants = game.Constants();

  // Taken before the update below, so tonight's growth follows the old activity while the chance
  // of a raid follows the new one.
  const std::int32_t activity = zone.ActiveMutantsPercent();
  const std::int32_t troops = zone.GetTroopsCount();
  // The shortfall is the rise: with 10 units needed and 7 present, 3 is added.
  if (troops < zone.NeedUnitsForBlockUpActiveMutants())
    zone.UpdateActiveMutantsPercent(zone.NeedUnitsForBlockUpActiveMutants() - troops);

  TRecruits mutants = zone.Mutants();
  const std::int32_t every = constants.ActiveMutantAddEveryPercent();
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const std::int32_t scale = constants.ActiveMutantScaleForMutant()[rank];
    // Each rank has its own threshold, below which it does not grow.
    if (activity < scale) continue;
    // A step of 0 or less would divide by zero: such a scenario grows one mutant at most.
    std::int32_t limit = every > 0 ? (activity - scale) / every : 0;
    // Reaching the threshold allows at least one mutant. With threshold 20 and step 10, activity
    // 25 gives 0 and so a limit of 1, while activity 50 gives a limit of 3.
    if (limit == 0) limit = 1;
    // Adds one mutant per rank and night at most; a number already above the limit is left as it
    // is.
    if (mutants[rank] < limit) ++mutants[rank];
  }
  zone.SetMutants(mutants);

  TFractionData* owner = zone.Owner();
  if (!owner || owner->Info().ImmunityForMutantsRampage() || zone.ActiveMutantsPercent() <= 0 ||
      zone.GetMutantsCount() == 0)
    return;
  // The activity is the chance in percent: at 30, the draws 0 to 29 lead to a raid.
  if (RunningLobby().Random(100) >= zone.ActiveMutantsPercent()) return;

  FMutantsIsAttack = true;
  TFractionData& raiders = *game.GetFractionByName(kMutants);
  // Both sides are recorded before the battle and after tonight's growth, since the zone's own
  // numbers are overwritten with the survivors below.
  FMutants = zone.Mutants();
  FDefendUnits = zone.Troops();
  TBattleCalculator battle(raiders, *owner, zone, false, false);
  battle.FillUnitsCount(FMutants, true);
  battle.FillUnitsCount(FDefendUnits, false);
  FBattleResult = battle.Calculate(false);
  // In the battle's results the index false is the defender and true the attacker, so these are
  // the medics and supplies that the owner used up.
  owner->SetResources(TFractionResources::frMedic,
                      CheckedSub(owner->GetResources(TFractionResources::frMedic), FBattleResult.Medic[false]));
  owner->SetResources(TFractionResources::frSupplies,
                      CheckedSub(owner->GetResources(TFractionResources::frSupplies), FBattleResult.Supplies[false]));
  FBattleResult.AppendBounty(false, *owner, raiders);

  const TRecruits& defenders = FBattleResult.UnitsCount[false];
  const TRecruits& attackers = FBattleResult.UnitsCount[true];
  std::int32_t change = 0;
  switch (FBattleResult.BattleResult) {
    case TBattleFinal::brDraw:
      zone.SetTroops(defenders);
      zone.SetMutants(attackers);
      change = -10;
      break;
    case TBattleFinal::brVictory:
      // Losing the main zone also costs resources. This must be settled before SetOwner, while the
      // zone still belongs to the loser.
      if (owner->MainZone() == &zone)
        FCustomResources = std::make_unique<TOrderedTextDictionary<std::int32_t>>(owner->ProcessLostResources());
      zone.SetOwner(&raiders);
      // The sides swap with the owner: the surviving attackers become the garrison, and what is
      // left of the defenders is stored as the zone's mutants.
      zone.SetTroops(attackers);
      zone.SetMutants(defenders);
      change = -5;
      break;
    case TBattleFinal::brDefeat:
      zone.SetTroops(defenders);
      zone.SetMutants(attackers);
      change = -50;
      break;
  }
  // Every outcome calms the zone. From 60 percent, a draw leads to 50, a mutant victory to 55 and
  // a mutant defeat to 10.
  zone.UpdateActiveMutantsPercent(change);
}

// --- hooks and the module ------------------------------------------------------------------

void SetEndRoundHooks(TEndRoundHooks AHooks) { gHooks = std::move(AHooks); }

const TEndRoundHooks& EndRoundHooks() { return gHooks; }

void ProcessMutants(std::int32_t AZone) {
  TLobbyBase& lobby = RunningLobby();
  auto event = GetEventFactory().CreateEvent<TMutantsInZoneBase>();
  {
    // The lock covers only the zone lookup and is released before the event is queued, as the
    // event changes the zone itself.
    TLobbyReadLock lock(lobby);
    event->SetZone(TGameEngine::RunningGame().GetZoneData(AZone));
  }
  lobby.AddAndProcessEvent(std::move(event), false);
}

void ReportEndRoundConstants(const TScenarioSettingsInfo& AConstants) {
  // Only reports the value and leaves it unchanged; DoProcess then limits growth to one mutant per
  // rank. Without active mutants the value is not used, so nothing is said.
  if (AConstants.ActiveMutantsEveryRound() && AConstants.ActiveMutantAddEveryPercent() <= 0)
    ReportBadValue("settings.ini", "Main", "ActiveMutantAddEveryPercent",
                   IntToStr(AConstants.ActiveMutantAddEveryPercent()));
}

void EndRoundInitialize() {
  TEventFactory& factory = GetEventFactory();
  factory.RegisterBase<TFractionEndRoundEventBase>();
  factory.OverrideEvent<TFractionEndRoundEventBase, TFractionEndRoundEventMain>();
  factory.RegisterBase<TResourceProcessEventBase>();
  factory.RegisterBase<TEndRoundEventBase>();
  factory.RegisterBase<TMutantsInZoneBase>();
  // Only fills a gap, so a check installed before this call is kept.
  if (!gHooks.CheckAchievements) gHooks.CheckAchievements = achivMainProcedure;
}
