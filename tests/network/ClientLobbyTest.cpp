// The client lobby against a scripted host over loopback: the checks of "Info", of the
// player list and the settings, unknown players, and what it sends back.

#include <atomic>

#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "network/LobbyRefusals.h"
#include "tests/network/ClientLobbyFixture.h"

namespace {

class ClientLobbyTest : public ClientLobbyFixture {};

// Sends an otherwise good introduction with one field changed. The client must end the connection
// and close its lobby without opening it, and tell one reason.
TEST_F(ClientLobbyTest, AHostOfAnotherVersionOrScenarioIsRefused) {
  const struct {
    const char* Name;
    std::function<void(TLobbyInfo&)> Change;
    const char* Key;
  } rows[] = {
      {"another version", [](TLobbyInfo& AInfo) { ++AInfo.VersionLS; }, "[Other].Exception_21"},
      {"a campaign path", [](TLobbyInfo& AInfo) { AInfo.Campaign = "../test"; }, "[Other].Exception_22"},
      {"a scenario path", [](TLobbyInfo& AInfo) { AInfo.Scenario = "alpha/../alpha"; }, "[Other].Exception_22"},
      {"no such scenario", [](TLobbyInfo& AInfo) { AInfo.Scenario = "omega"; }, "[Other].Exception_22"},
      {"one byte of the settings", [](TLobbyInfo& AInfo) { AInfo.SHA1[7] ^= 1; }, "[Other].Exception_22"},
  };
  for (const auto& row : rows) {
    // The counters belong to the fixture, so a closing counted for the row before would satisfy
    // the wait below at once.
    FInits = 0;
    FClosings = 0;
    MakeClient();
    TLobbyInfo info = GoodInfo();
    row.Change(info);
    FHost->SendRecord(LOBBY_Info, info);
    // Seen from both sides: the host finds the connection ended, then the client's lobby reports
    // its closing while the main thread is served.
    EXPECT_TRUE(FHost->WaitClosed()) << row.Name;
    EXPECT_TRUE(NetPumpUntil([this] { return FClosings.load() > 0; })) << row.Name;
    EXPECT_EQ(FInits.load(), 0) << row.Name;
    EXPECT_FALSE(Client().LobbyInitialized()) << row.Name;
    const std::vector<std::string> errors = TakeErrors();
    EXPECT_EQ(errors, std::vector<std::string>{GameTextOrEmpty(row.Key)}) << row.Name;
    // A missing text would read as empty, and an empty message would then pass the comparison
    // above.
    EXPECT_FALSE(GameTextOrEmpty(row.Key).empty());
    // A scenario that was left reads as a string of one zero character, which differs from an
    // empty string. The version row is refused for another reason and is not held to this.
    if (std::string(row.Key) == "[Other].Exception_22") {
      EXPECT_EQ(TGameEngine::GetCampaign(), std::string(1, '\0')) << row.Name << ": the scenario is left";
    }
    TGameEngine::SetLobby(nullptr);
    // The rows about the scenario have left it, so it is chosen again before the next client is
    // made.
    TGameEngine::SetCampaign(FCampaign, FScenarioName);
  }
}

// The host's refusals travel as fixed texts. The client shows its own wording for one it
// recognizes exactly, numbers included, and shows anything else unchanged.
TEST_F(ClientLobbyTest, TheHostsRefusalReadsInThePlayersLanguageAndAnUnknownOneAsItCame) {
  // In the order the message names them: the size of the game, then the limit.
  const std::int64_t sizes[] = {70512, 65535};
  const std::string tooLarge = RefusalWire(RefusalRejoinTooLarge, sizes);
  // Works on a copy, so tooLarge stays whole for the other rows. It needs the wire text to carry
  // 70512 as plain digits: were it not found, replace would throw. With "-5" the five digits
  // become two characters and the rest of the text stays as it was.
  const auto withNumber = [&](const std::string& ANumber) {
    std::string text = tooLarge;
    return text.replace(text.find("70512"), 5, ANumber);
  };
  const struct {
    std::string Wire;
    std::string Reads;
  } rows[] = {
      {"Вас забанил сервер.", "The host has banned you."},
      {"Игра уже запущена, присоединение невозможно!", "The game has already begun: nobody new can join it."},
      {"Вас исключили из игры.", "You were removed from this game and cannot come back."},
      {"Что-то пошло не так, попробуйте ещё раз.", "Something went wrong: please try again."},
      {"Кол-во игроков превышено!", "The game has no room for another player."},
      {tooLarge,
       "The game has grown too large to be sent to you (70512 bytes, at most 65535), so you cannot rejoin it. The "
       "computer plays your fraction."},
      {RefusalWire(RefusalRejoinFailed), "The game could not be sent to you, so you cannot rejoin it. The computer plays your fraction."},
      {"Сервер на обслуживании.", "Сервер на обслуживании."},  // no refusal this client knows
      {"Вас забанил сервер!", "Вас забанил сервер!"},          // nor one that only looks like it
      // Numbers that would not be written back the same, or not be numbers a host sends.
      {withNumber("070512"), withNumber("070512")},
      {withNumber("1234567890"), withNumber("1234567890")},
      {withNumber("-5"), withNumber("-5")},
      {withNumber(""), withNumber("")},
      {tooLarge + " ", tooLarge + " "},
      // An older host's words in its own language.
      {"The game has grown too large to be sent to you, so you cannot rejoin it. The computer plays your fraction.",
       "The game has grown too large to be sent to you, so you cannot rejoin it. The computer plays your fraction."},
  };
  // The refusal comes in place of the introduction, so no row calls Introduce and the lobby closes
  // before it ever opened.
  for (const auto& row : rows) {
    FClosings = 0;
    MakeClient();
    FHost->SendRecord(LOBBY_Error, TLobbyRawData{row.Wire});
    EXPECT_TRUE(NetPumpUntil([this] { return FClosings.load() > 0; })) << row.Wire << ": the lobby closes";
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{row.Reads}) << row.Wire;
    TGameEngine::SetLobby(nullptr);
  }
}

