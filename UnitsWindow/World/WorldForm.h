#pragma once
// The world screen: the base frame of a running game. The strategic map with the resource bar
// above it, the toolbar, the left button column, the map-filter column, the game log and the
// hint panels. It lives from start-up to shut-down; a game attaches it when it begins and
// detaches it when it stops.
//
// Threads: PrepareInterfaceBeginGameAsync and PrepareInterfaceGlobalMapAsync run off the main
// thread: both on the lobby's task thread while a game begins, and PrepareInterfaceBeginGameAsync
// also on the connection's thread when a network client's game is replaced by the host's on
// rejoining. Everything else runs on the main thread (observer lists queue their calls there,
// the bridge's set-up and icon calls are queued there).
//
// The frame's code is split by concern: WorldForm.cpp (controls, bridge, set-up, resource bar,
// messages, stopping), WorldLayout.cpp (the designed layout), WorldHints.cpp (zone icons, hints,
// interface pictures and texts), WorldPaint.cpp (the map's paint, scale and camera),
// WorldTurns.cpp (activation, countdown, end of turn), WorldInput.cpp (scrolling, drag, zoom,
// clicks), WorldFilters.cpp (filters and selection highlights), WorldLog.cpp (the game log, its
// replay and the notifications), WorldAnimations.cpp (camera moves, shake, icon, arrows).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGFrame.h"
#include "SharedGame/GameConstants.h"
#include "core/Threads.h"
#include "core/Types.h"

template <class T>
class TContextController;
class TFloatBilboard;
class TAnimatedObject;
class TAnimation;
class THeroAnimation;
class TSimpleSyncFlag;
class TCGButton;
class TCGCustom;
class TCGImage;
class TCGLabel;
class TCGPanel;
class TCGStringGrid;
class TFractionData;
class TGameData;
class TGlobalMapOpenGL;
class TLobbyBase;
class TTimer;
class TZoneData;
struct TPlayerMessage;

// What a click on the map means.
enum class TGlobalMapViewMode : std::uint8_t { vmDefault, vmMoveSelect, vmAttackSelect };
// The map filter in force; the filter buttons carry these values in their tags.
enum class TMapHelper : std::uint8_t {
  mhNone,
  mhDiplomacy,
  mhMutants,
  mhArtifacts,
  mhRecruits,
  mhBrainControl,
  mhGarrisons,
  mhEnclaves,
  mhBuildings
};

// The screens and panels the toolbar opens. They live in higher layers (or come later), which
// install an opener each; a button is enabled only while its opener is installed.
enum class TWorldOpener : std::uint8_t {
  woOptions,
  woStock,
  woUpgrades,
  woReport,
  woRatings,
  woAmmoUp,
  woMoreInfo,
  woTutorial,
  woChat,
  woPlayersStatusList,
  woJudge,
  woNotifications,
  woLog
};
constexpr std::size_t kWorldOpenerCount = 13;

// Screens of higher layers that the turn flow and the map reach; each installs its part (as the
// toolbar's openers do). Without one the step it serves is left out.
struct TWorldHooks {
  // The in-game options window is open: the countdown holds at its last second.
  std::function<bool()> OptionsOpen;
  // The start-of-turn window of games with several slots, and its own countdown. AOnClose runs
  // when the window closes.
  std::function<void(std::function<void()> AOnClose)> ShowStartStep;
  std::function<void()> StartStepEnsureAutoSkip;
  std::function<void()> StartStepPause;
  // The tutorial at the first turn of a tutorial scenario.
  std::function<void()> ShowTutorial;
  // A left click on zone AZone in the default mode.
  std::function<void(std::int32_t AZone)> OpenZoneMenu;
  // A completed move or attack selection: start, target and the number of jumps.
  std::function<void(std::int32_t AFrom, std::int32_t ATo, std::int32_t AJumps)> OpenArmyMove;
  std::function<void(std::int32_t AFrom, std::int32_t ATo, std::int32_t AJumps)> OpenAttackPlan;
  // The players' status window's poll of a network game's kick votes and reconnection windows:
  // on while the lobby answers that one still runs.
  std::function<void(bool AOn)> ReconnectionTimer;
};

