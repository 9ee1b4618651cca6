#pragma once
// The program's screens over a single-player game of vurnbasin in which the player holds the
// wardens (zones 1, 2 and 9, the main base in 1; zone 10 next to 2 belongs to the mutants, at
// war with them), with helpers that open a modal zone screen and look into it, and read the
// game as the screens do.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/ScreenFrame.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

class TZoneScreensTest : public TFractionScreensTest {
protected:
  void SetUp() override { BeginGame("jorv", "vurnbasin", "wardens"); }

  TZoneData& Zone(std::int32_t AIndex) { return *Game().GetZoneData(AIndex); }
  // AOpen shows AFrame modally; AInspect runs once it is the current dialog and must close it.
  void Inside(const TControl* AFrame, const std::function<void()>& AOpen, std::function<void()> AInspect) {
    auto seen = std::make_shared<bool>(false);
    WhenShown(AFrame, [seen, inspect = std::move(AInspect)] {
      *seen = true;
      inspect();
    });
    AOpen();
    EXPECT_TRUE(*seen) << "the screen was never shown";
  }
  // The processed events of the history, the newest last.
  std::int32_t HistoryCount() { return TGameEngine::Events()->Count(); }
  TBaseEvent* HistoryEvent(std::int32_t AIndex) { return TGameEngine::Events()->GetEvent(AIndex); }
  // The player's amount of a resource, read under the lobby's lock.
  std::int32_t Resource(TFractionResources AResource) {
    TLobbyReadLock lock(Lobby());
    return Player().GetResources(AResource);
  }
  void SetResource(TFractionResources AResource, std::int32_t AValue) {
    Change([&] { Player().SetResources(AResource, AValue); });
  }
  static std::int32_t Value(const TCGLabel* ALabel) { return TCGLabelHelper::GetValue(*ALabel); }
};
