#pragma once
// Enumerations that belong to the scenario objects, the text-key tables the fractions and
// the set-up options build their language keys from, and the diplomatic-status record.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "SharedGame/GameConstants.h"

class TGameStream;

// Outcome of a game for one fraction.
enum class TGameEndStatus : std::uint8_t { gesVictory, gesLose };
TV_ENUM_INFO(TGameEndStatus, 2);

// What a building does besides its bonuses: nothing, counts as a workshop, produces a good.
enum class TBuildBonus : std::uint8_t { bbNone, bbWorkShop, bbProduction };
TV_ENUM_INFO(TBuildBonus, 3);

// Where a zone lies relative to its owner's main territory.
enum class TZonePosition : std::uint8_t { zpMain, zpSemiEnclave, zpNeutralEnclave, zpEnemyEnclave };
TV_ENUM_INFO(TZonePosition, 4);

// The steps of a computer fraction's turn, in the order its AI profile lists them.
enum class TAIBlock : std::uint8_t {
  aibEconomic,
  aibKillMutants,
  aibAtack,
  aibDiplomacy,
  aibBuyGarrison,
  aibBuyAtackArmy,
  aibBuyBorderGuardForEnemy,
  aibAdvisor,
  aibBrainControl,
  aibDiplomacyMoney,
  aibBuyUpgrades,
  aibBuyBorderGuardForNeutral,
  aibBuyBorderGuardForAllies,
  aibBuyBaseGuard,
  aibChangeMainBase,
  aibRelocationArmy,
  aibBuilding,
  aibCheat
};
TV_ENUM_INFO(TAIBlock, 18);

// What one fraction asks of another.
enum class TDiplomaticRequest : std::uint8_t { drNeutral, drAlliance, drMoney };
TV_ENUM_INFO(TDiplomaticRequest, 3);

// What one fraction proposes or declares to another.
enum class TDiplomaticAction : std::uint8_t { daWar, daNeutral, daAlliance, daBreakAlliance, daMoney };
TV_ENUM_INFO(TDiplomaticAction, 5);

// --- text-key tables ------------------------------------------------------------------------

// Entries of "[Common_Strings]" naming an off [0] and an on [1] switch.
inline constexpr std::string_view Statuses[2] = {"Status2", "Status1"};
inline constexpr TEnumArray<TDiplomaticAction, std::string_view> DiplomaticActionKeys{
    {"DiplomacyText-Question-War", "DiplomacyText-Question-Neutral", "DiplomacyText-Question-Alliance",
     "DiplomacyText-Question-BreakAlliance", "DiplomacyText-RequestMoney-Ask"}};
// Answers to a request: [request][accepted].
inline constexpr TEnumArray<TDiplomaticRequest, std::array<std::string_view, 2>> DiplomaticRequestAnswerKeys{
    {{{"DiplomacyText-Ans-1-No", "DiplomacyText-Ans-1-Yes"},
      {"DiplomacyText-Ans-2-No", "DiplomacyText-Ans-2-Yes"},
      {"DiplomacyText-RequestMoney-Ans-No", "DiplomacyText-RequestMoney-Ans-Yes"}}}};
// Reactions to the answer to one's own proposal: [the proposal was an alliance][accepted].
inline constexpr std::string_view ReactionToResponseKeys[2][2] = {
    {"DiplomacyText-Question-Neutral-No", "DiplomacyText-Question-Neutral-Yes"},
    {"DiplomacyText-Question-Alliance-No", "DiplomacyText-Question-Alliance-Yes"}};
// Reactions to a unilateral step: [the new status is neutrality].
inline constexpr std::string_view ReactionToUnilateralActionKeys[2] = {"DiplomacyText-Ans-0-Down",
                                                                       "DiplomacyText-Ans-1-Down"};

// One entry of a fraction's statuses towards the others; travels inside events.
struct TFractionDiplomacyStatus {
  std::int32_t OtherFraction = 0;  // index of the other fraction
  TDiplomacyStatus Status = TDiplomacyStatus::dsWar;

  TFractionDiplomacyStatus() = default;
  TFractionDiplomacyStatus(std::int32_t AOtherFraction, TDiplomacyStatus AStatus)
      : OtherFraction(AOtherFraction), Status(AStatus) {}
  // Reads APrefix + "-DipOtherFrac" and APrefix + "-DipStatus" (required) from the current
  // block; a status ordinal outside the type raises ERangeError.
  TFractionDiplomacyStatus(TGameStream& AStream, std::string_view APrefix);
  void Save(TGameStream& AStream, std::string_view APrefix) const;
  // The two keys an entry stands under.
  static std::array<std::string, 2> Keys(std::string_view APrefix);

  bool operator==(const TFractionDiplomacyStatus&) const = default;
};
