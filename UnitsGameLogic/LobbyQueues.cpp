#include "UnitsGameLogic/LobbyQueues.h"

#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"

TEventQueue::TEventQueue(TLobbyBase& AOwner) : FOwner(AOwner) { Start(); }

TEventQueue::~TEventQueue() { StopWorker(); }

void TEventQueue::Add(std::unique_ptr<TBaseEvent> AEvent, std::function<void()> AOnClose) {
  Enqueue({std::move(AEvent), std::move(AOnClose)});
}

void TEventQueue::ProcessValue(TEventQueueItem& AValue) {
  // Runs once, whichever way the event ends, so a waiting caller is always released.
  bool closed = false;
  const std::function<void()> onClose = [&closed, &AValue] {
    if (closed) return;
    closed = true;
    if (AValue.OnClose) AValue.OnClose();
  };
  try {
    AValue.Event->ActualizeSeed();
    FOwner.InternalAddAndProcessEvent(std::move(AValue.Event), onClose);
  } catch (...) {
    onClose();
    throw;
  }
  onClose();
}

void TEventQueue::ClearAction(TEventQueueItem& AItem) {
  AItem.Event.reset();
  if (AItem.OnClose) AItem.OnClose();
}

TTaskQueue::TTaskQueue() { Start(); }

TTaskQueue::~TTaskQueue() { StopWorker(); }
