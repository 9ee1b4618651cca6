/*
 * Loads a scenario's settings into TScenarioSettingsInfo and answers small questions about them.
 * Load reads the "Main" block key by key, then the two sound lists from blocks of their own. The
 * other methods work only on the loaded fields, matching resource names, zones and groups or
 * picking a random sound, so Load has to run before them. Bad option numbers and unusable sound
 * paths are reported and replaced or left out, and loading goes on.
 */
#include "SharedGame/ScenarioConstants.h"

#include <algorithm>
#include <random>

#include "SharedGame/ScenarioObjects.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

// Goods that stand for the resources no scenario renames.
constexpr std::pair<TFractionResources, std::string_view> kFixedGoods[] = {
    {TFractionResources::frMoney, "Money"},         {TFractionResources::frCommands, "Comands"},
    {TFractionResources::frLowArts, "LowArts"},     {TFractionResources::frMediumArts, "MediumArts"},
    {TFractionResources::frHightArts, "HightArts"}, {TFractionResources::frLowParts, "LowParts"},
    {TFractionResources::frMediumParts, "MediumParts"}, {TFractionResources::frHightParts, "HightParts"},
    {TFractionResources::frNovice, "Novice"},       {TFractionResources::frSkilled, "Skilled"},
    {TFractionResources::frVeteran, "Veteran"},     {TFractionResources::frMaster, "Master"}};

// The sound files listed in ABlock, one a line; a line that is no confined path is reported
// by its number and left out.
std::vector<std::string> SoundLines(TGameStream& AIni, std::string_view ABlock) {
  std::vector<std::string> lines;
  std::int32_t number = 0;
  for (const std::string& line : AIni.BlockAsArray(ABlock)) {
    // Counted before the path is checked, so a refused line keeps its place in the numbering: if
    // the second of three lines is bad, "2" is reported and two paths are returned.
    ++number;
    std::string path = DataPath(AIni, IntToStr(number), Trim(line), ABlock);
    if (!path.empty()) lines.push_back(std::move(path));
  }
  return lines;
}

bool Contains(const std::vector<std::int32_t>& AList, std::int32_t AValue) {
  return std::find(AList.begin(), AList.end(), AValue) != AList.end();
}

// An option number of the scenario's "settings.ini": one outside the option's values is
// reported and the default is used, as for any other bad value of a data file.
template <class E>
E ReadOption(TGameStream& AIni, std::string_view AKey, E ADefault) {
  // The file holds option numbers, so the default is passed as its ordinal and a missing key
  // passes the check below. The check has to precede the cast, which would otherwise produce an
  // enum value that has no name.
  const std::int32_t value = AIni.ReadInt(AKey, Ord(ADefault));
  if (IsEnumOrdinal<E>(value)) return static_cast<E>(value);
  ReportBadValue("settings.ini", AIni.CurrentBlock(), AKey, IntToStr(value));
  return ADefault;
}

const std::string& RandomEntry(const std::vector<std::string>& AList) {
  // On an empty list size() - 1 would wrap to the largest size_t and the pick would index past the
  // end. With three entries the bounds are 0 and 2, both inclusive.
  if (AList.empty()) throw ERangeError();
  // One generator per thread, seeded once on first use, so no lock is needed. Picking a sound does
  // not advance any generator used elsewhere.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, AList.size() - 1);
  return AList[pick(generator)];
}

}  // namespace

