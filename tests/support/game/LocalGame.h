#pragma once
// A new local game of the bundled data begun as the scenario settings screen begins one: a
// TLocalGameLobby of the campaign's scenario, one slot per fraction value (-2 the judge),
// handed to the engine holder. Main thread.

#include <cstdint>
#include <string>
#include <vector>

class TLocalGameLobby;

// The seed of every game begun here: each run of a test plays the same game, so an outcome (a
// fraction lost, an event fired) is seen on every run or on none.
inline constexpr std::int32_t kLocalGameSeed = 20251214;

// Begins the game and returns its lobby (the engine holder owns it). With AComputersWait the
// computer fractions do not play (their start of the day does nothing), so the game stands
// still at its first turn.
TLocalGameLobby& BeginLocalGame(const std::string& ACampaign, const std::string& AScenario,
                                const std::vector<std::int32_t>& ASlots, bool AComputersWait);

// A single-player game in which the player holds the scenario's player group AFraction (by its
// place among the groups the settings screen offers); the fraction index, or -1 (and nothing
// begun) when the scenario has no such group.
std::int32_t BeginSinglePlayerGame(const std::string& ACampaign, const std::string& AScenario,
                                   const std::string& AFraction);
