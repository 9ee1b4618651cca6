#pragma once
// The vocabulary the game model and the rules share: enumerations, per-rank arrays and the
// name tables whose spellings are the words of the data files, the saves and the text keys.
// Every spelling here is part of a file format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/Types.h"

// How many values an enumeration has (ordinals 0..Count-1) and its name for error texts.
template <class E>
struct TEnumInfo;

#define TV_ENUM_INFO(AType, ACount)                              \
  template <>                                                    \
  struct TEnumInfo<AType> {                                      \
    static constexpr std::int32_t Count = ACount;                \
    static constexpr std::string_view Name = #AType;             \
  }

template <class E>
constexpr std::int32_t Ord(E AValue) {
  return static_cast<std::int32_t>(AValue);
}

// Every value of E in ordinal order, for range-for.
template <class E>
constexpr std::array<E, TEnumInfo<E>::Count> EnumValues() {
  std::array<E, TEnumInfo<E>::Count> values{};
  for (std::int32_t i = 0; i < TEnumInfo<E>::Count; ++i) values[static_cast<std::size_t>(i)] = static_cast<E>(i);
  return values;
}

template <class E>
constexpr bool IsEnumOrdinal(std::int64_t AOrdinal) {
  return AOrdinal >= 0 && AOrdinal < TEnumInfo<E>::Count;
}

// Raises ERangeError naming the type and the value; ordinals come from files and peers.
[[noreturn]] void RaiseEnumRange(std::string_view ATypeName, std::int64_t AOrdinal);

// The value of an ordinal read from a save, a file or a peer; ERangeError outside the type.
template <class E>
E EnumFromOrdinal(std::int64_t AOrdinal) {
  if (!IsEnumOrdinal<E>(AOrdinal)) RaiseEnumRange(TEnumInfo<E>::Name, AOrdinal);
  return static_cast<E>(AOrdinal);
}

// An array indexed by the values of an enumeration (the design's "array over" a type).
template <class E, class T>
struct TEnumArray : std::array<T, TEnumInfo<E>::Count> {
  using TBase = std::array<T, TEnumInfo<E>::Count>;
  constexpr T& operator[](E AIndex) { return TBase::operator[](static_cast<std::size_t>(AIndex)); }
  constexpr const T& operator[](E AIndex) const { return TBase::operator[](static_cast<std::size_t>(AIndex)); }
  constexpr bool operator==(const TEnumArray&) const = default;
};

// A name table: the value whose name equals AName without regard to case, first match in
// ordinal order; false when none does. An empty table entry never matches.
bool FindEnumName(std::span<const std::string_view> ANames, std::string_view AName, std::int32_t& AOrdinal);
template <class E>
bool TryEnumByName(const TEnumArray<E, std::string_view>& ANames, std::string_view AName, E& AValue) {
  std::int32_t ordinal = 0;
  if (!FindEnumName(ANames, AName, ordinal)) return false;
  AValue = static_cast<E>(ordinal);
  return true;
}

// --- enumerations of the game constants ---------------------------------------------------

// The four unit ranks.
enum class TTypeRecruit : std::uint8_t { trNovice, trSkilled, trVeteran, trMaster };
TV_ENUM_INFO(TTypeRecruit, 4);

enum class TDifficulty : std::uint8_t { difNovice, difSkilled, difVeteran, difMaster };
TV_ENUM_INFO(TDifficulty, 4);

// Why a game ends: the standard conditions, the day limit, a story-event flag.
enum class TGameEndReason : std::uint8_t { gerStandart, gerStep, gerEventFlag };
TV_ENUM_INFO(TGameEndReason, 3);

// Whether armies may pass through allied zones: not at all, to move, to move and attack.
enum class TThroughAlliesMoveOption : std::uint8_t { tamoNone, tamoMove, tamoMoveAndAttack };
TV_ENUM_INFO(TThroughAlliesMoveOption, 3);

enum class TRearmRule : std::uint8_t { trrDisabled, trrDefault, trrExactlyTheSame };
TV_ENUM_INFO(TRearmRule, 3);

