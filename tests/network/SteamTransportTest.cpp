#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/LobbyMessages.h"
#include "network/SteamAPI.h"
#include "network/SocketUtils.h"
#include "network/SteamTransport.h"
#include "platform/Process.h"
#include "platform/SteamStandIn.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/network/SteamTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A client whose connection events become log lines and whose frames are recorded. Thread is
// declared last and so destroyed first, while the Log and Dispatcher its callbacks use still
// exist. The callbacks hold this, so the object must stay where it was built.
struct TSteamClient {
  TEventLog Log;
  std::shared_ptr<TRecordingDispatcher> Dispatcher = std::make_shared<TRecordingDispatcher>();
  std::unique_ptr<TSteamAPIClient> Thread;
  explicit TSteamClient(TSteamAPIDispatcher& APump) : Thread(std::make_unique<TSteamAPIClient>(Dispatcher, APump)) {
    Thread->SetOnConnected([this](TClientThread&, TConnectionData&) { Log.Add("connected"); });
    Thread->SetOnDisconnected([this](TClientThread&, TConnectionData&) { Log.Add("disconnected"); });
    Thread->SetOnError([this](TClientThread&, TConnectionData&, std::int32_t AError) { Log.Add("error " + std::to_string(AError)); });
  }
};

// Gives each test two users on one fresh registry folder, through which they find each other.
// Registry is declared first, so the folder is there before the users are built and outlives them.
class SteamTransport : public testing::Test {
protected:
  TTempDir Registry;
  TSteamUser HostUser{Registry.Path()};
  TSteamUser ClientUser{Registry.Path()};
};

TEST_F(SteamTransport, FramesPassBetweenTwoUsersOfOneProcess) {
  TSteamHost host(HostUser.Pump);
  const TSockAddr address = host.Listen();
  TSteamClient client(ClientUser.Pump);
  client.Thread->Connect(address);
  ASSERT_TRUE(client.Log.WaitForLine("connected"));
  ASSERT_TRUE(host.Log.WaitForLine("accepted " + std::to_string(ClientUser.Steam.SteamID())));

  // One byte more than the largest payload is refused and nothing is sent.
  const TBytes tooLong(MaxPayloadSize + 1);
  EXPECT_THROW(client.Thread->Connection().Send(LOBBY_SaveData, tooLong.data(), tooLong.size()), ERangeError);
  // The recordings are compared whole, so this would also show a trace of the refused payload at
  // the host.
  ExpectTransportFramesBothWays(client.Thread->Connection(), *client.Dispatcher, *host.Dispatcher(0));

  client.Thread.reset();
  ASSERT_TRUE(host.Log.WaitForLine("gone"));
  // Comparing the full list also rules out an error line or a second "disconnected".
  EXPECT_EQ(client.Log.Lines(), (std::vector<std::string>{"connected", "disconnected"}));
  EXPECT_EQ(host.Server->ClientCount(), 0u);
}

TEST_F(SteamTransport, TheFakeAddressIsReportedAlsoWhenItFailsOrWasAssignedBefore) {
  HostUser.Steam.FailNextFakeIPRequest();
  {
    TSteamHost host(HostUser.Pump);
    // Called directly, since Listen would try to parse the reported address, and a failed request
    // reports an empty one.
    host.Server->BeginListen();
    // WaitForLine compares whole lines, so this matches only a report whose address text is empty.
    ASSERT_TRUE(host.Log.WaitForLine("address "));
  }
  std::string assigned;
  {
    TSteamHost host(HostUser.Pump);
    host.Listen();
    assigned = host.Log.Lines()[0];
    EXPECT_TRUE(assigned.starts_with("address 169.254.")) << assigned;
    // The prefix "address " has eight characters; what follows is the bare address with its port.
    EXPECT_EQ(host.Server->FakeListenIP(), assigned.substr(8));
  }
  // The request cannot start again: the address is taken at once, before BeginListen returns.
  TSteamHost again(HostUser.Pump);
  again.Server->BeginListen();
  EXPECT_EQ(again.Log.Lines(), std::vector<std::string>{assigned});
  TSteamClient client(ClientUser.Pump);
  TSockAddr address;
  ASSERT_TRUE(FillSockAddr(assigned.substr(8), address));
  // The text is parsed like an ordinary address, so the Steam family has to be set afterwards, as
  // TSteamHost::Listen does.
  address.Addr.sa_family = SockFamilySteam;
  client.Thread->Connect(address);
  ASSERT_TRUE(client.Log.WaitForLine("connected"));
}

