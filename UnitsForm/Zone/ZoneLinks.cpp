/*
 * Holds one callback for each opener kind and one set of world hooks in function-local statics,
 * built on first use, so callers need no set-up order.
 */
#include "UnitsForm/Zone/ZoneLinks.h"

#include <array>

namespace zonelinks {

std::array<TZoneOpener, kZoneMenuOpenerCount>& Openers() {
  static std::array<TZoneOpener, kZoneMenuOpenerCount> openers;
  return openers;
}

}  // namespace zonelinks

void SetZoneMenuOpener(TZoneMenuOpener AWhich, TZoneOpener AOpen) {
  // The enum value is the index, so kZoneMenuOpenerCount must exceed the highest one.
  zonelinks::Openers()[static_cast<std::size_t>(AWhich)] = std::move(AOpen);
}

const TZoneOpener& ZoneMenuOpener(TZoneMenuOpener AWhich) {
  return zonelinks::Openers()[static_cast<std::size_t>(AWhich)];
}

void ClearZoneMenuOpeners() {
  for (TZoneOpener& opener : zonelinks::Openers()) opener = nullptr;
}

TZoneWorldHooks& ZoneWorldHooks() {
  static TZoneWorldHooks hooks;
  return hooks;
}
