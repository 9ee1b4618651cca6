/*
 * Keeps one process-wide table of interface handlers behind a mutex and routes the game logic's
 * calls to them. The setters replace single entries, and the table starts out filled with headless
 * handlers. An operation copies its handler out under the lock and calls the copy after the lock
 * is released, either on the caller's thread or inside a call passed to the main thread. A queued
 * operation looks its handler up when the call runs, so it uses the handler installed at that
 * moment. The message operation that waits also reads a flag kept beside the handlers, which lets
 * it return early when nobody would see the message.
 */
#include "services/Global.h"

#include <cstdio>
#include <mutex>

#include "services/DebugUtils.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

namespace {

// The installed handlers. Handlers are copied out under the lock and called outside it, so a
// handler may install another or call back into the bridge.
struct THandlers {
  TGlobal::TTextMethod ErrorMessage;
  TGlobal::TTextMethod SimpleMessage;
  TGlobal::TLogMethod AddToGameHistoryLog;
  TGlobal::TIndexMethod RemoveOldGameHistoryLog;
  TGlobal::TProc ClearGameHistoryLog;
  TGlobal::TProc InitInterfaceBeginGame;
  TGlobal::TProc PrepareInterfaceBeginGame;
  TGlobal::TProc PrepareInterfaceGlobalMap;
  TGlobal::TAwaitMethod Await;
  TGlobal::TProc ShowLoadingScreen;
  TGlobal::TProc CloseLoadingScreen;
  TGlobal::TProc PlayerActivation;
  TGlobal::TIndexMethod MoveCameraToZone;
  TGlobal::TStopMethod StopGameUI;
  TGlobal::TStopMethod CloseGameScreens;
  TGlobal::TIconMethod MoveIcon;
  TGlobal::TIconMethod SetIcon;
  TGlobal::TArmyMoveMethod ArmyMoveAnimation;
  // Belongs to SimpleMessage and must change together with it under the lock; ShowMessageSync
  // trusts it to decide whether to wait.
  bool SilentMessages = false;  // the headless message handler: nothing to wait for
};

THandlers HeadlessHandlers() {
  THandlers h;
  h.ErrorMessage = [](const std::string& AText) {
    // Logger() may give null, so the text also goes to standard error whether or not a logger
    // exists.
    if (const auto logger = Logger()) logger->LogMessage("TGlobal", "ShowErrorMessage", AText);
    std::fprintf(stderr, "%s\n", AText.c_str());
  };
  h.SimpleMessage = [](const std::string&) {};
  h.SilentMessages = true;
  h.AddToGameHistoryLog = [](const std::string&, std::int32_t) {};
  h.RemoveOldGameHistoryLog = [](std::int32_t) {};
  h.ClearGameHistoryLog = [] {};
  h.InitInterfaceBeginGame = [] {};
  h.PrepareInterfaceBeginGame = [] {};
  h.PrepareInterfaceGlobalMap = [] {};
  // Waits without a time limit. Running queued calls meanwhile matters when the event is set by
  // one of them: a plain wait on the main thread would then never end.
  h.Await = [](TEvent& AEvent) { TThread::WaitPumping(AEvent, INFINITE); };
  h.ShowLoadingScreen = [] {};
  h.CloseLoadingScreen = [] {};
  h.PlayerActivation = [] {};
  h.MoveCameraToZone = [](std::int32_t) {};
  // Without screens there is nothing to close; the caller's clean-up must still run.
  h.StopGameUI = [](TGlobal::TProc AAfterClose) {
    // An empty std::function throws when called, so a caller with no clean-up may pass an empty
    // one.
    if (AAfterClose) AAfterClose();
  };
  // This is a copy, not a link: a later SetStopGameUI leaves CloseGameScreens headless until it
  // gets its own handler.
  h.CloseGameScreens = h.StopGameUI;
  h.MoveIcon = [](const std::string&, TPoint) {};
  h.SetIcon = [](const std::string&, TPoint) {};
  h.ArmyMoveAnimation = [](std::int32_t, std::int32_t, std::int32_t, bool) {};
  return h;
}

std::mutex& HandlersLock() {
  static std::mutex lock;
  return lock;
}

// Built on first use, so the table is ready however early a caller arrives. The reference carries
// no protection of its own: hold HandlersLock for as long as it is used.
THandlers& Handlers() {
  static THandlers handlers = HeadlessHandlers();
  return handlers;
}

// ASlot is a pointer to member, so one template serves every slot and the handler's type is
// checked against the slot's at compile time.
template <class TMethod>
void Install(TMethod THandlers::*ASlot, TMethod AMethod) {
  std::lock_guard lock(HandlersLock());
  Handlers().*ASlot = std::move(AMethod);
}

// Returns a copy of the handler in ASlot; AName serves only the assertion text. The copy keeps the
// handler's captured state alive even if another thread replaces the slot before or during the
// call.
template <class TMethod>
TMethod Installed(TMethod THandlers::*ASlot, const char* AName) {
  TMethod method;
  {
    std::lock_guard lock(HandlersLock());
    method = Handlers().*ASlot;
  }
  // Checked after the lock is released, on the local copy, so a failed assertion does not leave
  // the table locked.
  TV_ASSERT(method, std::string("No handler installed for TGlobal.") + AName);
  return method;
}

// The calling thread's object, so that its queued calls go when it does.
const TThread* CallingThread() { return TThread::CurrentThread(); }

}  // namespace