TEST_F(ClientLobbyTest, AClosedClientLobbyRefusesToOpenAgain) {
  TLobbyIPClient& client = MakeClient();
  // The fixture's closing callback only counts, so the engine still holds the lobby and the
  // reference stays good after the close.
  client.Close();
  EXPECT_THROW(client.BeginLobbyInit(nullptr), EAssertionFailed) << "its connector is gone with the close";
}

// A second introduction and a series of broken player lists must leave the client as it was, with
// the connection still in use. The good list at the end shows both.
TEST_F(ClientLobbyTest, InfoIsTakenOnceAndPlayerListsAreCheckedBeforeUse) {
  MakeClient();
  Introduce();
  EXPECT_EQ(Client().ID(), 42);
  TLobbyInfo evil = GoodInfo();
  evil.Campaign = "elsewhere";
  // Were this introduction taken, the identifier below would read 7 instead of 42.
  evil.YourId = 7;
  FHost->SendRecord(LOBBY_Info, evil);
  // The pong comes after the introduction has been handled; without it the check could pass before
  // the client had read anything.
  Sync();
  EXPECT_EQ(Client().ID(), 42);
  EXPECT_TRUE(TakeErrors().empty());

  // Each change breaks one rule of a list that is good otherwise: two players, three slots,
  // identifiers 0 and 42. With one slot, for example, the two players no longer fit.
  const struct {
    const char* Name;
    std::function<void(TLobbyPlayersChanged&)> Break;
  } rows[] = {
      {"no room", [](TLobbyPlayersChanged& AList) { AList.MaxPlayersCount = 0; }},
      {"nine slots", [](TLobbyPlayersChanged& AList) { AList.MaxPlayersCount = 9; }},
      {"more players than slots", [](TLobbyPlayersChanged& AList) { AList.MaxPlayersCount = 1; }},
      {"a fraction beyond the scenario", [](TLobbyPlayersChanged& AList) { AList.Data[0].Fraction = 50; }},
      {"below the spectator", [](TLobbyPlayersChanged& AList) { AList.Data[0].Fraction = -3; }},
      {"an identifier twice", [](TLobbyPlayersChanged& AList) { AList.Data[0].ID = 42; }},
      {"without this player", [](TLobbyPlayersChanged& AList) { AList.Data[1].ID = 43; }},
  };
  // One check after the loop is enough for all the rows: each broken list still holds two players,
  // so taking any of them would turn the count of one into two.
  for (const auto& row : rows) {
    TLobbyPlayersChanged players = TwoPlayers();
    row.Break(players);
    FHost->SendRecord(LOBBY_PlayersChanged, players);
  }
  // A state beyond the three is refused by the record itself.
  std::vector<std::uint8_t> badState = TwoPlayers().Encode();
  // Patched in the encoded bytes, so that the rest of the frame is still a good list.
  badState[8 + 9] = 3;
  FHost->Send(LOBBY_PlayersChanged, badState);
  Sync();
  EXPECT_EQ(Players(), 1);

  // Taken on the same connection, so the broken lists were dropped without ending it.
  FHost->SendRecord(LOBBY_PlayersChanged, TwoPlayers());
  Sync();
  ASSERT_EQ(Players(), 2);
  EXPECT_EQ(NameOf(0), "Host");
  EXPECT_EQ(FractionOf(0), 1);
  EXPECT_EQ(NameOf(1), "Local");  // the local nickname, whatever the host sent
  // Indexes follow the order of the list the host sent: the host's entry comes first and
  // identifier 42 second.
  EXPECT_EQ(Client().GetMyIndex(), 1);
  EXPECT_EQ(Client().GetServerIndex(), 0);
  EXPECT_EQ(UnderReadLock([this] { return Client().MaxPlayersCount(); }), 3);
}

