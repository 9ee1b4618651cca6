/*
 * Loads the fixed description of a fraction from its ini file and answers questions about it for a
 * given ideology. The loader registers a fraction, lets it read its file, then attaches AI
 * profiles to its entries. Settings that vary by ideology sit in a list of entries keyed by
 * ideology pointer, where the null key holds the main entry from section ":Main". Trade rights are
 * settled against the main entry while loading, whereas pictures, icons, voices and profiles fall
 * back to it at each lookup. Texts are not kept here: they are looked up by key when asked for,
 * with a similar fallback.
 */
#include "SharedGame/FractionInfo.h"

#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/LeaderInfo.h"

namespace {

// Last resort of Icon only; MiniIcon returns an empty string instead, which Load uses to detect a
// missing map icon.
const char* const kNoIcon = "gfx\\icons\\groups\\NoData.png";

// The voice keys are the text keys of the same diplomatic moments, spoken.
std::string VoiceKey(std::string_view ATextKey) { return StringReplace(ATextKey, "DiplomacyText", "DiplomacyVoice"); }

// The key has the form "Img-End-", the reason's name, "-" and the outcome, which is "Victory" or
// "Lose" as passed by the caller.
std::string EndImageKey(TGameEndReason AReason, std::string_view AOutcome) {
  return Format("%s-End-%s-%s", "Img", GameEndReasons[AReason], AOutcome);
}

// The first value that is set wins: the entry's own, then the main entry's, then the default. An
// explicit false counts as set, so an ideology can refuse what the main entry allows.
void Settle(TNullableBool& AValue, TNullableBool AMain, TNullableBool ADefault) {
  if (AValue == TNullableBool::nbNull) AValue = AMain;
  if (AValue == TNullableBool::nbNull) AValue = ADefault;
}

// An unset value counts as no, so an entry that was never settled grants nothing.
bool IsTrue(TNullableBool AValue) { return AValue == TNullableBool::nbTrue; }

// Marked noreturn because ProposalOf and ResponseIndex end with this call instead of a return
// value.
[[noreturn]] void RaiseNoProposal() { throw Exception("Не является предложением"); }

// The proposal a status stands for: war, neutrality and alliance only.
TDiplomaticAction ProposalOf(TDiplomacyStatus AStatus) {
  // The "always" statuses and dsSelf cannot be proposed, so they reach the default and throw.
  switch (AStatus) {
    case TDiplomacyStatus::dsWar: return TDiplomaticAction::daWar;
    case TDiplomacyStatus::dsNeutral: return TDiplomaticAction::daNeutral;
    case TDiplomacyStatus::dsAlly: return TDiplomaticAction::daAlliance;
    default: RaiseNoProposal();
  }
}

// The index of a proposed status among the reactions to an answer: [alliance].
std::size_t ResponseIndex(TDiplomacyStatus AStatus) {
  // The result is the first index into the response keys and voices: neutrality gives 0 and
  // alliance 1. War is not an offer that can be answered, so it throws like the rest.
  if (AStatus == TDiplomacyStatus::dsNeutral) return 0;
  if (AStatus == TDiplomacyStatus::dsAlly) return 1;
  RaiseNoProposal();
}

// The index of a unilateral step's new status: [neutrality].
std::size_t UnilateralIndex(TDiplomacyStatus AStatus) {
  // War gives 0 and neutrality 1. Alliance throws, since it needs the other side's consent.
  if (AStatus == TDiplomacyStatus::dsWar) return 0;
  if (AStatus == TDiplomacyStatus::dsNeutral) return 1;
  throw Exception("Не является односторонним");
}

// The order must match the array of list pointers in TFractionInfo::Load, which is indexed by the
// same number; swapping two names here would fill the wrong tables.
constexpr std::string_view kActivities[] = {"AutoSearch", "ManualSearch", "Recruting",
                                            "Building",   "AttackingFrom", "ArmyMove"};
// Indexed by TZonePosition, so the words must stay in the order of that enumeration. They form
// part of the ini keys.
constexpr TEnumArray<TZonePosition, std::string_view> kPositions{{"Main", "Semi", "Neutral", "Enemy"}};

}  // namespace

std::string TFractionInfoMini::Name() const { return GameText("[Groups." + FIdentificator + ".:main].Name"); }

std::string TFractionInfoMini::Description() const {
  return GameText("[Groups." + FIdentificator + ".:main].Description");
}

