#pragma once
// The running state of one game: its fractions and zones, the diplomacy triangle, the story
// flags, the psy installations and the map icon, the lists that announce every change to the
// main thread, and the blocks in which the state is read from a scenario's "main.ini" (a new
// game, with the difficulty bonuses) or a save and written again.
//
// The state owns its fractions and zones; they point back at it and at the scenario, which
// must outlive it. It has no lock: the lobby's reader/writer lock guards it. Free a state
// through TGameDataRelease, so none of its queued notifications runs against freed memory.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/OrderedTextDictionary.h"
#include "SharedGame/ZoneData.h"
#include "core/Observers.h"
#include "core/Types.h"

class TAdvisorInfo;
class TGameStream;
class TScenarioInfo;
class TScenarioSettings;
class TScenarioSettingsInfo;

class TGameData {
 public:
  using TGameList = TObserversListWithParamsSync<TGameData*>;
  using TFractionList = TObserversListWithParamsSync<TFractionData*>;
  using TGameFractionList = TObserversListWithParamsSync<TGameData*, TFractionData*>;
  using TGameZoneList = TObserversListWithParamsSync<TGameData*, TZoneData*>;
  using TGameFractionPairList = TObserversListWithParamsSync<TGameData*, TFractionData*, TFractionData*>;

  // An empty state of the scenario AScenario with its constants AConstants; both must
  // outlive it.
  TGameData(const TScenarioInfo& AScenario, const TScenarioSettingsInfo& AConstants);
  ~TGameData();
  TGameData(const TGameData&) = delete;
  TGameData& operator=(const TGameData&) = delete;

  // Reads the whole state, once, into a fresh object. ANewGame: a scenario's "main.ini",
  // with the difficulty bonuses of ":active:\Difficulty.ini" for the options'
  // difficulty; otherwise a save. AScenarioSettings (the lobby) must outlive the state.
  // Unknown identifiers, bad numbers and broken values raise EGameDataException.
  void Load(bool ANewGame, const TScenarioSettings& AScenarioSettings, TGameStream& AStream);
  // Writes the whole state in the order Load reads it.
  void Save(TGameStream& AStream) const;

  // --- properties ---
  const TScenarioInfo& Scenario() const { return *FScenario; }
  const TScenarioSettingsInfo& Constants() const { return *FConstants; }
  // The game's options (the lobby); null before Load.
  const TScenarioSettings* ScenarioSettings() const { return FScenarioSettings; }
  std::int32_t CurrentFraction() const { return FCurrentFraction; }
  // Logs the change and notifies OnCurrentFractionChanged, also when unchanged.
  void SetActiveFraction(std::int32_t Index);
  std::int32_t CurrentStep() const { return FCurrentStep; }
  void GoToNextStep();
  bool IconInThisStep() const { return FIconInThisStep; }
  const std::string& IconFile() const { return FIconFile; }
  TPoint IconPos() const { return FIconPos; }
  // The icon is shown this day when AIcon is not empty.
  void SetIcon(std::string_view AIcon, TPoint APosition);
  void HideIcon() { FIconInThisStep = false; }
  bool BrainPsyAtive() const { return FBrainPsyAtive; }
  bool BrainMixerActive() const { return FBrainMixerActive; }
  void SetBrainPsyAtive(bool Value);
  void SetBrainMixerActive(bool Value);
  // False for a flag never set.
  bool GetEventFlag(std::string_view AName) const;
  // A flag set false leaves the list: the save holds the true flags only, so a flag set true
  // again must come last in the game that goes on as in the one loaded.
  void SetEventFlag(std::string_view AName, bool Value);
  // The true flags in the order they were set true.
  const TOrderedTextDictionary<bool>& EventFlags() const { return FEventFlags; }
  // False for an advisor the game does not list.
  bool GetIsAdvisorEnabled(const TAdvisorInfo* AAdvisor) const;
  void SetIsAdvisorEnabled(const TAdvisorInfo* AAdvisor, bool Value);
  std::int32_t GetFractionsCount() const;
  // EGameDataException "Неизвестная группировка: %d" outside 0..count-1.
  TFractionData* GetFractionData(std::int32_t Index) const;
  // EGameDataException "Неизвестная зона: %d" outside 1..count.
  TZoneData* GetZoneData(std::int32_t AIndex) const;
  std::int32_t ZonesCount() const { return static_cast<std::int32_t>(FZones.size()); }
  // dsSelf for equal indexes; ERangeError for an index that names no fraction.
  TDiplomacyStatus GetDiplomaticStatus(std::int32_t AIndex1, std::int32_t AIndex2) const;
  // Nothing for equal indexes or an unchanged status; otherwise stores it and lets both
  // fractions recompute their positions and announce it, first then second.
  void SetDiplomaticStatus(std::int32_t AIndex1, std::int32_t AIndex2, TDiplomacyStatus Value);
  // The fraction whose identifier is AName; EGameDataException (Exception_48) when unknown.
  TFractionData* GetFractionByName(std::string_view AName) const;
  // Every fraction's IsAlive, in index order.
  void ActualizeLiveStatuses();
  // Drops the calls of this state's lists still queued to the main thread.
  void DropQueuedNotifications();

