#pragma once
// Every lobby record by its message identifier: the payload read and encoded again, for the
// fuzz targets of the framing and the records. Reading raises on a payload the record refuses.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "network/LobbyMessages.h"

using TRecordRoundTrip = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)>;

template <class T>
TRecordRoundTrip RoundTripOf() {
  return [](std::span<const std::uint8_t> APayload) { return T::Read(APayload).Encode(); };
}

// Message 10 carries a value stream of the event classes, fuzzed with the saved histories.
inline const std::map<std::uint16_t, TRecordRoundTrip>& LobbyRecords() {
  static const std::map<std::uint16_t, TRecordRoundTrip> records = {
      {LOBBY_ChangePlayerName, RoundTripOf<TLobbyChangePlayerName>()},
      {LOBBY_ChangePlayerFraction, RoundTripOf<TLobbyChangePlayerFraction>()},
      {LOBBY_ChangeSettings, RoundTripOf<TLobbySettings>()},
      {LOBBY_Info, RoundTripOf<TLobbyInfo>()},
      {LOBBY_CustomRequest, RoundTripOf<TLobbyCustomRequest>()},
      {LOBBY_ResposeToServerRegisterError, RoundTripOf<TLobbyUseOfCheatsIsRegistered>()},
      {LOBBY_ChatMessage, RoundTripOf<TLobbyChatMessage>()},
      {LOBBY_MemberDisconnected, RoundTripOf<TLobbyMemberConnected>()},
      {LOBBY_PlayersChanged, RoundTripOf<TLobbyPlayersChanged>()},
      {LOBBY_Error, RoundTripOf<TLobbyRawData>()},
      {LOBBY_ClientRegisterError, RoundTripOf<TLobbyRegisterError>()},
      {LOBBY_CheatErrorProcessResult, RoundTripOf<TLobbyCheatErrorProcessResult>()},
      {LOBBY_ServerRegisterError, RoundTripOf<TLobbyServerRegisterError>()},
      {LOBBY_Connected, RoundTripOf<TLobbyConnected>()},
      {LOBBY_KickPlayer, RoundTripOf<TLobbyKickPlayerResult>()},
      {LOBBY_SaveData, RoundTripOf<TLobbySaveGame>()},
      {LOBBY_KickVoteBegin, RoundTripOf<TLobbyKickVoteBegin>()},
      {LOBBY_KickVote, RoundTripOf<TLobbyKickVote>()},
  };
  return records;
}

inline void Check(bool ACondition) {
  if (!ACondition) std::abort();
}
