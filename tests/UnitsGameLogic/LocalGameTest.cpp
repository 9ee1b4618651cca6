// A local game as the menus run it: prepared, begun on the task thread, played a little on
// the event thread, saved, closed and loaded again; and what happens when beginning fails or
// the game is closed while it begins.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioSettings.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "platform/FakePresenceCore.h"
#include "services/DiscordWrapper.h"
#include "services/DebugUtils.h"
#include "services/Global.h"
#include "core/Streams.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"
#include "tests/UnitsGameLogic/TestEvents.h"

namespace {

class LocalGameTest : public LobbyFixture {
protected:
  void SetUp() override {
    LobbyFixture::SetUp();
    GetEventFactory().RegisterBase<TTestAction>();
    std::filesystem::create_directories(TFU::UserGameDirectory() + "saves");
    TGlobal::SetSimpleMessage([this](const std::string& AText) { Messages.push_back(AText); });
  }

  // True when AEvent was applied.
  bool Apply(std::unique_ptr<TBaseEvent> AEvent) {
    const TSubmitResult result = Lobby().AddAndProcessEvent(std::move(AEvent), true);
    Pump();
    EXPECT_TRUE(result) << "not applied";
    return static_cast<bool>(result);
  }
  // The action applied, as the history keeps it; null when it was not applied.
  TTestAction* Act(std::int32_t AAmount) {
    auto action = GetEventFactory().CreateEvent<TTestAction>();
    action->Amount = AAmount;
    TTestAction* made = action.get();
    return Apply(std::move(action)) ? made : nullptr;
  }
  void StartOf(std::int32_t AFraction) {
    auto start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
    start->SetFraction(Game().GetFractionData(AFraction));
    Apply(std::move(start));
  }
  static std::string SavePath(const std::string& AName) { return "\\:userData\\saves\\" + AName + ".qors"; }

  // The game state as its save blocks write it.
  std::string StateText() {
    const std::string file = "\\:userData\\state-" + std::to_string(++FFiles) + ".ini";
    {
      TIniWriter writer(file);
      TLobbyReadLock lock(Lobby());
      Game().Save(writer);
    }
    SaveCache(file);
    return FM->GetFileStream(file, {})->ReadAll();
  }
  // Stops the game as leaving it does (headless), then loads the save AFile as the saves list
  // does: mounted, its header read, the campaign chosen, a one-slot lobby prepared and begun.
  TGameSaveData StopAndLoad(const std::string& AFile) {
    TGameEngine::StopGame(nullptr);
    Pump();
    EXPECT_EQ(TGameEngine::Lobby(), nullptr);
    EXPECT_EQ(TGameEngine::Game(), nullptr);
    TGameEngine::GenerateCurrentSave(AFile, "");
    TGameSaveData header;
    header.Load(":active:\\main.ini");
    TGameEngine::SetCampaign(header.CampaningName, header.ScenarioName);
    auto* lobby = new TLocalGameLobby(1);
    TGameEngine::SetLobby(TLobbyPtr(lobby));
    KeepComputersWaiting();
    lobby->BeginLobbyInit(&header);
    lobby->BeginGame();
    EXPECT_TRUE(PumpUntil([&] { return !TGameEngine::GameLoading() && !Messages.empty(); }));
    Settle();
    return header;
  }

