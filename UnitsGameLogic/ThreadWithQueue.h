#pragma once
// A worker thread with a locked queue: it takes items one at a time in queue order, idles in
// steps of 100 ms while the queue is empty or paused, and hands any error to the main thread.
// The game lobby's event and task threads are built on it.

#include <array>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

#include "services/DebugUtils.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

// The reasons a worker may be held for, each counted on its own: only the reason that held a
// worker lets it go, so a part of the program that resumes never releases another's hold.
enum class THold : std::uint8_t {
  hPaused,         // SetPaused
  hNotBegun,       // the game has not begun
  hReceivedEvent,  // a received event is being checked and applied
  hAwaitedPlayer,  // a player who lost the connection is awaited
  hReconnection,   // a returning player's game is packed and sent
  hCount
};

// T is the item type. A subclass starts the thread at the end of its constructor (Start) and
// calls StopWorker first in its destructor, because the loop calls its ProcessValue.
//
// An error in ProcessValue ends the worker: the error goes to the main thread wrapped in
// EWrapper ("Exception from: " + the worker's class name), the items still queued are removed
// with ClearAction, and items queued later are removed at once the same way, so no caller
// waiting for an item is left waiting for ever.
template <class T>
class TThreadWithQueue : public TThread {
public:
  TThreadWithQueue() = default;

  // Adds at the tail; any thread. A worker that has ended takes nothing: the item goes
  // straight to ClearAction.
  void Enqueue(T AValue) {
    {
      std::lock_guard lock(FQueueLock);
      if (!FFailed && !Terminated()) {
        FQueue.push_back(std::move(AValue));
        // A held worker could not take it: the release wakes it.
        if (!IsHeld()) FChanged.notify_all();
        return;
      }
    }
    ClearAction(AValue);
  }

  // The head item, or a value-initialised T when the queue is empty.
  T Peek() const
    requires std::copy_constructible<T>
  {
    std::lock_guard lock(FQueueLock);
    return FQueue.empty() ? T{} : FQueue.front();
  }

  // Drops the calls this worker queued to the main thread, removes every queued item with
  // ClearAction in queue order and, with AWait, waits until the item in progress has finished
  // (pumping the main thread's calls when called there). The worker itself may not wait.
  void Clear(bool AWait) {
    TThread::RemoveQueuedEvents(this);
    std::deque<T> removed;
    {
      std::lock_guard lock(FQueueLock);
      removed.swap(FQueue);
    }
    for (T& item : removed) ClearAction(item);
    if (!AWait) return;
    TV_ASSERT(!IsWorker(), "Нельзя ожидать очистки внутри самого потока");
    TThread::WaitPumping(FEvent);
  }

  // Removes the queued items APick chooses with ClearAction, the others keeping their order;
  // the number removed. APick runs under the queue's lock: it only looks at the item.
  template <class TPick>
  std::size_t RemoveIf(TPick APick) {
    std::deque<T> removed;
    {
      std::lock_guard lock(FQueueLock);
      std::deque<T> kept;
      for (T& item : FQueue) (APick(static_cast<const T&>(item)) ? removed : kept).push_back(std::move(item));
      FQueue.swap(kept);
    }
    for (T& item : removed) ClearAction(item);
    return removed.size();
  }

  // The items waiting to be taken (not the one in progress).
  std::size_t Count() const {
    std::lock_guard lock(FQueueLock);
    return FQueue.size();
  }
  // Held for any reason.
  bool Paused() const {
    std::lock_guard lock(FQueueLock);
    return IsHeld();
  }
  bool Held(THold AReason) const {
    std::lock_guard lock(FQueueLock);
    return FHolds[static_cast<std::size_t>(AReason)] > 0;
  }
  // The worker ended on an error and takes nothing more.
  bool Failed() const {
    std::lock_guard lock(FQueueLock);
    return FFailed;
  }
  // Pausing waits until the item in progress has finished; resuming returns at once. A flag:
  // SetPaused(false) undoes any number of SetPaused(true), and no other reason's hold.
  void SetPaused(bool Value) { SetHeld(THold::hPaused, Value); }
  // The hold of AReason as a flag: set or not, however often it was set.
  void SetHeld(THold AReason, bool Value) { ChangeHold(AReason, Value ? 1 : 0, false); }
  // One more hold of AReason; waits until the item in progress has finished.
  void Hold(THold AReason) { ChangeHold(AReason, 1, true); }
  // One hold of AReason less; the worker goes on when no reason holds it.
  void Release(THold AReason) { ChangeHold(AReason, -1, true); }

