#pragma once
// The lobby of a game played at one machine: one slot for a single-player game, eight for hot
// seat; a game loaded from the saves list takes its slots from the save's header.

#include <cstdint>

#include "UnitsGameLogic/Lobby.h"

class TGameData;

class TLocalGameLobby : public TLobbyBase {
public:
  // AMaxPlayers slots; ADiscord (not owned, may be null) publishes the rich presence.
  explicit TLocalGameLobby(std::int32_t AMaxPlayers, TDiscordWrapper* ADiscord = nullptr);

  // The inherited step, then the slot to activate once loaded (slot 0 for a new game).
  void InternalBeginGame() override;
  // The inherited step; follows the current fraction; a new game starts its first day, a
  // loaded one says so ("[Window_SaveList].GameLoaded") and makes the saved fraction current.
  void AfterGameBegin() override;
  // Installs the local variants of the turn events: the start of a turn that runs the computer
  // players (TFractionStartDayHost), the end of a turn and of the round.
  void InitCustomEvents() override;
  // The inherited step, then the rich presence (single player or hot seat).
  void SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName) override;
  // The new game's options; slots named after [Stats] "Nickname-Player-N", with the save's
  // fractions and options when a header is given (its slot count then replaces the
  // lobby's).
  void BeginLobbyInit(const TGameSaveData* AGameSave) override;
  // A lone spectator only opens the day and hands the turn to the screen; otherwise the new
  // day as usual. Nothing once the game has ended.
  void HostNewDayProcess() override;

  // Main thread: the slot holding the game's new current fraction becomes active and the
  // screen hears that a player's turn starts; nothing while a computer fraction plays, and
  // nothing for a turn the screen has already heard of.
  void OnCurrentFractionChanged(TGameData* Sender);

protected:
  // Stops following the game's current fraction (TLobbyBase::Free has stopped the threads).
  ~TLocalGameLobby() override;

private:
  // The day and the fraction of the last turn the screen heard of (main thread).
  std::int32_t FActivatedDay = -1;
  std::int32_t FActivatedFraction = -1;
};
