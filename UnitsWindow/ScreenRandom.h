#pragma once
// The random choices the screens make for show (the background picture). Not the game's
// generator: nothing here reaches the game state. Main thread only.

#include <cstdint>

// A number in 0..ACount-1 (ACount > 0).
std::int32_t ScreenRandom(std::int32_t ACount);
// Makes the choices repeatable (tests); until called the generator is seeded at random.
void SetScreenRandomSeed(std::uint32_t ASeed);
