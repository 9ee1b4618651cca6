// The decisions of the multiplayer screens without a screen: what the join field names, the
// settings' check, a peer's text, a row of the players' status, the chat channels and the
// start-of-turn countdown.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "UnitsForm/Lobby/NetworkRules.h"
#include "core/SysUtils.h"
#include "network/ConnectionList.h"

namespace {

using TType = TAddressInfo::TAddressType;

// A connection code of two addresses, as a host's links carry it.
std::string TwoAddressCode() {
  TConnectionList list;
  TAddressInfo v4;
  // A text that fails to parse yields an empty code. The assertion on the code in the test below
  // then stops it before the link rows are checked.
  if (!ParseHostAddress("192.168.1.7:27170", v4)) return {};
  TAddressInfo v6;
  if (!ParseHostAddress("[2001:db8::5]:4000", v6)) return {};
  // The order of these two calls matters: the link rows compare the decoded interfaces by index,
  // so port 27170 must come first and port 4000 second.
  list.AddNetworkInterface(v4);
  list.AddNetworkInterface(v6);
  return list.GetURN();
}

// JoinConnectionList has three outcomes here: a list for an address or a link, null for text that
// names no address, and an exception for a link whose code can't be decoded.
TEST(JoinText, AddressesNeedAPortAndLinksAreDecodedInAnyLetterCase) {
  const std::string code = TwoAddressCode();
  ASSERT_FALSE(code.empty());
  struct TEntry {
    TType Type;
    // A port has 16 bits, so 70000 is over the limit of 65535 and its row expects no address. Port
    // 0 is refused as well.
    std::uint16_t Port;
  };
  const struct {
    std::string Text;
    std::optional<std::vector<TEntry>> Entries;  // none: not an address (the "enter an address" message)
  } rows[] = {
      {"127.0.0.1:27170", std::vector<TEntry>{{TType::atIPv4_VPN, 27170}}},
      {"[::1]:27170", std::vector<TEntry>{{TType::atIPv6, 27170}}},
      {"127.0.0.1", std::nullopt},
      {"127.0.0.1:0", std::nullopt},
      {"[::1]", std::nullopt},
      {"", std::nullopt},
      {"host.example:27170", std::nullopt},
      {"127.0.0.1:70000", std::nullopt},
      {"qor://connect/" + code, std::vector<TEntry>{{TType::atIPv4_VPN, 27170}, {TType::atIPv6, 4000}}},
      {"QOR://Connect/" + code, std::vector<TEntry>{{TType::atIPv4_VPN, 27170}, {TType::atIPv6, 4000}}},
      {code, std::nullopt},  // a bare code is no address
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    const std::unique_ptr<TConnectionList> list = JoinConnectionList(row.Text);
    // This has to be fatal: past it a list that isn't null guarantees that Entries holds a value,
    // which the dereferences below rely on.
    ASSERT_EQ(list != nullptr, row.Entries.has_value());
    if (!list) continue;
    // Also fatal, because the loop indexes the decoded interfaces up to the expected count.
    ASSERT_EQ(list->NetworkInterfaces().size(), row.Entries->size());
    for (std::size_t i = 0; i < row.Entries->size(); ++i) {
      EXPECT_EQ(list->NetworkInterfaces()[i].AddressType, (*row.Entries)[i].Type);
      EXPECT_EQ(SockAddrPort(list->NetworkInterfaces()[i].Addr), (*row.Entries)[i].Port);
    }
  }
  // A link whose code is not a code is refused with the decoding's reason.
  EXPECT_THROW(JoinConnectionList("qor://connect/not a code!"), Exception);
  // Half a code has to fail as a whole, not produce a shorter list of whatever could still be
  // read.
  EXPECT_THROW(JoinConnectionList("qor://connect/" + code.substr(0, code.size() / 2)), Exception);
}

TEST(MultiplayerSettingsCheck, HotSeatNamesAreTrimmedAndComparedAsTypedAndAHostNeedsAPassword) {
  using TNames = std::vector<std::string>;
  const struct {
    const char* What;
    bool Hotseat;
    TNames Names;
    // In hot seat this bounds how many leading names are checked: with Ann, Bob, Ann and a count
    // of 2 the repeat isn't reached. The host rows pass 8 with two names, so the count must not
    // index the names there.
    std::int32_t Slots;
    std::string Password;
    // The key of the message to show, or empty when the settings are accepted.
    std::string Refusal;
  } rows[] = {
      {"three distinct names", true, {"Ann", "Bob", "Cid"}, 3, "", ""},
      {"a blank before a name equal to an earlier one", true, {"Ann", " Ann", "Cid"}, 3, "", "[Form_MultiplayerSettings].Message_3"},
      {"the same name in other letters", true, {"Ann", "ANN", "ann"}, 3, "", ""},
      {"an empty name", true, {"Ann", "", "Cid"}, 3, "", "[Form_MultiplayerSettings].Message_2"},
      {"a name of blanks", true, {"Ann", "  \t", "Cid"}, 3, "", "[Form_MultiplayerSettings].Message_2"},
      {"slots past the count are not looked at", true, {"Ann", "Bob", "", "Bob"}, 2, "", ""},
      {"a repeat past the count", true, {"Ann", "Bob", "Ann"}, 2, "", ""},
      {"hot seat needs no password", true, {"Ann", "Bob"}, 2, "", ""},
      {"a host without a password", false, {"", ""}, 8, "", "[Form_MultiplayerSettings].Message_1"},
      {"a host with a password, names unused", false, {"", ""}, 8, "abc", ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(MultiplayerSettingsRefusal(row.Hotseat, row.Names, row.Slots, row.Password), row.Refusal) << row.What;
}

// The two lookups run in opposite directions and fail differently: TimerMinutes turns an index
// into a value and throws outside its table, while MessageTimerButton turns a value into an index
// and answers -1.
TEST(MultiplayerSettingsCheck, TimersComeFromTheirTablesAndAStoredValueOutsideIsRefused) {
  const std::int32_t minutes[] = {0, 1, 2, 5, 10, 15, 30};
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(TimerMinutes(i), minutes[i]);
  // The table has indexes 0 to 6, so -1 and 7 are the nearest values outside it on either side.
  EXPECT_THROW(TimerMinutes(-1), ERangeError);
  EXPECT_THROW(TimerMinutes(7), ERangeError);
  EXPECT_EQ(MessageTimerButton(0), 0);
  EXPECT_EQ(MessageTimerButton(1000), 1);
  EXPECT_EQ(MessageTimerButton(60000), 7);
  // The match is exact: 2500 isn't rounded to a neighbouring button.
  EXPECT_EQ(MessageTimerButton(2500), -1) << "no button offers it";
  EXPECT_EQ(MessageTimerButton(-1000), -1);
}

TEST(PeerTextShown, ControlCharactersAndBrokenUtf8BecomeReplacementCharacters) {
  const std::string mark = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string Sent;
    // One mark replaces one character, not one byte: the two bytes C2 85 and the three bytes E2 80
    // A8 each become a single mark, while CR and LF are two characters and give two.
    std::string Shown;
  } rows[] = {
      {"Ann", "Ann"},
      {"Анна", "Анна"},
      {"two\r\nlines", "two" + mark + mark + "lines"},
      {"tab\there", "tab" + mark + "here"},
      {"bell\a", "bell" + mark},
      {"c1\xC2\x85", "c1" + mark},
      {"broken\xFF", "broken" + mark},
      {"sep\xE2\x80\xA8", "sep" + mark},
      {"||not a break", "||not a break"},
  };
  for (const auto& row : rows) EXPECT_EQ(PeerText(row.Sent), row.Shown) << row.Sent;
  // The count is in characters. These Cyrillic letters take two bytes each, so cutting at five
  // bytes would split the third one.
  EXPECT_EQ(FirstCharacters("Жёлтый цвет", 5), "Жёлты");
  EXPECT_EQ(FirstCharacters("ab", 5), "ab");
}

// Being offline outranks a vote, and a vote outranks the online and reconnecting states, so the
// same vote looks alike for both of those.
TEST(PlayersStatusRow, EachStateAndVoteShowsItsTextColourAndButtons) {
  using enum TClientState;
  using enum TVoteState;
  using enum TStatusColour;
  const auto text = [](const char* AKey) { return std::string("[Window_PlayersStatusList].") + AKey; };
  const struct {
    const char* What;
    TClientState State;
    TVoteState Vote;
    // MyVote is true for a vote to remove. Once voted, it selects the colour, red or green, and
    // which of the first two flags stays set: the one opposite to the vote cast, or neither if
    // CanVote is false.
    bool CanVote, MyVote;
    // While reconnecting or voting, zero or more is shown as a number with an empty text; 0 still
    // counts as running. A negative time gives a text and 0 instead. Online without a vote ignores
    // it.
    std::int32_t Time;
    TStatusRow Row;
  } rows[] = {
      {"offline", psOffline, vsNone, true, false, 10, {text("Offline"), 0, scRed, false, false, false}},
      {"offline during a vote", psOffline, vsActive, true, true, 10, {text("Offline"), 0, scRed, false, false, false}},
      {"online, may vote", psOnline, vsNone, true, false, -40, {text("Online"), 0, scGreen, true, false, false}},
      {"online, may not vote", psOnline, vsNone, false, false, 5, {text("Online"), 0, scGreen, false, false, false}},
      {"reconnecting within the window", psReconecting, vsNone, true, false, 12, {"", 12, scBlue, false, false, false}},
      {"reconnecting at its last second", psReconecting, vsNone, false, false, 0, {"", 0, scBlue, false, false, false}},
      {"reconnecting past the window", psReconecting, vsNone, true, false, -1, {text("Reconnect"), 0, scBlue, true, false, false}},
      {"past the window, may not vote", psReconecting, vsNone, false, false, -1, {text("Reconnect"), 0, scBlue, false, false, false}},
      {"a vote to cast", psOnline, vsActive, true, false, 20, {"", 20, scBlue, true, true, true}},
      {"a vote the player may not join", psReconecting, vsActive, false, false, 20, {"", 20, scBlue, false, false, true}},
      {"voted to remove", psOnline, vsVoted, true, true, 14, {"", 14, scRed, false, true, true}},
      {"voted to keep", psOnline, vsVoted, true, false, 14, {"", 14, scGreen, true, false, true}},
      {"voted to remove, being counted", psReconecting, vsVoted, false, true, -1, {text("VoteWaitYes"), 0, scRed, false, false, true}},
      {"voted to keep, being counted", psOnline, vsVoted, false, false, -2, {text("VoteWaitNo"), 0, scGreen, false, false, true}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(PlayerStatusRow(row.State, row.Vote, row.CanVote, row.MyVote, row.Time), row.Row) << row.What;
}

TEST(ChatChannelButtons, OtherPlayersWithAFractionGetAButtonAndAJudgeOnlyTheChannelOfAll) {
  using TSlots = std::vector<std::int32_t>;
  const struct {
    const char* What;
    // Indexed by slot. A negative entry, -1 for no fraction or -2 for a spectator, gets no button.
    TSlots Fractions;
    // A slot index, not a fraction: the judge's row passes 1, the slot that holds -2.
    std::int32_t Local;
    // The leading flag stays true for a player who is alone, though the list is empty; it is false
    // for the judge.
    TChatChannels Channels;
  } rows[] = {
      {"three players", {0, 1, 2}, 0, {true, {1, 2}}},
      {"the local player in the middle", {0, 1, 2}, 1, {true, {0, 2}}},
      {"a spectator among the others", {0, -2, 2}, 0, {true, {2}}},
      {"a slot without fraction", {0, -1, 2}, 2, {true, {0}}},
      {"the judge", {0, -2, 2}, 1, {false, {}}},
      {"alone", {0}, 0, {true, {}}},
      {"eight players", {0, 1, 2, 3, 4, 5, 6, 7}, 3, {true, {0, 1, 2, 4, 5, 6, 7}}},
  };
  for (const auto& row : rows) EXPECT_EQ(ChatChannels(row.Fractions, row.Local), row.Channels) << row.What;
}

TEST(StartStepCountdown, CountsOnlyWithSeveralPlayersAndAStartTimer) {
  EXPECT_EQ(StartStepSeconds(3, 1), 60);
  // The second argument is in minutes, not an index into the timer table: 5 gives 5 * 60 = 300,
  // whereas TimerMinutes(5) is 15.
  EXPECT_EQ(StartStepSeconds(2, 5), 300);
  EXPECT_EQ(StartStepSeconds(3, 0), 0) << "no start timer";
  EXPECT_EQ(StartStepSeconds(1, 2), 0) << "a game of one player";
  // Zero players count like one: the result is 0, meaning no countdown, whatever the timer.
  EXPECT_EQ(StartStepSeconds(0, 2), 0);
}

}  // namespace
