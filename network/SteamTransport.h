#pragma once
// The Steam transport: the host listens on a Steam fake IP address and clients connect to
// it. One Steam message carries exactly one frame.
//
// Threads: status changes and fake IP answers run on the Steam dispatcher thread (the
// client's OnConnected too); frames are received and dispatched on the server's or the
// client's receive thread. The server's table of connections is guarded by its lock, which the
// receive thread holds while it dispatches one message, so a connection is never returned
// while a frame is handed to it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Containers.h"
#include "network/NetThreads.h"
#include "network/SteamAPI.h"

// The close reason of every connection the transport closes.
constexpr int SteamCloseReason = 1000;
// Messages taken per receive call.
constexpr int SteamReceiveBatch = 128;

// A Steam address from a socket address: an IPv4 or fake IPv4 address (family 2 or 34) as an
// IPv4-mapped address, an IPv6 one as it is; the port field is copied unchanged. Another
// family leaves AAddress as it was.
struct TSteamNetworkingIPAddrHelper {
  static void SetAddress(TSteamNetworkingIPAddr& AAddress, const TSockAddr& AAddr);
};

// One Steam connection.
class TSteamConnection : public TConnectionData {
public:
  using TCheckError = std::function<void(int AResult)>;

  explicit TSteamConnection(ISteamBackend& ABackend) : FBackend(ABackend) {}

  TSteamConnectionHandle Connection() const { return FConnection.load(std::memory_order_acquire); }
  void SetConnection(TSteamConnectionHandle AConnection) { FConnection.store(AConnection, std::memory_order_release); }
  void SetOnCheckError(TCheckError AHook) { FOnCheckError = std::move(AHook); }

  // Dispatches the received message set with SetMessage. A message whose frame length differs
  // from its size is dropped (and counts as malformed).
  bool ProcessData() override;
  using TConnectionData::Send;
  // Sends one frame as one reliable message; concurrent sends are serialised.
  void Send(std::uint16_t AEvent, const void* ABuffer, std::size_t ACount) override;
  void Clear() override;

  void SetMessage(const void* AData, int ASize) {
    m_pData = static_cast<const std::uint8_t*>(AData);
    m_cbSize = ASize;
  }

private:
  ISteamBackend& FBackend;
  std::atomic<TSteamConnectionHandle> FConnection{0};
  std::vector<std::uint8_t> FLocalBuffer;  // the outgoing frame; guarded by the connection lock
  TCheckError FOnCheckError;
  const std::uint8_t* m_pData = nullptr;
  int m_cbSize = 0;
};

// The host's Steam side: a fake IP listen socket and the receive thread of its connections.
class TSteamAPIServer : public TUtilsThread {
public:
  using TCreateConnectionDispatcher =
      std::function<std::shared_ptr<TMessageDispatcher>(const std::string& ASteamID, TSteamConnection& AConnection)>;
  using TAfterClientDisconnected = std::function<void(TSteamConnection& AConnection)>;
  using TOnClientProcessError = std::function<void(TSteamConnection& AConnection, TConnectionAction AAction)>;
  using TFakeAddressReady = std::function<void(const std::string& AAddress)>;

  // Not started: set the callbacks, then BeginListen. Uses ADispatcher's user processor.
  explicit TSteamAPIServer(TSteamAPIDispatcher& ADispatcher);
  // Stops the handlers and the thread, returns every connection and closes the socket.
  ~TSteamAPIServer() override;

  // Asks for a fake IP; when one is assigned already, takes it at once. Then starts the thread.
  void BeginListen();
  // Stops the handlers (no new connections, no status changes) and the receive thread; the
  // connections are returned and freed with the server.
  void StopReceiving();

  // Set before BeginListen.
  TFakeAddressReady OnFakeAddressReady;  // called with the address text, empty on failure
  TCreateConnectionDispatcher CreateConnectionDispatcher;
  TAfterClientDisconnected AfterClientDisconnected;
  TOnClientProcessError OnClientProcessError;  // never called by this transport

  std::string FakeListenIP() const;
  std::size_t ClientCount() const;

protected:
  void DoExecute() override;
  void TerminatedSet() override { FStop.SetEvent(); }

private:
  void OnFakeIPResult(const TSteamNetworkingFakeIPResult& AResult);
  void OnStatusChanged(const TSteamNetConnectionStatusChangedCallback& AStatus);
  std::unique_ptr<TSteamConnection> GetConnectionData();
  // Under FLock: takes the connection out of the table and returns it; ALinger lets what was
  // sent go out first. An error of the owner's callback is logged, never raised.
  void ReturnConnectionData(TSteamConnectionHandle AHandle, bool ALinger = false);

  TSteamAPIDispatcher& FDispatcher;
  ISteamBackend& FBackend;
  mutable std::mutex FLock;  // the table, the listen socket and the fake address
  std::string FFakeListenIP;
  TSteamListenSocket FListener = 0;
  TSteamPollGroup FPollGroup = 0;
  std::map<TSteamConnectionHandle, std::unique_ptr<TSteamConnection>> FClientsList;
  TLockFreeStack<std::unique_ptr<TSteamConnection>> FFreeConnectionData;
  TEvent FStop{true, false};
};

// The client side of one Steam connection.
class TSteamAPIClient : public TClientThread {
public:
  TSteamAPIClient(std::shared_ptr<TMessageDispatcher> ADispatcher, TSteamAPIDispatcher& ASteam);
  ~TSteamAPIClient() override;

  // Starts connecting; the thread starts once the connection is made. ESocketError
  // "ConnectByIPAddress" (code 0) when Steam gives no connection at all.
  void Connect(const TSockAddr& AAddress) override;
  void Close() override;

protected:
  std::unique_ptr<TConnectionData> CreateConnection() override;
  void DoExecute() override;
  void TerminatedSet() override { FStop.SetEvent(); }

private:
  void OnStatusChanged(const TSteamNetConnectionStatusChangedCallback& AStatus);
  TSteamConnection& SteamConnection() { return static_cast<TSteamConnection&>(Connection()); }

  TSteamAPIDispatcher& FSteam;
  ISteamBackend& FBackend;
  TEvent FStop{true, false};
  std::atomic<bool> FLinger{false};  // the close lets what was sent go out first
};
