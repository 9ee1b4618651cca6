/*
 * Reads story, random and special events from ini blocks and answers whether an event applies. For
 * story and random events the base Load turns the type text into an enum value, which decides the
 * further keys that LoadParameters and the derived loaders read. Names of goods, buildings,
 * advisors and the like are resolved to pointers into the scenario's lists, so those lists must be
 * filled first. Special events differ: they keep fraction names as text until EndLoad resolves
 * them.
 */
#include "SharedGame/EventInfo.h"

#include <algorithm>

#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

namespace {

using enum TStoryEventType;

bool IsOneOf(TStoryEventType AType, std::initializer_list<TStoryEventType> ATypes) {
  return std::find(ATypes.begin(), ATypes.end(), AType) != ATypes.end();
}

// Decides both the "NameResources" key in LoadParameters and the "CountResources" key in
// LoadStoryKeys, so the two stay in step.
bool UsesResource(TStoryEventType AType) {
  return IsResourceCheckType(AType) || AType == setRemoveResources || AType == setAddResources;
}

// Every type acts on a zone but these.
bool IsZoneBound(TStoryEventType AType) {
  // LoadStoryKeys reports an event whose type is not in this list when its zone is 0, so a new
  // type without a zone has to be added here.
  return !IsOneOf(AType, {setUnknown, setInfo, setAvailableAdvisor, setChangeStatusBrainPsy, setChangeStatusBrainMixer,
                          setMCMove, setDestroy, setBuild, setChangeIdeology});
}

// These types read their amount from "CountParam". They must not overlap with UsesResource, which
// is asked first when the key is chosen.
bool UsesCountParam(TStoryEventType AType) {
  return IsOneOf(AType, {setAddMutantsActive, setRemoveArmor, setRemoveWeapon, setRemoveMutantsActive, setAddArmor,
                         setAddWeapon, setChangeIdeologyPercent});
}

// The types of UsesCountParam plus adding and removing resources. The resource checks are left out
// because they compare with an amount rather than change one.
bool HasRandomAmount(TStoryEventType AType) {
  return IsOneOf(AType, {setRemoveResources, setAddMutantsActive, setRemoveArmor, setRemoveWeapon, setAddResources,
                         setRemoveMutantsActive, setAddArmor, setAddWeapon, setChangeIdeologyPercent});
}

// APrefix + "1" .. "4", one per rank; negative counts become 0.
TRecruits ReadRanks(TGameStream& AReader, std::string_view APrefix, bool AClampNegative) {
  TRecruits result{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const std::int32_t count = AReader.ReadInt(std::string(APrefix) + IntToStr(Ord(rank) + 1));
    // Clamping depends on the caller: "InvasionUnit" counts are kept as read, while -3 in
    // "CountUnit" or "CountMutants" becomes 0.
    result[rank] = AClampNegative ? std::max(count, 0) : count;
  }
  return result;
}

// A name found by AFind, reported with AKey when unknown.
template <class T, class TFind>
const T* Resolve(std::string_view AKey, const std::string& AName, TFind AFind) {
  // The pointer refers to an object owned by the scenario's list. If the report returns, the
  // caller gets null.
  const T* found = AFind(AName);
  if (!found) ReportDataError(AKey, AName);
  return found;
}

// Compares addresses, so both sides must come from the same scenario's fractions.
bool Contains(const std::vector<const TFractionInfo*>& AList, const TFractionInfo* AFraction) {
  return std::find(AList.begin(), AList.end(), AFraction) != AList.end();
}

}  // namespace

bool IsResourceCheckType(TStoryEventType AType) {
  return IsOneOf(AType, {setCheckEResources, setCheckNEResources, setCheckGEResources, setCheckLEResources,
                         setCheckGResources, setCheckLResources});
}

bool IsCheckType(TStoryEventType AType) { return IsResourceCheckType(AType) || AType == setCheckBuilding; }

// A failed lookup returns setUnknown explicitly, so the result does not depend on what the lookup
// left in the variable.
TStoryEventType StoryEventConvertType(std::string_view TypeEvent) {
  TStoryEventType type = setUnknown;
  return TryEnumByName(StoryEventTypes, TypeEvent, type) ? type : setUnknown;
}

