/*
 * Turns lobby messages into packed payload bytes and back, and carries game events through the
 * event factory. An Encode method hands a lambda to Bytes, which runs it over a writer on a fresh
 * vector. The matching Read takes the fields from the payload in the same order, after a length
 * test where the record has a fixed part. No field names or tags travel with a record, so its
 * Encode, Read and RecordSize must change together. Text taken from a payload is cleaned or
 * sanitised before it is stored.
 */
#include "network/LobbyMessages.h"

#include <algorithm>
#include <functional>

#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "core/Checked.h"
#include "core/MemoryResource.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/WireBytes.h"
#include "services/OSUtils.h"

namespace {

// Two spellings of true exist on the wire, and ReadFlag accepts both. Swapping the constants would
// therefore change the bytes sent without failing a round trip through this code.
constexpr std::uint8_t kTrue0xFF = 0xFF;
constexpr std::uint8_t kTrue1 = 1;

// A reader over a payload at least ARecordSize long.
TWireReader Payload(std::span<const std::uint8_t> APayload, std::size_t ARecordSize) {
  // Only a short payload is refused: records with a variable tail need the extra bytes, and the
  // fixed ones leave them unread. Once this passes, the fixed fields can be read without running
  // off the end, provided ARecordSize equals the sum of their widths.
  if (APayload.size() < ARecordSize) throw EBrokenMessage();
  return TWireReader(APayload);
}

// The result is a view of the same bytes, not a copy, so it must not outlive the payload. The
// readers below turn it into an owned string before they return.
std::string_view AsText(std::span<const std::uint8_t> ABytes) {
  return {reinterpret_cast<const char*>(ABytes.data()), ABytes.size()};
}

void WriteFlag(TWireWriter& AWriter, bool AValue, std::uint8_t ATrue) { AWriter.U8(AValue ? ATrue : 0); }
bool ReadFlag(TWireReader& AReader) { return AReader.U8() != 0; }

// A fixed text field: at most AWidth bytes that split no character, then zero bytes.
void WriteTextField(TWireWriter& AWriter, std::string_view AText, std::size_t AWidth) {
  // The subtraction below relies on the cut being no longer than AWidth. With a width of 256, a
  // text of 255 ASCII bytes followed by a two-byte character is cut to 255 bytes and gets one
  // zero.
  const std::string_view cut = TruncateUTF8(AText, AWidth);
  AWriter.Bytes(cut);
  AWriter.Zeros(AWidth - cut.size());
}

// The bytes of a fixed text field up to its first zero byte (all of them when there is none).
std::string_view ReadTextField(TWireReader& AReader, std::size_t AWidth) {
  const std::string_view field = AsText(AReader.Bytes(AWidth));
  // A text that fills the field has no zero byte; find then gives npos, and min turns that into
  // the full field length.
  return field.substr(0, std::min(field.find('\0'), field.size()));
}

std::string ReadName(TWireReader& AReader) { return CleanPeerText(ReadTextField(AReader, NameFieldSize)); }

template <class E>
E ReadEnum(TWireReader& AReader) {
  // The byte is tested before the cast, so an ordinal at or above Count never becomes an E. This
  // relies on the enumerators being numbered from 0 without gaps.
  const std::uint8_t value = AReader.U8();
  if (value >= TEnumInfo<E>::Count) throw EBrokenMessage();
  return static_cast<E>(value);
}

std::vector<std::uint8_t> Bytes(const std::function<void(TWireWriter&)>& AWrite) {
  std::vector<std::uint8_t> bytes;
  TWireWriter writer(bytes);
  // The lambda runs here, before the return, so it may capture the record by reference.
  AWrite(writer);
  return bytes;
}

// Covers the codes below the space, then DEL and the range 0x80 to 0x9F. It is tested on decoded
// code points, because bytes 0x80 to 0x9F also occur inside ordinary multi-byte characters.
bool IsControl(char32_t ACode) { return ACode < 0x20 || (ACode >= 0x7F && ACode <= 0x9F); }

}  // namespace

