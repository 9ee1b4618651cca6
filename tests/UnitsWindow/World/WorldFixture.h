#pragma once
// The program's screens on the fake platform with a real local game begun on the bundled data,
// as a menu begins one: a TLocalGameLobby of the scenario with the given fractions in its
// slots. The computer fractions do not play (their start of the day does nothing), so the
// game stands still at its first turn while a test looks at the world screen.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/screens/MenuFixture.h"

class TFractionData;
class TLocalGameLobby;

// The program runs in English for the tests' texts.
struct TEnglishCommandLine {
  TEnglishCommandLine();
  ~TEnglishCommandLine();
};

class TWorldTest : private TEnglishCommandLine, public TMenuTest {
 protected:
  explicit TWorldTest(const std::string& AUserSettings = {}) : TMenuTest(AUserSettings) {}
  // Stops a game still running, through the engine holder as leaving it does.
  ~TWorldTest() override;

  // Begins a new game of the campaign "jorv"'s AScenario with one slot per fraction value
  // (-2 the judge) and waits until the world screen is its base frame and has painted and, in a
  // game of one slot, until the first turn has begun and its first day's news is closed. With
  // AComputersPlay the computer fractions take their turns.
  TLocalGameLobby& BeginGame(const std::string& AScenario, const std::vector<std::int32_t>& ASlots,
                             bool AComputersPlay = false);
  // From now on the event windows are dismissed, the questions answered yes, messages and the
  // start-of-turn window closed as they come; the waits of the interface for the turn engine count as progress.
  void DismissWindows();
  // From now on every pass moves the clock on by 10 ms, so the animations the interface waits
  // for end.
  void RunClock();
  // Passes until the active slot may play (its turn started, nothing covers the world screen).
  bool WaitForPlayersTurn();
  // The autosave of a local game in the user folder.
  std::string AutosavePath() const;
  // Leaves the running game and waits for the main menu.
  void StopGame();
  // The active fraction, read under the lobby's read lock.
  TFractionData* Active();
};