// How many milliseconds a camera move to a zone takes, and the scroll step in view pixels.
constexpr std::int32_t MapScrollSpeed = 500;
constexpr std::int32_t MapScrollSpeedMin = 10;

class TForm_World : public TCGFrame {
 public:
  using inherited = TCGFrame;
  using TProc = std::function<void()>;

  // Makes the map renderer and installs the frame's handlers behind the interface bridge.
  explicit TForm_World(TComponent* AOwner);
  // Puts the bridge's handlers back to their headless forms; frees the renderer.
  ~TForm_World() override;
  void DesignLayout();

  // --- the toolbar's openers ---
  // Installs (or, with an empty one, removes) the opener of AWhich and updates its button.
  void SetOpener(TWorldOpener AWhich, TProc AOpen);
  bool HasOpener(TWorldOpener AWhich) const;
  // The button AWhich opens with.
  TCGButton* OpenerButton(TWorldOpener AWhich) const;
  // AHook runs each time a game's set-up makes the frame the base frame, in the order added:
  // screens of higher layers that follow a game (the diplomacy's fraction list, the tutorial's
  // page) prepare themselves there.
  void AddBeginGameHook(TProc AHook);

  // --- the bridge's set-up steps ---
  // Task thread: subscribes the frame to the lobby's and the game's lists.
  void PrepareInterfaceBeginGameAsync();
  // Task thread: reads the scenario's map picture and hands it to the renderer; the view is
  // recomputed on the main thread.
  void PrepareInterfaceGlobalMapAsync();
  // Main thread: sets the frame up for the new game and makes it the game's base frame. A
  // negative chat or ambient-sound interval raises ERangeError.
  void InitInterfaceBeginGame();
  // Leaves the game: timers and music off, lobby closed, main menu back, then AAfterClose.
  void StopGame(TProc AAfterClose);

  // --- operations other screens call ---
  // Glides the camera to zone AIndex (1-based) in MapScrollSpeed ms; 0 does nothing.
  void MoveToZone(std::int32_t AIndex);
  // The map point at the middle of the map control.
  TPoint GetCameraPosition() const;
  // The event icon AIcon (a picture of ":active:\") at the map point APosition; an empty name
  // removes it.
  void SetIcon(const std::string& AIcon, TPoint APosition);
  // The icon flies to APosition with the camera following it (with [Main] "EventsAnimations"
  // above 0); waits in the main window's loop until the flight ends or the game closes.
  void MoveIcon(const std::string& AIcon, TPoint APosition);
  // The burst: the camera shakes for "EventsAnimations" seconds under the burst picture; waits.
  void CameraShake();
  // The arrow of an army move or attack from zone AFrom to ATo ([Main] "BattlesAnimations").
  void ShowArmyMove(std::int32_t AFrom, std::int32_t ATo, std::int32_t AAttackFraction, bool AIsAttack);
  // Appends an animation (the list takes its reference) and starts the step timer.
  void AddAnimation(TAnimation* AAnimation);
  const std::vector<TAnimation*>& Animations() const { return FCustomObjects; }
  // Extra offset of the map's drawing (the shake); (0, 0) otherwise.
  TPoint GlobalOffset() const { return FGlobalOffset; }
  void SetGlobalOffset(TPoint AValue) { FGlobalOffset = AValue; }
  // Moves the view by map pixels, kept inside the map.
  void DragCamera(TPoint ADelta);
  // One step of every animation at the platform's clock (the 10 ms timer).
  void tMoveToZoneTimer();
  // Enters or leaves a move or attack selection (EnabledMoves holds its paths).
  void SetGBModeView(TGlobalMapViewMode AMode);
  // The filter in force; during a selection it is kept for the selection's end.
  void SetMapHelper(TMapHelper AValue);
  // Recomputes the filter's colouring (the map's paint runs it when FNeedUpdateFilter is set).
  void UpdateMapFilter();
  // A game's pop-ups the player chose to see later.
  void IncrementEventNotifyCount();
  void DecrementEventNotifyCount();
  std::int32_t HiddenNotifications() const { return FHiddenNotifications; }
  void StartPing();
  void StopPing();
  // Shows the left column's buttons that apply to this game, in their order.
  void UpdateLeftButtonsState();
  // Spectator mode for the judge, player mode otherwise.
  void InitSpectator(bool AIsJudge);
  // Recomputes the view after a zoom, a resize or a new map.
  void ChangeMapScale();