// Returns whether at least one of the three keys was set, to either true or false. The values stay
// unset where the key is missing, so that SettleTrade can tell "not given" from "no".
bool TPlayerTrade::Load(TGameStream& AReader) {
  CanTradeIfWar = AReader.ReadNullableBool("CanTradeIfWar");
  CanTradeIfNeutral = AReader.ReadNullableBool("CanTradeIfNeutral");
  CanTradeIfAlliance = AReader.ReadNullableBool("CanTradeIfAlliance");
  return CanTradeIfWar != TNullableBool::nbNull || CanTradeIfNeutral != TNullableBool::nbNull ||
         CanTradeIfAlliance != TNullableBool::nbNull;
}

// Returns whether the section held anything for an entry. The "AI" key is not read here, so a
// section with nothing but a profile yields false, and its entry is made later by
// ProvideIdeologyInfo.
bool TFractionIdeologyInfo::Load(std::string_view ASection, TGameStream& AReader) {
  const TStreamBlock block(AReader, ASection);
  bool any = PlayerTrade.Load(AReader);
  CanTradeWithOther = AReader.ReadNullableBool("CanTradeWithOther");
  any = any || CanTradeWithOther != TNullableBool::nbNull;
  // Reads an optional path and notes whether it was given. An empty field means "not given", and
  // the getters of TFractionInfo rely on that to fall back to the main entry.
  const auto read = [&](const std::string& AKey, std::string& AField) {
    AField = DataPath(AReader, AKey, AReader.ReadStrWithDefault(AKey, ""));
    any = any || !AField.empty();
  };
  read("Trader", TraderImages);
  for (TGameEndReason reason : EnumValues<TGameEndReason>()) {
    read(EndImageKey(reason, "Victory"), VictoryImages[reason]);
    read(EndImageKey(reason, "Lose"), LoseImages[reason]);
  }
  // The voices use the same indexes as the text keys: first neutrality or alliance, then refused
  // or accepted. So [1][0] is the voice for a refused alliance.
  for (std::size_t alliance = 0; alliance < 2; ++alliance)
    for (std::size_t accepted = 0; accepted < 2; ++accepted)
      read(VoiceKey(ReactionToResponseKeys[alliance][accepted]), ReactionToResponseVoice[alliance][accepted]);
  for (TDiplomaticRequest request : EnumValues<TDiplomaticRequest>())
    for (std::size_t accepted = 0; accepted < 2; ++accepted)
      read(VoiceKey(DiplomaticRequestAnswerKeys[request][accepted]), DiplomaticRequestAnswersVoice[request][accepted]);
  for (std::size_t neutrality = 0; neutrality < 2; ++neutrality)
    read(VoiceKey(ReactionToUnilateralActionKeys[neutrality]), ReactionToUnilateralActionVoice[neutrality]);
  for (TDiplomaticAction action : EnumValues<TDiplomaticAction>())
    read(VoiceKey(DiplomaticActionKeys[action]), DiplomaticActionVoices[action]);
  read("Logo-Standart", Icon);
  read("IconMap", MiniIcon);
  return any;
}

std::unique_ptr<TFractionIdeologyInfo> TFractionIdeologyInfo::TryLoad(std::string_view ASection,
                                                                      TGameStream& AReader) {
  // Null covers both a missing section and one without any entry data. Callers then use the main
  // entry for that ideology.
  if (!AReader.HasBlock(ASection)) return nullptr;
  auto entry = std::make_unique<TFractionIdeologyInfo>();
  if (!entry->Load(ASection, AReader)) return nullptr;
  return entry;
}

void TFractionIdeologyInfo::SettleTrade(const TFractionIdeologyInfo* AMain) {
  // Without a main entry an empty one stands in, so each unset value goes straight to its default.
  // By default a fraction trades in no diplomatic state between players, but may trade with
  // others.
  const TFractionIdeologyInfo none;
  const TFractionIdeologyInfo& main = AMain ? *AMain : none;
  Settle(PlayerTrade.CanTradeIfWar, main.PlayerTrade.CanTradeIfWar, TNullableBool::nbFalse);
  Settle(PlayerTrade.CanTradeIfNeutral, main.PlayerTrade.CanTradeIfNeutral, TNullableBool::nbFalse);
  Settle(PlayerTrade.CanTradeIfAlliance, main.PlayerTrade.CanTradeIfAlliance, TNullableBool::nbFalse);
  Settle(CanTradeWithOther, main.CanTradeWithOther, TNullableBool::nbTrue);
}

