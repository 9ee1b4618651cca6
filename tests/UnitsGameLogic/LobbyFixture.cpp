/*
 * Sets up a lobby with a running game for tests and drives it from the test's thread, which plays
 * the main thread. SetUp builds the scenario, user files and engine, MakeLobby or InstallLobby
 * puts a lobby in, and BeginNewGame starts the game and waits for its first turn. Work that the
 * lobby queues for the main thread runs only while a test pumps, so code that waits must pump as
 * well; Settle does this until the queues are empty. TearDown removes the lobby before the engine
 * under it.
 */
#include "tests/UnitsGameLogic/LobbyFixture.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "UnitsGameLogic/TurnEngine.h"
#include "services/Global.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/Threads.h"

// HOME points into the test's own folder and XDG_CONFIG_HOME is unset, so settings looked up
// through either do not come from the user's real folders.
LobbyFixture::LobbyFixture() : FHome("HOME", FDir / "home"), FConfig("XDG_CONFIG_HOME", std::nullopt) {}

void LobbyFixture::SetUp() {
  ScenarioFolderTest::SetUp();
  // FSample is read here, so a derived fixture has to choose its sample before SetUp, as in its
  // constructor.
  UseSample(FSample);
  std::filesystem::copy_file(SourceDir() / "data" / "engine_settings.ini", DataRoot() / "engine_settings.ini");
  PrepareScenario();
  Manager();
  TFU::InitUserFiles();
  InstallTurnEngine();
  TGameEngine::ClassCreate();
  GameEventsInitialize();
  TGameEngine::SetCampaign(FCampaign, FScenarioName);
}

void LobbyFixture::TearDown() {
  TGameEngine::SetLobby(nullptr);
  // Calls the departing lobby left for the main thread run now, while the engine they may use
  // still exists.
  Pump();
  TGameEngine::SetCampaign("", "");
  TGameEngine::ClassDestroy();
  GameEventsFinalize();
  TFU::Clear();
  // Both timeouts are static and outlive the test; a test that shortened one would otherwise
  // change the next.
  TGameHistoryLog::SetLockTimeout(5000);
  TLobbyBase::SetLockTimeout(360000);
  ScenarioFolderTest::TearDown();
}

TLocalGameLobby& LobbyFixture::MakeLobby(std::int32_t ASlots, const std::vector<std::int32_t>& AFractions) {
  return InstallLobby(new TLocalGameLobby(ASlots), AFractions);
}

TLocalGameLobby& LobbyFixture::InstallLobby(TLocalGameLobby* ALobby, const std::vector<std::int32_t>& AFractions) {
  // A lobby that goes clears the campaign choice: the new one chooses again.
  TGameEngine::SetLobby(TLobbyPtr(ALobby));
  KeepComputersWaiting();
  ALobby->SetCampaign(FCampaign, FScenarioName);
  ALobby->BeginLobbyInit(nullptr);
  // The position in AFractions is the slot: {0, 1} gives slot 0 fraction 0 and slot 1 fraction 1.
  // Slots beyond the list are left as they are.
  for (std::size_t i = 0; i < AFractions.size(); ++i)
    ALobby->SetPlayerFraction(static_cast<std::int32_t>(i), AFractions[i]);
  return *ALobby;
}

void LobbyFixture::KeepComputersWaiting() {
  // The plain start of a turn runs no AI: the test ends the computers' turns itself.
  if (!FComputersPlay) GetEventFactory().OverrideEvent<TFractionStartDayBase, TFractionStartDayBase>();
}

void LobbyFixture::BeginNewGame() {
  Lobby().BeginGame();
  // Readers of the game take the read lock, as the screens do.
  ASSERT_TRUE(PumpUntil([this] {
    // While the game loads, the predicate returns before it asks for the lock, so the main thread
    // goes on pumping instead of waiting.
    if (TGameEngine::GameLoading()) return false;
    TLobbyReadLock lock(Lobby());
    return TGameEngine::Game() && Game().CurrentFraction() >= 0;
  })) << "the game did not begin";
  Settle();
}

// Runs what is queued for the main thread and returns without waiting once nothing is left. An
// exception becomes a test failure and the loop goes on, so the calls behind it still run.
void LobbyFixture::Pump() {
  while (true) {
    try {
      if (!TThread::CheckSynchronize(0)) return;
    } catch (const Exception& e) {
      ADD_FAILURE() << "raised on the main thread: " << e.Message() << " / "
                    << DescribeException(e.InnerException()).Message;
    }
  }
}