// Covers both directions: the host's changes are checked and, when good, taken without being sent
// back, while a change made on this client does go to the host.
TEST_F(ClientLobbyTest, ChangesFromTheHostAreCheckedAndNeverEchoed) {
  MakeClient();
  Introduce();
  FHost->SendRecord(LOBBY_PlayersChanged, TwoPlayers());
  Sync();
  // Leaves only the frames that come from here on, so that the search for echoes below does not
  // meet those of the introduction.
  FHost->Skipped.clear();
  // An unknown player, an out-of-range fraction and a broken setting change nothing.
  FHost->SendRecord(LOBBY_ChangePlayerName, TLobbyChangePlayerName{999, "Ghost"});
  FHost->SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{999, 0});
  // The player exists here and the fraction does not, so the host must still have fraction 1
  // below.
  FHost->SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{0, 77});
  TLobbySettings broken;
  broken.Difficulty = TDifficulty::difMaster;
  // The difficulty beside it is good. That it stays unchanged below shows the settings are refused
  // as a whole, not field by field.
  broken.PlayerTimer = -5;
  FHost->SendRecord(LOBBY_ChangeSettings, broken);
  // The host's own change of this player is taken without an answer.
  FHost->SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{42, 2});
  FHost->SendRecord(LOBBY_ChangePlayerName, TLobbyChangePlayerName{0, "Renamed host"});
  Sync();
  EXPECT_EQ(NameOf(0), "Renamed host");
  EXPECT_EQ(FractionOf(0), 1);
  EXPECT_EQ(FractionOf(1), 2);
  EXPECT_NE(UnderReadLock([this] { return Client().Difficulty(); }), TDifficulty::difMaster);
  // Sync has waited for the pong by now, so an echo sent while these changes were handled would
  // have come before it.
  for (const TReceivedFrame& frame : FHost->Skipped) {
    EXPECT_NE(frame.Type, LOBBY_ChangePlayerName);
    EXPECT_NE(frame.Type, LOBBY_ChangePlayerFraction);
  }
  // The same difficulty with a timer in range is taken, and all three values arrive together.
  TLobbySettings settings;
  settings.Difficulty = TDifficulty::difMaster;
  settings.PlayerTimer = 5;
  settings.MessageTimer = 2000;
  FHost->SendRecord(LOBBY_ChangeSettings, settings);
  Sync();
  EXPECT_EQ(UnderReadLock([this] { return Client().Difficulty(); }), TDifficulty::difMaster);
  EXPECT_EQ(UnderReadLock([this] { return Client().PlayerTimer(); }), 5);
  EXPECT_EQ(UnderReadLock([this] { return Client().MessageTimer(); }), 2000u);

  // The player's own change goes to the host.
  {
    // The lock ends with the block, before the test waits for the host to receive the change.
    TLobbyWriteLock lock(Client(), "test");
    // The first argument is the index in the player list; the frame names the same player by his
    // identifier, 42.
    Client().SetPlayerFraction(1, 3);
  }
  const auto sent = FHost->WaitFor(LOBBY_ChangePlayerFraction);
  ASSERT_TRUE(sent);
  EXPECT_EQ(TLobbyChangePlayerFraction::Read(sent->Payload).SelectedFraction, 3);
  EXPECT_EQ(TLobbyChangePlayerFraction::Read(sent->Payload).UserID, 42);
}

