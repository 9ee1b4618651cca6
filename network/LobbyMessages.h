#pragma once
// The lobby messages: their identifiers and payload records, exactly as they travel.
//
// Payloads are little-endian and packed; each record is written and read field by field
// (Encode, Read), never cast from its bytes. Read raises EBrokenMessage when the payload is
// shorter than the record or holds a value the field does not allow; the connection then drops
// the frame. Flags are written as 0xFF or 1 as each field says and read as true when not 0.
// Texts are UTF-8; a name field holds at most 256 bytes, cut where no character is split and
// filled with zero bytes. Every text read from a peer is cleaned (invalid UTF-8 replaced,
// control characters removed) and is shown only as data, never used as a format.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "core/Hashes.h"
#include "network/Connection.h"

class TBaseEvent;
class TMemoryResourceWriter;

// Message identifiers.
constexpr std::uint16_t LOBBY_ChangePlayerName = 1;
constexpr std::uint16_t LOBBY_ChangePlayerFraction = 2;
constexpr std::uint16_t LOBBY_ChangeSettings = 3;
constexpr std::uint16_t LOBBY_Info = 4;
constexpr std::uint16_t LOBBY_CustomRequest = 5;  // reserved: never sent, never handled
constexpr std::uint16_t LOBBY_ResposeToServerRegisterError = 6;
constexpr std::uint16_t LOBBY_ChatMessage = 7;
constexpr std::uint16_t LOBBY_MemberDisconnected = 8;
constexpr std::uint16_t LOBBY_PlayersChanged = 9;
constexpr std::uint16_t LOBBY_GameEvent = 10;
constexpr std::uint16_t LOBBY_GameBegin = 11;
constexpr std::uint16_t LOBBY_GameEnd = 12;
constexpr std::uint16_t LOBBY_Error = 13;
constexpr std::uint16_t LOBBY_ClientRegisterError = 14;
constexpr std::uint16_t LOBBY_CheatErrorProcessResult = 15;
constexpr std::uint16_t LOBBY_ServerRegisterError = 16;
constexpr std::uint16_t LOBBY_Ping = 17;
constexpr std::uint16_t LOBBY_Pong = 18;
constexpr std::uint16_t LOBBY_Connected = 19;
constexpr std::uint16_t LOBBY_KickPlayer = 20;
constexpr std::uint16_t LOBBY_SaveData = 21;
constexpr std::uint16_t LOBBY_KickVoteBegin = 22;
constexpr std::uint16_t LOBBY_KickVote = 23;
constexpr std::uint16_t LOBBY_Leave = 24;
constexpr std::uint16_t LOBBY_Banned = 25;

constexpr std::size_t NameFieldSize = 256;
constexpr std::size_t SecretKeyFieldSize = 16;

// Chat channels besides a player index.
constexpr std::int32_t ChatAllPlayers = -1;
constexpr std::int32_t ChatAlliesPlayers = -2;
// The shared channels, before the private ones; the characters of a message.
constexpr std::int32_t GlobalChatCount = 2;
constexpr std::size_t MaxChatMessageSize = 200;
// AText cut to its first MaxChatMessageSize characters (code points), never inside one.
std::string CutChatMessage(std::string_view AText);

// Verdicts of a discrepancy besides a player index.
constexpr std::int32_t E_CHEAT_ERROR_MORE_THAN_ONE_CHEATERS = -1;
constexpr std::int32_t E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS = -2;

// A player slot's connection.
enum class TClientState : std::uint8_t { psOffline, psOnline, psReconecting };
// A kick vote about a player, as one recipient sees it.
enum class TVoteState : std::uint8_t { vsNone, vsActive, vsVoted };

// A text from a peer made safe to show: invalid UTF-8 replaced, control characters removed
// (line breaks kept when asked).
std::string CleanPeerText(std::string_view AText, bool AKeepLineBreaks = false);

struct TLobbyChangePlayerName {
  static constexpr std::size_t RecordSize = 264;
  std::int64_t UserID = 0;
  std::string Name;

  std::vector<std::uint8_t> Encode() const;
  static TLobbyChangePlayerName Read(std::span<const std::uint8_t> APayload);
};

struct TLobbyChangePlayerFraction {
  static constexpr std::size_t RecordSize = 12;
  std::int64_t UserID = 0;
  std::int32_t SelectedFraction = -1;  // -1 none, -2 spectator

  std::vector<std::uint8_t> Encode() const;
  static TLobbyChangePlayerFraction Read(std::span<const std::uint8_t> APayload);
};