std::string CleanPeerText(std::string_view AText, bool AKeepLineBreaks) {
  std::string result;
  result.reserve(AText.size());
  for (std::size_t pos = 0; pos < AText.size();) {
    // DecodeUTF8 moves pos past what it decoded, which is why the loop header has no step and why
    // the continue below cannot stall.
    const char32_t code = DecodeUTF8(AText, pos);
    // Line breaks are the only exception, and only on request; a tab is dropped in both modes.
    if (IsControl(code) && !(AKeepLineBreaks && (code == '\r' || code == '\n'))) continue;
    AppendUTF8(result, code);
  }
  return result;
}

// --- the records -------------------------------------------------------------------------

std::vector<std::uint8_t> TLobbyChangePlayerName::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(UserID);
    WriteTextField(w, Name, NameFieldSize);
  });
}

TLobbyChangePlayerName TLobbyChangePlayerName::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyChangePlayerName value;
  value.UserID = r.I64();
  value.Name = ReadName(r);
  return value;
}

std::vector<std::uint8_t> TLobbyChangePlayerFraction::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(UserID);
    // Signed, so that the negative choices survive the trip; Read returns the number with no range
    // test.
    w.I32(SelectedFraction);
  });
}

TLobbyChangePlayerFraction TLobbyChangePlayerFraction::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyChangePlayerFraction value;
  value.UserID = r.I64();
  value.SelectedFraction = r.I32();
  return value;
}

std::vector<std::uint8_t> TLobbySettings::Encode() const {
  return Bytes([&](TWireWriter& w) {
    WriteFlag(w, EnableStoryEvents, kTrue0xFF);
    WriteFlag(w, EnableRandomEvents, kTrue0xFF);
    // Enumerations travel as one byte holding their ordinal, so reordering the enumerators changes
    // the meaning of the messages.
    w.U8(static_cast<std::uint8_t>(ThroughAlliesMoveOption));
    WriteFlag(w, EnableBurst, kTrue0xFF);
    w.U8(static_cast<std::uint8_t>(Difficulty));
    w.I32(PlayerTimer);
    w.I32(StartTimer);
    w.U32(MessageTimer);
    // A longer key is shortened without an error: 20 ASCII characters travel as the first 16.
    WriteTextField(w, SecretKey, SecretKeyFieldSize);
  });
}

TLobbySettings TLobbySettings::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbySettings value;
  value.EnableStoryEvents = ReadFlag(r);
  value.EnableRandomEvents = ReadFlag(r);
  value.ThroughAlliesMoveOption = ReadEnum<TThroughAlliesMoveOption>(r);
  value.EnableBurst = ReadFlag(r);
  value.Difficulty = ReadEnum<TDifficulty>(r);
  value.PlayerTimer = r.I32();
  value.StartTimer = r.I32();
  value.MessageTimer = r.U32();
  // A key, never shown: kept as it came but for invalid UTF-8.
  value.SecretKey = SanitizeUTF8(ReadTextField(r, SecretKeyFieldSize));
  return value;
}

void TLobbyInfo::SetProgramVersion() {
  const TFixedFileInfo version = GetCurrentExeVersion();
  VersionMS = version.dwFileVersionMS;
  VersionLS = version.dwFileVersionLS;
}

std::vector<std::uint8_t> TLobbyInfo::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(YourId);
    w.Bytes(SHA1);
    w.U32(VersionMS);
    w.U32(VersionLS);
    WriteFlag(w, IsNewGame, kTrue0xFF);
    w.Bytes(Campaign);
    // The separator is written even when a name is empty. Scenario needs no terminator because it
    // runs to the end of the payload.
    w.U8(0);
    w.Bytes(Scenario);
  });
}

