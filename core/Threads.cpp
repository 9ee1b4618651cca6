#include "core/Threads.h"

#include <pthread.h>

#include <chrono>
#include <deque>
#include <vector>

#include "core/SysUtils.h"

namespace {

using TClock = std::chrono::steady_clock;

TClock::time_point Deadline(std::uint32_t ATimeoutMs) {
  return ATimeoutMs == INFINITE ? TClock::time_point::max()
                                : TClock::now() + std::chrono::milliseconds(ATimeoutMs);
}

// What a synchronising caller waits on.
struct TSyncState {
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  std::exception_ptr Error;
};

struct TQueuedCall {
  const void* Tie = nullptr;
  std::function<void()> Proc;
  std::shared_ptr<TSyncState> Sync;  // set for Synchronize
};

// The main thread's FIFO. Its condition variable also wakes a main thread that waits for an
// event in WaitPumping, so TEvent::SetEvent notifies it.
struct TDispatcher {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<TQueuedCall> Calls;
  std::function<void()> WakeUp;
  std::atomic<std::thread::id> MainThread{std::this_thread::get_id()};
  // The event the main thread sleeps on in WaitPumping, if any: only its setting wakes it.
  const TEvent* Awaited = nullptr;
};

TDispatcher& Dispatcher() {
  static TDispatcher* instance = new TDispatcher;  // never destroyed: threads may outlive statics
  return *instance;
}

void Append(TQueuedCall ACall) {
  TDispatcher& d = Dispatcher();
  std::function<void()> wakeUp;
  {
    std::lock_guard lock(d.Lock);
    d.Calls.push_back(std::move(ACall));
    wakeUp = d.WakeUp;
  }
  d.Changed.notify_all();
  if (wakeUp) wakeUp();
}

thread_local TThread* gCurrentThread = nullptr;

}  // namespace

bool TMonitor::Enter(std::uint32_t ATimeoutMs) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(FLock);
  if (FDepth > 0 && FOwner == self) {
    ++FDepth;
    return true;
  }
  const auto free = [this] { return FDepth == 0; };
  if (ATimeoutMs == INFINITE) {
    FFree.wait(lock, free);
  } else if (!FFree.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), free)) {
    return false;
  }
  FOwner = self;
  FDepth = 1;
  return true;
}

void TMonitor::Exit() {
  std::lock_guard lock(FLock);
  TV_ASSERT(FDepth > 0 && FOwner == std::this_thread::get_id(), "Monitor released by a thread that does not hold it");
  if (--FDepth == 0) {
    FOwner = std::thread::id();
    FFree.notify_one();
  }
}

bool TMonitor::IsHeldByCurrentThread() const {
  std::lock_guard lock(FLock);
  return FDepth > 0 && FOwner == std::this_thread::get_id();
}

void TEvent::SetEvent() {
  {
    std::lock_guard lock(FMutex);
    FSignaled.store(true, std::memory_order_release);
  }
  FChanged.notify_all();
  // A main thread waiting for this event in WaitPumping sleeps on the dispatcher's condition;
  // waking it for every other event would cost two thread switches each.
  TDispatcher& d = Dispatcher();
  bool awaited;
  {
    std::lock_guard lock(d.Lock);
    awaited = d.Awaited == this;
  }
  if (awaited) d.Changed.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(FMutex);
  FSignaled.store(false, std::memory_order_release);
}

TWaitResult TEvent::WaitFor(std::uint32_t ATimeoutMs) {
  std::unique_lock lock(FMutex);
  const auto signaled = [this] { return FSignaled.load(std::memory_order_acquire); };
  if (ATimeoutMs == INFINITE) {
    FChanged.wait(lock, signaled);
  } else if (!FChanged.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), signaled)) {
    return TWaitResult::wrTimeout;
  }
  if (!FManualReset) FSignaled.store(false, std::memory_order_release);
  return TWaitResult::wrSignaled;
}

// ---------------------------------------------------------------------------------------
TThread::TThread() = default;

TThread::~TThread() {
  StopThread();
  RemoveQueuedEvents(this);
}

// The thread's own calls are answered before the join lock: another thread may hold it,
// joining this very thread, and would wait for it for ever.

void TThread::Start() {
  if (gCurrentThread == this) throw EThread("Cannot call Start on a running or finished thread");
  std::lock_guard lock(FJoinLock);
  if (FThread.joinable() || Finished()) throw EThread("Cannot call Start on a running or finished thread");
  FThread = std::thread([this] { Run(); });
}

bool TThread::Started() const {
  if (gCurrentThread == this) return true;
  std::lock_guard lock(FJoinLock);
  return FThread.joinable() || Finished();
}

