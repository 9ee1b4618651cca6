/*
 * Holds the running state of one game and moves it between memory and a stream. Load fills a fresh
 * object in stages: advisors, psy flags and diplomacy first, then the fractions, the zones, and a
 * finishing pass that needs both; Save writes blocks that mirror this. Diplomacy lives in one flat
 * table with a single entry per pair of fractions, which PairIndex addresses for both directions.
 * Changes in a fraction or zone reach the outside through small handlers that pass them to the
 * state's own lists. A state is released on the main thread, whichever thread gives it up.
 */
#include "SharedGame/GameData.h"

#include <algorithm>

#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioSettings.h"
#include "services/DebugUtils.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "core/Threads.h"

namespace {

// What a pair absent from the "Diplomacy" block in both spellings reads as before the
// fallback to neutrality.
constexpr std::int32_t kNoDiplomacyCode = -2;

}  // namespace

// Several statuses share code 3 through the default, dsSelf among them, so the way back through
// DiplomacyStatusFromCode is exact only for the statuses named here and for always-ally.
std::int32_t DiplomacyStatusCode(TDiplomacyStatus AStatus) {
  switch (AStatus) {
    case TDiplomacyStatus::dsAlwaysWar:
      return -1;
    case TDiplomacyStatus::dsWar:
      return 0;
    case TDiplomacyStatus::dsNeutral:
      return 1;
    case TDiplomacyStatus::dsAlly:
      return 2;
    // Written as 3 it would come back as always-ally.
    case TDiplomacyStatus::dsAlwaysNeutral:
      return 4;
    default:
      return 3;
  }
}

TDiplomacyStatus DiplomacyStatusFromCode(std::int32_t ACode) {
  switch (ACode) {
    case -1:
      return TDiplomacyStatus::dsAlwaysWar;
    case 0:
      return TDiplomacyStatus::dsWar;
    case 1:
      return TDiplomacyStatus::dsNeutral;
    case 2:
      return TDiplomacyStatus::dsAlly;
    case 4:
      return TDiplomacyStatus::dsAlwaysNeutral;
    default:
      return TDiplomacyStatus::dsAlwaysAlly;
  }
}

// Both bounds are inclusive. The default passes through the same check, so a caller has to pick
// one inside AMin..AMax, or an absent key raises the error as well.
std::int32_t ReadSaveInt(TGameStream& AStream, std::string_view AName, std::int32_t ADefault, std::int32_t AMin,
                         std::int32_t AMax) {
  const std::int32_t value = AStream.ReadInt(AName, ADefault);
  if (value < AMin || value > AMax)
    RaiseGameDataError("[Other].BadValueInSave", AStream.CurrentBlock(), std::string(AName), value);
  return value;
}

TGameData::TGameData(const TScenarioInfo& AScenario, const TScenarioSettingsInfo& AConstants)
    : FScenario(&AScenario), FConstants(&AConstants) {}

// Members are destroyed in reverse order of declaration, so FZones goes before FFractionsData. The
// fractions are still whole here and can let go of their knowledge first.
TGameData::~TGameData() {
  // A fraction's knowledge follows the zones, which go before the fractions.
  for (const std::unique_ptr<TFractionData>& fraction : FFractionsData) fraction->SetKnownData(nullptr);
}

