// The world screen as a frame: its handlers behind the interface bridge, the openers of the
// toolbar, the set-up when a game begins, the observers of the lobby and the game, the
// resource bar, spectator mode, chat and system messages, music, ping and the tear-down.
#include "UnitsWindow/World/WorldForm.h"

#include <optional>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "CustomGraphicVCL/ContextController.h"
#include "UnitsWindow/MapAnimations.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/World/WorldAnimations.h"
#include "UnitsWindow/World/WorldFilters.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/wMain.h"
#include "audio/MediaPlayer.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "network/NetworkLobby.h"
#include "platform/Input.h"
#include "platform/Picture.h"
#include "platform/Timers.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

// The destructor clears this pointer only while it still names the dying frame, so a newer frame
// stored here in the meantime stays reachable.
TForm_World* Form_World = nullptr;

namespace WorldForm {

constexpr TColor kSystemMessageColour = 0xFFFF00;  // aqua
constexpr const char* kActive = ":active:\\";
constexpr const char* kBurstPicture = "gfx\\Elements\\GlobalMap\\vignette_burst_anim.agr";

// The button of each opener, by the opener's order.
constexpr std::array<TCGButton * TForm_World::*, kWorldOpenerCount> kOpenerButtons{
    &TForm_World::MBTN_Options,  &TForm_World::MBTN_Stock,
    &TForm_World::MBTN_Upgrades, &TForm_World::MBTN_Report,
    &TForm_World::MBTN_Ratings,  &TForm_World::MBTN_AmmoUp,
    &TForm_World::MBTN_MoreInfo, &TForm_World::MBTN_Tutorial,
    &TForm_World::MBTN_Chat,     &TForm_World::MBTN_PlayersStatusList,
    &TForm_World::MBTN_Judge,    &TForm_World::MBTN_Notifications,
    &TForm_World::MBTN_Log};

// The buttons whose click plays no sound.
bool Silent(TWorldOpener AWhich) {
  return AWhich == TWorldOpener::woPlayersStatusList || AWhich == TWorldOpener::woNotifications;
}

// The label of a limited resource, by the limit.
constexpr std::array<TFractionResources, 5> kLimitedResources{
    TFractionResources::frCommands, TFractionResources::frNovice, TFractionResources::frSkilled,
    TFractionResources::frVeteran, TFractionResources::frMaster};

// The limit that bounds AResource, when one does.
std::optional<TFractionLimitedResources> LimitOf(TFractionResources AResource) {
  // The position in the list is the number of the limit, so the list must keep the order of
  // TFractionLimitedResources. frSkilled stands at index 2 and gives limit 2;
  // OnResourceLimitChanged reads the same array the other way round, from limit to resource.
  for (std::size_t i = 0; i < kLimitedResources.size(); ++i)
    if (kLimitedResources[i] == AResource) return static_cast<TFractionLimitedResources>(i);
  // Money, food, artefacts and the like have no limit; their labels then show a plain amount
  // instead of "amount/limit".
  return std::nullopt;
}

// Without a media player the call does nothing, so callers need no check of their own.
void PlayInterfaceSound(const char* AName) {
  if (MediaPlayer) MediaPlayer->PlaySoundInterface(AName, kActive);
}

// The running game's lobby, or null.
TLobbyBase* CurrentLobby() { return TGameEngine::Lobby(); }

}  // namespace WorldForm

const std::array<TForm_World::TResourceSlot, 15>& TForm_World::ResourceSlots() {
  using enum TFractionResources;
  // ResourceIcon and ResourceLabel index this table with the numeric value of the resource and do
  // not look at its Resource field, so row n must describe resource n. The strings are the tails
  // of control names and must match the names in the frame, odd spellings included, or Named
  // raises.
  static const std::array<TResourceSlot, 15> slots{{
      {frMoney, "Money", "Money", "Money"},
      {frCommands, "Comands", "Comands", "Comands"},
      {frSupplies, "Supplies", "Supplies", "Supplies"},
      {frMedic, "Medic", "Medic", "Medic"},
      {frFood, "Food", "Food", "Food"},
      {frLowArts, "LowArts", "LowArts", "LowArts"},
      {frMediumArts, "MediumArts", "MediumArts", "MediumArts"},
      {frHightArts, "HightArts", "HightArts", "HightArts"},
      {frLowParts, "LowParts", "LowParts", "LowParts"},
      {frMediumParts, "MediumParts", "MediumParts", "MediumParts"},
      {frHightParts, "HightParts", "HightParts", "HightParts"},
      {frNovice, "Recs1", "Rec1", "Rec1"},
      {frSkilled, "Recs2", "Rec2", "Rec2"},
      {frVeteran, "Recs3", "Rec3", "Rec3"},
      {frMaster, "Recs4", "Rec4", "Rec4"},
  }};
  return slots;
}

