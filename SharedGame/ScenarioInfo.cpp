/*
 * Builds the static data of a scenario in one ordered pass and then answers lookups on it. Load
 * fills the object lists so that each comes after the lists it refers to, pulls in fractions by
 * name through one shared callback, and ends with checks across the finished lists. The private
 * load steps reach the files through FFiles, which is set only while Load runs. Faulty entries are
 * mostly reported and skipped, while a reference that cannot be resolved raises. Lookups by name
 * ignore case where they go through FoldCase.
 */
#include "SharedGame/ScenarioInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "FileManagerUtils/FilePaths.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioSettings.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"
#include "core/Streams.h"

namespace {

// Random events cannot be of these types: they need a story to make sense.
bool IsStoryOnlyType(TStoryEventType AType) {
  using enum TStoryEventType;
  return AType == setInfo || AType == setChangeZonaOwner || AType == setAvailableAdvisor || AType == setMCMove ||
         AType == setMCAttack || AType == setCheckBuilding;
}

// Turns the null of a failed Find into an error. AKey names the message and AName fills it, so
// each lookup below differs only in its list and key.
template <class T>
T* FindOrRaise(const TScenarioObjects<T>& AList, std::string_view AName, std::string_view AKey) {
  T* found = AList.Find(AName);
  if (!found) RaiseGameDataError(AKey, std::string(AName));
  return found;
}

}  // namespace

namespace {

// Whether AValue fits the trader key AKey: a number that reads as one, and a "Need" that names a
// zone of the map or none. Keys that hold no number always fit; what a number means beyond that
// (a factor of 0 or below deals in nothing, a cost below 0 takes nothing) is the rules' concern.
bool TraderValueFits(std::string_view AKey, const std::string& AValue, std::int32_t AZonesCount) {
  // "Coef-" is a prefix, so any key that starts with it is tested here. "0.5" and "False" fit,
  // "abc" does not, and the finite test also refuses infinity and NaN should the parser accept
  // them.
  if (StartsText("Coef-", AKey)) {
    double factor = 0;
    return AValue == "False" || (TryStrToFloat(AValue, factor) && std::isfinite(factor));
  }
  for (const char* key : {"SortOrder", "Cost", "Chance", "Need", "StartStep", "EndStep"}) {
    if (!SameText(AKey, key)) continue;
    std::int32_t value = 0;
    if (!TryStrToInt(AValue, value)) return false;
    // 0 stands for no zone. On a map of 30 zones, "Need" may be 0 to 30, and 31 is refused; the
    // other keys take any integer.
    return !SameText(AKey, "Need") || (value >= 0 && value <= AZonesCount);
  }
  return true;
}

}  // namespace

// Tests the raw lines of a section before the block is read as numbers. The first bad value is
// reported and drops the whole trader, so one trader causes at most one report.
std::vector<std::pair<std::string, std::int32_t>> LoadTraderList(IScenarioFiles& AFiles, std::int32_t AZonesCount) {
  const std::string path = ":active:\\Traders.ini";
  const auto reader = AFiles.OpenIni(path);
  std::vector<std::pair<std::string, std::int32_t>> traders;
  for (const std::string& section : AFiles.IniSections(path)) {
    bool fits = true;
    for (const std::string& line : reader->BlockAsArray(section)) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      // Splits at the first equals sign only: "Need=3=4" gives the value "3=4", which then fails
      // as a number.
      const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
      if (TraderValueFits(key, value, AZonesCount)) continue;
      ReportBadValue("Traders.ini", section, key, value);
      fits = false;
      break;
    }
    if (!fits) continue;
    std::int32_t order = 0;
    {
      TStreamBlock block(*reader, section);
      order = reader->ReadInt("SortOrder", 0);
    }
    // Inserts before the first trader with a greater order, which keeps equal orders in file
    // order. For A=5, B=2, C=5 the list grows as A, then B A, then B A C. With >= in place of >, C
    // would land before A.
    const auto at = std::find_if(traders.begin(), traders.end(), [&](const auto& T) { return T.second > order; });
    traders.emplace(at, section, order);
  }
  return traders;
}

