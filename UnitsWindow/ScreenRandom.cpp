#include "UnitsWindow/ScreenRandom.h"

#include <random>

#include "core/SysUtils.h"

namespace {

std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

std::int32_t ScreenRandom(std::int32_t ACount) {
  TV_ASSERT(ACount > 0, "A random choice among nothing");
  // Plain modulo of one draw: the same on every standard library for a given seed.
  return static_cast<std::int32_t>(Generator()() % static_cast<std::uint32_t>(ACount));
}

void SetScreenRandomSeed(std::uint32_t ASeed) { Generator().seed(ASeed); }