void TThread::Run() {
  gCurrentThread = this;
  FThreadID = std::this_thread::get_id();
  if (!FName.empty()) NameThreadForDebugging(FName);
  try {
    Execute();
  } catch (...) {
    std::lock_guard lock(FErrorLock);
    FFatal = std::current_exception();
  }
  FFinished.store(true, std::memory_order_release);
  gCurrentThread = nullptr;
}

void TThread::Terminate() {
  FTerminated.store(true, std::memory_order_release);
  TerminatedSet();
}

void TThread::WaitFor() {
  if (gCurrentThread == this) throw EThread("Thread cannot wait for itself");
  // One join: a second caller waits here for the first's and then finds nothing to join.
  std::lock_guard lock(FJoinLock);
  if (FThread.joinable()) FThread.join();
}

void TThread::StopThread() {
  if (gCurrentThread == this) {
    if (!Terminated()) Terminate();
    throw EThread("Thread cannot wait for itself");
  }
  {
    std::lock_guard lock(FJoinLock);
    if (!FThread.joinable()) return;
  }
  if (!Terminated()) Terminate();
  WaitFor();
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard lock(FErrorLock);
  return FFatal;
}

TThread* TThread::CurrentThread() { return gCurrentThread; }

void TThread::NameThreadForDebugging(const std::string& AName) {
  // The kernel keeps 15 bytes; logs keep the full name.
  pthread_setname_np(pthread_self(), AName.substr(0, 15).c_str());
}

void TThread::SetMainThread() { Dispatcher().MainThread.store(std::this_thread::get_id()); }

bool TThread::IsMainThread() { return Dispatcher().MainThread.load() == std::this_thread::get_id(); }

void TThread::Queue(const void* ATie, std::function<void()> AProc) {
  if (IsMainThread()) {
    AProc();
    return;
  }
  Append({ATie, std::move(AProc), nullptr});
}

void TThread::ForceQueue(const void* ATie, std::function<void()> AProc) {
  Append({ATie, std::move(AProc), nullptr});
}

void TThread::Synchronize(std::function<void()> AProc) {
  if (IsMainThread()) {
    AProc();
    return;
  }
  auto state = std::make_shared<TSyncState>();
  Append({nullptr, std::move(AProc), state});
  std::exception_ptr error;
  {
    std::unique_lock lock(state->Lock);
    state->Done.wait(lock, [&] { return state->Finished; });
    error = std::move(state->Error);  // the error object is released on this thread only
  }
  if (error) std::rethrow_exception(error);
}

void TThread::RemoveQueuedEvents(const void* ATie) {
  if (!ATie) return;
  TDispatcher& d = Dispatcher();
  std::vector<TQueuedCall> removed;
  {
    std::lock_guard lock(d.Lock);
    std::deque<TQueuedCall> kept;
    for (TQueuedCall& call : d.Calls) {
      if (call.Tie == ATie)
        removed.push_back(std::move(call));
      else
        kept.push_back(std::move(call));
    }
    d.Calls.swap(kept);
  }
  // Destroyed unlocked: what a removed call holds last may queue or remove calls as it goes.
  removed.clear();
}

bool TThread::CheckSynchronize(std::uint32_t ATimeoutMs) {
  TV_ASSERT(IsMainThread(), "CheckSynchronize outside the main thread");
  TDispatcher& d = Dispatcher();
  std::size_t pending;
  {
    std::unique_lock lock(d.Lock);
    if (d.Calls.empty() && ATimeoutMs > 0) {
      if (ATimeoutMs == INFINITE)
        d.Changed.wait(lock, [&] { return !d.Calls.empty(); });
      else
        d.Changed.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [&] { return !d.Calls.empty(); });
    }
    pending = d.Calls.size();
  }
  bool ran = false;
  // Only the calls present now: a call that queues another does not starve the caller.
  for (; pending > 0; --pending) {
    TQueuedCall call;
    {
      std::lock_guard lock(d.Lock);
      if (d.Calls.empty()) break;
      call = std::move(d.Calls.front());
      d.Calls.pop_front();
    }
    ran = true;
    if (!call.Sync) {
      call.Proc();
      continue;
    }
    std::exception_ptr error;
    try {
      call.Proc();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(call.Sync->Lock);
      call.Sync->Error = std::move(error);
      call.Sync->Finished = true;
    }
    call.Sync->Done.notify_all();
  }
  return ran;
}

