#pragma once
// The decisions of the multiplayer screens that need no screen: what the join field names, the
// multiplayer settings' tables and their check, how a peer's text is shown, what a row of the
// players' status says and offers, which chat channels a player has, and the start-of-turn
// countdown. The screens only draw what these say.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "network/LobbyMessages.h"

class TConnectionList;

// --- joining ---

// AText begins with the program's link prefix, in any letter case.
bool IsConnectLink(std::string_view AText);
// The host's addresses the join field names: a link's decoded code, or one typed address with
// its port. Null for a text that is neither (or a link without an address); a link whose code
// cannot be decoded raises the decoding error.
std::unique_ptr<TConnectionList> JoinConnectionList(std::string_view AText);

// --- the multiplayer settings ---

// The minutes of the turn and start-of-turn timers, by the index the settings keep.
constexpr std::array<std::int32_t, 7> kTimerMinutes = {0, 1, 2, 5, 10, 15, 30};
// The start-of-turn timer offers the first four.
constexpr std::int32_t kStartTimerChoices = 4;
// The milliseconds between a player's chat messages the chat timer offers, by button.
constexpr std::array<std::int32_t, 8> kMessageTimers = {0, 1000, 3000, 5000, 10000, 20000, 30000, 60000};
// A hot-seat player's name, in characters.
constexpr std::size_t kPlayerNameLength = 11;

// The minutes of timer index AIndex; ERangeError outside the table.
std::int32_t TimerMinutes(std::int32_t AIndex);
// The chat timer button a stored value marks, or -1 for a value no button offers.
std::int32_t MessageTimerButton(std::int32_t AMilliseconds);
// Why Next may not go on: the language key of the refusal, empty when it may. A network host
// needs a password; hot seat needs the first AMaxPlayers names, trimmed, neither empty nor
// equal (as typed, letter case counting) to a later one.
std::string MultiplayerSettingsRefusal(bool AHotseat, std::span<const std::string> ANames, std::int32_t AMaxPlayers,
                                       std::string_view APassword);

// --- text from peers ---

// The first AMax characters (code points) of AText.
std::string FirstCharacters(std::string_view AText, std::size_t AMax);
// A name or a chat line from another machine as the screens draw it: invalid UTF-8 and
// control characters become U+FFFD, so nothing a peer sends can break a line or a layout.
std::string PeerText(std::string_view AText);

// --- the players' status ---

enum class TStatusColour : std::uint8_t { scRed, scGreen, scBlue };

// What a slot's row of the players' status shows: a text by key, or the seconds left when the
// key is empty; its colour; the two vote buttons; whether a vote is on display (the row is
// then looked at again a second later).
struct TStatusRow {
  std::string Key;
  std::int32_t Seconds = 0;
  TStatusColour Colour = TStatusColour::scGreen;
  bool Kick = false;
  bool Skip = false;
  bool VoteShown = false;
  bool operator==(const TStatusRow&) const = default;
};

// The row of a slot in AState with vote AVote; ACanVote: the local player may vote about it
// now; AMyVote: the local player's vote is to remove; ATime: the seconds of the slot's window.
TStatusRow PlayerStatusRow(TClientState AState, TVoteState AVote, bool ACanVote, bool AMyVote, std::int32_t ATime);

// --- the chat ---

// The channels of the chat screen: the allies' button, and one button per other player with a
// fraction, in slot order (seven at most). A judge (fraction -2) has the channel of all only.
struct TChatChannels {
  bool Allies = false;
  std::vector<std::int32_t> Players;
  bool operator==(const TChatChannels&) const = default;
};
constexpr std::size_t kChatPlayerButtons = 7;
TChatChannels ChatChannels(std::span<const std::int32_t> ASlotFractions, std::int32_t ALocal);

// --- the start of a turn ---

// The seconds the start-of-turn window counts down from: none (0) in a game of fewer than two
// players or without a start timer.
std::int32_t StartStepSeconds(std::int32_t APlayers, std::int32_t AStartTimerMinutes);