// ---------------------------------------------------------------------------------------
void TFractionInfo::Load(std::string AFraction, std::span<TIdeologyInfo* const> AIdeologies, TGameStream& AReader) {
  FIdentificator = std::move(AFraction);
  // Used only to name the file in error reports; the data comes from AReader.
  const std::string fileKey = Format("Groups\\%s.ini", FIdentificator);
  {
    const TStreamBlock block(AReader, ":Main");
    // Same order as kActivities, so one index picks both the key word and the table to fill.
    TBranchLists* const lists[] = {&FDisableAutoSearch, &FDisableManualSearch,   &FDisableRecruting,
                                   &FDisableBuilding,   &FDisableAttackingFrom, &FDisableArmyMove};
    for (std::size_t activity = 0; activity < std::size(kActivities); ++activity)
      for (TZonePosition position : EnumValues<TZonePosition>()) {
        // For the first activity and position this gives
        // "RulesBranchWithDisabledAutoSearchForMainEnclave".
        const std::string key = "RulesBranchWithDisabled" + std::string(kActivities[activity]) + "For" +
                                std::string(kPositions[position]) + "Enclave";
        std::vector<std::int32_t>& branches = (*lists[activity])[position];
        branches.clear();
        for (const std::string& item : AReader.ReadStrArray(key)) {
          std::int32_t branch = 0;
          // A bad item is reported and skipped while the rest of the list still counts: "2" and
          // "7" store 2 and report "7", because branches run from 1 to 5.
          if (TryStrToInt(item, branch) && branch >= 1 && branch <= 5)
            branches.push_back(branch);
          else
            ReportBadValue(fileKey, ":Main", key, item);
        }
      }
    FRatingShow = AReader.ReadBool("RatingShow");
    // Any value other than "Parts", compared without regard to case, gives false.
    FTypeBootyIsParts = SameText(AReader.ReadStr("TypeBooty"), "Parts");
    FCanGiveDiplomacyMoney = AReader.ReadBool("CanGiveDiplomacyMoney");
    FCanOrderDiplomacyMoney = AReader.ReadBool("CanOrderDiplomacyMoney");
    FImmunityForMutantsRampage = AReader.ReadBool("ImmunityForMutantsRampage");
    FUnitImagesFolder = DataPath(AReader, "UnitWayFace", AReader.ReadStr("UnitWayFace"));
    FCommandResourceGrowth = AReader.ReadInt("BaseUpCR");
    FLimitResources[TFractionLimitedResources::flrCommands] = AReader.ReadInt("BaseLimit-Comands");
    // The cast relies on the rank limits following the command limit in rank order: the rank with
    // ordinal 0 fills limit 1, the next one limit 2.
    for (TTypeRecruit rank : EnumValues<TTypeRecruit>())
      FLimitResources[static_cast<TFractionLimitedResources>(Ord(rank) + 1)] =
          AReader.ReadInt("BaseLimit-" + std::string(UnitTypes[rank]));
    FLocked.clear();
    // Names are stored case-folded, so a lookup has to fold its name in the same way.
    for (const std::string& good : AReader.ReadStrArray("LockedResources")) FLocked.insert(FoldCase(good));
    for (TTypeRecruit rank : EnumValues<TTypeRecruit>())
      FSpyImage[rank] = DataPath(AReader, "Spy" + IntToStr(Ord(rank) + 1) + "-Face",
                                 AReader.ReadStr("Spy" + IntToStr(Ord(rank) + 1) + "-Face"));
  }

  FIdeologyInfo.clear();
  // Points at the entry on the heap, so it stays valid after the owning pointer moves into the
  // list and while the list grows.
  TFractionIdeologyInfo* main = nullptr;
  if (auto entry = TFractionIdeologyInfo::TryLoad(":Main", AReader)) {
    // The main entry is settled before the ideologies, which copy its values. Done afterwards,
    // they could copy unset ones and end up with the defaults.
    entry->SettleTrade(nullptr);
    main = entry.get();
    FIdeologyInfo.emplace_back(nullptr, std::move(entry));
  }
  for (const TIdeologyInfo* ideology : AIdeologies) {
    if (auto entry = TFractionIdeologyInfo::TryLoad(ideology->Identificator(), AReader)) {
      entry->SettleTrade(main);
      FIdeologyInfo.emplace_back(ideology, std::move(entry));
    }
    // MiniIcon already falls back to the main entry, so this reports an ideology only when neither
    // place names a map icon. It also runs for ideologies without a section.
    if (MiniIcon(ideology).empty())
      ReportDataError("[Other].Exception_76", Format("[%s]IconMap", ideology->Identificator()), fileKey);
  }
  if (FIdeologyInfo.empty())
    ReportDataError("[Other].Exception_77", fileKey);
  else if (FIdeologyInfo.size() == 1 && MiniIcon(nullptr).empty())
    ReportDataError("[Other].Exception_78", Format("[%s]IconMap", ":Main"), fileKey);
}