// Frames that come when nothing waits for them must leave no loader, no message and no broken
// connection. Only a verdict on an open dispute may show a text.
TEST_F(ClientLobbyTest, GameStatesVerdictsAndEventsOutOfTurnAreDropped) {
  MakeClient();
  // Before "Info" a game event is not even read.
  FHost->Send(LOBBY_GameEvent, {1, 2, 3});
  Introduce();
  // Before the game neither: there is nothing to apply it to.
  FHost->Send(LOBBY_GameEvent, {1, 2, 3});
  TLobbySaveGame save;
  const std::vector<std::uint8_t> state = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  save.State = state;
  // No game is loading, so this state must not leave a loader behind.
  FHost->SendRecord(LOBBY_SaveData, save);
  FHost->SendRecord(LOBBY_CheatErrorProcessResult, TLobbyCheatErrorProcessResult{9, true});
  FHost->SendRecord(LOBBY_CheatErrorProcessResult, TLobbyCheatErrorProcessResult{-3, false});
  // A verdict about no dispute this client knows of shows nothing.
  FHost->SendRecord(LOBBY_CheatErrorProcessResult, TLobbyCheatErrorProcessResult{1, true});
  Sync();
  EXPECT_FALSE(Client().HasLoader());
  // Two events were sent, but this line is logged for one of them only.
  EXPECT_EQ(LogCount("An event from the host before the game dropped"), 1u);
  // Sync proves that the frames were handled, but a message they raised may still wait for the
  // main thread. Serving its calls first keeps the check from passing too early.
  PumpAll();
  EXPECT_TRUE(TakeErrors().empty());
  // Asked about a dispute, it shows one verdict, once.
  FHost->SendRecord(LOBBY_ServerRegisterError, TLobbyServerRegisterError::Fill(5, 5));
  FHost->SendRecord(LOBBY_CheatErrorProcessResult, TLobbyCheatErrorProcessResult{E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS, false});
  FHost->SendRecord(LOBBY_CheatErrorProcessResult, TLobbyCheatErrorProcessResult{E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS, false});
  Sync();
  PumpAll();
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{CheaterVerdictText(&Client(), E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS, false)});
  EXPECT_TRUE(TakeRaised().empty());
}

