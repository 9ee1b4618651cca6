#pragma once
// The TCP transport: the socket connection, the listener with its pool of socket workers (the
// host's side) and the client connection thread.
//
// Threads: the listener thread accepts and hands each socket to a worker; a worker receives,
// writes and dispatches for up to LimitToThread connections, so every handler of a host's
// connection runs on its worker; the client thread does the same for its one connection. Each
// waits in poll on its sockets and a wake-up that Send and Terminate signal, so none spins.
// Connections are pooled: a returned one is cleared and reused by a later client, and lives
// until its listener is destroyed, so a thread that sends to host connections must stop before
// the listener goes.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Containers.h"
#include "network/NetThreads.h"
#include "network/SocketUtils.h"

// Errors a connection is closed with when its peer breaks the rules: the framing was lost or
// malformed frames kept coming (reported as a read error), or it stopped reading what is sent
// to it (a write error).
constexpr std::int32_t SocketErrorBrokenFraming = EPROTO;
constexpr std::int32_t SocketErrorOutputOverflow = ENOBUFS;

// One TCP connection.
class TSocketConnection : public TBufferedConnectionData {
public:
  ~TSocketConnection() override;
  void Clear() override;

  TSocketHandle Socket() const { return FSocket; }
  void SetSocket(TSocketHandle ASocket) { FSocket = ASocket; }
  // The system error of the last failed call; 0 when none, -1 for a failed connection attempt.
  std::int32_t LastError() const { return FLastError.LastError; }
  void SetLastError(std::int32_t AError) { FLastError.LastError = AError; }
  std::int64_t CheckError(std::int64_t ARc) { return FLastError.CheckError(ARc); }

  // Reads what is waiting (at least one byte, so a closed peer shows). False when the peer
  // closed or the read failed (then LastError holds why); true otherwise, also when nothing
  // could be read yet.
  bool ReceiveData();
  // Writes what it can of the queued frames. False when writing failed (LastError holds why).
  bool SendData();
  void CloseSocket();

private:
  TSocketHandle FSocket = INVALID_SOCKET_HANDLE;
  TLastError FLastError;
};

// A thread that works on sockets and keeps its last error.
class TSocketThread : public TUtilsThread {
public:
  TLastError FLastError;
};

class TMultyClientThread;

// Accepts connections on one address and spreads them over a pool of socket workers.
class TListenerThread : public TSocketThread {
public:
  using TCreateConnectionDispatcher =
      std::function<std::shared_ptr<TMessageDispatcher>(const std::string& AAddress, TSocketConnection& AConnection)>;
  using TAfterClientDisconnected = std::function<void(TSocketConnection& AConnection)>;
  using TOnClientProcessError = std::function<void(TSocketConnection& AConnection, TConnectionAction AAction)>;

  // Opens, binds and listens on AListenAddress ("0.0.0.0:27170", "[::]:27170"); the thread is
  // not started: set the callbacks, then Start. ESocketError "Wrong listen address: %s" (code
  // 0), "socket", "bind" or "listen" with the system error.
  explicit TListenerThread(const std::string& AListenAddress);
  // Ends the thread, closes the listening socket, ends every worker (returning its
  // connections, which calls AfterClientDisconnected for each) and frees the pool.
  ~TListenerThread() override;

  // Set before Start. A dispatcher reaches its connection once CreateConnectionDispatcher has
  // returned it; its sends before that go nowhere.
  std::int32_t LimitToThread = 10;          // sockets per worker
  std::int32_t MinimumThreadsBalanced = 10;  // pool size from which new sockets join workers
  TCreateConnectionDispatcher CreateConnectionDispatcher;
  TAfterClientDisconnected AfterClientDisconnected;
  TOnClientProcessError OnClientProcessError;

  // No more connections: the thread ends and the listening socket closes. The workers go on
  // with the connections they have.
  void StopAccepting();
  // Ends every worker, which returns its connections (AfterClientDisconnected for each); they
  // are freed with the listener, so a send that reached one meanwhile is still safe.
  void StopWorkers();

  // The port the socket listens on (the one chosen by the system when 0 was asked).
  std::uint16_t ListenPort() const { return FListenPort; }
  // The socket count of each worker, in pool order.
  std::vector<int> PoolSocketCounts() const;

  virtual void AddClientSocket(TSocketHandle AClient, const TSockAddr& AAddress);