// Called before a name from the scenario data is put into a path as a single component: for
// fractions, special events and terrain types.
void CheckConfinedName(std::string_view AName) {
  if (!IsConfinedPathComponent(AName))
    throw EGameDataException(Format("Имя \"%s\" не может быть именем файла или папки", std::string(AName)));
}

// An empty tutorial exists from the start, because Tutorial() dereferences the pointer without a
// test.
TScenarioInfo::TScenarioInfo() : FTutorial(std::make_unique<TTutorialInfo>()) {}

TScenarioInfo::~TScenarioInfo() = default;

void TScenarioInfo::Load(const TScenarioSettings& ASettings, const TScenarioSettingsInfo& AConstants,
                         TGameStream& AMainStream, IScenarioSources& AFiles) {
  // Lets LoadZonesInfo, LoadTypeLand and the other steps reach the files without a parameter of
  // their own.
  FFiles = &AFiles;
  // Clears FFiles on every way out of Load, exceptions included, since the sources belong to the
  // caller and may be gone afterwards.
  struct TForget {
    IScenarioSources*& Files;
    ~TForget() { Files = nullptr; }
  } forget{FFiles};
  FDisabledZonesForMainBase = AConstants.DisabledZonesForMainBase();

  // Goods come first because buildings and receipts are read against them.
  FGoods.Load(AFiles);
  FUpgrades.Load(AFiles, AConstants.ExcludedUpgrades());
  FIdeologies.Load(AFiles);
  FBuilds.Load(AFiles, AConstants.ExcludedBuildings(), FGoods);
  FLeaders.Load(AFiles);
  // Needs both goods and buildings, so it cannot move above either.
  FReceipts.Load(AFiles, FGoods, FBuilds);

  {
    const auto settings = AFiles.OpenIni(":active:\\map\\Settings.ini");
    // Null when the bitmap is missing; the map is then loaded with a null pointer for the area.
    const auto area = AFiles.OpenFile(":active:\\map\\map.bt");
    FMap.Load(*settings, area.get());
  }
  // Has to run before the brain fractions are loaded below, as these are named by the special
  // events.
  LoadSpecialEvents(AConstants);
  // Needs FMap for the number of areas, and sets the ZonesCount() used by the owner loop and
  // CheckAIProfiles.
  LoadZonesInfo();
  // Takes the goods, buildings and upgrades as sources, and must itself be ready before the
  // fraction loader uses it.
  FFractionAIInfo.Load(AFiles, TAIProfileSources{FGoods, FBuilds, FUpgrades});

  // Writes straight into FFractionInfo, so the order of the calls below decides the order of the
  // fractions.
  TFractionLoader loader(AFiles, FFractionInfo, FIdeologies, FFractionAIInfo);
  // Fraction names become file names: a hostile one is refused before any path is built.
  const TLoadFraction loadFraction = [&loader](std::string_view AName) {
    CheckConfinedName(AName);
    return loader.LoadFraction(AName);
  };
  for (const std::string& name : AConstants.PlayerGroups()) loadFraction(name);
  loadFraction("Mutants");
  loadFraction(AConstants.OwnerFractionOfAbandonedZone());
  // Only the fraction of an enabled installation is loaded; the event itself is there either way.
  if (AConstants.BrainPsy()) loadFraction(FSpecialEvents[TSpecialEvents::seBrainPsyWorkEvent]->NewFraction());
  if (AConstants.BrainMixer()) loadFraction(FSpecialEvents[TSpecialEvents::seBrainMixerWorkEvent]->NewFraction());

  // Gets the callback so that a fraction met while reading advisors can be loaded on demand.
  FAdvisors.Load(AFiles, loadFraction);

  // Starting owners come from the game's "main.ini", blocks "Zona1" to "Zona" plus the zone count.
  // A zone without "Owner" adds no fraction.
  for (std::int32_t zone = 1; zone <= ZonesCount(); ++zone) {
    std::string owner;
    {
      TStreamBlock block(AMainStream, "Zona" + IntToStr(zone));
      owner = AMainStream.ReadStrWithDefault("Owner", "");
    }
    if (!owner.empty()) loadFraction(owner);
  }

  // With story events off, the file is not opened, so fractions named only there are not loaded
  // through it.
  if (ASettings.EnableStoryEvents()) LoadStoryEvents(loadFraction);
  if (ASettings.EnableRandomEvents()) LoadRandomEvents(loadFraction, AConstants);
  // The fraction list already is the loader's, in the order of first load.
  EndLoadSpecialEvents();
  // The checks wait until here because events, advisors and zone owners can still add fractions.
  CheckAIProfiles(AConstants);
  FillAdvisorsByFraction();
  CheckFractionProfiles();
  LoadTraders();
  FRules.Load(AFiles);
  // A fresh object first, so a scenario without "tutorial.ini" ends with an empty tutorial.
  FTutorial = std::make_unique<TTutorialInfo>();
  if (AFiles.FileExists(":active:\\tutorial.ini")) FTutorial->Load(*AFiles.OpenIni(":active:\\tutorial.ini"));
}

