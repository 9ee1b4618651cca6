/*
 * Carries frames over TCP for the host and the client, using non-blocking sockets and poll loops
 * that a wake-up handle can interrupt. On the host, the listener thread accepts sockets and hands
 * each to the least loaded worker or a new one; the worker reads, dispatches and writes for its
 * connections and gives them back to the listener, which keeps them for reuse. The client runs one
 * connection on its own thread, finishing the connect there before it exchanges frames. A worker's
 * list is guarded by its lock, and only the worker itself takes connections out. On shutdown
 * accepting ends first, then the workers, then the spare connections go.
 */
#include "network/TcpTransport.h"

#include <algorithm>
#include <cerrno>
#include <typeinfo>
#include <utility>

#include "core/Format.h"
#include "services/DebugUtils.h"

namespace {

// The most a socket read takes at once; the rest stays for the next pass.
constexpr std::size_t kMaxReadChunk = 256 * 1024;

// The shared pointer keeps the logger alive for the call; without a logger the message is dropped.
void LogTransport(std::string_view AClass, std::string_view AFunction, std::string_view AMessage) {
  if (const std::shared_ptr<TLogger> logger = Logger()) logger->LogMessage(AClass, AFunction, AMessage);
}

// An error of the owner's callback, logged: one connection's trouble never ends a thread that
// serves others.
void LogCallbackError(std::string_view AFunction) {
  // Works only inside a catch block, where there is a current exception to describe.
  const TExceptionInfo error = DescribeException(std::current_exception());
  LogTransport("TListenerThread", AFunction, error.ClassName.empty() ? error.Message : error.ClassName + ": " + error.Message);
}

// Frames go out as they are written: a lobby's exchanges are small frames answered by small
// frames, which Nagle's algorithm would hold until the peer's delayed acknowledgement (40 ms on
// loopback). A socket that refuses still works, only slower.
void SendFramesAtOnce(TSocketHandle ASocket) {
  if (SocketSetNoDelay(ASocket) == -1)
    LogTransport("TcpTransport", "SendFramesAtOnce", Format("TCP_NODELAY refused: %s", SysErrorMessage(SocketLastError())));
}

}  // namespace

// --- TSocketConnection -------------------------------------------------------------------

TSocketConnection::~TSocketConnection() { CloseSocket(); }

// Leaves the object ready for another peer: buffers, socket and last error are all reset.
void TSocketConnection::Clear() {
  TBufferedConnectionData::Clear();
  CloseSocket();
  FLastError.LastError = 0;
}

void TSocketConnection::CloseSocket() {
  // Makes a repeated call harmless; Clear, ReturnConnectionData and the destructor may all come
  // through here for one socket.
  if (FSocket == INVALID_SOCKET_HANDLE) return;
  SocketClose(FSocket);
  FSocket = INVALID_SOCKET_HANDLE;
}

bool TSocketConnection::ReceiveData() {
  FLastError.LastError = 0;
  int waiting = 0;
  if (CheckError(SocketAvailable(FSocket, waiting)) == -1) return false;
  // At least one byte is asked for even when nothing waits, because only a read shows that the
  // peer has closed. So 0 waiting gives 1, 5000 gives 5000 and 1000000 is cut to 262144.
  const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(waiting, 1)), 1, kMaxReadChunk);
  const std::span<std::uint8_t> room = ReserveBuffer(count);
  const std::int64_t received = SocketReceive(FSocket, room.data(), room.size());
  if (received > 0) {
    CommitReceived(static_cast<std::size_t>(received));
    return true;
  }
  ReceivedNothing();
  // The peer closed in good order: false ends the connection, but the last error stays 0, so the
  // client's ReportError disconnects without raising an error.
  if (received == 0) return false;
  // Nothing to read right now is no failure; the next poll tells when there is.
  if (SocketWouldBlock(SocketLastError())) return true;
  CheckError(received);
  return false;
}

bool TSocketConnection::SendData() {
  const std::span<const std::uint8_t> output = TakeOutput();
  if (output.empty()) return true;
  const std::int64_t sent = SocketSend(FSocket, output.data(), output.size());
  if (sent < 0) {
    if (SocketWouldBlock(SocketLastError())) return true;
    CheckError(sent);
    return false;
  }
  // The socket may take only part of the output. Only the part sent is marked as written, and the
  // rest waits until the socket is writable again.
  OutputWritten(static_cast<std::size_t>(sent));
  return true;
}