  // How long the listener rests after an accept failed for want of resources (descriptors,
  // memory), so a connection it cannot take never makes it spin.
  static constexpr int AcceptRestMs = 100;

protected:
  void DoExecute() override;
  void TerminatedSet() override;
  // Accepts one waiting connection; INVALID_SOCKET_HANDLE and the system error as SocketAccept.
  virtual TSocketHandle AcceptSocket(TNetAddress& APeer);

private:
  friend class TMultyClientThread;
  // A pooled or new connection for a client at AAddress, with its dispatcher.
  std::unique_ptr<TSocketConnection> GetConnectionData(const TSockAddr& AAddress);
  // Closes the connection, tells AfterClientDisconnected, clears it and pools it. An error of
  // the owner's callbacks here and in DoError is logged: the thread serves the others on.
  void ReturnConnectionData(std::unique_ptr<TSocketConnection> AValue);
  void DoError(TSocketConnection& AConnection, TConnectionAction AAction);
  void DoException(std::exception_ptr AError) { RaiseSyncException(std::move(AError)); }

  TSocketHandle FListenSocket = INVALID_SOCKET_HANDLE;
  std::string FListenAddress;
  std::uint16_t FListenPort = 0;
  TWakeEvent FWake;
  mutable std::mutex FPoolLock;  // the pool's list, read by PoolSocketCounts
  std::vector<std::unique_ptr<TMultyClientThread>> FThreadPool;
  TLockFreeStack<std::unique_ptr<TSocketConnection>> FFreeConnectionData;
};

// One socket worker of a listener: receives, writes and dispatches for its connections.
class TMultyClientThread : public TSocketThread {
public:
  // Starts at once.
  explicit TMultyClientThread(TListenerThread& AServer);
  // Ends the thread, then returns every connection it still holds to the listener.
  ~TMultyClientThread() override;

  // Takes a connected, non-blocking socket (any thread).
  void AddSocket(TSocketHandle ASocket, const TSockAddr& AAddress);
  int SocketCount() const;

protected:
  void DoExecute() override;
  void TerminatedSet() override;
  // Errors name the listener, which reports for its workers.
  std::string ExceptionSource() const override;

private:
  void ProcessConnectionData(TSocketConnection& AConnection);
  // Dispatches what is buffered, reports AAction when the connection failed with an error (or
  // always, for a read or write failure), and returns it to the listener.
  void DisconnectClient(TSocketConnection* AClient);
  void Fail(TSocketConnection* AClient, const TConnectionAction* AAction);

  TListenerThread& FServer;
  TWakeEvent FFullyFree;  // wakes the worker: a new socket, a queued frame, the end
  mutable std::mutex FLock;  // the connection list: the listener appends, the worker removes
  std::vector<std::unique_ptr<TSocketConnection>> FConnections;
};

// The client side of one TCP connection.
class TClientSocketThread : public TClientThread {
public:
  explicit TClientSocketThread(std::shared_ptr<TMessageDispatcher> ADispatcher);
  ~TClientSocketThread() override;

  // Opens a non-blocking socket and connects; the thread starts at once and completes the
  // connection. ESocketError "Already connected" (code 0), "socket" or "connect" with the
  // system error for what fails at once; the thread is then closed and reports nothing more.
  void Connect(const TSockAddr& AAddress) override;
  // Ends the socket's traffic; the socket itself closes with the connection.
  void Close() override;

  TLastError& LastError() { return FLastError; }

protected:
  std::unique_ptr<TConnectionData> CreateConnection() override;
  void DoExecute() override;
  void TerminatedSet() override;

private:
  TSocketConnection& SocketConnection() { return static_cast<TSocketConnection&>(Connection()); }
  // Reports the connection's error (unless 0) to OnError, then disconnects.
  void ReportError();

  TLastError FLastError;
  TWakeEvent FWake;
};

// The host's listeners on APort: "0.0.0.0:<port>" and "[::]:<port>", neither started. A
// machine without IPv6 gets the IPv4 listener alone and the reason in the log. AMake makes one
// listener from its address (tests replace it).
using TMakeListener = std::function<std::unique_ptr<TListenerThread>(const std::string& AAddress)>;
std::vector<std::unique_ptr<TListenerThread>> CreateHostListeners(std::uint16_t APort, const TMakeListener& AMake = {});