  // --- the turn flow ---
  // The bridge's player activation: the local player gets the turn.
  void PlayerActivation();
  // The start of a turn after activation.
  void NewPlayerRound();
  // The countdown runs exactly while time is left; the end-of-turn button follows the lobby.
  void EnsureAutoSkipEnabled();
  void PauseAutoSkip();
  void tAutoSkipRoundTimer();
  // The end-of-turn button: the food and main-base questions, then EndRound.
  void MBTN_StepClick();
  // True to go on: enough food, or the player confirmed the question.
  bool CheckFoodBeforeEndRound();
  // Ends the turn: input locked, the task thread ends it while this thread waits.
  void EndRound();
  // EndRound without questions (the countdown's end).
  void ForceEndRound();
  // Task thread: the engine's end of turn, then the main thread's wait ends (also on an error).
  void InternalEndRound();
  std::int32_t TimeToSkip() const { return FTimeToSkip; }
  bool AutoGameLog() const { return FAutoGameLog; }
  // Screens of higher layers reached by the turn flow and the map.
  TWorldHooks& Hooks() { return FHooks; }

  // --- map input ---
  // Output (view) to map coordinates.
  TPoint GetGMCoords(std::int32_t X, std::int32_t Y) const;
  void HighlightProvince(std::int32_t X, std::int32_t Y);
  // The pointer is over no zone: none stays tinted or hinted.
  void LeaveProvince();
  void Border_MouseEnter(TObject* Sender);
  void Border_MouseLeave(TObject* Sender);
  void ScrollTimerTimer();
  // One notch of the wheel; true when the zoom changed.
  bool FormMouseWheelUp();
  bool FormMouseWheelDown();
  void WorldMapMouseEnter(TObject* Sender);
  void WorldMapMouseLeave(TObject* Sender);
  void WorldMapMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void WorldMapMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void WorldMapMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  std::int32_t Direction() const { return FDirection; }
  bool ScrollByKey() const { return FScrollByKey; }

  // --- the game log ---
  // The bridge's three log calls.
  void AddToGameHistoryLog(const std::string& AText, std::int32_t AIndex);
  void ClearGameHistoryLog();
  void RemoveOldGameHistoryLog(std::int32_t AFirstIndex);
  // Shows or hides the log.
  void GameLog(bool AShow);
  // Any button pressed on the log's button plays the click; the left one shows or hides it.
  void MBTN_LogMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // One replay step of the history (the 200 ms timer).
  void tEventUpdateTimerTimer();
  void clGameLogCellClick(std::int32_t ARow, TMouseButton AButton);
  void MBTN_NotificationsClick();

  // --- observers ---
  void OnResourceChanged(TFractionData* AFraction, TFractionResources AResource);
  void OnResourceLimitChanged(TFractionData* AFraction, TFractionLimitedResources AResource);
  void OnActivePlayerChanged(TLobbyBase* ALobby);
  void OnSystemMessage(std::string AText);
  void OnChatMessage(std::int32_t AChannel, TPlayerMessage AMessage);
  void OnClientStateChanged(std::int32_t APlayer);
  void OnCurrentFractionChanged(TGameData* AGame);
  void OnIdeologyChanged(TFractionData* AFraction);
  void OnZonaOwnerChanged(TGameData* AGame, TZoneData* AZone);
  void OnDiplomaticStatusChangedChanged(TGameData* AGame, TFractionData* AFirst, TFractionData* ASecond);
  void OnEnclaveChanged(TGameData* AGame, TFractionData* AFraction);
  void OnLastArtifactSearchChanged(TGameData* AGame, TZoneData* AZone);
  void OnAnyBrainControlChanged(TGameData* AGame);
  void OnActiveMutantsPercentChanged(TGameData* AGame, TZoneData* AZone);
  void OnZoneTroopsChanged(TGameData* AGame, TZoneData* AZone);