template <class T>
T& TForm_World::Named(const std::string& AName) const {
  // The cast yields null both when no component has the name and when it has another type, so a
  // renamed control and one of the wrong class end in the same exception rather than a null
  // reference.
  auto* control = dynamic_cast<T*>(FindComponent(AName));
  if (!control) throw Exception("The world screen has no control " + AName);
  return *control;
}

TCGImage& TForm_World::ResourceIcon(TFractionResources AResource) const {
  return Named<TCGImage>(std::string("Icon_Res_") + ResourceSlots()[static_cast<std::size_t>(AResource)].Icon);
}

TCGLabel& TForm_World::ResourceLabel(TFractionResources AResource) const {
  return Named<TCGLabel>(std::string("L_") + ResourceSlots()[static_cast<std::size_t>(AResource)].Label);
}

TForm_World::TForm_World(TComponent* AOwner) : TCGFrame(AOwner), FGlobalMap(std::make_shared<TGlobalMapOpenGL>()) {
  FGlobalMap->SetBacklightGenerator(BacklightAutoOpenGLGenerator);
  // Calls that may come from another thread do their interface work on the main thread.
  const auto onMain = [this](std::function<void()> AProc) {
    // On the main thread the work is done before the caller goes on; from another thread it is
    // only queued and the caller does not wait. The queue entry is filed under this frame, which
    // lets the destructor drop it with RemoveQueuedEvents.
    if (TThread::IsMainThread())
      AProc();
    else
      TThread::Queue(this, std::move(AProc));
  };
  // Each handler set from here on captures this frame, and the destructor replaces each with an
  // empty one. A handler added here needs its counterpart there, or the engine would call into a
  // destroyed frame.
  TGlobal::SetInitInterfaceBeginGame([this] { InitInterfaceBeginGame(); });
  TGlobal::SetPrepareInterfaceBeginGame([this] { PrepareInterfaceBeginGameAsync(); });
  TGlobal::SetPrepareInterfaceGlobalMap([this] { PrepareInterfaceGlobalMapAsync(); });
  TGlobal::SetMoveCameraToZone([this, onMain](std::int32_t AIndex) { onMain([this, AIndex] { MoveToZone(AIndex); }); });
  TGlobal::SetSetIcon([this](const std::string& AIcon, TPoint APosition) { SetIcon(AIcon, APosition); });
  // The icon name is copied into the queued procedure, because the caller's string may be gone by
  // the time the main thread runs it.
  TGlobal::SetMoveIcon([this, onMain](const std::string& AIcon, TPoint APosition) {
    onMain([this, AIcon, APosition] { MoveIcon(AIcon, APosition); });
  });
  TGlobal::SetStopGameUI([this](TProc AAfterClose) { StopGame(std::move(AAfterClose)); });
  // The screens over the game read it through pointers: a rejoin replaces the game under them.
  TGlobal::SetCloseGameScreens([this](TProc AAfterClose) { CloseGameScreens(std::move(AAfterClose)); });
  TGlobal::SetPlayerActivation([this] { PlayerActivation(); });
  TGlobal::SetAddToGameHistoryLog(
      [this](const std::string& AText, std::int32_t AIndex) { AddToGameHistoryLog(AText, AIndex); });
  TGlobal::SetClearGameHistoryLog([this] { ClearGameHistoryLog(); });
  TGlobal::SetRemoveOldGameHistoryLog([this](std::int32_t AIndex) { RemoveOldGameHistoryLog(AIndex); });
  TGlobal::SetShowArmyMove([this](std::int32_t AFrom, std::int32_t ATo, std::int32_t AFraction, bool AIsAttack) {
    ShowArmyMove(AFrom, ATo, AFraction, AIsAttack);
  });
}

TForm_World::~TForm_World() {
  // Empty procedures are installed instead of null ones, so code that calls through TGlobal after
  // the frame has gone still finds something to call.
  TGlobal::SetInitInterfaceBeginGame([] {});
  TGlobal::SetPrepareInterfaceBeginGame([] {});
  TGlobal::SetPrepareInterfaceGlobalMap([] {});
  TGlobal::SetMoveCameraToZone([](std::int32_t) {});
  TGlobal::SetSetIcon([](const std::string&, TPoint) {});
  TGlobal::SetMoveIcon([](const std::string&, TPoint) {});
  // The closing handlers take a continuation, which still has to run when there is nothing to
  // close; otherwise the caller's remaining work would be lost.
  const auto closeNothing = [](TProc AAfterClose) {
    if (AAfterClose) AAfterClose();
  };
  TGlobal::SetStopGameUI(closeNothing);
  TGlobal::SetCloseGameScreens(closeNothing);
  TGlobal::SetPlayerActivation([] {});
  TGlobal::SetAddToGameHistoryLog([](const std::string&, std::int32_t) {});
  TGlobal::SetClearGameHistoryLog([] {});
  TGlobal::SetRemoveOldGameHistoryLog([](std::int32_t) {});
  TGlobal::SetShowArmyMove([](std::int32_t, std::int32_t, std::int32_t, bool) {});
  // A game still running at shut-down must not call a frame that is gone.
  if (TLobbyBase* lobby = WorldForm::CurrentLobby(); lobby && TGameEngine::Game())
    ObserveGame(*lobby, *TGameEngine::Game(), false);
  // Queued procedures hold a pointer to this frame. They are dropped after the handlers have been
  // replaced, so that those handlers cannot queue further ones.
  TThread::RemoveQueuedEvents(this);
  for (TAnimation* animation : FCustomObjects) animation->Release(nullptr);
  FCustomObjects.clear();
  if (FLastIconBilboard) FLastIconBilboard->Release(nullptr);
  if (Form_World == this) Form_World = nullptr;
}

