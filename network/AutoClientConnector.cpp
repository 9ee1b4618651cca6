/*
 * Works through a list of addresses on pool tasks until one attempt connects. DoClientConnection
 * stores the series and RunPass queues a pass, which picks an entry, wires up a matching thread
 * and calls Connect. An ESocketError moves on within the pass; an attempt that disconnects later
 * queues another pass, which resumes from the stored type and the shortened list. Whoever moves
 * FClientThread out under the lock owns that attempt, and the calls into the lobby are made with
 * the lock released.
 */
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

TAutoClientConnector::TAutoClientConnector(const TConnectionList* AActualNetworks)
    : FShared(std::make_shared<TShared>()), FLock(FShared->Lock), FActualList(AActualNetworks) {
  FShared->Connector = this;
}

// A transport's event inside the connector, counted from its check under the lock to its end:
// the destructor waits for it, so an event that entered before the connector began to go
// finishes with it whole.
class TAutoConnectorCallback {
public:
  // The caller must hold Lock and have found Connector set; otherwise the destructor could see a
  // count of 0 and finish first.
  explicit TAutoConnectorCallback(TAutoClientConnector::TShared& AShared) : FShared(AShared) {
    ++FShared.CallbacksRunning;  // under the lock
  }
  // Takes Lock itself, so it must run after the caller's own lock scope has ended.
  ~TAutoConnectorCallback() {
    std::lock_guard lock(FShared.Lock);
    if (--FShared.CallbacksRunning == 0) FShared.CallbacksLeft.notify_all();
  }
  TAutoConnectorCallback(const TAutoConnectorCallback&) = delete;
  TAutoConnectorCallback& operator=(const TAutoConnectorCallback&) = delete;

private:
  TAutoClientConnector::TShared& FShared;
};

TAutoClientConnector::~TAutoClientConnector() {
  std::shared_ptr<TTask> task;
  {
    std::unique_lock lock(FLock);
    FShared->Connector = nullptr;
    // Read before the wait without missing a newer task: with Connector null, RunPass queues
    // nothing more.
    task = FTask;
    FShared->CallbacksLeft.wait(lock, [this] { return FShared->CallbacksRunning == 0; });
  }
  // No pass starts and no event enters now; the running pass ends at its next step.
  if (task) task->Wait();
  std::unique_ptr<TClientThread> thread;
  {
    std::lock_guard lock(FLock);
    thread = std::move(FClientThread);
  }
  if (thread && FDisconnectCallback && FClient) HandOver(std::move(thread));
}

// ASender is kept as a raw pointer and captured by the events HandOver sets, so it must outlive
// them.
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
  // Waited for without the lock, which the pass needs. A pass already beyond its FStopped check
  // still stores its thread, so FClientThread is taken only afterwards.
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
    // An empty or absent local list skips this test; when this machine has just an IPv4 address,
    // IPv6 entries give -1 and stay untried.
    for (const TAddressInfo& local : FActualList->NetworkInterfaces()) reachable = reachable || local.AddressType == AType;
    if (!reachable) return -1;
  }
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].AddressType == AType) return static_cast<int>(i);
  return -1;
}

void TAutoClientConnector::RunPass() {
  std::lock_guard lock(FLock);
  if (!FShared->Connector || FStopped) return;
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
      if (!FShared->Connector || FStopped) return;
      int index = -1;
      // With two entries of one type the value stays put for both and steps on at the first -1;
      // past the last type, index remains -1.
      while (FLastAddressType <= kLastAddressType &&
             (index = FindItemIndex(static_cast<TAddressType>(FLastAddressType))) < 0)
        ++FLastAddressType;
      if (TGameEngine::GameClosing()) return;
      if (index >= 0) {
        previous = std::move(FClientThread);
        entry = FConnectList->NetworkInterfaces()[static_cast<std::size_t>(index)];
        // Erased under the same lock as the search, so index still fits and no later round meets
        // this entry again.
        FConnectList->NetworkInterfaces().erase(FConnectList->NetworkInterfaces().begin() + index);
        FLastAddress = entry.Addr;
        FLastIsSteam = entry.AddressType == TAddressType::atSteam;
        found = true;
      }
    }
    // Destroyed with the lock released, since events of the old thread take that lock.
    previous.reset();
    if (!found) {
      // Every address was tried: the lobby hears it once.
      std::unique_ptr<TClientThread> last;
      {
        std::lock_guard lock(FLock);
        last = std::move(FClientThread);
      }
      if (last) HandOver(std::move(last));
      // Asked after HandOver, so a lobby that keeps the thread it was given can return it; null is
      // passed on as it is.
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
    thread->SetOnConnected([shared = FShared](TClientThread& AThread, TConnectionData& AConnection) {
      OnConnected(*shared, AThread, AConnection);
    });
    thread->SetOnDisconnected([shared = FShared](TClientThread& AThread, TConnectionData&) { OnDisconnected(*shared, AThread); });
    TClientThread* attempt = thread.get();
    {
      std::lock_guard lock(FLock);
      // Stored before Connect: the events ignore a thread that is not FClientThread, so an early
      // one would be lost.
      FClientThread = std::move(thread);
    }
    try {
      attempt->Connect(entry.Addr);
      return;  // the attempt's events go on
    } catch (const ESocketError& e) {
      // The failed thread stays in FClientThread: the next round destroys it, or hands it over
      // when no address is left.
      if (const std::shared_ptr<TLogger> logger = Logger())
        logger->LogMessage("TAutoClientConnector", "DoClientConnection", e.Message());
    }
  }
}

void TAutoClientConnector::OnConnected(TShared& AShared, TClientThread& AThread, TConnectionData& AConnection) {
  TAutoClientConnector* connector;
  std::unique_ptr<TClientThread> owned;
  TSockAddr reached;
  bool steam;
  // Declared outside the lock scope so that its destructor, which locks again, runs after the
  // mutex is released.
  std::optional<TAutoConnectorCallback> running;
  {
    std::lock_guard lock(AShared.Lock);
    connector = AShared.Connector;
    // A connector going hands the thread over itself.
    if (!connector || connector->FClientThread.get() != &AThread) return;
    owned = std::move(connector->FClientThread);
    reached = connector->FLastAddress;
    steam = connector->FLastIsSteam;
    running.emplace(AShared);
  }
  IAutoConnectorClient& client = *connector->FClient;
  if (!steam) client.SetConnectedAddress(GetIPAddress(reached));
  connector->HandOver(std::move(owned));
  client.ClientConnected(AThread, AConnection);
}

void TAutoClientConnector::OnDisconnected(TShared& AShared, TClientThread& AThread) {
  TAutoClientConnector* connector;
  std::optional<TAutoConnectorCallback> running;
  {
    std::lock_guard lock(AShared.Lock);
    connector = AShared.Connector;
    if (!connector || connector->FStopped || connector->FClientThread.get() != &AThread) return;
    running.emplace(AShared);
  }
  // This runs inside an event of the thread itself, so the pass, on a pool task, is left to
  // destroy it.
  connector->RunPass();
}

// The events capture the client and a copy of the callback, not the connector, and so still work
// after it has gone. FClient must be set.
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
