// The play form of tessvar-sim in this process: games of computer fractions on the bundled
// scenarios, begun and ended with the headless modules as the tool runs them. The same seed
// plays the same game twice in one process; a game stopped at a day and played on is the game
// played straight; a game that stops applying events is given up. Also run under both
// sanitizers, as a short whole game.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/GameStream.h"
#include "core/Hashes.h"
#include "core/Sanitizers.h"
#include "core/Threads.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tools/sim/GamePlay.h"
#include "tools/sim/SimFiles.h"
#include "tools/sim/SimOptions.h"

namespace {

class GamePlayTest : public testing::Test {
protected:
  GamePlayTest() : FHome("HOME", FTemp / "home"), FConfig("XDG_CONFIG_HOME", std::nullopt) {}

  TSimOptions Options(const std::string& AScenario, std::int32_t ASeed) const {
    TSimOptions options;
    options.DataFolder = (SourceDir() / "data").string();
    options.Campaign = "jorv";
    options.Scenario = AScenario;
    options.Seed = ASeed;
    return options;
  }

  // Runs ABody with the game of AOptions between the headless modules' initialisation and
  // finalisation, as the tool does; the days that end go to ADays.
  void Run(const TSimOptions& AOptions, const std::function<void(TSimGame&)>& ABody,
           std::vector<std::int32_t>* ADays = nullptr) {
    std::exception_ptr error;
    const int code = RunModules(HeadlessProgramModules(), [&] {
      TProgramFiles files(AOptions.DataFolder, FTemp / ("user-" + std::to_string(++FGames)));
      TSimGame game(AOptions);
      FOnDay = [ADays](const TSimDay& ADay) {
        if (ADays) ADays->push_back(ADay.Day);
      };
      ABody(game);
      return 0;
    }, error);
    if (error) ADD_FAILURE() << DescribeException(error).Message;
    EXPECT_EQ(code, 0);
  }
  // The digest of the game of AOptions after APlay.
  std::string Digest(const TSimOptions& AOptions, const std::function<void(TSimGame&)>& APlay,
                     std::vector<std::int32_t>* ADays = nullptr) {
    std::string digest;
    Run(AOptions, [&](TSimGame& AGame) {
      APlay(AGame);
      digest = AGame.Digest();
    }, ADays);
    return digest;
  }
  // Plays until the end of day ADay.
  std::function<void(TSimGame&)> Until(std::int32_t ADay) {
    return [this, ADay](TSimGame& AGame) { EXPECT_EQ(AGame.Play(ADay, FOnDay), TSimStop::ssDay); };
  }

  TTempDir FTemp;
  std::function<void(const TSimDay&)> FOnDay;

private:
  TScopedEnv FHome;
  TScopedEnv FConfig;
  std::int32_t FGames = 0;
};

TEST_F(GamePlayTest, TheSameSeedPlaysTheSameGameTwiceInOneProcessAndAnotherSeedAnother) {
  std::vector<std::int32_t> days;
  const std::string first = Digest(Options("vurnbasin", 11), Until(4), &days);
  EXPECT_EQ(days, (std::vector<std::int32_t>{1, 2, 3, 4}));
  ASSERT_EQ(first.size(), 40u);
  EXPECT_EQ(Digest(Options("vurnbasin", 11), Until(4)), first);
  EXPECT_NE(Digest(Options("vurnbasin", 12), Until(4)), first);
}

TEST_F(GamePlayTest, AGameStoppedAtADayAndPlayedOnIsTheGamePlayedStraight) {
  const std::string straight = Digest(Options("ferrocove", 5), Until(6));
  std::vector<std::int32_t> days;
  const std::string stopped = Digest(Options("ferrocove", 5), [this](TSimGame& AGame) {
    EXPECT_EQ(AGame.Play(2, FOnDay), TSimStop::ssDay);
    EXPECT_EQ(AGame.LastDay(), 2);
    EXPECT_EQ(AGame.Play(6, FOnDay), TSimStop::ssDay);
  }, &days);
  EXPECT_EQ(days, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6})) << "each day ends once";
  EXPECT_EQ(stopped, straight);
}