// --- TListenerThread ---------------------------------------------------------------------

TListenerThread::TListenerThread(const std::string& AListenAddress) : FListenAddress(AListenAddress) {
  // The constructor opens, binds and listens but does not start the thread, so callbacks can be
  // set before the first client is accepted.
  SetName("ListenerThread: " + AListenAddress);
  TSockAddr addr;
  TNetAddress address;
  if (!FillSockAddr(AListenAddress, addr) || !ToNetAddress(addr, address))
    throw ESocketError(Format("Wrong listen address: %s", AListenAddress), 0);
  FListenSocket = SocketOpenStream(address.IsIPv6);
  if (FListenSocket == INVALID_SOCKET_HANDLE) throw ESocketError("socket", SocketLastError());
  try {
    // The IPv6 listener shares its port with the IPv4 one; a restarted host rebinds at once.
    if (SocketSetReuseAddress(FListenSocket) == -1) throw ESocketError("setsockopt", SocketLastError());
    // Both options have to be set before the bind, which is where they decide whether the address
    // is free.
    if (address.IsIPv6 && SocketSetIPv6Only(FListenSocket) == -1) throw ESocketError("setsockopt", SocketLastError());
    if (SocketBind(FListenSocket, address) == -1) throw ESocketError("bind", SocketLastError());
    if (SocketListen(FListenSocket, 10) == -1) throw ESocketError("listen", SocketLastError());
    // The accept loop runs until a call would block; on a blocking socket it would hang there and
    // miss its wake-up.
    SetBlocking(FListenSocket, false);
    TNetAddress bound;
    // Read back from the socket because a bind to port 0 lets the system choose the port.
    if (SocketLocalAddress(FListenSocket, bound) == 0) FListenPort = bound.Port;
  } catch (...) {
    // A constructor that throws gets no destructor call, so the socket has to be closed here.
    SocketClose(FListenSocket);
    throw;
  }
}

TListenerThread::~TListenerThread() {
  // The order matters: the accept thread could still add workers, and ending workers put their
  // connections on the free stack, which is emptied last.
  StopAccepting();
  StopWorkers();
  while (!FFreeConnectionData.IsEmpty()) FFreeConnectionData.Pop();
}

void TListenerThread::StopAccepting() {
  // The thread polls and accepts on the socket, so it ends before the socket is closed.
  StopThread();
  if (FListenSocket != INVALID_SOCKET_HANDLE) SocketClose(std::exchange(FListenSocket, INVALID_SOCKET_HANDLE));
}

void TListenerThread::StopWorkers() {
  std::vector<std::unique_ptr<TMultyClientThread>> pool;
  {
    std::lock_guard lock(FPoolLock);
    // The workers are taken out under the lock but destroyed after it. Their end runs the owner's
    // callbacks, and one that asked for PoolSocketCounts would otherwise wait for this very lock.
    pool.swap(FThreadPool);
  }
  pool.clear();  // each worker ends and returns its connections
}

// The accept loop polls without a timeout, so without this signal it would not notice the request
// to end.
void TListenerThread::TerminatedSet() { FWake.Signal(); }

std::vector<int> TListenerThread::PoolSocketCounts() const {
  std::lock_guard lock(FPoolLock);
  std::vector<int> counts;
  for (const auto& worker : FThreadPool) counts.push_back(worker->SocketCount());
  return counts;
}

TSocketHandle TListenerThread::AcceptSocket(TNetAddress& APeer) { return SocketAccept(FListenSocket, APeer); }

void TListenerThread::DoExecute() {
  TPollEntry entries[2] = {{FListenSocket, true}, {FWake.Handle(), true}};
  bool rest = false;
  while (!Terminated()) {
    // Resting, only the wake-up is watched: the waiting connection keeps the socket readable.
    const int ready = rest ? SocketPoll(std::span<TPollEntry>(entries + 1, 1), AcceptRestMs) : SocketPoll(entries, -1);
    rest = false;
    if (ready <= 0) continue;
    if (entries[1].Readable) FWake.Clear();
    if (!entries[0].Readable || Terminated()) continue;
    // Takes the whole queue of waiting clients in one pass, until the accept finds none or fails.
    for (;;) {
      TNetAddress peer;
      const TSocketHandle client = AcceptSocket(peer);
      if (client == INVALID_SOCKET_HANDLE) {
        const std::int32_t error = SocketLastError();
        // Out of descriptors or memory the connection stays waiting: rest before the next try.
        rest = !SocketWouldBlock(error) && error != ECONNABORTED && error != EINTR;
        if (rest) LogTransport("TListenerThread", "Execute", Format("accept failed: %s", SysErrorMessage(error)));
        break;
      }
      try {
        AddClientSocket(client, FromNetAddress(peer));
      } catch (...) {
        LogCallbackError("AddClientSocket");
      }
    }
  }
}

