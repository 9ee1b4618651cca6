#pragma once
// Fractions of the scenario: fixed properties from the section ":Main" of their file, what
// changes with the ideology (trade, pictures, voices, AI profile) from the sections named by
// ideologies, the loader that loads each fraction once, and the texts a fraction says.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ScenarioTypes.h"
#include "core/GameStream.h"

class TFractionAIInfo;
class TFractionAIInfoList;
class TIdeologiesList;
class TIdeologyInfo;

// A fraction known only by identifier, for previews before a scenario loads.
class TFractionInfoMini {
public:
  virtual ~TFractionInfoMini() = default;
  // Sets the identifier; nothing is read.
  void Load(std::string AFraction, TGameStream& AReader) { FIdentificator = std::move(AFraction); }
  const std::string& Identificator() const { return FIdentificator; }
  std::string Name() const;
  std::string Description() const;

protected:
  std::string FIdentificator;
};

// The three trade permissions by diplomatic status.
struct TPlayerTrade {
  TNullableBool CanTradeIfWar = TNullableBool::nbNull;
  TNullableBool CanTradeIfNeutral = TNullableBool::nbNull;
  TNullableBool CanTradeIfAlliance = TNullableBool::nbNull;

  // Reads the three keys; true when any of them has a value.
  bool Load(TGameStream& AReader);
};

// What a fraction has under one ideology (or, for the main entry, under any).
class TFractionIdeologyInfo {
public:
  std::string TraderImages;
  std::string Icon;
  std::string MiniIcon;
  // [request][accepted]
  TEnumArray<TDiplomaticRequest, std::array<std::string, 2>> DiplomaticRequestAnswersVoice{};
  TEnumArray<TDiplomaticAction, std::string> DiplomaticActionVoices{};
  // [the proposal was an alliance][accepted]
  std::array<std::array<std::string, 2>, 2> ReactionToResponseVoice{};
  // [the new status is neutrality, not war]
  std::array<std::string, 2> ReactionToUnilateralActionVoice{};
  TEnumArray<TGameEndReason, std::string> VictoryImages{};
  TEnumArray<TGameEndReason, std::string> LoseImages{};
  TPlayerTrade PlayerTrade;
  const TFractionAIInfo* AIInfo = nullptr;  // the profile that plays the fraction, not owned
  TNullableBool CanTradeWithOther = TNullableBool::nbNull;

  // Reads the per-ideology keys of section ASection; true when any has a value.
  bool Load(std::string_view ASection, TGameStream& AReader);
  // Null when the file has no such section or it holds none of the keys.
  static std::unique_ptr<TFractionIdeologyInfo> TryLoad(std::string_view ASection, TGameStream& AReader);
  // Trade values still unset take AMain's, then default to no trade by status and trade
  // with others allowed.
  void SettleTrade(const TFractionIdeologyInfo* AMain);
};

class TFractionInfo : public TFractionInfoMini {
public:
  // Branch lists by zone position.
  using TBranchLists = TEnumArray<TZonePosition, std::vector<std::int32_t>>;
  // The per-ideology entries; the main entry stands under null.
  using TIdeologyEntries = std::vector<std::pair<const TIdeologyInfo*, std::unique_ptr<TFractionIdeologyInfo>>>;

  explicit TFractionInfo(std::int32_t AIndex) : FID(AIndex) {}

  // Reads the fraction file: ":Main" and a section per ideology of AIdeologies.
  void Load(std::string AFraction, std::span<TIdeologyInfo* const> AIdeologies, TGameStream& AReader);