TEST_F(SteamTransport, AFailedConnectionAttemptEndsOnceWithoutConnecting) {
  TSteamHost host(HostUser.Pump);
  const TSockAddr address = host.Listen();
  struct TCase {
    std::string Name;
    // A function, not a finished address, so that the refusal is armed only when its own case
    // runs. Armed while the table is built, it would already be pending during the first case.
    std::function<TSockAddr()> Target;
  };
  const std::vector<TCase> cases = {
      {"nobody listens there",
       [&] {
         TSockAddr nowhere = address;
         // Flipping bits with a value other than zero surely changes the last byte: 2 becomes 87.
         // The port stays the same.
         nowhere.AddrIn4.sin_addr[3] ^= 0x55;
         return nowhere;
       }},
      {"the host refuses the accept",
       [&] {
         HostUser.Steam.RefuseNextAccept();
         return address;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSteamClient client(ClientUser.Pump);
    client.Thread->Connect(c.Target());
    ASSERT_TRUE(client.Log.WaitForLine("disconnected"));
    // The client is destroyed before its log is read, so a second line written while it ends would
    // be seen too.
    client.Thread.reset();
    EXPECT_EQ(client.Log.Lines(), std::vector<std::string>{"disconnected"});
  }
  // Neither attempt may leave an entry behind at the host, including the one it refused.
  EXPECT_EQ(host.Server->ClientCount(), 0u);
}

TEST_F(SteamTransport, ACutLinkEndsBothSidesOnce) {
  TSteamHost host(HostUser.Pump);
  const TSockAddr address = host.Listen();
  TSteamClient client(ClientUser.Pump);
  // Held back, the attempt is still on its way when the host is asked for.
  ClientUser.Steam.HoldConnects(true);
  client.Thread->Connect(address);
  ClientUser.Steam.HoldConnects(false);
  ASSERT_TRUE(client.Log.WaitForLine("connected"));
  ASSERT_TRUE(host.Log.WaitForLine("accepted " + std::to_string(ClientUser.Steam.SteamID())));
  ClientUser.Steam.CutConnection(static_cast<TSteamConnection&>(client.Thread->Connection()).Connection());
  ASSERT_TRUE(client.Log.WaitForLine("disconnected"));
  ASSERT_TRUE(host.Log.WaitForLine("gone"));
  // Destroying a client that has already lost its link must not report the end again; the counts
  // below are taken after it for that reason.
  client.Thread.reset();
  EXPECT_EQ(client.Log.Count("disconnected"), 1u);
  EXPECT_EQ(host.Log.Count("gone"), 1u);
}

TEST_F(SteamTransport, AnOwnerCallbackThatRaisesLeavesTheReceiveThreadServingTheOthers) {
  TSteamHost host(HostUser.Pump);
  // Shared with the callback, which keeps its own copy. The host is declared earlier and so
  // destroyed later than this variable, and its callback may still run then.
  auto raised = std::make_shared<std::atomic<bool>>(false);
  // Replaces the callback TSteamHost installed, so it has to write the "gone" line itself.
  host.Server->AfterClientDisconnected = [&host, raised](TSteamConnection&) {
    // Marked before the line the test waits for, so the test never reads it half-way.
    const bool first = !raised->exchange(true);
    host.Log.Add("gone");
    // Only the first end raises. The second client's end later in the test takes the ordinary way.
    if (first) throw EInvalidOperation("lost");
  };
  const TSockAddr address = host.Listen();
  {
    TSteamClient first(ClientUser.Pump);
    first.Thread->Connect(address);
    ASSERT_TRUE(first.Log.WaitForLine("connected"));
    ASSERT_TRUE(host.Log.WaitForLine("accepted " + std::to_string(ClientUser.Steam.SteamID())));
    // Closed by the receive thread, whose call of the owner raises. The dispatcher is bound to
    // its connection just after it was made.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
    // CloseAfterSent answers false until the dispatcher has its connection, so it is repeated
    // every 5 ms until it succeeds or the time limit passes.
    while (!host.Dispatcher(0)->CloseAfterSent(TConnectionData::TClock::now()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(host.Log.WaitForLine("gone"));
  }
  ASSERT_TRUE(raised->load());
  // A new user has a Steam ID of its own. With the first user's ID the wait for "accepted" would
  // be met at once by the line already in the log.
  TSteamUser other(Registry.Path());
  TSteamClient second(other.Pump);
  second.Thread->Connect(address);
  ASSERT_TRUE(second.Log.WaitForLine("connected"));
  ASSERT_TRUE(host.Log.WaitForLine("accepted " + std::to_string(other.Steam.SteamID())));
  // Dispatchers are kept in the order of acceptance, so index 1 is the second client's; the first
  // one's stays at 0.
  ExpectTransportFramesBothWays(second.Thread->Connection(), *second.Dispatcher, *host.Dispatcher(1));
  second.Thread.reset();
}

// The first line written into a FIFO, or "" when none comes in time.
std::string ReadLineFrom(const std::string& AFifo) {
  // Opened for writing too, so the wait sees data and never an end before the writer came.
  const int fd = ::open(AFifo.c_str(), O_RDWR | O_CLOEXEC);
  if (fd == -1) return {};
  std::string line;
  char ch;
  // One byte is read at a time, so nothing after the line break is consumed. The time limit starts
  // anew for each byte, and when it runs out the part read so far is returned.
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, kTestWaitMs) == 1 && ::read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
  ::close(fd);
  return line;
}

TEST(SteamProcesses, FramesPassBetweenTwoProcesses) {
  TTempDir folder;
  const std::string registry = folder / "registry";
  const std::string fifo = folder / "address";
  // The pipe must exist before the other process is started with its path.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int pid = 0;
  {
    // Set only around the start: the other process inherits the registry folder through its
    // environment, while the user in this process is given it as an argument.
    TScopedEnv standIn(STEAM_STANDIN_ENV, registry);
    ASSERT_EQ(PlatformSpawnProcess({TV_STEAM_PEER_PATH, fifo}, pid), 0);
  }
  const std::string text = ReadLineFrom(fifo);
  ASSERT_TRUE(text.starts_with("169.254.")) << text;
  TSockAddr address;
  ASSERT_TRUE(FillSockAddr(text, address));
  address.Addr.sa_family = SockFamilySteam;

  TSteamUser user(registry);
  TSteamClient client(user.Pump);
  client.Thread->Connect(address);
  ASSERT_TRUE(client.Log.WaitForLine("connected"));
  const TFrameList frames = TransportFrames();
  // The other process echoes what it receives, so comparing the client's recording with the same
  // list checks both directions.
  for (const auto& [type, payload] : frames) client.Thread->Connection().Send(type, payload.data(), payload.size());
  ASSERT_TRUE(client.Dispatcher->WaitForFrames(frames.size()));
  ExpectFrames(client.Dispatcher->Frames(), frames);
  // Leaving ends the other process, which closes without waiting to send its echo.
  client.Thread->Connection().Send(LOBBY_Leave);
  int exitCode = -1;
  // The exit is awaited before the registry is counted, because the other process removes its
  // files while it ends.
  ASSERT_TRUE(PlatformWaitProcess(pid, kTestWaitMs, exitCode));
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(client.Log.WaitForLine("disconnected"));
  // The other process took its files out of the registry when it ended.
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(registry)) ++left;
  EXPECT_EQ(left, 1u);  // this process's own user
}

// A backend of scripted callbacks and messages, counting what is released.
class TScriptedSteam : public ISteamBackend {
public:
  // Carries its payload and its backend along with the Steam part, so a message handed out as the
  // base type can be turned back into this one when it is released.
  struct TMessage : TSteamNetworkingMessage {
    TBytes Bytes;
    TScriptedSteam* Owner = nullptr;
  };

  template <class T>
  void QueueCallback(int AId, const T& ARecord) {
    std::lock_guard lock(FLock);
    // The record is copied byte for byte, so T must be a plain structure without pointers to data
    // of its own that could end before delivery.
    TBytes data(sizeof(T));
    std::memcpy(data.data(), &ARecord, sizeof(T));
    FPending.push_back({AId, std::move(data)});
  }
  void QueueStatus(TSteamConnectionHandle AConnection, int AState) {
    TSteamNetConnectionStatusChangedCallback status;
    status.m_hConn = AConnection;
    status.m_info.m_eState = AState;
    // One fixed remote identity for all scripted connections; it is the 77 in the host's "accepted
    // 77".
    status.m_info.m_identityRemote.SteamID64 = 77;
    QueueCallback(STEAM_CALLBACK_CONNECTION_STATUS_CHANGED, status);
  }
  void QueueMessage(TSteamConnectionHandle AConnection, TBytes ABytes) {
    // Owned by the queue until a receive call hands it out; from then on the receiver must end it
    // through m_pfnRelease, which deletes it.
    auto* message = new TMessage;
    message->Bytes = std::move(ABytes);
    // Taken after the move, so that it points into the message's own buffer.
    message->m_pData = message->Bytes.data();
    message->m_cbSize = static_cast<int>(message->Bytes.size());
    message->m_conn = AConnection;
    message->Owner = this;
    // A plain function pointer cannot capture anything, so the backend is reached through Owner.
    // It is read before the delete, since the message is gone when the count goes up.
    message->m_pfnRelease = [](TSteamNetworkingMessage* AMessage) {
      auto* owned = static_cast<TMessage*>(AMessage);
      TScriptedSteam* owner = owned->Owner;
      delete owned;
      {
        std::lock_guard lock(owner->FLock);
        ++owner->FReleased;
      }
      owner->FChanged.notify_all();
    };
    std::lock_guard lock(FLock);
    FMessages.push_back(message);
  }
  bool WaitForReleased(int ACount) {
    std::unique_lock lock(FLock);
    // The count runs from the start of the backend and is not reset: after waiting for 6, one more
    // message means waiting for 7.
    return FChanged.wait_for(lock, std::chrono::milliseconds(kTestWaitMs), [&] { return FReleased >= ACount; });
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(FLock);
    return FCalls;
  }

  bool IsSteamRunning() override { return true; }
  // The comma operator notes the call first and then returns true.
  bool Init() override { return Note("Init"), true; }
  void Shutdown() override { Note("Shutdown"); }
  void ManualDispatch_Init() override {}
  TSteamPipe GetHSteamPipe() override { return 1; }
  TSteamPipe GameServer_GetHSteamPipe() override { return 2; }
  void ManualDispatch_RunFrame(TSteamPipe APipe) override {
    std::lock_guard lock(FLock);
    // Only pipe 1, the user's, delivers anything; the game server's pipe 2 stays silent.
    if (APipe != 1) return;
    // Callbacks become visible in whole frames: one queued after this step stays in FPending until
    // the next frame.
    FReady.insert(FReady.end(), FPending.begin(), FPending.end());
    FPending.clear();
  }
  bool ManualDispatch_GetNextCallback(TSteamPipe APipe, TSteamCallbackMsg& AMessage) override {
    std::lock_guard lock(FLock);
    if (APipe != 1 || FReady.empty()) return false;
    AMessage.m_iCallback = FReady.front().first;
    // Points into the entry at the front of FReady, which stays there until
    // ManualDispatch_FreeLastCallback removes it. Adding to the end of a deque leaves the entry
    // where it is.
    AMessage.m_pubParam = FReady.front().second.data();
    AMessage.m_cubParam = static_cast<int>(FReady.front().second.size());
    return true;
  }
  bool ManualDispatch_GetAPICallResult(TSteamPipe, TSteamAPICall ACall, void*, int ASize, int AExpected, bool& AFailed) override {
    // Only the arguments are noted. The result buffer is left as it was, although success is
    // reported.
    Note("result " + std::to_string(ACall) + " " + std::to_string(ASize) + " " + std::to_string(AExpected));
    AFailed = false;
    return true;
  }
  void ManualDispatch_FreeLastCallback(TSteamPipe) override {
    std::lock_guard lock(FLock);
    // Valid only after ManualDispatch_GetNextCallback answered true, as it reads the front entry.
    // It appends to FCalls directly because Note would lock FLock a second time.
    FCalls.push_back("free " + std::to_string(FReady.front().first));
    FReady.pop_front();
  }
  void ReleaseCurrentThreadMemory() override {}
  bool BeginAsyncRequestFakeIP(int) override { return true; }
  // No address is filled in, so a test on this backend calls BeginListen rather than
  // TSteamHost::Listen, which parses an address from the log.
  void GetFakeIP(int, TSteamNetworkingFakeIPResult&) override {}
  TSteamListenSocket CreateListenSocketP2PFakeIP(int) override { return 1; }
  bool CloseListenSocket(TSteamListenSocket) override { return true; }
  TSteamPollGroup CreatePollGroup() override { return 1; }
  bool DestroyPollGroup(TSteamPollGroup) override { return true; }
  int AcceptConnection(TSteamConnectionHandle AConnection) override {
    Note("accept " + std::to_string(AConnection));
    return STEAM_RESULT_OK;
  }
  bool SetConnectionPollGroup(TSteamConnectionHandle AConnection, TSteamPollGroup) override {
    {
      std::lock_guard lock(FLock);
      // Entries are not removed when a connection closes, so WaitForPolled tells that it was
      // polled once, not that it still is.
      FPolled.push_back(AConnection);
    }
    FChanged.notify_all();
    return true;
  }
  // Whether the server has put the connection in its poll group, where messages reach it.
  bool WaitForPolled(TSteamConnectionHandle AConnection) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::milliseconds(kTestWaitMs), [&] {
      return std::find(FPolled.begin(), FPolled.end(), AConnection) != FPolled.end();
    });
  }
  TSteamConnectionHandle ConnectByIPAddress(const TSteamNetworkingIPAddr&) override { return Connects; }
  bool CloseConnection(TSteamConnectionHandle AConnection, int AReason, const char*, bool ALinger) override {
    // Gives lines such as "close 21 1000" or "close 21 1000 linger"; the tests count whole lines,
    // so the two forms are told apart.
    Note("close " + std::to_string(AConnection) + " " + std::to_string(AReason) + (ALinger ? " linger" : ""));
    return true;
  }
  // The connection a client's ConnectByIPAddress gets (0: none).
  std::atomic<TSteamConnectionHandle> Connects{0};
  // Each send succeeds at once and its data is dropped.
  int SendMessageToConnection(TSteamConnectionHandle, const void*, std::uint32_t, int, std::int64_t*) override {
    return STEAM_RESULT_OK;
  }
  int ReceiveMessagesOnPollGroup(TSteamPollGroup, TSteamNetworkingMessage** AMessages, int AMax) override {
    std::lock_guard lock(FLock);
    int count = 0;
    // The group is ignored, so a message for a handle the server does not know reaches it too.
    // What exceeds AMax stays queued for the next call.
    for (; count < AMax && !FMessages.empty(); ++count) {
      AMessages[count] = FMessages.front();
      FMessages.pop_front();
    }
    return count;
  }
  int ReceiveMessagesOnConnection(TSteamConnectionHandle, TSteamNetworkingMessage**, int) override { return 0; }

private:
  void Note(std::string ACall) {
    // Takes FLock itself, so it must not be called while the lock is held.
    std::lock_guard lock(FLock);
    FCalls.push_back(std::move(ACall));
  }

  // Guards the members below it. Connects is reached without the lock and is atomic for that
  // reason.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::pair<int, TBytes>> FPending;
  std::deque<std::pair<int, TBytes>> FReady;
  std::deque<TMessage*> FMessages;
  std::vector<std::string> FCalls;
  std::vector<TSteamConnectionHandle> FPolled;
  int FReleased = 0;
};