// The "main.ini" of a save made now, without the moment it was made.
std::string StateNow(TSimGame& AGame) {
  AGame.Lobby().DoSave("\\:userData\\saves\\now.qors");
  std::string text = SaveMainIni("\\:userData\\saves\\now.qors");
  const std::size_t at = text.find("\r\nSaveDate=");
  if (at != std::string::npos) text.erase(at, text.find("\r\n", at + 2) - at);
  return text;
}

// The digest is that of the final state followed by the whole history as an ini writer writes
// it into a file (each event a block of its own), though the history is never written whole.
TEST_F(GamePlayTest, TheDigestIsOfTheFinalStateAndOfTheHistoryAsItsFileWouldHoldIt) {
  Run(Options("ferrocove", 8), [&](TSimGame& AGame) {
    ASSERT_EQ(AGame.Play(3, FOnDay), TSimStop::ssDay);
    std::string text = StateNow(AGame);
    {
      TLobbyReadLock lock(AGame.Lobby());
      TGameHistoryLog& history = *TGameEngine::Events();
      ASSERT_GT(history.GetCount(), 0);
      text += IniText("\\:userData\\history.ini", [&history](TGameStream& AWriter) {
        for (std::int32_t i = 0; i < history.GetCount(); ++i) {
          TStreamBlock block(AWriter, "Event-" + std::to_string(i));
          GetEventFactory().WriteEvent(AWriter, *history.GetEvent(i));
        }
      });
    }
    EXPECT_EQ(AGame.Digest(), DigestToHex(SHA1(text)));
  });
}

TEST_F(GamePlayTest, AGameSavedInTheMiddleOfAComputersTurnPlaysThatTurnAgainTheSameWayEveryTime) {
  std::string straight;
  Run(Options("vurnbasin", 9), [&](TSimGame& AGame) {
    ASSERT_EQ(AGame.Play(2, FOnDay), TSimStop::ssDay);
    // One task opens day 3, starts the first fraction's turn and saves, as the saves screen
    // could in the middle of a turn; the computer's turn is queued behind it.
    TLobbyBase& lobby = AGame.Lobby();
    TEvent saved;
    lobby.QueueTask([&lobby, &saved] {
      lobby.AddAndProcessEvent(GetEventFactory().CreateEvent<TNewDayStarted>(), true);
      auto start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
      {
        TLobbyReadLock lock(lobby);
        start->SetFraction(TGameEngine::RunningGame().GetFractionData(0));
      }
      lobby.AddAndProcessEvent(std::move(start), true);
      lobby.DoSave("\\:userData\\saves\\middle.qors");
      saved.SetEvent();
    });
    TThread::WaitPumping(saved);
    while (AGame.LastDay() < 3) TThread::CheckSynchronize(10);
    ASSERT_EQ(AGame.Play(3, FOnDay), TSimStop::ssDay);
    straight = StateNow(AGame);
  });
  TSimOptions loaded = Options("vurnbasin", 0);
  loaded.Load = FTemp / "user-1/saves/middle.qors";
  loaded.Campaign = loaded.Scenario = "";
  loaded.Days = 3;
  // The computers' knowledge is not saved: the loaded turn is played again from its start with
  // fresh knowledge, so the day may end otherwise than the one that went on, but always alike.
  std::vector<std::string> states;
  for (int run = 0; run < 2; ++run) {
    std::vector<std::int32_t> days;
    Run(loaded, [&](TSimGame& AGame) {
      ASSERT_EQ(AGame.Play(3, FOnDay), TSimStop::ssDay);
      states.push_back(StateNow(AGame));
    }, &days);
    EXPECT_EQ(days, (std::vector<std::int32_t>{3}));
  }
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0], states[1]);
  const auto stepOf = [](const std::string& AState) {
    const std::size_t at = AState.find("\r\nStep=");
    return at == std::string::npos ? std::string() : AState.substr(at, AState.find("\r\n", at + 2) - at);
  };
  EXPECT_FALSE(stepOf(straight).empty());
  EXPECT_EQ(stepOf(states[0]), stepOf(straight)) << "the loaded game ended the same day";
}

