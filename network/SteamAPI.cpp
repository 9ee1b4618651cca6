/*
 * Pumps Steam's callbacks by manual dispatch on one thread and hands them to the handlers that are
 * set. The thread waits for Steam, makes sure its API is started, starts manual dispatch and then
 * lets each existing processor drain its own pipe in turn. A processor's lock joins the pump to
 * the threads that change handlers. Destruction runs in the opposite order: first the thread, then
 * the processors, then the API.
 */
#include "network/SteamAPI.h"

#include <algorithm>
#include <cstring>

#include "services/DebugUtils.h"

std::unique_ptr<TSteamAPIDispatcher> SteamDispatcher;

namespace {

constexpr std::uint32_t kWaitForSteamMs = 500;
constexpr std::uint32_t kPumpIntervalMs = 20;

// The record a callback's data holds; false when the size does not match.
template <class T>
bool ReadRecord(std::span<const std::uint8_t> AData, T& ARecord) {
  // The size must match exactly; otherwise ARecord is left untouched and the callers drop the
  // callback.
  if (AData.size() != sizeof(T)) return false;
  std::memcpy(&ARecord, AData.data(), sizeof(T));
  return true;
}

}  // namespace

void TCallbacksProcessor::RunCallbacks() {
  const TSteamPipe pipe = Pipe();
  FBackend.ManualDispatch_RunFrame(pipe);
  std::exception_ptr first;
  TSteamCallbackMsg message;
  while (FBackend.ManualDispatch_GetNextCallback(pipe, message)) {
    try {
      // A negative size becomes 0, giving an empty span that ReadRecord refuses.
      const std::span<const std::uint8_t> data(message.m_pubParam, static_cast<std::size_t>(std::max(message.m_cubParam, 0)));
      TSteamAPICallCompleted completed;
      if (message.m_iCallback == STEAM_CALLBACK_API_CALL_COMPLETED) {
        if (ReadRecord(data, completed)) {
          // The buffer only grows, so the span handed on is cut to this result's size: after a
          // 200-byte result, a 40-byte one leaves the buffer at 200 but passes 40.
          FResultBuffer.resize(std::max<std::size_t>(FResultBuffer.size(), completed.m_cubParam));
          bool failed = false;
          if (FBackend.ManualDispatch_GetAPICallResult(pipe, completed.m_hAsyncCall, FResultBuffer.data(),
                                                       static_cast<int>(completed.m_cubParam), completed.m_iCallback, failed))
            ProcessResult(completed.m_iCallback, failed,
                          std::span<const std::uint8_t>(FResultBuffer.data(), completed.m_cubParam), completed.m_hAsyncCall);
        }
      } else {
        ProcessCallback(message.m_iCallback, data);
      }
    } catch (...) {
      // Later errors of the same pump are dropped, and the loop goes on so that the remaining
      // callbacks are still delivered.
      if (!first) first = std::current_exception();
    }
    // Freed only after the handling, because data points into the message's own memory.
    FBackend.ManualDispatch_FreeLastCallback(pipe);
  }
  FBackend.ReleaseCurrentThreadMemory();
  if (first) std::rethrow_exception(first);
}

void TCallbacksProcessor::ProcessCallback(int ACallbackId, std::span<const std::uint8_t> AData) {
  TMonitorLock lock(FLock);
  if (ACallbackId == STEAM_CALLBACK_FAKE_IP_RESULT) {
    TSteamNetworkingFakeIPResult result;
    if (FOnFakeIPResult && ReadRecord(AData, result)) FOnFakeIPResult(result);
  } else if (ACallbackId == STEAM_CALLBACK_CONNECTION_STATUS_CHANGED) {
    TSteamNetConnectionStatusChangedCallback status;
    if (FOnConnectionStatus && ReadRecord(AData, status)) FOnConnectionStatus(status);
  }
}

void TCallbacksProcessor::SetOnSteamNetworkingFakeIPResult(TFakeIPResultHandler AHandler) {
  TMonitorLock lock(FLock);
  FOnFakeIPResult = std::move(AHandler);
}

void TCallbacksProcessor::SetOnSteamNetConnectionStatusChangedCallback(TConnectionStatusHandler AHandler) {
  TMonitorLock lock(FLock);
  FOnConnectionStatus = std::move(AHandler);
}

TSteamAPIDispatcher::TSteamAPIDispatcher(bool AEnableUser, bool AEnableGameServer, ISteamBackend& ABackend)
    : FBackend(ABackend) {
  if (AEnableUser) FUserProcessor = std::make_unique<TUserCallbacksProcessor>(ABackend);
  if (AEnableGameServer) FGameServerProcessor = std::make_unique<TGameServerCallbacksProcessor>(ABackend);
  // When Steam already runs, its API is started here, before the constructor returns; otherwise
  // Execute starts it on the thread.
  const bool running = FBackend.IsSteamRunning();
  if (const std::shared_ptr<TLogger> logger = Logger())
    logger->LogMessage("TSteamAPIDispatcher", "Create",
                       running ? "SteamEnabled is on, Steam is running" : "SteamEnabled is on, Steam is not running");
  if (running) InitSteamAPI();
  SetName("SteamAPIDispatcher");
  // Started last, because Execute uses both processors without a lock.
  Start();
}

TSteamAPIDispatcher::~TSteamAPIDispatcher() {
  // The thread must have ended before the processors it calls are freed and the API beneath them
  // is shut down.
  StopThread();
  FUserProcessor.reset();
  FGameServerProcessor.reset();
  if (FSteamInit.load(std::memory_order_acquire)) FBackend.Shutdown();
}

bool TSteamAPIDispatcher::InitSteamAPI() {
  const bool started = FBackend.Init();
  FSteamInit.store(started, std::memory_order_release);
  return started;
}

void TSteamAPIDispatcher::Execute() {
  while (!Terminated() && !FBackend.IsSteamRunning()) FStop.WaitFor(kWaitForSteamMs);
  if (Terminated()) return;
  // Skipped when the constructor has started the API; an attempt that failed there is repeated
  // once here.
  if (!FSteamInit.load(std::memory_order_acquire) && !InitSteamAPI()) return;
  // Manual dispatch has to be started before the first RunCallbacks; the exchange keeps it from
  // being started twice.
  if (!FDispatchReady.exchange(true)) FBackend.ManualDispatch_Init();
  while (!Terminated()) {
    for (TCallbacksProcessor* processor : {static_cast<TCallbacksProcessor*>(FUserProcessor.get()),
                                           static_cast<TCallbacksProcessor*>(FGameServerProcessor.get())}) {
      if (!processor) continue;
      try {
        processor->RunCallbacks();
      } catch (...) {
        // Caught per processor, so an error from the user's callbacks does not cost the game
        // server's their turn.
        if (const std::shared_ptr<TLogger> logger = Logger()) logger->Error(std::current_exception());
      }
    }
    // Waiting on the event instead of sleeping lets TerminatedSet cut the pause short.
    FStop.WaitFor(kPumpIntervalMs);
  }
}
