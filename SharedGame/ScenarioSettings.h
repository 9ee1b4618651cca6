#pragma once
// The options of a game being set up and then played (player slots, difficulty, switches),
// announced to subscribers on every change, and the header of a save that carries them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "core/Containers.h"
#include "core/Observers.h"

class TGameStream;
struct TGameSaveData;

// The scenario constants a new game's options start from.
struct TNewGameDefaults {
  bool EventsRandomDefault = false;
  bool EventsStoryDefault = false;
  TThroughAlliesMoveOption ThroughAlliesMoveOptionDefault = TThroughAlliesMoveOption::tamoNone;
  bool BurstDefault = false;
};

// Player slots and game options; the game lobby derives from it. Notifications run on the
// caller's thread with this object as sender.
class TScenarioSettings {
public:
  using TNotifyList = TObserversListNotifyEvent<TScenarioSettings*>;

  TScenarioSettings();
  TScenarioSettings(const TScenarioSettings&) = delete;
  TScenarioSettings& operator=(const TScenarioSettings&) = delete;
  virtual ~TScenarioSettings();

  // Appends a slot with fraction -1; returns its index.
  virtual std::int32_t AddPlayer(const std::string& Name);
  virtual void RemovePlayer(std::int32_t AIndex);
  // Notifies names, then fractions, then the count.
  void FullPlayerChange();
  // Replaces every slot; Fractions is empty (all -1) or as long as Names (asserted).
  void InitPlayerList(std::span<const std::string> Names, std::span<const std::int32_t> Fractions);
  std::int32_t PlayersCount() const { return FPlayersName.Count(); }
  const std::string& PlayerName(std::int32_t Index) const { return FPlayersName[Index]; }
  std::int32_t PlayerFraction(std::int32_t Index) const { return FPlayersFraction[Index]; }
  void SetPlayerName(std::int32_t Index, const std::string& Value);
  void SetPlayerFraction(std::int32_t Index, std::int32_t Value);
  bool IsPlayerFraction(std::int32_t AFraction) const;
  // Swaps the slot with its neighbour above (AMoveUp) or below; fractions move only with
  // AWithFraction. Nothing happens at either end of the list.
  void MovePlayer(std::int32_t AIndex, bool AMoveUp, bool AWithFraction);

  TDifficulty Difficulty() const { return FDifficulty; }
  bool EnableRandomEvents() const { return FEnableRandomEvents; }
  bool EnableStoryEvents() const { return FEnableStoryEvents; }
  TThroughAlliesMoveOption ThroughAlliesMoveOption() const { return FThroughAlliesMoveOption; }
  bool EnableBurst() const { return FEnableBurst; }
  // Each setter stores and notifies, also when the value does not change.
  void SetDifficulty(TDifficulty Value);
  void SetEnableRandomEvents(bool Value);
  void SetEnableStoryEvents(bool Value);
  void SetThroughAlliesMoveOption(TThroughAlliesMoveOption Value);
  void SetEnableBurst(bool Value);

  // Titles of the options: texts of "[Common_Strings]" entries ("DifLevel1".."DifLevel4",
  // "Status1" for on and "Status2" for off, "Status2".."Status4" for the move options).
  std::string TitleDifficulty() const;
  std::string TitleEnableBurst() const;
  std::string TitleEnableRandomEvents() const;
  std::string TitleEnableStoryEvents() const;
  std::string TitleThroughAlliesMoveOption() const;

  // A new game: difficulty difSkilled and the scenario's defaults, every list notified.
  void Prepare(const TNewGameDefaults& ADefaults);
  // A save's options; only the difficulty is notified.
  void Load(const TGameSaveData& ASaveData);
  void ClearObservers();

  TNotifyList& OnDifficultyChange() { return FOnDifficultyChange; }
  TNotifyList& OnEnableRandomEvents() { return FOnEnableRandomEvents; }
  TNotifyList& OnEnableStoryEvents() { return FOnEnableStoryEvents; }
  TNotifyList& OnThroughAlliesMoveOption() { return FOnThroughAlliesMoveOption; }
  TNotifyList& OnEnableBurst() { return FOnEnableBurst; }
  TNotifyList& OnPlayersCountChanged() { return FOnPlayersCountChanged; }
  TNotifyList& OnPlayerNameChanged() { return FOnPlayerNameChanged; }
  TNotifyList& OnPlayerFractionChanged() { return FOnPlayerFractionChanged; }

private:
  TDifficulty FDifficulty = TDifficulty::difNovice;
  TNotifyList FOnEnableRandomEvents{this};
  TNotifyList FOnEnableStoryEvents{this};
  TNotifyList FOnThroughAlliesMoveOption{this};
  TNotifyList FOnDifficultyChange{this};
  bool FEnableStoryEvents = false;
  TThroughAlliesMoveOption FThroughAlliesMoveOption = TThroughAlliesMoveOption::tamoNone;
  bool FEnableRandomEvents = false;
  bool FEnableBurst = false;
  TNotifyList FOnEnableBurst{this};
  TNotifyList FOnPlayerNameChanged{this};
  TNotifyList FOnPlayersCountChanged{this};
  TNotifyList FOnPlayerFractionChanged{this};
  TListRecord<std::string> FPlayersName;
  TListRecord<std::int32_t> FPlayersFraction;  // -1 while no fraction is chosen
};

// The header of a save: block "Scenario" of its "main.ini".
struct TGameSaveData {
  std::vector<std::int32_t> Fractions;  // fraction index of each saved slot
  std::int32_t RandomSeed = 0;
  std::int32_t ActivePlayerIndex = 0;  // active slot plus 1, 0 for none
  std::int32_t ActiveFraction = 0;
  std::string ScenarioName;
  std::string CampaningName;
  std::string SaveGameVersion;
  std::string SaveDate;
  bool EnableRandomEvents = false;
  bool EnableStoryEvents = false;
  bool EnableBurst = false;
  TDifficulty Difficulty = TDifficulty::difNovice;
  TThroughAlliesMoveOption ThroughAlliesMoveOption = TThroughAlliesMoveOption::tamoNone;

  // Reads block "Scenario"; every key is required. Slots are read while their keys exist
  // (a missing one is reported and ends the list); a negative count or an option ordinal
  // outside its type raises ERangeError.
  void Load(TGameStream& AReader);
  // The same from the ini file AFileName (the "main.ini" of a mounted save).
  void Load(const std::string& AFileName);
};
