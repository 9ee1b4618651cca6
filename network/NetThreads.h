#pragma once
// The thread bases of both transports: the worker thread that hands its fatal errors to the
// main thread, and the client side of one connection.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/Containers.h"
#include "core/Threads.h"
#include "network/Connection.h"
#include "services/AddressUtils.h"

// A worker thread of the network. Its work runs inside an error handler: an error that
// escapes ends the thread and is raised again on the main thread as EWrapper
// "Exception from: <class>", queued tied to this thread.
class TUtilsThread : public TThread {
public:
  void RaiseSyncException(std::exception_ptr AError);

protected:
  // The thread's work; an escaping error is handed to RaiseSyncException.
  virtual void DoExecute() = 0;
  // The class named in the error's text: the thread's own unless it reports for another.
  virtual std::string ExceptionSource() const;

private:
  void Execute() final;
};

// The client side of one connection, on either transport: it owns the connection, makes it,
// and tells its owner when it is connected, when it fails and when it is closed (once).
// Events run on the thread that completed or ended the connection (the client thread, or
// the Steam dispatcher thread); an owner may rewire them from inside an event.
class TClientThread : public TUtilsThread {
public:
  using TConnectionEvent = std::function<void(TClientThread& AThread, TConnectionData& AConnection)>;
  using TErrorEvent = std::function<void(TClientThread& AThread, TConnectionData& AConnection, std::int32_t AError)>;
  enum class TEventKind : std::uint8_t { ekConnected, ekDisconnected, ekError };
  using TEventTakenSeam = std::function<void(TClientThread& AThread, TEventKind AKind)>;

  // A seam for tests: when set, called on the thread that fires an event, after the event was
  // taken under the events' lock and before it is called, so a test can hold the thread just
  // there while the event's owner goes. The game never sets it (one atomic read per event).
  static std::atomic<const TEventTakenSeam*> EventTakenSeam;

  ~TClientThread() override;

  // Starts connecting to AAddress; the thread starts once there is something to wait for.
  virtual void Connect(const TSockAddr& AAddress) = 0;
  // Closes the transport's connection (the peer sees it closed).
  virtual void Close() = 0;
  // Closes once and then calls OnDisconnected; later calls do nothing.
  void Disconnect();
  bool IsConnected() const { return FConnected.load(std::memory_order_acquire); }
  TConnectionData& Connection() { return *FConnection; }

  void SetOnConnected(TConnectionEvent AEvent);
  void SetOnDisconnected(TConnectionEvent AEvent);
  void SetOnError(TErrorEvent AEvent);

protected:
  TClientThread(std::shared_ptr<TMessageDispatcher> ADispatcher) : FDispatcher(std::move(ADispatcher)) {}
  // The transport's connection; called once, by the subclass's constructor, through InitConnection.
  virtual std::unique_ptr<TConnectionData> CreateConnection() = 0;
  void InitConnection();
  // The end of a subclass's destruction: ends the thread, then disconnects.
  void FinishThread();

  void DoConnected();
  void DoDisconnected();
  void DoError(std::int32_t AError);

  std::atomic<bool> FConnected{false};
  std::atomic<bool> FClosed{false};

private:
  // A copy of AEvent taken under the events' lock. It is called outside the lock, when its owner
  // may have rewired it or gone: an owner that can go while the thread runs gives the event
  // shared state of its own rather than itself (see TAutoClientConnector).
  template <class TEventFunction>
  TEventFunction TakeEvent(const TEventFunction& AEvent, TEventKind AKind);

  std::shared_ptr<TMessageDispatcher> FDispatcher;
  std::unique_ptr<TConnectionData> FConnection;
  std::mutex FEventsLock;  // leaf lock over the events; they are called outside it
  TConnectionEvent FOnConnected;
  TConnectionEvent FOnDisconnected;
  TErrorEvent FOnError;
};

// The end of a host's connection: tells AAfterDisconnected (when set), clears the connection and
// pools it for a later client, also when the callback raised, whose error is raised afterwards.
template <class TConnection>
void PoolConnection(std::unique_ptr<TConnection> AConnection,
                    const std::function<void(TConnection& AConnection)>& AAfterDisconnected,
                    TLockFreeStack<std::unique_ptr<TConnection>>& APool) {
  std::exception_ptr error;
  if (AAfterDisconnected) {
    try {
      AAfterDisconnected(*AConnection);
    } catch (...) {
      error = std::current_exception();
    }
  }
  AConnection->Clear();
  APool.Push(std::move(AConnection));
  if (error) std::rethrow_exception(error);
}