void TScenarioSettingsInfo::Load(TGameStream& AIni) {
  using enum TFractionResources;
  // The block is opened by hand, so every way out must close it: the handler does so before it
  // rethrows, and the normal path does so after the try. Fields read before a throw keep their new
  // values, so an object whose Load threw is only partly filled.
  AIni.BeginBlock("Main");
  try {
    FFractionResourcesString[frSupplies] = AIni.ReadStrWithDefault("SuppliesName", "Supplies");
    FFractionResourcesString[frMedic] = AIni.ReadStrWithDefault("MedicName", "Medic");
    FFractionResourcesString[frFood] = AIni.ReadStrWithDefault("FoodName", "Food");
    // Only the three names above can be changed by the scenario. IsStandardResource searches this
    // same array, so a new resource needs either an entry in kFixedGoods or a read of its own to
    // be found by name.
    for (const auto& [resource, good] : kFixedGoods) FFractionResourcesString[resource] = good;
    FAchievements = AIni.ReadBool("Achievements", false);
    FAchievementsCount = AIni.ReadInt("AchievementsCount", 0);
    FIsTutorial = AIni.ReadBool("IsTutorial", false);
    FPlayerGroups = AIni.ReadStrArray("GroupsForPlayer");
    FNoBaseNeeded = AIni.ReadStrArray("NoBaseNeeded");
    FEventsRandomCanChange = AIni.ReadBool("EventsRandomCanChange", false);
    FEventsStoryCanChange = AIni.ReadBool("EventsStoryCanChange", false);
    FBurstCanChange = AIni.ReadBool("BurstCanChange", false);
    // Unlike the other keys ending in "CanChange", this one holds an option number rather than a
    // bool.
    FThroughAlliesMoveOption =
        ReadOption(AIni, "MoveAndAtackArmyThroughAllyCanChange", TThroughAlliesMoveOption::tamoNone);
    FRearmRule = ReadOption(AIni, "RearmRule", TRearmRule::trrDefault);
    FMap = AIni.ReadStrWithDefault("Map", "");
    FFogOfWar = AIni.ReadBool("FogOfWar", false);
    FBrainPsyPlayerCanChangeStatus = AIni.ReadBool("BrainPsy-PlayerCanChangeStatus", false);
    FBrainMixerPlayerCanChangeStatus = AIni.ReadBool("BrainMixer-PlayerCanChangeStatus", false);
    FBasedCostNewAdvisor = AIni.ReadInt("BasedCostNewAdvisor", 0);
    FBasedCostChangeMainZone = AIni.ReadInt("BasedCostChangeMainZone", 0);
    FBasedPercentLostResources = AIni.ReadInt("BasedPercentLostResources", 0);
    FBasedCostForLeaveZone = AIni.ReadInt("BasedCostForLeaveZone", 0);
    FSpyCostCRModificator = AIni.ReadInt("SpyCostCRModificator", 0);
    FOwnerFractionOfAbandonedZone = AIni.ReadStrWithDefault("OwnerFractionOfAbandonedZone", "Mutants");
    FEndRoundChangeResources = AIni.ReadBool("EndRoundChangeResources", false);
    FActiveMutantsEveryRound = AIni.ReadBool("ActiveMutantsEveryRound", false);
    // The key's suffix counts from 1 while the ordinal counts from 0, so the first rank reads
    // "ActiveMutantScaleForMutantUnit1".
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      FActiveMutantScaleForMutant[rank] = AIni.ReadInt("ActiveMutantScaleForMutantUnit" + IntToStr(Ord(rank) + 1), 0);
    FActiveMutantAddEveryPercent = AIni.ReadInt("ActiveMutantAddEveryPercent", 0);
    FUnitCostModificator = AIni.ReadInt("UnitCostModificator", 0);
    FBasedChanceForSearchArts = AIni.ReadInt("BasedChanceForSearchArts", 0);
    // Key spellings such as "Deth", "Standart" and "Comands" differ from the field names and are
    // what gets looked up in the file. Changing one here would make the lookup miss the existing
    // key and quietly use the default.
    FBasedChanceOfDeathForSearchArts = AIni.ReadInt("BasedChanceOfDethForSearchArts", 0);
    FBasedCostArmyMove = AIni.ReadInt("BasedCostArmyMove", 0);
    FBasedCostAtackType1 = AIni.ReadInt("BasedCostAtackType1", 0);
    FBasedCostAtackType2 = AIni.ReadInt("BasedCostAtackType2", 0);
    FBasedCostKillMutants = AIni.ReadInt("BasedCostKillMutants", 0);
    FSpyBasedChanceCountForReconnaissance = AIni.ReadInt("SpyBasedChanceCountForReconnaissance", 0);
    FSpyBasedCostMoneyForReconnaissance = AIni.ReadInt("SpyBasedCostMoneyForReconnaissance", 0);
    FBasedCashBooty = AIni.ReadInt("BasedCashBooty", 0);
    FBasedCostNewRule = AIni.ReadInt("BasedCostNewRule", 0);
    FBrainPsy = AIni.ReadBool("BrainPsy", false);
    FBrainMixer = AIni.ReadBool("BrainMixer", false);
    FBrainControlChangeBasedCost = AIni.ReadInt("BrainControlChangeBasedCost", 0);
    // The default 0 lies below the zone numbers, which start at 1, so a missing key names no zone.
    // The same goes for the mixer's zone.
    FBrainPsyBasedZona = AIni.ReadInt("BrainPsyBasedZona", 0);
    FBrainMixerBasedZona = AIni.ReadInt("BrainMixerBasedZona", 0);
    FDiplomacyActionCost = AIni.ReadInt("DiplomacyActionCost", 0);
    FIndexRuleForMaxAutoSearchArts = AIni.ReadInt("MaxAutoArtsNameRule", 0);
    FIndexRuleForPartAutoSearchArts = AIni.ReadInt("PartAutoArtsNameRule", 0);
    FBasedCostDestroyBuildComands = AIni.ReadInt("BasedCostDestroyBuildComands", 0);
    FBasedCostForUpgradeAmmoComands = AIni.ReadInt("BasedCostForUpgradeAmmo-Comands", 0);
    // The only value in this list read as a real number; the commands cost beside it is an
    // integer.
    FBasedCostForUpgradeAmmoMoney = AIni.ReadReal("BasedCostForUpgradeAmmo-Money", 0.0F);
    FBasedImprovementProductivityWorkshop = AIni.ReadInt("BasedImprovementProductivityWorkshop", 0);
    FEndStandardVictory = AIni.ReadBool("End-Standart-Victory", false);
    FEndStandardLose = AIni.ReadBool("End-Standart-Lose", false);
    FEndStepVictory = AIni.ReadBool("End-Step-Victory", false);
    FEndStepLose = AIni.ReadBool("End-Step-Lose", false);
    FEndEventFlagVictory = AIni.ReadBool("End-EventFlag-Victory", false);
    FEndEventFlagLose = AIni.ReadBool("End-EventFlag-Lose", false);
    FEndStep = AIni.ReadInt("EndStep", 0);
    FDisabledRandomEvents = AIni.ReadStrArray("DisabledRandomEvents");
    FAmbientSoundTimer = AIni.ReadInt("AmbientSoundTimer", 0);
    FEventsRandomDefault = AIni.ReadBool("EventsRandomDefault", false);
    FEventsStoryDefault = AIni.ReadBool("EventsStoryDefault", false);
    FBurstDefault = AIni.ReadBool("BurstDefault", false);
    FThroughAlliesMoveOptionDefault =
        ReadOption(AIni, "MoveAndAtackArmyThroughAllyDefault", TThroughAlliesMoveOption::tamoNone);
    FDisabledZonesForMainBase = AIni.ReadIntArray("DisabledZonesForMainBase");
    FBrainMixerAffectedZones = AIni.ReadIntArray("BrainMixerAffectedZones");
    FBrainPsyAffectedZones = AIni.ReadIntArray("BrainPsyAffectedZones");
    FExcludedBuildings = AIni.ReadStrArray("ExcludedBuildings");
    FExcludedUpgrades = AIni.ReadStrArray("ExcludedUpgrades");
    // The parameter name is the key and the built-in event name the fallback, so a scenario lists
    // only the events it wants to rename.
    for (const TSpecialEvents event : EnumValues<TSpecialEvents>())
      FSpecialEventNamesList[event] =
          AIni.ReadStrWithDefault(SpecialEventParamsNames[event], SpecialEventNames[event]);
    // Case is folded on loading, so "RuRu" and "ruru" are stored alike.
    FDefaultLocale = FoldCase(AIni.ReadStrWithDefault("DefaultLocale", "ruru"));
    // Logo paths go through DataPath as the sound lines do, with the key passed along to identify
    // the entry. Index 0 is the standard logo and index 1 the active one.
    FScenarioLogo[0] = DataPath(AIni, "ScenarioLogo-Standart", AIni.ReadStr("ScenarioLogo-Standart"));
    FScenarioLogo[1] = DataPath(AIni, "ScenarioLogo-Active", AIni.ReadStr("ScenarioLogo-Active"));
    // The one integer read here whose default is not 0: a scenario without the key gets a limit of
    // 50000.
    FMoneyRequestLimit = AIni.ReadInt("MoneyRequestLimit", 50000);
  } catch (...) {
    AIni.EndBlock();
    throw;
  }
  AIni.EndBlock();
  // Kept outside the try on purpose of order: "Main" is already closed, and a throw from here must
  // not reach the handler, which would end a block that is no longer open.
  FAmbientSounds = SoundLines(AIni, "AmbientSounds");
  FMusic = SoundLines(AIni, "Music");
}

