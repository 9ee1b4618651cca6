// A local game as the menus run it: prepared, begun on the task thread, played a little on
// the event thread, saved, closed and loaded again.
#include <gtest/gtest.h>

#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

namespace {

using LocalGameTest = LobbyFixture;

TEST_F(LocalGameTest, ANewSinglePlayerGameBeginsWithItsFirstDay) {
  TLocalGameLobby& lobby = MakeLobby(1, {0});
  EXPECT_EQ(lobby.PlayersCount(), 1);
  EXPECT_EQ(lobby.PlayerName(0), "Player 1");
  BeginNewGame();
  EXPECT_EQ(HistoryClasses(), (std::vector<std::string>{"TNewDayStarted", "TFractionStartDayBase"}));
  EXPECT_EQ(Game().CurrentStep(), 1);
  EXPECT_EQ(Game().CurrentFraction(), 0);
  EXPECT_EQ(lobby.ActivePlayerIndex(), 0);
  EXPECT_EQ(History().FirstDay(), 1);
  EXPECT_TRUE(lobby.IsGameStarted());
  EXPECT_FALSE(TGameEngine::GameLoading());
}

}  // namespace
