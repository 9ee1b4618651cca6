#pragma once
// How the zone screens meet the screens around them: the zone menu's buttons open screens of
// the fraction's economy, which install an opener each; and the world screen's map selection,
// notification centre and two-fraction message, which the world screen's turn flow offers
// through hooks. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

class TFractionData;
enum class TGlobalMapViewMode : std::uint8_t;

// The zone menu's buttons that other screens serve.
enum class TZoneMenuOpener : std::uint8_t {
  zmoDiplomacy,     // the diplomacy screen with the zone's owner
  zmoSelectTrader,  // the choice of a trader, in an own zone
  zmoOtherTrader,   // the trader group "OtherGroup", in another fraction's zone
  zmoBuildings,     // the buildings of the zone
  zmoBuyUnits       // hiring and disbanding in the zone
};
constexpr std::size_t kZoneMenuOpenerCount = 5;

// Opens a screen for zone AZone (1-based) over the zone menu.
using TZoneOpener = std::function<void(std::int32_t AZone)>;

// Installs (or, with an empty one, removes) the opener AWhich; a button without its opener is
// shown greyed and does nothing. Screens install theirs when they are made, whatever the order.
void SetZoneMenuOpener(TZoneMenuOpener AWhich, TZoneOpener AOpen);
const TZoneOpener& ZoneMenuOpener(TZoneMenuOpener AWhich);
// Removes every opener (the zone menu goes).
void ClearZoneMenuOpeners();

// What the zone screens ask of the world screen's turn flow and map input. Each hook is empty
// until the world screen's part that serves it is installed; an empty hook does nothing.
struct TZoneWorldHooks {
  // Enters the selection of a move's (vmMoveSelect) or an attack's (vmAttackSelect) target on
  // the map, whose paths EnabledMoves holds.
  std::function<void(TGlobalMapViewMode AMode)> SetGBModeView;
  // The notification centre's count of events that wait to be shown.
  std::function<void()> IncrementEventNotifyCount;
  std::function<void()> DecrementEventNotifyCount;
  // The two-fraction message window: AFrom to ATo, the kind of message, its target and its
  // text; returns once it has been closed.
  std::function<void(const TFractionData& AFrom, const TFractionData& ATo, const std::string& AType,
                     const std::string& ATarget, const std::string& AMessage)>
      ShowTwoFractionMessage;
};
TZoneWorldHooks& ZoneWorldHooks();