// ---- openers ----

void TForm_World::AddBeginGameHook(TProc AHook) { FBeginGameHooks.push_back(std::move(AHook)); }

void TForm_World::SetOpener(TWorldOpener AWhich, TProc AOpen) {
  // An empty AOpen uninstalls the screen: HasOpener then turns false and the refresh below
  // disables the button.
  FOpeners[static_cast<std::size_t>(AWhich)] = std::move(AOpen);
  UpdateOpenerButton(AWhich);
}

bool TForm_World::HasOpener(TWorldOpener AWhich) const {
  return static_cast<bool>(FOpeners[static_cast<std::size_t>(AWhich)]);
}

TCGButton* TForm_World::OpenerButton(TWorldOpener AWhich) const {
  return this->*WorldForm::kOpenerButtons[static_cast<std::size_t>(AWhich)];
}

void TForm_World::UpdateOpenerButton(TWorldOpener AWhich) {
  TCGButton* button = OpenerButton(AWhich);
  // The notifications button needs hidden notifications as well as an opener: with the opener
  // installed and FHiddenNotifications at 0 it stays disabled. Whoever changes that count has to
  // call this method again to bring the button up to date.
  const bool enabled = HasOpener(AWhich) && (AWhich != TWorldOpener::woNotifications || FHiddenNotifications > 0);
  button->SetEnabled(enabled);
  button->SetCursor(enabled ? crHandPoint : crDefault);
}

void TForm_World::ToolbarClick(TObject* Sender) {
  // All the toolbar buttons share this handler; the sender is looked up in kOpenerButtons, and its
  // position there is also its opener's index. A sender that is not in the table falls through
  // without effect.
  for (std::size_t i = 0; i < kWorldOpenerCount; ++i) {
    const auto which = static_cast<TWorldOpener>(i);
    if (OpenerButton(which) != Sender) continue;
    // A button whose screen is not installed stays disabled; a click reaching it anyway
    // (a key) does nothing.
    if (!HasOpener(which)) return;
    if (!WorldForm::Silent(which)) PlayClickSound();
    // Ratings and chat have steps of their own before their screen opens. Both methods call their
    // opener without testing it and rely on the HasOpener check above.
    if (which == TWorldOpener::woRatings) return MBTN_RatingsClick();
    if (which == TWorldOpener::woChat) return MBTN_ChatClick();
    const TProc open = FOpeners[i];  // the opener may replace itself
    open();
    return;
  }
}

void TForm_World::MBTN_RatingsClick() {
  // The statuses are refreshed under the lock; the screen shows after it is let go.
  if (TLobbyBase* lobby = WorldForm::CurrentLobby()) {
    TLobbyWriteLock lock(*lobby, "MBTN_RatingsClick");
    TGameEngine::RunningGame().ActualizeLiveStatuses();
  }
  const TProc open = FOpeners[static_cast<std::size_t>(TWorldOpener::woRatings)];
  open();
}

void TForm_World::MBTN_ChatClick() {
  // Opening the chat counts as reading it: the normal pictures replace the "ChatNewMessage" ones
  // that OnChatMessage may have put on the button.
  MBTN_Chat->SetDefaultPicture(GetImgForBTNEngine(false, "Chat").Get());
  MBTN_Chat->SetHoverPicture(GetImgForBTNEngine(true, "Chat").Get());
  const TProc open = FOpeners[static_cast<std::size_t>(TWorldOpener::woChat)];
  open();
}

void TForm_World::MBTN_JudgeClick() {
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  if (!lobby) return;
  // Flips the extended view of the judge in the lobby, so the state lives there and the button is
  // merely redrawn from it.
  lobby->SetIsExtendedJudge(!lobby->IsExtendedJudge());
  RefreshJudgeButton();
}