// Fractions walk their owned zones in desertion, psy draws, searches, starvation and the main
// base's tie, and story flags are listed in the order set: a load must rebuild both as the game
// that went on had them. Each case differed before that was so.
TEST_F(GamePlayTest, AGameSavedAtTheEndOfADayLoadedAndPlayedOnEndsAsTheGamePlayedStraight) {
  struct TCase {
    const char* Scenario;
    std::int32_t Seed, SavedAt, Days;
  };
  std::vector<TCase> cases = {{"vurnbasin", 1, 2, 4}, {"vurnbasin", 3, 3, 6}, {"ferrocove", 3, 1, 4}, {"ferrocove", 5, 4, 6}};
  // And a sweep of seeds saved on spread days, played on long enough for desertion and hunger.
  // Its worth is the states it compares, which the release build compares alike: a sanitized
  // build, which plays the same code many times slower, checks the four cases above.
  if (!(TV_ADDRESS_SANITIZER || TV_THREAD_SANITIZER))
    for (const char* scenario : {"vurnbasin", "ferrocove"})
      for (std::int32_t seed = 11; seed <= 16; ++seed) cases.push_back({scenario, seed, 1 + seed * 5 % 9, 12});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Scenario) + " seed " + std::to_string(c.Seed) + " saved at " +
                 std::to_string(c.SavedAt));
    std::string straight, saved, loaded;
    Run(Options(c.Scenario, c.Seed), [&](TSimGame& AGame) {
      ASSERT_EQ(AGame.Play(c.Days, FOnDay), TSimStop::ssDay);
      straight = StateNow(AGame);
    });
    TSimOptions first = Options(c.Scenario, c.Seed);
    first.SaveAt = c.SavedAt;
    Run(first, [&](TSimGame& AGame) {
      ASSERT_EQ(AGame.Play(c.SavedAt, FOnDay, [&](const std::string& APath) { saved = APath; }), TSimStop::ssDay);
    });
    ASSERT_FALSE(saved.empty());
    TSimOptions next = Options("", 0);
    next.Campaign = "";
    next.Load = saved;
    next.Days = c.Days;
    Run(next, [&](TSimGame& AGame) {
      ASSERT_EQ(AGame.Play(c.Days, FOnDay), TSimStop::ssDay);
      loaded = StateNow(AGame);
    });
    EXPECT_FALSE(straight.empty());
    EXPECT_EQ(loaded, straight);
  }
}

TEST_F(GamePlayTest, AGameThatEndedPlaysNoFurther) {
  Run(Options("ferrocove", 5), [this](TSimGame& AGame) {
    ASSERT_EQ(AGame.Play(40, FOnDay), TSimStop::ssGameEnd);
    EXPECT_EQ(AGame.LastDay(), 29);
    EXPECT_EQ(AGame.EndText(), "the game ended on day 30: defeat by the day limit");
    EXPECT_EQ(AGame.Play(50, FOnDay), TSimStop::ssGameEnd);
    EXPECT_EQ(AGame.LastDay(), 29);
  });
}

TEST_F(GamePlayTest, TheWatchdogGivesUpOnAGameThatAppliesNoEventAndSaysWhereItStood) {
  Run(Options("ferrocove", 5), [this](TSimGame& AGame) {
    ASSERT_EQ(AGame.Play(1, FOnDay), TSimStop::ssDay);
    // A reader that never lets go: the next day's first event waits for the write lock.
    TEvent holding, release;
    std::thread reader([&] {
      TLobbyReadLock lock(AGame.Lobby());
      holding.SetEvent();
      release.WaitFor();
    });
    ASSERT_EQ(holding.WaitFor(), TWaitResult::wrSignaled);
    try {
      AGame.Play(3, FOnDay, nullptr, nullptr, 1);
      ADD_FAILURE() << "the watchdog did not give up";
    } catch (const ESimFailed& e) {
      EXPECT_TRUE(e.Message().starts_with("gave up: no event was applied for 1 s; the game stood in day 2 "
                                          "(the last day ended: 1) after event "))
          << e.Message();
    }
    // Once the reader lets go the game goes on, and closing it ends its work cleanly.
    release.SetEvent();
    reader.join();
  });
}

}  // namespace