// The condition is checked before the deadline, so one that already holds succeeds even with no
// time left. Running out of time only returns false; the caller decides whether that is a failure.
bool LobbyFixture::PumpUntil(const std::function<bool()>& APredicate, std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    try {
      TThread::CheckSynchronize(5);
    } catch (const Exception& e) {
      ADD_FAILURE() << "raised on the main thread: " << e.Message() << " / "
                    << DescribeException(e.InnerException()).Message;
    }
  }
  return true;
}

// For tests that expect an exception on the main thread: the first one ends the wait and is
// returned rather than recorded as a failure. Null means none came in time.
std::exception_ptr LobbyFixture::PumpUntilRaised(std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      TThread::CheckSynchronize(5);
    } catch (...) {
      return std::current_exception();
    }
  }
  return nullptr;
}

void LobbyFixture::Settle() {
  // A helper waits for the queues (neither worker nor the main thread may), the test pumps
  // meanwhile; a task may queue events and an event tasks, so both are waited for twice. An
  // autosave's archive is written meanwhile: the lobby is idle once it is.
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    for (int round = 0; round < 2; ++round) {
      Lobby().Tasks().WaitIsEmpty();
      Lobby().WaitEventsQueueIsEmpty();
    }
    Lobby().AwaitSaves();
    done = true;
  });
  const bool settled = PumpUntil([&] { return done.load(); });
  // Joined before the assertion, which may leave the function: destroying a thread that is still
  // joinable ends the program.
  waiter.join();
  Pump();
  ASSERT_TRUE(settled) << "the lobby's queues did not empty";
}

// Any form other than "binary" goes through an ini file. ABetween runs after the writing and
// before the read lock is taken, so it can change the game without this thread holding that lock.
std::unique_ptr<TBaseEvent> LobbyFixture::RoundTrip(const std::string& AForm, TBaseEvent& AEvent,
                                                    const std::function<void()>& ABetween) {
  if (AForm == "binary") {
    TMemoryResourceWriter writer;
    GetEventFactory().WriteEvent(writer, AEvent);
    TMemoryStream& bytes = writer.GetMemory();
    if (ABetween) ABetween();
    TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
    TLobbyReadLock lock(Lobby());
    return GetEventFactory().ReadEvent(reader);
  }
  const std::string file = "\\:userData\\event-" + std::to_string(++FFiles) + ".ini";
  {
    TIniWriter writer(file);
    writer.BeginBlock("GameEvent-0");
    GetEventFactory().WriteEvent(writer, AEvent);
    writer.EndBlock();
  }
  if (ABetween) ABetween();
  TIniReader reader(file);
  reader.BeginBlock("GameEvent-0");
  TLobbyReadLock lock(Lobby());
  return GetEventFactory().ReadEvent(reader);
}

std::string LobbyFixture::SaveText(const std::string& AFile) {
  const std::shared_ptr<TGameSave> save = TGameSave::Create(AFile, "");
  FM->ConnectAddOnAs(save, "\\:peek");
  const std::string text = FM->GetFileStream("\\:peek\\main.ini", {})->ReadAll();
  // Frees the mount name, so the next call can connect another save under it.
  FM->DisconnectAddOn(save, "\\:peek");
  return text;
}

std::vector<std::string> LobbyFixture::HistoryClasses() {
  std::vector<std::string> classes;
  for (std::int32_t i = 0; i < History().GetCount(); ++i) classes.emplace_back(History().GetEvent(i)->ClassName());
  return classes;
}

void LobbyFixture::SetSetting(const std::string& ASection, const std::string& AKey, const std::string& AValue) {
  TEngineSettings::WriteEngineSettings(ASection, AKey, AValue);
}

// The cast relies on InstallLobby, which takes no other kind of lobby; one installed past it must
// be a TLocalGameLobby too.
TLocalGameLobby& LobbyFixture::Lobby() { return static_cast<TLocalGameLobby&>(RunningLobby()); }

TGameData& LobbyFixture::Game() { return TGameEngine::RunningGame(); }

TGameHistoryLog& LobbyFixture::History() { return *TGameEngine::Events(); }
