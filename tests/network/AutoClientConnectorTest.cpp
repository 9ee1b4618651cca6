#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/Threads.h"
#include "network/AutoClientConnector.h"
#include "network/LobbyMessages.h"
#include "network/SteamAPI.h"
#include "network/SteamTransport.h"
#include "network/TcpTransport.h"
#include "platform/SteamStandIn.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/network/SteamTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using TAddressType = TAddressInfo::TAddressType;

// The client lobby as the connector sees it; every call becomes a line.
class TFakeClientLobby : public IAutoConnectorClient {
public:
  TEventLog Log;
  std::shared_ptr<TRecordingDispatcher> Dispatcher = std::make_shared<TRecordingDispatcher>();

  std::shared_ptr<TMessageDispatcher> ConnectorDispatcher() override { return Dispatcher; }
  void AcquireClientThread(std::unique_ptr<TClientThread> AThread) override {
    {
      std::lock_guard lock(FLock);
      FThread = std::move(AThread);
    }
    Log.Add("acquired");
  }
  TClientThread* ClientThread() override {
    std::lock_guard lock(FLock);
    return FThread.get();
  }
  void ClientConnected(TClientThread&, TConnectionData&) override { Log.Add("connected"); }
  void ClientError(TClientThread* AThread, TConnectionData* AConnection, std::int32_t AError) override {
    Log.Add("error " + std::to_string(AError) + (AThread && AConnection ? " thread" : " none"));
  }
  void SetConnectedAddress(const std::string& AAddress) override { Log.Add("address " + AAddress); }
  TAutoClientConnector::TDisconnectCallback DisconnectCallback() {
    return [this](TClientThread* AThread, TConnectionData*) { Log.Add(AThread ? "disconnect thread" : "disconnect none"); };
  }
  // Silences and ends the thread it holds, as the lobby does when it closes: the thread's events
  // have returned once this returns.
  void DropThread() {
    std::unique_ptr<TClientThread> thread;
    {
      std::lock_guard lock(FLock);
      thread = std::move(FThread);
    }
    if (thread) thread->SetOnDisconnected(nullptr);
  }

private:
  std::mutex FLock;
  std::unique_ptr<TClientThread> FThread;  // last: it goes first, while the log lives
};

// A listening host that records the frames of its one client.
struct TPlainHost {
  std::shared_ptr<TRecordingDispatcher> Dispatcher = std::make_shared<TRecordingDispatcher>();
  std::unique_ptr<TListenerThread> Listener;
  explicit TPlainHost(const std::string& AAddress) : Listener(std::make_unique<TListenerThread>(AAddress)) {
    Listener->CreateConnectionDispatcher = [this](const std::string&, TSocketConnection&) { return Dispatcher; };
    Listener->Start();
  }
  std::uint16_t Port() const { return Listener->ListenPort(); }
};

// A Steam host on a stand-in user, and the program's Steam dispatcher on a second one (it goes
// with the host).
struct TConnectorSteamHost {
  TTempDir Registry;
  TSteamUser HostUser{Registry.Path()};
  TSteamStandIn ClientSteam{Registry.Path().string()};
  TSteamHost Host{HostUser.Pump};
  TSockAddr Fake = Host.Listen();
  TConnectorSteamHost() { SteamDispatcher = std::make_unique<TSteamAPIDispatcher>(true, false, ClientSteam); }
  ~TConnectorSteamHost() { SteamDispatcher.reset(); }
};

// Holds the first transport thread that takes an event of the kind, between taking it and
// calling it, until Release. Made before the threads it may hold and freed after them.
class TEventHold {
public:
  explicit TEventHold(TClientThread::TEventKind AKind)
      : FSeam([this, AKind](TClientThread&, TClientThread::TEventKind AEvent) {
          if (AEvent != AKind || FTaken.exchange(true)) return;
          FHeld.SetEvent();
          FRelease.WaitFor(kTestWaitMs);
        }) {
    TClientThread::EventTakenSeam.store(&FSeam);
  }
  ~TEventHold() {
    Release();
    TClientThread::EventTakenSeam.store(nullptr);
  }
  TEventHold(const TEventHold&) = delete;
  TEventHold& operator=(const TEventHold&) = delete;

  bool WaitHeld() { return FHeld.WaitFor(kTestWaitMs) == TWaitResult::wrSignaled; }
  void Release() { FRelease.SetEvent(); }

private:
  TClientThread::TEventTakenSeam FSeam;
  std::atomic<bool> FTaken{false};
  TEvent FHeld{true, false};
  TEvent FRelease{true, false};
};

std::uint16_t RefusedPort() { return TListenerThread("127.0.0.1:0").ListenPort(); }