// Opens the four map files once and shares the readers between all zones.
void TScenarioInfo::LoadZonesInfo() {
  const auto links = FFiles->OpenIni(":active:\\map\\Links.ini");
  const auto terr = FFiles->OpenIni(":active:\\map\\Territories.ini");
  const auto terrInfo = FFiles->OpenIni(":active:\\map\\TerritoriesInfo.ini");
  const auto iconCoord = FFiles->OpenIni(":active:\\map\\Territories_Icon_Coordinates.ini");
  FZoneInfo.clear();
  for (std::int32_t zone = 1; zone <= FMap.AreasCount(); ++zone) {
    // The zone joins the list before its own Load. While zone 2 of 3 loads, ZonesCount() is
    // therefore 2 and GetZoneInfo(3) raises, so zone loading cannot look up later zones.
    FZoneInfo.push_back(std::make_unique<TZoneInfo>(zone));
    FZoneInfo.back()->Load(*this, *links, *terr, *terrInfo, *iconCoord);
  }
}

// First half of the special events: the files are read while no fraction has been loaded yet.
// EndLoadSpecialEvents finishes them.
void TScenarioInfo::LoadSpecialEvents(const TScenarioSettingsInfo& AConstants) {
  for (const TSpecialEvents event : EnumValues<TSpecialEvents>()) {
    const std::string& name = AConstants.SpecialEventNamesList(event);
    CheckConfinedName(name);
    FSpecialEvents[event] = std::make_unique<TSpecialEventInfo>(name);
    FSpecialEvents[event]->Load(*FFiles->OpenIni(":active:\\SpecialEvents\\" + name + ".ini"), event);
  }
}

// Second half, handed the whole scenario, so it must follow the fractions and the other events.
// Dereferences each entry, which LoadSpecialEvents has created.
void TScenarioInfo::EndLoadSpecialEvents() {
  for (const auto& event : FSpecialEvents) event->EndLoad(*this);
}

void TScenarioInfo::LoadStoryEvents(const TLoadFraction& AFractionLoader) {
  const std::string path = ":active:\\Events_Story.ini";
  const auto reader = FFiles->OpenIni(path);
  std::set<std::string> met;
  FStoryEvents.clear();
  for (const std::string& section : FFiles->IniSections(path)) {
    if (section.find(',') != std::string::npos) {
      ReportDataError("[Other].Exception_74", section);
      continue;
    }
    // Compares with regard to case and keeps the first of equal names. A name counts as met even
    // if its event is dropped below for its type.
    if (!met.insert(section).second) {
      ReportDataError("[Other].Exception_57", section);
      continue;
    }
    // The index is the place the event will take in the list. If B of A, B, C has an unknown type,
    // the indexes given are 0, 1, 1, and the kept events A and C sit at 0 and 1.
    auto event = std::make_unique<TStoryEventInfo>(static_cast<std::int32_t>(FStoryEvents.size()), section,
                                                   AFractionLoader, *this, *reader);
    if (event->EventType() != TStoryEventType::setUnknown) FStoryEvents.push_back(std::move(event));
  }
}

