/*
 * Carries framed messages over Steam connections, for a server with many clients and for a client
 * with one connection. Status changes arrive on the dispatcher's pump thread, while messages are
 * received on the object's own thread; in the server the two meet in FClientsList, guarded by
 * FLock. A server connection is accepted, listed, added to the poll group, fed by the receive loop
 * and at last taken off the list, closed and pooled. A client needs Connect for its handle first,
 * and its receive thread starts only once Steam reports it connected.
 */
#include "network/SteamTransport.h"

#include <algorithm>
#include <cstring>

#include "core/Format.h"
#include "core/WireBytes.h"
#include "network/SocketUtils.h"
#include "services/DebugUtils.h"

namespace {

// The longest pause after a batch that was not full; FStop ends it sooner.
constexpr std::uint32_t kReceiveIdleMs = 50;
constexpr int kSendFlags = STEAM_SEND_RELIABLE | STEAM_SEND_AUTO_RESTART_BROKEN_SESSION;

// Releases received messages however their handling ends.
class TReceivedMessages {
public:
  ~TReceivedMessages() {
    for (int i = 0; i < FCount; ++i) FMessages[i]->Release();
  }
  TSteamNetworkingMessage** Buffer() { return FMessages; }
  // A negative count is taken as an empty batch: the receive loops then do nothing and the
  // destructor releases nothing.
  void SetCount(int ACount) { FCount = ACount < 0 ? 0 : ACount; }
  int Count() const { return FCount; }
  TSteamNetworkingMessage* operator[](int AIndex) const { return FMessages[AIndex]; }

private:
  TSteamNetworkingMessage* FMessages[SteamReceiveBatch] = {};
  int FCount = 0;
};

}  // namespace

// AAddress is left as it was for a family that is none of the three handled here.
void TSteamNetworkingIPAddrHelper::SetAddress(TSteamNetworkingIPAddr& AAddress, const TSockAddr& AAddr) {
  // The port field's two bytes as they lie, read as a number of this machine.
  std::uint16_t port;
  // Read through the IPv4 form for IPv6 too, as the port lies at the same place in both. For port
  // 27015 the bytes are 69 87, which a little-endian machine reads as 0x8769.
  std::memcpy(&port, &AAddr.AddrIn4.sin_port, sizeof(port));
  if (AAddr.Addr.sa_family == SockFamilyIPv4 || AAddr.Addr.sa_family == SockFamilySteam) {
    std::uint8_t mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    std::memcpy(mapped + 12, AAddr.AddrIn4.sin_addr, 4);
    AAddress.SetIPv6(mapped, port);
  } else if (AAddr.Addr.sa_family == SockFamilyIPv6) {
    AAddress.SetIPv6(AAddr.AddrIn6.sin6_addr.s6_addr, port);
  }
}

// --- TSteamConnection --------------------------------------------------------------------

bool TSteamConnection::ProcessData() {
  TFrame frame;
  // A view into Steam's message, not a copy, so it must not be used once the batch has released
  // the message.
  frame.Bytes = std::span<const std::uint8_t>(m_pData, static_cast<std::size_t>(m_cbSize < 0 ? 0 : m_cbSize));
  if (frame.Bytes.size() >= FrameHeaderSize) {
    TWireReader header(frame.Bytes);
    frame._Type = header.U16();
    frame.Size = header.U16();
  }
  // One message holds exactly one frame, and the size field counts the header as well: a payload
  // of 10 bytes with a 4-byte header must say 14 and arrive as 14 bytes.
  if (frame.Bytes.size() < FrameHeaderSize || frame.Size != frame.Bytes.size()) {
    DropFrame(frame, "its length differs from the message's size");
    return false;
  }
  DispatchFrame(frame);
  return true;
}