// The game options the host decides.
struct TLobbySettings {
  static constexpr std::size_t RecordSize = 33;
  bool EnableStoryEvents = false;
  bool EnableRandomEvents = false;
  TThroughAlliesMoveOption ThroughAlliesMoveOption = TThroughAlliesMoveOption::tamoNone;
  bool EnableBurst = false;
  TDifficulty Difficulty = TDifficulty::difNovice;
  std::int32_t PlayerTimer = 0;    // minutes
  std::int32_t StartTimer = 0;     // minutes
  std::uint32_t MessageTimer = 0;  // milliseconds between two chat messages
  std::string SecretKey;           // the save password, at most 16 bytes on the wire

  std::vector<std::uint8_t> Encode() const;
  static TLobbySettings Read(std::span<const std::uint8_t> APayload);
};

// The host's answer to a connecting client.
struct TLobbyInfo {
  static constexpr std::size_t RecordSize = 37;
  std::int64_t YourId = 0;
  TSHA1Digest SHA1{};             // of the host's scenario settings file
  std::uint32_t VersionMS = 0;    // the host program's file version, high half
  std::uint32_t VersionLS = 0;    // and low half
  bool IsNewGame = false;
  std::string Campaign;           // the tail: campaign, one zero byte, scenario
  std::string Scenario;

  // Sets the version fields to this build's file version (the project's version).
  void SetProgramVersion();
  std::vector<std::uint8_t> Encode() const;
  // EBrokenMessage also for a tail without the zero byte between the two names.
  static TLobbyInfo Read(std::span<const std::uint8_t> APayload);
};

struct TLobbyCustomRequest {
  static constexpr std::size_t RecordSize = 2;
  std::uint16_t NeededMessage = 0;

  std::vector<std::uint8_t> Encode() const;
  static TLobbyCustomRequest Read(std::span<const std::uint8_t> APayload);
};

// A client's answer to a synchronisation question.
struct TLobbyUseOfCheatsIsRegistered {
  static constexpr std::size_t RecordSize = 17;
  std::int64_t SyncID = 0;
  bool HasError = false;
  std::int64_t ErrorEventID = 0;  // -10 when the client found no discrepancy

  std::vector<std::uint8_t> Encode() const;
  static TLobbyUseOfCheatsIsRegistered Read(std::span<const std::uint8_t> APayload);
};

struct TLobbyChatMessage {
  static constexpr std::size_t RecordSize = 12;
  std::int64_t PlayerID = 0;
  std::int32_t ChatID = ChatAllPlayers;  // a channel or the addressee's player index
  std::string ChatMessage;               // the tail

  // The payload of a chat message of AText on AChatID, sender 0 (the sender fills it in).
  static std::vector<std::uint8_t> Generate(std::string_view AText, std::int32_t AChatID);
  std::vector<std::uint8_t> Encode() const;
  static TLobbyChatMessage Read(std::span<const std::uint8_t> APayload);
};

// A player lost the connection during the game.
struct TLobbyMemberConnected {
  static constexpr std::size_t RecordSize = 10;
  std::int64_t UserID = 0;
  std::uint16_t Timer = 0;  // seconds left to reconnect

  std::vector<std::uint8_t> Encode() const;
  static TLobbyMemberConnected Read(std::span<const std::uint8_t> APayload);
};

// One player as a given recipient sees it.
struct TPlayerFullInfo {
  static constexpr std::size_t RecordSize = 275;
  std::int64_t ID = -1;
  std::int8_t Fraction = -1;
  TClientState State = TClientState::psOffline;
  TVoteState VoteState = TVoteState::vsNone;
  std::int32_t ReconnectionTimer = 0;  // seconds
  std::int32_t VoteTimer = 0;          // seconds
  std::string Name;

  bool operator==(const TPlayerFullInfo&) const = default;
};

struct TLobbyPlayersChanged {
  static constexpr std::size_t RecordSize = 8;
  std::int32_t MaxPlayersCount = 0;
  std::vector<TPlayerFullInfo> Data;  // PlayersCount on the wire is its size

  // The payload size for APlayersCount players; EIntOverflow or ERangeError beyond 32 bits.
  static std::int32_t GetActualSize(std::int32_t APlayersCount);
  std::vector<std::uint8_t> Encode() const;
  // EBrokenMessage unless the payload is exactly as long as its player count says.
  static TLobbyPlayersChanged Read(std::span<const std::uint8_t> APayload);
};