void TGlobal::SetErrorMessage(TTextMethod AMethod) { Install(&THandlers::ErrorMessage, std::move(AMethod)); }
// Does not go through Install, because the handler and the flag have to change under one lock.
// Calling Install with the lock held would lock the same non-recursive mutex twice.
void TGlobal::SetSimpleMessage(TTextMethod AMethod) {
  std::lock_guard lock(HandlersLock());
  Handlers().SimpleMessage = std::move(AMethod);
  Handlers().SilentMessages = false;
}
void TGlobal::SetAddToGameHistoryLog(TLogMethod AMethod) {
  Install(&THandlers::AddToGameHistoryLog, std::move(AMethod));
}
void TGlobal::SetRemoveOldGameHistoryLog(TIndexMethod AMethod) {
  Install(&THandlers::RemoveOldGameHistoryLog, std::move(AMethod));
}
void TGlobal::SetClearGameHistoryLog(TProc AMethod) { Install(&THandlers::ClearGameHistoryLog, std::move(AMethod)); }
void TGlobal::SetInitInterfaceBeginGame(TProc AMethod) {
  Install(&THandlers::InitInterfaceBeginGame, std::move(AMethod));
}
void TGlobal::SetPrepareInterfaceBeginGame(TProc AMethod) {
  Install(&THandlers::PrepareInterfaceBeginGame, std::move(AMethod));
}
void TGlobal::SetPrepareInterfaceGlobalMap(TProc AMethod) {
  Install(&THandlers::PrepareInterfaceGlobalMap, std::move(AMethod));
}
void TGlobal::SetAwait(TAwaitMethod AMethod) { Install(&THandlers::Await, std::move(AMethod)); }
void TGlobal::SetShowLoadingScreen(TProc AMethod) { Install(&THandlers::ShowLoadingScreen, std::move(AMethod)); }
void TGlobal::SetCloseLoadingScreen(TProc AMethod) { Install(&THandlers::CloseLoadingScreen, std::move(AMethod)); }
void TGlobal::SetPlayerActivation(TProc AMethod) { Install(&THandlers::PlayerActivation, std::move(AMethod)); }
void TGlobal::SetMoveCameraToZone(TIndexMethod AMethod) { Install(&THandlers::MoveCameraToZone, std::move(AMethod)); }
void TGlobal::SetStopGameUI(TStopMethod AMethod) { Install(&THandlers::StopGameUI, std::move(AMethod)); }
void TGlobal::SetCloseGameScreens(TStopMethod AMethod) { Install(&THandlers::CloseGameScreens, std::move(AMethod)); }
void TGlobal::SetMoveIcon(TIconMethod AMoveIcon) { Install(&THandlers::MoveIcon, std::move(AMoveIcon)); }
void TGlobal::SetSetIcon(TIconMethod ASetIcon) { Install(&THandlers::SetIcon, std::move(ASetIcon)); }
void TGlobal::SetShowArmyMove(TArmyMoveMethod AArmyMoveAnimation) {
  Install(&THandlers::ArmyMoveAnimation, std::move(AArmyMoveAnimation));
}

void TGlobal::SetHeadlessDefaults() {
  // Declared before the lock, so it is destroyed after it. The swap leaves the old handlers in
  // this local, and their captured objects are thus released with the mutex free.
  THandlers headless = HeadlessHandlers();
  std::lock_guard lock(HandlersLock());
  std::swap(Handlers(), headless);
}

