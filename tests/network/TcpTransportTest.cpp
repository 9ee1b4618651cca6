/*
 * Exercises the listener, its worker threads and the client thread over real loopback sockets,
 * with a raw socket wherever a peer has to misbehave. The host and client fixtures turn callbacks
 * into log lines and recorded frames, and the tests wait for those before they check anything. A
 * typical test connects, waits until the host has accepted, exchanges frames, and then compares
 * logs, worker loads or socket state. Callbacks run on other threads, so the host's lists are
 * guarded by its lock. Where the host must send, the client speaks first, which shows that the
 * host's worker already has the connection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "core/Threads.h"
#include "core/WireBytes.h"
#include "network/LobbyMessages.h"
#include "network/TcpTransport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TestSupport.h"

// After our headers: the system's define "s6_addr" as a macro, which would break the address
// structures of services/AddressUtils.h.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// Any action besides connect and read is logged as "write", and the tests compare these words
// literally.
const char* ActionName(TConnectionAction AAction) {
  switch (AAction) {
    case TConnectionAction::caConnect:
      return "connect";
    case TConnectionAction::caRead:
      return "read";
    default:
      return "write";
  }
}

// A host: a started listener on 127.0.0.1 whose connections record what they receive.
struct THost {
  TEventLog Log;  // "error <action> <code>" and "gone"
  // Guards the three vectors below, which the accept callback fills while the test thread reads
  // them. The same index in each of them stands for the same accepted client.
  std::mutex Lock;
  // Shared ownership keeps a dispatcher usable after its connection has gone, so a test can still
  // count its frames or try to send through it.
  std::vector<std::shared_ptr<TRecordingDispatcher>> Dispatchers;
  // Not owned here. The same pointer can appear twice, because the listener hands out a connection
  // object again after its earlier client has left.
  std::vector<TSocketConnection*> Connections;
  std::vector<std::string> FreshStates;  // how each connection looked when handed out
  // Declared last and so destroyed first, while the log, the lock and the vectors its callbacks
  // write to still exist.
  std::unique_ptr<TListenerThread> Listener;

  // Port 0 in the default address lets the system choose, and Port() then tells which one it was.
  // ASetUp runs once the fixture's callbacks are in place and before the listener starts, so it
  // can wrap them without racing the accept thread.
  explicit THost(std::int32_t AMinimumThreadsBalanced = 1, std::int32_t ALimitToThread = 10,
                 std::set<std::uint16_t> AFailOn = {}, const std::string& AAddress = "127.0.0.1:0",
                 const std::function<void(TListenerThread&)>& ASetUp = {}) {
    Listener = std::make_unique<TListenerThread>(AAddress);
    Listener->MinimumThreadsBalanced = AMinimumThreadsBalanced;
    Listener->LimitToThread = ALimitToThread;
    Listener->CreateConnectionDispatcher = [this, AFailOn](const std::string& AAddress, TSocketConnection& AConnection) {
      auto dispatcher = std::make_shared<TRecordingDispatcher>(AFailOn);
      {
        std::lock_guard lock(Lock);
        Dispatchers.push_back(dispatcher);
        Connections.push_back(&AConnection);
        // Holds buffered bytes, readiness to send, last error and whether a dispatcher is set,
        // read before the new dispatcher is returned. An untouched connection gives "0 0 0 0".
        FreshStates.push_back(std::to_string(AConnection.BufferSize()) + " " + std::to_string(AConnection.IsReadyToSend()) +
                              " " + std::to_string(AConnection.LastError()) + " " +
                              std::to_string(AConnection.Dispatcher() != nullptr));
      }
      // Logged only after the vectors have their entry, so once WaitForClients(n) succeeds,
      // Dispatcher(n - 1) exists. Cutting at the last colon drops just the port, also for IPv6:
      // "[::1]:5000" becomes "[::1]".
      Log.Add("accepted " + AAddress.substr(0, AAddress.rfind(':')));
      return dispatcher;
    };
    Listener->AfterClientDisconnected = [this](TSocketConnection&) { Log.Add("gone"); };
    Listener->OnClientProcessError = [this](TSocketConnection& AConnection, TConnectionAction AAction) {
      Log.Add(std::string("error ") + ActionName(AAction) + " " + std::to_string(AConnection.LastError()));
    };
    if (ASetUp) ASetUp(*Listener);
    Listener->Start();
  }
  std::uint16_t Port() const { return Listener->ListenPort(); }
  // Raises when the client has not been accepted yet, so call WaitForClients first. It takes Lock,
  // which must not already be held by the caller.
  std::shared_ptr<TRecordingDispatcher> Dispatcher(std::size_t AIndex) {
    std::lock_guard lock(Lock);
    return Dispatchers.at(AIndex);
  }
  // Counts every accept since the host started, including clients that have left, so ACount is a
  // running total and not the number now connected.
  bool WaitForClients(std::size_t ACount) {
    return Log.WaitUntil([ACount](const auto& ALines) {
      return static_cast<std::size_t>(std::count_if(ALines.begin(), ALines.end(),
                                                    [](const std::string& ALine) { return ALine.starts_with("accepted"); })) >= ACount;
    });
  }
};

// A client thread whose events go to a log: "connected", "disconnected", "error <code>".
struct TClient {
  TEventLog Log;
  std::shared_ptr<TRecordingDispatcher> Dispatcher = std::make_shared<TRecordingDispatcher>();
  // Destroyed before the dispatcher and the log, which its callbacks use. Tests also reset it
  // early to close the connection and still read both afterwards.
  std::unique_ptr<TClientSocketThread> Thread = std::make_unique<TClientSocketThread>(Dispatcher);

  TClient() {
    Thread->SetOnConnected([this](TClientThread&, TConnectionData&) { Log.Add("connected"); });
    Thread->SetOnDisconnected([this](TClientThread&, TConnectionData&) { Log.Add("disconnected"); });
    Thread->SetOnError([this](TClientThread&, TConnectionData&, std::int32_t AError) { Log.Add("error " + std::to_string(AError)); });
  }
  // Returns true only after the connected callback has run. A connection refused at once can
  // instead raise ESocketError out of Connect.
  bool ConnectTo(const TSockAddr& AAddress) {
    Thread->Connect(AAddress);
    return Log.WaitForLine("connected");
  }
};

// A socket of our own, to play a peer that breaks the rules.
struct TRawClient {
  TSocketHandle Socket = SocketOpenStream(false);
  explicit TRawClient(std::uint16_t APort) {
    TNetAddress address;
    address.Bytes[0] = 127, address.Bytes[3] = 1;
    address.Port = APort;
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_EQ(SocketConnect(Socket, address), 0);
  }
  ~TRawClient() { SocketClose(Socket); }
  void Write(const TBytes& ABytes) const {
    std::size_t sent = 0;
    // A send may take only part of the bytes, so the rest is offered again. A failing ASSERT here
    // leaves Write only, and the calling test goes on.
    while (sent < ABytes.size()) {
      const std::int64_t count = SocketSend(Socket, ABytes.data() + sent, ABytes.size() - sent);
      ASSERT_GT(count, 0);
      sent += static_cast<std::size_t>(count);
    }
  }
};

// The system picks a port for the probe, and destroying the probe on return gives it up, so the
// caller can listen there or find the connection refused.
std::uint16_t FreePort() {
  TListenerThread probe("127.0.0.1:0");
  return probe.ListenPort();
}

TEST(TcpTransport, FramesTravelBothWaysAndAPeerCloseIsReportedOnce) {
  THost host;
  TClient client;
  ASSERT_TRUE(client.ConnectTo(Loopback4(host.Port())));
  ASSERT_TRUE(host.WaitForClients(1));
  ExpectTransportFramesBothWays(client.Thread->Connection(), *client.Dispatcher, *host.Dispatcher(0));

  // The client closes: the host reports a read with no error, once, and lets the connection go.
  client.Thread.reset();
  ASSERT_TRUE(host.Log.WaitForLine("gone"));
  EXPECT_EQ(client.Log.Count("disconnected"), 1u);
  EXPECT_EQ(host.Log.Count("error read 0"), 1u);
  EXPECT_EQ(host.Log.Count("gone"), 1u);
  // The worker stays in the pool without sockets, so the result is one entry of 0 and not an empty
  // list.
  EXPECT_EQ(host.Listener->PoolSocketCounts(), std::vector<int>{0});
}

// Nagle's algorithm would hold a small frame that follows another until the peer acknowledges
// the first, 40 ms on loopback: every turn of a network game is such an exchange.
TEST(TcpTransport, BothEndsSendEachFrameAtOnce) {
  const auto noDelay = [](TSocketHandle ASocket) {
    int value = 0;
    socklen_t size = sizeof value;
    EXPECT_EQ(getsockopt(ASocket, IPPROTO_TCP, TCP_NODELAY, &value, &size), 0);
    return value != 0;
  };
  THost host;
  TClient client;
  ASSERT_TRUE(client.ConnectTo(Loopback4(host.Port())));
  ASSERT_TRUE(host.WaitForClients(1));
  // Once frames went both ways, the host's worker has the socket the listener set.
  ExpectTransportFramesBothWays(client.Thread->Connection(), *client.Dispatcher, *host.Dispatcher(0));
  EXPECT_TRUE(noDelay(static_cast<TSocketConnection&>(client.Thread->Connection()).Socket())) << "the client's";
  {
    std::lock_guard lock(host.Lock);
    EXPECT_TRUE(noDelay(host.Connections.at(0)->Socket())) << "the host's";
  }
  // And the worker closes the socket only after this thread has read it: one more frame each way.
  const std::size_t received = TransportFrames().size() + 1;
  client.Thread->Connection().Send(LOBBY_Ping);
  ASSERT_TRUE(host.Dispatcher(0)->WaitForFrames(received));
  EXPECT_TRUE(host.Dispatcher(0)->Send(LOBBY_Ping));
  ASSERT_TRUE(client.Dispatcher->WaitForFrames(received));
  EXPECT_EQ(client.Dispatcher->FrameCount(), received);
}

TEST(TcpTransport, TheHostClosingReachesTheClientAsADisconnectOnly) {
  auto host = std::make_unique<THost>();
  TClient client;
  ASSERT_TRUE(client.ConnectTo(Loopback4(host->Port())));
  ASSERT_TRUE(host->WaitForClients(1));
  host.reset();
  ASSERT_TRUE(client.Log.WaitForLine("disconnected"));
  // Ends the client thread before the log is compared, so no late callback can add a line. The
  // exact comparison also proves that no error was reported.
  client.Thread.reset();
  EXPECT_EQ(client.Log.Lines(), (std::vector<std::string>{"connected", "disconnected"}));
}

// The minimum decides how far the pool grows before workers are shared. With 10, ten clients get a
// worker each. With 1, the first worker takes ten clients and the eleventh needs a second worker.
TEST(TcpTransport, WorkersAreFilledUpToTheirLimitFromTheBalancedPoolSize) {
  struct TCase {
    std::int32_t Minimum;
    std::int32_t Limit;
    int Clients;
    std::vector<int> Counts;
  };
  const std::vector<TCase> cases = {
      {1, 10, 11, {10, 1}},                          // the host's settings
      {10, 10, 10, std::vector<int>(10, 1)},        // the defaults
      {2, 3, 5, {3, 2}},                             // ties go to the first worker
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Minimum) + "/" + std::to_string(c.Limit));
    THost host(c.Minimum, c.Limit);
    // Held by pointer because each client's callbacks capture its address, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < c.Clients; ++i) {
      clients.push_back(std::make_unique<TClient>());
      ASSERT_TRUE(clients.back()->ConnectTo(Loopback4(host.Port())));
      clients.back()->Thread->Connection().Send(LOBBY_Ping);
      // Dispatched by its worker: the socket was placed before the next one is accepted.
      ASSERT_TRUE(host.WaitForClients(static_cast<std::size_t>(i) + 1));
      ASSERT_TRUE(host.Dispatcher(static_cast<std::size_t>(i))->WaitForFrames(1));
    }
    EXPECT_EQ(host.Listener->PoolSocketCounts(), c.Counts);
  }
}

TEST(TcpTransport, AReusedConnectionStartsEmpty) {
  // Frames of type 99 are the ones this host's dispatchers reject as malformed.
  THost host(1, 10, {99});
  {
    // A peer that leaves a malformed frame and half a frame behind.
    TRawClient raw(host.Port());
    ASSERT_TRUE(host.WaitForClients(1));
    raw.Write(Frame(99, {1}));
    // A header of type 7 that announces 40 bytes, followed by only three. If they stayed in the
    // buffer, the next owner's first frame would be read as their continuation.
    raw.Write({7, 0, 40, 0, 1, 2, 3});
  }
  ASSERT_TRUE(host.Log.WaitForLine("gone"));
  // The connection is pooled just after its owner heard it go: clients come until one gets it.
  bool reused = false;
  // Client 0 was the raw peer, so the loop's number is also the index in the host's vectors.
  // Twenty tries bound the wait for the pooled connection to come round.
  for (std::size_t client = 1; client <= 20 && !reused; ++client) {
    SCOPED_TRACE(client);
    TClient next;
    ASSERT_TRUE(next.ConnectTo(Loopback4(host.Port())));
    ASSERT_TRUE(host.WaitForClients(client + 1));
    next.Thread->Connection().Send(8, TBytes{9, 9}.data(), 2);
    ASSERT_TRUE(host.Dispatcher(client)->WaitForFrames(1));
    // Taken only after the waits, since accepting a client needs the same lock. From here on the
    // vectors are read directly, because Dispatcher() would lock the mutex a second time.
    std::lock_guard lock(host.Lock);
    EXPECT_EQ(host.FreshStates[client], "0 0 0 0");
    EXPECT_EQ(host.Dispatchers[client]->Frames()[0].Type, 8);
    EXPECT_EQ(host.Dispatchers[client]->Frames()[0].Payload, (TBytes{9, 9}));
    for (std::size_t earlier = 0; earlier < client && !reused; ++earlier) {
      if (host.Connections[earlier] != host.Connections[client]) continue;
      reused = true;
      // The earlier owner's dispatcher no longer reaches the connection.
      EXPECT_FALSE(host.Dispatchers[earlier]->Send(LOBBY_Ping));
    }
  }
  EXPECT_TRUE(reused);
  // Neither the malformed frame nor the unfinished one was recorded as received.
  EXPECT_EQ(host.Dispatcher(0)->FrameCount(), 0u);
}

// Eight threads send numbered frames at once; each thread's frames must arrive whole and in
// the order that thread sent them.
TEST(TcpTransport, EightThreadsSendingAtOnceDeliverEveryFrameWholeAndInOrder) {
  constexpr int kThreads = 8;
  constexpr int kFrames = 200;
  // A payload is one byte of thread number, four of sequence, then a body whose length and content
  // follow from both. Thread 2, sequence 3 gives (393 + 34) % 4000 = 427 body bytes, 432 in all.
  // The receiving side rebuilds it to compare every byte.
  const auto payloadOf = [](int AThread, int ASequence) {
    TBytes payload;
    TWireWriter writer(payload);
    writer.U8(static_cast<std::uint8_t>(AThread));
    writer.U32(static_cast<std::uint32_t>(ASequence));
    const TBytes body = Pattern(static_cast<std::size_t>((ASequence * 131 + AThread * 17) % 4000), static_cast<std::uint8_t>(ASequence));
    writer.Bytes(body);
    return payload;
  };
  for (const bool fromClient : {true, false}) {
    SCOPED_TRACE(fromClient ? "client to host" : "host to client");
    THost host;
    TClient client;
    ASSERT_TRUE(client.ConnectTo(Loopback4(host.Port())));
    // The client speaks first: once its frame is in, the host's dispatcher has its connection.
    client.Thread->Connection().Send(LOBBY_Connected, TLobbyConnected{"Ann", 0});
    ASSERT_TRUE(host.WaitForClients(1));
    ASSERT_TRUE(host.Dispatcher(0)->WaitForFrames(1));
    const std::shared_ptr<TRecordingDispatcher> receiver = fromClient ? host.Dispatcher(0) : client.Dispatcher;
    // The greeting above may already be among the receiver's frames, so the numbered ones are
    // counted and read from this point.
    const std::size_t before = receiver->FrameCount();
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
      // The thread number is captured by value because t changes as the loop goes on. The rest is
      // captured by reference and outlives the threads, which are joined below.
      senders.emplace_back([&, t] {
        for (int s = 0; s < kFrames; ++s) {
          const TBytes payload = payloadOf(t, s);
          if (fromClient)
            client.Thread->Connection().Send(static_cast<std::uint16_t>(100 + t), payload.data(), payload.size());
          else
            host.Dispatcher(0)->Send(static_cast<std::uint16_t>(100 + t), payload.data(), payload.size());
        }
      });
    }
    for (std::thread& sender : senders) sender.join();
    ASSERT_TRUE(receiver->WaitForFrames(before + kThreads * kFrames));
    // The next sequence number due from each thread. Frames of different threads may interleave
    // freely, but within one thread a lost, repeated or overtaking frame breaks the match.
    std::vector<int> next(kThreads, 0);
    const std::vector<TReceivedFrame> frames = receiver->Frames();
    for (std::size_t i = before; i < frames.size(); ++i) {
      const TReceivedFrame& frame = frames[i];
      // Five bytes are the thread and sequence numbers, so the reads below can't run past the
      // payload.
      ASSERT_GE(frame.Payload.size(), 5u);
      TWireReader reader(frame.Payload);
      const int thread = reader.U8();
      const int sequence = static_cast<int>(reader.U32());
      // Checked before the number is used as an index into next.
      ASSERT_LT(thread, kThreads);
      ASSERT_EQ(frame.Type, 100 + thread);
      ASSERT_EQ(sequence, next[thread]) << "thread " << thread;
      ASSERT_EQ(frame.Payload, payloadOf(thread, sequence));
      ++next[thread];
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kFrames));
  }
}

TEST(TcpTransport, APeerThatBreaksTheFramingIsClosedAndTheWorkerServesTheOthers) {
  constexpr std::uint16_t kBad = 99;
  TBytes flood;
  // Each of these frames is framed correctly and only its content is rejected, so it takes
  // MaxMalformedFrames of them to lose the connection. The sizes 3 and 0 below are smaller than
  // the four-byte header itself, and one such frame is enough.
  for (int i = 0; i < MaxMalformedFrames; ++i) {
    const TBytes frame = Frame(kBad, {1});
    flood.insert(flood.end(), frame.begin(), frame.end());
  }
  const std::vector<std::pair<std::string, TBytes>> cases = {
      {"size 3", {7, 0, 3, 0}}, {"size 0", {7, 0, 0, 0, 1, 2, 3, 4}}, {"malformed frames", flood}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    THost host(1, 10, {kBad});
    TClient good;
    ASSERT_TRUE(good.ConnectTo(Loopback4(host.Port())));
    ASSERT_TRUE(host.WaitForClients(1));
    TRawClient raw(host.Port());
    ASSERT_TRUE(host.WaitForClients(2));
    raw.Write(bytes);
    ASSERT_TRUE(host.Log.WaitForLine("gone"));
    EXPECT_EQ(host.Log.Count("error read " + std::to_string(SocketErrorBrokenFraming)), 1u);
    // Only the well-behaved client is left. Both clients shared the single worker, so the ping
    // that follows shows that this worker survived the bad peer.
    EXPECT_EQ(host.Listener->PoolSocketCounts(), std::vector<int>{1});
    good.Thread->Connection().Send(LOBBY_Ping);
    ASSERT_TRUE(host.Dispatcher(0)->WaitForFrames(1));
  }
}

TEST(TcpTransport, APeerThatNeverReadsIsDisconnected) {
  THost host;
  TRawClient raw(host.Port());
  // The raw peer sends one frame, so that the host's dispatcher has its connection before the test
  // starts sending through it. After that it never reads.
  raw.Write(Frame(LOBBY_Ping, {}));
  ASSERT_TRUE(host.WaitForClients(1));
  ASSERT_TRUE(host.Dispatcher(0)->WaitForFrames(1));
  // Copied out under the lock, because the sending loop calls Dispatcher(), which takes the same
  // lock.
  TSocketConnection* connection;
  {
    std::lock_guard lock(host.Lock);
    connection = host.Connections[0];
  }
  const TBytes payload = Pattern(MaxPayloadSize);
  std::size_t sent = 0;
  // The socket buffers take a few MiB, then the queue fills up to its cap.
  // A send that goes nowhere means the worker has already let the connection go.
  while (host.Dispatcher(0)->Send(LOBBY_SaveData, payload.data(), payload.size()) && !connection->OutputOverflowed()) {
    sent += payload.size() + 4;
    // A limit of 1 GiB, so that a host whose queue never overflows fails the test instead of
    // filling memory.
    ASSERT_LT(sent, std::size_t{1} << 30) << "the host never gave up on the peer";
  }
  ASSERT_TRUE(host.Log.WaitForLine("gone"));
  EXPECT_EQ(host.Log.Lines(), (std::vector<std::string>{"accepted 127.0.0.1",
                                                        "error write " + std::to_string(SocketErrorOutputOverflow), "gone"}));
  // The loop ends before it counts the send that tripped the cap, so that frame and its four
  // header bytes are added here.
  EXPECT_GE(sent + payload.size() + 4, MaxPendingOutput);
}

TEST(TcpTransport, ConnectingToARefusedPortFailsOnceWithoutConnecting) {
  TClient client;
  // A refusal can arrive in two ways, and both are accepted: through the callbacks as an error and
  // a disconnect, or at once as an exception from Connect, in which case no callback has run.
  try {
    client.Thread->Connect(Loopback4(FreePort()));
    ASSERT_TRUE(client.Log.WaitForLine("disconnected"));
    EXPECT_EQ(client.Log.Lines(), (std::vector<std::string>{"error -1", "disconnected"}));
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.ErrorCode(), ECONNREFUSED);
    EXPECT_EQ(e.Message(), "Socket error: " + std::to_string(ECONNREFUSED) + ", connect");
    EXPECT_TRUE(client.Log.Lines().empty());
  }
  client.Thread.reset();
  EXPECT_EQ(client.Log.Count("connected"), 0u);
  // Zero when Connect raised, one when the refusal came through the callbacks.
  EXPECT_LE(client.Log.Count("disconnected"), 1u);

  // A thread connects once.
  THost host;
  TClient second;
  ASSERT_TRUE(second.ConnectTo(Loopback4(host.Port())));
  // The code is 0 because the refusal comes from the thread's own rule and not from a system call.
  EXPECT_RAISES_MSG(second.Thread->Connect(Loopback4(host.Port())), ESocketError, "Socket error: 0, Already connected");
}

TEST(TcpTransport, ListenerSetUpErrorsNameTheirStep) {
  // The address fails to parse before any system call is made, so there is no system error and the
  // code is 0.
  EXPECT_RAISES_MSG(TListenerThread("nonsense"), ESocketError, "Socket error: 0, Wrong listen address: nonsense");
  THost host;
  try {
    TListenerThread second("127.0.0.1:" + std::to_string(host.Port()));
    ADD_FAILURE() << "a second listener on the same address";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.ErrorCode(), EADDRINUSE);
    EXPECT_EQ(e.Message(), "Socket error: " + std::to_string(EADDRINUSE) + ", bind");
  }
}

TEST(TcpTransport, TheHostListensOnIPv4AndIPv6OnOnePort) {
  const std::uint16_t port = FreePort();
  std::vector<std::unique_ptr<TListenerThread>> listeners = CreateHostListeners(port);
  ASSERT_EQ(listeners.size(), HasIPv6Loopback() ? 2u : 1u);
  for (const auto& listener : listeners) EXPECT_EQ(listener->ListenPort(), port);

  const auto failIPv6 = [](int AError) {
    return [AError](const std::string& AAddress) -> std::unique_ptr<TListenerThread> {
      if (AAddress.starts_with("[")) throw ESocketError("socket", AError);
      return std::make_unique<TListenerThread>("127.0.0.1:0");
    };
  };
  // A machine without IPv6 hosts on IPv4; any other failure is the caller's.
  EXPECT_EQ(CreateHostListeners(port, failIPv6(EAFNOSUPPORT)).size(), 1u);
  EXPECT_THROW(CreateHostListeners(port, failIPv6(EADDRINUSE)), ESocketError);
}

TEST(TcpTransport, BothFamiliesConnectToTheirListener) {
  if (!HasIPv6Loopback()) GTEST_SKIP() << "no IPv6 on this machine";
  const std::uint16_t port = FreePort();
  THost v4(1, 10, {}, "0.0.0.0:" + std::to_string(port));
  // On Linux this bind succeeds beside the IPv4 one only if the IPv6 socket does not also claim
  // IPv4. The logged addresses below show that each client reached the listener of its own family.
  THost v6(1, 10, {}, "[::]:" + std::to_string(port));
  TClient one, two;
  ASSERT_TRUE(one.ConnectTo(Loopback4(port)));
  ASSERT_TRUE(two.ConnectTo(Loopback6(port)));
  ASSERT_TRUE(v4.WaitForClients(1));
  ASSERT_TRUE(v6.WaitForClients(1));
  EXPECT_EQ(v4.Log.Lines()[0], "accepted 127.0.0.1");
  EXPECT_EQ(v6.Log.Lines()[0], "accepted [::1]");
}

TEST(TcpTransport, AnOwnerCallbackThatRaisesIsLoggedAndTheThreadsServeOn) {
  // Each owner callback in turn raises for the first connection only; the second one is
  // served by the same threads, and nothing reaches the main thread.
  using TSetUp = std::function<void(TListenerThread&, std::shared_ptr<std::atomic<bool>>)>;
  const struct {
    const char* Name;
    TSetUp SetUp;
  } cases[] = {
      {"making the dispatcher",
       [](TListenerThread& AListener, std::shared_ptr<std::atomic<bool>> ARaised) {
         // The capture copies the fixture's callback before the assignment replaces it, so the
         // wrapper can still call it.
         AListener.CreateConnectionDispatcher = [inner = AListener.CreateConnectionDispatcher, ARaised](
                                                    const std::string& AAddress, TSocketConnection& AConnection) {
           // exchange returns the old value, so only the first call raises. It does so before the
           // inner callback, which means the first client is neither recorded nor logged as
           // accepted.
           if (!ARaised->exchange(true)) throw EInvalidOperation("no dispatcher");
           return inner(AAddress, AConnection);
         };
       }},
      {"the error report",
       [](TListenerThread& AListener, std::shared_ptr<std::atomic<bool>> ARaised) {
         // Here the fixture's callback runs first, so the log line is written even when the
         // wrapper then raises.
         AListener.OnClientProcessError = [inner = AListener.OnClientProcessError, ARaised](TSocketConnection& AConnection,
                                                                                             TConnectionAction AAction) {
           inner(AConnection, AAction);
           if (!ARaised->exchange(true)) throw EInvalidOperation("no report");
         };
       }},
      {"the end of a connection",
       [](TListenerThread& AListener, std::shared_ptr<std::atomic<bool>> ARaised) {
         AListener.AfterClientDisconnected = [inner = AListener.AfterClientDisconnected, ARaised](TSocketConnection& AConnection) {
           inner(AConnection);
           if (!ARaised->exchange(true)) throw EInvalidOperation("lost");
         };
       }},
  };
  for (const auto& c : cases) {
    auto raised = std::make_shared<std::atomic<bool>>(false);
    THost host(1, 10, {}, "127.0.0.1:0", [&](TListenerThread& AListener) { c.SetUp(AListener, raised); });
    {
      TClient first;
      first.Thread->Connect(Loopback4(host.Port()));
      ASSERT_TRUE(first.Log.WaitForLine("connected")) << c.Name;
      // Refused at once, or served until it goes.
      first.Log.WaitForLine("disconnected", 200);
    }
    // The callback raises on a thread of the listener, possibly after the client has gone, so the
    // flag is polled up to a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
    while (!raised->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(raised->load()) << c.Name;
    // This is 0 if making the dispatcher raised, since the first client was never recorded, and 1
    // in the other cases. Either way it is the second client's index in the host's vectors.
    const std::size_t before = host.Log.Count("accepted 127.0.0.1");
    TClient second;
    ASSERT_TRUE(second.ConnectTo(Loopback4(host.Port()))) << c.Name;
    ASSERT_TRUE(host.WaitForClients(before + 1)) << c.Name;
    ExpectTransportFramesBothWays(second.Thread->Connection(), *second.Dispatcher, *host.Dispatcher(before));
    // Still a single worker, so the raised exception did not cost the pool its thread.
    EXPECT_EQ(host.Listener->PoolSocketCounts().size(), 1u) << c.Name;
    // Nothing is raised on the main thread.
    EXPECT_NO_THROW(while (TThread::CheckSynchronize(0)) {}) << c.Name;
  }
}

// A listener whose accepts fail as when the process is out of descriptors.
class TStarvedListener final : public TListenerThread {
public:
  using TListenerThread::TListenerThread;
  // Stops accepting while this class is still whole. The base destructor would be too late: by
  // then Tries and the AcceptSocket override are gone.
  ~TStarvedListener() override { StopAccepting(); }
  std::atomic<int> Tries{0};

protected:
  TSocketHandle AcceptSocket(TNetAddress&) override {
    ++Tries;
    // Sets what a real accept leaves behind when the process has no descriptors left. The waiting
    // connection is never taken, so each new try meets the same state.
    errno = EMFILE;
    return INVALID_SOCKET_HANDLE;
  }
};

TEST(TcpTransport, AListenerOutOfDescriptorsRestsBetweenTries) {
  TStarvedListener listener("127.0.0.1:0");
  listener.Start();
  // The connection waits in the backlog, so the listening socket stays readable.
  TRawClient client(listener.ListenPort());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
  while (listener.Tries.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(listener.Tries.load(), 0);
  const auto begin = std::chrono::steady_clock::now();
  const int before = listener.Tries.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * TListenerThread::AcceptRestMs));
  // The time really passed is used, since a sleep may last longer than asked. If exactly ten rests
  // went by, at most 11 tries are allowed, the extra one for a try that falls at the edge of the
  // interval.
  const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  // Resting, one try per rest at most (a spinning listener tries thousands of times).
  EXPECT_LE(listener.Tries.load() - before, passed / TListenerThread::AcceptRestMs + 1);
}

}  // namespace
