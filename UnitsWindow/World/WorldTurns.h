#pragma once
// The rules of the turn flow that need no screen: the countdown's text and the food a fraction
// needs to end its turn without the question.

#include <cstdint>
#include <span>
#include <string>

#include "SharedGame/GameConstants.h"

// "H:MM:SS" of ASeconds.
std::string CountdownText(std::int32_t ASeconds);
// The troops of AZones weighted by rank: novices 1, skilled 2, veterans 3, masters 4.
// EIntOverflow when the sum leaves 32 bits.
std::int32_t FoodNeed(std::span<const TRecruits> AZones);