TEST(SteamServer, MessagesForUnknownConnectionsOrWithAWrongSizeAreReleasedAndDropped) {
  TScriptedSteam steam;
  TSteamAPIDispatcher pump(true, false, steam);
  TSteamHost host(pump);
  host.Server->BeginListen();
  steam.QueueStatus(5, STEAM_CONNECTION_CONNECTING);
  steam.QueueStatus(5, STEAM_CONNECTION_CONNECTED);
  ASSERT_TRUE(host.Log.WaitForLine("accepted 77"));
  // Messages are queued only after this, so that the good ones are not mistaken for those of an
  // unknown connection.
  ASSERT_TRUE(steam.WaitForPolled(5));
  // One payload byte and the header make five bytes, and the size field says 5. The frames of
  // types 9 and 10 are also five bytes long but claim 4 and 9.
  steam.QueueMessage(5, Frame(7, {1}));
  steam.QueueMessage(9, Frame(8, {2}));                 // no such connection
  steam.QueueMessage(5, Frame(9, {3}, 4));              // its frame says it is shorter
  steam.QueueMessage(5, Frame(10, {4}, 9));             // its frame says it is longer
  // The braces make a single byte with the value 11, short of the four a header needs.
  steam.QueueMessage(5, {11});                          // not even a header
  // A good frame at the end shows that the server goes on reading after the bad ones.
  steam.QueueMessage(5, Frame(12, {5}));
  // All six must be released, the four dropped ones included. Recording the two good ones is a
  // separate event, so it gets its own wait.
  ASSERT_TRUE(steam.WaitForReleased(6));
  ASSERT_TRUE(host.Dispatcher(0)->WaitForFrames(2));
  const std::vector<TReceivedFrame> frames = host.Dispatcher(0)->Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].Type, 7);
  EXPECT_EQ(frames[1].Type, 12);

  // A connection that is closed is returned once; a handle the server does not hold is closed.
  steam.QueueStatus(5, STEAM_CONNECTION_CLOSED_BY_PEER);
  steam.QueueStatus(6, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
  ASSERT_TRUE(host.Log.WaitForLine("gone"));
  steam.QueueMessage(5, Frame(13, {6}));
  // The seventh release shows that the late message was taken and given back, which makes the
  // unchanged frame count meaningful.
  ASSERT_TRUE(steam.WaitForReleased(7));
  EXPECT_EQ(host.Dispatcher(0)->FrameCount(), 2u);
  // The server is destroyed before the calls are read, so a second close of connection 5 during
  // its end would be counted as well.
  host.Server.reset();
  const std::vector<std::string> calls = steam.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "accept 5"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "close 5 1000"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "close 6 1000"), 1);
}