void TSteamConnection::Send(std::uint16_t AEvent, const void* ABuffer, std::size_t ACount) {
  // Checked before anything is written or sent, since the header has only two bytes for the
  // length.
  if (ACount > MaxPayloadSize) throw ERangeError();
  const std::size_t length = ACount + FrameHeaderSize;
  // Held over both filling and sending, because all senders on this connection share FLocalBuffer.
  TMonitorLock lock(FLock);
  // Grows to at least double, so that slowly rising sizes do not reallocate each time: with 256
  // bytes in place, a frame of 300 gives 512 and one of 1000 gives 1000. The old content need not
  // be kept, as each frame is written whole.
  if (FLocalBuffer.size() < length) FLocalBuffer = std::vector<std::uint8_t>(std::max(length, FLocalBuffer.size() * 2));
  // Type and length go out low byte first: a length of 300 (0x012C) is written as 2C 01.
  FLocalBuffer[0] = static_cast<std::uint8_t>(AEvent), FLocalBuffer[1] = static_cast<std::uint8_t>(AEvent >> 8);
  FLocalBuffer[2] = static_cast<std::uint8_t>(length), FLocalBuffer[3] = static_cast<std::uint8_t>(length >> 8);
  // An empty payload may come with a null ABuffer, which memcpy must not be given even for zero
  // bytes.
  if (ACount > 0) std::memcpy(FLocalBuffer.data() + FrameHeaderSize, ABuffer, ACount);
  const int result = FBackend.SendMessageToConnection(Connection(), FLocalBuffer.data(), static_cast<std::uint32_t>(length),
                                                      kSendFlags, nullptr);
  if (FOnCheckError) FOnCheckError(result);
}

void TSteamConnection::Clear() {
  TConnectionData::Clear();
  // Without its handle and message pointer, a cleared connection no longer refers to the Steam
  // connection it served.
  SetConnection(0);
  m_pData = nullptr;
  m_cbSize = 0;
}

// --- TSteamAPIServer ---------------------------------------------------------------------

TSteamAPIServer::TSteamAPIServer(TSteamAPIDispatcher& ADispatcher)
    : FDispatcher(ADispatcher), FBackend(ADispatcher.Backend()) {
  TV_ASSERT(FDispatcher.UserProcessor(), "The Steam server needs the dispatcher's user callbacks");
  SetName("SteamAPIServer");
  // Created before the handlers are set, because a status change may come on the pump thread at
  // once and needs the group.
  FPollGroup = FBackend.CreatePollGroup();
  FDispatcher.UserProcessor()->SetOnSteamNetworkingFakeIPResult(
      [this](const TSteamNetworkingFakeIPResult& AResult) { OnFakeIPResult(AResult); });
  FDispatcher.UserProcessor()->SetOnSteamNetConnectionStatusChangedCallback(
      [this](const TSteamNetConnectionStatusChangedCallback& AStatus) { OnStatusChanged(AStatus); });
}

TSteamAPIServer::~TSteamAPIServer() {
  // Comes first so that neither the pump nor the receive thread touches the list while it is
  // emptied below.
  StopReceiving();
  std::vector<TSteamConnectionHandle> handles;
  {
    // The handles are copied because ReturnConnectionData takes FLock itself and erases from the
    // map.
    std::lock_guard lock(FLock);
    for (const auto& [handle, connection] : FClientsList) handles.push_back(handle);
  }
  for (const TSteamConnectionHandle handle : handles) ReturnConnectionData(handle);
  if (FListener != 0) FBackend.CloseListenSocket(FListener);
  while (!FFreeConnectionData.IsEmpty()) FFreeConnectionData.Pop();
  FBackend.DestroyPollGroup(FPollGroup);
}

void TSteamAPIServer::StopReceiving() {
  // Removing a handler waits for its running call: nothing calls this server afterwards.
  FDispatcher.UserProcessor()->SetOnSteamNetworkingFakeIPResult({});
  FDispatcher.UserProcessor()->SetOnSteamNetConnectionStatusChangedCallback({});
  StopThread();
}

void TSteamAPIServer::BeginListen() {
  // When the request is accepted, the answer comes later on the pump thread through the handler
  // set in the constructor; otherwise OnFakeIPResult runs here, on the caller's thread.
  if (!FBackend.BeginAsyncRequestFakeIP(1)) {
    // The address was assigned before: its answer will not come again.
    TSteamNetworkingFakeIPResult result;
    FBackend.GetFakeIP(0, result);
    OnFakeIPResult(result);
  }
  Start();
}