  std::int32_t ID() const { return FID; }
  const std::vector<std::int32_t>& GetDisableAutoSearch(TZonePosition APosition) const {
    return FDisableAutoSearch[APosition];
  }
  const std::vector<std::int32_t>& GetDisableManualSearch(TZonePosition APosition) const {
    return FDisableManualSearch[APosition];
  }
  const std::vector<std::int32_t>& GetDisableRecruting(TZonePosition APosition) const {
    return FDisableRecruting[APosition];
  }
  const std::vector<std::int32_t>& GetDisableBuilding(TZonePosition APosition) const {
    return FDisableBuilding[APosition];
  }
  const std::vector<std::int32_t>& GetDisableAttackingFrom(TZonePosition APosition) const {
    return FDisableAttackingFrom[APosition];
  }
  const std::vector<std::int32_t>& GetDisableArmyMove(TZonePosition APosition) const {
    return FDisableArmyMove[APosition];
  }
  bool RatingShow() const { return FRatingShow; }
  // Killing this fraction's units yields mutant parts, not money.
  bool TypeBootyIsParts() const { return FTypeBootyIsParts; }
  bool CanGiveDiplomacyMoney() const { return FCanGiveDiplomacyMoney; }
  bool CanOrderDiplomacyMoney() const { return FCanOrderDiplomacyMoney; }
  const std::string& UnitImagesFolder() const { return FUnitImagesFolder; }
  bool ImmunityForMutantsRampage() const { return FImmunityForMutantsRampage; }
  std::int32_t CommandResourceGrowth() const { return FCommandResourceGrowth; }
  const std::string& SpyImage(TTypeRecruit AIndex) const { return FSpyImage[AIndex]; }
  std::string GetSpyName(TTypeRecruit AIndex) const;
  const TEnumArray<TFractionLimitedResources, std::int32_t>& LimitResources() const { return FLimitResources; }
  // Whether the fraction may not trade the good (identifier without regard to case).
  bool Locked(std::string_view AGood) const { return FLocked.contains(FoldCase(AGood)); }

  // Every entry, in the order they were made.
  const TIdeologyEntries& IdeologyEntries() const { return FIdeologyInfo; }

  // --- per ideology (null for the main entry); the entry first, the main entry second ---
  // The entry of AIdeology, or null.
  const TFractionIdeologyInfo* IdeologyInfo(const TIdeologyInfo* AIdeology) const;
  const TFractionAIInfo* GetAI(const TIdeologyInfo* AIdeology) const;
  bool CanTradeWithOther(const TIdeologyInfo* AIdeology) const;
  bool GetCanTradeByDiplomacy(const TIdeologyInfo* AIdeology, TDiplomacyStatus AStatus) const;
  const std::string& GetTraderImage(const TIdeologyInfo* AIdeology) const;
  const std::string& GetVictoryImage(const TIdeologyInfo* AIdeology, TGameEndReason AType) const;
  const std::string& GetLoseImage(const TIdeologyInfo* AIdeology, TGameEndReason AType) const;
  std::string MiniIcon(const TIdeologyInfo* AIdeology) const;
  std::string DiplomaticRequestAnswersVoice(const TIdeologyInfo* AIdeology, TDiplomaticRequest ARequest,
                                            bool AConfirmed) const;
  std::string DiplomaticVoice(const TIdeologyInfo* AIdeology, TDiplomaticAction AStatus) const;
  // dsWar, dsNeutral and dsAlly only; otherwise Exception "Не является предложением".
  std::string DiplomaticVoice(const TIdeologyInfo* AIdeology, TDiplomacyStatus AStatus) const;
  // AStatus is the proposed status, dsNeutral or dsAlly; otherwise "Не является предложением".
  std::string ReactionToResponseVoice(const TIdeologyInfo* AIdeology, TDiplomacyStatus AStatus,
                                      bool AConfirmed) const;
  // AStatus is the new status, dsWar or dsNeutral; otherwise "Не является односторонним".
  std::string ReactionToUnilateralActionVoice(const TIdeologyInfo* AIdeology, TDiplomacyStatus AStatus) const;
  // The large icon: the entry's, else the main entry's, else "gfx\icons\groups\NoData.png".
  std::string Icon(const TIdeologyInfo* AIdeology) const;