// A client's owner that closes once its messages are out (the farewell to the host) lets them go:
// the client closes at once, with linger. Any other end of the connection is closed without.
TEST(SteamClient, ACloseAfterWhatWasSentLingersUntilItIsOut) {
  TScriptedSteam steam;
  // Set before Connect, since ConnectByIPAddress hands out this value and 0 means no connection.
  steam.Connects = 21;
  TSteamAPIDispatcher pump(true, false, steam);
  TSteamClient client(pump);
  TSockAddr address;
  ASSERT_TRUE(FillSockAddr("10.0.0.1:27170", address));
  client.Thread->Connect(address);
  steam.QueueStatus(21, STEAM_CONNECTION_CONNECTED);
  ASSERT_TRUE(client.Log.WaitForLine("connected"));
  client.Thread->Connection().Send(LOBBY_Leave);
  // The deadline is far off, so the end awaited next comes from the message being out and not from
  // the time running out.
  client.Thread->Connection().CloseAfterSent(std::chrono::steady_clock::now() + std::chrono::minutes(1));
  ASSERT_TRUE(client.Log.WaitForLine("disconnected"));
  client.Thread.reset();
  const std::vector<std::string> calls = steam.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "close 21 1000 linger"), 1);
  // The plain form must be absent too: destroying the client must not close the handle a second
  // time without linger.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "close 21 1000"), 0);
}