// The host accepts the connection and then stays silent, so the end must come from the client's
// own time limit.
TEST_F(ClientLobbyTest, AHostThatNeverSendsAValidInfoIsLeft) {
  // Set before MakeClient opens the connection that the limit applies to.
  SetHandshakeTimeout(std::chrono::milliseconds(200));
  MakeClient();
  EXPECT_TRUE(FHost->WaitClosed());
  EXPECT_TRUE(NetPumpUntil([this] { return FClosings.load() > 0; }));
  EXPECT_FALSE(Client().LobbyInitialized());
}

TEST_F(ClientLobbyTest, FramesBetweenTheBeginAndTheStateAreReadWhileTheBeginningWaits) {
  std::int32_t current = -1;
  // Made before the client, since HostState uses the engine's lobby itself and clears it when
  // done.
  const std::vector<std::uint8_t> state = HostState({0, 1}, nullptr, &current);
  MakeClient();
  Introduce();
  const TLobbyPlayersChanged players = TwoPlaying();
  FHost->SendRecord(LOBBY_PlayersChanged, players);
  FHost->Send(LOBBY_GameBegin);
  // Only from here on is the beginning under way, so the frames below fall between it and the
  // state.
  ASSERT_TRUE(NetPumpUntil([] { return TGameEngine::GameLoading(); }));
  // A chat line and a players message need the lobby's locks; the beginning does not hold
  // them while it waits for the state.
  FHost->SendRecord(LOBBY_ChatMessage, TLobbyChatMessage{0, ChatAllPlayers, "hello"});
  FHost->SendRecord(LOBBY_PlayersChanged, players);
  // The point of the test: were the beginning to hold the locks now, the chat line could not be
  // handled and the pong behind it would not come.
  Sync();
  EXPECT_EQ(Client().GetMessageLogFor(ChatAllPlayers).size(), 1u);
  FHost->Send(LOBBY_SaveData, state);
  EXPECT_TRUE(NetPumpUntil([&] {
    if (TGameEngine::GameLoading() || !Client().IsGameStarted()) return false;
    TLobbyReadLock lock(Client());
    return TGameEngine::Game() && Game().CurrentFraction() == current;
  }));
  EXPECT_TRUE(TakeErrors().empty());
}

// Sends a state that is small on the wire and too large unpacked, then a small one, and last the
// small one again when no game is loading. Only the second may give a loader.
TEST_F(ClientLobbyTest, AStateThatUnpacksBeyondTheLimitIsRefusedAndOnlyALoadingGameTakesOne) {
  MakeClient();
  Introduce();
  // A game is being loaded, as between the host's "begin" and its state.
  TGameEngine::SetGameLoading(true);
  // Compresses AZeros zero bytes in pieces of at most 1 MiB, so the full size is never held in
  // memory: 100 takes one write of 100, and 2.5 MiB takes two full pieces and a half.
  const auto packed = [](std::size_t AZeros) {
    TMemoryStream target;
    {
      TZCompressionStream zip(target);
      const std::vector<std::uint8_t> zeros(1 << 20);
      for (std::size_t left = AZeros; left > 0;) {
        const std::size_t n = std::min(left, zeros.size());
        zip.Write(zeros.data(), static_cast<std::int64_t>(n));
        left -= n;
      }
      // Completes the compressed data, and the stream ends with its block, before the target's
      // bytes are read.
      zip.Finish();
    }
    return target.Bytes();
  };
  const std::vector<std::uint8_t> bomb = packed(MaxUnpackedSaveSize + (1 << 20));
  // The packed state has to fit into one frame; otherwise the length of the frame could be what
  // refuses it, not its unpacked size.
  ASSERT_LT(bomb.size(), MaxPayloadSize - TLobbySaveGame::RecordSize);
  TLobbySaveGame save;
  save.State = bomb;
  FHost->SendRecord(LOBBY_SaveData, save);
  Sync();
  EXPECT_FALSE(Client().HasLoader());
  // A hundred zero bytes are no game, yet they give a loader: what counted against the state
  // before was its size.
  const std::vector<std::uint8_t> small = packed(100);
  save.State = small;
  FHost->SendRecord(LOBBY_SaveData, save);
  // Watches for the loader instead of a pong, because the connection reads no further while a
  // loading game has yet to take the state.
  ASSERT_TRUE(NetPumpUntil([this] { return Client().HasLoader(); }));
  // No beginning takes it here: once the game is not loading any more, the connection reads
  // on, and a state nobody waits for is dropped.
  TGameEngine::SetGameLoading(false);
  FHost->SendRecord(LOBBY_SaveData, save);
  Sync();
  EXPECT_EQ(LogCount("A game state nobody waits for dropped"), 1u);
}