// The ten special events every scenario has.
enum class TSpecialEvents : std::uint8_t {
  seMoveMoneyEvent,
  seBurstEvent,
  seNoFoodEvent,
  seBrainPsyWorkEvent,
  seBrainMixerWorkEvent,
  seBrainPsyAlarmEvent,
  seBrainMixerAlarmEvent,
  seIdeologyLeaveUnitsEvent,
  seSearchArtsMaxAutoEvent,
  seSearchArtsPartAutoEvent
};
TV_ENUM_INFO(TSpecialEvents, 10);

// The standard resources of a fraction; the scenario names the good of each.
enum class TFractionResources : std::uint8_t {
  frMoney,
  frCommands,
  frSupplies,
  frMedic,
  frFood,
  frLowArts,
  frMediumArts,
  frHightArts,
  frLowParts,
  frMediumParts,
  frHightParts,
  frNovice,
  frSkilled,
  frVeteran,
  frMaster
};
TV_ENUM_INFO(TFractionResources, 15);

// The resources with a per-fraction limit.
enum class TFractionLimitedResources : std::uint8_t { flrCommands, flrNovice, flrSkilled, flrVeteran, flrMaster };
TV_ENUM_INFO(TFractionLimitedResources, 5);

// The type of a story, random or special-event action.
enum class TStoryEventType : std::uint8_t {
  setUnknown,
  setInfo,
  setChangeZonaOwner,
  setInvasion,
  setChangeLeader,
  setChangeAdvisor,
  setAvailableAdvisor,
  setChangeStatusUpgrade,
  setChangeStatusBrainPsy,
  setChangeStatusBrainMixer,
  setMCMove,
  setMCAttack,
  setCheckEResources,
  setCheckNEResources,
  setCheckGEResources,
  setCheckLEResources,
  setCheckGResources,
  setCheckLResources,
  setCheckBuilding,
  setRemoveUnits,
  setRemoveResources,
  setAddMutantsActive,
  setAddMutants,
  setRemoveArmor,
  setRemoveWeapon,
  setDestroy,
  setAddUnits,
  setAddResources,
  setRemoveMutantsActive,
  setRemoveMutants,
  setAddArmor,
  setAddWeapon,
  setBuild,
  setChangeIdeologyPercent,
  setChangeIdeology
};
TV_ENUM_INFO(TStoryEventType, 35);

// The status between two fractions; an "always" status is its plain status plus 4.
enum class TDiplomacyStatus : std::uint8_t {
  dsWar = 0,
  dsNeutral = 1,
  dsAlly = 2,
  dsSelf = 3,
  dsAlwaysWar = 4,
  dsAlwaysNeutral = 5,
  dsAlwaysAlly = 6
};
TV_ENUM_INFO(TDiplomacyStatus, 7);

// The group of a good, from the goods file's "Type".
enum class TGoodsGroup : std::uint8_t { gtUnknown, gtSystem, gtResources, gtAmmunition, gtOther };
TV_ENUM_INFO(TGoodsGroup, 5);

// The classes of artefacts and of mutant parts.
enum class TArtifactType : std::uint8_t { atLow, atMedium, atHigh };
TV_ENUM_INFO(TArtifactType, 3);

// One count per rank: troops, mutants, recruits, limits.
using TRecruits = TEnumArray<TTypeRecruit, std::int32_t>;
// The artefact classes a zone holds; stored as a byte, bit 0 atLow .. bit 2 atHigh.
using TArtifactTypes = TSet<TArtifactType>;

// --- name tables ----------------------------------------------------------------------------