  std::vector<std::string> Messages;

private:
  std::int32_t FFiles = 0;
};

TEST_F(LocalGameTest, ANewSinglePlayerGameBeginsWithItsFirstDay) {
  TLocalGameLobby& lobby = MakeLobby(1, {0});
  EXPECT_EQ(lobby.PlayersCount(), 1);
  EXPECT_EQ(lobby.PlayerName(0), "Player 1");
  EXPECT_TRUE(lobby.IsSinglePlayer());
  EXPECT_FALSE(lobby.NeedShowStepBegin());
  BeginNewGame();
  EXPECT_EQ(HistoryClasses(), (std::vector<std::string>{"TNewDayStarted", "TFractionStartDayBase"}));
  EXPECT_EQ(Game().CurrentStep(), 1);
  EXPECT_EQ(Game().CurrentFraction(), 0);
  EXPECT_EQ(lobby.ActivePlayerIndex(), 0);
  EXPECT_TRUE(lobby.IsGameStarted());
  EXPECT_TRUE(lobby.IsFirstLoad());
  EXPECT_FALSE(TGameEngine::GameLoading());
  EXPECT_TRUE(Messages.empty()) << "a new game says nothing";
}

TEST_F(LocalGameTest, TheRichPresenceShowsTheScenarioTheKindOfGameAndTheParty) {
  TFakePresence presence;
  TDiscordWrapper wrapper(77, presence.Creator());
  ASSERT_EQ(wrapper.Initialize(), PRESENCE_RESULT_OK);
  const std::string title = TGameEngine::ScenarioSettings()->Title();
  ASSERT_FALSE(title.empty());
  struct TCase {
    std::int32_t Slots;
    std::string State;
    std::int32_t PartySize, PartyMax;
  };
  for (const TCase& c : std::vector<TCase>{{1, "Single player", 0, 0}, {8, "Hot seat", 8, 8}}) {
    SCOPED_TRACE(c.Slots);
    presence.Activities.clear();
    auto* lobby = new TLocalGameLobby(c.Slots, &wrapper);
    TGameEngine::SetLobby(TLobbyPtr(lobby));
    lobby->SetCampaign(FCampaign, FScenarioName);
    Pump();
    ASSERT_EQ(presence.Activities.size(), 1u);
    const TPresenceActivity& activity = presence.Activities.front();
    EXPECT_EQ(activity.ApplicationId, 77);
    EXPECT_EQ(activity.Name.ToString(), "TESSVAR");
    EXPECT_EQ(activity.LargeImage.ToString(), "tvx");
    EXPECT_EQ(activity.State.ToString(), c.State);
    EXPECT_EQ(activity.Details.ToString(), title);
    EXPECT_EQ(activity.StartTime, std::chrono::system_clock::to_time_t(lobby->GameStart()));
    EXPECT_EQ(activity.PartySize, c.PartySize);
    EXPECT_EQ(activity.PartyMax, c.PartyMax);
    // Leaving the campaign publishes nothing.
    lobby->SetCampaign("", "");
    Pump();
    EXPECT_EQ(presence.Activities.size(), 1u);
  }
  // A wrapper that never reached the service is left alone.
  TDiscordWrapper offline(78, presence.Creator());
  presence.Activities.clear();
  auto* lobby = new TLocalGameLobby(1, &offline);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->SetCampaign(FCampaign, FScenarioName);
  Pump();
  EXPECT_TRUE(presence.Activities.empty());
  TGameEngine::SetLobby(nullptr);
}

TEST_F(LocalGameTest, ASavedHotSeatGameLoadsAgainAsItWas) {
  TLocalGameLobby& lobby = MakeLobby(4, {0, 1, 2, -2});
  BeginNewGame();
  Act(1);
  Apply(GetEventFactory().CreateEvent<TNewDayStarted>());
  Act(2);
  StartOf(2);  // the ashen, slot 2, have the turn
  Pump();
  ASSERT_EQ(lobby.ActivePlayerIndex(), 2);
  Apply(GetEventFactory().CreateEvent<TNewDayStarted>());
  StartOf(2);
  Act(3);
  lobby.SetRandomSeed(12345);
  const std::string state = StateText();
  const std::vector<std::string> history = HistoryClasses();
  const std::int64_t lastId = lobby.EventIdGenerator();

  // The autosave runs on the task thread.
  lobby.QueueTask([&] { lobby.DoSave(SavePath("hot")); });
  Settle();
  const std::string text = SaveText(SavePath("hot"));
  for (const char* key : {"PlayersCount=4", "PlayerGroup-1=0", "PlayerGroup-4=-2", "RandomSeed=12345",
                          "ActivePlayerIndex=3", "ActiveFraction=2", "CampaningName=test", "ScenarioName=alpha",
                          "DifficultyLevel=Skilled", "GameEventsCount=6"})
    EXPECT_NE(text.find(std::string(key) + "\r\n"), std::string::npos) << key << " in\n" << text;
  EXPECT_NE(text.find("[GameEvent-5]"), std::string::npos);
  EXPECT_EQ(text.find("[GameEvent-6]"), std::string::npos);

  const TGameSaveData header = StopAndLoad(SavePath("hot"));
  EXPECT_EQ(header.Fractions, (std::vector<std::int32_t>{0, 1, 2, -2}));
  TLocalGameLobby& loaded = Lobby();
  EXPECT_EQ(loaded.PlayersCount(), 4);
  EXPECT_TRUE(loaded.IsHotseat());
  EXPECT_FALSE(loaded.IsNewGame());
  EXPECT_EQ(loaded.PlayerName(3), "Player 4");
  EXPECT_EQ(Messages, std::vector<std::string>{"The game is loaded."});
  EXPECT_EQ(loaded.ActivePlayerIndex(), 2);
  EXPECT_EQ(Game().CurrentFraction(), 2);
  EXPECT_EQ(Game().CurrentStep(), 3);
  EXPECT_EQ(loaded.RandomSeed(), 12345);
  EXPECT_EQ(loaded.EventIdGenerator(), lastId);
  EXPECT_EQ(StateText(), state);
  // The history from yesterday on.
  EXPECT_EQ(HistoryClasses(), std::vector<std::string>(history.end() - 6, history.end()))
      << "no new day is started for a loaded game";
  EXPECT_EQ(History().FirstDay(), 2);
}

TEST_F(LocalGameTest, ASaveOfTheFirstDayHoldsTheWholeHistoryAndASecondSaveReplacesIt) {
  TLocalGameLobby& lobby = MakeLobby(1, {0});
  BeginNewGame();
  for (std::int32_t i = 0; i < 5; ++i) Act(i);
  lobby.DoSave(SavePath("one"));
  std::string text = SaveText(SavePath("one"));
  EXPECT_NE(text.find("GameEventsCount=7\r\n"), std::string::npos);
  EXPECT_NE(text.find("[GameEvent-6]"), std::string::npos);

  // Two days later the same name holds only yesterday and today.
  Apply(GetEventFactory().CreateEvent<TNewDayStarted>());
  Apply(GetEventFactory().CreateEvent<TNewDayStarted>());
  Act(9);
  lobby.DoSave(SavePath("one"));
  text = SaveText(SavePath("one"));
  EXPECT_NE(text.find("GameEventsCount=3\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[GameEvent-3]"), std::string::npos) << "nothing of the first save stays";
}

TEST_F(LocalGameTest, AFailedSaveKeepsThePreviousOneAndReleasesEverything) {
  TLocalGameLobby& lobby = MakeLobby(1, {0});
  BeginNewGame();
  lobby.DoSave(SavePath("kept"));
  const std::string before = SaveText(SavePath("kept"));
  TTestAction* broken = Act(1);
  ASSERT_NE(broken, nullptr);
  broken->FailOnWrite = true;
  EXPECT_THROW(lobby.DoSave(SavePath("kept")), std::runtime_error);
  EXPECT_EQ(SaveText(SavePath("kept")), before);
  EXPECT_FALSE(FM->FileExists(TFU::UserGameDirectory() + ":newSave\\main.ini")) << "the archive was disconnected";
  { TLobbyWriteLock lock(lobby, "After the failed save"); }
  broken->FailOnWrite = false;
  lobby.DoSave(SavePath("kept"));
  EXPECT_NE(SaveText(SavePath("kept")), before);
}

TEST_F(LocalGameTest, ClosingWhileTheGameBeginsStopsAfterTheCurrentStep) {
  TLocalGameLobby& lobby = MakeLobby(1, {0});
  TGlobal::TProc stopProcedure;
  TGlobal::SetStopGameUI([&](TGlobal::TProc AAfterClose) { stopProcedure = std::move(AAfterClose); });
  bool mapPrepared = false;
  TGlobal::SetPrepareInterfaceBeginGame([] { TGameEngine::StopGame(nullptr); });
  TGlobal::SetPrepareInterfaceGlobalMap([&] { mapPrepared = true; });
  lobby.BeginGame();
  ASSERT_TRUE(PumpUntil([] { return !TGameEngine::GameLoading(); }));
  Settle();
  EXPECT_TRUE(TGameEngine::GameClosing());
  EXPECT_FALSE(mapPrepared);
  EXPECT_EQ(History().GetCount(), 0) << "no first day: AfterGameBegin did not run";
  EXPECT_FALSE(lobby.PlayerLocked());
  { TLobbyWriteLock lock(lobby, "The begin let go"); }
  ASSERT_TRUE(stopProcedure);
  stopProcedure();
  EXPECT_FALSE(TGameEngine::GameClosing());
  EXPECT_EQ(TGameEngine::Game(), nullptr);
}

TEST_F(LocalGameTest, AFailureWhileBeginningIsLoggedShownAndClosesTheLobby) {
  TTempDir logDir;
  SetLogger(std::make_shared<TLogger>(logDir / "game.log", 1 << 20));
  struct TCase {
    std::string Message, Logged;
  };
  const std::vector<TCase> cases{
      {"Broken map", "Broken map."}, {"Карта", "Карта."},    {"Done.", "Done."},
      {"Stop!", "Stop!"},            {"Trailing ", "Trailing "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TLocalGameLobby& lobby = MakeLobby(1, {0});
    bool closed = false;
    lobby.SetOnClosingLobby([&](TLobbyBase*) { closed = true; });
    TGlobal::SetPrepareInterfaceGlobalMap([&] { throw EConvertError(c.Message); });
    lobby.BeginGame();
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_FALSE(TGameEngine::GameLoading());
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.Message});
    const std::string log = logDir.ReadFile("game.log");
    EXPECT_NE(log.find("EConvertError.TLobbyBase.ProcessGameBegin: " + c.Logged + "\r\nStack:\r\n"), std::string::npos)
        << log;
    lobby.SetOnClosingLobby(nullptr);
  }
  // The silent abort shows and logs nothing, and closes all the same.
  TLocalGameLobby& lobby = MakeLobby(1, {0});
  bool closed = false;
  lobby.SetOnClosingLobby([&](TLobbyBase*) { closed = true; });
  TGlobal::SetPrepareInterfaceGlobalMap([] { throw EAbort(); });
  lobby.BeginGame();
  ASSERT_TRUE(PumpUntil([&] { return closed; }));
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(logDir.ReadFile("game.log").find("EAbort"), std::string::npos);
  lobby.SetOnClosingLobby(nullptr);
  SetLogger(nullptr);
}

