#include "SharedGame/ScenarioTypes.h"

#include "core/GameStream.h"

namespace {
std::string Key(std::string_view APrefix, std::string_view AName) {
  std::string key(APrefix);
  key += AName;
  return key;
}
}  // namespace

TFractionDiplomacyStatus::TFractionDiplomacyStatus(TGameStream& AStream, std::string_view APrefix) {
  OtherFraction = AStream.ReadInt(Key(APrefix, "-DipOtherFrac"));
  Status = EnumFromOrdinal<TDiplomacyStatus>(AStream.ReadInt64(Key(APrefix, "-DipStatus")));
}

void TFractionDiplomacyStatus::Save(TGameStream& AStream, std::string_view APrefix) const {
  AStream.WriteValue(Key(APrefix, "-DipOtherFrac"), std::int64_t{OtherFraction});
  AStream.WriteValue(Key(APrefix, "-DipStatus"), std::int64_t{Ord(Status)});
}