TAddressInfo Entry(TAddressType AType, const TSockAddr& AAddr) {
  TAddressInfo entry;
  entry.AddressType = AType;
  entry.Addr = AAddr;
  return entry;
}

std::unique_ptr<TConnectionList> List(std::initializer_list<TAddressInfo> AEntries) {
  auto list = std::make_unique<TConnectionList>();
  for (const TAddressInfo& entry : AEntries) list->AddNetworkInterface(entry);
  return list;
}

TEST(AutoClientConnector, TriesARefusedPortThenAnOpenOneAndHandsTheThreadOver) {
  TPlainHost host("127.0.0.1:0");
  TFakeClientLobby lobby;
  {
    TAutoClientConnector connector(nullptr);
    connector.DoClientConnection(List({Entry(TAddressType::atIPv4_VPN, Loopback4(RefusedPort())),
                                       Entry(TAddressType::atIPv4_VPN, Loopback4(host.Port()))}),
                                 lobby.DisconnectCallback(), lobby);
    ASSERT_TRUE(lobby.Log.WaitForLine("connected"));
  }
  EXPECT_EQ(lobby.Log.Lines(), (std::vector<std::string>{"address 127.0.0.1:" + std::to_string(host.Port()), "acquired",
                                                         "connected"}));
  // The lobby's thread is the live connection, wired to the lobby's events.
  ASSERT_NE(lobby.ClientThread(), nullptr);
  lobby.ClientThread()->Connection().Send(LOBBY_Connected, TLobbyConnected{"Ann", 0});
  ASSERT_TRUE(host.Dispatcher->WaitForFrames(1));
  EXPECT_EQ(host.Dispatcher->Frames()[0].Type, LOBBY_Connected);
  host.Listener.reset();
  ASSERT_TRUE(lobby.Log.WaitForLine("disconnect thread"));
  EXPECT_EQ(lobby.Log.Count("disconnect thread"), 1u);
}

// The lobby closes (and frees the connector) just as the connection is made: the connected
// thread's callback still runs inside the connector, which must outlive it.
TEST(AutoClientConnector, AConnectorFreedDuringItsConnectedCallbackWaitsForIt) {
  TPlainHost host("127.0.0.1:0");
  struct THeldLobby : TFakeClientLobby {
    TEvent Release{true, false};
    void SetConnectedAddress(const std::string& AAddress) override {
      TFakeClientLobby::SetConnectedAddress(AAddress);
      Release.WaitFor(kTestWaitMs);
    }
  } lobby;
  auto connector = std::make_unique<TAutoClientConnector>(nullptr);
  connector->DoClientConnection(List({Entry(TAddressType::atIPv4_VPN, Loopback4(host.Port()))}),
                                lobby.DisconnectCallback(), lobby);
  ASSERT_TRUE(lobby.Log.WaitForLine("address 127.0.0.1:" + std::to_string(host.Port())));
  std::thread closing([&] {
    connector.reset();
    lobby.Log.Add("freed");
  });
  // A connector that does not wait is freed by now; the callback would then read it.
  lobby.Log.WaitForLine("freed", 200);
  lobby.Release.SetEvent();
  closing.join();
  const std::vector<std::string> lines = lobby.Log.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "acquired");
  EXPECT_EQ(lines[2], "connected");
  EXPECT_EQ(lines[3], "freed") << "the connector went only after its callback";
}

TEST(AutoClientConnector, RunningOutOfAddressesIsReportedExactlyOnce) {
  struct TCase {
    std::string Name;
    std::function<std::unique_ptr<TConnectionList>()> Code;
    std::vector<std::string> Lines;
  };
  TSockAddr steam = Loopback4(1);
  steam.Addr.sa_family = SockFamilySteam;
  const std::vector<TCase> cases = {
      {"two refused ports",
       [] {
         return List({Entry(TAddressType::atIPv4_VPN, Loopback4(RefusedPort())),
                      Entry(TAddressType::atIPv4_VPN, Loopback4(RefusedPort()))});
       },
       {"acquired", "error -1 thread", "disconnect thread"}},
      {"no address", [] { return List({}); }, {"error -1 none", "disconnect none"}},
      {"only Steam, which is not running", [steam] { return List({Entry(TAddressType::atSteam, steam)}); },
       {"error -1 none", "disconnect none"}},
  };
  ASSERT_EQ(SteamDispatcher, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeClientLobby lobby;
    {
      TAutoClientConnector connector(nullptr);
      connector.DoClientConnection(c.Code(), lobby.DisconnectCallback(), lobby);
      ASSERT_TRUE(lobby.Log.WaitUntil([](const auto& ALines) { return !ALines.empty() && ALines.back().starts_with("disconnect"); }));
    }
    // The connector is gone with its tasks: nothing more can come.
    EXPECT_EQ(lobby.Log.Lines(), c.Lines);
  }
}