// Goods identifiers of the artefact classes and of the mutant-part classes.
inline constexpr TEnumArray<TArtifactType, std::string_view> Artifacts{{"LowArts", "MediumArts", "HightArts"}};
inline constexpr TEnumArray<TArtifactType, std::string_view> MutantsParts{{"LowParts", "MediumParts", "HightParts"}};
inline constexpr TEnumArray<TGameEndReason, std::string_view> GameEndReasons{{"Standart", "Step", "EventFlag"}};
inline constexpr TEnumArray<TTypeRecruit, std::string_view> UnitTypes{{"Novice", "Skilled", "Veteran", "Master"}};
inline constexpr TEnumArray<TDifficulty, std::string_view> DifficultyLevels{
    {"Novice", "Skilled", "Veteran", "Master"}};
// How many units of a rank one medic may save in a battle.
inline constexpr TRecruits SuppliesLimitsForUnits{{2, 4, 6, 8}};
// Campaign folders under "campanings\", in the order of the campaign buttons; 4 is the
// tutorial, "mods" holds the user's mods.
inline constexpr std::array<std::string_view, 8> Campaings{"jorv", "jln",  "jurm",   "jdr",
                                                           "jtu",  "jnet", "addons", "mods"};
// The "Type" names of event files; setUnknown has none and so never matches.
inline constexpr TEnumArray<TStoryEventType, std::string_view> StoryEventTypes{{
    "",
    "Info",
    "ChangeZonaOwner",
    "Invasion",
    "ChangeLeader",
    "ChangeAdvisor",
    "AvailableAdvisor",
    "ChangeStatusUpgrade",
    "ChangeStatusBrainPsy",
    "ChangeStatusBrainMixer",
    "MCMove",
    "MCAttack",
    "CheckEqualResources",
    "CheckNotEqualResources",
    "CheckGreaterOrEqualResources",
    "CheckLessOrEqualResources",
    "CheckGreaterResources",
    "CheckLessResources",
    "CheckBuilding",
    "RemoveUnits",
    "RemoveResources",
    "AddMutantsActive",
    "AddMutants",
    "RemoveArmor",
    "RemoveWeapon",
    "Destroy",
    "AddUnits",
    "AddResources",
    "RemoveMutantsActive",
    "RemoveMutants",
    "AddArmor",
    "AddWeapon",
    "Build",
    "ChangeIdeologyPercent",
    "ChangeIdeology",
}};

// Default file names of the special events, and the scenario-settings keys naming others.
inline constexpr TEnumArray<TSpecialEvents, std::string_view> SpecialEventNames{
    {"MoneySend", "Burst", "NoFood", "BrainPsy", "BrainMixer", "BrainPsyStatus", "BrainMixerStatus",
     "IdeologyUnitsLeave", "MaxAutoSearchArts", "PartAutoSearchArts"}};
inline constexpr TEnumArray<TSpecialEvents, std::string_view> SpecialEventParamsNames{
    {"MoveMoneyNumEvent", "BurstNumEvent", "NoFoodNumEvent", "BrainPsyWorkNumEvent", "BrainMixerWorkNumEvent",
     "BrainPsyAlarmNumEvent", "BrainMixerAlarmNumEvent", "IdeologyLeaveUnitsNumEvent", "AutoSearchMaxArtsNumEvent",
     "AutoSearchPartArtsNumEvent"}};

// --- helpers --------------------------------------------------------------------------------

// Equal in the two low bits: an "always" status counts as its plain status; dsSelf only
// equals itself.
constexpr bool IsDiplomacyStatusEquals(TDiplomacyStatus A, TDiplomacyStatus B) {
  return ((Ord(A) ^ Ord(B)) & 3) == 0;
}
// Bit 1 clear: war or neutrality, plain or "always".
constexpr bool IsDiplomacyStatusNoAlly(TDiplomacyStatus A) { return (Ord(A) & 2) == 0; }

// Rank-by-rank sum and difference; EIntOverflow instead of wrapping, no clamping.
TRecruits IncreaseRecruits(const TRecruits& A, const TRecruits& B);
TRecruits DecreaseRecruits(const TRecruits& A, const TRecruits& B);
bool RecruitsIsZero(const TRecruits& A);

// The difficulty named AValue (without regard to case), ADefault for any other text.
TDifficulty ConvertDifficulty(std::string_view AValue, TDifficulty ADefault);
