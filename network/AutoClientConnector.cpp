#include "network/AutoClientConnector.h"

#include <optional>

#include "SharedGame/GameEngine.h"
#include "core/Threads.h"
#include "network/SteamTransport.h"
#include "network/TcpTransport.h"
#include "services/DebugUtils.h"

namespace {

constexpr int kLastAddressType = static_cast<int>(TAddressInfo::TAddressType::atIPv6_VPN);

}  // namespace

TAutoClientConnector::TAutoClientConnector(const TConnectionList* AActualNetworks) : FActualList(AActualNetworks) {}

// A transport's callback inside the connector, counted from its check under the lock to its
// end: the destructor waits for it, so a thread that took the connection just before the
// connector goes never reads a freed connector.
class TAutoConnectorCallback {
public:
  explicit TAutoConnectorCallback(TAutoClientConnector& AConnector) : FConnector(AConnector) {
    ++FConnector.FCallbacksRunning;  // under the connector's lock
  }
  ~TAutoConnectorCallback() {
    std::lock_guard lock(FConnector.FLock);
    if (--FConnector.FCallbacksRunning == 0) FConnector.FCallbacksLeft.notify_all();
  }
  TAutoConnectorCallback(const TAutoConnectorCallback&) = delete;
  TAutoConnectorCallback& operator=(const TAutoConnectorCallback&) = delete;

private:
  TAutoClientConnector& FConnector;
};

TAutoClientConnector::~TAutoClientConnector() {
  std::shared_ptr<TTask> task;
  {
    std::unique_lock lock(FLock);
    FDestroying = true;
    task = FTask;
    FCallbacksLeft.wait(lock, [this] { return FCallbacksRunning == 0; });
  }
  // No pass starts after the flag; the running one ends at its next step.
  if (task) task->Wait();
  std::unique_ptr<TClientThread> thread;
  {
    std::lock_guard lock(FLock);
    thread = std::move(FClientThread);
  }
  if (thread && FDisconnectCallback && FClient) HandOver(std::move(thread));
}

void TAutoClientConnector::DoClientConnection(std::unique_ptr<TConnectionList> AConnectList,
                                              TDisconnectCallback ADisconnectCallback, IAutoConnectorClient& ASender) {
  {
    std::lock_guard lock(FLock);
    FConnectList = std::move(AConnectList);
    FDisconnectCallback = std::move(ADisconnectCallback);
    FClient = &ASender;
    FLastAddressType = static_cast<int>(TAddressType::atSteam);
    FStopped = false;
  }
  RunPass();
}

void TAutoClientConnector::Stop() {
  std::shared_ptr<TTask> task;
  {
    std::lock_guard lock(FLock);
    FStopped = true;
    task = FTask;
  }
  if (task) task->Wait();
  std::unique_ptr<TClientThread> thread;
  {
    std::lock_guard lock(FLock);
    thread = std::move(FClientThread);
  }
  if (!thread) return;
  // Silenced first, so its end starts no further pass and tells the lobby nothing.
  thread->SetOnConnected(nullptr);
  thread->SetOnDisconnected(nullptr);
  thread->Disconnect();
}

void TAutoClientConnector::AcquireThread(IAutoConnectorClient& AClient) {
  std::unique_ptr<TClientThread> thread;
  {
    std::lock_guard lock(FLock);
    thread = std::move(FClientThread);
  }
  if (thread) AClient.AcquireClientThread(std::move(thread));
}

int TAutoClientConnector::FindItemIndex(TAddressType AType) const {
  if (!FConnectList) return -1;
  const std::vector<TAddressInfo>& entries = FConnectList->NetworkInterfaces();
  if (AType == TAddressType::atSteam) {
    if (!SteamDispatcher || !SteamDispatcher->IsSteamRunning()) return -1;
  } else if (FActualList && !FActualList->NetworkInterfaces().empty()) {
    // This machine must have an address of the type to reach one.
    bool reachable = false;
    for (const TAddressInfo& local : FActualList->NetworkInterfaces()) reachable = reachable || local.AddressType == AType;
    if (!reachable) return -1;
  }
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].AddressType == AType) return static_cast<int>(i);
  return -1;
}

void TAutoClientConnector::RunPass() {
  std::lock_guard lock(FLock);
  if (FDestroying || FStopped) return;
  // Passes follow one another: the next waits until the previous has left its Connect.
  FTask = TTask::Run([this, previous = FTask](TTask&) {
    if (previous) previous->Wait();
    InternalDoClientConnection();
  });
}