void TGameData::Load(bool ANewGame, const TScenarioSettings& AScenarioSettings, TGameStream& AStream) {
  TV_ASSERT(FFractionsData.empty() && FZones.empty(), "A game state is loaded once");
  FEventFlags.Clear();
  FAdvisorEnabledStatus.clear();
  // Stored before anything is read, because AddDifficultyBonuses takes the difficulty and the
  // player fractions from it at the end of Load.
  FScenarioSettings = &AScenarioSettings;
  {
    const TStreamBlock block(AStream, "Advisors");
    // An advisor the stream does not mention starts enabled. Each advisor of the scenario gets an
    // entry here, so the false of GetIsAdvisorEnabled is left for advisors outside that list.
    for (const TAdvisorInfo* advisor : FScenario->Advisors())
      FAdvisorEnabledStatus[advisor] = AStream.ReadBool(advisor->Identificator(), true);
  }
  {
    const TStreamBlock block(AStream, "PsyControl");
    FBrainPsyAtive = AStream.ReadBool("BrainPsy", false);
    FBrainMixerActive = AStream.ReadBool("BrainMixer", false);
  }
  // The table needs only the scenario's fraction count, so it can be filled before any fraction
  // exists, and GetDiplomaticStatus already answers while the fractions load.
  LoadDiplomacy(AStream);
  for (std::int32_t i = 0; i < GetFractionsCount(); ++i) {
    // The fraction enters the vector before it loads, so GetFractionData finds it and those before
    // it during its Load, but not the ones after it.
    TFractionData& fraction =
        *FFractionsData.emplace_back(std::make_unique<TFractionData>(*this, *FScenario->GetFractionInfo(i)));
    fraction.Load(AStream);
    // Subscribed after the fraction's Load, so changes made while it reads its own fields do not
    // reach the game's lists.
    fraction.OnIdeologyChanged().Subscribe(this, &TGameData::FractionOnIdeologyChanged);
    fraction.OnEnclaveChanged().Subscribe(this, &TGameData::FractionOnEnclaveChanged);
    fraction.OnDiplomaticStatusChanged().Subscribe(this, &TGameData::FractionOnDiplomaticStatusChanged);
  }
  // Zone numbers start at 1 and are appended in order, which puts zone N at position N - 1, where
  // GetZoneData looks for it.
  for (std::int32_t number = 1; number <= FScenario->ZonesCount(); ++number) {
    TZoneData& zone = *FZones.emplace_back(std::make_unique<TZoneData>(*this, number));
    zone.Load(AStream);
    zone.SetOnLastArtifactSearchChanged({this, &TGameData::ZoneOnLastArtifactSearchChanged});
    zone.SetOnActiveMutantsPercentChanged({this, &TGameData::ZoneOnActiveMutantsPercentChanged});
    zone.SetOnMutantsCountChanged({this, &TGameData::ZoneOnMutantsCountChanged});
    zone.SetOnTroopsCountChanged({this, &TGameData::ZoneOnTroopsCountChanged});
    zone.SetOnBuildingsCountChanged({this, &TGameData::ZoneOnBuildingsCountChanged});
    zone.OnOwnerChanged().Subscribe(this, &TGameData::ZoneOnOwnerChanged);
  }
  // The second pass waits until every fraction and zone exists, so an object can look up any
  // other. The fractions finish last, after all zones have had their LoadFinally.
  for (const auto& zone : FZones) zone->LoadFinally(*this);
  for (const auto& fraction : FFractionsData) fraction->LoadFinal(AStream);

  // This block stays open to the end of the function, so "Step" below is read from it too. The
  // bonuses come from a reader of their own and do not disturb it.
  const TStreamBlock block(AStream, "Scenario");
  FIconInThisStep = AStream.ReadBool("IconInThisStep", false);
  FIconFile = DataPath(AStream, "IconFile", AStream.ReadStrWithDefault("IconFile", ""));
  FIconPos = TPoint(AStream.ReadInt("IconPos-X", 0), AStream.ReadInt("IconPos-Y", 0));
  // The stream holds names only; a listed flag is a true one. Adding them in stream order restores
  // the order in which they were set.
  for (const std::string& flag : AStream.ReadStrArray("EventFlags")) FEventFlags.AddOrSetValue(flag, true);
  // A new game keeps step 0 from the member's initializer, and the first GoToNextStep makes it 1.
  // A save without "Step" continues at 1.
  if (ANewGame)
    AddDifficultyBonuses();
  else
    FCurrentStep = AStream.ReadInt("Step", 1);
}

void TGameData::LoadDiplomacy(TGameStream& AStream) {
  const std::int32_t count = GetFractionsCount();
  // One entry per unordered pair: 4 fractions give 4 * 3 / 2 = 6. With no fractions, max turns -1
  // into 0 before the cast to an unsigned type. The table must have its full size before the loop,
  // since PairIndex checks positions against it.
  FDiplomaticStatuses.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(std::max(count - 1, 0)) / 2,
                             TDiplomacyStatus::dsNeutral);
  const TStreamBlock block(AStream, "Diplomacy");
  for (std::int32_t low = 0; low < count; ++low)
    for (std::int32_t high = low + 1; high < count; ++high) {
      const std::string& first = FScenario->GetFractionInfo(low)->Identificator();
      const std::string& second = FScenario->GetFractionInfo(high)->Identificator();
      // The spelling with the lower index first wins when both are present; it is also the one
      // Save writes. The marker for absence cannot be -1, because that is the code of always-war.
      std::int32_t code = AStream.ReadInt(first + "-" + second, kNoDiplomacyCode);
      if (code == kNoDiplomacyCode) code = AStream.ReadInt(second + "-" + first, kNoDiplomacyCode);
      if (code == kNoDiplomacyCode) code = DiplomacyStatusCode(TDiplomacyStatus::dsNeutral);
      FDiplomaticStatuses[PairIndex(low, high)] = DiplomacyStatusFromCode(code);
    }
}