// Until the pool has MinimumThreadsBalanced workers, each new client gets a worker of its own.
// After that the least loaded one takes it, the first on a tie: loads 3, 1 and 2 pick the second.
// If even that one has reached LimitToThread, a new worker is added.
void TListenerThread::AddClientSocket(TSocketHandle AClient, const TSockAddr& AAddress) {
  TMultyClientThread* target = nullptr;
  {
    std::lock_guard lock(FPoolLock);
    if (static_cast<std::int32_t>(FThreadPool.size()) >= MinimumThreadsBalanced) {
      TMultyClientThread* fewest = nullptr;
      int fewestCount = 0;
      for (const auto& worker : FThreadPool) {
        const int count = worker->SocketCount();
        if (!fewest || count < fewestCount) fewest = worker.get(), fewestCount = count;
      }
      if (fewest && fewestCount < LimitToThread) target = fewest;
    }
    if (!target) {
      FThreadPool.push_back(std::make_unique<TMultyClientThread>(*this));
      // The pointer is used after the lock is released. That holds because workers leave the pool
      // only in StopWorkers, which must not run before accepting has ended.
      target = FThreadPool.back().get();
    }
  }
  // Covers only the socket's options. AddSocket closes the socket itself when it fails, so it
  // stays outside this block; otherwise the handle would be closed twice.
  try {
    SetBlocking(AClient, false);
    SendFramesAtOnce(AClient);
  } catch (...) {
    SocketClose(AClient);
    throw;
  }
  target->AddSocket(AClient, AAddress);
}

// Runs on the accept thread. A pooled connection is taken before a new one is made, and the
// dispatcher is made anew for either. The socket is not attached yet, so if the callback throws,
// AddSocket still has to close it.
std::unique_ptr<TSocketConnection> TListenerThread::GetConnectionData(const TSockAddr& AAddress) {
  std::unique_ptr<TSocketConnection> connection = FFreeConnectionData.Pop();
  if (connection)
    LogWithStack("TListenerThread", "GetConnectionData", Format("GetConnectionData: %p", static_cast<const void*>(connection.get())));
  else
    connection = std::make_unique<TSocketConnection>();
  if (CreateConnectionDispatcher) connection->SetDispatcher(CreateConnectionDispatcher(GetIPAddress(AAddress), *connection));
  return connection;
}

void TListenerThread::ReturnConnectionData(std::unique_ptr<TSocketConnection> AValue) {
  // The socket is closed before the owner's callback runs, so the peer is cut off even when that
  // callback fails.
  AValue->CloseSocket();
  try {
    PoolConnection(std::move(AValue), AfterClientDisconnected, FFreeConnectionData);
  } catch (...) {
    LogCallbackError("AfterClientDisconnected");
  }
}

void TListenerThread::DoError(TSocketConnection& AConnection, TConnectionAction AAction) {
  if (!OnClientProcessError) return;
  try {
    OnClientProcessError(AConnection, AAction);
  } catch (...) {
    LogCallbackError("OnClientProcessError");
  }
}

// --- TMultyClientThread ------------------------------------------------------------------

TMultyClientThread::TMultyClientThread(TListenerThread& AServer) : FServer(AServer) {
  // The thread starts before it has a connection and sleeps on its wake-up until AddSocket
  // signals.
  SetName("MultyClientThread");
  Start();
}

TMultyClientThread::~TMultyClientThread() {
  StopThread();
  std::vector<std::unique_ptr<TSocketConnection>> left;
  {
    std::lock_guard lock(FLock);
    // Moved out under the lock and returned without it, so an owner's callback may ask for
    // SocketCount. The thread has ended by now, so nobody polls these sockets.
    left.swap(FConnections);
  }
  // Returning never raises: the owner's callback errors go to the log.
  for (auto& connection : left) FServer.ReturnConnectionData(std::move(connection));
}

void TMultyClientThread::TerminatedSet() { FFullyFree.Signal(); }

// The server is held by reference, so typeid gives its actual class, and errors of a worker are
// logged under the listener's name.
std::string TMultyClientThread::ExceptionSource() const { return LogClassName(typeid(FServer)); }