std::string TSteamAPIServer::FakeListenIP() const {
  std::lock_guard lock(FLock);
  return FFakeListenIP;
}

std::size_t TSteamAPIServer::ClientCount() const {
  std::lock_guard lock(FLock);
  return FClientsList.size();
}

void TSteamAPIServer::OnFakeIPResult(const TSteamNetworkingFakeIPResult& AResult) {
  std::string address;
  if (AResult.m_eResult == STEAM_RESULT_OK) {
    const std::uint32_t ip = AResult.m_unIP;
    // Example for the swap below: 27015 (0x6987) is written in the text as 34665 (0x8769). Parsed
    // into a socket address it lies there as 87 69, which SetAddress on a little-endian machine
    // reads as 0x6987 again.
    const std::uint16_t port = AResult.m_unPorts[0];
    // The text carries the port with its bytes swapped; parsed back into a socket address it
    // lies in the port field as the Steam address expects it.
    address = Format("%d.%d.%d.%d:%d", int(ip >> 24), int((ip >> 16) & 255), int((ip >> 8) & 255), int(ip & 255),
                     int(static_cast<std::uint16_t>((port >> 8) | (port << 8))));
    const TSteamListenSocket listener = FBackend.CreateListenSocketP2PFakeIP(0);
    std::lock_guard lock(FLock);
    FFakeListenIP = address;
    FListener = listener;
  }
  // Called with FLock released, so the owner may ask for FakeListenIP from here. A failed request
  // is reported too, with an empty address.
  if (OnFakeAddressReady) OnFakeAddressReady(address);
}

std::unique_ptr<TSteamConnection> TSteamAPIServer::GetConnectionData() {
  // A pooled connection is preferred; a new one is made only when the pool gives none.
  std::unique_ptr<TSteamConnection> connection = FFreeConnectionData.Pop();
  if (connection) {
    LogWithStack("TSteamAPIServer", "GetConnectionData",
                 Format("GetConnectionData: %p", static_cast<const void*>(connection.get())));
  } else {
    connection = std::make_unique<TSteamConnection>(FBackend);
    connection->SetOnCheckError([](int) {});
  }
  return connection;
}

void TSteamAPIServer::OnStatusChanged(const TSteamNetConnectionStatusChangedCallback& AStatus) {
  const TSteamConnectionHandle handle = AStatus.m_hConn;
  switch (AStatus.m_info.m_eState) {
    case STEAM_CONNECTION_CONNECTING:
      // No connection object exists yet at this stage; it is made when Steam reports the
      // connection as connected.
      FBackend.AcceptConnection(handle);
      break;
    case STEAM_CONNECTION_CONNECTED: {
      std::unique_ptr<TSteamConnection> connection = GetConnectionData();
      connection->SetConnection(handle);
      // The dispatcher is bound before the receive thread can find the connection, so no
      // message reaches it without one.
      if (CreateConnectionDispatcher)
        connection->SetDispatcher(
            CreateConnectionDispatcher(std::to_string(AStatus.m_info.m_identityRemote.GetCSteamID64()), *connection));
      {
        // Locked for the insertion only; the owner's dispatcher factory above runs without the
        // lock.
        std::lock_guard lock(FLock);
        FClientsList[handle] = std::move(connection);
      }
      // Must follow the insertion: the receive loop drops messages whose handle is not in the
      // list, so joining the group earlier could lose a client's first frames.
      FBackend.SetConnectionPollGroup(handle, FPollGroup);
      break;
    }
    case STEAM_CONNECTION_CLOSED_BY_PEER:
    case STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY: {
      bool known;
      {
        std::lock_guard lock(FLock);
        known = FClientsList.contains(handle);
      }
      // A connection that ended before it was connected is not in the list, but Steam still keeps
      // its handle until it is closed. The lock is already released here, as ReturnConnectionData
      // takes it itself.
      if (known)
        ReturnConnectionData(handle);
      else
        FBackend.CloseConnection(handle, SteamCloseReason, nullptr, false);
      break;
    }
    default:
      break;
  }
}