TEST(SteamPump, EveryCallbackIsFreedAlsoWhenItsHandlerRaises) {
  TScriptedSteam steam;
  // Used without a dispatcher, so the callbacks run inside RunCallbacks on the test's own thread
  // and the exception can be caught there.
  TUserCallbacksProcessor processor(steam);
  TEventLog log;
  processor.SetOnSteamNetConnectionStatusChangedCallback([&log](const TSteamNetConnectionStatusChangedCallback& AStatus) {
    log.Add("status " + std::to_string(AStatus.m_hConn));
    if (AStatus.m_hConn == 1) throw EInvalidOperation("handler failed");
  });
  steam.QueueStatus(1, STEAM_CONNECTION_CONNECTED);
  // Call 42 promises a result of kind 1223 with 40 bytes; the processor must pass these on, which
  // the backend notes as "result 42 40 1223".
  steam.QueueCallback(STEAM_CALLBACK_API_CALL_COMPLETED, TSteamAPICallCompleted{42, 1223, 40});
  steam.QueueCallback(999, 0);  // a kind nothing handles
  steam.QueueStatus(2, STEAM_CONNECTION_CONNECTED);
  // The exception comes out only after the rest of the queue was served: "status 2" was queued
  // behind the failing callback and is still logged.
  EXPECT_RAISES_MSG(processor.RunCallbacks(), EInvalidOperation, "handler failed");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"status 1", "status 2"}));
  // The result has to be fetched before its callback is freed, since the record that describes it
  // lies in that callback.
  EXPECT_EQ(steam.Calls(), (std::vector<std::string>{"free 1221", "result 42 40 1223", "free 703", "free 999", "free 1221"}));
  // A removed handler is not called again.
  processor.SetOnSteamNetConnectionStatusChangedCallback({});
  // The handler is gone but the callback is still run through the pump; the log stays at its two
  // lines.
  steam.QueueStatus(3, STEAM_CONNECTION_CONNECTED);
  processor.RunCallbacks();
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(SteamPump, ADispatcherWaitsForSteamAndNeverStartsItWhenItDoesNotRun) {
  const std::unique_ptr<ISteamBackend> never = CreateNeverRunningSteamBackend();
  {
    TSteamAPIDispatcher pump(true, false, *never);
    EXPECT_FALSE(pump.IsSteamRunning());
    EXPECT_FALSE(pump.SteamInitialized());
  }
  TScriptedSteam steam;
  { TSteamAPIDispatcher pump(true, false, steam); }
  // Read after the inner block has destroyed the pump, as "Shutdown" is noted only then. Exactly
  // two lines also means that Steam was started and ended once.
  EXPECT_EQ(steam.Calls(), (std::vector<std::string>{"Init", "Shutdown"}));
}

