#pragma once
// The bridge through which game logic reaches the user interface without knowing the screens.
//
// The screens install one handler per action at start-up; until then headless handlers stand
// in, so game logic also runs without screens. Each operation keeps its calling kind: direct
// (on the caller's thread), queued to the main thread (tied to a thread or to none), or run on
// the main thread while the caller waits.

#include <cstdint>
#include <functional>
#include <string>

#include "core/Types.h"

class TEvent;
class TThread;

class TGlobal {
public:
  using TProc = std::function<void()>;
  using TTextMethod = std::function<void(const std::string& AText)>;
  using TLogMethod = std::function<void(const std::string& AMessage, std::int32_t AIndex)>;
  using TIndexMethod = std::function<void(std::int32_t ANewIndex)>;
  using TAwaitMethod = std::function<void(TEvent& AEvent)>;
  using TStopMethod = std::function<void(TProc AAfterClose)>;
  using TIconMethod = std::function<void(const std::string& AIcon, TPoint APosition)>;
  using TArmyMoveMethod =
      std::function<void(std::int32_t AFrom, std::int32_t ATo, std::int32_t AAttackFraction, bool AIsAttack)>;

  TGlobal() = delete;

  // --- installing handlers; the last call wins ---
  static void SetErrorMessage(TTextMethod AMethod);
  static void SetSimpleMessage(TTextMethod AMethod);
  static void SetAddToGameHistoryLog(TLogMethod AMethod);
  static void SetRemoveOldGameHistoryLog(TIndexMethod AMethod);
  static void SetClearGameHistoryLog(TProc AMethod);
  static void SetInitInterfaceBeginGame(TProc AMethod);
  static void SetPrepareInterfaceBeginGame(TProc AMethod);
  static void SetPrepareInterfaceGlobalMap(TProc AMethod);
  static void SetAwait(TAwaitMethod AMethod);
  static void SetShowLoadingScreen(TProc AMethod);
  static void SetCloseLoadingScreen(TProc AMethod);
  static void SetPlayerActivation(TProc AMethod);
  static void SetMoveCameraToZone(TIndexMethod AMethod);
  static void SetStopGameUI(TStopMethod AMethod);
  static void SetCloseGameScreens(TStopMethod AMethod);
  static void SetMoveIcon(TIconMethod AMoveIcon);
  static void SetSetIcon(TIconMethod ASetIcon);
  static void SetShowArmyMove(TArmyMoveMethod AArmyMoveAnimation);
  // Puts every handler back to its headless form: errors go to the log and to standard error,
  // Await waits while running the main thread's queued calls, StopGameUI and CloseGameScreens
  // run AAfterClose,
  // ShowMessageSync returns without waiting for the main thread, every other handler returns
  // at once.
  static void SetHeadlessDefaults();

  // --- direct: the handler runs on the calling thread ---
  static void ShowErrorMessage(const std::string& AErrorMessage);
  static void ShowMessage(const std::string& AMessage);
  static void AddToGameHistoryLog(const std::string& AMessage, std::int32_t AIndex);
  static void ClearGameHistoryLog();
  // From the lobby's task thread as a game begins, and from a client's connection thread when
  // the host's game replaces its own on rejoining.
  static void PrepareInterfaceBeginGame();
  static void PrepareInterfaceGlobalMap();   // from the lobby's task thread
  static void Await(TEvent& AEvent);
  static void PlayerActivation();
  static void MoveCameraToZone(std::int32_t ANewIndex);
  static void MoveIcon(const std::string& AIcon, TPoint APosition);
  static void StopGameUI(TProc AAfterClose);
  // Main thread: closes every screen over the running game, then runs AAfterClose (the game
  // stays); headless, AAfterClose runs at once.
  static void CloseGameScreens(TProc AAfterClose);
  // The loading window's handlers, called by their users themselves.
  static TProc ShowLoadingScreen();
  static TProc CloseLoadingScreen();

  // --- queued to the main thread; they return at once (on the main thread they run at once) ---
  // Tied to AThread (null: to nothing): dropped when that thread object goes first.
  static void ShowErrorMessageAsync(const std::string& AErrorMessage, const TThread* AThread);
  // Tied to the calling thread's object, when the caller runs on one.
  static void RemoveOldGameHistoryLogAsync(std::int32_t ANewIndex);
  static void InitInterfaceBeginGameSync();
  // Tied to nothing.
  static void SetIcon(const std::string& AIcon, TPoint APosition);
  static void ShowArmyMoveSync(std::int32_t AFrom, std::int32_t ATo, std::int32_t AAttackFraction, bool AIsAttack);

  // --- synchronised: runs the message handler on the main thread while the caller waits ---
  static void ShowMessageSync(const std::string& AMessage, const TThread* AThread);
};
