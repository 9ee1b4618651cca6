/*
 * Holds the player slots and options of a game, tells observers about changes, and reads a save's
 * header into a plain record that can then overwrite the options. A slot is one index into two
 * parallel lists, names and fractions, so adding or removing one touches both lists before
 * observers are told. Setters store first and notify second, so an observer that reads the object
 * back gets the new value. A save passes through TGameSaveData::Load and then
 * TScenarioSettings::Load; its fractions stay in the record and do not fill the slots.
 */
#include "SharedGame/ScenarioSettings.h"

#include <utility>

#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioTypes.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

TScenarioSettings::TScenarioSettings() = default;

TScenarioSettings::~TScenarioSettings() = default;

std::int32_t TScenarioSettings::AddPlayer(const std::string& Name) {
  FPlayersName.Add(Name);
  // The index of the new fraction is also that of the name, because the two lists keep equal
  // length.
  const std::int32_t index = FPlayersFraction.Add(-1);
  FullPlayerChange();
  return index;
}

void TScenarioSettings::RemovePlayer(std::int32_t AIndex) {
  FPlayersName.Delete(AIndex);
  // The same index must go from both lists, or later names would pair with the wrong fractions.
  FPlayersFraction.Delete(AIndex);
  FullPlayerChange();
}

void TScenarioSettings::FullPlayerChange() {
  // Both lists are already updated here, so even the name observers, called first, see the new
  // count.
  FOnPlayerNameChanged.Notify();
  FOnPlayerFractionChanged.Notify();
  FOnPlayersCountChanged.Notify();
}

void TScenarioSettings::InitPlayerList(std::span<const std::string> Names, std::span<const std::int32_t> Fractions) {
  TV_ASSERT(Fractions.empty() || Fractions.size() == Names.size(), "Кол-во имен и фракций игроков не совпадает");
  TListRecord<std::string> names;
  TListRecord<std::int32_t> fractions;
  for (std::size_t i = 0; i < Names.size(); ++i) {
    names.Add(Names[i]);
    // Two names with no fractions give two slots holding -1.
    fractions.Add(Fractions.empty() ? -1 : Fractions[i]);
  }
  // Both lists are complete before either member is replaced, so an exception while filling them
  // leaves the old slots in place.
  FPlayersName = std::move(names);
  FPlayersFraction = std::move(fractions);
  FullPlayerChange();
}

void TScenarioSettings::SetPlayerName(std::int32_t Index, const std::string& Value) {
  FPlayersName.SetItem(Index, Value);
  FOnPlayerNameChanged.Notify();
}

void TScenarioSettings::SetPlayerFraction(std::int32_t Index, std::int32_t Value) {
  FPlayersFraction.SetItem(Index, Value);
  FOnPlayerFractionChanged.Notify();
}

// Asking for -1 tells whether some slot has no fraction yet.
bool TScenarioSettings::IsPlayerFraction(std::int32_t AFraction) const { return FPlayersFraction.Contains(AFraction); }

void TScenarioSettings::MovePlayer(std::int32_t AIndex, bool AMoveUp, bool AWithFraction) {
  const std::int32_t other = AMoveUp ? AIndex - 1 : AIndex + 1;
  // With three slots, moving slot 0 up gives -1 and moving slot 2 down gives 3; both return
  // without notifying.
  if (other < 0 || other >= PlayersCount()) return;
  std::string name = FPlayersName[AIndex];
  FPlayersName.SetItem(AIndex, FPlayersName[other]);
  FPlayersName.SetItem(other, std::move(name));
  if (AWithFraction) {
    const std::int32_t fraction = FPlayersFraction[AIndex];
    FPlayersFraction.SetItem(AIndex, FPlayersFraction[other]);
    FPlayersFraction.SetItem(other, fraction);
  }
  FOnPlayerNameChanged.Notify();
  // Sent even when the fractions stayed in place, since each of the two then stands beside a
  // different name.
  FOnPlayerFractionChanged.Notify();
}

void TScenarioSettings::SetDifficulty(TDifficulty Value) {
  FDifficulty = Value;
  FOnDifficultyChange.Notify();
}

void TScenarioSettings::SetEnableRandomEvents(bool Value) {
  FEnableRandomEvents = Value;
  FOnEnableRandomEvents.Notify();
}

void TScenarioSettings::SetEnableStoryEvents(bool Value) {
  FEnableStoryEvents = Value;
  FOnEnableStoryEvents.Notify();
}

void TScenarioSettings::SetThroughAlliesMoveOption(TThroughAlliesMoveOption Value) {
  FThroughAlliesMoveOption = Value;
  FOnThroughAlliesMoveOption.Notify();
}

void TScenarioSettings::SetEnableBurst(bool Value) {
  FEnableBurst = Value;
  FOnEnableBurst.Notify();
}

namespace {
std::string CommonString(std::string_view AEntry) { return GameText("[Common_Strings]." + std::string(AEntry)); }
}  // namespace