// A lobby set up for a save and then for a new game, as a host's lobby is after Back from the
// save's settings: the new game reads its scenario, not the save, and has the slots set before.
TEST_F(LocalGameTest, ANewGameSetUpAfterASaveReadsItsScenarioWithTheSlotsSetBefore) {
  TLocalGameLobby& lobby = MakeLobby(3, {});
  const auto activeMain = [] { return FM->GetFileStream(":active:\\main.ini", {})->ReadAll(); };
  const std::string scenario = activeMain();
  {
    TMemoryStream data(std::string("[Scenario]\r\nStep=5\r\n"));
    TGameSave::Create(SavePath("one"), "")->SaveMember("main.ini", data);
  }
  TGameEngine::GenerateCurrentSave(SavePath("one"), "");
  TGameSaveData header;
  header.Fractions = {0};
  lobby.BeginLobbyInit(&header);
  ASSERT_EQ(lobby.MaxPlayersCount(), 1);
  ASSERT_NE(activeMain(), scenario);
  lobby.BeginLobbyInit(nullptr);
  EXPECT_EQ(lobby.MaxPlayersCount(), 3);
  EXPECT_EQ(lobby.PlayersCount(), 3);
  EXPECT_EQ(activeMain(), scenario);
}

// The copy's main.ini names a leader the scenario does not have: loading stops half-way, with
// some fractions made and others not.
class HalfLoadedGameTest : public LocalGameTest {
protected:
  void PrepareScenario() override { SetKey(Scenario("main.ini"), "Group-Leaders", "drifters", "ghost"); }
};