void TSteamAPIServer::ReturnConnectionData(TSteamConnectionHandle AHandle, bool ALinger) {
  std::unique_ptr<TSteamConnection> connection;
  {
    // Taken while no frame is being handed to it; afterwards none is.
    std::lock_guard lock(FLock);
    const auto found = FClientsList.find(AHandle);
    // The pump and the receive thread may both come here for one handle. Whichever erases the
    // entry goes on to close and pool the connection; the other leaves at this point, so that
    // happens once.
    if (found == FClientsList.end()) return;
    connection = std::move(found->second);
    FClientsList.erase(found);
  }
  // With ALinger set, Steam still delivers reliable data already queued before it closes the
  // connection.
  FBackend.CloseConnection(AHandle, SteamCloseReason, nullptr, ALinger);
  try {
    PoolConnection(std::move(connection), AfterClientDisconnected, FFreeConnectionData);
  } catch (...) {
    // The owner's callback failed for this connection; the receive thread serves the others on.
    if (const std::shared_ptr<TLogger> logger = Logger()) logger->Error(std::current_exception());
  }
}

void TSteamAPIServer::DoExecute() {
  while (!Terminated()) {
    TReceivedMessages messages;
    messages.SetCount(FBackend.ReceiveMessagesOnPollGroup(FPollGroup, messages.Buffer(), SteamReceiveBatch));
    // Broken connections are collected and returned after the loop, because the loop holds FLock
    // while it handles a message. A connection with several messages in the batch is noted once.
    std::vector<TSteamConnectionHandle> broken;
    for (int i = 0; i < messages.Count(); ++i) {
      TSteamNetworkingMessage* message = messages[i];
      // Taken per message and held through ProcessData: the connection cannot be returned in the
      // middle of a frame, yet the pump thread can get in between two messages.
      std::lock_guard lock(FLock);
      // A message of a connection returned meanwhile is dropped.
      const auto found = FClientsList.find(message->m_conn);
      if (found == FClientsList.end()) continue;
      TSteamConnection& connection = *found->second;
      connection.SetMessage(message->m_pData, message->m_cbSize);
      connection.ProcessData();
      // The batch will release the message, so the connection must not keep a pointer to it.
      connection.SetMessage(nullptr, 0);
      if (connection.IsBroken() && std::find(broken.begin(), broken.end(), message->m_conn) == broken.end())
        broken.push_back(message->m_conn);
    }
    for (const TSteamConnectionHandle handle : broken) ReturnConnectionData(handle);
    // Connections their owner asked to close: what was sent still goes out (linger).
    std::vector<TSteamConnectionHandle> due;
    {
      std::lock_guard lock(FLock);
      // Read once, so all connections are measured against the same moment.
      const auto now = TConnectionData::TClock::now();
      for (const auto& [handle, connection] : FClientsList)
        if (connection->CloseDue(now)) due.push_back(handle);
    }
    for (const TSteamConnectionHandle handle : due) ReturnConnectionData(handle, true);
    // A full batch suggests that more is waiting, so the next pass follows at once.
    if (messages.Count() < SteamReceiveBatch) FStop.WaitFor(kReceiveIdleMs);
  }
}

// --- TSteamAPIClient ---------------------------------------------------------------------

TSteamAPIClient::TSteamAPIClient(std::shared_ptr<TMessageDispatcher> ADispatcher, TSteamAPIDispatcher& ASteam)
    : TClientThread(std::move(ADispatcher)), FSteam(ASteam), FBackend(ASteam.Backend()) {
  TV_ASSERT(FSteam.UserProcessor(), "The Steam client needs the dispatcher's user callbacks");
  SetName("SteamAPIClient");
  // The connection has to exist before the handler is set, since OnStatusChanged reads its handle.
  InitConnection();
  FSteam.UserProcessor()->SetOnSteamNetConnectionStatusChangedCallback(
      [this](const TSteamNetConnectionStatusChangedCallback& AStatus) { OnStatusChanged(AStatus); });
}