void TForm_World::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  if (Key == VK_LEFT || Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN) {
    // Releasing an arrow key clears the whole scroll direction and stops the timer, not just the
    // part that belongs to that key.
    FDirection = 0;
    ScrollTimer->SetEnabled(false);
    return;
  }
  if (Key != VK_ESCAPE || !Visible()) return;
  // Escape goes through the same path as a mouse click on the options button, so the opener check
  // and the click sound apply to it too. A locked game ignores the key.
  if (MBTN_Options->Enabled() && fMain && fMain->IsGameNotLocked()) ToolbarClick(MBTN_Options);
}

// ---- set-up ----

void TForm_World::PrepareInterfaceBeginGameAsync() {
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  TGameData* game = TGameEngine::Game();
  // Both the lobby and the game raise notices the frame needs, so without either of them nothing
  // is subscribed.
  if (lobby && game) ObserveGame(*lobby, *game, true);
}

void TForm_World::ObserveGame(TLobbyBase& ALobby, TGameData& AGame, bool ASubscribe) {
  // One list of observers serves both directions, so whatever is subscribed at the start of a game
  // is also unsubscribed by the destructor. Add new observers through this helper rather than
  // subscribing elsewhere.
  const auto observe = [this, ASubscribe](auto& AList, auto AMethod) {
    if (ASubscribe)
      AList.Subscribe(this, AMethod);
    else
      AList.Unsubscribe(this, AMethod);
  };
  observe(ALobby.OnActiveResourcesChanged(), &TForm_World::OnResourceChanged);
  observe(ALobby.OnActiveResourceLimitsChanged(), &TForm_World::OnResourceLimitChanged);
  observe(ALobby.OnActivePlayerChanged(), &TForm_World::OnActivePlayerChanged);
  observe(ALobby.OnSystemMessage(), &TForm_World::OnSystemMessage);
  // Client state and chat notices exist on the network lobby alone; a local game skips them when
  // subscribing and again when unsubscribing.
  if (!ALobby.IsLocalGame())
    if (auto* network = dynamic_cast<TNetworkLobby*>(&ALobby)) {
      observe(network->OnClientStateChanged(), &TForm_World::OnClientStateChanged);
      observe(network->OnChatMessage(), &TForm_World::OnChatMessage);
    }
  observe(AGame.OnCurrentFractionChanged(), &TForm_World::OnCurrentFractionChanged);
  observe(AGame.OnIdeologyFractionChanged(), &TForm_World::OnIdeologyChanged);
  observe(AGame.OnLastArtifactSearchChanged(), &TForm_World::OnLastArtifactSearchChanged);
  observe(AGame.OnAnyBrainControlChanged(), &TForm_World::OnAnyBrainControlChanged);
  observe(AGame.OnActiveMutantsPercentChanged(), &TForm_World::OnActiveMutantsPercentChanged);
  observe(AGame.OnZoneTroopsCountChanged(), &TForm_World::OnZoneTroopsChanged);
  observe(AGame.OnEnclaveFractionChanged(), &TForm_World::OnEnclaveChanged);
  observe(AGame.OnZoneOwnerChanged(), &TForm_World::OnZonaOwnerChanged);
  observe(AGame.OnDiplomaticStatusChanged(), &TForm_World::OnDiplomaticStatusChangedChanged);
}

void TForm_World::PrepareInterfaceGlobalMapAsync() {
  const TMapInfo& areas = TGameEngine::RunningScenario().Map();
  const std::string file = std::string(WorldForm::kActive) + "map\\map." + areas.Extension();
  // A missing file manager is treated like a missing map: the set-up stops with an exception
  // before the renderer or FMapReady has been touched.
  if (!FM || !FM->FileExists(file))
    throw EFileNotFoundException(GetTextFromFile("[Other].Exception_68") + "map\\map." + areas.Extension());
  TPictureFile picture;
  {
    // Reading and decoding the picture happens before FMapLock is taken, so the paint is held up
    // only for the load into the renderer. The inner block closes the stream as soon as the
    // picture is decoded.
    const std::unique_ptr<TStream> stream = FM->GetFileStream(file, {});
    picture = LoadPicture(*stream, PictureKindByExt(areas.Extension()));
  }
  if (picture.Frames.empty()) throw EFileNotFoundException(file);
  {
    // Neither the paint nor a view change runs while the renderer takes the new map.
    std::lock_guard lock(FMapLock);
    // The flag stays false past the end of this block, until the queued procedure below has set up
    // the view, so the new map does not count as ready while the scale is still that of the old
    // one.
    FMapReady = false;
    FGlobalMap->Load(picture.Frames.front(), &areas, FGlobalMap->OutWidth(), FGlobalMap->OutHeight());
  }
  // The view is the main thread's: the scale, the mouse and the sizes of the controls.
  TThread::Queue(this, [this] {
    {
      std::lock_guard lock(FMapLock);
      FGlobalMap->SetScale(0);
    }
    MouseInMap = false;
    ChangeMapScale();
    // Set last, once the scale and the control sizes fit the new map.
    FMapReady = true;
  });
}

