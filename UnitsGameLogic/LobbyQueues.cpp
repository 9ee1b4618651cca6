#include "UnitsGameLogic/LobbyQueues.h"

#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"

TEventQueue::TEventQueue(TLobbyBase& AOwner) : FOwner(AOwner) { Start(); }

TEventQueue::~TEventQueue() { StopWorker(); }

void TEventQueue::Add(std::unique_ptr<TBaseEvent> AEvent, TEventOnClose AOnClose) {
  Enqueue({std::move(AEvent), std::move(AOnClose), nullptr});
}

void TEventQueue::AddCall(std::function<void()> ACall) { Enqueue({nullptr, nullptr, std::move(ACall)}); }

void TEventQueue::ProcessValue(TEventQueueItem& AValue) {
  if (AValue.Call) {
    AValue.Call();
    return;
  }
  // The caller is released here rather than by the history, once it is known whether the
  // event was applied: so it never reads an event that was dropped.
  try {
    AValue.Event->ActualizeSeed();
    FOwner.InternalAddAndProcessEvent(std::move(AValue.Event), nullptr);
  } catch (...) {
    if (AValue.OnClose) AValue.OnClose(false);
    throw;
  }
  if (AValue.OnClose) AValue.OnClose(true);
}

void TEventQueue::ClearAction(TEventQueueItem& AItem) {
  AItem.Event.reset();
  if (AItem.OnClose) AItem.OnClose(false);
}

TTaskQueue::TTaskQueue() { Start(); }

TTaskQueue::~TTaskQueue() { StopWorker(); }