// Expects EventType to be set already and fills only the fields that this type uses; the others
// keep their defaults.
void TEventInfoBase::LoadParameters(const TLoadFraction& AFractionLoader, TScenarioInfo& AScenarioInfo,
                                    TGameStream& AReader) {
  TEventParameters& data = FMainEventData;
  const auto advisor = [&](std::string_view AKey) {
    return Resolve<TAdvisorInfo>("[Other].Exception_34", AReader.ReadStr(AKey),
                                 [&](const std::string& N) { return AScenarioInfo.Advisors().Find(N); });
  };
  switch (data.EventType) {
    case setChangeZonaOwner:
      data.Owner = AFractionLoader(AReader.ReadStr("NewOwner"));
      break;
    case setInvasion:
      data.Owner = AFractionLoader(AReader.ReadStr("InvasionOwner"));
      data.Troupes = ReadRanks(AReader, "InvasionUnit", false);
      break;
    case setChangeLeader:
      data.NewLeader = Resolve<TLeaderInfo>("[Other].Exception_37", AReader.ReadStr("NewLeader"),
                                            [&](const std::string& N) { return AScenarioInfo.Leaders().Find(N); });
      break;
    case setChangeAdvisor:
      data.NewAdvisor = advisor("NewAdvisor");
      break;
    case setAvailableAdvisor:
      data.TargetAdvisor = advisor("TargetAdvisor");
      data.TargetAdvisorIsEnabled = AReader.ReadBool("StatusAdvisor");
      // A replacement is read only when the target advisor is being disabled; when it is enabled,
      // the file need not name one.
      if (!data.TargetAdvisorIsEnabled) data.NewAdvisor = advisor("NewAdvisor");
      break;
    case setChangeStatusUpgrade:
      data.TargetUpgrade =
          Resolve<TUpgradeInfo>("[Other].Exception_38", AReader.ReadStr("TargetUpgradeIndex"),
                                [&](const std::string& N) { return AScenarioInfo.Upgrades().Find(N); });
      break;
    case setChangeStatusBrainPsy:
    case setChangeStatusBrainMixer:
      data.NewStatus = AReader.ReadBool("Status");
      break;
    case setMCAttack:
    case setRemoveUnits:
    case setAddUnits:
      data.Troupes = ReadRanks(AReader, "CountUnit", true);
      break;
    case setAddMutants:
    case setRemoveMutants:
      data.Mutants = ReadRanks(AReader, "CountMutants", true);
      break;
    case setCheckBuilding:
    case setDestroy:
    case setBuild:
      data.Building = Resolve<TBuildInfo>("[Other].Exception_35", AReader.ReadStr("BuildingName"),
                                          [&](const std::string& N) { return AScenarioInfo.Builds().Find(N); });
      break;
    case setRemoveArmor:
    case setRemoveWeapon:
    case setAddArmor:
    case setAddWeapon: {
      const std::int32_t rank = AReader.ReadInt("FromUnitType");
      // Files count ranks from 1 and the enum from 0, so 1 becomes ordinal 0, while 0 becomes -1
      // and is refused. The subtraction is done in 64 bits because the smallest 32-bit value minus
      // 1 would overflow; the 32-bit one below runs only for accepted ranks.
      if (IsEnumOrdinal<TTypeRecruit>(static_cast<std::int64_t>(rank) - 1))
        data.TypeRecruit = static_cast<TTypeRecruit>(rank - 1);
      else
        ReportBadValue(FSourceFile, AReader.CurrentBlock(), "FromUnitType", IntToStr(rank));
      break;
    }
    case setChangeIdeologyPercent:
    case setChangeIdeology:
      data.Ideology = Resolve<TIdeologyInfo>("[Other].Exception_36", AReader.ReadStr("IdeologyName"),
                                             [&](const std::string& N) { return AScenarioInfo.Ideologies().Find(N); });
      break;
    // Reached by the resource types, which share one key, and by types that need no parameters at
    // all.
    default:
      if (UsesResource(data.EventType))
        data.Resource = Resolve<TGoodsInfo>("[Other].Exception_56", AReader.ReadStr("NameResources"),
                                            [&](const std::string& N) { return AScenarioInfo.Goods().Find(N); });
      break;
  }
}