TWaitResult TThread::WaitPumping(TEvent& AEvent, std::uint32_t ATimeoutMs) {
  if (!IsMainThread()) return AEvent.WaitFor(ATimeoutMs);
  const auto deadline = Deadline(ATimeoutMs);
  TDispatcher& d = Dispatcher();
  while (true) {
    CheckSynchronize(0);
    if (AEvent.IsSet()) return AEvent.WaitFor(0);  // consumes an auto-reset event
    std::unique_lock lock(d.Lock);
    const auto ready = [&] { return AEvent.IsSet() || !d.Calls.empty(); };
    // Set under the lock the setter reads it under, so a setting after the check wakes us.
    d.Awaited = &AEvent;
    bool woken = true;
    if (deadline == TClock::time_point::max())
      d.Changed.wait(lock, ready);
    else
      woken = d.Changed.wait_until(lock, deadline, ready);
    d.Awaited = nullptr;
    if (!woken) return TWaitResult::wrTimeout;
  }
}

void TThread::SetWakeMainThread(std::function<void()> AWakeUp) {
  TDispatcher& d = Dispatcher();
  std::lock_guard lock(d.Lock);
  d.WakeUp = std::move(AWakeUp);
}

std::size_t TThread::QueuedCount() {
  TDispatcher& d = Dispatcher();
  std::lock_guard lock(d.Lock);
  return d.Calls.size();
}

// ---------------------------------------------------------------------------------------
namespace {

class TThreadPool {
public:
  void Post(std::shared_ptr<TTask> ATask) {
    {
      std::lock_guard lock(FLock);
      if (FStopping) {
        ATask->Cancel();
        ATask->Execute();  // marks it cancelled and signals its waiters
        return;
      }
      FTasks.push_back(std::move(ATask));
      if (FWorkers.size() < MaxWorkers() && FIdle == 0) FWorkers.emplace_back([this] { Work(); });
    }
    FChanged.notify_one();
  }

  void Shutdown() {
    std::vector<std::thread> workers;
    std::deque<std::shared_ptr<TTask>> left;
    {
      std::lock_guard lock(FLock);
      FStopping = true;
      workers.swap(FWorkers);
      left.swap(FTasks);
    }
    FChanged.notify_all();
    for (auto& task : left) {
      task->Cancel();
      task->Execute();
    }
    for (auto& worker : workers) worker.join();
    std::lock_guard lock(FLock);
    FStopping = false;  // a later Post starts workers again (tests run several programs)
  }

private:
  static std::size_t MaxWorkers() { return std::max(4u, std::thread::hardware_concurrency()); }

  void Work() {
    TThread::NameThreadForDebugging("Pool worker");
    std::unique_lock lock(FLock);
    while (true) {
      ++FIdle;
      FChanged.wait(lock, [&] { return FStopping || !FTasks.empty(); });
      --FIdle;
      if (FStopping) return;
      auto task = std::move(FTasks.front());
      FTasks.pop_front();
      lock.unlock();
      task->Execute();
      lock.lock();
    }
  }

  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::shared_ptr<TTask>> FTasks;
  std::vector<std::thread> FWorkers;
  std::size_t FIdle = 0;
  bool FStopping = false;
};

TThreadPool& Pool() {
  static TThreadPool* pool = new TThreadPool;  // joined by ShutdownThreadPool, never destroyed
  return *pool;
}

}  // namespace

std::shared_ptr<TTask> TTask::Run(TProc AProc) {
  auto task = std::make_shared<TTask>(std::move(AProc));
  Pool().Post(task);
  return task;
}

void TTask::Cancel() { FCancelled.store(true, std::memory_order_release); }

void TTask::Execute() {
  if (IsCancelled()) {
    FStatus.store(TTaskStatus::Canceled, std::memory_order_release);
  } else {
    FStatus.store(TTaskStatus::Running, std::memory_order_release);
    try {
      FProc(*this);
      FStatus.store(IsCancelled() ? TTaskStatus::Canceled : TTaskStatus::Completed,
                    std::memory_order_release);
    } catch (...) {
      {
        std::lock_guard lock(FErrorLock);
        FError = std::current_exception();
      }
      FStatus.store(TTaskStatus::Exception, std::memory_order_release);
    }
  }
  FProc = nullptr;  // release captured objects on the worker, before waiters wake
  FDone.SetEvent();
}

bool TTask::Wait(std::uint32_t ATimeoutMs) {
  return TThread::WaitPumping(FDone, ATimeoutMs) == TWaitResult::wrSignaled;
}

std::exception_ptr TTask::Error() const {
  std::lock_guard lock(FErrorLock);
  return FError;
}

void ShutdownThreadPool() { Pool().Shutdown(); }