TLobbyInfo TLobbyInfo::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyInfo value;
  value.YourId = r.I64();
  const std::span<const std::uint8_t> digest = r.Bytes(value.SHA1.size());
  std::copy(digest.begin(), digest.end(), value.SHA1.begin());
  value.VersionMS = r.U32();
  value.VersionLS = r.U32();
  value.IsNewGame = ReadFlag(r);
  const std::string_view names = AsText(r.Rest());
  const std::size_t zero = names.find('\0');
  // A payload of exactly 37 bytes passes the length test but has an empty tail, so it is refused
  // here. The shortest accepted one has 38 bytes and gives two empty names.
  if (zero == std::string_view::npos) throw EBrokenMessage();
  value.Campaign = CleanPeerText(names.substr(0, zero));
  // The split is at the first zero byte; later ones fall into this part and are removed as control
  // characters.
  value.Scenario = CleanPeerText(names.substr(zero + 1));
  return value;
}

std::vector<std::uint8_t> TLobbyCustomRequest::Encode() const {
  return Bytes([&](TWireWriter& w) { w.U16(NeededMessage); });
}

TLobbyCustomRequest TLobbyCustomRequest::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  return {r.U16()};
}

std::vector<std::uint8_t> TLobbyUseOfCheatsIsRegistered::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(SyncID);
    // The flag takes a single byte, so ErrorEventID starts at offset 9 with no padding. A struct
    // laid over these bytes would normally not match.
    WriteFlag(w, HasError, kTrue1);
    w.I64(ErrorEventID);
  });
}

TLobbyUseOfCheatsIsRegistered TLobbyUseOfCheatsIsRegistered::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyUseOfCheatsIsRegistered value;
  value.SyncID = r.I64();
  value.HasError = ReadFlag(r);
  value.ErrorEventID = r.I64();
  return value;
}

std::vector<std::uint8_t> TLobbyChatMessage::Generate(std::string_view AText, std::int32_t AChatID) {
  // AText is not shortened here; limiting its length is the work of CutChatMessage. The payload is
  // 12 bytes plus the text, so "hello" gives 17.
  TLobbyChatMessage message;
  message.ChatID = AChatID;
  message.ChatMessage = AText;
  return message.Encode();
}

std::vector<std::uint8_t> TLobbyChatMessage::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(PlayerID);
    w.I32(ChatID);
    w.Bytes(ChatMessage);
  });
}

TLobbyChatMessage TLobbyChatMessage::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyChatMessage value;
  value.PlayerID = r.I64();
  value.ChatID = r.I32();
  // The text has no stored length: all that follows the 12 fixed bytes belongs to it, and an empty
  // tail gives an empty message. Line breaks are removed.
  value.ChatMessage = CleanPeerText(AsText(r.Rest()));
  return value;
}

std::vector<std::uint8_t> TLobbyMemberConnected::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(UserID);
    w.U16(Timer);
  });
}

TLobbyMemberConnected TLobbyMemberConnected::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyMemberConnected value;
  value.UserID = r.I64();
  value.Timer = r.U16();
  return value;
}

std::int32_t TLobbyPlayersChanged::GetActualSize(std::int32_t APlayersCount) {
  // 283 is the 8-byte head plus one player of 275 bytes, and each further player adds 275. Two
  // players give 558, and none gives 283 - 275 = 8. The checked operations raise instead of
  // wrapping.
  return CheckedAdd(283, CheckedMul(275, CheckedSub(APlayersCount, 1)));
}

std::vector<std::uint8_t> TLobbyPlayersChanged::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I32(MaxPlayersCount);
    // The count is taken from Data, not from MaxPlayersCount, because Read demands that it match
    // the payload length exactly.
    w.I32(RangeChecked32(static_cast<std::int64_t>(Data.size())));
    for (const TPlayerFullInfo& player : Data) {
      w.I64(player.ID);
      w.I8(player.Fraction);
      w.U8(static_cast<std::uint8_t>(player.State));
      w.U8(static_cast<std::uint8_t>(player.VoteState));
      w.I32(player.ReconnectionTimer);
      w.I32(player.VoteTimer);
      WriteTextField(w, player.Name, NameFieldSize);
    }
  });
}