void TEventInfoBase::Load(const TLoadFraction& AFractionLoader, TScenarioInfo& AScenarioInfo, TGameStream& AReader) {
  const std::string type = AReader.ReadStr("Type");
  FMainEventData.EventType = StoryEventConvertType(type);
  // An unknown type ends the loading here, since the type decides which keys are expected. Derived
  // loaders have to allow for an event in this state.
  if (FMainEventData.EventType == setUnknown) {
    ReportDataError("[Other].Exception_32", type);
    return;
  }
  LoadParameters(AFractionLoader, AScenarioInfo, AReader);
  FImage = DataPath(AReader, "Img", AReader.ReadStr("Img"));
  // Index 0 holds the options for non-owners and index 1 those for owners. For the owner the keys
  // become "SoundFXForOwnerFile", "SoundFXForOwner" and "ShowForOwner".
  for (const bool owner : {false, true}) {
    const char* side = owner ? "Owner" : "NonOwner";
    TEventOptions& options = FEventOptions[owner ? 1 : 0];
    const std::string soundKey = std::string("SoundFXFor") + side + "File";
    options.Sound = DataPath(AReader, soundKey, AReader.ReadStrWithDefault(soundKey, ""));
    options.NeedSound = AReader.ReadBool(std::string("SoundFXFor") + side, false);
    options.NeedShow = AReader.ReadBool(std::string("ShowFor") + side, false);
  }
  FCustomImage = DataPath(AReader, "TargetResourceImg", AReader.ReadStrWithDefault("TargetResourceImg", ""));
  // Names for which the scenario returns no fraction are left out, so the list holds no null
  // pointers.
  for (const std::string& name : AReader.ReadStrArray("NotWorkFractions"))
    if (const TFractionInfo* fraction = AScenarioInfo.GetFractionInfoByName(name, true))
      FNotForkForFractions.push_back(fraction);
  FNeedAddToLog = AReader.ReadBool("AddToGameLog", true);
  for (const TEventOptions& options : FEventOptions)
    if (options.NeedSound && options.Sound.empty())
      ShowDataError(Format("В событии %s должен быть звук, но файл не указан", GetTitle()));
}

// The list names exceptions, so an empty one lets the event work for every fraction.
bool TEventInfoBase::IsWorkForFraction(const TFractionInfo* AFraction) const {
  return !Contains(FNotForkForFractions, AFraction);
}

TStoryEventInfo::TStoryEventInfo(std::int32_t AIndex, std::string ALocation, const TLoadFraction& AFractionLoader,
                                 TScenarioInfo& AScenarioInfo, TGameStream& AReader)
    : TEventInfoBase(AIndex, "Events_Story.ini"), FName(std::move(ALocation)) {
  // Uses FName because ALocation has been moved from by now. The block stays open until the
  // constructor ends, so both loading steps read from the same section.
  TStreamBlock block(AReader, FName);
  TEventInfoBase::Load(AFractionLoader, AScenarioInfo, AReader);
  // An event of unknown type has already been reported; skipping its story keys avoids further
  // reports that would only follow from that.
  if (EventType() != setUnknown) LoadStoryKeys(AScenarioInfo, AReader);
}

bool TStoryEventInfo::CheckFlags() const {
  const TGameData& game = TGameEngine::RunningGame();
  // One needed status applies to all the flags: with A and B listed and false needed, both must be
  // false. An empty list gives true, so an event without flags is not held back.
  return std::all_of(FEventFlags.begin(), FEventFlags.end(),
                     [&](const std::string& AFlag) { return game.GetEventFlag(AFlag) == FEventFlagStatusNeed; });
}

void TStoryEventInfo::LoadStoryKeys(TScenarioInfo& AScenarioInfo, TGameStream& AReader) {
  const TStoryEventType type = EventType();
  FStep = AReader.ReadInt("Step", 0);
  FRepeatable = AReader.ReadBool("Repeatable", false);
  FEventFlags = AReader.ReadStrArray("EventFlag");
  // The needed status is read only when flags are listed, because CheckFlags does not look at it
  // otherwise.
  if (!FEventFlags.empty()) FEventFlagStatusNeed = AReader.ReadBool("EventFlagStatusNeed");
  FResultFlag = AReader.ReadStrWithDefault("EventFlagResult", "");
  // A check type has to name a result flag. Other types may leave it out, but if they name one,
  // the file must also give the status to set.
  if (FResultFlag.empty() && IsCheckType(type)) ReportDataError("[Other].Exception_55", FName);
  if (!FResultFlag.empty() && !IsCheckType(type)) FResultFlagStatusNeed = AReader.ReadBool("EventFlagStatusSet");
  FZone = AReader.ReadInt("Zona", 0);
  // Areas are numbered from 1 and 0 stands for no zone, so the map must be loaded before this
  // test. On a map with 40 areas, 41 is reported and replaced by 0, and a type bound to a zone is
  // then reported by the next test as well.
  if (FZone < 0 || FZone > AScenarioInfo.Map().AreasCount()) {
    ReportBadValue("Events_Story.ini", FName, "Zona", IntToStr(FZone));
    FZone = 0;
  }
  if (FZone == 0 && IsZoneBound(type)) ReportDataError("[Other].Exception_54", FName);
  if (type == setMCMove) FIcon = DataPath(AReader, "Icon", AReader.ReadStrWithDefault("Icon", "gfx\\icons\\map\\MCIcon-Move.png"));
  if (type == setMCAttack)
    FIcon = DataPath(AReader, "Icon", AReader.ReadStrWithDefault("Icon", "gfx\\icons\\map\\MCIcon-Attack.png"));
  // A null key marks a type without an amount, for which FParamCount keeps its default.
  const char* countKey = UsesResource(type) ? "CountResources" : UsesCountParam(type) ? "CountParam" : nullptr;
  if (countKey) {
    FParamCount = AReader.ReadInt(countKey);
    if (FParamCount < 0) ReportDataError("[Other].Exception_53", FName, countKey);
  }
}