// The reason the host refused a connection (LOBBY_Error): the whole payload is its text.
struct TLobbyRawData {
  static constexpr std::size_t RecordSize = 0;
  std::string Text;

  std::vector<std::uint8_t> Encode() const;
  static TLobbyRawData Read(std::span<const std::uint8_t> APayload);
};

struct TLobbyRegisterError {
  static constexpr std::size_t RecordSize = 8;
  std::int64_t ErrorEventID = 0;

  std::vector<std::uint8_t> Encode() const;
  static TLobbyRegisterError Read(std::span<const std::uint8_t> APayload);
};

// The host's verdict on a discrepancy.
struct TLobbyCheatErrorProcessResult {
  static constexpr std::size_t RecordSize = 5;
  std::int32_t PlayerIndex = 0;  // or one of E_CHEAT_ERROR_*
  bool SuccessProcess = false;

  std::vector<std::uint8_t> Encode() const;
  static TLobbyCheatErrorProcessResult Read(std::span<const std::uint8_t> APayload);
};

// The host's synchronisation question.
struct TLobbyServerRegisterError {
  static constexpr std::size_t RecordSize = 16;
  std::int64_t SyncID = 0;
  std::int64_t ErrorEventID = 0;

  static TLobbyServerRegisterError Fill(std::int64_t ASync, std::int64_t AEventID) { return {ASync, AEventID}; }
  std::vector<std::uint8_t> Encode() const;
  static TLobbyServerRegisterError Read(std::span<const std::uint8_t> APayload);
};

// A client's first message.
struct TLobbyConnected {
  static constexpr std::size_t RecordSize = 264;
  std::string Name;
  std::int64_t UserID = 0;  // 0, or the identifier of the game being rejoined

  std::vector<std::uint8_t> Encode() const;
  static TLobbyConnected Read(std::span<const std::uint8_t> APayload);
};

// The outcome of a kick, a ban or a departure.
struct TLobbyKickPlayerResult {
  static constexpr std::size_t RecordSize = 10;
  std::int64_t PlayerID = 0;
  bool IsKicked = false;
  bool IsSelfLeave = false;

  std::vector<std::uint8_t> Encode() const;
  static TLobbyKickPlayerResult Read(std::span<const std::uint8_t> APayload);
};

// LOBBY_SaveData: the head, then the game state as a compressed value stream.
struct TLobbySaveGame {
  static constexpr std::size_t RecordSize = 8;
  std::int32_t RandomSeed = 0;
  std::int32_t ActiveFraction = 0;
  std::span<const std::uint8_t> State;  // the stream; read: valid while the frame is

  // A value writer whose output starts with this head, for the state and the history.
  std::unique_ptr<TMemoryResourceWriter> CreateWriter() const;
  std::vector<std::uint8_t> Encode() const;
  static TLobbySaveGame Read(std::span<const std::uint8_t> APayload);
};

struct TLobbyKickVoteBegin {
  static constexpr std::size_t RecordSize = 13;
  std::int64_t PlayerID = 0;
  std::uint32_t Timer = 0;  // seconds the vote lasts
  bool AlreadyVoted = false;

  std::vector<std::uint8_t> Encode() const;
  static TLobbyKickVoteBegin Read(std::span<const std::uint8_t> APayload);
};

struct TLobbyKickVote {
  static constexpr std::size_t RecordSize = 13;
  std::uint32_t KickID = 0;  // carries nothing; written as 0
  std::int64_t PlayerID = 0;
  bool Vote = false;

  std::vector<std::uint8_t> Encode() const;
  static TLobbyKickVote Read(std::span<const std::uint8_t> APayload);
};

// The most one game event from a peer may inflate to, and its longest string. The largest
// real event is about 200 bytes with strings of about 140 (a hundred days of the full
// scenario), so nothing honest comes near; a liar's event is refused before it is inflated.
constexpr std::int64_t MaxGameEventSize = 64 * 1024;
constexpr std::int32_t MaxGameEventString = 16 * 1024;

// LOBBY_GameEvent: the payload for AEvent ("Type", then the event's values, compressed).
std::vector<std::uint8_t> WriteGameEventPayload(TBaseEvent& AEvent);
// The event of a LOBBY_GameEvent payload as the class this process installed for its base;
// null for a base nothing is installed under. Damaged data, and data beyond the limits above,
// raise the stream's errors. AInflated (when given) gets the bytes the payload inflated to.
std::unique_ptr<TBaseEvent> ReadGameEventPayload(std::span<const std::uint8_t> APayload, std::int64_t* AInflated = nullptr);
