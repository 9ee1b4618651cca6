// The turn flow of the world screen: the player's activation and the start of a turn, the
// countdown, the end-of-turn button with its questions, the end of the turn on the lobby's task
// thread, and the prompt of whose turn it is while another fraction plays.
#include "UnitsWindow/World/WorldTurns.h"

#include <vector>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/World/ShownText.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "audio/MediaPlayer.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "platform/Timers.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

namespace WorldTurns {

constexpr const char* kActive = ":active:\\";

void PlaySound(const char* AName) {
  if (MediaPlayer) MediaPlayer->PlaySoundInterface(AName, kActive);
}

// The judge of a game of one slot ends the turns; the enabling rules leave its button alone.
bool LoneJudge(TLobbyBase& ALobby) { return ALobby.GetActivePlayerIsJudge() && !ALobby.NeedShowStepBegin(); }

std::int32_t CurrentDay(TLobbyBase& ALobby, const TGameData& AGame) {
  TLobbyReadLock lock(ALobby);
  return AGame.CurrentStep();
}

}  // namespace WorldTurns

std::string CountdownText(std::int32_t ASeconds) {
  return Format("%d:%.2d:%.2d", ASeconds / 3600, ASeconds / 60 % 60, ASeconds % 60);
}

std::int32_t FoodNeed(std::span<const TRecruits> AZones) {
  std::int32_t need = 0;
  for (const TRecruits& troops : AZones)
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      need = CheckedAdd(need, CheckedMul(troops[rank], static_cast<std::int32_t>(rank) + 1));
  return need;
}

// ---- activation and the start of a turn ----

void TForm_World::PlayerActivation() {
  if (FAutoGameLog) GameLog(false);
  MBTN_Step->SetCaption("");
  MBTN_Step->SetEnabled(true);
  HintActionPanel->SetVisible(false);
  if (fMain && fMain->IsAwaiting()) {
    // The previous turn's end still waits for the task thread; the turn starts after it.
    FActivationPending = true;
    LogOutputDebug("TForm_World", "PlayerActivation", "deferred while the interface waits");
    return;
  }
  FActivationPending = false;
  FNeedUpdateFilter = true;
  Invalidate();
  if (!fMain) return;
  fMain->CloseAll([this] {
    // A rejoin's reload is closing the screens of the game it replaced, one a pass: its next
    // pass would close this turn's start window. The turn starts once that close has ended.
    if (FClosingGameScreens > 0) {
      FActivationPending = true;
      LogOutputDebug("TForm_World", "PlayerActivation", "deferred while the replaced game's screens close");
      return;
    }
    NewPlayerRound();
  });
}

void TForm_World::RunPendingActivation() {
  if (!FActivationPending || !fMain || fMain->IsAwaiting() || FClosingGameScreens > 0) return;
  PlayerActivation();
}

void TForm_World::CloseGameScreens(TProc AAfterClose) {
  if (!fMain) {
    if (AAfterClose) AAfterClose();
    return;
  }
  ++FClosingGameScreens;
  const bool startStood = FStartWindowStands;
  fMain->CloseAll([self = TComponentRef<TForm_World>(this), startStood, AAfterClose = std::move(AAfterClose)] {
    if (!self) {
      if (AAfterClose) AAfterClose();
      return;
    }
    // A game begun meanwhile counts its closes from nothing.
    if (self->FClosingGameScreens > 0) --self->FClosingGameScreens;
    // The start window of the player's turn went with them: the turn, still his in the game
    // that replaced the old one, starts there again.
    if (startStood && !self->FStartWindowStands)
      if (TLobbyBase* lobby = TGameEngine::Lobby(); lobby && !TGameEngine::GameClosing() && !lobby->IsReadOnly())
        self->FActivationPending = true;
    if (AAfterClose) AAfterClose();
    if (self) self->RunPendingActivation();
  });
}