void TForm_World::InitInterfaceBeginGame() {
  LogOutputDebug("TForm_World", "InitInterfaceBeginGame", "InitInterfaceBeginGame");
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  if (!lobby) return;  // the game was closed before its set-up came through
  // The frame outlives a single game, so everything the previous one left behind is reset before
  // resources are loaded and the hooks run: filters, view mode, pending activation, replay and log
  // state, and the scroll offset.
  FOldMapHelper = TMapHelper::mhNone;
  FMapHelper = TMapHelper::mhNone;
  FGBModeView = TGlobalMapViewMode::vmDefault;
  FGameEndReplayed = false;
  if (Window_End) Window_End->ForgetEnd();
  FActivationPending = false;
  FClosingGameScreens = 0;
  FStartWindowStands = false;
  FReplayHeld = false;
  FAutoGameLog = false;
  FTimeToSkip = 0;
  FGlobalOffset = {};
  clGameLog->SetRowCount(0);
  GameLog(false);
  HintActionPanel->SetVisible(false);
  FBurstBilboard = std::make_shared<TContextController<TFloatBilboard>>();
  FBurstBilboard->UpdateValue(GetTexture(WorldForm::kBurstPicture, {}, WorldForm::kActive).Get(), GetScene());
  Province = 0;
  cglTimer->SetCaption("");
  Icon_Time->SetVisible(false);
  if (MediaPlayer) MediaPlayer->StopMusic();

  const std::int32_t chat = GetMultiplayerSettingsEngineInt("ChatTimer");
  const TScenarioSettingsInfo* settings = TGameEngine::ScenarioSettings();
  const std::int32_t ambient = settings ? settings->AmbientSoundTimer() : 0;
  // The timers take unsigned intervals, so a negative setting is refused before the casts: -1
  // would turn into 4294967295. Zero passes, and it is also the ambient value when there are no
  // scenario settings.
  if (chat < 0 || ambient < 0) throw ERangeError();
  tMessageTimer->SetInterval(static_cast<std::uint32_t>(chat));
  AmbientSoundsTimer->SetInterval(static_cast<std::uint32_t>(ambient));
  // Without a media player both sound timers stay off.
  AmbientSoundsTimer->SetEnabled(MediaPlayer && MediaPlayer->IsNeedAmbient());
  ScenarioMusicTimer->SetEnabled(MediaPlayer && MediaPlayer->IsNeedMusic());

  LoadInterfaceResources();
  LoadingTextForFormWorld();

  const bool judge = lobby->GetActivePlayerIsJudge();
  // The step button starts out enabled only for a judge who need not wait for the beginning of the
  // step; for a player it starts out disabled.
  MBTN_Step->SetEnabled(judge && !lobby->NeedShowStepBegin());
  UpdateLeftButtonsState();
  // Called directly, as if the notice had come, so the spectator layout and the recruit hints are
  // right from the first picture.
  OnActivePlayerChanged(lobby);

  fMain->UIBeginGame(this);
  // The hooks run in the order they were added, after the state has been reset and the texts
  // loaded, so a hook may rely on both.
  for (const TProc& hook : FBeginGameHooks) hook();
  FNeedUpdateIcons = true;
  FNeedUpdateFilter = true;
  tEventUpdateTimer->SetEnabled(true);
  Invalidate();

  if (judge) return;
  // Zero stands for no zone: a player without zones keeps it and the camera stays where it is.
  // Otherwise the main zone is chosen, or the first owned zone when there is no main one. The
  // index is copied under the lock and the camera moved after the lock is released.
  std::int32_t zone = 0;
  {
    TLobbyReadLock lock(*lobby);
    if (const TFractionData* active = lobby->GetActivePlayer(); active && active->ZonesCount() > 0)
      zone = (active->MainZone() ? active->MainZone() : active->Zone(0))->ZoneIndex();
  }
  if (zone > 0) TGlobal::MoveCameraToZone(zone);
}

// ---- the left column and spectator mode ----

void TForm_World::UpdateLeftButtonsState() {
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  // Everything is hidden first and then shown by its own condition, so no state carries over from
  // the previous game. A player in a local game without tutorial pages and with notification level
  // 0 is left with the log button alone.
  for (TCGButton* b : {MBTN_Tutorial, MBTN_Notifications, MBTN_Judge, MBTN_Chat, MBTN_PlayersStatusList, MBTN_Log})
    b->SetVisible(false);
  MBTN_Log->SetVisible(true);
  const bool network = lobby && !lobby->IsLocalGame();
  MBTN_PlayersStatusList->SetVisible(network);
  MBTN_Chat->SetVisible(network);
  MBTN_Judge->SetVisible(lobby && lobby->GetActivePlayerIsJudge());
  MBTN_Notifications->SetVisible(GetNotificationsCenterLevelInt() > 0);
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  MBTN_Tutorial->SetVisible(scenario && scenario->Tutorial().PageCount() > 0);
  LayoutLeftButtons();
}