  TGameList& OnCurrentFractionChanged() { return FOnCurrentFractionChanged; }
  TFractionList& OnIdeologyFractionChanged() { return FOnIdeologyFractionChanged; }
  TGameFractionList& OnEnclaveFractionChanged() { return FOnEnclaveFractionChanged; }
  TGameZoneList& OnLastArtifactSearchChanged() { return FOnLastArtifactSearchChanged; }
  TGameZoneList& OnActiveMutantsPercentChanged() { return FOnActiveMutantsPercentChanged; }
  TGameZoneList& OnZoneMutantsCountChanged() { return FOnZoneMutantsCountChanged; }
  TGameZoneList& OnZoneTroopsCountChanged() { return FOnZoneTroopsCountChanged; }
  TGameZoneList& OnZoneBuildingsCountChanged() { return FOnZoneBuildingsCountChanged; }
  TGameZoneList& OnZoneOwnerChanged() { return FOnZoneOwnerChanged; }
  TGameFractionPairList& OnDiplomaticStatusChanged() { return FOnDiplomaticStatusChanged; }
  TGameList& OnAnyBrainControlChanged() { return FOnAnyBrainControlChanged; }

  // --- the handlers Load attaches to every fraction and zone ---
  void FractionOnIdeologyChanged(TFractionData* AFraction);
  void FractionOnEnclaveChanged(TFractionData* AFraction);
  void FractionOnDiplomaticStatusChanged(TFractionData* AFraction, TFractionData* AOther);
  void ZoneOnOwnerChanged(TZoneData* AZone, TFractionData* APreviousOwner);
  void ZoneOnLastArtifactSearchChanged(TZoneData* AZone);
  void ZoneOnActiveMutantsPercentChanged(TZoneData* AZone);
  void ZoneOnMutantsCountChanged(TZoneData* AZone);
  void ZoneOnTroopsCountChanged(TZoneData* AZone);
  void ZoneOnBuildingsCountChanged(TZoneData* AZone);

 private:
  // The triangle position of the pair; ERangeError for an index that names no fraction.
  std::size_t PairIndex(std::int32_t AIndex1, std::int32_t AIndex2) const;
  void LoadDiplomacy(TGameStream& AStream);
  void AddDifficultyBonuses();

  TGameList FOnCurrentFractionChanged;
  TFractionList FOnIdeologyFractionChanged;
  TGameFractionList FOnEnclaveFractionChanged;
  TGameZoneList FOnLastArtifactSearchChanged;
  TGameZoneList FOnActiveMutantsPercentChanged;
  TGameZoneList FOnZoneMutantsCountChanged;
  TGameZoneList FOnZoneTroopsCountChanged;
  TGameZoneList FOnZoneBuildingsCountChanged;
  TGameZoneList FOnZoneOwnerChanged;
  TGameFractionPairList FOnDiplomaticStatusChanged;
  TGameList FOnAnyBrainControlChanged;
  const TScenarioInfo* FScenario;
  const TScenarioSettingsInfo* FConstants;
  std::vector<std::unique_ptr<TFractionData>> FFractionsData;  // position = fraction index
  const TScenarioSettings* FScenarioSettings = nullptr;
  std::int32_t FCurrentFraction = -1;
  std::vector<std::unique_ptr<TZoneData>> FZones;             // zone N at N - 1
  std::map<const TAdvisorInfo*, bool> FAdvisorEnabledStatus;  // looked up only, never walked
  bool FBrainPsyAtive = false;
  bool FBrainMixerActive = false;
  std::int32_t FCurrentStep = 0;
  TOrderedTextDictionary<bool> FEventFlags;
  std::vector<TDiplomacyStatus> FDiplomaticStatuses;  // the pair (high, low) at high*(high+1)/2 - low - 1
  bool FIconInThisStep = false;
  std::string FIconFile;
  TPoint FIconPos;
};

// Frees a game state where none of its queued notifications can be running: at once on the
// main thread; from another thread its queued calls are dropped and the main thread frees it
// next time it runs its queue.
struct TGameDataRelease {
  void operator()(TGameData* AGame) const;
};
using TGameDataPtr = std::unique_ptr<TGameData, TGameDataRelease>;

// The code of a status in the "Diplomacy" block and back. dsAlwaysNeutral has a code of its
// own (4); every other status not named by a code is written, and every unknown code read,
// as always-ally.
std::int32_t DiplomacyStatusCode(TDiplomacyStatus AStatus);
TDiplomacyStatus DiplomacyStatusFromCode(std::int32_t ACode);

// An integer of the current block of a save, ADefault when absent; a value outside
// AMin..AMax raises EGameDataException naming the block, the key and the value.
std::int32_t ReadSaveInt(TGameStream& AStream, std::string_view AName, std::int32_t ADefault, std::int32_t AMin,
                         std::int32_t AMax);