void TGlobal::ShowErrorMessage(const std::string& AErrorMessage) {
  Installed(&THandlers::ErrorMessage, "ShowErrorMessage")(AErrorMessage);
}

void TGlobal::ShowMessage(const std::string& AMessage) {
  Installed(&THandlers::SimpleMessage, "ShowMessage")(AMessage);
}

void TGlobal::AddToGameHistoryLog(const std::string& AMessage, std::int32_t AIndex) {
  Installed(&THandlers::AddToGameHistoryLog, "AddToGameHistoryLog")(AMessage, AIndex);
}

void TGlobal::ClearGameHistoryLog() { Installed(&THandlers::ClearGameHistoryLog, "ClearGameHistoryLog")(); }

void TGlobal::PrepareInterfaceBeginGame() {
  Installed(&THandlers::PrepareInterfaceBeginGame, "PrepareInterfaceBeginGame")();
}

void TGlobal::PrepareInterfaceGlobalMap() {
  Installed(&THandlers::PrepareInterfaceGlobalMap, "PrepareInterfaceGlobalMap")();
}

// The handler may block for long, but the table's lock is already released by then, so other
// threads can go on using the bridge.
void TGlobal::Await(TEvent& AEvent) { Installed(&THandlers::Await, "Await")(AEvent); }

void TGlobal::PlayerActivation() { Installed(&THandlers::PlayerActivation, "PlayerActivation")(); }

void TGlobal::MoveCameraToZone(std::int32_t ANewIndex) {
  Installed(&THandlers::MoveCameraToZone, "MoveCameraToZone")(ANewIndex);
}

void TGlobal::MoveIcon(const std::string& AIcon, TPoint APosition) {
  Installed(&THandlers::MoveIcon, "MoveIcon")(AIcon, APosition);
}

void TGlobal::StopGameUI(TProc AAfterClose) { Installed(&THandlers::StopGameUI, "StopGameUI")(std::move(AAfterClose)); }

void TGlobal::CloseGameScreens(TProc AAfterClose) {
  Installed(&THandlers::CloseGameScreens, "CloseGameScreens")(std::move(AAfterClose));
}

// Hands out the handler itself without running it. The caller holds a copy, so a handler installed
// later does not reach it.
TGlobal::TProc TGlobal::ShowLoadingScreen() { return Installed(&THandlers::ShowLoadingScreen, "ShowLoadingScreen"); }

TGlobal::TProc TGlobal::CloseLoadingScreen() {
  return Installed(&THandlers::CloseLoadingScreen, "CloseLoadingScreen");
}

void TGlobal::ShowErrorMessageAsync(const std::string& AErrorMessage, const TThread* AThread) {
  // The text is captured by value, since the caller's string may be gone by the time the queued
  // call runs.
  TThread::Queue(AThread, [AErrorMessage] { ShowErrorMessage(AErrorMessage); });
}

void TGlobal::RemoveOldGameHistoryLogAsync(std::int32_t ANewIndex) {
  TThread::Queue(CallingThread(), [ANewIndex] {
    Installed(&THandlers::RemoveOldGameHistoryLog, "RemoveOldGameHistoryLog")(ANewIndex);
  });
}

void TGlobal::InitInterfaceBeginGameSync() {
  TThread::Queue(CallingThread(),
                 [] { Installed(&THandlers::InitInterfaceBeginGame, "InitInterfaceBeginGame")(); });
}

void TGlobal::SetIcon(const std::string& AIcon, TPoint APosition) {
  TThread::Queue(nullptr, [AIcon, APosition] { Installed(&THandlers::SetIcon, "SetIcon")(AIcon, APosition); });
}

void TGlobal::ShowArmyMoveSync(std::int32_t AFrom, std::int32_t ATo, std::int32_t AAttackFraction, bool AIsAttack) {
  TThread::Queue(nullptr, [=] {
    Installed(&THandlers::ArmyMoveAnimation, "ShowArmyMove")(AFrom, ATo, AAttackFraction, AIsAttack);
  });
}

void TGlobal::ShowMessageSync(const std::string& AMessage, const TThread* AThread) {
  {
    // Without screens no one reads the message: the caller need not wait for the main thread.
    std::lock_guard lock(HandlersLock());
    // The lock must end with this block. ShowMessage takes it again on the main thread, and a
    // caller still holding it while waiting would stop both threads for good.
    if (Handlers().SilentMessages) return;
  }
  // The caller waits, so its thread object outlives the call: the tie changes nothing.
  TThread::Synchronize([&AMessage] { ShowMessage(AMessage); });
}
