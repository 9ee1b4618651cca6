#pragma once
// The Steam callback pump: processors that hold one handler per callback kind, and the
// dispatcher thread that waits for Steam, starts its API and runs the callbacks every 20 ms.
// Every handler therefore runs on the dispatcher thread. The Steam calls go through a
// backend (platform/SteamBackend.h); the program's is SteamBackend().

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/Threads.h"
#include "platform/SteamBackend.h"

// Fetches a pipe's callbacks and calls the handler set for each kind. A processor's monitor is
// held while a handler runs, so setting or removing a handler waits until no handler of the
// processor runs any more: after removing its handlers an owner is never called again.
class TCallbacksProcessor {
public:
  using TFakeIPResultHandler = std::function<void(const TSteamNetworkingFakeIPResult& AResult)>;
  using TConnectionStatusHandler = std::function<void(const TSteamNetConnectionStatusChangedCallback& AStatus)>;

  explicit TCallbacksProcessor(ISteamBackend& ABackend) : FBackend(ABackend) {}
  virtual ~TCallbacksProcessor() = default;
  TCallbacksProcessor(const TCallbacksProcessor&) = delete;
  TCallbacksProcessor& operator=(const TCallbacksProcessor&) = delete;

  // One pump: the backend's frame, then every queued callback in order, each freed also when
  // its handler raised (the first error is raised after the pump).
  void RunCallbacks();

  // Replace the handler of the kind; an empty one removes it.
  void SetOnSteamNetworkingFakeIPResult(TFakeIPResultHandler AHandler);
  void SetOnSteamNetConnectionStatusChangedCallback(TConnectionStatusHandler AHandler);
  // The monitor held while handlers run: holding it, a caller finishes what a handler must see
  // (a new connection's handle) before any handler runs.
  TMonitor& HandlersLock() { return FLock; }

protected:
  virtual TSteamPipe Pipe() = 0;
  // The result of an asynchronous call; the transport awaits none, so it is dropped.
  virtual void ProcessResult(int ACallbackId, bool AFailed, std::span<const std::uint8_t> AData, TSteamAPICall ACall) {}
  void ProcessCallback(int ACallbackId, std::span<const std::uint8_t> AData);

  ISteamBackend& FBackend;

private:
  TMonitor FLock;  // held while handlers run and while they are changed
  TFakeIPResultHandler FOnFakeIPResult;
  TConnectionStatusHandler FOnConnectionStatus;
  std::vector<std::uint8_t> FResultBuffer;  // reused for call results
};

class TUserCallbacksProcessor : public TCallbacksProcessor {
public:
  using TCallbacksProcessor::TCallbacksProcessor;

protected:
  TSteamPipe Pipe() override { return FBackend.GetHSteamPipe(); }
};

class TGameServerCallbacksProcessor : public TCallbacksProcessor {
public:
  using TCallbacksProcessor::TCallbacksProcessor;

protected:
  TSteamPipe Pipe() override { return FBackend.GameServer_GetHSteamPipe(); }
};

// The pump thread. Created running: it waits in 500 ms steps until Steam runs, starts the
// Steam API (when that fails the thread ends and nothing is ever pumped), then runs the
// processors' callbacks every 20 ms until it is destroyed. Errors of handlers are logged and
// the pump goes on.
class TSteamAPIDispatcher : public TThread {
public:
  TSteamAPIDispatcher(bool AEnableUser, bool AEnableGameServer, ISteamBackend& ABackend = SteamBackend());
  // Ends the thread, frees the processors and shuts the Steam API down when it was started.
  ~TSteamAPIDispatcher() override;

  ISteamBackend& Backend() { return FBackend; }
  bool IsSteamRunning() { return FBackend.IsSteamRunning(); }
  bool SteamInitialized() const { return FSteamInit.load(std::memory_order_acquire); }
  TUserCallbacksProcessor* UserProcessor() { return FUserProcessor.get(); }
  TGameServerCallbacksProcessor* GameServerProcessor() { return FGameServerProcessor.get(); }

  // Starts the Steam API; false when it does not start.
  bool InitSteamAPI();

protected:
  void Execute() override;
  void TerminatedSet() override { FStop.SetEvent(); }

private:
  ISteamBackend& FBackend;
  std::unique_ptr<TUserCallbacksProcessor> FUserProcessor;
  std::unique_ptr<TGameServerCallbacksProcessor> FGameServerProcessor;
  std::atomic<bool> FSteamInit{false};
  std::atomic<bool> FDispatchReady{false};  // the backend's manual dispatch was started
  TEvent FStop{true, false};
};

// The program's dispatcher: made at start-up when [Main] "SteamEnabled" is on, none
// otherwise. Every Steam object that is given no dispatcher of its own uses it.
extern std::unique_ptr<TSteamAPIDispatcher> SteamDispatcher;