std::string TFractionInfo::GetSpyName(TTypeRecruit AIndex) const {
  return GameText(Format("[Groups.%s.:main].Spy%d-Name", FIdentificator, Ord(AIndex) + 1));
}

// Finds the exact entry by pointer; null asks for the main entry. It does not fall back, so
// callers must handle a null result and choose their own fallback.
const TFractionIdeologyInfo* TFractionInfo::IdeologyInfo(const TIdeologyInfo* AIdeology) const {
  for (const auto& [ideology, entry] : FIdeologyInfo)
    if (ideology == AIdeology) return entry.get();
  return nullptr;
}

// Returns the entry to be changed, adding one when there is none. The entry lives on the heap, so
// the reference survives later additions to the list.
TFractionIdeologyInfo& TFractionInfo::ProvideIdeologyInfo(const TIdeologyInfo* AIdeology) {
  for (auto& [ideology, entry] : FIdeologyInfo)
    if (ideology == AIdeology) return *entry;
  // An entry made for its AI profile alone keeps its trade values unset: that ideology
  // trades with no one, and it does not fall back on the main entry's rights either.
  return *FIdeologyInfo.emplace_back(AIdeology, std::make_unique<TFractionIdeologyInfo>()).second;
}

const TFractionIdeologyInfo& TFractionInfo::MainInfo() const {
  const TFractionIdeologyInfo* main = IdeologyInfo(nullptr);
  // Raised only when the fallback is really needed: a fraction without a main entry still works
  // for ideologies whose own entry answers the question.
  if (!main) throw EListError("Item not found");
  return *main;
}

// Falls back for the whole entry, not for single fields. That is enough for trade rights, since
// SettleTrade has already copied the main values into entries read from the file.
const TFractionIdeologyInfo& TFractionInfo::EntryOrMain(const TIdeologyInfo* AIdeology) const {
  const TFractionIdeologyInfo* entry = IdeologyInfo(AIdeology);
  return entry ? *entry : MainInfo();
}

const TFractionAIInfo* TFractionInfo::GetAI(const TIdeologyInfo* AIdeology) const {
  const TFractionIdeologyInfo* entry = IdeologyInfo(AIdeology);
  // An entry may exist for its pictures or trade rights alone, so a missing profile also leads to
  // the main entry. That entry's profile is returned as it is, null included.
  if (entry && entry->AIInfo) return entry->AIInfo;
  return MainInfo().AIInfo;
}

bool TFractionInfo::CanTradeWithOther(const TIdeologyInfo* AIdeology) const {
  return IsTrue(EntryOrMain(AIdeology).CanTradeWithOther);
}

bool TFractionInfo::GetCanTradeByDiplomacy(const TIdeologyInfo* AIdeology, TDiplomacyStatus AStatus) const {
  // The entry is fetched before the status is looked at, so a fraction with neither an own nor a
  // main entry throws even for dsSelf.
  const TPlayerTrade& trade = EntryOrMain(AIdeology).PlayerTrade;
  switch (AStatus) {
    case TDiplomacyStatus::dsWar:
    case TDiplomacyStatus::dsAlwaysWar: return IsTrue(trade.CanTradeIfWar);
    case TDiplomacyStatus::dsNeutral:
    case TDiplomacyStatus::dsAlwaysNeutral: return IsTrue(trade.CanTradeIfNeutral);
    case TDiplomacyStatus::dsAlly:
    case TDiplomacyStatus::dsAlwaysAlly: return IsTrue(trade.CanTradeIfAlliance);
    // A fraction can always trade with itself; a value outside the enumeration falls through to
    // false.
    case TDiplomacyStatus::dsSelf: return true;
  }
  return false;
}

const std::string& TFractionInfo::GetTraderImage(const TIdeologyInfo* AIdeology) const {
  const TFractionIdeologyInfo* entry = IdeologyInfo(AIdeology);
  // Both branches are stored strings, so a reference into the entry is returned without a copy. It
  // stays valid until Load clears the entries.
  return entry && !entry->TraderImages.empty() ? entry->TraderImages : MainInfo().TraderImages;
}

