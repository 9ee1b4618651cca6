#include "network/NetThreads.h"

#include <typeinfo>

#include "services/DebugUtils.h"

void TUtilsThread::RaiseSyncException(std::exception_ptr AError) {
  std::exception_ptr wrapped =
      std::make_exception_ptr(EWrapper("Exception from: " + ExceptionSource(), std::move(AError)));
  TThread::Queue(this, [wrapped = std::move(wrapped)] { std::rethrow_exception(wrapped); });
}

std::string TUtilsThread::ExceptionSource() const { return LogClassName(typeid(*this)); }

void TUtilsThread::Execute() {
  // Taken out of the handler first, so only the main thread holds the error afterwards.
  std::exception_ptr error;
  try {
    DoExecute();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) RaiseSyncException(std::move(error));
}

TClientThread::~TClientThread() {
  // A subclass ends the thread in its own destructor; this is the last guard.
  StopThread();
}

void TClientThread::InitConnection() {
  FConnection = CreateConnection();
  FConnection->SetDispatcher(FDispatcher);
}

void TClientThread::FinishThread() {
  StopThread();
  Disconnect();
}

void TClientThread::Disconnect() {
  FConnected.store(false, std::memory_order_release);
  if (FClosed.exchange(true, std::memory_order_acq_rel)) return;
  try {
    Close();
  } catch (...) {
    DoDisconnected();
    throw;
  }
  DoDisconnected();
}

void TClientThread::SetOnConnected(TConnectionEvent AEvent) {
  std::lock_guard lock(FEventsLock);
  FOnConnected = std::move(AEvent);
}

void TClientThread::SetOnDisconnected(TConnectionEvent AEvent) {
  std::lock_guard lock(FEventsLock);
  FOnDisconnected = std::move(AEvent);
}

void TClientThread::SetOnError(TErrorEvent AEvent) {
  std::lock_guard lock(FEventsLock);
  FOnError = std::move(AEvent);
}

std::atomic<const TClientThread::TEventTakenSeam*> TClientThread::EventTakenSeam{nullptr};

template <class TEventFunction>
TEventFunction TClientThread::TakeEvent(const TEventFunction& AEvent, TEventKind AKind) {
  TEventFunction event;
  {
    std::lock_guard lock(FEventsLock);
    event = AEvent;
  }
  if (const TEventTakenSeam* seam = EventTakenSeam.load(std::memory_order_acquire)) (*seam)(*this, AKind);
  return event;
}

void TClientThread::DoConnected() {
  if (const TConnectionEvent event = TakeEvent(FOnConnected, TEventKind::ekConnected)) event(*this, *FConnection);
}

void TClientThread::DoDisconnected() {
  if (const TConnectionEvent event = TakeEvent(FOnDisconnected, TEventKind::ekDisconnected)) event(*this, *FConnection);
}

void TClientThread::DoError(std::int32_t AError) {
  if (const TErrorEvent event = TakeEvent(FOnError, TEventKind::ekError)) event(*this, *FConnection, AError);
}
