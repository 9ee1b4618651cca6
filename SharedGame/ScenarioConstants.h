/*
 * Holds the constants of a scenario as plain values behind read-only getters. Load is the one
 * method that changes the object, so it has to run first; until then the getters give the initial
 * values written at the fields. TScenarioInfo::Load then draws on the object for the fractions to
 * load, the excluded buildings and upgrades, the special-event file names and the zone numbers to
 * check. Lists are handed out by reference, so they stay tied to this object.
 */
#pragma once
// The constants of one scenario, block "Main" of its "settings.ini" with the blocks
// "AmbientSounds" and "Music": which goods stand for the standard resources, base costs and
// chances, the psy installations, the end conditions, the set-up defaults, excluded objects,
// the special-event file names, the locale, the logos and the sounds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioSettings.h"

// A forward declaration is enough, as Load only takes the stream by reference.
class TGameStream;

// References returned by the getters point into the fields: they end with the object, and another
// Load may change what they show. Whoever needs the data for longer copies it, as
// TScenarioInfo::Load does with DisabledZonesForMainBase.
class TScenarioSettingsInfo {
public:
  // Reads block "Main", then the lines of "AmbientSounds" and "Music". An option ordinal
  // outside its type raises ERangeError; a zone list item that is no number EConvertError.
  void Load(TGameStream& AIni);

  // Goes from the resource to the identifier of its good; IsStandardResource goes the other way.
  // The text is empty until Load has run.
  const std::string& GetFractionResourcesString(TFractionResources AIndex) const {
    return FFractionResourcesString[AIndex];
  }
  // The first resource whose good is AName (without regard to case).
  bool IsStandardResource(std::string_view AName, TFractionResources& AResource) const;
  bool BrainPsyWorkForZona(std::int32_t AZone) const;
  bool BrainMixerWorkForZona(std::int32_t AZone) const;
  // False for a fraction listed in "NoBaseNeeded".
  bool IsEnableAutoMainBase(std::string_view AFraction) const;
  // Ask this before GetNameMusicFileScenario, which raises ERangeError on an empty list.
  bool HasMusic() const { return !FMusic.empty(); }
  // The same guard for GetNameAmbientSoundFileScenario.
  bool HasAmbient() const { return !FAmbientSounds.empty(); }
  // A random entry (not the game's generator); ERangeError when the list is empty.
  std::string GetNameMusicFileScenario() const;
  std::string GetNameAmbientSoundFileScenario() const;
  // No field holds this text or the three below, so each call has to produce it. They come back by
  // value and, unlike the strings returned by reference, do not depend on the life of this object.
  std::string Title() const;
  std::string Description() const;
  std::string ScenarioVictoryDescription() const;
  std::string ScenarioLoseDescription() const;
  // The options of a new game.
  TNewGameDefaults NewGameDefaults() const;