TLobbyPlayersChanged TLobbyPlayersChanged::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyPlayersChanged value;
  value.MaxPlayersCount = r.I32();
  const std::int32_t count = r.I32();
  // The count comes from the peer: compared in 64 bits, so no count can overflow the check.
  if (count < 0 || APayload.size() != RecordSize + std::uint64_t{TPlayerFullInfo::RecordSize} * std::uint64_t(count))
    throw EBrokenMessage();
  // Allocation waits until the count has been matched to the payload length, so a small frame
  // cannot ask for a huge list. A count of 2, for example, needs exactly 8 + 2 * 275 = 558 bytes.
  value.Data.resize(static_cast<std::size_t>(count));
  for (TPlayerFullInfo& player : value.Data) {
    player.ID = r.I64();
    player.Fraction = r.I8();
    const std::uint8_t state = r.U8();
    const std::uint8_t vote = r.U8();
    // The bounds name the last enumerator of each type; one added after it would be refused until
    // the bound is moved. One bad player rejects the whole list.
    if (state > static_cast<std::uint8_t>(TClientState::psReconecting) ||
        vote > static_cast<std::uint8_t>(TVoteState::vsVoted))
      throw EBrokenMessage();
    player.State = static_cast<TClientState>(state);
    player.VoteState = static_cast<TVoteState>(vote);
    player.ReconnectionTimer = r.I32();
    player.VoteTimer = r.I32();
    player.Name = ReadName(r);
  }
  return value;
}

std::vector<std::uint8_t> TLobbyRawData::Encode() const {
  return Bytes([&](TWireWriter& w) { w.Bytes(Text); });
}

TLobbyRawData TLobbyRawData::Read(std::span<const std::uint8_t> APayload) {
  // No length test is needed, since an empty payload is simply an empty text. This is the one
  // record whose line breaks are kept.
  return {CleanPeerText(AsText(APayload), true)};
}

std::vector<std::uint8_t> TLobbyRegisterError::Encode() const {
  return Bytes([&](TWireWriter& w) { w.I64(ErrorEventID); });
}

TLobbyRegisterError TLobbyRegisterError::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  return {r.I64()};
}

std::vector<std::uint8_t> TLobbyCheatErrorProcessResult::Encode() const {
  return Bytes([&](TWireWriter& w) {
    // Player indexes and the negative verdicts share this signed field, so the sign must be looked
    // at before it is used as an index.
    w.I32(PlayerIndex);
    WriteFlag(w, SuccessProcess, kTrue1);
  });
}

TLobbyCheatErrorProcessResult TLobbyCheatErrorProcessResult::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyCheatErrorProcessResult value;
  value.PlayerIndex = r.I32();
  value.SuccessProcess = ReadFlag(r);
  return value;
}

std::vector<std::uint8_t> TLobbyServerRegisterError::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(SyncID);
    w.I64(ErrorEventID);
  });
}

TLobbyServerRegisterError TLobbyServerRegisterError::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyServerRegisterError value;
  value.SyncID = r.I64();
  value.ErrorEventID = r.I64();
  return value;
}

std::vector<std::uint8_t> TLobbyConnected::Encode() const {
  return Bytes([&](TWireWriter& w) {
    // The name comes first here, with the identifier at offset 256, while TLobbyChangePlayerName
    // puts the identifier first. Both records are 264 bytes long, so the length test cannot tell
    // one from the other.
    WriteTextField(w, Name, NameFieldSize);
    w.I64(UserID);
  });
}

TLobbyConnected TLobbyConnected::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyConnected value;
  value.Name = ReadName(r);
  value.UserID = r.I64();
  return value;
}

std::vector<std::uint8_t> TLobbyKickPlayerResult::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(PlayerID);
    WriteFlag(w, IsKicked, kTrue1);
    WriteFlag(w, IsSelfLeave, kTrue1);
  });
}