void TForm_World::InitSpectator(bool AIsJudge) {
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  const bool player = !AIsJudge;
  if (AIsJudge) {
    // While the step has yet to begin the judge has no step button; OnClientStateChanged shows it
    // again once NeedShowStepBegin turns false.
    if (lobby && lobby->NeedShowStepBegin()) MBTN_Step->SetVisible(false);
    MBTN_Filter[4]->SetVisible(false);
  } else {
    // A hot seat's player after the judge needs the end of the turn again.
    MBTN_Step->SetVisible(true);
    MBTN_Filter[4]->SetVisible(true);
  }
  // The resource bar belongs to a fraction, so it is hidden for a judge and comes back when a
  // player takes over the seat.
  for (const TResourceSlot& slot : ResourceSlots()) {
    ResourceIcon(slot.Resource).SetVisible(player);
    ResourceLabel(slot.Resource).SetVisible(player);
  }
  for (TCGButton* b : {MBTN_Stock, MBTN_Upgrades, MBTN_Report, MBTN_AmmoUp}) b->SetVisible(player);
  // The statistics screen has a judge's view of its own, so the judge keeps the button that
  // opens it.
  MBTN_MoreInfo->SetVisible(true);
  LayoutFilterButtons();
}

void TForm_World::OnActivePlayerChanged(TLobbyBase* ALobby) {
  // A notice from a lobby that is no longer the running one is dropped.
  if (!ALobby || ALobby != WorldForm::CurrentLobby()) return;
  FNeedUpdateIcons = true;
  const bool judge = ALobby->GetActivePlayerIsJudge();
  InitSpectator(judge);
  // The judge has no resource bar, so the recruit hints are of no use to him.
  if (judge) return;
  Invalidate();
  SetRecruitHints(*ALobby);
}

void TForm_World::SetRecruitHints(TLobbyBase& ALobby) {
  std::array<std::string, 4> titles;
  {
    // The titles are copied under the read lock; the text lookup and the controls come after it,
    // so the lobby is not held during interface work. Without an active fraction the old hints
    // stay.
    TLobbyReadLock lock(ALobby);
    const TFractionData* active = ALobby.GetActivePlayer();
    if (!active) return;
    for (std::size_t i = 0; i < titles.size(); ++i)
      titles[i] = active->UnitTemplates(static_cast<TTypeRecruit>(i)).Title;
  }
  const std::string format = GetTextFromFile("[Form_World].FHint_3");
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // This relies on the four recruit ranks following each other in TFractionResources in the
    // order of TTypeRecruit: for i = 2 it is two past frNovice, which is frVeteran, row 13 of
    // ResourceSlots.
    const auto rank =
        static_cast<TFractionResources>(static_cast<int>(TFractionResources::frNovice) + static_cast<int>(i));
    const std::string hint = FormatDataText(format, titles[i]);
    ResourceIcon(rank).SetHint(hint);
    ResourceLabel(rank).SetHint(hint);
  }
}

// ---- the resource bar ----

void TForm_World::OnResourceChanged(TFractionData* AFraction, TFractionResources AResource) {
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  if (!lobby || !AFraction) return;
  std::string text;
  {
    TLobbyReadLock lock(*lobby);
    // A notice about a fraction that is no longer the active one is out of date.
    if (AFraction != lobby->GetActivePlayer()) return;
    // A limited resource shows both numbers, so 3 commands of 10 read "3/10", while 250 money
    // reads "250". The text is built under the lock and put on the label after it.
    const std::int32_t amount = AFraction->GetResources(AResource);
    if (const auto limit = WorldForm::LimitOf(AResource))
      text = Format("%d/%d", amount, AFraction->LimitResources(*limit));
    else
      text = IntToStr(amount);
  }
  ResourceLabel(AResource).SetCaption(text);
}

void TForm_World::OnResourceLimitChanged(TFractionData* AFraction, TFractionLimitedResources AResource) {
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  if (!lobby || !AFraction) return;
  // The notice carries the number of the limit, which is the index in kLimitedResources: limit 0
  // refreshes the label of frCommands. The caption has the same form as in OnResourceChanged, so
  // either notice leaves the label complete.
  const TFractionResources resource = WorldForm::kLimitedResources[static_cast<std::size_t>(AResource)];
  std::string text;
  {
    TLobbyReadLock lock(*lobby);
    if (AFraction != lobby->GetActivePlayer()) return;
    text = Format("%d/%d", AFraction->GetResources(resource), AFraction->LimitResources(AResource));
  }
  ResourceLabel(resource).SetCaption(text);
}

// ---- game observers ----

void TForm_World::OnIdeologyChanged(TFractionData*) {
  FNeedUpdateIcons = true;
  Invalidate();
}