const std::string& TFractionInfo::GetVictoryImage(const TIdeologyInfo* AIdeology, TGameEndReason AType) const {
  const TFractionIdeologyInfo* entry = IdeologyInfo(AIdeology);
  // The fallback is decided for each end reason, so an ideology may replace one picture and
  // inherit the others.
  return entry && !entry->VictoryImages[AType].empty() ? entry->VictoryImages[AType] : MainInfo().VictoryImages[AType];
}

const std::string& TFractionInfo::GetLoseImage(const TIdeologyInfo* AIdeology, TGameEndReason AType) const {
  const TFractionIdeologyInfo* entry = IdeologyInfo(AIdeology);
  return entry && !entry->LoseImages[AType].empty() ? entry->LoseImages[AType] : MainInfo().LoseImages[AType];
}

std::string TFractionInfo::MiniIcon(const TIdeologyInfo* AIdeology) const {
  const TFractionIdeologyInfo* entry = IdeologyInfo(AIdeology);
  if (entry && !entry->MiniIcon.empty()) return entry->MiniIcon;
  // Searches for the main entry itself instead of calling MainInfo, which would throw: Load calls
  // this before it knows whether the fraction has any entry.
  const TFractionIdeologyInfo* main = IdeologyInfo(nullptr);
  return main ? main->MiniIcon : std::string();
}

std::string TFractionInfo::Icon(const TIdeologyInfo* AIdeology) const {
  const TFractionIdeologyInfo* entry = IdeologyInfo(AIdeology);
  if (entry && !entry->Icon.empty()) return entry->Icon;
  const TFractionIdeologyInfo* main = IdeologyInfo(nullptr);
  if (main && !main->Icon.empty()) return main->Icon;
  return kNoIcon;
}

// AGet picks one voice field from an entry, so the same choice is made on the ideology's entry
// and, if that is empty, on the main one. An empty result means there is no voice to play.
template <class TGet>
std::string TFractionInfo::Voice(const TIdeologyInfo* AIdeology, TGet AGet) const {
  const TFractionIdeologyInfo* entry = IdeologyInfo(AIdeology);
  if (entry && !AGet(*entry).empty()) return AGet(*entry);
  const TFractionIdeologyInfo* main = IdeologyInfo(nullptr);
  return main ? AGet(*main) : std::string();
}

std::string TFractionInfo::DiplomaticRequestAnswersVoice(const TIdeologyInfo* AIdeology, TDiplomaticRequest ARequest,
                                                         bool AConfirmed) const {
  // The reference return type keeps the emptiness test in Voice from copying the string.
  // AConfirmed serves as an index: false is 0, true is 1.
  return Voice(AIdeology, [&](const TFractionIdeologyInfo& AEntry) -> const std::string& {
    return AEntry.DiplomaticRequestAnswersVoice[ARequest][AConfirmed];
  });
}

std::string TFractionInfo::DiplomaticVoice(const TIdeologyInfo* AIdeology, TDiplomaticAction AStatus) const {
  return Voice(AIdeology,
               [&](const TFractionIdeologyInfo& AEntry) -> const std::string& { return AEntry.DiplomaticActionVoices[AStatus]; });
}

std::string TFractionInfo::DiplomaticVoice(const TIdeologyInfo* AIdeology, TDiplomacyStatus AStatus) const {
  return DiplomaticVoice(AIdeology, ProposalOf(AStatus));
}

std::string TFractionInfo::ReactionToResponseVoice(const TIdeologyInfo* AIdeology, TDiplomacyStatus AStatus,
                                                   bool AConfirmed) const {
  // Worked out before the lookup, so a status that is no proposal throws even when the fraction
  // has no voices.
  const std::size_t alliance = ResponseIndex(AStatus);
  return Voice(AIdeology, [&](const TFractionIdeologyInfo& AEntry) -> const std::string& {
    return AEntry.ReactionToResponseVoice[alliance][AConfirmed];
  });
}

std::string TFractionInfo::ReactionToUnilateralActionVoice(const TIdeologyInfo* AIdeology,
                                                           TDiplomacyStatus AStatus) const {
  const std::size_t neutrality = UnilateralIndex(AStatus);
  return Voice(AIdeology, [&](const TFractionIdeologyInfo& AEntry) -> const std::string& {
    return AEntry.ReactionToUnilateralActionVoice[neutrality];
  });
}

