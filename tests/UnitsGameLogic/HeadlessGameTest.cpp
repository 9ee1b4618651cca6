// A whole game of the bundled "vurnbasin" without a screen: the logic's own module
// initialisations register what it needs, and every fraction ends its turn at once through
// the end-of-turn step, day after day, until the game ends or the last day to play has begun.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/Achievements.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/Sanitizers.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

namespace {

// The days to play: 60, and 15 in a sanitized build, whose game runs many times slower;
// TV_HEADLESS_DAYS sets another number.
std::int32_t DaysToPlay() {
  if (const char* days = std::getenv("TV_HEADLESS_DAYS")) return std::atoi(days);
#if TV_ADDRESS_SANITIZER || TV_THREAD_SANITIZER
  return 15;
#else
  return 60;
#endif
}

class HeadlessGameTest : public LobbyFixture {
protected:
  HeadlessGameTest() { FSample = "jorv/vurnbasin"; }
  void SetUp() override {
    LobbyFixture::SetUp();
    // As the module list does it (the event bases' module has run in the fixture); nothing is
    // registered by hand.
    UserActionEventsInitialize();
    AchievementsInitialize();
    EndRoundInitialize();
  }
  void TearDown() override {
    LobbyFixture::TearDown();
    SetEndRoundHooks({});
  }

  std::int32_t Day() {
    TLobbyReadLock lock(Lobby());
    return Game().CurrentStep();
  }
  // The day of the game state in the autosave.
  static std::int32_t AutosaveDay() {
    const std::string text = SaveText("\\:userData\\saves\\autosave.qors");
    const std::size_t at = text.find("\r\nStep=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 7);
  }
};

TEST_F(HeadlessGameTest, EveryFractionEndingItsTurnAtOncePlaysTheGameToItsEndOrItsLastDay) {
  const std::int32_t days = DaysToPlay();
  ASSERT_GT(days, 1);
  MakeLobby(1, {0});
  BeginNewGame();
  ASSERT_EQ(Day(), 1);
  std::int32_t turns = 0;
  for (std::int32_t day = 1; !Lobby().GameEnd() && day < days;) {
    Lobby().QueueTask([] { EndTurn(RunningLobby()); });
    Settle();
    ASSERT_LT(++turns, days * 20) << "the days do not go on";
    const std::int32_t now = Day();
    if (now == day) continue;
    ASSERT_EQ(now, day + 1);
    // The last turn of a day saved that day.
    EXPECT_EQ(AutosaveDay(), day);
    day = now;
  }
  const std::optional<TGameEndResult> end = Lobby().GameEnd();
  if (end) {
    SCOPED_TRACE("the game ended on day " + std::to_string(Day()));
    const std::int32_t count = History().GetCount();
    Lobby().QueueTask([] { EndTurn(RunningLobby()); });
    Settle();
    EXPECT_EQ(History().GetCount(), count) << "nobody plays after the end";
  } else {
    EXPECT_EQ(Day(), days);
  }
  // The first day's achievement was earned at the end of the first round, once.
  EXPECT_TRUE(GetStatusAchivBool("vurn_first_day"));
  std::int32_t earned = 0;
  for (std::int32_t i = 0; i < History().GetCount(); ++i)
    if (const auto* achievement = dynamic_cast<TAchivementEventBase*>(History().GetEvent(i)))
      earned += achievement->LogMessage() == "Day 1. Achievement earned: First day";
  EXPECT_EQ(earned, 1);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  // Closing ends the game's work cleanly.
  Lobby().Close();
  Settle();
  std::printf("[ info ] %d turns; %s on day %d\n", turns, end ? "the game ended" : "still going", Day());
}

}  // namespace