int TMultyClientThread::SocketCount() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FConnections.size());
}

void TMultyClientThread::AddSocket(TSocketHandle ASocket, const TSockAddr& AAddress) {
  std::unique_ptr<TSocketConnection> connection;
  try {
    connection = FServer.GetConnectionData(AAddress);
  } catch (...) {
    SocketClose(ASocket);
    throw;
  }
  connection->SetSocket(ASocket);
  // Socket and wake-up are set before the connection enters the list, since the worker may poll it
  // as soon as it is there.
  connection->SetWakeUp(&FFullyFree);
  {
    std::lock_guard lock(FLock);
    FConnections.push_back(std::move(connection));
  }
  // The worker may be asleep with its old set of sockets; the signal makes it build a new one that
  // includes this connection.
  FFullyFree.Signal();
}

void TMultyClientThread::ProcessConnectionData(TSocketConnection& AConnection) {
  if (!AConnection.BufferUpdated()) return;
  // One read may bring several frames, so this goes on until no further frame is handled or the
  // thread is to end.
  while (AConnection.ProcessData() && !Terminated()) {
  }
}

void TMultyClientThread::DisconnectClient(TSocketConnection* AClient) {
  std::unique_ptr<TSocketConnection> owned;
  {
    std::lock_guard lock(FLock);
    const auto found = std::find_if(FConnections.begin(), FConnections.end(),
                                    [AClient](const auto& AItem) { return AItem.get() == AClient; });
    if (found == FConnections.end()) return;
    // The connection leaves the list under the lock, but the callback behind ReturnConnectionData
    // runs without it.
    owned = std::move(*found);
    FConnections.erase(found);
  }
  FServer.ReturnConnectionData(std::move(owned));
}

// Ends a connection whose socket failed. Frames received before the failure are still dispatched,
// so a peer's last message before closing is not lost. An error raised by that is kept until the
// connection has been reported and returned, then raised again; otherwise it would stay in the
// list with a dead socket. A null AAction means the owner's error callback is not called.
void TMultyClientThread::Fail(TSocketConnection* AClient, const TConnectionAction* AAction) {
  std::exception_ptr error;
  try {
    ProcessConnectionData(*AClient);
  } catch (...) {
    error = std::current_exception();
  }
  if (AAction) FServer.DoError(*AClient, *AAction);
  DisconnectClient(AClient);
  if (error) std::rethrow_exception(error);
}