// Needs the fractions loaded and FScenarioSettings set. The two option sets are read once from the
// sections named after the level, such as level + "-AI", and then shared out among the fractions.
void TGameData::AddDifficultyBonuses() {
  TIniReader reader(":active:\\Difficulty.ini");
  const std::string level(DifficultyLevels[FScenarioSettings->Difficulty()]);
  TDifficultOptions forAI;
  TDifficultOptions forPlayer;
  {
    const TStreamBlock block(reader, level + "-AI");
    forAI.Load(reader);
  }
  {
    const TStreamBlock block(reader, level + "-Player");
    forPlayer.Load(reader);
  }
  for (const auto& fraction : FFractionsData) {
    const TDifficultOptions& options =
        FScenarioSettings->IsPlayerFraction(fraction->FractionIndex()) ? forPlayer : forAI;
    // The bonus goes on top of what the fraction has loaded: 100 of a resource and an option of 50
    // give 150.
    for (const TFractionResources resource : EnumValues<TFractionResources>())
      fraction->SetResources(resource, CheckedAdd(fraction->GetResources(resource), options[resource]));
  }
}

void TGameData::Save(TGameStream& AStream) const {
  {
    const TStreamBlock block(AStream, "Advisors");
    // Walks the scenario's list and not the map, which is ordered by pointer values and could give
    // another order in each run.
    for (const TAdvisorInfo* advisor : FScenario->Advisors())
      AStream.WriteValue(advisor->Identificator(), GetIsAdvisorEnabled(advisor));
  }
  {
    const TStreamBlock block(AStream, "PsyControl");
    AStream.WriteValue("BrainPsy", FBrainPsyAtive);
    AStream.WriteValue("BrainMixer", FBrainMixerActive);
  }
  {
    const TStreamBlock block(AStream, "Diplomacy");
    const std::int32_t count = GetFractionsCount();
    // Each pair is written once, lower index first, the spelling LoadDiplomacy tries first. The
    // diagonal is left out, as dsSelf is never stored.
    for (std::int32_t low = 0; low < count; ++low)
      for (std::int32_t high = low + 1; high < count; ++high)
        AStream.WriteValue(
            FScenario->GetFractionInfo(low)->Identificator() + "-" + FScenario->GetFractionInfo(high)->Identificator(),
            DiplomacyStatusCode(GetDiplomaticStatus(low, high)));
  }
  for (const auto& fraction : FFractionsData) fraction->Save(AStream);
  for (const auto& zone : FZones) zone->Save(AStream);
  // Kept apart from the fractions' first part and placed after the zones, in step with LoadFinal,
  // which Load calls once the zones are read.
  for (const auto& fraction : FFractionsData) fraction->SaveFinal(AStream);
  const TStreamBlock block(AStream, "Scenario");
  AStream.WriteValue("IconInThisStep", FIconInThisStep);
  AStream.WriteValue("IconFile", FIconFile);
  AStream.WriteValue("IconPos-X", FIconPos.X);
  AStream.WriteValue("IconPos-Y", FIconPos.Y);
  std::vector<std::string> flags;
  // The values can be left out because SetEventFlag removes a flag instead of storing false, so
  // each name in the list stands for true.
  for (const auto& [name, value] : FEventFlags) flags.push_back(name);
  AStream.WriteValue("EventFlags", flags);
  AStream.WriteValue("Step", FCurrentStep);
}

// A negative index means that no fraction is active. An index past the last fraction raises from
// GetFractionData while the log text is built, before FCurrentFraction changes or anyone is
// notified.
void TGameData::SetActiveFraction(std::int32_t Index) {
  const std::string text = Index < 0 ? Format("New fraction: ??? [%d]", Index)
                                     : Format("New fraction: %s [%d]", GetFractionData(Index)->Identificator(), Index);
  LogWithStack("TGameData", "SetActiveFraction", text);
  FCurrentFraction = Index;
  FOnCurrentFractionChanged.Notify(this);
}

void TGameData::GoToNextStep() { FCurrentStep = CheckedAdd(FCurrentStep, 1); }