void TScenarioInfo::LoadRandomEvents(const TLoadFraction& AFractionLoader, const TScenarioSettingsInfo& AConstants) {
  FRandomEvents.clear();
  // Sorted, so that the indexes do not hang on the order in which the folder is listed.
  for (const std::string& identifier : ListObjectsSorted(*FFiles, ":active:\\RandomEvents")) {
    const auto& disabled = AConstants.DisabledRandomEvents();
    if (std::any_of(disabled.begin(), disabled.end(),
                    [&](const std::string& AName) { return SameText(AName, identifier); }))
      continue;
    // Numbered by the events kept so far: one refused below leaves no gap, as the next takes its
    // index.
    auto event = std::make_unique<TRandomEventInfo>(static_cast<std::int32_t>(FRandomEvents.size()), identifier);
    const auto reader = FFiles->OpenIni(":active:\\RandomEvents\\" + identifier + ".ini");
    {
      TStreamBlock block(*reader, "main");
      event->Load(AFractionLoader, *this, *reader);
    }
    // The type is known only after Load, so fractions the event has pulled in by then stay loaded
    // even though the event is left out.
    if (IsStoryOnlyType(event->EventType())) {
      ReportDataError("[Other].Exception_5", identifier + ".ini", std::string(StoryEventTypes[event->EventType()]));
      continue;
    }
    FRandomEvents.push_back(std::move(event));
  }
}

// Only reports; the profile stays in use. A profile is checked only if it may change an
// installation the scenario has switched on.
void TScenarioInfo::CheckAIProfiles(const TScenarioSettingsInfo& AConstants) {
  const auto invalidZone = [&](std::int32_t AZone) { return AZone <= 0 || AZone > ZonesCount(); };
  for (const TFractionAIInfo* profile : FFractionAIInfo) {
    if (profile->Psy().CanChange && AConstants.BrainPsy() && invalidZone(AConstants.BrainPsyBasedZona()))
      ReportDataError("[Other].Exception_62", profile->Name());
    if (profile->Mixer().CanChange && AConstants.BrainMixer() && invalidZone(AConstants.BrainMixerBasedZona()))
      ReportDataError("[Other].Exception_61", profile->Name());
  }
}

// Advisors without a fraction get no entry. The key is folded here and again in
// GetAdvisorByFraction; both must fold alike or the lookup misses.
void TScenarioInfo::FillAdvisorsByFraction() {
  FAdvisorsByFraction.clear();
  for (const TAdvisorInfo* advisor : FAdvisors)
    if (advisor->Fraction()) FAdvisorsByFraction[FoldCase(advisor->Fraction()->Identificator())].push_back(advisor);
}

void TScenarioInfo::CheckFractionProfiles() {
  for (const TFractionInfo* fraction : FFractionInfo) {
    // A null ideology asks for the main entry, the fallback for entries without a profile.
    const TFractionIdeologyInfo* main = fraction->IdeologyInfo(nullptr);
    for (const auto& [ideology, entry] : fraction->IdeologyEntries()) {
      // An entry without a profile of its own falls back on the main entry's. Without a main
      // entry that lookup fails, and it would fail in the middle of a game: refuse the load.
      if (!entry->AIInfo && !main)
        RaiseGameDataError("[Other].Exception_73", fraction->Identificator(), ideology->Identificator());
      // The test above has already refused an entry that would need a missing main entry, so main
      // is not null when it is read here.
      const TFractionAIInfo* ai = entry->AIInfo ? entry->AIInfo : main->AIInfo;
      if (ai && ai->Advisor().CanChange) {
        // A profile that may change its advisor has to name one that exists and belongs to this
        // same fraction. Each case has its own report.
        const TAdvisorInfo* target = FAdvisors.Find(ai->Advisor().TargetName);
        if (!target)
          ReportDataError("[Other].Exception_60", fraction->Identificator(), ai->Advisor().TargetName);
        else if (target->Fraction() != fraction)
          ReportDataError("[Other].Exception_59", fraction->Identificator(), target->Identificator());
      }
      // Reached with null when neither the entry nor the main entry has a profile. This is
      // reported only, unlike the missing main entry above.
      if (!ai)
        ReportDataError("[Other].Exception_73", fraction->Identificator(),
                        ideology ? ideology->Identificator() : std::string(":Main"));
    }
  }
}

void TScenarioInfo::LoadTraders() { FTraders = LoadTraderList(*FFiles, FMap.AreasCount()); }