TSteamAPIClient::~TSteamAPIClient() {
  // Removed before the thread is finished: a connected status could otherwise start the thread
  // during destruction.
  FSteam.UserProcessor()->SetOnSteamNetConnectionStatusChangedCallback({});
  FinishThread();
}

std::unique_ptr<TConnectionData> TSteamAPIClient::CreateConnection() {
  auto connection = std::make_unique<TSteamConnection>(FBackend);
  connection->SetOnCheckError([](int) {});
  return connection;
}

void TSteamAPIClient::Connect(const TSockAddr& AAddress) {
  TSteamNetworkingIPAddr address;
  TSteamNetworkingIPAddrHelper::SetAddress(address, AAddress);
  // The handle is known before the pump can hand over a status change of it.
  TMonitorLock lock(FSteam.UserProcessor()->HandlersLock());
  const TSteamConnectionHandle handle = FBackend.ConnectByIPAddress(address);
  // Steam gives 0 when it cannot begin connecting. FClosed then keeps the receive loop from
  // running, and the error carries code 0 because no system error belongs to it.
  if (handle == 0) {
    FClosed.store(true, std::memory_order_release);
    throw ESocketError("ConnectByIPAddress", 0);
  }
  SteamConnection().SetConnection(handle);
}

void TSteamAPIClient::Close() {
  const TSteamConnectionHandle handle = SteamConnection().Connection();
  // The handle is 0 as long as no Connect has succeeded, and then there is nothing to close.
  if (handle != 0) FBackend.CloseConnection(handle, SteamCloseReason, nullptr, FLinger.load());
  // Wakes the receive loop from its idle wait.
  FStop.SetEvent();
}

void TSteamAPIClient::OnStatusChanged(const TSteamNetConnectionStatusChangedCallback& AStatus) {
  // The processor passes on the status of connections that are not this client's as well. The test
  // for 0 keeps a client without a handle from matching.
  if (AStatus.m_hConn == 0 || AStatus.m_hConn != SteamConnection().Connection()) return;
  switch (AStatus.m_info.m_eState) {
    case STEAM_CONNECTION_CONNECTED:
      // The exchange lets a repeated connected status do nothing, and a client closed in the
      // meantime is not started.
      if (FConnected.exchange(true, std::memory_order_acq_rel) || FClosed.load()) return;
      // Runs before the thread starts, so the connection is announced before its first message is
      // handled.
      DoConnected();
      if (!Started()) Start();
      break;
    case STEAM_CONNECTION_CLOSED_BY_PEER:
    case STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY:
      Disconnect();
      break;
    default:
      break;
  }
}

void TSteamAPIClient::DoExecute() {
  TSteamConnection& connection = SteamConnection();
  while (!Terminated() && !FClosed.load()) {
    TReceivedMessages messages;
    messages.SetCount(FBackend.ReceiveMessagesOnConnection(connection.Connection(), messages.Buffer(), SteamReceiveBatch));
    // FClosed is tested before each message: when handling one closes the client, the rest of the
    // batch is released unread.
    for (int i = 0; i < messages.Count() && !FClosed.load(); ++i) {
      connection.SetMessage(messages[i]->m_pData, messages[i]->m_cbSize);
      connection.ProcessData();
      connection.SetMessage(nullptr, 0);
    }
    // Broken, or the owner's time for the peer to answer has passed, or the owner asked to
    // close once its messages are out: those still go (linger).
    if (connection.IsBroken() || connection.CloseDue(TConnectionData::TClock::now())) {
      // Lingers only for a close the owner asked for; a broken connection or a peer that failed to
      // answer in time is cut off. Set before Disconnect because Close reads it.
      FLinger = connection.ReadsNoFurther() && !connection.IsBroken();
      Disconnect();
      break;
    }
    if (messages.Count() < SteamReceiveBatch) FStop.WaitFor(kReceiveIdleMs);
  }
}
