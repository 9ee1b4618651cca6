#pragma once
// The decisions of the scenario settings screen that need no screen: where the fraction grid
// puts its logos, the random fraction, which options and slot controls show, and why a game
// may not start yet. The same for every kind of lobby (single player, hot seat, network host
// or client), so the screen only draws what these say.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SharedGame/GameConstants.h"

// A place of the fraction grid.
struct TGridCell {
  std::int32_t Column = 0;
  std::int32_t Row = 0;
  bool operator==(const TGridCell&) const = default;
};

// The fraction grid of n selectable fractions and c extra entries (the random one, and the
// spectator outside hot seat).
struct TFractionGridLayout {
  std::int32_t Columns = 1;
  bool ScrollBar = false;             // more entries than the visible rows hold
  std::vector<TGridCell> Fractions;   // one per selectable fraction, in order
  TGridCell Random;                   // the random entry
  std::optional<TGridCell> Spectator; // not in hot seat
};

// A logo's side, the grid pitch and the height of a visible row (a logo and its room below).
constexpr std::int32_t kFractionLogoSide = 100;
constexpr std::int32_t kFractionGridPitch = 105;
constexpr std::int32_t kFractionGridRowHeight = 205;

// The layout of AFractions logos and AExtra (1 or 2) extra entries in a box AWidth by AHeight
// whose vertical scroll bar is AScrollBarWidth wide. The extras share the row after the
// fractions' last one, right-aligned, unless they fit beside it.
TFractionGridLayout FractionGridLayout(std::int32_t AFractions, std::int32_t AExtra, std::int32_t AWidth,
                                       std::int32_t AHeight, std::int32_t AScrollBarWidth);

// The fraction the random entry picks for a slot: AStart (0 .. AFractions - 1), moved on to
// the next fraction for as long as a slot of ASlotFractions holds it; none when as many slots
// hold a fraction as there are fractions.
std::optional<std::int32_t> RandomFreeFraction(std::span<const std::int32_t> ASlotFractions, std::int32_t AFractions,
                                               std::int32_t AStart);

// Which option controls show, for the scenario's permissions and the kind of game.
struct TOptionControls {
  bool RandomEvents = false;  // the On and Off buttons
  bool StoryEvents = false;
  bool Burst = false;
  bool AlliesOff = false;  // moving through allies: Off, Relocation, Atack
  bool AlliesRelocation = false;
  bool AlliesAtack = false;
  bool DifficultyPictures = false;
  bool DifficultyPicturesEnabled = false;
  bool DifficultyButtons = false;
  bool operator==(const TOptionControls&) const = default;
};

// The host of a new game may change what the scenario allows; a loaded game keeps its saved
// options, and players other than the host only read them.
TOptionControls OptionControls(bool ARandomCanChange, bool AStoryCanChange, bool ABurstCanChange,
                               TThroughAlliesMoveOption AThroughAllies, bool ANewGame, bool AIsHost);

// The controls of player slot k (1-based).
struct TSlotControls {
  bool Radio = false;          // hot seat: choose the slot being set
  bool Labels = false;         // the slot's name and fraction
  bool LabelsEnabled = false;  // a click on them chooses the slot
  bool Kick = false;           // the network host's management
  bool Ban = false;
  bool Up = false;
  bool Down = false;
  bool operator==(const TSlotControls&) const = default;
};

// What a lobby is, as the slot controls see it.
struct TLobbyKind {
  bool Local = true;           // single player or hot seat
  bool NetworkHost = false;
  std::int32_t MaxPlayers = 1;
};

// Slot AK's controls; AIsServerPlayer: the slot is the host's own, AOnline: its client is not
// offline (network lobbies).
TSlotControls SlotControls(std::int32_t AK, const TLobbyKind& AKind, std::int32_t APlayersCount,
                           bool AIsServerPlayer, bool AOnline);

// A slot's fraction when its player watches.
constexpr std::int32_t kSpectatorFraction = -2;

// Why the host may not start yet: the language key of the refusal, empty when the game may
// start. ASlotFractions: each slot's fraction; ASlotReady: whether each slot's player is
// connected or none is awaited there (network lobbies only); AFractions: how many fractions
// the scenario offers. A slot without a fraction is told to choose one, unless the players who
// do not watch outnumber the fractions.
std::string StartRefusal(bool ANetwork, const std::vector<std::int32_t>& ASlotFractions,
                         const std::vector<bool>& ASlotReady, std::int32_t AFractions);