const std::vector<const TAdvisorInfo*>& TScenarioInfo::GetAdvisorByFraction(std::string_view AFraction) const {
  // Static, because the result is a reference and has to outlive the call when the fraction has no
  // advisors.
  static const std::vector<const TAdvisorInfo*> kNone;
  const auto found = FAdvisorsByFraction.find(FoldCase(AFraction));
  return found == FAdvisorsByFraction.end() ? kNone : found->second;
}

const TFractionInfo* TScenarioInfo::GetFractionInfo(std::int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= FractionsCount()) throw ERangeError();
  return FFractionInfo[AIndex];
}

const TZoneInfo* TScenarioInfo::GetZoneInfo(std::int32_t AIndex) const {
  // 0 means no zone and is an answer, not an error. Otherwise zone 3 sits at position 2, and the
  // range test must come before the cast, which would turn a negative number into a huge position.
  if (AIndex == 0) return nullptr;
  if (AIndex < 0 || AIndex > ZonesCount()) throw ERangeError();
  return FZoneInfo[static_cast<std::size_t>(AIndex - 1)].get();
}

std::vector<std::string> TScenarioInfo::GetSortedTradersList() const {
  std::vector<std::string> names;
  // FTraders is already in sort order, so copying the names is enough.
  for (const auto& [name, order] : FTraders) names.push_back(name);
  return names;
}

bool TScenarioInfo::IsZoneWithDisabledMainBase(std::int32_t AZone) const {
  return std::find(FDisabledZonesForMainBase.begin(), FDisabledZonesForMainBase.end(), AZone) !=
         FDisabledZonesForMainBase.end();
}

const TAdvisorInfo* TScenarioInfo::GetAdvisorByName(std::string_view AName) const {
  return FindOrRaise(FAdvisors, AName, "[Other].Exception_34");
}

const TBuildInfo* TScenarioInfo::GetBuildByName(std::string_view AName) const {
  return FindOrRaise<TBuildInfo>(FBuilds, AName, "[Other].Exception_35");
}

const TIdeologyInfo* TScenarioInfo::GetIdeologyByName(std::string_view AName) const {
  return FindOrRaise<TIdeologyInfo>(FIdeologies, AName, "[Other].Exception_36");
}

const TLeaderInfo* TScenarioInfo::GetLeaderByName(std::string_view AName) const {
  return FindOrRaise<TLeaderInfo>(FLeaders, AName, "[Other].Exception_37");
}

const TUpgradeInfo* TScenarioInfo::GetUpgradeByName(std::string_view AName) const {
  return FindOrRaise<TUpgradeInfo>(FUpgrades, AName, "[Other].Exception_38");
}

const TFractionInfo* TScenarioInfo::GetFractionInfoByName(std::string_view AName) const {
  return GetFractionInfoByName(AName, false);
}

const TFractionInfo* TScenarioInfo::GetFractionInfoByName(std::string_view AName, bool ASilence) const {
  // The silent form passes on the null of Find, so its caller has to test the result.
  if (ASilence) return FFractionInfo.Find(AName);
  return FindOrRaise(FFractionInfo, AName, "[Other].Exception_48");
}

const TLocationInfo& TScenarioInfo::LoadLocation(std::string_view AName) {
  // The first request creates the slot and fills it; "Port" and "PORT" then share one object that
  // keeps the first spelling. References stay valid as the map grows, because each object is held
  // by its own pointer.
  auto& slot = FLocations[FoldCase(AName)];
  if (!slot) slot = std::make_unique<TLocationInfo>(std::string(AName));
  return *slot;
}

const TTypeLand& TScenarioInfo::LoadTypeLand(std::string_view AName) {
  // Searches without creating a slot, so a terrain whose file fails to load leaves no null entry
  // behind.
  auto found = FTypeLand.find(FoldCase(AName));
  if (found != FTypeLand.end()) return *found->second;
  CheckConfinedName(AName);
  // A terrain not yet known needs FFiles, so new names can be requested only while Load runs.
  const auto reader = FFiles->OpenIni(":active:\\Map\\TypeLands\\" + std::string(AName) + ".ini");
  auto land = std::make_unique<TTypeLand>(*reader, std::string(AName));
  return *FTypeLand.emplace(FoldCase(AName), std::move(land)).first->second;
}