  // --- texts under the key "[Groups.<fraction>.<ideology>].<entry>", falling back to the
  // ideology ":main", else the first key in angle brackets ---
  std::string DiplomaticAction(const TIdeologyInfo& AIdeology, TDiplomaticAction AStatus) const;
  // dsWar, dsNeutral and dsAlly only; otherwise "Не является предложением".
  std::string DiplomaticAction(const TIdeologyInfo& AIdeology, TDiplomacyStatus AStatus) const;
  std::string DiplomaticRequestAnswers(const TIdeologyInfo& AIdeology, TDiplomaticRequest ARequest,
                                       bool AConfirmed) const;
  std::string ReactionToResponse(const TIdeologyInfo& AIdeology, TDiplomacyStatus AStatus, bool AConfirmed) const;
  std::string ReactionToUnilateralAction(const TIdeologyInfo& AIdeology, TDiplomacyStatus AStatus) const;
  std::string GetVictoryText(const TIdeologyInfo& AIdeology, TGameEndReason AType) const;
  std::string GetLoseText(const TIdeologyInfo& AIdeology, TGameEndReason AType) const;

private:
  friend class TFractionLoader;
  // The entry, created when missing (with its trade values unset).
  TFractionIdeologyInfo& ProvideIdeologyInfo(const TIdeologyInfo* AIdeology);
  // The main entry; EListError "Item not found" when there is none.
  const TFractionIdeologyInfo& MainInfo() const;
  // The entry of AIdeology, or else the main entry (required).
  const TFractionIdeologyInfo& EntryOrMain(const TIdeologyInfo* AIdeology) const;
  template <class TGet>
  std::string Voice(const TIdeologyInfo* AIdeology, TGet AGet) const;
  std::string FractionText(const TIdeologyInfo& AIdeology, std::string_view AEntry) const;

  std::int32_t FID;
  TBranchLists FDisableAutoSearch{};
  TBranchLists FDisableManualSearch{};
  TBranchLists FDisableRecruting{};
  TBranchLists FDisableBuilding{};
  TBranchLists FDisableAttackingFrom{};
  TBranchLists FDisableArmyMove{};
  bool FRatingShow = false;
  bool FTypeBootyIsParts = false;
  bool FCanGiveDiplomacyMoney = false;
  bool FCanOrderDiplomacyMoney = false;
  std::string FUnitImagesFolder;
  bool FImmunityForMutantsRampage = false;
  std::int32_t FCommandResourceGrowth = 0;
  TEnumArray<TTypeRecruit, std::string> FSpyImage{};
  // Entries in the order they were made (the main entry under null), so walking them never
  // depends on addresses.
  TIdeologyEntries FIdeologyInfo;
  TEnumArray<TFractionLimitedResources, std::int32_t> FLimitResources{};
  std::set<std::string> FLocked;  // folded good identifiers
};

// The fractions taking part, in the order of their first load (position = ID).
using TFractionsList = TScenarioObjects<TFractionInfo>;

// Loads each fraction once, on its first request by any spelling of its name.
class TFractionLoader {
public:
  TFractionLoader(IScenarioFiles& AFiles, TFractionsList& AFractions, const TIdeologiesList& AIdeologies,
                  const TFractionAIInfoList& AAIInfos)
      : FFiles(AFiles), FFractions(AFractions), FIdeologies(AIdeologies), FAIInfos(AAIInfos) {}

  // The fraction of that identifier; on the first request it gets the next index and is
  // read from ":active:\Groups\" + AName + ".ini" with its AI profiles.
  TFractionInfo* LoadFraction(std::string_view AName);
  // LoadFraction as the callback the advisor and event loaders take.
  TLoadFraction AsLoadFraction() {
    return [this](std::string_view AName) { return LoadFraction(AName); };
  }
  const TFractionsList& FractionsList() const { return FFractions; }

private:
  const TFractionAIInfo* FindProfile(const std::string& AName) const;

  IScenarioFiles& FFiles;
  TFractionsList& FFractions;
  const TIdeologiesList& FIdeologies;
  const TFractionAIInfoList& FAIInfos;
};
