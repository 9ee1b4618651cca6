#pragma once
// All static data of the scenario being played, owner of every scenario object, with the
// lookups by identifier and index, and the load that fills it in its fixed order.
//
// The load runs once per instance on the lobby's task thread; afterwards the object is only
// read, from any thread, without locks.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/RuleInfo.h"
#include "SharedGame/ScenarioObjects.h"

class TGameStream;
class TScenarioSettings;
class TScenarioSettingsInfo;
class TStream;

// The scenario files together with what the map and the tutorial need: a test for a file
// and the raw bytes of the area bitmap.
class IScenarioSources : public IScenarioFiles {
public:
  virtual bool FileExists(std::string_view APath) = 0;
  // The file's bytes, or null when it does not exist.
  virtual std::unique_ptr<TStream> OpenFile(std::string_view APath) = 0;
};

// The traders of ":active:\Traders.ini" with their "SortOrder", in ascending sort order, equal
// values in the file's order. A trader with a number that does not read as one ("False" reads as
// a factor of 0) or a "Need" that is no zone of the AZonesCount of the map is reported and left
// out.
std::vector<std::pair<std::string, std::int32_t>> LoadTraderList(IScenarioFiles& AFiles, std::int32_t AZonesCount);

// Raises EGameDataException unless AName can be one file or folder name.
void CheckConfinedName(std::string_view AName);

class TScenarioInfo {
public:
  TScenarioInfo();
  TScenarioInfo(const TScenarioInfo&) = delete;
  TScenarioInfo& operator=(const TScenarioInfo&) = delete;
  ~TScenarioInfo();

  // The whole load from AFiles (":active:" of the chosen scenario), with the set-up options
  // ASettings, the scenario constants AConstants and the game's "main.ini" AMainStream.
  // Data errors are reported and loading goes on; unresolvable references raise
  // EGameDataException, missing files their reader's error.
  void Load(const TScenarioSettings& ASettings, const TScenarioSettingsInfo& AConstants, TGameStream& AMainStream,
            IScenarioSources& AFiles);

  // --- lookups that never raise ---
  const TGoodsList& Goods() const { return FGoods; }
  // The good of that identifier, or the empty good.
  const TGoodsInfo* GetGoodsByName(std::string_view AName) const { return FGoods.GetGoodsByName(AName); }
  const TUpgradesList& Upgrades() const { return FUpgrades; }
  const TIdeologiesList& Ideologies() const { return FIdeologies; }
  const TAdvisorsList& Advisors() const { return FAdvisors; }
  // The advisors of a fraction (identifier) in list order; empty when it has none.
  const std::vector<const TAdvisorInfo*>& GetAdvisorByFraction(std::string_view AFraction) const;
  const TLeadersList& Leaders() const { return FLeaders; }
  const TBuildsList& Builds() const { return FBuilds; }
  const TReceiptsList& Receipts() const { return FReceipts; }
  const TRulesTable& Rules() const { return FRules; }
  const TFractionAIInfoList& FractionAIInfo() const { return FFractionAIInfo; }
  std::int32_t FractionsCount() const { return FFractionInfo.Count(); }
  // ERangeError outside 0..FractionsCount-1.
  const TFractionInfo* GetFractionInfo(std::int32_t AIndex) const;
  const TFractionsList& Fractions() const { return FFractionInfo; }
  // Null for 0, the zone for 1..N; ERangeError for any other number.
  const TZoneInfo* GetZoneInfo(std::int32_t AIndex) const;
  std::int32_t ZonesCount() const { return static_cast<std::int32_t>(FZoneInfo.size()); }
  const TMapInfo& Map() const { return FMap; }
  const std::vector<std::unique_ptr<TStoryEventInfo>>& StoryEvents() const { return FStoryEvents; }
  const std::vector<std::unique_ptr<TRandomEventInfo>>& RandomEvents() const { return FRandomEvents; }
  const TSpecialEventInfo& SpecialEvents(TSpecialEvents AEvent) const { return *FSpecialEvents[AEvent]; }
  // Trader names with their "SortOrder", in ascending sort order.
  const std::vector<std::pair<std::string, std::int32_t>>& Traders() const { return FTraders; }
  std::vector<std::string> GetSortedTradersList() const;
  const TTutorialInfo& Tutorial() const { return *FTutorial; }
  // The zone is listed in the constant "DisabledZonesForMainBase".
  bool IsZoneWithDisabledMainBase(std::int32_t AZone) const;

  // --- lookups that raise EGameDataException for an unknown identifier ---
  const TAdvisorInfo* GetAdvisorByName(std::string_view AName) const;      // Exception_34
  const TBuildInfo* GetBuildByName(std::string_view AName) const;          // Exception_35
  const TIdeologyInfo* GetIdeologyByName(std::string_view AName) const;    // Exception_36
  const TLeaderInfo* GetLeaderByName(std::string_view AName) const;        // Exception_37
  const TUpgradeInfo* GetUpgradeByName(std::string_view AName) const;      // Exception_38
  const TFractionInfo* GetFractionInfoByName(std::string_view AName) const;  // Exception_48
  // With ASilence an unknown identifier gives null.
  const TFractionInfo* GetFractionInfoByName(std::string_view AName, bool ASilence) const;

  // --- used while loading ---
  // The location or terrain type of that identifier, made (the terrain read) on its first
  // request. A terrain name that cannot be a file name raises EGameDataException.
  const TLocationInfo& LoadLocation(std::string_view AName);
  const TTypeLand& LoadTypeLand(std::string_view AName);

private:
  void LoadZonesInfo();
  void LoadSpecialEvents(const TScenarioSettingsInfo& AConstants);
  void EndLoadSpecialEvents();
  void LoadStoryEvents(const TLoadFraction& AFractionLoader);
  void LoadRandomEvents(const TLoadFraction& AFractionLoader, const TScenarioSettingsInfo& AConstants);
  void CheckAIProfiles(const TScenarioSettingsInfo& AConstants);
  void FillAdvisorsByFraction();
  void CheckFractionProfiles();
  void LoadTraders();

  IScenarioSources* FFiles = nullptr;  // during Load only
  TGoodsList FGoods;
  TUpgradesList FUpgrades;
  TIdeologiesList FIdeologies;
  TBuildsList FBuilds;
  TLeadersList FLeaders;
  TReceiptsList FReceipts;
  TAdvisorsList FAdvisors;
  std::map<std::string, std::vector<const TAdvisorInfo*>> FAdvisorsByFraction;  // folded identifier
  TFractionAIInfoList FFractionAIInfo;
  TFractionsList FFractionInfo;
  std::map<std::string, std::unique_ptr<TTypeLand>> FTypeLand;       // folded identifier
  std::map<std::string, std::unique_ptr<TLocationInfo>> FLocations;  // folded identifier
  std::vector<std::pair<std::string, std::int32_t>> FTraders;
  std::vector<std::unique_ptr<TZoneInfo>> FZoneInfo;  // zone N at N - 1
  TRulesTable FRules;
  TMapInfo FMap;
  std::unique_ptr<TTutorialInfo> FTutorial;
  std::vector<std::unique_ptr<TStoryEventInfo>> FStoryEvents;
  std::vector<std::unique_ptr<TRandomEventInfo>> FRandomEvents;
  TEnumArray<TSpecialEvents, std::unique_ptr<TSpecialEventInfo>> FSpecialEvents;
  std::vector<std::int32_t> FDisabledZonesForMainBase;
};