// Entries count from 1, so ordinal 0 reads "DifLevel1".
std::string TScenarioSettings::TitleDifficulty() const { return CommonString("DifLevel" + IntToStr(Ord(FDifficulty) + 1)); }
// The bool serves as the index: false picks Statuses[0], "Status2", and true picks Statuses[1],
// "Status1".
std::string TScenarioSettings::TitleEnableBurst() const { return CommonString(Statuses[FEnableBurst]); }
std::string TScenarioSettings::TitleEnableRandomEvents() const { return CommonString(Statuses[FEnableRandomEvents]); }
std::string TScenarioSettings::TitleEnableStoryEvents() const { return CommonString(Statuses[FEnableStoryEvents]); }
std::string TScenarioSettings::TitleThroughAlliesMoveOption() const {
  // Ordinal 0 gives "Status2", the same entry that names a switch turned off; ordinal 2 gives
  // "Status4".
  return CommonString("Status" + IntToStr(Ord(FThroughAlliesMoveOption) + 2));
}

void TScenarioSettings::Prepare(const TNewGameDefaults& ADefaults) {
  // The setters notify one by one, so a difficulty observer called here still sees the previous
  // values of the other options. Player slots are left alone.
  SetDifficulty(TDifficulty::difSkilled);
  SetEnableRandomEvents(ADefaults.EventsRandomDefault);
  SetEnableStoryEvents(ADefaults.EventsStoryDefault);
  SetThroughAlliesMoveOption(ADefaults.ThroughAlliesMoveOptionDefault);
  SetEnableBurst(ADefaults.BurstDefault);
}

void TScenarioSettings::Load(const TGameSaveData& ASaveData) {
  FEnableRandomEvents = ASaveData.EnableRandomEvents;
  FEnableStoryEvents = ASaveData.EnableStoryEvents;
  FThroughAlliesMoveOption = ASaveData.ThroughAlliesMoveOption;
  FEnableBurst = ASaveData.EnableBurst;
  // Goes last and through its setter, so difficulty observers already see the four options stored
  // above, whose own observers are not called.
  SetDifficulty(ASaveData.Difficulty);
}

// A notify list added to the class must be added here too, or its observers would outlast this
// call. Options and slots keep their values.
void TScenarioSettings::ClearObservers() {
  for (TNotifyList* list : {&FOnEnableRandomEvents, &FOnEnableStoryEvents, &FOnThroughAlliesMoveOption,
                            &FOnDifficultyChange, &FOnEnableBurst, &FOnPlayerNameChanged, &FOnPlayersCountChanged,
                            &FOnPlayerFractionChanged})
    list->Clear();
}

// ---------------------------------------------------------------------------------------
void TGameSaveData::Load(TGameStream& AReader) {
  AReader.BeginBlock("Scenario");
  // The block is closed on both ways out; otherwise a caller that handles the exception would go
  // on with "Scenario" still open in the reader.
  try {
    const std::int32_t count = AReader.ReadInt("PlayersCount");
    if (count < 0) RaiseEnumRange("PlayersCount", count);
    // Loading again into the same record must replace the slots, not append to them. An exception
    // further down leaves the record partly filled.
    Fractions.clear();
    // A corrupt count must not make us report or allocate for slots the file does not hold.
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::string key = "PlayerGroup-" + IntToStr(i);
      // A count of 5 with only PlayerGroup-1 to PlayerGroup-3 present gives three fractions and
      // one report, for PlayerGroup-4.
      if (!AReader.HasValue(key)) {
        AReader.ErrorValueNotExists(key);
        break;
      }
      Fractions.push_back(AReader.ReadInt(key));
    }
    SaveGameVersion = AReader.ReadStr("SaveGameVersion");
    SaveDate = AReader.ReadStr("SaveDate");
    RandomSeed = AReader.ReadInt("RandomSeed");
    ActivePlayerIndex = AReader.ReadInt("ActivePlayerIndex");
    ActiveFraction = AReader.ReadInt("ActiveFraction");
    CampaningName = AReader.ReadStr("CampaningName");
    ScenarioName = AReader.ReadStr("ScenarioName");
    EnableRandomEvents = AReader.ReadBool("RandomEventsEnabled");
    EnableStoryEvents = AReader.ReadBool("StoryEventsEnabled");
    ThroughAlliesMoveOption = EnumFromOrdinal<TThroughAlliesMoveOption>(AReader.ReadInt("MoveAndAtackArmyThroughAlly"));
    EnableBurst = AReader.ReadBool("BurstEnabled");
    Difficulty = ConvertDifficulty(AReader.ReadStr("DifficultyLevel"), TDifficulty::difNovice);
  } catch (...) {
    AReader.EndBlock();
    throw;
  }
  AReader.EndBlock();
}

void TGameSaveData::Load(const std::string& AFileName) {
  TIniReader reader(AFileName);
  Load(reader);
}