void TAutoClientConnector::InternalDoClientConnection() {
  for (;;) {
    std::unique_ptr<TClientThread> previous;
    TAddressInfo entry;
    bool found = false;
    std::shared_ptr<TMessageDispatcher> dispatcher;
    {
      std::lock_guard lock(FLock);
      if (FDestroying || FStopped) return;
      int index = -1;
      while (FLastAddressType <= kLastAddressType &&
             (index = FindItemIndex(static_cast<TAddressType>(FLastAddressType))) < 0)
        ++FLastAddressType;
      if (TGameEngine::GameClosing()) return;
      if (index >= 0) {
        previous = std::move(FClientThread);
        entry = FConnectList->NetworkInterfaces()[static_cast<std::size_t>(index)];
        FConnectList->NetworkInterfaces().erase(FConnectList->NetworkInterfaces().begin() + index);
        FLastAddress = entry.Addr;
        FLastIsSteam = entry.AddressType == TAddressType::atSteam;
        found = true;
      }
    }
    previous.reset();
    if (!found) {
      // Every address was tried: the lobby hears it once.
      std::unique_ptr<TClientThread> last;
      {
        std::lock_guard lock(FLock);
        last = std::move(FClientThread);
      }
      if (last) HandOver(std::move(last));
      TClientThread* thread = FClient->ClientThread();
      TConnectionData* connection = thread ? &thread->Connection() : nullptr;
      FClient->ClientError(thread, connection, -1);
      if (FDisconnectCallback) FDisconnectCallback(thread, connection);
      return;
    }
    dispatcher = FClient->ConnectorDispatcher();
    std::unique_ptr<TClientThread> thread;
    if (entry.AddressType == TAddressType::atSteam)
      thread = std::make_unique<TSteamAPIClient>(dispatcher, *SteamDispatcher);
    else
      thread = std::make_unique<TClientSocketThread>(dispatcher);
    thread->SetOnConnected([this](TClientThread& AThread, TConnectionData& AConnection) { OnConnected(AThread, AConnection); });
    thread->SetOnDisconnected(
        [this](TClientThread& AThread, TConnectionData& AConnection) { OnDisconnected(AThread, AConnection); });
    TClientThread* attempt = thread.get();
    {
      std::lock_guard lock(FLock);
      FClientThread = std::move(thread);
    }
    try {
      attempt->Connect(entry.Addr);
      return;  // the attempt's events go on
    } catch (const ESocketError& e) {
      if (const std::shared_ptr<TLogger> logger = Logger())
        logger->LogMessage("TAutoClientConnector", "DoClientConnection", e.Message());
    }
  }
}

void TAutoClientConnector::OnConnected(TClientThread& AThread, TConnectionData& AConnection) {
  std::unique_ptr<TClientThread> owned;
  TSockAddr reached;
  bool steam;
  std::optional<TAutoConnectorCallback> running;
  {
    std::lock_guard lock(FLock);
    // A connector going hands the thread over itself.
    if (FDestroying || FClientThread.get() != &AThread) return;
    owned = std::move(FClientThread);
    reached = FLastAddress;
    steam = FLastIsSteam;
    running.emplace(*this);
  }
  IAutoConnectorClient& client = *FClient;
  if (!steam) client.SetConnectedAddress(GetIPAddress(reached));
  HandOver(std::move(owned));
  client.ClientConnected(AThread, AConnection);
}

void TAutoClientConnector::OnDisconnected(TClientThread& AThread, TConnectionData& AConnection) {
  std::optional<TAutoConnectorCallback> running;
  {
    std::lock_guard lock(FLock);
    if (FDestroying || FStopped || FClientThread.get() != &AThread) return;
    running.emplace(*this);
  }
  RunPass();
}

void TAutoClientConnector::HandOver(std::unique_ptr<TClientThread> AThread) {
  IAutoConnectorClient& client = *FClient;
  AThread->SetOnConnected([&client](TClientThread& AThread, TConnectionData& AConnection) {
    client.ClientConnected(AThread, AConnection);
  });
  AThread->SetOnError([&client](TClientThread& AThread, TConnectionData& AConnection, std::int32_t AError) {
    client.ClientError(&AThread, &AConnection, AError);
  });
  AThread->SetOnDisconnected([callback = FDisconnectCallback](TClientThread& AThread, TConnectionData& AConnection) {
    if (callback) callback(&AThread, &AConnection);
  });
  client.AcquireClientThread(std::move(AThread));
}
