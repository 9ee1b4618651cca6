/*
 * Implements the enumeration lookup and per-rank arithmetic that the header declares; the lookup
 * works on a plain span and an integer ordinal, and the header's TryEnumByName template adds the
 * cast back to the enumeration.
 */
#include "SharedGame/GameConstants.h"

#include "core/Checked.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

void RaiseEnumRange(std::string_view ATypeName, std::int64_t AOrdinal) {
  throw ERangeError(Format("%s: %d is out of range", std::string(ATypeName), AOrdinal));
}

bool FindEnumName(std::span<const std::string_view> ANames, std::string_view AName, std::int32_t& AOrdinal) {
  for (std::size_t i = 0; i < ANames.size(); ++i)
    if (!ANames[i].empty() && SameText(ANames[i], AName)) {
      // Written on a match alone, so a failed search leaves the caller's value as it was.
      AOrdinal = static_cast<std::int32_t>(i);
      return true;
    }
  return false;
}

TRecruits IncreaseRecruits(const TRecruits& A, const TRecruits& B) {
  TRecruits result{};
  for (TTypeRecruit rank : EnumValues<TTypeRecruit>()) result[rank] = CheckedAdd(A[rank], B[rank]);
  return result;
}

TRecruits DecreaseRecruits(const TRecruits& A, const TRecruits& B) {
  TRecruits result{};
  for (TTypeRecruit rank : EnumValues<TTypeRecruit>()) result[rank] = CheckedSub(A[rank], B[rank]);
  return result;
}

bool RecruitsIsZero(const TRecruits& A) {
  for (std::int32_t count : A)
    if (count != 0) return false;
  return true;
}

TDifficulty ConvertDifficulty(std::string_view AValue, TDifficulty ADefault) {
  // TryEnumByName leaves result untouched when no name matches, which is how ADefault survives.
  TDifficulty result = ADefault;
  TryEnumByName(DifficultyLevels, AValue, result);
  return result;
}
