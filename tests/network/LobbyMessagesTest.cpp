/*
 * Checks the lobby messages byte by byte: records are encoded and compared with hand-written
 * little-endian bytes, and those bytes are read back into records. The literal bytes come from
 * Hex, Text and Zeros pieces glued together with Join, so each expectation spells out a wire
 * layout. Later tests cover what a plain round trip cannot show: cutting and cleaning of text
 * fields, rejection of payloads with EBrokenMessage, and the size arithmetic of the player list.
 * The last test sends a game event through its payload form, which needs the event class
 * registered with the factory before reading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "core/GameStream.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "network/LobbyMessages.h"
#include "services/OSUtils.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Adds no terminator, and a literal passed here ends at its first zero byte, so zeros inside an
// expected payload have to come from Zeros or Hex.
TBytes Text(std::string_view AText) { return TBytes(AText.begin(), AText.end()); }
TBytes Zeros(std::size_t ACount) { return TBytes(ACount, 0); }

// One row of the layout table. Encoded is what the code under test produced when the table was
// built, Expected is the hand-written layout, and RoundTrip hides the record type so that
// different messages fit in one vector.
struct TGolden {
  std::string Name;
  TBytes Encoded;
  TBytes Expected;
  // Reads the expected bytes and encodes them again.
  std::function<TBytes(std::span<const std::uint8_t>)> RoundTrip;
};

// T is given explicitly because nothing in the arguments could deduce it. It needs a static Read
// that accepts a span and a const-callable or temporary-callable Encode on the result.
template <class T>
std::function<TBytes(std::span<const std::uint8_t>)> RoundTripOf() {
  return [](std::span<const std::uint8_t> APayload) { return T::Read(APayload).Encode(); };
}

// The samples use distinct values, so a swapped, shifted or wrongly sized field changes the bytes.
// Flags differ by message: true is written as ff in the settings and info records, but as 01 in
// the cheat and kick records.
TEST(LobbyMessages, RecordsHaveTheirExactLayout) {
  TLobbySettings settings;
  settings.EnableStoryEvents = true;
  settings.ThroughAlliesMoveOption = TThroughAlliesMoveOption::tamoMoveAndAttack;
  settings.EnableBurst = true;
  settings.Difficulty = TDifficulty::difMaster;
  settings.PlayerTimer = 30;
  settings.StartTimer = 2;
  settings.MessageTimer = 1500;
  settings.SecretKey = "key";

  TLobbyInfo info;
  info.YourId = 3;
  // Fills the hash with 01 to 14 hex, so a shift or a reversed order shows up in the comparison.
  for (std::size_t i = 0; i < info.SHA1.size(); ++i) info.SHA1[i] = static_cast<std::uint8_t>(i + 1);
  // Each version half is one little-endian 32-bit number: 0x00010002 goes out as 02 00 01 00.
  info.VersionMS = 0x00010002;
  info.VersionLS = 0x00030004;
  info.IsNewGame = true;
  info.Campaign = "jorv";
  info.Scenario = "vurnbasin";
  // With no campaign the separating zero is still written: 37 zero bytes of fixed fields, then 00,
  // then 78 for "x".
  TLobbyInfo noCampaign;
  noCampaign.Scenario = "x";

  TLobbyPlayersChanged players;
  players.MaxPlayersCount = 8;
  // The second value is a single signed byte on the wire, so -2 becomes fe, while the -1 after the
  // 5 takes four bytes, ff ff ff ff.
  players.Data.push_back({0, -2, TClientState::psOnline, TVoteState::vsVoted, 5, -1, "Host"});
  TLobbyPlayersChanged noPlayers;
  noPlayers.MaxPlayersCount = 2;

  const TBytes state = {0xAA, 0xBB};
  // The ChangePlayerName row has to stay first, because the size check after the loop reads
  // cases[0].
  const std::vector<TGolden> cases = {
      {"ChangePlayerName", TLobbyChangePlayerName{0x0102030405060708, "Ann"}.Encode(),
       Join({Hex("08 07 06 05 04 03 02 01"), Text("Ann"), Zeros(253)}), RoundTripOf<TLobbyChangePlayerName>()},
      {"ChangePlayerFraction", TLobbyChangePlayerFraction{-1, -2}.Encode(), Hex("ff ff ff ff ff ff ff ff fe ff ff ff"),
       RoundTripOf<TLobbyChangePlayerFraction>()},
      {"Settings", settings.Encode(),
       Join({Hex("ff 00 02 ff 03 1e 00 00 00 02 00 00 00 dc 05 00 00"), Text("key"), Zeros(13)}),
       RoundTripOf<TLobbySettings>()},
      {"Settings, all off", TLobbySettings{}.Encode(), Zeros(33), RoundTripOf<TLobbySettings>()},
      {"Info", info.Encode(),
       Join({Hex("03 00 00 00 00 00 00 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14"),
             Hex("02 00 01 00 04 00 03 00 ff"), Text("jorv"), Zeros(1), Text("vurnbasin")}),
       RoundTripOf<TLobbyInfo>()},
      {"Info without a campaign", noCampaign.Encode(), Join({Zeros(36), Hex("00 00 78")}), RoundTripOf<TLobbyInfo>()},
      {"CustomRequest", TLobbyCustomRequest{0x1234}.Encode(), Hex("34 12"), RoundTripOf<TLobbyCustomRequest>()},
      {"UseOfCheatsIsRegistered", TLobbyUseOfCheatsIsRegistered{5, true, -10}.Encode(),
       Hex("05 00 00 00 00 00 00 00 01 f6 ff ff ff ff ff ff ff"), RoundTripOf<TLobbyUseOfCheatsIsRegistered>()},
      {"ChatMessage", TLobbyChatMessage{2, ChatAlliesPlayers, "hi"}.Encode(),
       Join({Hex("02 00 00 00 00 00 00 00 fe ff ff ff"), Text("hi")}), RoundTripOf<TLobbyChatMessage>()},
      {"ChatMessage generated", TLobbyChatMessage::Generate("hi", 3), Join({Hex("00 00 00 00 00 00 00 00 03 00 00 00"), Text("hi")}),
       RoundTripOf<TLobbyChatMessage>()},
      {"MemberConnected", TLobbyMemberConnected{7, 60}.Encode(), Hex("07 00 00 00 00 00 00 00 3c 00"),
       RoundTripOf<TLobbyMemberConnected>()},
      {"PlayersChanged", players.Encode(),
       Join({Hex("08 00 00 00 01 00 00 00"), Hex("00 00 00 00 00 00 00 00 fe 01 02 05 00 00 00 ff ff ff ff"), Text("Host"),
             Zeros(252)}),
       RoundTripOf<TLobbyPlayersChanged>()},
      {"PlayersChanged, none", noPlayers.Encode(), Hex("02 00 00 00 00 00 00 00"), RoundTripOf<TLobbyPlayersChanged>()},
      {"Error text", TLobbyRawData{"refused"}.Encode(), Text("refused"), RoundTripOf<TLobbyRawData>()},
      {"RegisterError", TLobbyRegisterError{-1}.Encode(), Hex("ff ff ff ff ff ff ff ff"), RoundTripOf<TLobbyRegisterError>()},
      {"CheatErrorProcessResult", TLobbyCheatErrorProcessResult{E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS, false}.Encode(),
       Hex("fe ff ff ff 00"), RoundTripOf<TLobbyCheatErrorProcessResult>()},
      {"CheatErrorProcessResult, singled out", TLobbyCheatErrorProcessResult{3, true}.Encode(), Hex("03 00 00 00 01"),
       RoundTripOf<TLobbyCheatErrorProcessResult>()},
      {"ServerRegisterError", TLobbyServerRegisterError::Fill(9, 10).Encode(),
       Hex("09 00 00 00 00 00 00 00 0a 00 00 00 00 00 00 00"), RoundTripOf<TLobbyServerRegisterError>()},
      {"Connected", TLobbyConnected{"Bob", 0x11}.Encode(), Join({Text("Bob"), Zeros(253), Hex("11 00 00 00 00 00 00 00")}),
       RoundTripOf<TLobbyConnected>()},
      {"KickPlayerResult", TLobbyKickPlayerResult{4, true, true}.Encode(), Hex("04 00 00 00 00 00 00 00 01 01"),
       RoundTripOf<TLobbyKickPlayerResult>()},
      {"KickPlayerResult, stays", TLobbyKickPlayerResult{4, false, false}.Encode(), Hex("04 00 00 00 00 00 00 00 00 00"),
       RoundTripOf<TLobbyKickPlayerResult>()},
      {"SaveGame", TLobbySaveGame{-5, 2, state}.Encode(), Hex("fb ff ff ff 02 00 00 00 aa bb"), RoundTripOf<TLobbySaveGame>()},
      {"KickVoteBegin", TLobbyKickVoteBegin{6, 30, true}.Encode(), Hex("06 00 00 00 00 00 00 00 1e 00 00 00 01"),
       RoundTripOf<TLobbyKickVoteBegin>()},
      {"KickVote", TLobbyKickVote{0, 6, true}.Encode(), Hex("00 00 00 00 06 00 00 00 00 00 00 00 01"),
       RoundTripOf<TLobbyKickVote>()},
  };
  for (const TGolden& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Encoded, c.Expected);
    // Reads the hand-written bytes rather than c.Encoded, so a reader and a writer that share the
    // same mistake cannot confirm each other.
    EXPECT_EQ(c.RoundTrip(c.Expected), c.Expected);
  }
  // The sizes the records announce.
  EXPECT_EQ(cases[0].Expected.size(), TLobbyChangePlayerName::RecordSize);
  // 8 bytes of id plus a 256-byte name field.
  EXPECT_EQ(TLobbyChangePlayerName::RecordSize, 264u);
  EXPECT_EQ(TLobbySettings::RecordSize, 33u);
  // Only the fixed part: 8 for the id, 20 for the hash, 4 + 4 for the version and 1 for the flag.
  // The two names follow it with variable length.
  EXPECT_EQ(TLobbyInfo::RecordSize, 37u);
  // 8 for the id, three single bytes, two 4-byte numbers and a 256-byte name: 8 + 3 + 8 + 256 =
  // 275.
  EXPECT_EQ(TPlayerFullInfo::RecordSize, 275u);
  EXPECT_EQ(TLobbyConnected::RecordSize, 264u);
}

// The version passes through Encode and Read before it is formatted, so swapped halves or a wrong
// byte order would give a different string from the one the build defines.
TEST(LobbyMessages, TheHostsAnswerCarriesThisBuildsVersion) {
  TLobbyInfo info;
  info.SetProgramVersion();
  const TLobbyInfo read = TLobbyInfo::Read(info.Encode());
  TFixedFileInfo version;
  version.dwFileVersionMS = read.VersionMS;
  version.dwFileVersionLS = read.VersionLS;
  EXPECT_EQ(GetFileVersionString(version), TV_EXPECTED_FILE_VERSION);
}

// Checks reading alone against literal values. A round trip would miss two fields exchanged in
// both Read and Encode.
TEST(LobbyMessages, DecodedFieldsKeepTheirValues) {
  const TLobbyInfo info = TLobbyInfo::Read(Join({Hex("fe ff ff ff ff ff ff 7f"), Zeros(20), Hex("04 03 02 01 08 07 06 05 01"),
                                                 Text("camp"), Zeros(1), Text("scen")}));
  // The low byte comes first, so fe followed by six ff and 7f gives a value just below the largest
  // signed 64-bit number. It would not survive a narrower type.
  EXPECT_EQ(info.YourId, 0x7ffffffffffffffe);
  EXPECT_EQ(info.VersionMS, 0x01020304u);
  EXPECT_EQ(info.VersionLS, 0x05060708u);
  // The flag byte here is 01, although the writer uses ff for true in this record.
  EXPECT_TRUE(info.IsNewGame);
  EXPECT_EQ(info.Campaign, "camp");
  EXPECT_EQ(info.Scenario, "scen");

  const TLobbyPlayersChanged players = TLobbyPlayersChanged::Read(
      Join({Hex("08 00 00 00 02 00 00 00"), Hex("01 00 00 00 00 00 00 00 03 00 01 fa ff ff ff 1e 00 00 00"), Text("a"), Zeros(255),
            Hex("ff ff ff ff ff ff ff ff ff 02 00 00 00 00 00 00 00 00 00"), Zeros(256)}));
  // Has to stop the test on failure, since both elements are indexed below.
  ASSERT_EQ(players.Data.size(), 2u);
  EXPECT_EQ(players.MaxPlayersCount, 8);
  EXPECT_EQ(players.Data[0], (TPlayerFullInfo{1, 3, TClientState::psOffline, TVoteState::vsActive, -6, 30, "a"}));
  // The ninth ff is the single-byte field after the id and must be sign-extended to -1, not read
  // as 255.
  EXPECT_EQ(players.Data[1], (TPlayerFullInfo{-1, -1, TClientState::psReconecting, TVoteState::vsNone, 0, 0, ""}));

  // Readers take any byte but 0 as true.
  const TLobbySettings settings = TLobbySettings::Read(Join({Hex("01 80 00 00 00"), Zeros(28)}));
  EXPECT_TRUE(settings.EnableStoryEvents);
  // The byte is 80 hex, so a test for exactly 1 or ff would get this wrong.
  EXPECT_TRUE(settings.EnableRandomEvents);
  EXPECT_FALSE(settings.EnableBurst);
  EXPECT_TRUE(TLobbyKickVote::Read(Hex("ff ff ff ff 00 00 00 00 00 00 00 00 02")).Vote);
  EXPECT_EQ(TLobbyKickVote::Read(Hex("ff ff ff ff 00 00 00 00 00 00 00 00 02")).KickID, 0xffffffffu);
}

// Names occupy a fixed 256 bytes, padded with zeros. A name that fills the field has no
// terminator, so the reader must stop at the field's end as well as at a zero.
TEST(LobbyMessages, NameFieldsAreCutWhereNoCharacterSplitsAndCleanedOnReading) {
  struct TCase {
    std::string Name;
    std::string Written;
    TBytes Field;
    std::string Read;
  };
  const std::string e = "\xC3\xA9";  // é, two bytes
  // With 255 letters plus the two-byte é the text is 257 bytes long. Cutting at 256 would leave a
  // lone C3, so the whole character is dropped and the last byte stays zero. With 254 letters it
  // fits exactly.
  const std::vector<TCase> cases = {
      {"empty", "", Zeros(256), ""},
      {"short", "Ann", Join({Text("Ann"), Zeros(253)}), "Ann"},
      {"exactly 256 bytes, no terminator", std::string(256, 'n'), Text(std::string(256, 'n')), std::string(256, 'n')},
      {"more than 256 bytes", std::string(300, 'n'), Text(std::string(256, 'n')), std::string(256, 'n')},
      {"a character across the end", std::string(255, 'n') + e, Join({Text(std::string(255, 'n')), Zeros(1)}),
       std::string(255, 'n')},
      {"a character that ends at the end", std::string(254, 'n') + e, Text(std::string(254, 'n') + e),
       std::string(254, 'n') + e},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBytes payload = TLobbyConnected{c.Written, 0}.Encode();
    // Guards the iterator arithmetic below, which needs at least 256 bytes.
    ASSERT_EQ(payload.size(), 264u);
    EXPECT_EQ(TBytes(payload.begin(), payload.begin() + 256), c.Field);
    EXPECT_EQ(TLobbyConnected::Read(payload).Name, c.Read);
  }
  // What a peer writes into the field is shown only as clean text.
  const TBytes hostile = Join({Text("A\x01" "B\xFF" "C\n\x7F" "D\xC2\x85"), Zeros(246), Zeros(8)});
  // Control characters vanish, including the two-byte C2 85, while the invalid FF turns into the
  // replacement character EF BF BD.
  EXPECT_EQ(TLobbyConnected::Read(hostile).Name, "AB\xEF\xBF\xBD" "CD");
  const TBytes cutMidCharacter = Join({Zeros(8), Text(std::string(255, 'n')), Hex("c3")});
  // A field that ends in half a character keeps its 255 letters and gets one replacement character
  // for the stray C3.
  EXPECT_EQ(TLobbyChangePlayerName::Read(cutMidCharacter).Name, std::string(255, 'n') + "\xEF\xBF\xBD");
  // Raw text keeps its line breaks, unlike names, and still loses other control characters such as
  // 01.
  EXPECT_EQ(TLobbyRawData::Read(Text("line\r\nnext\x01")).Text, "line\r\nnext");
  // Chat text drops the tab, and the unfinished sequence E2 80 gives two replacement characters,
  // one for each byte.
  EXPECT_EQ(TLobbyChatMessage::Read(Join({Zeros(12), Text("a\tb\xE2\x80")})).ChatMessage, "ab\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(LobbyMessages, SecretKeysAreCutToSixteenBytes) {
  TLobbySettings settings;
  settings.SecretKey = "0123456789abcdefXYZ";
  EXPECT_EQ(TLobbySettings::Read(settings.Encode()).SecretKey, "0123456789abcdef");
  // 15 letters plus a two-byte character make 17 bytes. The character does not fit, so it is left
  // out entirely.
  settings.SecretKey = std::string(15, 'k') + "\xC3\xA9";
  const TBytes payload = settings.Encode();
  // The key field closes the record, so the last payload byte is the key's sixteenth byte, left as
  // padding.
  EXPECT_EQ(payload.back(), 0);
  EXPECT_EQ(TLobbySettings::Read(payload).SecretKey, std::string(15, 'k'));
}

TEST(LobbyMessages, ShortOrImpossiblePayloadsAreBroken) {
  struct TCase {
    std::string Name;
    std::function<void(std::span<const std::uint8_t>)> Read;
    // The smallest length that can be accepted as far as the fixed part goes. For the chat, player
    // list and save messages this is just the header before the variable data.
    std::size_t RecordSize;
  };
  // The argument only carries its type: decltype picks the static Read to call, and the sample
  // value itself is never used.
  const auto reader = [](auto AType) {
    return [](std::span<const std::uint8_t> APayload) { decltype(AType)::Read(APayload); };
  };
  const std::vector<TCase> cases = {
      {"ChangePlayerName", reader(TLobbyChangePlayerName{}), 264},
      {"ChangePlayerFraction", reader(TLobbyChangePlayerFraction{}), 12},
      {"Settings", reader(TLobbySettings{}), 33},
      {"Info", reader(TLobbyInfo{}), 37},
      {"CustomRequest", reader(TLobbyCustomRequest{}), 2},
      {"UseOfCheatsIsRegistered", reader(TLobbyUseOfCheatsIsRegistered{}), 17},
      {"ChatMessage", reader(TLobbyChatMessage{}), 12},
      {"MemberConnected", reader(TLobbyMemberConnected{}), 10},
      {"PlayersChanged", reader(TLobbyPlayersChanged{}), 8},
      {"RegisterError", reader(TLobbyRegisterError{}), 8},
      {"CheatErrorProcessResult", reader(TLobbyCheatErrorProcessResult{}), 5},
      {"ServerRegisterError", reader(TLobbyServerRegisterError{}), 16},
      {"Connected", reader(TLobbyConnected{}), 264},
      {"KickPlayerResult", reader(TLobbyKickPlayerResult{}), 10},
      {"SaveGame", reader(TLobbySaveGame{}), 8},
      {"KickVoteBegin", reader(TLobbyKickVoteBegin{}), 13},
      {"KickVote", reader(TLobbyKickVote{}), 13},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // One byte short is the closest failing length, so this catches a bounds check that is off by
    // one.
    EXPECT_THROW(c.Read(Zeros(c.RecordSize - 1)), EBrokenMessage);
    EXPECT_THROW(c.Read({}), EBrokenMessage);
  }
  // These payloads have enough bytes for the fixed part, so the length check alone cannot refuse
  // them. The player count must match the remaining bytes exactly, in both directions, and enum
  // bytes must be known values: the settings rows use 4 and 3, one above the highest values
  // written earlier. In a player record, the client state sits at offset 9 and the vote state at
  // offset 10.
  const std::vector<std::pair<std::string, std::function<void()>>> impossible = {
      {"Info without the zero between its names", [] { TLobbyInfo::Read(Join({Zeros(37), Text("jorv")})); }},
      {"Info without names", [] { TLobbyInfo::Read(Zeros(37)); }},
      {"an unknown difficulty", [] { TLobbySettings::Read(Join({Hex("00 00 00 00 04"), Zeros(28)})); }},
      {"an unknown move option", [] { TLobbySettings::Read(Join({Hex("00 00 03 00 00"), Zeros(28)})); }},
      {"more players than the payload holds", [] { TLobbyPlayersChanged::Read(Join({Hex("08 00 00 00 02 00 00 00"), Zeros(275)})); }},
      {"fewer players than the payload holds", [] { TLobbyPlayersChanged::Read(Join({Hex("08 00 00 00 00 00 00 00"), Zeros(275)})); }},
      {"a negative player count", [] { TLobbyPlayersChanged::Read(Hex("08 00 00 00 ff ff ff ff")); }},
      {"a huge player count", [] { TLobbyPlayersChanged::Read(Hex("08 00 00 00 ff ff ff 7f")); }},
      {"an unknown client state",
       [] { TLobbyPlayersChanged::Read(Join({Hex("08 00 00 00 01 00 00 00"), Zeros(9), Hex("03"), Zeros(265)})); }},
      {"an unknown vote state",
       [] { TLobbyPlayersChanged::Read(Join({Hex("08 00 00 00 01 00 00 00"), Zeros(10), Hex("03"), Zeros(264)})); }},
  };
  for (const auto& [name, read] : impossible) {
    SCOPED_TRACE(name);
    EXPECT_THROW(read(), EBrokenMessage);
  }
}

// The size is 8 + 275 × count, so eight players need 2208 bytes. Ten million would need
// 2,750,000,008, beyond a signed 32-bit integer, and must raise instead of wrapping.
TEST(LobbyMessages, ThePlayerListSizeGrowsByOnePlayerRecordAndRefusesOverflow) {
  EXPECT_EQ(TLobbyPlayersChanged::GetActualSize(0), 8);
  EXPECT_EQ(TLobbyPlayersChanged::GetActualSize(1), 283);
  EXPECT_EQ(TLobbyPlayersChanged::GetActualSize(8), 2208);
  EXPECT_THROW(TLobbyPlayersChanged::GetActualSize(10000000), EIntOverflow);
  TLobbyPlayersChanged eight;
  eight.Data.resize(8);
  // Ties the calculated size to what Encode really produces for eight default players.
  EXPECT_EQ(eight.Encode().size(), 2208u);
}

// An event with a value of its own, to carry through LOBBY_GameEvent.
class TNetworkTestEvent : public TBaseEvent {
  TV_EVENT_CLASS(TNetworkTestEvent, TBaseEvent)

public:
  std::string GetLogMessage() const override { return Note; }
  // One method serves both directions, chosen by IsRead. The base fields are handled before Note
  // each time, so writing and reading agree on the order.
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override {
    TBaseEvent::ProcessConvertation(AStream, IsRead);
    AStream.ProcessValue("Note", Note, IsRead);
  }
  std::string Note;
};

TEST(LobbyMessages, AGameEventTravelsAsTheClassInstalledForItsBase) {
  // Must come before the read below: the payload names a base, and the factory decides which class
  // is created for it.
  GetEventFactory().RegisterBase<TNetworkTestEvent>();
  TNetworkTestEvent event;
  event.Note = "to the host";
  const std::vector<std::uint8_t> payload = WriteGameEventPayload(event);
  const std::unique_ptr<TBaseEvent> read = ReadGameEventPayload(payload);
  ASSERT_NE(read, nullptr);
  // Compares class identity by address, and stops the test on a mismatch, because the static_cast
  // below is valid only for this exact class.
  ASSERT_EQ(&read->GetClass(), &TNetworkTestEvent::ClassType());
  EXPECT_EQ(static_cast<TNetworkTestEvent&>(*read).Note, "to the host");

  // A base this process does not know reads as no event.
  TMemoryResourceWriter writer;
  // Writes nothing but the type name, so the null result comes from the unknown base and not from
  // failing on later fields.
  writer.WriteValue("Type", std::string("TNoSuchEventBase"));
  EXPECT_EQ(ReadGameEventPayload(writer.GetMemory().Bytes()), nullptr);
  // Damaged data raises, and the connection drops the frame.
  EXPECT_ANY_THROW(ReadGameEventPayload(Hex("78 da 01 02 03")));
}

}  // namespace
