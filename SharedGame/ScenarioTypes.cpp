/*
 * Writes and restores a diplomatic status towards one other fraction under two keys with a common
 * prefix. Keys builds them for both directions, so reading and writing cannot drift apart.
 */
#include "SharedGame/ScenarioTypes.h"

#include "core/GameStream.h"

namespace {
std::string Key(std::string_view APrefix, std::string_view AName) {
  std::string key(APrefix);
  key += AName;
  return key;
}
}  // namespace

std::array<std::string, 2> TFractionDiplomacyStatus::Keys(std::string_view APrefix) {
  return {Key(APrefix, "-DipOtherFrac"), Key(APrefix, "-DipStatus")};
}

TFractionDiplomacyStatus::TFractionDiplomacyStatus(TGameStream& AStream, std::string_view APrefix) {
  const auto keys = Keys(APrefix);
  OtherFraction = AStream.ReadInt(keys[0]);
  Status = EnumFromOrdinal<TDiplomacyStatus>(AStream.ReadInt64(keys[1]));
}

void TFractionDiplomacyStatus::Save(TGameStream& AStream, std::string_view APrefix) const {
  const auto keys = Keys(APrefix);
  AStream.WriteValue(keys[0], std::int64_t{OtherFraction});
  // Stored as an ordinal, so reordering TDiplomacyStatus would change what existing saves mean.
  AStream.WriteValue(keys[1], std::int64_t{Ord(Status)});
}
