#pragma once
// The automatic connector: tries the addresses of a connection code one after another, by
// type (Steam, IPv6, IPv4, IPv6 VPN) and within a type in the code's order, until one answers,
// and hands the connected thread to the client lobby. Each address is tried once per series;
// a series that runs out of addresses reports error -1 once.
//
// Threads: passes of attempts run on thread-pool tasks, one after another; a transport's
// events arrive on its client thread (TCP) or the Steam dispatcher thread. The current
// attempt's thread is guarded by the connector's lock.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "network/ConnectionList.h"
#include "network/NetThreads.h"

// What the connector needs of the client lobby.
class IAutoConnectorClient {
public:
  virtual ~IAutoConnectorClient() = default;
  // The dispatcher of the lobby's connection.
  virtual std::shared_ptr<TMessageDispatcher> ConnectorDispatcher() = 0;
  // Takes over a client thread (connected, or the last attempt of a failed series).
  virtual void AcquireClientThread(std::unique_ptr<TClientThread> AThread) = 0;
  // The thread the lobby holds, or none.
  virtual TClientThread* ClientThread() = 0;
  // The lobby's own events of its connection.
  virtual void ClientConnected(TClientThread& AThread, TConnectionData& AConnection) = 0;
  virtual void ClientError(TClientThread* AThread, TConnectionData* AConnection, std::int32_t AError) = 0;
  // The address text of the IP address reached.
  virtual void SetConnectedAddress(const std::string& AAddress) = 0;
};

class TAutoClientConnector {
public:
  using TDisconnectCallback = std::function<void(TClientThread* AThread, TConnectionData* AConnection)>;

  // AActualNetworks: this machine's addresses, not owned (none: every type is tried).
  explicit TAutoClientConnector(const TConnectionList* AActualNetworks);
  // Stops the attempts; a thread still trying goes to the client lobby when a series was
  // started, wired to the lobby's events.
  ~TAutoClientConnector();
  TAutoClientConnector(const TAutoClientConnector&) = delete;
  TAutoClientConnector& operator=(const TAutoClientConnector&) = delete;

  // Starts a series over AConnectList (taken over): ASender is the client lobby, whose
  // connection ends reach ADisconnectCallback.
  void DoClientConnection(std::unique_ptr<TConnectionList> AConnectList, TDisconnectCallback ADisconnectCallback,
                          IAutoConnectorClient& ASender);
  // Gives the current attempt's thread, if any, to AClient.
  void AcquireThread(IAutoConnectorClient& AClient);
  // Gives up the series: no further address is tried, and the attempt under way is dropped
  // silenced. Waits for a running pass; the next DoClientConnection starts again.
  void Stop();

private:
  using TAddressType = TAddressInfo::TAddressType;

  // What the transports' events of an attempt hold instead of the connector. A thread may take
  // an event and call it only after the connector has gone (the lobby closes as the connection
  // completes): the event then finds the back-pointer cleared here, not a freed connector.
  struct TShared {
    std::mutex Lock;  // the connector's lock (a leaf)
    // The connector; cleared first by its destructor, so no pass starts and no event enters.
    TAutoClientConnector* Connector;
    // Events running inside the connector; the destructor waits for them to leave.
    int CallbacksRunning = 0;
    std::condition_variable CallbacksLeft;
  };

  // The index of the next entry of AType to try, or -1. Under FLock.
  int FindItemIndex(TAddressType AType) const;
  void RunPass();
  void InternalDoClientConnection();
  // The events of the current attempt's thread.
  static void OnConnected(TShared& AShared, TClientThread& AThread, TConnectionData& AConnection);
  static void OnDisconnected(TShared& AShared, TClientThread& AThread);
  // Gives AThread to the client lobby with the lobby's events.
  void HandOver(std::unique_ptr<TClientThread> AThread);

  const std::shared_ptr<TShared> FShared;
  std::mutex& FLock;  // FShared->Lock
  const TConnectionList* FActualList;
  std::unique_ptr<TConnectionList> FConnectList;
  TDisconnectCallback FDisconnectCallback;
  IAutoConnectorClient* FClient = nullptr;
  int FLastAddressType = 0;  // the type being tried; past the last type when all are tried
  TSockAddr FLastAddress{};
  bool FLastIsSteam = false;
  std::unique_ptr<TClientThread> FClientThread;
  std::shared_ptr<TTask> FTask;  // the latest pass
  bool FStopped = false;  // Stop ran since the last series began

  friend class TAutoConnectorCallback;
};