TEST(SteamAddress, SocketAddressesBecomeSteamAddresses) {
  struct TCase {
    std::string Text;
    std::uint16_t Family;
    TBytes IPv6;
    // The expected port has its two bytes swapped: 34665 is 0x8769, and 0x6987 is 27015. In the
    // same way 27170 becomes 8810 and 1 becomes 256.
    std::uint16_t Port;
  };
  const std::vector<TCase> cases = {
      // The port field is taken as it lies: a Steam address's text carries its port swapped.
      {"169.254.1.2:34665", SockFamilySteam, Hex("00 00 00 00 00 00 00 00 00 00 ff ff a9 fe 01 02"), 27015},
      {"10.0.0.1:27170", SockFamilyIPv4, Hex("00 00 00 00 00 00 00 00 00 00 ff ff 0a 00 00 01"), 8810},
      {"[2001:db8::1]:1", SockFamilyIPv6, Hex("20 01 0d b8 00 00 00 00 00 00 00 00 00 00 00 01"), 256},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TSockAddr addr;
    ASSERT_TRUE(FillSockAddr(c.Text, addr));
    // Set after parsing, because the Steam case is written as IPv4 text and would otherwise be
    // converted as an IPv4 address.
    addr.Addr.sa_family = c.Family;
    TSteamNetworkingIPAddr steam;
    TSteamNetworkingIPAddrHelper::SetAddress(steam, addr);
    EXPECT_EQ(TBytes(steam.m_ipv6.begin(), steam.m_ipv6.end()), c.IPv6);
    EXPECT_EQ(steam.m_port, c.Port);
  }
  TSockAddr other{};
  // A family outside the three in the table must leave the target as it was; the port 5 serves as
  // the mark.
  other.Addr.sa_family = 99;
  TSteamNetworkingIPAddr untouched;
  untouched.m_port = 5;
  TSteamNetworkingIPAddrHelper::SetAddress(untouched, other);
  EXPECT_EQ(untouched.m_port, 5);
}

}  // namespace
