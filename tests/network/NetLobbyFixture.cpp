/*
 * Gives network tests a host lobby and turns the test's own thread into the program's main thread.
 * The lobby's threads hand calls to the main thread, and these run only while a helper here pumps
 * them. What such a call throws is kept in FRaised until TakeRaised hands it over, so one error
 * ends neither the pumping nor the test. A test makes the host first, joins its peers, then begins
 * the game.
 */
#include "tests/network/NetLobbyFixture.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "core/Threads.h"
#include "network/NetworkEvents.h"
#include "services/DebugUtils.h"

void NetLobbyFixture::SetUp() {
  LobbyFixture::SetUp();
  GetEventFactory().RegisterBase<TTestAction>();
  GetEventFactory().RegisterBase<TRefusedAction>();
  GetEventFactory().RegisterBase<TTestWorldEvent>();
  NetworkInitialize();
  SetHandshakeTimeout(std::chrono::seconds(10));
  SetLogger(std::make_shared<TLogger>((DataRoot() / "network.log").string(), 1 << 30));
}

void NetLobbyFixture::TearDown() {
  // The lobby goes first, while the logger and the data folder are still there for it.
  TGameEngine::SetLobby(nullptr);
  TakeRaised();
  SetLogger(nullptr);
  LobbyFixture::TearDown();
}

std::string NetLobbyFixture::LogText() {
  PumpAll();
  std::ifstream file(DataRoot() / "network.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::size_t NetLobbyFixture::LogCount(const std::string& AText) {
  const std::string text = LogText();
  std::size_t count = 0;
  // The search resumes behind each match, so "aa" counts twice in "aaaa", not three times. AText
  // must not be empty, or the position would never advance.
  for (std::size_t at = text.find(AText); at != std::string::npos; at = text.find(AText, at + AText.size())) ++count;
  return count;
}

TLobbyIPHost& NetLobbyFixture::MakeHost(const TGameSaveData* ASave) {
  TLobbyIPHost* host = NewHost();
  host->SetClock(FClock);
  // The holder owns the host from here on; the reference returned lasts until the next SetLobby.
  TGameEngine::SetLobby(TLobbyPtr(host));
  host->SetCampaign(FCampaign, FScenarioName);
  host->InitCustomEvents();
  host->BeginLobbyInit(ASave);
  return *host;
}

TLobbyIPHost& NetLobbyFixture::Host() { return static_cast<TLobbyIPHost&>(RunningLobby()); }

std::uint16_t NetLobbyFixture::Port() { return Host().ListenPorts().at(0); }

std::optional<TLobbyInfo> NetLobbyFixture::Join(TFakePeer& APeer, const std::string& AName, std::int64_t AUserID,
                                                const std::string& ASource) {
  APeer.Connect(Port(), ASource);
  APeer.SendRecord(LOBBY_Connected, TLobbyConnected{AName, AUserID});
  const std::optional<TReceivedFrame> frame = APeer.Next();
  // Only the very next frame counts as the answer; one of another type is used up and gives none.
  if (!frame || frame->Type != LOBBY_Info) return std::nullopt;
  return TLobbyInfo::Read(frame->Payload);
}

bool NetLobbyFixture::WaitPlayers(TFakePeer& APeer, std::int32_t ACount) {
  // Lists of another size are read and passed over: waiting for 3, a list of 2 is dropped and the
  // next one tried.
  while (const std::optional<TReceivedFrame> frame = APeer.WaitFor(LOBBY_PlayersChanged))
    if (static_cast<std::int32_t>(TLobbyPlayersChanged::Read(frame->Payload).Data.size()) == ACount) return true;
  return false;
}

bool NetLobbyFixture::NetPumpUntil(const std::function<bool()>& APredicate) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
  // Tested before the deadline, so a condition that already holds succeeds without pumping.
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    try {
      TThread::CheckSynchronize(5);
    } catch (const Exception& e) {
      FRaised.push_back(e.Message());
    }
  }
  return true;
}

void NetLobbyFixture::NetSettle() {
  auto& lobby = static_cast<TNetworkLobby&>(RunningLobby());
  std::atomic<bool> done{false};
  // The waits block, so they get their own thread while this one keeps pumping.
  std::thread waiter([&] {
    // A later queue's work may refill one already found empty, hence the second round.
    for (int round = 0; round < 2; ++round) {
      lobby.NetworkQueue().WaitIsEmpty();
      lobby.Tasks().WaitIsEmpty();
      lobby.WaitEventsQueueIsEmpty();
    }
    done = true;
  });
  const bool settled = NetPumpUntil([&] { return done.load(); });
  // Joined before the assertion can return: the thread uses this function's locals.
  waiter.join();
  PumpAll();
  ASSERT_TRUE(settled) << "the lobby's queues did not empty";
}

void NetLobbyFixture::BeginHostGame() {
  Host().BeginGame();
  ASSERT_TRUE(NetPumpUntil([this] {
    if (TGameEngine::GameLoading()) return false;
    TLobbyReadLock lock(Host());
    return TGameEngine::Game() && Game().CurrentFraction() >= 0;
  })) << "the game did not begin";
  NetSettle();
}

void NetLobbyFixture::PumpAll() {
  while (true) {
    try {
      // False means nothing was left to run; after an exception the loop goes on to the calls
      // behind it.
      if (!TThread::CheckSynchronize(0)) return;
    } catch (const Exception& e) {
      FRaised.push_back(e.Message());
    }
  }
}

std::vector<std::string> NetLobbyFixture::TakeRaised() {
  PumpAll();
  return std::exchange(FRaised, {});
}

std::int32_t NetLobbyFixture::Players() {
  return UnderReadLock([] { return RunningLobby().PlayersCount(); });
}

std::int32_t NetLobbyFixture::FractionOf(std::int32_t AIndex) {
  return UnderReadLock([AIndex] { return RunningLobby().PlayerFraction(AIndex); });
}

std::string NetLobbyFixture::NameOf(std::int32_t AIndex) {
  // The lambda returns a copy, made before the lock is released.
  return UnderReadLock([AIndex] { return RunningLobby().PlayerName(AIndex); });
}
