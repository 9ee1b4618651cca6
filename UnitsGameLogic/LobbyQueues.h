#pragma once
// The game lobby's two workers: the event thread, which stamps and applies events one at a
// time in queue order, and the task thread, which runs longer work one method at a time.

#include <functional>
#include <memory>
#include <string>

#include "UnitsGameLogic/ThreadWithQueue.h"

class TBaseEvent;
class TLobbyBase;

// What runs once an event is done with, told whether it was applied (false: it failed or was
// removed unprocessed); the on-close method of a waiting caller releases it.
using TEventOnClose = std::function<void(bool AApplied)>;

// An event and its on-close method (may be unset), or a call the event thread makes in its turn.
struct TEventQueueItem {
  std::unique_ptr<TBaseEvent> Event;
  TEventOnClose OnClose;
  std::function<void()> Call;
};

class TEventQueue final : public TThreadWithQueue<TEventQueueItem> {
public:
  // Starts the "Lobby event thread" of AOwner (not owned).
  explicit TEventQueue(TLobbyBase& AOwner);
  ~TEventQueue() override;
  void Add(std::unique_ptr<TBaseEvent> AEvent, TEventOnClose AOnClose);
  // ACall runs on the event thread between the events queued before and after it: what it
  // decides from the state sees every event before it applied and none after.
  void AddCall(std::function<void()> ACall);

protected:
  // A call runs. An event: ActualizeSeed, then the owner's InternalAddAndProcessEvent; then the
  // on-close method, applied when that returned, not applied when stamping or applying raised.
  void ProcessValue(TEventQueueItem& AValue) override;
  // Frees the event, then runs the on-close method (not applied).
  void ClearAction(TEventQueueItem& AItem) override;
  std::string ThreadName() const override { return "Lobby event thread"; }

private:
  TLobbyBase& FOwner;
};

class TTaskQueue final : public TThreadWithQueue<std::function<void()>> {
public:
  // Starts the "Lobby task thread".
  TTaskQueue();
  ~TTaskQueue() override;

protected:
  void ProcessValue(std::function<void()>& AValue) override { AValue(); }
  std::string ThreadName() const override { return "Lobby task thread"; }
};
