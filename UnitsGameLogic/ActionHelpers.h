#pragma once
// What the action events share besides the refusal texts: the titles their log lines name,
// the scenario's constants, how a cost is paid, and the refusals of a request that its
// creator may not make (no fraction, another owner's zone).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "SharedGame/GameConstants.h"
#include "core/Format.h"

class TFractionData;
class TScenarioSettingsInfo;
class TZoneData;
struct TBattleResult;

// The names of command points (so spelt) and of money in shortage reasons.
inline constexpr std::string_view kCommands = "Comands";
inline constexpr std::string_view kMoney = "Money";
// The refusal of a sum that does not fit.
std::string TooBigSum();

// Texts of a log line; empty for none.
std::string ZoneTitle(const TZoneData* AZone);
std::string LocationTitle(const TZoneData* AZone);
std::string FractionName(const TFractionData* AFraction);
// The title of a scenario object for a log line; a name the scenario lacks (a damaged save)
// stands for itself.
template <class TList>
std::string TitleOf(const TList& AList, std::string_view AName) {
  const auto* found = AList.Find(AName);
  return found ? found->Title() : std::string(AName);
}
// The language text of AKey formatted with AArgs.
std::string KeyWith(std::string_view AKey, std::initializer_list<TFormatArg> AArgs);
// The same in the form that tells ACount of something ("1 command point", "2 command points").
std::string CountKeyWith(std::string_view AKey, std::int64_t ACount, std::initializer_list<TFormatArg> AArgs);

// The running game's scenario constants (the chosen scenario's while no game runs); a
// developer error without either.
const TScenarioSettingsInfo& Constants();

// Takes ACost of a resource. A cost below 0 takes nothing (no action pays back), and the
// amount never goes below 0.
void Spend(TFractionData& AFraction, TFractionResources AResource, std::int32_t ACost);
// A cost a bonus lowers: ABase - ABonus, never below 0.
std::int32_t LoweredCost(std::int32_t ABase, std::int32_t ABonus);

// The text of the assertion that a zone belongs to the event's creator.
std::string OwnershipText(const TZoneData* AZone, const TFractionData* ACreator);
// Empty when AZone is ACreator's; otherwise OwnershipText (a peer's or a save's request may
// name any zone, and a spectator has no fraction).
std::string ZoneOwnerRefusal(const TZoneData* AZone, const TFractionData* ACreator);
// "[Actions].NoFraction" when the request has no acting fraction (a spectator), else empty.
std::string CreatorRefusal(const TFractionData* ACreator);

// What refuses sending troops from AFrom to ATo before anything else is looked at: no acting
// fraction, no zone ("[Actions].Unreachable"), the same zone ("[Form_ArmyMove].Message_1")
// or another owner's source, each alone. Empty when none applies.
std::string RouteRefusal(const TFractionData* ACreator, const TZoneData* AFrom, const TZoneData* ATo);
// The reasons of a route once its path is known: an unreachable target (a path of length 0)
// alone, else short command points alone, else the troop reasons.
void AddPathRefusals(std::string& AResult, const TFractionData& ACreator, std::int32_t APathLength,
                     std::int32_t ACost, const TRecruits& AAsked, const TRecruits& AHeld);

// The troop reasons of an action that sends units from a zone holding AHeld: per rank a count
// below 0 ("[Other].Exception_50") or above what the zone holds (short of the rank), then no
// unit at all ("[Common_Strings].NeedSomeTroops").
void AddTroopRefusals(std::string& AResult, const TRecruits& AAsked, const TRecruits& AHeld);

// The side's fraction pays the medics and supplies its side spent in the battle.
void PayBattle(TFractionData& AFraction, const TBattleResult& AResult, bool AIsAttack);
// A battle's log line: AHeader, the target ("[Gamelog].LT_10" with the zone, its location and
// AFraction's name) and the outcome seen from the attacker.
std::string BattleLine(std::string_view AHeader, const TZoneData* AZone, const TFractionData* AFraction,
                       const TBattleResult& AResult);

// The steps of the running game's move path (AAttack: attack path) from zone AFrom to zone
// ATo; none when the search does not reach ATo as an end point.
std::optional<std::int32_t> FindPathLength(std::int32_t AFrom, std::int32_t ATo, bool AAttack);