// ---------------------------------------------------------------------------------------
std::string TFractionInfo::FractionText(const TIdeologyInfo& AIdeology, std::string_view AEntry) const {
  // The ideology's own text comes first, then the fraction's ":main" text. If both are empty, the
  // ideology's key in angle brackets is shown, so a missing text is visible in the game and names
  // its key.
  const std::string key = Format("[Groups.%s.%s].%s", FIdentificator, AIdeology.Identificator(), AEntry);
  std::string text = GameTextOrEmpty(key);
  if (text.empty()) text = GameTextOrEmpty(Format("[Groups.%s.%s].%s", FIdentificator, ":main", AEntry));
  if (text.empty()) text = "<" + key + ">";
  return text;
}

std::string TFractionInfo::DiplomaticAction(const TIdeologyInfo& AIdeology, TDiplomaticAction AStatus) const {
  return FractionText(AIdeology, DiplomaticActionKeys[AStatus]);
}

std::string TFractionInfo::DiplomaticAction(const TIdeologyInfo& AIdeology, TDiplomacyStatus AStatus) const {
  return DiplomaticAction(AIdeology, ProposalOf(AStatus));
}

std::string TFractionInfo::DiplomaticRequestAnswers(const TIdeologyInfo& AIdeology, TDiplomaticRequest ARequest,
                                                    bool AConfirmed) const {
  return FractionText(AIdeology, DiplomaticRequestAnswerKeys[ARequest][AConfirmed]);
}

std::string TFractionInfo::ReactionToResponse(const TIdeologyInfo& AIdeology, TDiplomacyStatus AStatus,
                                              bool AConfirmed) const {
  // An accepted alliance uses key [1][1], a refused neutrality [0][0], the same pair of indexes as
  // the matching voice.
  return FractionText(AIdeology, ReactionToResponseKeys[ResponseIndex(AStatus)][AConfirmed]);
}

std::string TFractionInfo::ReactionToUnilateralAction(const TIdeologyInfo& AIdeology, TDiplomacyStatus AStatus) const {
  return FractionText(AIdeology, ReactionToUnilateralActionKeys[UnilateralIndex(AStatus)]);
}

std::string TFractionInfo::GetVictoryText(const TIdeologyInfo& AIdeology, TGameEndReason AType) const {
  // The reason's name is part of the key, so each way to end the game has its own text.
  return FractionText(AIdeology, Format("Text-End-%s-Victory", GameEndReasons[AType]));
}

std::string TFractionInfo::GetLoseText(const TIdeologyInfo& AIdeology, TGameEndReason AType) const {
  return FractionText(AIdeology, Format("Text-End-%s-Lose", GameEndReasons[AType]));
}

// ---------------------------------------------------------------------------------------
const TFractionAIInfo* TFractionLoader::FindProfile(const std::string& AName) const {
  if (const TFractionAIInfo* profile = FAIInfos.Find(AName)) return profile;
  ReportDataError("[Other].Exception_79", AName);
  // An unknown name is reported and the profile "None" takes its place. If that is missing too,
  // there is nothing to fall back on and the error is raised.
  const TFractionAIInfo* none = FAIInfos.Find("None");
  if (!none) RaiseGameDataError("[Other].Exception_79", "None");
  return none;
}

TFractionInfo* TFractionLoader::LoadFraction(std::string_view AName) {
  // A name already registered returns the existing fraction, so its file is read once.
  if (TFractionInfo* fraction = FFractions.Find(AName)) return fraction;
  const std::string name(AName);
  // The count is taken before the fraction is added, so the first one gets number 0 and the next
  // one 1.
  TFractionInfo* fraction = FFractions.Add(name, std::make_unique<TFractionInfo>(FFractions.Count()));
  const auto reader = FFiles.OpenIni(":active:\\Groups\\" + name + ".ini");
  fraction->Load(name, FIdeologies.Items(), *reader);
  // Must run after Load, which clears the entries and would drop the profiles with them.
  const auto fillProfile = [&](const TIdeologyInfo* AIdeology, const std::string& ASection) {
    std::string profile;
    {
      const TStreamBlock block(*reader, ASection);
      profile = reader->ReadStrWithDefault("AI", "");
    }
    // An entry is made only when a profile is named; otherwise GetAI falls back to the main
    // entry's profile.
    if (!profile.empty()) fraction->ProvideIdeologyInfo(AIdeology).AIInfo = FindProfile(profile);
  };
  fillProfile(nullptr, ":Main");
  for (const TIdeologyInfo* ideology : FIdeologies) fillProfile(ideology, ideology->Identificator());
  return fraction;
}
