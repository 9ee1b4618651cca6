/*
 * Holds the decisions of the lobby screens apart from their windows: reading a join text, checking
 * the settings, making foreign text printable, and choosing what a status row or the chat offers.
 * The functions keep no state between calls and work from their arguments and fixed tables.
 * Refusals and states come back as text keys, which the caller looks up.
 */
#include "UnitsForm/Lobby/NetworkRules.h"

#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "network/ConnectionList.h"

bool IsConnectLink(std::string_view AText) {
  // Letter case in the prefix does not matter. The prefix alone also counts as a link; whether it
  // leads anywhere is settled in JoinConnectionList.
  return AText.size() >= ConnectLinkPrefix.size() && SameText(AText.substr(0, ConnectLinkPrefix.size()), ConnectLinkPrefix);
}

// Null means the text gives nothing to connect to. Text with the link prefix is never tried as a
// plain address.
std::unique_ptr<TConnectionList> JoinConnectionList(std::string_view AText) {
  auto list = std::make_unique<TConnectionList>();
  if (IsConnectLink(AText)) {
    list->ParseURN(AText.substr(ConnectLinkPrefix.size()));
    if (list->NetworkInterfaces().empty()) return nullptr;
    return list;
  }
  TAddressInfo entry;
  if (!ParseHostAddress(AText, entry)) return nullptr;
  list->AddNetworkInterface(entry);
  return list;
}

std::int32_t TimerMinutes(std::int32_t AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<std::int32_t>(kTimerMinutes.size())) throw ERangeError();
  return kTimerMinutes[static_cast<std::size_t>(AIndex)];
}

// Only an exact match counts; -1 says that no button offers this time.
std::int32_t MessageTimerButton(std::int32_t AMilliseconds) {
  for (std::size_t i = 0; i < kMessageTimers.size(); ++i)
    if (kMessageTimers[i] == AMilliseconds) return static_cast<std::int32_t>(i);
  return -1;
}

std::string MultiplayerSettingsRefusal(bool AHotseat, std::span<const std::string> ANames, std::int32_t AMaxPlayers,
                                       std::string_view APassword) {
  // A network host needs only a password, taken as typed without trimming; the names are ignored.
  if (!AHotseat) return APassword.empty() ? "[Form_MultiplayerSettings].Message_1" : "";
  // A negative count becomes 0 and a large one stops at the names given, so the loops stay inside
  // ANames.
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(AMaxPlayers, 0)), ANames.size());
  for (std::size_t k = 0; k < count; ++k) {
    const std::string name = Trim(ANames[k]);
    if (name.empty()) return "[Form_MultiplayerSettings].Message_2";
    // Names are compared trimmed but with their case: "Ann" and " Ann " clash, "Ann" and "ann" do
    // not.
    for (std::size_t later = k + 1; later < count; ++later)
      if (name == Trim(ANames[later])) return "[Form_MultiplayerSettings].Message_3";
  }
  return "";
}

std::string FirstCharacters(std::string_view AText, std::size_t AMax) {
  std::size_t pos = 0;
  // Counts characters, not bytes: with AMax 1, a leading two-byte letter moves pos to 2 and is
  // kept whole.
  for (std::size_t taken = 0; pos < AText.size() && taken < AMax; ++taken) DecodeUTF8(AText, pos);
  return std::string(AText.substr(0, pos));
}

std::string PeerText(std::string_view AText) {
  std::string shown;
  shown.reserve(AText.size());
  for (std::size_t pos = 0; pos < AText.size();) {
    const char32_t code = DecodeUTF8(AText, pos);
    // Control codes and the Unicode line and paragraph separators each become one replacement
    // character, so the text stays on one line.
    const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029;
    AppendUTF8(shown, control ? kReplacementChar : code);
  }
  return shown;
}

TStatusRow PlayerStatusRow(TClientState AState, TVoteState AVote, bool ACanVote, bool AMyVote, std::int32_t ATime) {
  TStatusRow row;
  // Tested first, so an offline slot shows no vote and offers no buttons.
  if (AState == TClientState::psOffline) {
    row.Key = "[Window_PlayersStatusList].Offline";
    row.Colour = TStatusColour::scRed;
    return row;
  }
  if (AVote != TVoteState::vsNone) {
    // A vote about the slot: its seconds, then what the local player chose while it is counted.
    row.VoteShown = true;
    if (ATime >= 0)
      row.Seconds = ATime;
    else
      row.Key = AMyVote ? "[Window_PlayersStatusList].VoteWaitYes" : "[Window_PlayersStatusList].VoteWaitNo";
    if (AVote == TVoteState::vsActive) {
      row.Colour = TStatusColour::scBlue;
      row.Kick = ACanVote;
      row.Skip = ACanVote;
    } else {
      // Each button changes the vote cast.
      row.Colour = AMyVote ? TStatusColour::scRed : TStatusColour::scGreen;
      // Only the opposite choice is offered: after a yes, Skip alone remains.
      row.Kick = ACanVote && !AMyVote;
      row.Skip = ACanVote && AMyVote;
    }
    return row;
  }
  if (AState == TClientState::psOnline) {
    row.Key = "[Window_PlayersStatusList].Online";
    row.Kick = ACanVote;
    return row;
  }
  row.Colour = TStatusColour::scBlue;
  // While seconds are left there is no Kick; it appears once the time is negative.
  if (ATime >= 0) {
    row.Seconds = ATime;
    return row;
  }
  row.Key = "[Window_PlayersStatusList].Reconnect";
  row.Kick = ACanVote;
  return row;
}

TChatChannels ChatChannels(std::span<const std::int32_t> ASlotFractions, std::int32_t ALocal) {
  TChatChannels channels;
  if (ALocal >= 0 && ALocal < static_cast<std::int32_t>(ASlotFractions.size()) &&
      ASlotFractions[static_cast<std::size_t>(ALocal)] == -2)
    return channels;
  // Collects slot indexes, not fractions: {0, -1, 3} with local slot 0 gives {2}.
  for (std::size_t i = 0; i < ASlotFractions.size() && channels.Players.size() < kChatPlayerButtons; ++i)
    if (static_cast<std::int32_t>(i) != ALocal && ASlotFractions[i] >= 0)
      channels.Players.push_back(static_cast<std::int32_t>(i));
  channels.Allies = true;
  return channels;
}

std::int32_t StartStepSeconds(std::int32_t APlayers, std::int32_t AStartTimerMinutes) {
  // One player alone, or a timer that is off, gives 0; two players with 3 minutes give 180.
  if (APlayers < 2 || AStartTimerMinutes <= 0) return 0;
  return AStartTimerMinutes * 60;
}
