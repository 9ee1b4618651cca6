#pragma once
// The game lobby's two workers: the event thread, which stamps and applies events one at a
// time in queue order, and the task thread, which runs longer work one method at a time.

#include <functional>
#include <memory>
#include <string>

#include "UnitsGameLogic/ThreadWithQueue.h"

class TBaseEvent;
class TLobbyBase;

// An event and what runs once it is done with (applied, failed or removed unprocessed);
// the on-close method of a waiting caller releases it.
struct TEventQueueItem {
  std::unique_ptr<TBaseEvent> Event;
  std::function<void()> OnClose;
};

class TEventQueue final : public TThreadWithQueue<TEventQueueItem> {
public:
  // Starts the "Lobby event thread" of AOwner (not owned).
  explicit TEventQueue(TLobbyBase& AOwner);
  ~TEventQueue() override;
  void Add(std::unique_ptr<TBaseEvent> AEvent, std::function<void()> AOnClose);

protected:
  // ActualizeSeed, then the owner's InternalAddAndProcessEvent. The on-close method runs
  // also when stamping or applying raises.
  void ProcessValue(TEventQueueItem& AValue) override;
  // Frees the event, then runs the on-close method.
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