TLobbyKickPlayerResult TLobbyKickPlayerResult::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyKickPlayerResult value;
  value.PlayerID = r.I64();
  value.IsKicked = ReadFlag(r);
  value.IsSelfLeave = ReadFlag(r);
  return value;
}

std::unique_ptr<TMemoryResourceWriter> TLobbySaveGame::CreateWriter() const {
  TLobbySaveGame head = *this;
  // Clearing State in the copy leaves just the 8 bytes of seed and fraction for Encode, and this
  // record keeps its own State. The writer thus starts with the head, and the values written later
  // take the place of the stream.
  head.State = {};
  const std::vector<std::uint8_t> bytes = head.Encode();
  return std::make_unique<TMemoryResourceWriter>(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

std::vector<std::uint8_t> TLobbySaveGame::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I32(RandomSeed);
    w.I32(ActiveFraction);
    w.Bytes(State);
  });
}

TLobbySaveGame TLobbySaveGame::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbySaveGame value;
  value.RandomSeed = r.I32();
  value.ActiveFraction = r.I32();
  // State points into the payload and is neither copied nor inflated here; a caller that needs it
  // longer must copy it while the payload is alive.
  value.State = r.Rest();
  return value;
}

std::vector<std::uint8_t> TLobbyKickVoteBegin::Encode() const {
  return Bytes([&](TWireWriter& w) {
    w.I64(PlayerID);
    w.U32(Timer);
    WriteFlag(w, AlreadyVoted, kTrue1);
  });
}

TLobbyKickVoteBegin TLobbyKickVoteBegin::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyKickVoteBegin value;
  value.PlayerID = r.I64();
  value.Timer = r.U32();
  value.AlreadyVoted = ReadFlag(r);
  return value;
}

std::vector<std::uint8_t> TLobbyKickVote::Encode() const {
  return Bytes([&](TWireWriter& w) {
    // This record and TLobbyKickVoteBegin are both 13 bytes, but here the 32-bit field comes
    // before the player. Only the message identifier shows which layout applies.
    w.U32(KickID);
    w.I64(PlayerID);
    WriteFlag(w, Vote, kTrue1);
  });
}

TLobbyKickVote TLobbyKickVote::Read(std::span<const std::uint8_t> APayload) {
  TWireReader r = Payload(APayload, RecordSize);
  TLobbyKickVote value;
  value.KickID = r.U32();
  value.PlayerID = r.I64();
  value.Vote = ReadFlag(r);
  return value;
}

// --- game events -------------------------------------------------------------------------

std::vector<std::uint8_t> WriteGameEventPayload(TBaseEvent& AEvent) {
  TMemoryResourceWriter writer;
  GetEventFactory().WriteEvent(writer, AEvent);
  return writer.GetMemory().Bytes();
}

std::unique_ptr<TBaseEvent> ReadGameEventPayload(std::span<const std::uint8_t> APayload, std::int64_t* AInflated) {
  TMemoryResourceReader reader(APayload.data(), static_cast<std::int64_t>(APayload.size()));
  // The limits must be set before ReadEvent, which does the inflating; set afterwards they would
  // no longer protect this read.
  reader.SetLimits({MaxGameEventSize, MaxGameEventString});
  std::unique_ptr<TBaseEvent> event = GetEventFactory().ReadEvent(reader);
  // Reached only when ReadEvent returns, so an error leaves the caller's variable untouched. It is
  // also filled in when the event is null.
  if (AInflated) *AInflated = reader.Inflated();
  return event;
}

std::string CutChatMessage(std::string_view AText) {
  std::size_t pos = 0;
  // Decoding serves only to move pos over whole characters; the decoded values are dropped and the
  // original bytes are returned, invalid ones included. The limit counts characters, so 200
  // two-byte letters keep all their 400 bytes.
  for (std::size_t count = 0; pos < AText.size() && count < MaxChatMessageSize; ++count) DecodeUTF8(AText, pos);
  return std::string(AText.substr(0, pos));
}