  // Waits until the queue is empty and the item taken last has finished, or the worker has
  // ended. For other threads than the worker and the main thread.
  void WaitIsEmpty() {
    TV_ASSERT(!IsWorker(), "Нельзя ожидать очистки внутри самого потока");
    TV_ASSERT(!TThread::IsMainThread(), "Нельзя ожидать очистки внутри UI потока");
    std::unique_lock lock(FQueueLock);
    while (!Terminated() && !FFailed && !(FQueue.empty() && FEvent.IsSet()))
      FChanged.wait_for(lock, kIdleStep);
  }

  // True on the worker's own thread.
  bool IsWorker() const { return TThread::CurrentThread() == this; }

protected:
  // Processes one item on the worker.
  virtual void ProcessValue(T& AValue) = 0;
  // Called for each item removed unprocessed (Clear, or a worker that has ended).
  virtual void ClearAction(T& AItem) {}
  // The name debuggers show.
  virtual std::string ThreadName() const { return LogClassName(typeid(*this)); }

  void Execute() override {
    TThread::NameThreadForDebugging(ThreadName());
    while (!Terminated()) {
      std::optional<T> item;
      {
        std::unique_lock lock(FQueueLock);
        if (IsHeld() || FQueue.empty()) {
          FChanged.wait_for(lock, kIdleStep, [this] { return Terminated() || (!IsHeld() && !FQueue.empty()); });
          continue;
        }
        item.emplace(std::move(FQueue.front()));
        FQueue.pop_front();
        FEvent.ResetEvent();
      }
      std::exception_ptr error;
      try {
        ProcessValue(*item);
      } catch (...) {
        error = std::current_exception();
      }
      item.reset();
      if (error) {
        Fail(std::move(error));
        return;
      }
      SetIdle();
    }
  }

  void TerminatedSet() override {
    { std::lock_guard lock(FQueueLock); }
    FChanged.notify_all();
  }

  // Empties the queue without notifications and stops the thread; safe to call twice.
  void StopWorker() {
    {
      std::lock_guard lock(FQueueLock);
      FQueue.clear();
    }
    StopThread();
  }

private:
  static constexpr std::chrono::milliseconds kIdleStep{100};

  // Under FQueueLock.
  bool IsHeld() const {
    for (const int count : FHolds)
      if (count > 0) return true;
    return false;
  }
  // Adds AValue to AReason's count (ACounted) or sets it to AValue; a hold that is taken waits
  // for the item in progress.
  void ChangeHold(THold AReason, int AValue, bool ACounted) {
    TV_ASSERT(!IsWorker(), "Нельзя останавливать обработку внутри самого потока");
    bool taken, released;
    {
      std::lock_guard lock(FQueueLock);
      int& count = FHolds[static_cast<std::size_t>(AReason)];
      TV_ASSERT(!ACounted || count + AValue >= 0, "A hold released that was never taken");
      taken = ACounted ? AValue > 0 : AValue > count;
      count = ACounted ? count + AValue : AValue;
      // Only a worker that can now take an item is woken: a hold is taken around every
      // received event, and waking the worker for nothing would cost two thread switches each.
      released = !IsHeld() && !FQueue.empty();
    }
    if (released) FChanged.notify_all();
    if (taken) TThread::WaitPumping(FEvent);
  }

  void SetIdle() {
    {
      std::lock_guard lock(FQueueLock);
      FEvent.SetEvent();
    }
    FChanged.notify_all();
  }

  void Fail(std::exception_ptr AError) {
    std::deque<T> left;
    {
      std::lock_guard lock(FQueueLock);
      FFailed = true;
      left.swap(FQueue);
    }
    SetIdle();
    for (T& item : left) ClearAction(item);
    RaiseSyncError(std::move(AError));
  }

  // Raises the error again on the main thread, wrapped; tied to this worker.
  void RaiseSyncError(std::exception_ptr AError) {
    std::exception_ptr wrapped =
        std::make_exception_ptr(EWrapper("Exception from: " + LogClassName(typeid(*this)), std::move(AError)));
    TThread::Queue(this, [wrapped = std::move(wrapped)] { std::rethrow_exception(wrapped); });
  }

  mutable std::mutex FQueueLock;  // guards the queue, FHolds and FFailed
  std::condition_variable FChanged;
  std::deque<T> FQueue;
  TEvent FEvent{true, true};  // set while no item is being processed
  std::array<int, static_cast<std::size_t>(THold::hCount)> FHolds{};
  bool FFailed = false;
};