// An empty AIcon hides the icon and also overwrites the stored file and position, while HideIcon
// clears only the flag and keeps both.
void TGameData::SetIcon(std::string_view AIcon, TPoint APosition) {
  FIconFile = std::string(AIcon);
  FIconPos = APosition;
  FIconInThisStep = !AIcon.empty();
}

// Both psy flags announce through the same list, so a listener has to read BrainPsyAtive and
// BrainMixerActive to learn which one changed. Setting the same value again stays silent.
void TGameData::SetBrainPsyAtive(bool Value) {
  if (FBrainPsyAtive == Value) return;
  FBrainPsyAtive = Value;
  FOnAnyBrainControlChanged.Notify(this);
}

void TGameData::SetBrainMixerActive(bool Value) {
  if (FBrainMixerActive == Value) return;
  FBrainMixerActive = Value;
  FOnAnyBrainControlChanged.Notify(this);
}

bool TGameData::GetEventFlag(std::string_view AName) const { return FEventFlags.ValueOr(AName, false); }

void TGameData::SetEventFlag(std::string_view AName, bool Value) {
  if (Value)
    FEventFlags.AddOrSetValue(AName, true);
  else
    FEventFlags.Remove(AName);
}

bool TGameData::GetIsAdvisorEnabled(const TAdvisorInfo* AAdvisor) const {
  // Uses find because operator[] would add an entry for an advisor merely asked about, and cannot
  // be called in a const method.
  const auto found = FAdvisorEnabledStatus.find(AAdvisor);
  return found != FAdvisorEnabledStatus.end() && found->second;
}

void TGameData::SetIsAdvisorEnabled(const TAdvisorInfo* AAdvisor, bool Value) {
  FAdvisorEnabledStatus[AAdvisor] = Value;
}

// Taken from the scenario and not from FFractionsData, so it is already right while Load is still
// creating the fractions.
std::int32_t TGameData::GetFractionsCount() const { return FScenario->FractionsCount(); }

// Checks against the fractions created so far, not the scenario's count. The state keeps ownership
// of the returned object.
TFractionData* TGameData::GetFractionData(std::int32_t Index) const {
  if (Index < 0 || Index >= static_cast<std::int32_t>(FFractionsData.size()))
    throw EGameDataException(Format("Неизвестная группировка: %d", Index));
  return FFractionsData[static_cast<std::size_t>(Index)].get();
}

TZoneData* TGameData::GetZoneData(std::int32_t AIndex) const {
  if (AIndex < 1 || AIndex > ZonesCount()) throw EGameDataException(Format("Неизвестная зона: %d", AIndex));
  return FZones[static_cast<std::size_t>(AIndex - 1)].get();
}

// The order of the two indexes does not matter, but they must differ. For 2 and 2 the formula
// gives 3 - 2 - 1 = 0, the entry of pair (1, 0), so both callers deal with equal indexes first.
std::size_t TGameData::PairIndex(std::int32_t AIndex1, std::int32_t AIndex2) const {
  // Without the check a negative index lands on another pair's entry.
  const std::int32_t count = GetFractionsCount();
  CheckIndexRange(AIndex1, count);
  CheckIndexRange(AIndex2, count);
  const std::int64_t high = std::max(AIndex1, AIndex2);
  const std::int64_t low = std::min(AIndex1, AIndex2);
  // Row high fills positions high * (high - 1) / 2 up to high * (high + 1) / 2 - 1, with low
  // falling. Pair (1, 0) is at 0, (2, 1) at 1, (2, 0) at 2, (3, 2) at 3 and (3, 0) at 5, the last
  // of 4 fractions. The 64-bit operands keep the product from overflowing.
  const std::int64_t position = high * (high + 1) / 2 - low - 1;
  CheckIndexRange(position, static_cast<std::int64_t>(FDiplomaticStatuses.size()));
  return static_cast<std::size_t>(position);
}

TDiplomacyStatus TGameData::GetDiplomaticStatus(std::int32_t AIndex1, std::int32_t AIndex2) const {
  if (AIndex1 == AIndex2) {
    // Equal indexes never reach PairIndex, so they are checked here; otherwise a bad index paired
    // with itself would pass for dsSelf.
    CheckIndexRange(AIndex1, GetFractionsCount());
    return TDiplomacyStatus::dsSelf;
  }
  return FDiplomaticStatuses[PairIndex(AIndex1, AIndex2)];
}