bool TScenarioSettingsInfo::IsStandardResource(std::string_view AName, TFractionResources& AResource) const {
  // Case is ignored, and the first match in enum order wins if a scenario gives two resources the
  // same name. AResource is left alone when nothing matches.
  for (const TFractionResources resource : EnumValues<TFractionResources>())
    if (SameText(FFractionResourcesString[resource], AName)) {
      AResource = resource;
      return true;
    }
  return false;
}

// Looks only at the list of affected zones, not at whether the installation is switched on, which
// a caller has to ask separately. The mixer's test below works the same way.
bool TScenarioSettingsInfo::BrainPsyWorkForZona(std::int32_t AZone) const {
  return Contains(FBrainPsyAffectedZones, AZone);
}

bool TScenarioSettingsInfo::BrainMixerWorkForZona(std::int32_t AZone) const {
  return Contains(FBrainMixerAffectedZones, AZone);
}

bool TScenarioSettingsInfo::IsEnableAutoMainBase(std::string_view AFraction) const {
  // The list names the exceptions, so a fraction found in it gets false. With an empty list
  // none_of is true and the answer is true for every fraction.
  return std::none_of(FNoBaseNeeded.begin(), FNoBaseNeeded.end(),
                      [&](const std::string& AName) { return SameText(AName, AFraction); });
}

// Each call draws anew, so the same file can come up twice in a row. A scenario that lists no
// usable music gets ERangeError from RandomEntry, and the ambient sounds behave alike.
std::string TScenarioSettingsInfo::GetNameMusicFileScenario() const { return RandomEntry(FMusic); }

std::string TScenarioSettingsInfo::GetNameAmbientSoundFileScenario() const { return RandomEntry(FAmbientSounds); }

TNewGameDefaults TScenarioSettingsInfo::NewGameDefaults() const {
  // The values are matched by position, so their order must follow TNewGameDefaults. The first two
  // are both bools, and swapping them would still compile.
  return {FEventsRandomDefault, FEventsStoryDefault, FThroughAlliesMoveOptionDefault, FBurstDefault};
}
