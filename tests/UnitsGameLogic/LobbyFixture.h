#pragma once
// A running local game for the turn engine's tests: a copy of a bundled scenario (by default
// "jorv/ferrocove") with its map, texts and engine settings in a temporary data root, user folders
// under a temporary home, the engine holder with the turn engine's history log, the event
// classes registered, and a local lobby installed in the holder. Games begin headless on the
// lobby's task thread while the test pumps the main thread's calls.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/GameData.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "tests/SharedGame/ScenarioFolderFixture.h"
#include "tests/support/ScopedEnv.h"

// The fraction indexes of "jorv/ferrocove".
inline constexpr std::int32_t kWardens = 0, kDrifters = 1, kAshen = 2, kMutants = 3;

class LobbyFixture : public ScenarioFolderTest {
protected:
  LobbyFixture();
  void SetUp() override;
  void TearDown() override;
  // Changes the scenario's copy before it is chosen (scenario constants and the like).
  virtual void PrepareScenario() {}

  // A local lobby of ASlots slots installed in the holder and prepared for a new game, the
  // slots holding AFractions (fraction indexes, -1 none, -2 a spectator).
  TLocalGameLobby& MakeLobby(std::int32_t ASlots, const std::vector<std::int32_t>& AFractions);
  // The same with a lobby the test made (a subclass, say); the holder owns it.
  TLocalGameLobby& InstallLobby(TLocalGameLobby* ALobby, const std::vector<std::int32_t>& AFractions);
  // Unless FComputersPlay, puts the plain start of a turn back over the one the lobby just
  // installed (InstallLobby does it; a test that installs a lobby itself calls it).
  void KeepComputersWaiting();
  // Begins the lobby's game and pumps until it has begun and its first fraction has the turn.
  void BeginNewGame();
  // Pumps the main thread's calls until APredicate holds; false after ATimeout.
  bool PumpUntil(const std::function<bool()>& APredicate,
                 std::chrono::milliseconds ATimeout = std::chrono::seconds(60));
  // Runs the main thread's queued calls; an error one raises fails the test.
  void Pump();
  // Pumps until a queued call raises and returns its error; none after ATimeout.
  std::exception_ptr PumpUntilRaised(std::chrono::milliseconds ATimeout = std::chrono::seconds(60));
  // Pumps until the lobby's queues are empty and idle.
  void Settle();
  // The classes of the history's events, in order.
  std::vector<std::string> HistoryClasses();
  // An engine setting for this test ([Main] "Debug", "GameLogPriority"...).
  void SetSetting(const std::string& ASection, const std::string& AKey, const std::string& AValue);

  // The "main.ini" of the save archive AFile (stored plain), read through a mount of its own.
  static std::string SaveText(const std::string& AFile);

  // AEvent written by the factory in AForm ("binary" or "ini") and read back under the read
  // lock, ABetween run in between.
  std::unique_ptr<TBaseEvent> RoundTrip(const std::string& AForm, TBaseEvent& AEvent,
                                        const std::function<void()>& ABetween = nullptr);

  TLocalGameLobby& Lobby();
  TGameData& Game();
  TGameHistoryLog& History();

  // Whether computer fractions run their AI as their turns start; off, the test ends their
  // turns itself (the turn engine's tests). A subclass may switch it on in its constructor.
  bool FComputersPlay = false;
  // The bundled scenario copied for the test; a subclass may choose another in its constructor.
  std::string FSample = "jorv/ferrocove";

private:
  std::int32_t FFiles = 0;  // ini files written by RoundTrip
  TScopedEnv FHome;
  TScopedEnv FConfig;
};