void TRandomEventInfo::Load(const TLoadFraction& AFractionLoader, TScenarioInfo& AScenarioInfo,
                            TGameStream& AReader) {
  TEventInfoBase::Load(AFractionLoader, AScenarioInfo, AReader);
  // Also ends the loading of an unknown type, since setUnknown is not among the types with a
  // random amount.
  if (!HasRandomAmount(EventType())) return;
  FCountMin = std::max(AReader.ReadInt("CountMin"), 0);
  FCountMax = std::max(AReader.ReadInt("CountMax"), 0);
  // Keeps 0 <= FCountMin <= FCountMax: a file with 5 and 2 gives 5 to 5, and one with -3 and 4
  // gives 0 to 4.
  FCountMax = std::max(FCountMax, FCountMin);
}

void TSpecialEventInfo::Load(TGameStream& AReader, TSpecialEvents AEventType) {
  using enum TSpecialEvents;
  TStreamBlock block(AReader, "main");
  FImage = DataPath(AReader, "Img", AReader.ReadStr("Img"));
  FSoundFXForOwner = AReader.ReadBool("SoundFXForOwner", false);
  // The file name is asked for only when the sound is switched on, so a silent event can omit the
  // key.
  if (FSoundFXForOwner) FSoundFXForOwnerFile = DataPath(AReader, "SoundFXForOwnerFile", AReader.ReadStr("SoundFXForOwnerFile"));
  FAddToGameLog = AReader.ReadBool("AddToGameLog", false);
  const std::int32_t count = AReader.ReadInt("NotWorkFractionCount", 0);
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string key = "Fraction" + IntToStr(i);
    // The first missing key ends the list: with a count of 3 and no "Fraction2", only "Fraction1"
    // is kept.
    if (!HasItemOrReport(AReader, key)) break;
    FNotForkForFractionsStr.push_back(AReader.ReadStr(key));
  }
  // The two alarm events are the only ones that do not read a resource image.
  if (AEventType != seBrainPsyAlarmEvent && AEventType != seBrainMixerAlarmEvent)
    FResourceImage = DataPath(AReader, "TargetResourceImg", AReader.ReadStr("TargetResourceImg"));
  if (AEventType == seBrainPsyWorkEvent || AEventType == seBrainMixerWorkEvent) {
    FNewFraction = AReader.ReadStr("NewFractionOwner");
    FDeathChance = AReader.ReadInt("DeathChance");
  }
  if (AEventType == seBurstEvent) {
    FKillUnits = AReader.ReadBool("KillUnits");
    FMedicCanSave = AReader.ReadBool("MedicCanSave");
    FBurstEverySteps = AReader.ReadInt("BurstEverySteps");
    // The medic count, like the mutant count below, is read only when its switch is on; otherwise
    // the field keeps its default.
    if (FMedicCanSave) FMedicForSaveCount = AReader.ReadInt("MedicForSaveCount");
    FActiveMuntantUp = AReader.ReadBool("ActiveMuntantUp");
    if (FActiveMuntantUp) FBurstActiveMutantUpCount = AReader.ReadInt("BurstActiveMutantUpCount");
  }
}

// Must run after the scenario's fractions are loaded. Until then IsWorkForFraction finds an empty
// list and returns true for every fraction.
void TSpecialEventInfo::EndLoad(const TScenarioInfo& AScenario) {
  for (const std::string& name : FNotForkForFractionsStr)
    if (const TFractionInfo* fraction = AScenario.GetFractionInfoByName(name, true))
      FNotForkForFractions.push_back(fraction);
  // Emptying the names makes a second call add nothing, so fractions are not entered twice.
  FNotForkForFractionsStr.clear();
}

bool TSpecialEventInfo::IsWorkForFraction(const TFractionInfo* AFraction) const {
  return !Contains(FNotForkForFractions, AFraction);
}