  // --- chat and system messages ---
  // Shows AText in AColour over the log until the message timer ticks.
  void ShowFastMessage(const std::string& AText, TColor AColour);

  // --- zone icons and hints ---
  // Rebuilds every zone's icon; the map's paint runs it when FNeedUpdateIcons is set.
  void LoadIconsMapWorld();
  void UpdateZoneIcon(std::int32_t AZone);
  void UpdateOneZoneIcon(std::int32_t AZone);
  // The hint of the zone Province near its icon point.
  void ShowProvinceHint();
  void HideProvinceHint();
  void EnableProvinceHint();
  void tHintTimerTimer();
  // The tooltip of a button or icon (bound to their mouse entering and leaving), clear of what
  // the button opened.
  void ShowHintMouseEnter(TObject* Sender);
  void ShowHintMouseLeave(TObject* Sender);
  void HintPanelMouseEnter(TObject* Sender);
  // The pictures and hint texts of a new game.
  void LoadInterfaceResources();
  void LoadingTextForFormWorld();

  // --- state ---
  TGlobalMapOpenGL& GlobalMap() const { return *FGlobalMap; }
  TGlobalMapViewMode GBModeView() const { return FGBModeView; }
  TMapHelper MapHelper() const { return FMapHelper; }
  bool NeedUpdateIcons() const { return FNeedUpdateIcons; }
  bool NeedUpdateFilter() const { return FNeedUpdateFilter; }
  void SetNeedUpdateIcons() { FNeedUpdateIcons = true; }
  // The map paints only once the frame was set up for the loaded map.
  bool MapReady() const { return FMapReady; }
  TAnimatedObject* LastIcon() const { return FLastIconBilboard; }

  // Zone under the mouse or last clicked (0: none); the hint's delay counter.
  std::int32_t Province = 0;
  std::int32_t Time = 0;
  bool MouseInMap = false;
  TPoint Last;  // the last mouse position over the map, in output coordinates

  // --- designed controls ---
  TCGImage* oglFon = nullptr;
  TCGImage* Border_Top = nullptr;
  TCGImage* Border_Right = nullptr;
  TCGImage* Border_Bottom = nullptr;
  TCGImage* Border_Left = nullptr;
  TCGCustom* oglWorldMap = nullptr;
  TCGImage* Border_Resources = nullptr;
  TCGImage* Icon_Time = nullptr;
  TCGLabel* cglTimer = nullptr;
  TCGButton* MBTN_Options = nullptr;
  TCGButton* MBTN_Step = nullptr;
  TCGButton* MBTN_Stock = nullptr;
  TCGButton* MBTN_Upgrades = nullptr;
  TCGButton* MBTN_Report = nullptr;
  TCGButton* MBTN_Ratings = nullptr;
  TCGButton* MBTN_MoreInfo = nullptr;
  TCGButton* MBTN_AmmoUp = nullptr;
  TCGPanel* pSpecialBTNs = nullptr;
  TCGButton* MBTN_Tutorial = nullptr;
  TCGButton* MBTN_Notifications = nullptr;
  TCGButton* MBTN_Judge = nullptr;
  TCGButton* MBTN_Chat = nullptr;
  TCGButton* MBTN_PlayersStatusList = nullptr;
  TCGButton* MBTN_Log = nullptr;
  TCGPanel* pMapFilters = nullptr;
  std::array<TCGButton*, 9> MBTN_Filter{};  // MBTN_Filter1 to MBTN_Filter9
  TCGStringGrid* clGameLog = nullptr;
  TCGLabel* cglLastMessage = nullptr;
  TCGPanel* HintPanel = nullptr;
  TCGLabel* HintLabel = nullptr;
  std::array<TCGImage*, 4> Img_MiniLogo_Unit{};
  std::array<TCGLabel*, 4> L_MiniLogo_Unit{};
  TCGPanel* HintActionPanel = nullptr;
  TCGLabel* L_HintAction = nullptr;
  TCGImage* cgiFractionLogo = nullptr;
  TCGPanel* HintDefaultPanel = nullptr;
  TCGLabel* L_SimpleHint = nullptr;