// First loads a client from a state written piece by piece, then loses the host of a second client
// before any state has come.
TEST_F(ClientLobbyTest, TheGameLoadsFromTheHostsStateAndALostHostEndsTheWaitTellingTheLossOnce) {
  // A state as a host sends it, made from a local game of the same scenario.
  std::vector<std::uint8_t> save;
  std::int32_t history = 0;
  std::int32_t current = -1;
  {
    MakeLobby(2, {0, 1});
    BeginNewGame();
    TLobbyReadLock lock(Lobby());
    TLobbySaveGame head;
    head.RandomSeed = 12345;
    // Kept in current as well, to recognize the loaded game by its fraction at turn.
    head.ActiveFraction = current = Game().CurrentFraction();
    const std::unique_ptr<TMemoryResourceWriter> writer = head.CreateWriter();
    // The game goes first and its events after it, into the one writer that the head began.
    Game().Save(*writer);
    History().SaveEvents(*writer, Game().CurrentStep() - 1);
    save = writer->GetMemory().Bytes();
    history = History().GetCount();
  }
  TGameEngine::SetLobby(nullptr);
  TGameEngine::SetCampaign(FCampaign, FScenarioName);

  MakeClient();
  Introduce();
  const TLobbyPlayersChanged players = TwoPlaying();
  FHost->SendRecord(LOBBY_PlayersChanged, players);
  FHost->Send(LOBBY_GameBegin);
  // Sent without waiting for the loading to begin, so the state may already be there when the
  // client's beginning asks for it.
  FHost->Send(LOBBY_SaveData, save);
  ASSERT_TRUE(NetPumpUntil([&] {
    if (TGameEngine::GameLoading() || !Client().IsGameStarted()) return false;
    TLobbyReadLock lock(Client());
    return TGameEngine::Game() && Game().CurrentFraction() == current;
  }));
  NetSettle();
  // GoodInfo announced a new game; one begun from a state no longer counts as such.
  EXPECT_FALSE(Client().IsNewGame());
  EXPECT_EQ(History().GetCount(), history);
  EXPECT_EQ(Client().ActivePlayerIndex(), 1);
  EXPECT_TRUE(TakeErrors().empty());
  TGameEngine::SetLobby(nullptr);
  TGameEngine::SetCampaign(FCampaign, FScenarioName);

  // Another client whose host goes while it waits for the state: the beginning ends, the lobby
  // closes, and the loss is told once.
  FClosings = 0;
  MakeClient();
  Introduce();
  FHost->SendRecord(LOBBY_PlayersChanged, players);
  FHost->Send(LOBBY_GameBegin);
  // The client begins once the main thread has caught up.
  ASSERT_TRUE(NetPumpUntil([] { return TGameEngine::GameLoading(); }));
  FHost->Close();
  EXPECT_TRUE(NetPumpUntil([this] { return FClosings.load() > 0; }));
  EXPECT_TRUE(NetPumpUntil([] { return !TGameEngine::GameLoading(); }));
  // Serves what is still queued before counting, so that a second closing or a second message
  // would be seen.
  PumpAll();
  EXPECT_EQ(FClosings.load(), 1);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{GameTextOrEmpty("[Other].Exception_20")});
}

}  // namespace