void TGameData::SetDiplomaticStatus(std::int32_t AIndex1, std::int32_t AIndex2, TDiplomacyStatus Value) {
  if (AIndex1 == AIndex2) return;
  // A reference into the table: the one entry serves both directions, so a single write changes
  // the status as seen from either fraction.
  TDiplomacyStatus& stored = FDiplomaticStatuses[PairIndex(AIndex1, AIndex2)];
  if (stored == Value) return;
  stored = Value;
  TFractionData* first = GetFractionData(AIndex1);
  TFractionData* second = GetFractionData(AIndex2);
  // The new value is already in the table, so both fractions see it when they look the status up,
  // the first one included.
  first->ChangeDiplomaticStatus(second);
  second->ChangeDiplomaticStatus(first);
}

TFractionData* TGameData::GetFractionByName(std::string_view AName) const {
  // The ID of the scenario's info is used as the position in FFractionsData, which holds because
  // Load creates the fractions in the scenario's index order.
  return GetFractionData(FScenario->GetFractionInfoByName(AName)->ID());
}

void TGameData::ActualizeLiveStatuses() {
  for (const auto& fraction : FFractionsData) fraction->ActualizeLiveStatus();
}

void TGameData::DropQueuedNotifications() {
  // Queued calls are found by the address of their list, and the cast to const void* lets lists of
  // different types share one loop. A list added to the class must be added here too, or its
  // queued calls could outlive the state.
  for (const void* list :
       {static_cast<const void*>(&FOnCurrentFractionChanged), static_cast<const void*>(&FOnIdeologyFractionChanged),
        static_cast<const void*>(&FOnEnclaveFractionChanged), static_cast<const void*>(&FOnLastArtifactSearchChanged),
        static_cast<const void*>(&FOnActiveMutantsPercentChanged),
        static_cast<const void*>(&FOnZoneMutantsCountChanged), static_cast<const void*>(&FOnZoneTroopsCountChanged),
        static_cast<const void*>(&FOnZoneBuildingsCountChanged), static_cast<const void*>(&FOnZoneOwnerChanged),
        static_cast<const void*>(&FOnDiplomaticStatusChanged), static_cast<const void*>(&FOnAnyBrainControlChanged)})
    TThread::RemoveQueuedEvents(list);
}

// This and the handlers below pass an event of one fraction or zone on to a list of the whole
// game, so a listener subscribes once instead of to each object.
void TGameData::FractionOnIdeologyChanged(TFractionData* AFraction) { FOnIdeologyFractionChanged.Notify(AFraction); }

void TGameData::FractionOnEnclaveChanged(TFractionData* AFraction) {
  FOnEnclaveFractionChanged.Notify(this, AFraction);
}

void TGameData::FractionOnDiplomaticStatusChanged(TFractionData* AFraction, TFractionData* AOther) {
  FOnDiplomaticStatusChanged.Notify(this, AFraction, AOther);
}

// The previous owner is not passed on; listeners get the zone, whose owner they can ask for
// themselves.
void TGameData::ZoneOnOwnerChanged(TZoneData* AZone, TFractionData*) { FOnZoneOwnerChanged.Notify(this, AZone); }

void TGameData::ZoneOnLastArtifactSearchChanged(TZoneData* AZone) { FOnLastArtifactSearchChanged.Notify(this, AZone); }

void TGameData::ZoneOnActiveMutantsPercentChanged(TZoneData* AZone) {
  FOnActiveMutantsPercentChanged.Notify(this, AZone);
}

void TGameData::ZoneOnMutantsCountChanged(TZoneData* AZone) { FOnZoneMutantsCountChanged.Notify(this, AZone); }

void TGameData::ZoneOnTroopsCountChanged(TZoneData* AZone) { FOnZoneTroopsCountChanged.Notify(this, AZone); }

void TGameData::ZoneOnBuildingsCountChanged(TZoneData* AZone) { FOnZoneBuildingsCountChanged.Notify(this, AZone); }

void TGameDataRelease::operator()(TGameData* AGame) const {
  if (!AGame) return;
  if (TThread::IsMainThread()) {
    delete AGame;
    return;
  }
  // A call of its lists may be running on the main thread right now: the main thread frees
  // it after that call, and none of its later calls is left to run.
  AGame->DropQueuedNotifications();
  // The lambda takes over the bare pointer, so this call may return while the state still exists.
  // What the state points to, such as the scenario, has to last until the main thread has run the
  // deletion.
  TThread::Queue(nullptr, [AGame] { delete AGame; });
}