TEST_F(HalfLoadedGameTest, ALobbyWhoseGameStoppedLoadingHalfWayGoesAwayCleanly) {
  TLocalGameLobby& lobby = MakeLobby(1, {0});
  bool closed = false;
  lobby.SetOnClosingLobby([&](TLobbyBase*) { closed = true; });
  lobby.BeginGame();
  ASSERT_TRUE(PumpUntil([&] { return closed; }));
  EXPECT_EQ(TakeErrors().size(), 1u);
  ASSERT_NE(TGameEngine::Game(), nullptr) << "the half-made state stays until the game stops";
  lobby.SetOnClosingLobby(nullptr);
  // Leaving the game frees the lobby before the state; it never heard the fractions.
  TGameEngine::StopGame(nullptr);
  Pump();
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  EXPECT_EQ(TGameEngine::Game(), nullptr);
}

TEST_F(LocalGameTest, ALoneSpectatorOnlyOpensTheDay) {
  TLocalGameLobby& lobby = MakeLobby(1, {-2});
  std::int32_t activations = 0;
  TGlobal::SetPlayerActivation([&] { ++activations; });
  lobby.BeginGame();
  ASSERT_TRUE(PumpUntil([] { return !TGameEngine::GameLoading(); }));
  Settle();
  EXPECT_EQ(HistoryClasses(), std::vector<std::string>{"TNewDayStarted"});
  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(lobby.GetActivePlayerIsJudge());
}

