#pragma once
// What the tests of the economy screens share over a single-player game of "vurnbasin" as the
// wardens: the purse, the refusal texts one a line, and the scenario's objects by identifier.

#include <algorithm>
#include <cstdint>
#include <string>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsGameLogic/Lobby.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

class TEconomyScreensTest : public TFractionScreensTest {
protected:
  void SetUp() override { BeginGame("jorv", "vurnbasin", "wardens"); }

  void SetPurse(std::int32_t AMoney, std::int32_t ACommands) {
    Change([&] {
      Player().SetResources(TFractionResources::frMoney, AMoney);
      Player().SetResources(TFractionResources::frCommands, ACommands);
    });
  }
  std::int32_t Resource(TFractionResources AResource) {
    TLobbyReadLock lock(Lobby());
    return Player().GetResources(AResource);
  }
  std::int32_t Stock(const std::string& AGood) {
    TLobbyReadLock lock(Lobby());
    return Player().GetStock(AGood);
  }
  void SetStock(const std::string& AGood, std::int32_t ACount) {
    Change([&] {
      Player().TakeStock(AGood, Player().GetStock(AGood));
      Player().AddStock(AGood, ACount);
    });
  }
  // The player's first zone (its main base).
  TZoneData& OwnZone() { return *Player().Zone(0); }
  // A refusal or message with its reasons one a line, whatever line break it came with.
  static std::string Lines(std::string AText) {
    std::replace(AText.begin(), AText.end(), '\r', '\n');
    return AText;
  }
};
