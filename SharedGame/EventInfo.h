#pragma once
// The scripted events of a scenario: story events (sections of ":active:\Events_Story.ini"),
// random events (files of ":active:\RandomEvents") and the ten special events (files of
// ":active:\SpecialEvents"). Story and random events share one action vocabulary,
// TStoryEventType, with per-type parameters.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioObjects.h"

class TAdvisorInfo;
class TBuildInfo;
class TFractionInfo;
class TGameStream;
class TGoodsInfo;
class TIdeologyInfo;
class TScenarioInfo;
class TUpgradeInfo;

// The type of the text AType (without regard to case); setUnknown when none matches.
TStoryEventType StoryEventConvertType(std::string_view TypeEvent);
// The six checks of a good's count.
bool IsResourceCheckType(TStoryEventType AType);
// Those and the building check: the types whose outcome is a story flag.
bool IsCheckType(TStoryEventType AType);

// How an event is shown to one side.
struct TEventOptions {
  std::string Sound;
  bool NeedSound = false;
  bool NeedShow = false;
};

// The action of an event; each type uses only its own fields. References are owned by the
// scenario and stay null when the data names an unknown object.
struct TEventParameters {
  TStoryEventType EventType = TStoryEventType::setUnknown;
  const TFractionInfo* Owner = nullptr;
  TRecruits Troupes{};
  const TLeaderInfo* NewLeader = nullptr;
  const TAdvisorInfo* NewAdvisor = nullptr;
  const TAdvisorInfo* TargetAdvisor = nullptr;
  bool TargetAdvisorIsEnabled = false;
  const TUpgradeInfo* TargetUpgrade = nullptr;
  bool NewStatus = false;
  TRecruits Mutants{};
  const TGoodsInfo* Resource = nullptr;
  const TBuildInfo* Building = nullptr;
  TTypeRecruit TypeRecruit = TTypeRecruit::trNovice;
  const TIdeologyInfo* Ideology = nullptr;
};

// What story and random events share.
class TEventInfoBase : public TIndexedObject {
public:
  // ASourceFile names the file in reports.
  TEventInfoBase(std::int32_t AIndex, std::string ASourceFile) : FID(AIndex), FSourceFile(std::move(ASourceFile)) {}

  std::int32_t GetObjectIndex() const override { return FID; }
  virtual std::string GetTitle() const = 0;
  std::string Title() const { return GetTitle(); }
  // Reads the common keys of the current block; an unknown "Type" is reported
  // (Exception_32) and ends the reading with setUnknown.
  void Load(const TLoadFraction& AFractionLoader, TScenarioInfo& AScenarioInfo, TGameStream& AReader);
  // False for a fraction in "NotWorkFractions".
  bool IsWorkForFraction(const TFractionInfo* AFraction) const;

  TStoryEventType EventType() const { return FMainEventData.EventType; }
  const TEventParameters& Parameters() const { return FMainEventData; }
  const TGoodsInfo* Resource() const { return FMainEventData.Resource; }
  const TBuildInfo* Building() const { return FMainEventData.Building; }
  const TFractionInfo* Owner() const { return FMainEventData.Owner; }
  const TRecruits& Troupes() const { return FMainEventData.Troupes; }
  const TRecruits& Mutants() const { return FMainEventData.Mutants; }
  const TLeaderInfo* NewLeader() const { return FMainEventData.NewLeader; }
  const TAdvisorInfo* NewAdvisor() const { return FMainEventData.NewAdvisor; }
  const TAdvisorInfo* TargetAdvisor() const { return FMainEventData.TargetAdvisor; }
  bool TargetAdvisorIsEnabled() const { return FMainEventData.TargetAdvisorIsEnabled; }
  const TUpgradeInfo* TargetUpgrade() const { return FMainEventData.TargetUpgrade; }
  bool NewStatus() const { return FMainEventData.NewStatus; }
  const TIdeologyInfo* Ideology() const { return FMainEventData.Ideology; }
  TTypeRecruit TypeRecruit() const { return FMainEventData.TypeRecruit; }
  const std::string& Image() const { return FImage; }
  // [false] for the other fractions, [true] for the fraction the event concerns.
  const TEventOptions& EventOptions(bool AOwner) const { return FEventOptions[AOwner ? 1 : 0]; }
  const std::string& CustomImage() const { return FCustomImage; }
  const std::vector<const TFractionInfo*>& NotForkForFractions() const { return FNotForkForFractions; }
  bool NeedAddToLog() const { return FNeedAddToLog; }

protected:
  void SetIndex(std::int32_t AIndex) { FID = AIndex; }

private:
  friend class TScenarioInfo;
  void LoadParameters(const TLoadFraction& AFractionLoader, TScenarioInfo& AScenarioInfo, TGameStream& AReader);

  std::int32_t FID;
  std::string FSourceFile;
  TEventParameters FMainEventData;
  std::string FImage;
  std::array<TEventOptions, 2> FEventOptions{};
  std::string FCustomImage;
  std::vector<const TFractionInfo*> FNotForkForFractions;
  bool FNeedAddToLog = true;
};