void TForm_World::NewPlayerRound() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  // An activation queued before the window was closed comes while the lobby stops: no turn
  // starts then, and no replay opens a window nobody will close.
  if (!lobby || TGameEngine::GameClosing()) return;
  // In hot seat the start window hands the keyboard to the next player: the replay, whose windows
  // ask that player about what the others did, waits until the window is closed.
  FReplayHeld = false;
  if (lobby->NeedShowStepBegin()) {
    WorldTurns::PlaySound("StepBegin");
    if (FHooks.ShowStartStep) {
      FReplayHeld = lobby->IsHotseat();
      FStartWindowStands = true;
      FHooks.ShowStartStep([self = TComponentRef<TForm_World>(this)] {
        if (!self) return;
        self->FStartWindowStands = false;
        self->ReleaseReplay();
      });
    }
  }
  FHiddenNotifications = 0;
  InitNotificationButton();
  FTimeToSkip = CheckedMul(lobby->PlayerTimer(), 60);
  EnsureAutoSkipEnabled();
  // The first turn after a game was begun or loaded replays too, so that what another player did
  // before it (a network host's offer on the first day) reaches this player as on any turn.
  const bool firstLoad = lobby->IsFirstLoad();
  bool skipLoaded = false;
  if (firstLoad) {
    lobby->SetIsFirstLoad(false);
    const TScenarioSettingsInfo* settings = TGameEngine::ScenarioSettings();
    if (settings && settings->IsTutorial() && FHooks.ShowTutorial) FHooks.ShowTutorial();
    // The tutorial, modal, may have let the game stop.
    lobby = TGameEngine::Lobby();
    const TGameData* game = TGameEngine::Game();
    if (!lobby || TGameEngine::GameClosing() || !game) return;
    // A loaded game's news was shown before it was saved: its events pop up no more. A new
    // game's first day was shown to nobody; a client gets the host's game as a save and cannot
    // tell, so on day 1 it replays the first day too.
    skipLoaded = (!lobby->IsNewGame() && lobby->IsHost()) || WorldTurns::CurrentDay(*lobby, *game) != 1;
  }
  if (TGameHistoryLog* history = TGameEngine::Events()) {
    // A turn ended before the last replay reached the player's start of day (the start reaches
    // this thread before the history keeps it) leaves that replay running: it goes on from
    // where it stood, through the night's events up to this turn's start, instead of being
    // asked for again.
    if (firstLoad || lobby->IsHotseat() || !history->ContinueAutoPlay())
      history->UpdateGameLog(true, lobby->IsHotseat(), skipLoaded);
    RunReplayStep();
  }
}

// ---- the countdown ----

void TForm_World::EnsureAutoSkipEnabled() {
  tAutoSkipRound->SetEnabled(FTimeToSkip > 0);
  if (FHooks.StartStepEnsureAutoSkip) FHooks.StartStepEnsureAutoSkip();
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (lobby && !WorldTurns::LoneJudge(*lobby)) MBTN_Step->SetEnabled(!lobby->IsReadOnly());
}

void TForm_World::PauseAutoSkip() {
  tAutoSkipRound->SetEnabled(false);
  if (FHooks.StartStepPause) FHooks.StartStepPause();
}

void TForm_World::tAutoSkipRoundTimer() {
  if (!tAutoSkipRound->Enabled()) return;
  --FTimeToSkip;
  if (FTimeToSkip != 0) {
    if (FTimeToSkip <= 10) WorldTurns::PlaySound("Timer1Sec");
  } else {
    const TLobbyBase* lobby = TGameEngine::Lobby();
    if (lobby && lobby->IsLocalGame() && FHooks.OptionsOpen && FHooks.OptionsOpen()) {
      // A local game waits at its last second while the player is in the options.
      FTimeToSkip = 1;
    } else {
      tAutoSkipRound->SetEnabled(false);
      cglTimer->SetCaption(CountdownText(FTimeToSkip));
      // The end of the turn empties the countdown again.
      if (fMain) fMain->CloseAll([this] { ForceEndRound(); });
      return;
    }
  }
  cglTimer->SetCaption(CountdownText(FTimeToSkip));
  Icon_Time->SetVisible(true);
}

// ---- the end-of-turn button ----