void TForm_World::OnZonaOwnerChanged(TGameData* AGame, TZoneData* AZone) {
  // Notices from a game that has since been replaced are ignored, as their zones do not belong to
  // the map on screen.
  if (!AGame || AGame != TGameEngine::Game() || !AZone) return;
  // Only the icons that can have changed are refreshed here, instead of marking all of them stale
  // through FNeedUpdateIcons.
  UpdateOneZoneIcon(AZone->ZoneIndex());
  const TScenarioSettingsInfo* settings = TGameEngine::ScenarioSettings();
  // Under fog of war a capture may show or hide the neighbours.
  if (settings && settings->FogOfWar())
    for (const TZoneData* neighbour : AZone->OutgoingZones()) UpdateOneZoneIcon(neighbour->ZoneIndex());
  Invalidate();
}

void TForm_World::OnDiplomaticStatusChangedChanged(TGameData* AGame, TFractionData* AFirst, TFractionData*) {
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  // The icons are refreshed when the active fraction is the first of the pair. A null AFirst is
  // ruled out before the comparison, because a judge's active player may be null as well and would
  // match it.
  if (!lobby || AGame != TGameEngine::Game() || !AFirst || AFirst != lobby->GetActivePlayer()) return;
  FNeedUpdateIcons = true;
  Invalidate();
}

void TForm_World::OnEnclaveChanged(TGameData* AGame, TFractionData* AFraction) {
  TLobbyBase* lobby = WorldForm::CurrentLobby();
  if (!lobby || AGame != TGameEngine::Game()) return;
  // The icons depend on the enclave only while the enclave filter is on and the active fraction is
  // concerned; the filter's colours are marked stale for a change of any fraction.
  if (FMapHelper == TMapHelper::mhEnclaves && AFraction && AFraction == lobby->GetActivePlayer())
    FNeedUpdateIcons = true;
  FNeedUpdateFilter = true;
  Invalidate();
}

void TForm_World::OnLastArtifactSearchChanged(TGameData*, TZoneData*) {
  // Like the handlers that follow, this only marks the filter stale and asks for a repaint. No
  // colours are computed here, so a burst of notices for many zones stays cheap.
  FNeedUpdateFilter = true;
  Invalidate();
}

void TForm_World::OnAnyBrainControlChanged(TGameData*) {
  FNeedUpdateFilter = true;
  Invalidate();
}

void TForm_World::OnActiveMutantsPercentChanged(TGameData*, TZoneData*) {
  FNeedUpdateFilter = true;
  Invalidate();
}

void TForm_World::OnZoneTroopsChanged(TGameData*, TZoneData*) {
  FNeedUpdateFilter = true;
  Invalidate();
}

// ---- chat and system messages ----

void TForm_World::ShowFastMessage(const std::string& AText, TColor AColour) {
  // Switching the timer off and on starts its interval afresh, so a new message gets its full
  // time. With an interval of 5000 ms, a message arriving 4000 ms after the last one is hidden at
  // 9000 ms, not at 5000.
  tMessageTimer->SetEnabled(false);
  tMessageTimer->SetEnabled(true);
  cglLastMessage->SetCaption(AText);
  cglLastMessage->SetColor(AColour);
  cglLastMessage->SetVisible(true);
}

void TForm_World::tMessageTimerTimer() {
  // The timer is used as a one-shot: it stops itself until the next message starts it.
  tMessageTimer->SetEnabled(false);
  cglLastMessage->SetVisible(false);
}

void TForm_World::OnChatMessage(std::int32_t AChannel, TPlayerMessage AMessage) {
  // The player's own messages are not announced back.
  if (AMessage.Flags != 0) return;
  WorldForm::PlayInterfaceSound("NewMessage");
  // The button changes to the new message pictures unless the chat is the topmost dialog, where
  // the player sees the message anyway. MBTN_ChatClick puts the normal pictures back.
  const TControl* top = fMain ? fMain->LastDialog() : nullptr;
  if (!top || !SameText(top->Name(), "Form_Chat")) {
    MBTN_Chat->SetDefaultPicture(GetImgForBTNEngine(false, "ChatNewMessage").Get());
    MBTN_Chat->SetHoverPicture(GetImgForBTNEngine(true, "ChatNewMessage").Get());
  }
  std::string text;
  // A negative channel is a named one whose title is looked up by its positive number: -2 reads
  // "[Form_World].NameChatChanel_2". The number is widened to 64 bits before the sign is turned,
  // since the lowest 32-bit value has no positive counterpart.
  if (AChannel < 0)
    text = Format("%s %s: %s",
                  GetTextFromFile("[Form_World].NameChatChanel_" + IntToStr(-static_cast<std::int64_t>(AChannel))),
                  AMessage.Player, AMessage.Text);
  else
    text = Format("%s: %s", AMessage.Player, AMessage.Text);
  ShowFastMessage(text, clWhite);
}