// An event of the story: on a given day or when story flags have given states.
class TStoryEventInfo : public TEventInfoBase {
public:
  // Reads the block ALocation.
  TStoryEventInfo(std::int32_t AIndex, std::string ALocation, const TLoadFraction& AFractionLoader,
                  TScenarioInfo& AScenarioInfo, TGameStream& AReader);

  std::string GetTitle() const override;
  std::string Description(bool AOwner) const;
  bool IsChangeEventFlag() const { return !FResultFlag.empty(); }
  // Every flag of EventFlags has the state EventFlagStatusNeed in the running game (true for
  // none).
  bool CheckFlags() const;

  const std::string& Name() const { return FName; }
  std::int32_t Step() const { return FStep; }
  std::int32_t Zone() const { return FZone; }
  const std::vector<std::string>& EventFlags() const { return FEventFlags; }
  bool EventFlagStatusNeed() const { return FEventFlagStatusNeed; }
  const std::string& ResultFlag() const { return FResultFlag; }
  bool ResultFlagStatusNeed() const { return FResultFlagStatusNeed; }
  std::int32_t ParamCount() const { return FParamCount; }
  bool Repeatable() const { return FRepeatable; }
  const std::string& Icon() const { return FIcon; }

private:
  void LoadStoryKeys(TScenarioInfo& AScenarioInfo, TGameStream& AReader);

  std::string FName;
  std::int32_t FStep = 0;
  std::int32_t FZone = 0;
  std::vector<std::string> FEventFlags;
  bool FEventFlagStatusNeed = false;
  std::string FResultFlag;
  bool FResultFlagStatusNeed = false;
  std::int32_t FParamCount = 0;
  bool FRepeatable = false;
  std::string FIcon;
};

// An event that may strike any fraction at the end of a round.
class TRandomEventInfo : public TEventInfoBase {
public:
  TRandomEventInfo(std::int32_t AIndex, std::string AIdentificator)
      : TEventInfoBase(AIndex, "RandomEvents\\" + AIdentificator + ".ini"), FIdentificator(std::move(AIdentificator)) {}
  // The common keys and, for the types with a random amount, "CountMin" and "CountMax".
  void Load(const TLoadFraction& AFractionLoader, TScenarioInfo& AScenarioInfo, TGameStream& AReader);

  std::string GetTitle() const override;
  std::string Description(bool AYes) const;
  const std::string& Identificator() const { return FIdentificator; }
  std::int32_t CountMin() const { return FCountMin; }
  std::int32_t CountMax() const { return FCountMax; }

private:
  friend class TScenarioInfo;
  std::string FIdentificator;
  std::int32_t FCountMax = 0;
  std::int32_t FCountMin = 0;
};

// One of the ten fixed happenings of every scenario.
class TSpecialEventInfo {
public:
  explicit TSpecialEventInfo(std::string AIdentificator) : FIdentificator(std::move(AIdentificator)) {}
  // Reads block "main" with the keys of AEventType.
  void Load(TGameStream& AReader, TSpecialEvents AEventType);
  // Resolves the fraction names among the fractions taking part (others are skipped) and
  // forgets the names.
  void EndLoad(const TScenarioInfo& AScenario);
  bool IsWorkForFraction(const TFractionInfo* AFraction) const;

  const std::string& Identificator() const { return FIdentificator; }
  std::string Title() const;
  std::string Description(bool AYes) const;
  const std::string& Image() const { return FImage; }
  const std::string& ResourceImage() const { return FResourceImage; }
  // The fraction that takes zones over when the psy installation or the mixer works.
  const std::string& NewFraction() const { return FNewFraction; }
  const std::string& SoundFXForOwnerFile() const { return FSoundFXForOwnerFile; }
  bool SoundFXForOwner() const { return FSoundFXForOwner; }
  bool AddToGameLog() const { return FAddToGameLog; }
  bool MedicCanSave() const { return FMedicCanSave; }
  bool KillUnits() const { return FKillUnits; }
  bool ActiveMuntantUp() const { return FActiveMuntantUp; }
  std::int32_t BurstActiveMutantUpCount() const { return FBurstActiveMutantUpCount; }
  std::int32_t MedicForSaveCount() const { return FMedicForSaveCount; }
  std::int32_t DeathChance() const { return FDeathChance; }
  std::int32_t BurstEverySteps() const { return FBurstEverySteps; }
  const std::vector<const TFractionInfo*>& NotForkForFractions() const { return FNotForkForFractions; }

private:
  std::string FIdentificator;
  std::string FImage;
  std::string FResourceImage;
  std::string FNewFraction;
  std::string FSoundFXForOwnerFile;
  bool FSoundFXForOwner = false;
  bool FAddToGameLog = false;
  bool FMedicCanSave = false;
  bool FKillUnits = false;
  bool FActiveMuntantUp = false;
  std::int32_t FBurstActiveMutantUpCount = 0;
  std::int32_t FMedicForSaveCount = 0;
  std::int32_t FDeathChance = 0;
  std::int32_t FBurstEverySteps = 0;
  std::vector<const TFractionInfo*> FNotForkForFractions;
  std::vector<std::string> FNotForkForFractionsStr;
};