void TMultyClientThread::DoExecute() {
  std::vector<TPollEntry> entries;
  std::vector<TSocketConnection*> polled;
  while (!Terminated()) {
    // Both vectors are rebuilt each pass and share their indexes: place 0 is the wake-up, with a
    // null connection beside it, and the connections follow from 1.
    entries.assign(1, TPollEntry{FFullyFree.Handle(), true});
    polled.assign(1, nullptr);
    {
      std::lock_guard lock(FLock);
      for (const auto& connection : FConnections) {
        TPollEntry entry{connection->Socket(), true};
        entry.WantWrite = connection->IsReadyToSend();
        entries.push_back(entry);
        polled.push_back(connection.get());
      }
    }
    // A worker without sockets sleeps on its wake-up alone until one is added; a connection
    // its owner asked to close by a time wakes it then.
    int timeout = -1;
    const auto now = TConnectionData::TClock::now();
    for (std::size_t i = 1; i < polled.size(); ++i) {
      TConnectionData::TClock::time_point deadline;
      if (!polled[i]->CloseDeadline(deadline)) continue;
      // Rounded up, since rounding down would wake the loop just before the deadline and make it
      // spin. A deadline 250.3 ms away gives 251, one 5 s away gives 1000, a past one 0; the
      // shortest of all connections wins.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      const int wait = static_cast<int>(std::clamp<long long>(left, 0, 1000));
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    const int ready = SocketPoll(entries, timeout);
    // A result of 0 goes on, because a timeout is what brings a due close to the checks below.
    if (ready < 0) continue;
    if (entries[0].Readable) FFullyFree.Clear();
    if (Terminated()) break;
    // Only this thread removes connections, so the pointers polled stay valid for the pass;
    // a connection removed in the pass is not handled again.
    for (std::size_t i = 1; i < entries.size(); ++i) {
      const TPollEntry& entry = entries[i];
      TSocketConnection* connection = polled[i];
      // A hang-up is handled by reading too: data may still be waiting, and the read itself
      // reports the end once it is drained.
      if (entry.Readable || entry.HungUp) {
        if (!connection->ReceiveData()) {
          const TConnectionAction action = TConnectionAction::caRead;
          Fail(connection, &action);
          // The object may already be pooled or freed, so the null keeps the second loop away from
          // it.
          polled[i] = nullptr;
          continue;
        }
      } else if (entry.Failed) {
        Fail(connection, nullptr);
        polled[i] = nullptr;
        continue;
      }
      if (entry.Writable && !connection->SendData()) {
        const TConnectionAction action = TConnectionAction::caWrite;
        Fail(connection, &action);
        polled[i] = nullptr;
      }
    }
    // Runs for idle connections as well, since a deadline can pass without any traffic.
    for (std::size_t i = 1; i < polled.size(); ++i) {
      TSocketConnection* connection = polled[i];
      if (!connection) continue;
      ProcessConnectionData(*connection);
      // A close the owner asked for is no error, so DoError is not called.
      if (connection->CloseDue(TConnectionData::TClock::now())) {
        DisconnectClient(connection);
        continue;
      }
      if (connection->IsBroken() || connection->OutputOverflowed()) {
        // Remembered before SetLastError, so the error code and the action come from the same
        // finding.
        const bool broken = connection->IsBroken();
        connection->SetLastError(broken ? SocketErrorBrokenFraming : SocketErrorOutputOverflow);
        const TConnectionAction action = broken ? TConnectionAction::caRead : TConnectionAction::caWrite;
        FServer.DoError(*connection, action);
        DisconnectClient(connection);
      }
    }
  }
}

// --- TClientSocketThread -----------------------------------------------------------------

TClientSocketThread::TClientSocketThread(std::shared_ptr<TMessageDispatcher> ADispatcher)
    : TClientThread(std::move(ADispatcher)) {
  SetName("ClientThread");
  // Done here and not in the base constructor, where a virtual call would not reach this class's
  // CreateConnection yet.
  InitConnection();
  SocketConnection().SetWakeUp(&FWake);
}

// The thread runs this class's DoExecute and polls FWake, so it has to end before this part of the
// object is gone.
TClientSocketThread::~TClientSocketThread() { FinishThread(); }

std::unique_ptr<TConnectionData> TClientSocketThread::CreateConnection() { return std::make_unique<TSocketConnection>(); }

void TClientSocketThread::TerminatedSet() { FWake.Signal(); }

// Good for one attempt: a failed one sets FClosed, and a further call is refused. The socket is
// non-blocking, so the connect usually stays in progress and DoExecute waits for its outcome; an
// immediate success sets FConnected and skips that wait. The thread starts only when no error was
// raised.
void TClientSocketThread::Connect(const TSockAddr& AAddress) {
  TSocketConnection& connection = SocketConnection();
  if (connection.Socket() != INVALID_SOCKET_HANDLE || FClosed.load()) throw ESocketError("Already connected", 0);
  try {
    TNetAddress address;
    if (!ToNetAddress(AAddress, address)) throw ESocketError("connect", EAFNOSUPPORT);
    const TSocketHandle socket = SocketOpenStream(address.IsIPv6);
    if (socket == INVALID_SOCKET_HANDLE) throw ESocketError("socket", SocketLastError());
    connection.SetSocket(socket);
    SetBlocking(socket, false);
    SendFramesAtOnce(socket);
    if (SocketConnect(socket, address) == 0) {
      FConnected.store(true, std::memory_order_release);
    } else if (!SocketWouldBlock(SocketLastError())) {
      throw ESocketError("connect", SocketLastError());
    }
  } catch (...) {
    // The failure is the caller's to report: the thread is closed without a disconnect.
    connection.CloseSocket();
    FClosed.store(true, std::memory_order_release);
    throw;
  }
  Start();
}

void TClientSocketThread::Close() {
  const TSocketHandle socket = SocketConnection().Socket();
  // Shut down rather than closed, because the thread may be polling the handle, and a closed one
  // could be given to another socket. The thread then reads the end of the stream and disconnects.
  if (socket != INVALID_SOCKET_HANDLE) SocketShutdown(socket);
  FWake.Signal();
}

void TClientSocketThread::ReportError() {
  const std::int32_t error = SocketConnection().LastError();
  // A last error of 0 means an orderly end: the owner hears of the disconnect only.
  if (error != 0) DoError(error);
  Disconnect();
}

void TClientSocketThread::DoExecute() {
  TSocketConnection& connection = SocketConnection();
  TPollEntry entries[2] = {{connection.Socket()}, {FWake.Handle(), true}};
  while (!IsConnected() && !Terminated() && !FClosed.load()) {
    // A non-blocking connect reports its end by making the socket writable.
    entries[0].WantWrite = true;
    if (SocketPoll(entries, -1) <= 0) continue;
    if (entries[1].Readable) FWake.Clear();
    // Only the wake-up fired, so the loop's conditions are checked again.
    if (!entries[0].Writable && !entries[0].Failed && !entries[0].HungUp) continue;
    int error = 0;
    // A failed connect can make the socket writable as well, so the pending error decides.
    if (SocketPendingError(connection.Socket(), error) == 0 && error == 0 && entries[0].Writable) {
      FConnected.store(true, std::memory_order_release);
    } else {
      LogTransport("TClientSocketThread", "Execute", Format("Connection failed: %s", SysErrorMessage(error)));
      // Any value but 0 makes ReportError raise the error before it disconnects.
      connection.SetLastError(-1);
      ReportError();
      return;
    }
  }
  // Closed or ended before the connection was made: DoConnected is not called.
  if (Terminated() || FClosed.load()) return;
  DoConnected();
  while (!Terminated() && !FClosed.load()) {
    entries[0].WantRead = true;
    entries[0].WantWrite = connection.IsReadyToSend();
    // The owner may give the peer until a time to answer (a host's introduction).
    int timeout = -1;
    if (TConnectionData::TClock::time_point deadline; connection.CloseDeadline(deadline)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TConnectionData::TClock::now()).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 1000));
    }
    const int ready = SocketPoll(entries, timeout);
    // Checked before the result of the poll, since a timeout gives 0 and would be skipped by the
    // next test.
    if (connection.CloseDue(TConnectionData::TClock::now())) {
      connection.SetLastError(ETIMEDOUT);
      ReportError();
      break;
    }
    if (ready <= 0) continue;
    if (entries[1].Readable) FWake.Clear();
    if (FClosed.load()) break;
    if (entries[0].Readable || entries[0].HungUp) {
      if (!connection.ReceiveData()) {
        ReportError();
        break;
      }
    } else if (entries[0].Failed) {
      int error = 0;
      SocketPendingError(connection.Socket(), error);
      // The system may have no error pending; ECONNRESET then keeps the failure from passing for
      // an orderly end.
      connection.SetLastError(error != 0 ? error : ECONNRESET);
      ReportError();
      break;
    }
    if (entries[0].Writable && !connection.SendData()) {
      ReportError();
      break;
    }
    // Runs after the read and the write, so frames that came with this pass are dispatched before
    // framing and output size are judged.
    while (connection.ProcessData() && !Terminated()) {
    }
    if (connection.IsBroken() || connection.OutputOverflowed()) {
      connection.SetLastError(connection.IsBroken() ? SocketErrorBrokenFraming : SocketErrorOutputOverflow);
      ReportError();
      break;
    }
    // A close asked for once the output is out ends here, not at the next wake-up: the owner
    // may be waiting for it (a client's farewell).
    if (connection.CloseDue(TConnectionData::TClock::now())) {
      connection.SetLastError(ETIMEDOUT);
      ReportError();
      break;
    }
  }
}

// --- host listeners ----------------------------------------------------------------------

std::vector<std::unique_ptr<TListenerThread>> CreateHostListeners(std::uint16_t APort, const TMakeListener& AMake) {
  const TMakeListener make =
      AMake ? AMake : [](const std::string& AAddress) { return std::make_unique<TListenerThread>(AAddress); };
  std::vector<std::unique_ptr<TListenerThread>> listeners;
  // IPv4 is required: an error here goes to the caller, and no listener is left behind.
  listeners.push_back(make("0.0.0.0:" + std::to_string(APort)));
  try {
    listeners.push_back(make("[::]:" + std::to_string(APort)));
  } catch (const ESocketError& e) {
    // Only a machine without IPv6 is let off. Other errors, such as a port in use, are raised
    // again, and the IPv4 listener is freed with the vector.
    if (!SocketFamilyUnavailable(e.ErrorCode())) throw;
    LogTransport("TListenerThread", "Create", Format("IPv6 is not available, the game is hosted on IPv4 only: %s", e.Message()));
  }
  return listeners;
}
