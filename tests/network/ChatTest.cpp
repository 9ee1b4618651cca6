// The chat: where each machine files a message, what the host relays to whom, the cut to 200
// characters on both sides, the pace the host keeps each sender to, and forged or unknown
// senders on a client.

#include <cstdint>
#include <limits>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "network/LobbyMessages.h"
#include "tests/network/ClientLobbyFixture.h"

namespace {

using enum TDiplomacyStatus;

TEST(ChatFiling, EachMachineFilesByPhaseSenderAddresseeDiplomacyAndMute) {
  // The local player is slot 1, of fraction 1.
  const struct {
    const char* Name;
    bool InGame;
    std::int32_t From, To, LocalFraction;
    TDiplomacyStatus Diplomacy;
    bool Muted;
    std::optional<TChatFiling> Filed;
  } rows[] = {
      {"before the game, a private one goes to all", false, 2, 1, 1, dsWar, false, TChatFiling{-1, true}},
      {"before the game, one's own", false, 1, 3, 1, dsWar, false, TChatFiling{-1, false}},
      {"before the game, muted", false, 2, -1, 1, dsWar, true, TChatFiling{-1, true}},
      {"one's own private one", true, 1, 3, 1, dsWar, false, TChatFiling{3, false}},
      {"one's own to allies", true, 1, -2, 1, dsWar, false, TChatFiling{-2, false}},
      {"to the local player", true, 2, 1, 1, dsWar, false, TChatFiling{2, true}},
      {"to all", true, 2, -1, 1, dsWar, false, TChatFiling{-1, true}},
      {"to allies from an ally", true, 2, -2, 1, dsAlly, false, TChatFiling{-2, true}},
      {"to allies from an ally for ever", true, 2, -2, 1, dsAlwaysAlly, false, TChatFiling{-2, true}},
      {"to allies from an enemy", true, 2, -2, 1, dsWar, false, std::nullopt},
      {"to allies from a neutral", true, 2, -2, 1, dsNeutral, false, std::nullopt},
      {"to allies on a spectator's machine", true, 2, -2, -2, dsAlly, false, std::nullopt},
      {"between two others", true, 2, 3, 1, dsAlly, false, std::nullopt},
      {"muted, to all", true, 2, -1, 1, dsWar, true, std::nullopt},
      {"muted, to the local player", true, 2, 1, 1, dsAlly, true, std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FileChatMessage(row.InGame, row.From, row.To, 1, row.LocalFraction, row.Diplomacy, row.Muted), row.Filed)
        << row.Name;
}

TEST(ChatFiling, TheCutCountsCharactersNotBytes) {
  std::string cyrillic;
  for (int i = 0; i < 250; ++i) cyrillic += "ж";
  const std::string cut = CutChatMessage(cyrillic);
  EXPECT_EQ(cut.size(), 400u);
  EXPECT_EQ(cut, cyrillic.substr(0, 400));
  EXPECT_EQ(CutChatMessage("short"), "short");
  EXPECT_EQ(CutChatMessage(std::string(200, 'a')), std::string(200, 'a'));
}

// A host playing Wardens with peers playing Drifters (the host's ally) and Ashen.
class HostChatTest : public NetLobbyFixture {
protected:
  void SetUp() override {
    NetLobbyFixture::SetUp();
    MakeHost();
    Host().SetMessageTimer(5000);
    const auto drifter = Join(FDrifters, "Drifter");
    const auto ash = Join(FAshen, "Ash");
    ASSERT_TRUE(drifter && ash);
    FDriftersId = drifter->YourId;
    ASSERT_TRUE(Host().TrySetPlayerFraction(0, kWardens));
    ASSERT_TRUE(Host().TrySetPlayerFraction(1, kDrifters));
    ASSERT_TRUE(Host().TrySetPlayerFraction(2, kAshen));
    BeginHostGame();
    TLobbyWriteLock lock(Host(), "test");
    TFractionData& wardens = *Game().GetFractionData(kWardens);
    TFractionData& drifters = *Game().GetFractionData(kDrifters);
    wardens.SetDiplomaticStatus(drifters, dsAlly);
    drifters.SetDiplomaticStatus(wardens, dsAlly);
  }
  // Chat messages APeer was sent up to the answer of a ping: all it will get of what went before.
  std::vector<TLobbyChatMessage> ChatOf(TFakePeer& APeer) {
    APeer.Skipped.clear();
    APeer.Send(LOBBY_Ping);
    EXPECT_TRUE(APeer.WaitFor(LOBBY_Pong));
    std::vector<TLobbyChatMessage> chat;
    for (const TReceivedFrame& frame : APeer.Skipped)
      if (frame.Type == LOBBY_ChatMessage) chat.push_back(TLobbyChatMessage::Read(frame.Payload));
    return chat;
  }
  // The Drifters' player writes; the host has handled it on return.
  void DriftersWrite(std::int32_t AChannel, const std::string& AText) {
    FDrifters.SendRecord(LOBBY_ChatMessage, TLobbyChatMessage{424242, AChannel, AText});
    ChatOf(FDrifters);
    PumpAll();
  }
  std::vector<std::string> Texts(std::int32_t AChannel) {
    std::vector<std::string> texts;
    for (const TPlayerMessage& line : Host().GetMessageLogFor(AChannel)) texts.push_back(line.Text);
    return texts;
  }

public:
  // The screens' side: what the host's chat observers were told, on the main thread.
  void Told(std::int32_t AChannel, TPlayerMessage AMessage) { FTold.emplace_back(AChannel, AMessage.Text); }

protected:
  TFakePeer FDrifters;
  TFakePeer FAshen;
  std::int64_t FDriftersId = 0;
  std::vector<std::pair<std::int32_t, std::string>> FTold;
};

TEST_F(HostChatTest, TheHostRelaysOnlyToWhomAMessageConcernsAndKeepsEachSendersPace) {
  Host().OnChatMessage().Subscribe(this, &HostChatTest::Told);

  // To the Ashen player alone: the host neither shows nor files it.
  DriftersWrite(2, "psst");
  std::vector<TLobbyChatMessage> ashen = ChatOf(FAshen);
  ASSERT_EQ(ashen.size(), 1u);
  EXPECT_EQ(ashen[0].PlayerID, FDriftersId) << "the sender is the connection's player";
  EXPECT_EQ(ashen[0].ChatID, 2);
  EXPECT_EQ(ashen[0].ChatMessage, "psst");
  EXPECT_TRUE(Texts(1).empty());
  EXPECT_TRUE(FTold.empty());

  // To the allies, once the pace allows: the host (an ally) files it, Ashen never gets it.
  DriftersWrite(-2, "too soon");
  FClock.Advance(5000);
  DriftersWrite(-2, "allies");
  EXPECT_TRUE(ChatOf(FAshen).empty());
  EXPECT_EQ(Texts(-2), std::vector<std::string>{"allies"});

  // To all, 250 characters: 200 arrive and are filed; a channel that does not exist is dropped.
  FClock.Advance(5000);
  std::string cyrillic;
  for (int i = 0; i < 250; ++i) cyrillic += "ж";
  DriftersWrite(-1, cyrillic);
  FClock.Advance(5000);
  DriftersWrite(7, "nowhere");
  DriftersWrite(std::numeric_limits<std::int32_t>::max() - 1, "past every channel");
  ashen = ChatOf(FAshen);
  ASSERT_EQ(ashen.size(), 1u);
  EXPECT_EQ(ashen[0].ChatMessage, CutChatMessage(cyrillic));
  EXPECT_EQ(Texts(-1), std::vector<std::string>{CutChatMessage(cyrillic)});
  EXPECT_EQ(FTold, (std::vector<std::pair<std::int32_t, std::string>>{{-2, "allies"}, {-1, CutChatMessage(cyrillic)}}));
  EXPECT_TRUE(ChatOf(FDrifters).empty()) << "nothing comes back to the sender";

  // The host's own player: to its ally alone, then too soon.
  FClock.Advance(5000);
  EXPECT_TRUE(Host().SendMessageTo(1, "to you"));
  EXPECT_FALSE(Host().SendMessageTo(-1, "again"));
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{GameTextOrEmpty("[Other].Exception_49")});
  EXPECT_FALSE(Host().SendMessageTo(5, "no channel"));
  const std::vector<TLobbyChatMessage> drifters = ChatOf(FDrifters);
  ASSERT_EQ(drifters.size(), 1u);
  EXPECT_EQ(drifters[0].PlayerID, 0);
  EXPECT_TRUE(ChatOf(FAshen).empty());
  const std::vector<TPlayerMessage> own = Host().GetMessageLogFor(1);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].Flags, 1);
  Host().OnChatMessage().Unsubscribe(this, &HostChatTest::Told);
}