// The current fraction's changes reach the main thread as queued calls, so a computer's turn may
// be over, and the player's next one begun, before the main thread hears the computer's start:
// both calls then find the player's turn. It starts once all the same, and the next one again.
TEST_F(LocalGameTest, APlayersTurnStartsOnceWhenTheComputersTurnIsHeardAfterIt) {
  TLocalGameLobby& lobby = MakeLobby(1, {kWardens});
  std::int32_t activations = 0;
  TGlobal::SetPlayerActivation([&] { ++activations; });
  BeginNewGame();
  ASSERT_EQ(activations, 1);
  const auto nightAndMorning = [&] {
    // Applied from another thread while the main thread runs no call.
    std::thread worker([&] {
      for (const std::int32_t fraction : {kDrifters, kAshen, -1, kWardens}) {
        std::unique_ptr<TBaseEvent> event;
        if (fraction < 0) {
          event = GetEventFactory().CreateEvent<TNewDayStarted>();
        } else {
          auto start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
          start->SetFraction(Game().GetFractionData(fraction));
          event = std::move(start);
        }
        EXPECT_TRUE(lobby.AddAndProcessEvent(std::move(event), true));
      }
    });
    worker.join();
    Pump();
  };
  nightAndMorning();
  EXPECT_EQ(activations, 2);
  EXPECT_EQ(Game().CurrentStep(), 2);
  nightAndMorning();
  EXPECT_EQ(activations, 3) << "the next day's turn starts as well";
  EXPECT_EQ(lobby.ActivePlayerIndex(), 0);
  TGlobal::SetPlayerActivation([] {});
}

}  // namespace