  bool Achievements() const { return FAchievements; }
  std::int32_t AchievementsCount() const { return FAchievementsCount; }
  const std::vector<std::string>& AmbientSounds() const { return FAmbientSounds; }
  const std::vector<std::string>& Music() const { return FMusic; }
  // Fraction names. TScenarioInfo::Load loads these first and in this order, before "Mutants", the
  // owner of abandoned zones and the owners named by the zones, so a change of order here can
  // shift the indexes of the fraction list.
  const std::vector<std::string>& PlayerGroups() const { return FPlayerGroups; }
  // Has no part in what is read from disk: TScenarioInfo::Load goes by EnableRandomEvents of the
  // chosen settings, not by this flag or by EventsRandomDefault.
  bool EventsRandomCanChange() const { return FEventsRandomCanChange; }
  // As with random events, the load goes by the chosen settings, here EnableStoryEvents.
  bool EventsStoryCanChange() const { return FEventsStoryCanChange; }
  bool BurstCanChange() const { return FBurstCanChange; }
  // The highest move-through-allies option a player may choose.
  TThroughAlliesMoveOption ThroughAlliesMoveOption() const { return FThroughAlliesMoveOption; }
  TRearmRule RearmRule() const { return FRearmRule; }
  std::int32_t BasedCostNewAdvisor() const { return FBasedCostNewAdvisor; }
  std::int32_t BasedCostChangeMainZone() const { return FBasedCostChangeMainZone; }
  std::int32_t BasedPercentLostResources() const { return FBasedPercentLostResources; }
  std::int32_t BasedCostForLeaveZone() const { return FBasedCostForLeaveZone; }
  std::int32_t SpyCostCRModificator() const { return FSpyCostCRModificator; }
  // Always loaded as a fraction by TScenarioInfo::Load, even if no zone is abandoned at the start.
  // The name therefore has to pass CheckConfinedName.
  const std::string& OwnerFractionOfAbandonedZone() const { return FOwnerFractionOfAbandonedZone; }
  bool EndRoundChangeResources() const { return FEndRoundChangeResources; }
  bool ActiveMutantsEveryRound() const { return FActiveMutantsEveryRound; }
  const TRecruits& ActiveMutantScaleForMutant() const { return FActiveMutantScaleForMutant; }
  std::int32_t ActiveMutantAddEveryPercent() const { return FActiveMutantAddEveryPercent; }
  std::int32_t UnitCostModificator() const { return FUnitCostModificator; }
  std::int32_t BasedChanceForSearchArts() const { return FBasedChanceForSearchArts; }
  std::int32_t BasedChanceOfDeathForSearchArts() const { return FBasedChanceOfDeathForSearchArts; }
  std::int32_t BasedCostArmyMove() const { return FBasedCostArmyMove; }
  std::int32_t BasedCostAtackType1() const { return FBasedCostAtackType1; }
  std::int32_t BasedCostAtackType2() const { return FBasedCostAtackType2; }
  std::int32_t BasedCostKillMutants() const { return FBasedCostKillMutants; }
  std::int32_t SpyBasedChanceCountForReconnaissance() const { return FSpyBasedChanceCountForReconnaissance; }
  std::int32_t SpyBasedCostMoneyForReconnaissance() const { return FSpyBasedCostMoneyForReconnaissance; }
  std::int32_t BasedCashBooty() const { return FBasedCashBooty; }
  std::int32_t BasedCostNewRule() const { return FBasedCostNewRule; }
  // When true, TScenarioInfo::Load also loads the new fraction of the event seBrainPsyWorkEvent,
  // and CheckAIProfiles starts to check BrainPsyBasedZona.
  bool BrainPsy() const { return FBrainPsy; }
  // When true, the new fraction of seBrainMixerWorkEvent is loaded too, and CheckAIProfiles checks
  // BrainMixerBasedZona.
  bool BrainMixer() const { return FBrainMixer; }
  std::int32_t BrainControlChangeBasedCost() const { return FBrainControlChangeBasedCost; }
  // A zone number counted from 1. With 40 zones, 0 and 41 are both reported by CheckAIProfiles,
  // but only while BrainPsy is on and an AI profile may change the psy installation. The initial 0
  // is thus no zone.
  std::int32_t BrainPsyBasedZona() const { return FBrainPsyBasedZona; }
  // Follows the same range rule as BrainPsyBasedZona, tied to BrainMixer and the mixer part of the
  // AI profiles.
  std::int32_t BrainMixerBasedZona() const { return FBrainMixerBasedZona; }
  std::int32_t DiplomacyActionCost() const { return FDiplomacyActionCost; }
  std::int32_t IndexRuleForMaxAutoSearchArts() const { return FIndexRuleForMaxAutoSearchArts; }
  std::int32_t IndexRuleForPartAutoSearchArts() const { return FIndexRuleForPartAutoSearchArts; }
  std::int32_t BasedCostDestroyBuildComands() const { return FBasedCostDestroyBuildComands; }
  std::int32_t BasedCostForUpgradeAmmoComands() const { return FBasedCostForUpgradeAmmoComands; }
  // The one fractional constant among the integer costs; storing it in an integer would drop the
  // part after the point.
  double BasedCostForUpgradeAmmoMoney() const { return FBasedCostForUpgradeAmmoMoney; }
  std::int32_t BasedImprovementProductivityWorkshop() const { return FBasedImprovementProductivityWorkshop; }
  bool BrainPsyPlayerCanChangeStatus() const { return FBrainPsyPlayerCanChangeStatus; }
  bool BrainMixerPlayerCanChangeStatus() const { return FBrainMixerPlayerCanChangeStatus; }
  // The six end flags are separate fields and not one choice, so the object can hold several
  // victory and lose conditions at once.
  bool EndStandardVictory() const { return FEndStandardVictory; }
  bool EndStandardLose() const { return FEndStandardLose; }
  bool EndStepVictory() const { return FEndStepVictory; }
  bool EndStepLose() const { return FEndStepLose; }
  bool EndEventFlagVictory() const { return FEndEventFlagVictory; }
  bool EndEventFlagLose() const { return FEndEventFlagLose; }
  std::int32_t EndStep() const { return FEndStep; }
  // Names of event files without folder and ".ini", compared without regard to case: "storm" keeps
  // "Storm.ini" from being read at all.
  const std::vector<std::string>& DisabledRandomEvents() const { return FDisabledRandomEvents; }
  std::int32_t AmbientSoundTimer() const { return FAmbientSoundTimer; }
  bool EventsRandomDefault() const { return FEventsRandomDefault; }
  bool EventsStoryDefault() const { return FEventsStoryDefault; }
  TThroughAlliesMoveOption ThroughAlliesMoveOptionDefault() const { return FThroughAlliesMoveOptionDefault; }
  bool BurstDefault() const { return FBurstDefault; }
  // Zone numbers as the map counts them, from 1. TScenarioInfo keeps its own copy for
  // IsZoneWithDisabledMainBase.
  const std::vector<std::int32_t>& DisabledZonesForMainBase() const { return FDisabledZonesForMainBase; }
  const std::vector<std::int32_t>& BrainMixerAffectedZones() const { return FBrainMixerAffectedZones; }
  const std::vector<std::int32_t>& BrainPsyAffectedZones() const { return FBrainPsyAffectedZones; }
  // Applied while the building list is loaded, which happens before the receipts are read against
  // that list.
  const std::vector<std::string>& ExcludedBuildings() const { return FExcludedBuildings; }
  // Applied while the upgrade list is loaded; the AI profiles are later read against the resulting
  // list.
  const std::vector<std::string>& ExcludedUpgrades() const { return FExcludedUpgrades; }
  const std::string& Map() const { return FMap; }
  // A bare name: LoadSpecialEvents puts it between ":active:\SpecialEvents\" and ".ini". It goes
  // through all values of TSpecialEvents, so each needs a usable name, even the brain events of a
  // scenario where BrainPsy and BrainMixer are off.
  const std::string& SpecialEventNamesList(TSpecialEvents AEvent) const { return FSpecialEventNamesList[AEvent]; }
  const std::vector<std::string>& NoBaseNeeded() const { return FNoBaseNeeded; }
  bool FogOfWar() const { return FFogOfWar; }
  bool IsTutorial() const { return FIsTutorial; }
  // Lower case.
  const std::string& DefaultLocale() const { return FDefaultLocale; }
  // [false] the standard logo, [true] the active one.
  const std::string& ScenarioLogo(bool AActive) const { return FScenarioLogo[AActive ? 1 : 0]; }
  std::int32_t MoneyRequestLimit() const { return FMoneyRequestLimit; }

private:
  bool FAchievements = false;
  std::int32_t FAchievementsCount = 0;
  std::vector<std::string> FAmbientSounds;
  std::vector<std::string> FMusic;
  std::vector<std::string> FPlayerGroups;
  bool FEventsRandomCanChange = false;
  bool FEventsStoryCanChange = false;
  bool FBurstCanChange = false;
  // Two fields share this type: this one is the limit for the player's choice,
  // FThroughAlliesMoveOptionDefault the preset. Both start at tamoNone.
  TThroughAlliesMoveOption FThroughAlliesMoveOption = TThroughAlliesMoveOption::tamoNone;
  TRearmRule FRearmRule = TRearmRule::trrDefault;
  std::int32_t FBasedCostNewAdvisor = 0;
  std::int32_t FBasedCostChangeMainZone = 0;
  std::int32_t FBasedPercentLostResources = 0;
  std::int32_t FBasedCostForLeaveZone = 0;
  std::int32_t FSpyCostCRModificator = 0;
  // Starts as a fraction that TScenarioInfo::Load loads in any case, so the initial value adds no
  // further fraction.
  std::string FOwnerFractionOfAbandonedZone = "Mutants";
  bool FEndRoundChangeResources = false;
  bool FActiveMutantsEveryRound = false;
  TRecruits FActiveMutantScaleForMutant{};
  std::int32_t FActiveMutantAddEveryPercent = 0;
  std::int32_t FUnitCostModificator = 0;
  std::int32_t FBasedChanceForSearchArts = 0;
  std::int32_t FBasedChanceOfDeathForSearchArts = 0;
  std::int32_t FBasedCostArmyMove = 0;
  std::int32_t FBasedCostAtackType1 = 0;
  std::int32_t FBasedCostAtackType2 = 0;
  std::int32_t FBasedCostKillMutants = 0;
  std::int32_t FSpyBasedChanceCountForReconnaissance = 0;
  std::int32_t FSpyBasedCostMoneyForReconnaissance = 0;
  std::int32_t FBasedCashBooty = 0;
  std::int32_t FBasedCostNewRule = 0;
  bool FBrainPsy = false;
  bool FBrainMixer = false;
  std::int32_t FBrainControlChangeBasedCost = 0;
  std::int32_t FBrainPsyBasedZona = 0;
  std::int32_t FBrainMixerBasedZona = 0;
  std::int32_t FDiplomacyActionCost = 0;
  std::int32_t FIndexRuleForMaxAutoSearchArts = 0;
  std::int32_t FIndexRuleForPartAutoSearchArts = 0;
  std::int32_t FBasedCostDestroyBuildComands = 0;
  std::int32_t FBasedCostForUpgradeAmmoComands = 0;
  double FBasedCostForUpgradeAmmoMoney = 0;
  std::int32_t FBasedImprovementProductivityWorkshop = 0;
  bool FBrainPsyPlayerCanChangeStatus = false;
  bool FBrainMixerPlayerCanChangeStatus = false;
  bool FEndStandardVictory = false;
  bool FEndStandardLose = false;
  bool FEndStepVictory = false;
  bool FEndStepLose = false;
  bool FEndEventFlagVictory = false;
  bool FEndEventFlagLose = false;
  std::int32_t FEndStep = 0;
  std::vector<std::string> FDisabledRandomEvents;
  std::int32_t FAmbientSoundTimer = 0;
  bool FEventsRandomDefault = false;
  bool FEventsStoryDefault = false;
  TThroughAlliesMoveOption FThroughAlliesMoveOptionDefault = TThroughAlliesMoveOption::tamoNone;
  bool FBurstDefault = false;
  std::vector<std::int32_t> FDisabledZonesForMainBase;
  std::vector<std::int32_t> FBrainMixerAffectedZones;
  std::vector<std::int32_t> FBrainPsyAffectedZones;
  std::vector<std::string> FExcludedBuildings;
  std::vector<std::string> FExcludedUpgrades;
  std::string FMap;
  // One string per event, empty until Load.
  TEnumArray<TSpecialEvents, std::string> FSpecialEventNamesList{};
  std::vector<std::string> FNoBaseNeeded;
  // Indexed by the enum itself, so a new value of TFractionResources gets its own, at first empty,
  // entry.
  TEnumArray<TFractionResources, std::string> FFractionResourcesString{};
  bool FFogOfWar = false;
  bool FIsTutorial = false;
  // Written in lower case to keep the promise of DefaultLocale before Load has run.
  std::string FDefaultLocale = "ruru";
  // Position 0 is the standard logo and 1 the active one; ScenarioLogo maps its flag to these
  // positions, so the order must stay.
  std::array<std::string, 2> FScenarioLogo{};
  // Starts at 50000 and not at 0, so an object that has not been loaded does not report a limit of
  // nothing.
  std::int32_t FMoneyRequestLimit = 50000;
};