TEST(AutoClientConnector, TypesAreTriedInOrderAndOnlyWhenThisMachineHasThem) {
  if (!HasIPv6Loopback()) GTEST_SKIP() << "no IPv6 on this machine";
  TPlainHost v4("127.0.0.1:0");
  TPlainHost v6("[::1]:0");
  struct TCase {
    std::string Name;
    std::vector<TAddressType> Local;
    std::string Reached;
  };
  const std::vector<TCase> cases = {
      {"no local list: IPv6 before IPv4", {}, "address [::1]:" + std::to_string(v6.Port())},
      {"this machine has IPv6", {TAddressType::atIPv4_VPN, TAddressType::atIPv6}, "address [::1]:" + std::to_string(v6.Port())},
      {"this machine has no IPv6", {TAddressType::atIPv4_VPN}, "address 127.0.0.1:" + std::to_string(v4.Port())},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TConnectionList local;
    for (const TAddressType type : c.Local) local.AddNetworkInterface(Entry(type, Loopback4(0)));
    TFakeClientLobby lobby;
    TAutoClientConnector connector(&local);
    connector.DoClientConnection(List({Entry(TAddressType::atIPv4_VPN, Loopback4(v4.Port())),
                                       Entry(TAddressType::atIPv6, Loopback6(v6.Port()))}),
                                 lobby.DisconnectCallback(), lobby);
    ASSERT_TRUE(lobby.Log.WaitForLine("connected"));
    EXPECT_EQ(lobby.Log.Lines().front(), c.Reached);
  }
}

TEST(AutoClientConnector, ASteamAddressIsTriedFirstWhenSteamRuns) {
  TConnectorSteamHost steam;
  TPlainHost ip("127.0.0.1:0");
  TFakeClientLobby lobby;
  {
    TAutoClientConnector connector(nullptr);
    connector.DoClientConnection(List({Entry(TAddressType::atIPv4_VPN, Loopback4(ip.Port())), Entry(TAddressType::atSteam, steam.Fake)}),
                                 lobby.DisconnectCallback(), lobby);
    ASSERT_TRUE(lobby.Log.WaitForLine("connected"));
  }
  EXPECT_EQ(lobby.Log.Lines(), (std::vector<std::string>{"acquired", "connected"}));
  lobby.ClientThread()->Connection().Send(LOBBY_Ping);
  ASSERT_TRUE(steam.Host.Log.WaitForLine("accepted " + std::to_string(steam.ClientSteam.SteamID())));
  ASSERT_TRUE(steam.Host.Dispatcher(0)->WaitForFrames(1));
}

// A player leaves a join just as its connection is made or refused: the transport's thread has
// taken the connector's event, the lobby frees the connector (handing the thread to the lobby)
// and only then is the event called. It must find the connector gone, not read freed memory.
TEST(AutoClientConnector, AnEventTakenBeforeTheConnectorIsFreedFindsItGone) {
  using TKind = TClientThread::TEventKind;
  struct TCase {
    std::string Name;
    TKind Held;
    bool Steam;
  };
  const std::vector<TCase> cases = {
      {"a TCP connection made, on the client thread", TKind::ekConnected, false},
      {"a Steam connection refused, on the Steam dispatcher thread", TKind::ekDisconnected, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEventHold hold(c.Held);
    std::optional<TPlainHost> tcp;
    std::optional<TConnectorSteamHost> steam;
    std::unique_ptr<TConnectionList> list;
    if (c.Steam) {
      steam.emplace();
      steam->HostUser.Steam.RefuseNextAccept();
      list = List({Entry(TAddressType::atSteam, steam->Fake)});
    } else {
      tcp.emplace("127.0.0.1:0");
      list = List({Entry(TAddressType::atIPv4_VPN, Loopback4(tcp->Port()))});
    }
    TFakeClientLobby lobby;
    auto connector = std::make_unique<TAutoClientConnector>(nullptr);
    connector->DoClientConnection(std::move(list), lobby.DisconnectCallback(), lobby);
    ASSERT_TRUE(hold.WaitHeld());
    connector.reset();
    hold.Release();
    lobby.DropThread();
    // The thread went to the lobby with the connector; the connector's event, called after,
    // told nobody anything.
    EXPECT_EQ(lobby.Log.Lines(), std::vector<std::string>{"acquired"});
  }
}

}  // namespace