void TForm_World::OnSystemMessage(std::string AText) {
  WorldForm::PlayInterfaceSound("NewMessage");
  const std::string text = FormatDataText(GetTextFromFile("[Other].Exception_65"), AText);
  ShowFastMessage(text, WorldForm::kSystemMessageColour);
  // Besides the short line on screen the message becomes a game event. That is left to the lobby's
  // task queue, and the text is captured by value because the task may outlive this call.
  if (TLobbyBase* lobby = WorldForm::CurrentLobby())
    lobby->QueueTask([text] {
      TTechnicalEvent::QueueEvent(std::make_unique<TTechnicalEvent>(text, 0, WorldForm::kSystemMessageColour));
    });
}

void TForm_World::OnClientStateChanged(std::int32_t APlayer) {
  auto* network = dynamic_cast<TNetworkLobby*>(WorldForm::CurrentLobby());
  if (!network || APlayer < 0) return;
  {
    // A client's connection thread replaces the players under the write lock.
    TLobbyReadLock lock(*network);
    // The notice may arrive after the list of players has shrunk, so the index is checked against
    // the current count under the lock.
    if (APlayer >= network->PlayersCount()) return;
  }
  // The players' status window polls while a vote or a window runs: a vote begun once every
  // window has run out starts the poll only here.
  const bool pending = network->ProcessKick();
  if (FHooks.ReconnectionTimer) FHooks.ReconnectionTimer(pending);
  if (network->GetActivePlayerIsJudge() && !network->NeedShowStepBegin()) MBTN_Step->SetVisible(true);
}

// ---- music, ambience and ping ----

void TForm_World::ScenarioMusicTimerTimer() {
  if (MediaPlayer) MediaPlayer->PlayScenarioMusic(WorldForm::kActive);
}

void TForm_World::AmbientSoundsTimerTimer() {
  if (MediaPlayer) MediaPlayer->PlayAmbientSound(WorldForm::kActive);
}

void TForm_World::StartPing() { tPingTimer->SetEnabled(true); }

void TForm_World::StopPing() { tPingTimer->SetEnabled(false); }

void TForm_World::tPingTimerTimer() {
  // The cast gives null for a local game or no lobby, and the tick then does nothing.
  if (auto* network = dynamic_cast<TNetworkLobby*>(WorldForm::CurrentLobby())) network->DoPing();
}

// ---- stopping ----

void TForm_World::StopGame(TProc AAfterClose) {
  if (MediaPlayer) MediaPlayer->StopMusic();
  FTimeToSkip = 0;
  // Every wait of the interface ends with the game.
  FEndRoundEvent.SetEvent();
  // Waiting code is released first, because the windows and animations that would normally answer
  // it are taken down in the steps below.
  for (TSimpleSyncFlag* flag : FSyncFlags) flag->Signalize();
  FActivationPending = false;
  ReleaseAnimations();
  ScrollTimer->SetEnabled(false);
  FDirection = 0;
  for (TTimer* t : {tPingTimer.get(), AmbientSoundsTimer.get(), ScenarioMusicTimer.get()}) t->SetEnabled(false);
  HideProvinceHint();
  // The menu music starts after the scenario music and ambience timers are off, so a late tick
  // cannot play over it.
  if (MediaPlayer) MediaPlayer->PlayMainMenuMusic();
  clGameLog->SetRowCount(0);
  cglLastMessage->SetVisible(false);
  tMessageTimer->SetEnabled(false);
  tAutoSkipRound->SetEnabled(false);
  tEventUpdateTimer->SetEnabled(false);
  if (TLobbyBase* lobby = WorldForm::CurrentLobby()) lobby->Close();
  // Painting is barred before the map's graphics are given up. The procedure handed to the scene
  // holds its own share of the map, so the map lives until its objects are freed even if this
  // frame is destroyed first; without a scene they are freed at once.
  FMapReady = false;
  // The map's GL objects go with the next frame, when nothing draws them any more.
  if (TCGScene* scene = GetScene())
    scene->AddToFreeContext([map = FGlobalMap](TCGContextBase* AContext) { map->FreeContext(AContext); });
  else
    FGlobalMap->FreeContext(nullptr);
  if (FLastIconBilboard) {
    FLastIconBilboard->Release(GetScene());
    // Cleared so that neither the destructor nor a second stop releases the billboard again.
    FLastIconBilboard = nullptr;
  }
  // The controller is created when a game begins, so it may not exist yet if none has. It is kept
  // and only its picture is taken away.
  if (FBurstBilboard) FBurstBilboard->UpdateValue(nullptr, GetScene());
  fMain->UpdateDiscordStatus();
  // The continuation is not called here but handed on as the last step, after the lobby is closed
  // and the frame's own state is down.
  fMain->StopGame(std::move(AAfterClose));
}

TForm_World* CreateWorld(TComponent* AOwner) { return CreateScreen(AOwner, Form_World, "Form_World"); }