TEST_F(HostChatTest, LogsKeepTheirLastLines) {
  Host().SetMessageTimer(0);
  const std::size_t count = TNetworkLobby::MaxChatLogLines + 10;
  for (std::size_t i = 0; i < count; ++i) Host().AddChatMessage(1, -1, std::to_string(i));
  const std::vector<TPlayerMessage> log = Host().GetMessageLogFor(-1);
  ASSERT_EQ(log.size(), TNetworkLobby::MaxChatLogLines);
  EXPECT_EQ(log.front().Text, "10");
  EXPECT_EQ(log.back().Text, std::to_string(count - 1));
  EXPECT_THROW(Host().GetMessageLogFor(-3), ERangeError);
  EXPECT_THROW(Host().GetMessageLogFor(8), ERangeError);
}

// A client playing Drifters with the host's Wardens and an Ashen player.
class ClientChatTest : public ClientLobbyFixture {
protected:
  void SetUp() override {
    ClientLobbyFixture::SetUp();
    std::int32_t current = -1;
    const std::vector<std::uint8_t> state = HostState({kWardens, kDrifters}, nullptr, &current);
    TLobbyPlayersChanged players;
    players.MaxPlayersCount = 3;
    players.Data = {{0, kWardens, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                    {42, static_cast<std::int8_t>(FLocalFraction), TClientState::psOnline, TVoteState::vsNone, 0, 0, "Local"},
                    {7, kAshen, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Ash"}};
    LoadedClient(players, state, current);
  }
  // The host sends a chat message; the client has handled it on return.
  void HostSends(std::int64_t AFrom, std::int32_t AChannel, const std::string& AText) {
    FHost->SendRecord(LOBBY_ChatMessage, TLobbyChatMessage{AFrom, AChannel, AText});
    Sync();
  }
  std::size_t Lines(std::int32_t AChannel) { return Client().GetMessageLogFor(AChannel).size(); }

  std::int32_t FLocalFraction = kDrifters;
};

TEST_F(ClientChatTest, ReceivedMessagesAreCutCheckedAndFiledAndForgeriesDropped) {
  std::string long_text(250, 'x');
  HostSends(0, -1, long_text);
  const std::vector<TPlayerMessage> all = Client().GetMessageLogFor(-1);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Text, std::string(200, 'x'));
  EXPECT_EQ(all[0].Flags, 0);
  // Claiming to be this machine, naming nobody, or no channel: dropped, the connection kept.
  HostSends(42, -1, "forged");
  HostSends(999, -1, "nobody");
  HostSends(0, 9, "no channel");
  HostSends(0, std::numeric_limits<std::int32_t>::max() - 1, "past every channel");
  HostSends(0, std::numeric_limits<std::int32_t>::min(), "before every channel");
  // Private between two others, and a muted sender's.
  HostSends(0, 2, "to Ash");
  Client().SetIsMuted(2, true);
  HostSends(7, -1, "muted");
  EXPECT_EQ(Lines(-1), 1u);
  EXPECT_EQ(Lines(0), 0u);
  EXPECT_EQ(Lines(2), 0u);
  // To this machine's player: the sender's private conversation.
  HostSends(0, 1, "hello");
  EXPECT_EQ(Lines(0), 1u);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{}) << "nothing raised on the connection's thread";
  // The local player's own message goes to the host as written, cut.
  EXPECT_TRUE(Client().SendMessageTo(0, std::string(250, 'y')));
  const auto sent = FHost->WaitFor(LOBBY_ChatMessage);
  ASSERT_TRUE(sent);
  const TLobbyChatMessage message = TLobbyChatMessage::Read(sent->Payload);
  EXPECT_EQ(message.PlayerID, 42);
  EXPECT_EQ(message.ChatID, 0);
  EXPECT_EQ(message.ChatMessage, std::string(200, 'y'));
}

class SpectatorChatTest : public ClientChatTest {
protected:
  SpectatorChatTest() { FLocalFraction = -2; }
};

TEST_F(SpectatorChatTest, ASpectatorWritesOnlyToAllAndDropsAlliesMessagesQuietly) {
  const auto refusal = [this](std::int32_t AChannel) {
    try {
      Client().SendMessageTo(AChannel, "not to all");
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string();
  };
  EXPECT_EQ(refusal(-2), "Зритель может писать только в общий чат");
  EXPECT_EQ(refusal(0), "Зритель может писать только в общий чат");
  EXPECT_TRUE(Client().SendMessageTo(-1, "to all"));
  const auto sent = FHost->WaitFor(LOBBY_ChatMessage);
  ASSERT_TRUE(sent);
  EXPECT_EQ(TLobbyChatMessage::Read(sent->Payload).ChatMessage, "to all") << "the refused ones were never sent";
  EXPECT_EQ(Lines(-2), 0u);
  // An allies message that reaches a spectator has no place here.
  HostSends(0, -2, "allies only");
  EXPECT_EQ(Lines(-2), 0u);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

}  // namespace