  // --- timers, all off at design time ---
  std::unique_ptr<TTimer> tHintTimer;
  std::unique_ptr<TTimer> ScrollTimer;
  std::unique_ptr<TTimer> tAutoSkipRound;
  std::unique_ptr<TTimer> tMessageTimer;
  std::unique_ptr<TTimer> tEventUpdateTimer;
  std::unique_ptr<TTimer> tMoveToZone;
  std::unique_ptr<TTimer> tPingTimer;
  std::unique_ptr<TTimer> ScenarioMusicTimer;
  std::unique_ptr<TTimer> AmbientSoundsTimer;

  // The names of the resource pairs of the bar, by resource: the icon is "Icon_Res_" + the
  // icon's name, the label "L_" + the label's name; the picture key is "Mini-" + the picture's
  // name + "-Icon".
  struct TResourceSlot {
    TFractionResources Resource;
    const char* Icon;
    const char* Label;
    const char* Picture;
  };
  static const std::array<TResourceSlot, 15>& ResourceSlots();
  TCGImage& ResourceIcon(TFractionResources AResource) const;
  TCGLabel& ResourceLabel(TFractionResources AResource) const;

 protected:
  void KeyUp(std::uint16_t& Key, TShiftState Shift) override;

 private:
  friend class THeroAnimation;
  // A designed control of the frame by name; ENotFound-like error when it lacks.
  template <class T>
  T& Named(const std::string& AName) const;

  void DesignResourceBar();
  void DesignToolbar();
  void DesignColumns();
  void DesignHints();
  void DesignTimers();
  // Places what stands along the right and bottom edges for the frame's size.
  void LayoutFrame();
  // The log's one column as wide as the grid allows.
  void FitGameLogColumn();
  // Packs the visible buttons of the left column from the bottom, and the filter column from
  // the top in its designed order.
  void LayoutLeftButtons();
  void LayoutFilterButtons();
  // Where AControl stands in the frame.
  TRect InFrame(const TControl& AControl) const;
  // What AButton opened beside itself and shows now (the log, for its button); empty for none.
  TRect OpenedBy(const TControl& AButton) const;

  // Subscribes the frame to (or unsubscribes it from) the lists of ALobby and AGame.
  void ObserveGame(TLobbyBase& ALobby, TGameData& AGame, bool ASubscribe);
  // Clicks of the toolbar.
  void ToolbarClick(TObject* Sender);
  void MBTN_RatingsClick();
  void MBTN_ChatClick();
  // The judge's plain or extended view (zone details, the rating's stock buttons).
  void MBTN_JudgeClick();
  void UpdateOpenerButton(TWorldOpener AWhich);
  void RefreshJudgeButton();
  // The pictures of the nine filter buttons for the filter in force.
  void UpdateMapFilterButtons();

  // Timer handlers.
  void tMessageTimerTimer();
  void tPingTimerTimer();
  void ScenarioMusicTimerTimer();
  void AmbientSoundsTimerTimer();

