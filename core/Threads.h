#pragma once
// Threads, monitors and events, and the main-thread dispatcher.
//
// The main thread runs the user interface. Other threads reach it by queuing a call
// (TThread::Queue, FIFO, optionally tied to an owner so the owner can drop it) or by
// synchronising (TThread::Synchronize, the caller waits until the main thread ran it).
// Queued and synchronised calls share one FIFO. The main thread runs them in
// CheckSynchronize; every wait on the main thread pumps them (WaitPumping).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

enum class TWaitResult { wrSignaled, wrTimeout };

// A re-entrant lock with timed entry (the object monitor of the design).
class TMonitor {
public:
  void Enter() { Enter(INFINITE); }
  // False when the lock was not taken within ATimeoutMs (INFINITE waits).
  bool Enter(std::uint32_t ATimeoutMs);
  bool TryEnter() { return Enter(0); }
  void Exit();
  // True when the calling thread holds the monitor.
  bool IsHeldByCurrentThread() const;

  // Standard lockable names, so std::lock_guard and std::unique_lock work.
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Exit(); }

private:
  mutable std::mutex FLock;
  std::condition_variable FFree;
  std::thread::id FOwner;
  int FDepth = 0;
};

using TMonitorLock = std::lock_guard<TMonitor>;

// A manual-reset (or auto-reset) event.
class TEvent {
public:
  explicit TEvent(bool AManualReset = true, bool AInitialState = false)
      : FManualReset(AManualReset), FSignaled(AInitialState) {}
  void SetEvent();
  void ResetEvent();
  TWaitResult WaitFor(std::uint32_t ATimeoutMs = INFINITE);
  bool IsSet() const { return FSignaled.load(std::memory_order_acquire); }

private:
  const bool FManualReset;
  std::atomic<bool> FSignaled;
  std::mutex FMutex;
  std::condition_variable FChanged;
};

// A worker thread: derive, implement Execute, Start it. A derived class must stop its thread
// in its own destructor (StopThread) because Execute may use the derived members.
class TThread {
public:
  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Terminate();
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  // Waits until the thread has ended; any number of threads may wait at once. The thread itself
  // is refused (EThread), as it is by Start; its Started answers true.
  void WaitFor();
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  bool Started() const;
  // The error that ended Execute, if any.
  std::exception_ptr FatalException() const;
  // The name shown by debuggers (cut to 15 bytes there); set before Start.
  void SetName(std::string AName) { FName = std::move(AName); }
  const std::string& Name() const { return FName; }
  std::thread::id ThreadID() const { return FThreadID; }

  // The TThread object running the calling thread; nullptr on other threads.
  static TThread* CurrentThread();
  static void NameThreadForDebugging(const std::string& AName);

  // --- main-thread dispatcher ---
  static void SetMainThread();  // the calling thread becomes the main thread
  static bool IsMainThread();
  // Runs AProc at once on the main thread, otherwise appends it to the FIFO. A call tied to
  // ATie is dropped by RemoveQueuedEvents(ATie); nullptr ties to nothing.
  static void Queue(const void* ATie, std::function<void()> AProc);
  // Like Queue, but appends even when called on the main thread.
  static void ForceQueue(const void* ATie, std::function<void()> AProc);
  // Runs AProc on the main thread while the caller waits; its error is raised in the caller.
  static void Synchronize(std::function<void()> AProc);
  static void RemoveQueuedEvents(const void* ATie);
  // Main thread: waits up to ATimeoutMs for queued calls, then runs those queued so far in
  // FIFO order. True when at least one ran. An error of a queued call propagates and the
  // calls after it stay queued.
  static bool CheckSynchronize(std::uint32_t ATimeoutMs = 0);
  // Waits for AEvent; on the main thread it runs queued calls meanwhile.
  static TWaitResult WaitPumping(TEvent& AEvent, std::uint32_t ATimeoutMs = INFINITE);
  // Called (on any thread) whenever a call is queued, so a GUI loop can wake up.
  static void SetWakeMainThread(std::function<void()> AWakeUp);
  static std::size_t QueuedCount();

protected:
  virtual void Execute() = 0;
  // Called on the terminating thread by Terminate.
  virtual void TerminatedSet() {}
  // Terminate and wait; safe to call more than once, and from several threads at once. The
  // thread itself is terminated and refused (EThread): it cannot wait for itself.
  void StopThread();
  // Queue tied to this thread object.
  void Queue(std::function<void()> AProc) { Queue(this, std::move(AProc)); }

private:
  void Run();

  // Guards FThread: the start and the join, so that two stoppers never join twice.
  mutable std::mutex FJoinLock;
  std::thread FThread;
  std::thread::id FThreadID;
  std::string FName;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  mutable std::mutex FErrorLock;
  std::exception_ptr FFatal;
};

// State of a thread-pool task.
enum class TTaskStatus { Created, Running, Completed, Canceled, Exception };

// A task of the shared thread pool: joinable and cancellable.
class TTask {
public:
  using TProc = std::function<void(TTask&)>;

  // Queues AProc on the pool and returns the task.
  static std::shared_ptr<TTask> Run(TProc AProc);

  // A task not yet started never starts; a running one sees IsCancelled.
  void Cancel();
  bool IsCancelled() const { return FCancelled.load(std::memory_order_acquire); }
  TTaskStatus Status() const { return FStatus.load(std::memory_order_acquire); }
  // True when the task ended (completed, cancelled or failed) within the time.
  bool Wait(std::uint32_t ATimeoutMs = INFINITE);
  // The error that ended the task, if any.
  std::exception_ptr Error() const;

  explicit TTask(TProc AProc) : FProc(std::move(AProc)) {}
  void Execute();  // run by a pool worker

private:
  TProc FProc;
  std::atomic<bool> FCancelled{false};
  std::atomic<TTaskStatus> FStatus{TTaskStatus::Created};
  TEvent FDone{true, false};
  mutable std::mutex FErrorLock;
  std::exception_ptr FError;
};

// Stops the pool's workers after their current tasks; tasks still queued are cancelled.
void ShutdownThreadPool();
