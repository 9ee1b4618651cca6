/*
 * Runs the lobby of a game played at one machine and gives the screen to whichever local slot is
 * to play. BeginLobbyInit fills the slots from the settings or a save, InternalBeginGame activates
 * the first slot, and AfterGameBegin then subscribes to changes of the current fraction. From
 * there OnCurrentFractionChanged turns those changes into activations. It remembers the last day
 * and fraction it activated, so a late or repeated call for the same turn does nothing.
 */
#include "UnitsGameLogic/LocalGameLobby.h"

#include <string>
#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "services/DiscordWrapper.h"
#include "services/Global.h"
#include "core/StrUtils.h"

namespace {

// The name of slot AIndex (from 0) from the user's settings.
std::string PlayerNickname(std::int32_t AIndex) {
  // Slots count from 0 and the setting's keys from 1: slot 0 reads "Nickname-Player-1".
  return TEngineSettings::GetEngineSettingsStr("Stats", "Nickname-Player-" + IntToStr(AIndex + 1), "");
}

}  // namespace

TLocalGameLobby::TLocalGameLobby(std::int32_t AMaxPlayers, TDiscordWrapper* ADiscord)
    : TLobbyBase(AMaxPlayers, ADiscord) {}

TLocalGameLobby::~TLocalGameLobby() {
  if (TGameData* game = TGameEngine::Game())
    game->OnCurrentFractionChanged().Unsubscribe(this, &TLocalGameLobby::OnCurrentFractionChanged);
}

void TLocalGameLobby::InternalBeginGame() {
  TLobbyBase::InternalBeginGame();
  SetActivePlayer(LoadedPlayerIndex());
}

void TLocalGameLobby::AfterGameBegin() {
  TLobbyBase::AfterGameBegin();
  TGameData& game = TGameEngine::RunningGame();
  // Subscribed before the branch, so a change of fraction made by either path finds the handler in
  // place.
  game.OnCurrentFractionChanged().Subscribe(this, &TLocalGameLobby::OnCurrentFractionChanged);
  if (IsNewGame()) {
    QueueTask([this] { HostNewDayProcess(); });
    return;
  }
  TGlobal::ShowMessageSync(GameText("[Window_SaveList].GameLoaded"), TThread::CurrentThread());
  {
    // The lock covers just the change of fraction, which OnCurrentFractionChanged reads under the
    // read lock; it is released before the activation is queued.
    TLobbyWriteLock lock(*this, "AfterGameBegin");
    game.SetActiveFraction(BeginFractionIndex());
  }
  if (GetActivePlayerIsJudge()) TThread::Queue(this, [] { TGlobal::PlayerActivation(); });
}

void TLocalGameLobby::InitCustomEvents() {
  TEventFactory& factory = GetEventFactory();
  factory.OverrideEvent<TFractionStartDayBase, TFractionStartDayHost>();
  factory.OverrideEvent<TFractionEndRoundEventBase, TFractionEndRoundEventMain>();
  factory.OverrideEvent<TEndRoundEventBase, TEndRoundEventMain>();
}

void TLocalGameLobby::SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName) {
  TLobbyBase::SetCampaign(ACampaignName, AScenarioName);
  // One slot shows as single player, two or more as hot seat; without a campaign name the status
  // is left alone.
  if (Discord() && Discord()->DiscordCore() && !ACampaignName.empty())
    UpdateDiscordStatus(MaxPlayersCount(),
                        GameText(MaxPlayersCount() < 2 ? "[Common_Strings].Singleplayer" : "[Common_Strings].Hotseat"));
}

void TLocalGameLobby::BeginLobbyInit(const TGameSaveData* AGameSave) {
  TLobbyBase::BeginLobbyInit(AGameSave);
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  TV_ASSERT(constants, "No scenario is chosen");
  Prepare(constants->NewGameDefaults());
  // A save with three fractions gives three names and cuts a lobby of eight to three slots.
  // Prepare has set the defaults by then, so the options Load takes from the save come last.
  const std::int32_t slots = AGameSave ? static_cast<std::int32_t>(AGameSave->Fractions.size()) : MaxPlayersCount();
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < slots; ++i) names.push_back(PlayerNickname(i));
  if (AGameSave) {
    SetMaxPlayersCount(slots);
    InitPlayerList(names, AGameSave->Fractions);
    Load(*AGameSave);
  } else {
    InitPlayerList(names, {});
  }
  DoInitLobby();
}

void TLocalGameLobby::HostNewDayProcess() {
  // The count is tested before PlayerFraction(0), so slot 0 is not asked for while the list is
  // empty.
  if (!IsSinglePlayer() || PlayersCount() == 0 || PlayerFraction(0) != -2) {
    TLobbyBase::HostNewDayProcess();
    return;
  }
  if (GameEnd()) return;
  BeginNewDay();
  TThread::Queue(this, [] { TGlobal::PlayerActivation(); });
}

void TLocalGameLobby::OnCurrentFractionChanged(TGameData* Sender) {
  std::int32_t slot, day, fraction;
  {
    // The event thread may be starting the next turn meanwhile.
    TLobbyReadLock lock(*this);
    // Day, fraction and slot are read under one lock so that they describe the same turn; the
    // activation below works on these copies with the lock released.
    fraction = Sender->CurrentFraction();
    day = Sender->CurrentStep();
    slot = GetPlayerByFraction(fraction);
  }
  if (slot < 0) return;
  // The calls are queued: one made for a computer's turn may run once the player's next turn
  // has begun and find that turn, as its own call will. A second activation would close what
  // the first one's replay shows (an offer, which then counts as refused) and replay the day
  // again.
  if (day == FActivatedDay && fraction == FActivatedFraction) return;
  // Recorded before the activation, so a call that arrives while it runs already finds this turn
  // marked. A computer's turn returned above and leaves the record as it was.
  FActivatedDay = day;
  FActivatedFraction = fraction;
  if (slot != ActivePlayerIndex()) SetActivePlayer(slot);
  TGlobal::PlayerActivation();
}