void TForm_World::MBTN_StepClick() {
  PlayClickSound();
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby) return;
  if (lobby->GetActivePlayerIsJudge()) return EndRound();
  if (!CheckFoodBeforeEndRound()) return;
  bool hasMainZone = true, autoBase = false;
  {
    TLobbyReadLock lock(*lobby);
    const TFractionData* active = lobby->GetActivePlayer();
    const TScenarioSettingsInfo* settings = TGameEngine::ScenarioSettings();
    if (active && settings) {
      hasMainZone = active->MainZone() != nullptr;
      autoBase = settings->IsEnableAutoMainBase(active->Info().Identificator());
    }
  }
  if (!hasMainZone && autoBase && !Window_Dlg->ShowModal(GetTextFromFile("[Window_Dlg].Text8"), "")) return;
  EndRound();
}

bool TForm_World::CheckFoodBeforeEndRound() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  const TScenarioSettingsInfo* settings = TGameEngine::ScenarioSettings();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!lobby || !settings || !scenario || !settings->EndRoundChangeResources()) return true;
  bool short_ = false;
  {
    TLobbyReadLock lock(*lobby);
    const TFractionData* active = lobby->GetActivePlayer();
    if (!active) return true;
    std::int32_t need = 0;
    if (scenario->SpecialEvents(TSpecialEvents::seNoFoodEvent).IsWorkForFraction(&active->Info())) {
      std::vector<TRecruits> troops;
      for (const TZoneData* zone : active->Zones()) troops.push_back(zone->Troops());
      need = FoodNeed(troops);
    }
    short_ = active->GetResources(TFractionResources::frFood) < need;
  }
  return !short_ || Window_Dlg->ShowModal(GetTextFromFile("[Window_Dlg].Text4"), "");
}

// ---- the end of the turn ----

void TForm_World::ForceEndRound() { EndRound(); }

void TForm_World::EndRound() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby) return;
  cglTimer->SetCaption("");
  Icon_Time->SetVisible(false);
  tAutoSkipRound->SetEnabled(false);
  FTimeToSkip = 0;
  SetGBModeView(TGlobalMapViewMode::vmDefault);
  MBTN_Step->SetEnabled(false);
  HintDefaultPanel->SetVisible(false);  // the button's tooltip
  FAutoGameLog = false;
  if (GetShowOrNoGameLogIfClickEndRoundBool() && !clGameLog->Visible()) {
    GameLog(true);
    FAutoGameLog = true;
  }
  if (clGameLog->Visible()) clGameLog->SetAutoScroll(true);
  lobby->LockPlayer();
  FHiddenNotifications = 0;
  InitNotificationButton();
  FEndRoundEvent.ResetEvent();
  lobby->QueueTask([this] { InternalEndRound(); });
  TGlobal::Await(FEndRoundEvent);
  RunPendingActivation();
}

void TForm_World::InternalEndRound() {
  // The main thread's wait ends however the end of the turn went.
  struct TRelease {
    TEvent& Event;
    ~TRelease() { Event.SetEvent(); }
  } release{FEndRoundEvent};
  if (TLobbyBase* lobby = TGameEngine::Lobby()) EndTurn(*lobby);
}

// ---- another fraction plays ----

void TForm_World::OnCurrentFractionChanged(TGameData* AGame) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby || !AGame || AGame != TGameEngine::Game()) return;
  lobby->UnlockPlayer();
  const bool readOnly = lobby->IsReadOnly();
  if (!WorldTurns::LoneJudge(*lobby)) MBTN_Step->SetEnabled(!readOnly);
  std::string name, icon;
  {
    TLobbyReadLock lock(*lobby);
    const std::int32_t current = AGame->CurrentFraction();
    if (readOnly && current >= 0 && current < AGame->GetFractionsCount()) {
      const TFractionData* fraction = AGame->GetFractionData(current);
      name = FractionName(fraction);
      icon = fraction->Icon();
    }
  }
  if (!name.empty()) {
    L_HintAction->SetCaption(FormatShownText(GetTextFromFile("[Form_World].LT_6"), "Form_World", "LT_6", name));
    HintActionPanel->SetVisible(true);
    cgiFractionLogo->SetVisible(true);
    cgiFractionLogo->SetPicture(icon.empty() ? nullptr : GetTexture(icon, {}, WorldTurns::kActive).Get());
  }
  Invalidate();
}