  // A camera move to APoint over ATime ms, signalling AFlag (may be null) at its end.
  void AddCameraMove(TPoint APoint, std::uint32_t ATime, TSimpleSyncFlag* AFlag);
  // Waits in the main window's loop for AFlag (ends at once when the game closes).
  void AwaitFlag(TSimpleSyncFlag& AFlag);
  // Frees every animation and the last icon's list entry; the map's context goes or the game
  // stops.
  void ReleaseAnimations();
  // Key handling of the scrolling.
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  // The drawing colour of a log row.
  void clGameLogDrawCell(std::int32_t ARow, TColor& AColour);
  void InitNotificationButton();
  void MBTN_NotificationsMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MBTN_FilterClick(TObject* Sender);
  // Runs a pending activation once the interface no longer waits and no close of the replaced
  // game's screens runs.
  void RunPendingActivation();
  // The bridge's close of the screens over a game a rejoin replaced: they close as CloseAll
  // closes them, the player's turn starting only once they have all gone.
  void CloseGameScreens(TProc AAfterClose);
  // One step of the history's replay; a step is never entered again from a pop-up's loop, nor
  // taken while the replay is held.
  void RunReplayStep();
  // The hot seat's start-of-turn window closed: the replay held for it takes its step.
  void ReleaseReplay();
  // The map control's paint and its release of GL objects.
  void oglWorldMapPaint(TObject* Sender);
  void OpenGLScene1FreeContext(TObject* Sender);
  // The labels of the four recruit ranks for the active fraction.
  void SetRecruitHints(TLobbyBase& ALobby);
  // The "%d/%d" text of a limited resource.
  void ShowLimitedResource(const TFractionData& AFraction, TFractionLimitedResources ALimit);

  // Shared with a release queued on the scene, which may run after the frame has gone.
  std::shared_ptr<TGlobalMapOpenGL> FGlobalMap;
  // Held while the renderer takes a new map (task thread) and while the main thread paints or
  // changes the view, so the two never race.
  mutable std::mutex FMapLock;
  std::array<TProc, kWorldOpenerCount> FOpeners;
  std::vector<TProc> FBeginGameHooks;
  TGlobalMapViewMode FGBModeView = TGlobalMapViewMode::vmDefault;
  TMapHelper FMapHelper = TMapHelper::mhNone;
  TMapHelper FOldMapHelper = TMapHelper::mhNone;
  bool FNeedUpdateFilter = false;
  bool FNeedUpdateIcons = false;
  std::atomic<bool> FMapReady{false};
  std::int32_t FTimeToSkip = 0;
  std::int32_t FHiddenNotifications = 0;
  TAnimatedObject* FLastIconBilboard = nullptr;
  TWorldHooks FHooks;
  // The turn flow.
  bool FAutoGameLog = false;
  TEvent FEndRoundEvent{true, true};
  // An activation that came while the interface waited or the replaced game's screens closed; it
  // runs once that is over.
  bool FActivationPending = false;
  // Closes of the screens over a replaced game under way (one dialog a pass inside a nested loop).
  std::int32_t FClosingGameScreens = 0;
  // The start-of-turn window the turn flow opened stands, not closed yet.
  bool FStartWindowStands = false;
  // The game-end replay was asked for (a game over starts no turn to ask it).
  bool FGameEndReplayed = false;
  // A replay step runs (its pop-ups run loops of their own, in which the timer ticks).
  bool FInReplay = false;
  // The control whose tooltip shows; null for none.
  TControl* FTooltipOf = nullptr;
  // The replay waits for the hot seat's start-of-turn window to close.
  bool FReplayHeld = false;
  // Map input.
  std::int32_t FDirection = 0;
  bool FScrollByKey = false;
  bool FRightDrag = false;
  // Animations, stepped from the last to the first.
  std::vector<TAnimation*> FCustomObjects;
  TPoint FGlobalOffset;
  // The flags the interface waits on; the game's end signals them all.
  std::vector<TSimpleSyncFlag*> FSyncFlags;
  // The burst picture, its GL data made at its first frame.
  std::shared_ptr<TContextController<TFloatBilboard>> FBurstBilboard;
};

// The world screen; null before it is made and after it goes.
extern TForm_World* Form_World;

// The factory of the program's screen list.
TForm_World* CreateWorld(TComponent* AOwner);
