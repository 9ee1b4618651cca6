// The host lobby against scripted peers over loopback: admission and its refusals, the
// handshake, bans, fraction choices, the checks of received events and the gates every
// frame of an untrusted client passes.

#include <algorithm>
#include <atomic>
#include <thread>

#include <filesystem>
#include <optional>

#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/IniCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/GameStream.h"
#include "network/LobbyRefusals.h"
#include "tests/network/NetLobbyFixture.h"

namespace {

std::string ErrorText(const TReceivedFrame& AFrame) { return TLobbyRawData::Read(AFrame.Payload).Text; }

class HostLobbyTest : public NetLobbyFixture {};

TEST_F(HostLobbyTest, NewcomersGetInfoSettingsAndTheirListFirstWhileOthersTalk) {
  MakeHost();
  TFakePeer talker;
  ASSERT_TRUE(Join(talker, "Talker"));
  // The talker renames itself without pause: every rename goes to every client.
  std::atomic<bool> stop{false};
  std::thread talk([&] {
    for (int i = 0; !stop && i < 300; ++i) {
      // Each rename after the least interval, so every one is taken.
      FClock.Advance(MinPeerChangeInterval.count());
      talker.SendRecord(LOBBY_ChangePlayerName, TLobbyChangePlayerName{0, "Talker" + std::to_string(i % 10)});
      // It reads what it is sent, as a client does.
      while (talker.Next(0)) {
      }
    }
  });
  struct TJoin {
    std::atomic<bool>& Stop;
    std::thread& Thread;
    ~TJoin() {
      Stop = true;
      Thread.join();
    }
  } join{stop, talk};
  std::vector<std::unique_ptr<TFakePeer>> peers;
  for (int n = 0; n < 6; ++n) {
    peers.push_back(std::make_unique<TFakePeer>());
    TFakePeer& peer = *peers.back();
    peer.Connect(Port());
    peer.SendRecord(LOBBY_Connected, TLobbyConnected{"P" + std::to_string(n), 0});
    const auto info = peer.Next();
    const auto settings = peer.Next();
    const auto players = peer.Next();
    ASSERT_TRUE(info && settings && players);
    EXPECT_EQ(info->Type, LOBBY_Info);
    EXPECT_EQ(settings->Type, LOBBY_ChangeSettings);
    ASSERT_EQ(players->Type, LOBBY_PlayersChanged);
    const TLobbyPlayersChanged list = TLobbyPlayersChanged::Read(players->Payload);
    ASSERT_EQ(list.Data.size(), 3u + n);
    const TLobbyInfo answer = TLobbyInfo::Read(info->Payload);
    EXPECT_GT(answer.YourId, 0);
    EXPECT_EQ(list.Data.back().ID, answer.YourId);
    EXPECT_EQ(list.Data.back().Name, "P" + std::to_string(n));
    EXPECT_EQ(answer.Campaign, FCampaign);
    EXPECT_EQ(answer.Scenario, FScenarioName);
    EXPECT_EQ(answer.SHA1, TNetworkLobby::GetScenarioHash());
  }
}

TEST_F(HostLobbyTest, RefusalTextsAsOneTable) {
  MakeHost();
  std::vector<std::unique_ptr<TFakePeer>> peers;
  std::vector<std::int64_t> ids;
  for (int n = 0; n < 7; ++n) {
    peers.push_back(std::make_unique<TFakePeer>());
    const auto info = Join(*peers.back(), "P" + std::to_string(n));
    ASSERT_TRUE(info);
    ids.push_back(info->YourId);
  }
  const auto refused = [&](std::int64_t AUserID, const std::string& ASource) {
    TFakePeer peer;
    peer.Connect(Port(), ASource);
    peer.SendRecord(LOBBY_Connected, TLobbyConnected{"Late", AUserID});
    const auto frame = peer.Next();
    std::string text = frame && frame->Type == LOBBY_Error ? ErrorText(*frame) : "(no error)";
    // Nothing more is read: the connection is closed once the error is out.
    peer.SendRecord(LOBBY_Connected, TLobbyConnected{"Again", AUserID});
    if (!peer.WaitClosed()) text += " (left open)";
    return text;
  };
  // Peers show or compare the fixed texts of the wire; a player reads each in his language.
  const std::string full = refused(0, "127.0.0.1");
  EXPECT_EQ(full, "Кол-во игроков превышено!");
  EXPECT_EQ(RefusalText(full), "The game has no room for another player.");
  EXPECT_EQ(Players(), 8);

  ASSERT_TRUE(Host().TrySetPlayerFraction(0, 0));
  ASSERT_TRUE(Host().TrySetPlayerFraction(1, 1));
  BeginHostGame();
  // Slot 2 drops out and may come back; slot 3 drops out and is then removed.
  peers[1]->Close();
  peers[2]->Close();
  ASSERT_TRUE(NetPumpUntil([&] {
    return Host().GetClientState(2) == TClientState::psReconecting && Host().GetClientState(3) == TClientState::psReconecting;
  }));
  Host().SetClientState(3, TClientState::psOffline);

  const std::string started = "Игра уже запущена, присоединение невозможно!";
  const std::string startedReads = "The game has already begun: nobody new can join it.";
  const struct {
    std::int64_t UserID;
    std::string Source;
    std::string Wire;
    std::string Reads;  // in the English client
  } rows[] = {
      {0, "127.0.0.1", started, startedReads},
      {987654321, "127.0.0.1", started, startedReads},
      {ids[0], "127.0.0.1", "Что-то пошло не так, попробуйте ещё раз.", "Something went wrong: please try again."},
      {ids[2], "127.0.0.1", "Вас исключили из игры.", "You were removed from this game and cannot come back."},
      {ids[1], "127.0.0.2", started, startedReads},  // another address
  };
  for (const auto& row : rows) {
    const std::string wire = refused(row.UserID, row.Source);
    EXPECT_EQ(wire, row.Wire) << row.UserID << " " << row.Source;
    EXPECT_EQ(RefusalText(wire), row.Reads) << row.UserID << " " << row.Source;
  }

  // The player who dropped out comes back from its own address and gets the game.
  TFakePeer back;
  const auto info = Join(back, "Back", ids[1]);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->YourId, ids[1]);
  EXPECT_TRUE(back.WaitFor(LOBBY_SaveData));
  EXPECT_TRUE(NetPumpUntil([&] { return Host().GetClientState(2) == TClientState::psOnline; }));
}

TEST_F(HostLobbyTest, LoadedGameNewcomerTakesTheFirstOfflineSlotWithItsFraction) {
  TGameSaveData save;
  save.Fractions = {2, 0, 1};
  save.ActivePlayerIndex = 1;
  MakeHost(&save);
  TFakePeer peer;
  const auto info = Join(peer, "Newcomer");
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->IsNewGame);
  const auto players = peer.WaitFor(LOBBY_PlayersChanged);
  ASSERT_TRUE(players);
  const TLobbyPlayersChanged list = TLobbyPlayersChanged::Read(players->Payload);
  ASSERT_EQ(list.Data.size(), 3u);
  EXPECT_EQ(list.Data[1].ID, info->YourId);
  EXPECT_EQ(list.Data[1].Name, "Newcomer");
  EXPECT_EQ(list.Data[1].Fraction, 0);
  EXPECT_EQ(list.Data[2].State, TClientState::psOffline);
  // A loaded game's fractions are the save's: a change is answered with the slot's own.
  peer.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{info->YourId, 3});
  std::optional<TReceivedFrame> answer;
  while ((answer = peer.WaitFor(LOBBY_ChangePlayerFraction)) &&
         TLobbyChangePlayerFraction::Read(answer->Payload).UserID != info->YourId) {
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(TLobbyChangePlayerFraction::Read(answer->Payload).SelectedFraction, 0);
  EXPECT_EQ(FractionOf(1), 0);
}

// A loaded game seats nobody in a slot whose fraction owns no zone in the save (beaten before
// it was saved: it never has a turn again), and the host need not wait for a player there; a
// fraction that still owns a zone is waited for and taken, whatever the case of its name.
TEST_F(HostLobbyTest, ALoadedGameSeatsNobodyInTheSlotOfAFractionTheSaveShowsBeaten) {
  const struct {
    const char* Name;
    std::vector<std::string> Owners;      // of the save's zones 1, 2 ...
    std::vector<std::int32_t> Fractions;  // the save's slots
    std::int32_t Seat;                    // the newcomer's slot; -1: refused, the game is full
    std::vector<bool> Beaten;             // per slot
  } cases[] = {
      {"the drifters beaten between two living slots", {"wardens", "Mutants", "ashen"}, {kWardens, kDrifters, kAshen}, 2,
       {false, true, false}},
      {"the only free slot beaten", {"wardens", "ashen"}, {kWardens, kDrifters}, -1, {false, true}},
      {"every fraction alive", {"wardens", "drifters", "ashen"}, {kWardens, kDrifters, kAshen}, 1,
       {false, false, false}},
      {"an owner in other letters' case", {"WARDENS", "Drifters"}, {kWardens, kDrifters}, 1, {false, false}},
      {"a spectator's slot", {"wardens"}, {kWardens, -2}, 1, {false, false}},
      {"the host's own fraction beaten", {"drifters"}, {kWardens, kDrifters}, 1, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string mainIni;
    for (std::size_t zone = 0; zone < c.Owners.size(); ++zone)
      mainIni += "[Zona" + std::to_string(zone + 1) + "]\r\nOwner=" + c.Owners[zone] + "\r\n";
    const std::string path = "\\:userData\\saves\\beaten.qorms";
    {
      TMemoryStream data(mainIni);
      TGameSave::Create(path, "")->SaveMember("main.ini", data);
    }
    // As the saves list loads a save for the host: the cache forgets, the save is mounted.
    ClearCache();
    TGameEngine::GenerateCurrentSave(path, "");
    TGameSaveData save;
    save.Fractions = c.Fractions;
    save.ActivePlayerIndex = 1;
    MakeHost(&save);
    std::vector<bool> beaten;
    UnderReadLock([&] {
      for (std::int32_t i = 0; i < Host().PlayersCount(); ++i) beaten.push_back(Host().BeatenInSave(i));
      return 0;
    });
    EXPECT_EQ(beaten, c.Beaten);
    TFakePeer peer;
    peer.Connect(Port());
    peer.SendRecord(LOBBY_Connected, TLobbyConnected{"Newcomer", 0});
    const std::optional<TReceivedFrame> answer = peer.Next();
    ASSERT_TRUE(answer);
    if (c.Seat < 0) {
      ASSERT_EQ(answer->Type, LOBBY_Error);
      EXPECT_EQ(ErrorText(*answer), RefusalFull.Wire);
      EXPECT_TRUE(peer.WaitClosed());
    } else {
      ASSERT_EQ(answer->Type, LOBBY_Info);
      const std::int64_t id = TLobbyInfo::Read(answer->Payload).YourId;
      const auto players = peer.WaitFor(LOBBY_PlayersChanged);
      ASSERT_TRUE(players);
      const TLobbyPlayersChanged list = TLobbyPlayersChanged::Read(players->Payload);
      const auto seat = std::find_if(list.Data.begin(), list.Data.end(), [&](const auto& APlayer) { return APlayer.ID == id; });
      EXPECT_EQ(seat - list.Data.begin(), c.Seat);
      EXPECT_EQ(NameOf(c.Seat), "Newcomer");
    }
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(c.Fractions.size()); ++i) {
      EXPECT_EQ(FractionOf(i), c.Fractions[static_cast<std::size_t>(i)]) << i;
      EXPECT_EQ(Host().GetClientState(i) == TClientState::psOnline, i == c.Seat) << i;
    }
    TGameEngine::SetLobby(nullptr);
    TGameEngine::DropCurrentSave();
  }
}

TEST_F(HostLobbyTest, BanClosesThePeerFreesItsSlotAndBlocksOnlyItsAddress) {
  // Bans last as long as the process: each run bans an address of its own.
  static int run = 0;
  const std::string address = "127.0.0." + std::to_string(10 + run++ % 240);
  MakeHost();
  TFakePeer banned;
  ASSERT_TRUE(Join(banned, "Banned", 0, address));
  ASSERT_EQ(Players(), 2);
  Host().DoBanPlayer(1);
  EXPECT_TRUE(banned.WaitFor(LOBBY_Banned));
  EXPECT_TRUE(banned.WaitClosed());
  EXPECT_TRUE(NetPumpUntil([&] { return Players() == 1; }));

  TFakePeer again;
  again.Connect(Port(), address);
  again.SendRecord(LOBBY_Connected, TLobbyConnected{"Again", 0});
  const auto error = again.Next();
  ASSERT_TRUE(error);
  ASSERT_EQ(error->Type, LOBBY_Error);
  EXPECT_EQ(ErrorText(*error), "Вас забанил сервер.");
  EXPECT_EQ(RefusalText(ErrorText(*error)), "The host has banned you.") << "as the ban itself reads";
  EXPECT_TRUE(again.WaitClosed());

  TFakePeer other;
  EXPECT_TRUE(Join(other, "Other", 0, "127.0.0.2"));
  EXPECT_EQ(Players(), 2);
}

TEST_F(HostLobbyTest, ALobbyClosedAndOpenedAgainAdmitsAndHearsNewPlayers) {
  // The lobby screen's Back closes the lobby, which stays installed; the scenario's Next opens
  // the same lobby again.
  const auto heard = [this](const std::string& AText) {
    for (const TPlayerMessage& line : Host().GetMessageLogFor(ChatAllPlayers))
      if (line.Text == AText) return true;
    return false;
  };
  MakeHost();
  TFakePeer first;
  const auto firstInfo = Join(first, "First");
  ASSERT_TRUE(firstInfo);
  first.SendRecord(LOBBY_ChatMessage, TLobbyChatMessage{firstInfo->YourId, ChatAllPlayers, "before"});
  ASSERT_TRUE(NetPumpUntil([&] { return heard("before"); }));
  Host().Close();
  EXPECT_TRUE(first.WaitFor(LOBBY_Leave));
  EXPECT_TRUE(first.WaitClosed());

  Host().BeginLobbyInit(nullptr);
  EXPECT_EQ(Players(), 1);
  TFakePeer second;
  const auto info = Join(second, "Second");
  ASSERT_TRUE(info) << "a newcomer is admitted once the lobby is open again";
  EXPECT_TRUE(WaitPlayers(second, 2));
  EXPECT_EQ(NameOf(1), "Second");
  // Its first line is taken at once, as the first line of slot 1 is in a lobby never closed.
  second.SendRecord(LOBBY_ChatMessage, TLobbyChatMessage{info->YourId, ChatAllPlayers, "after"});
  EXPECT_TRUE(NetPumpUntil([&] { return heard("after"); }));
  EXPECT_FALSE(heard("before")) << "the chat starts empty";
}

TEST_F(HostLobbyTest, FractionChoicesAreRangeCheckedAndATakenOneAnsweredWithTheOwn) {
  MakeHost();
  TFakePeer first;
  TFakePeer second;
  const auto firstInfo = Join(first, "First");
  const auto secondInfo = Join(second, "Second");
  ASSERT_TRUE(firstInfo && secondInfo);
  first.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{firstInfo->YourId, 2});
  ASSERT_TRUE(NetPumpUntil([&] { return FractionOf(1) == 2; }));
  for (const std::int32_t fraction : {2, 8, 99, -3}) {
    FClock.Advance(MinPeerChangeInterval.count());
    second.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{secondInfo->YourId, fraction});
    std::optional<TReceivedFrame> answer;
    // Broadcasts of the first choice may come first; the answer names the sender.
    while ((answer = second.WaitFor(LOBBY_ChangePlayerFraction)) &&
           TLobbyChangePlayerFraction::Read(answer->Payload).UserID != secondInfo->YourId) {
    }
    ASSERT_TRUE(answer) << fraction;
    EXPECT_EQ(TLobbyChangePlayerFraction::Read(answer->Payload).SelectedFraction, -1) << fraction;
    EXPECT_EQ(FractionOf(2), -1) << fraction;
  }
  // The spectator's value is in range.
  FClock.Advance(MinPeerChangeInterval.count());
  second.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{secondInfo->YourId, -2});
  EXPECT_TRUE(NetPumpUntil([&] { return FractionOf(2) == -2; }));
}

TEST_F(HostLobbyTest, AnOfflinePlayerLeavesTheTurnOrderAndAComputerPlayedSlotTheSave) {
  MakeHost();
  TFakePeer first;
  TFakePeer second;
  ASSERT_TRUE(Join(first, "First") && Join(second, "Second"));
  ASSERT_TRUE(Host().TrySetPlayerFraction(0, 0));
  ASSERT_TRUE(Host().TrySetPlayerFraction(1, 1));
  ASSERT_TRUE(Host().TrySetPlayerFraction(2, 2));
  EXPECT_FALSE(Host().IsLocalGame());
  EXPECT_TRUE(Host().PlayerIsActive(1));
  Host().SetClientState(1, TClientState::psOffline);
  EXPECT_FALSE(Host().PlayerIsActive(1));
  EXPECT_TRUE(Host().PlayerIsActive(2));
  // The computer has taken over the offline slot: the save lists the others only, and counts
  // exactly what it lists.
  Host().ClientStateInfo(1).FAIIsPlayed = true;
  TDebugResourceWriter writer;
  UnderReadLock([&] {
    Host().SavePlayersInfo(writer);
    return 0;
  });
  EXPECT_EQ(writer.ResultString(), "PlayersCount = 2\rPlayerGroup-1 = 0\rPlayerGroup-2 = 2\r");
}

TEST_F(HostLobbyTest, BeforeAdmissionOnlyPingPongAndConnectedAreRead) {
  MakeHost();
  TFakePeer peer;
  peer.Connect(Port());
  peer.SendRecord(LOBBY_ChangePlayerName, TLobbyChangePlayerName{0, "Intruder"});
  peer.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{0, 1});
  peer.SendRecord(LOBBY_ClientRegisterError, TLobbyRegisterError{1});
  peer.SendRecord(LOBBY_Leave, TLobbyRawData{});
  peer.Send(LOBBY_GameEvent, {1, 2, 3});
  peer.Send(LOBBY_Ping);
  const auto pong = peer.Next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->Type, LOBBY_Pong);
  EXPECT_EQ(Players(), 1);
  EXPECT_EQ(FractionOf(0), -1);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u);

  peer.SendRecord(LOBBY_Connected, TLobbyConnected{"Guest", 0});
  const auto info = peer.WaitFor(LOBBY_Info);
  ASSERT_TRUE(info);
  ASSERT_TRUE(WaitPlayers(peer, 2));
  // A second introduction is ignored: the next answer is the pong.
  peer.SendRecord(LOBBY_Connected, TLobbyConnected{"Guest again", 0});
  peer.Send(LOBBY_Ping);
  peer.Skipped.clear();
  ASSERT_TRUE(peer.WaitFor(LOBBY_Pong));
  for (const TReceivedFrame& frame : peer.Skipped) EXPECT_NE(frame.Type, LOBBY_Info);
  EXPECT_EQ(Players(), 2);
  EXPECT_EQ(NameOf(1), "Guest");
  // A report about an event the host never had is dropped.
  peer.SendRecord(LOBBY_ClientRegisterError, TLobbyRegisterError{1});
  peer.Send(LOBBY_Ping);
  ASSERT_TRUE(peer.WaitFor(LOBBY_Pong));
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u);
}

TEST_F(HostLobbyTest, SilentConnectionsAreCappedAndTimedOut) {
  MakeHost();
  std::vector<std::unique_ptr<TFakePeer>> silent;
  for (int n = 0; n < MaxPendingConnections; ++n) {
    silent.push_back(std::make_unique<TFakePeer>());
    silent.back()->Connect(Port());
    silent.back()->Send(LOBBY_Ping);
    ASSERT_TRUE(silent.back()->WaitFor(LOBBY_Pong)) << n;
  }
  TFakePeer over;
  over.Connect(Port());
  EXPECT_TRUE(over.WaitClosed());
  silent.clear();

  SetHandshakeTimeout(std::chrono::milliseconds(200));
  TFakePeer mute;
  mute.Connect(Port());
  EXPECT_TRUE(mute.WaitClosed());
}

// A game of three slots: the host watches, the first peer plays fraction 0 (which has the
// turn), the second fraction 1.
class HostGameTest : public HostLobbyTest {
protected:
  void SetUp() override {
    HostLobbyTest::SetUp();
    if (HasFatalFailure()) return;
    MakeHost();
    const auto a = Join(FActing, "Acting");
    const auto b = Join(FWaiting, "Waiting");
    ASSERT_TRUE(a && b);
    FActingId = a->YourId;
    ASSERT_TRUE(Host().TrySetPlayerFraction(0, -2));
    ASSERT_TRUE(Host().TrySetPlayerFraction(1, 0));
    ASSERT_TRUE(Host().TrySetPlayerFraction(2, 1));
    BeginHostGame();
    ASSERT_EQ(Game().CurrentFraction(), 0);
    ASSERT_TRUE(FActing.WaitFor(LOBBY_SaveData));
    ASSERT_TRUE(FWaiting.WaitFor(LOBBY_SaveData));
    // The day's first events went to both; a test sees only what follows.
    const std::int64_t last = Host().EventIdGenerator();
    for (TFakePeer* peer : {&FActing, &FWaiting}) {
      std::int64_t id = 0;
      while (id != last && id != -1) id = NextRelayed(*peer);
      ASSERT_EQ(id, last);
    }
    TakeRaised();
  }

  // The host makes a world event of its own and applies it (from another thread, while the
  // main thread pumps); its identifier.
  std::int64_t ApplyHostEvent() {
    std::atomic<bool> applied{false};
    std::thread maker([&] {
      auto event = GetEventFactory().CreateEvent<TTestWorldEvent>();
      {
        TLobbyReadLock lock(Host());
        event->SetFraction(Game().GetFractionData(1));
      }
      Host().AddAndProcessEvent(std::move(event), true);
      applied = true;
    });
    const bool done = NetPumpUntil([&] { return applied.load(); });
    maker.join();
    EXPECT_TRUE(done) << "the host's event was not applied";
    return Host().EventIdGenerator();
  }

  // The acting peer's purchase of the upgrade ATech, stamped as the host expects it next.
  std::vector<std::uint8_t> UpgradePayload(const std::string& ATech) {
    TStamped<TTechnologyUpgrade> upgrade;
    upgrade.Create();
    upgrade.SetEventCreator(Game().GetFractionData(0));
    upgrade.SetTech(ATech);
    upgrade.Stamp(Host().RandomSeed(), Host().EventIdGenerator() + 1, Game().CurrentStep());
    return WriteGameEventPayload(upgrade);
  }

  // The next game event APeer receives, by identifier; -1 for none.
  std::int64_t NextRelayed(TFakePeer& APeer) {
    const auto frame = APeer.WaitFor(LOBBY_GameEvent);
    if (!frame) return -1;
    TLobbyReadLock lock(Host());
    const std::unique_ptr<TBaseEvent> event = ReadGameEventPayload(frame->Payload);
    const auto* game = dynamic_cast<const TGameEvent*>(event.get());
    return game ? game->Id() : -1;
  }

  TFakePeer FActing;
  TFakePeer FWaiting;
  std::int64_t FActingId = 0;
};

TEST_F(HostGameTest, ReceivedEventsAreCheckedAdoptedOrRefusedAndRelayedAsTheyCame) {
  struct TRow {
    const char* Name;
    bool FromActing;
    bool Refused;       // TRefusedAction in place of TTestAction
    std::int32_t SeedShift;
    std::int64_t IdSkip;  // added to the next identifier
    bool Relayed;         // to the other fraction, as it came
    bool Applied;
    const char* Reason;  // of the discrepancy logged; none for an action dropped at the gate
  };
  const TRow rows[] = {
      {"another fraction's turn", false, false, 0, 0, false, false, nullptr},
      {"another fraction's turn again", false, false, 0, 0, false, false, nullptr},
      {"another seed", true, false, 77, 0, true, true, "Рассинхронизация генератора случайных чисел"},
      {"a skipped identifier", true, false, 0, 2, true, true, "Рассинхронизация событий, какое-то было пропущено"},
      // Adopted, it would make the counter wrap a little later.
      {"an identifier no game reaches", true, false, 0, MaxAdoptedEventId, true, false,
       "Рассинхронизация событий, какое-то было пропущено"},
      {"refused by its check", true, true, 0, 0, true, false, "Не хватает денег"},
  };
  for (const TRow& row : rows) {
    const std::int32_t history = History().GetCount();
    const std::int64_t counter = Host().EventIdGenerator();
    const std::int32_t seed = Host().RandomSeed() + row.SeedShift;
    const std::int64_t id = counter + 1 + row.IdSkip;
    const std::int32_t fraction = row.FromActing ? 0 : 1;
    const std::int32_t day = Game().CurrentStep();
    const std::vector<std::uint8_t> payload = row.Refused ? EventPayload<TRefusedAction>(fraction, seed, id, day)
                                                          : EventPayload<TTestAction>(fraction, seed, id, day);
    TFakePeer& sender = row.FromActing ? FActing : FWaiting;
    TFakePeer& other = row.FromActing ? FWaiting : FActing;
    sender.Send(LOBBY_GameEvent, payload);
    if (row.Relayed) {
      EXPECT_EQ(NextRelayed(other), id) << row.Name;
    } else {
      // Frames are handled in order: after the answer to a ping the event is queued.
      sender.Send(LOBBY_Ping);
      ASSERT_TRUE(sender.WaitFor(LOBBY_Pong)) << row.Name;
    }
    NetSettle();
    EXPECT_EQ(History().GetCount(), history + (row.Applied ? 1 : 0)) << row.Name;
    EXPECT_EQ(Host().RandomSeed(), row.Relayed ? seed : seed - row.SeedShift) << row.Name;
    // An action dropped at the gate takes no identifier; one past the range is not adopted.
    const std::int64_t expected = !row.Relayed ? counter : row.IdSkip && id <= MaxAdoptedEventId ? id : counter + 1;
    EXPECT_EQ(Host().EventIdGenerator(), expected) << row.Name;
    if (row.Reason) {
      EXPECT_GE(LogCount(std::string("Кто-то читерит!\r") + row.Reason), 1u) << row.Name;
    }
  }
  // Actions out of turn opened no dispute, were logged once for the connection, and reached
  // nobody: the acting peer's next event is the host's own.
  EXPECT_EQ(LogCount("out of turn are dropped"), 1u);
  EXPECT_EQ(LogCount("Поступило событие игрока который сейчас не ходит!"), 0u);
  // The host itself noted a discrepancy and asked every client about it.
  EXPECT_GT(Host().Arbiter().OpenCount(), 0u);
  FActing.Skipped.clear();
  EXPECT_TRUE(FActing.WaitFor(LOBBY_ServerRegisterError));
  const std::int64_t own = ApplyHostEvent();
  EXPECT_EQ(NextRelayed(FActing), own);
  for (const TReceivedFrame& frame : FActing.Skipped) EXPECT_NE(frame.Type, LOBBY_GameEvent);
  EXPECT_TRUE(TakeRaised().empty());
}

TEST_F(HostGameTest, EachCraftedEventIsDroppedWithoutChangingAnything) {
  TFakePeer spectator;
  const std::int32_t day = Game().CurrentStep();
  const std::int32_t seed = Host().RandomSeed();
  const std::int64_t counter = Host().EventIdGenerator();
  const std::int32_t history = History().GetCount();
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Payload;
  } rows[] = {
      {"another fraction's action", EventPayload<TTestAction>(1, seed, counter + 1, day)},
      {"marked as applied", EventPayload<TTestAction>(0, seed, counter + 1, day, true)},
      {"of another day", EventPayload<TTestAction>(0, seed, counter + 1, day + 1)},
      {"not a player's action", EventPayload<TTestWorldEvent>(0, seed, counter + 1, day)},
      {"not a player's action again", EventPayload<TTestWorldEvent>(0, seed, counter + 1, day)},
      {"no event at all", {0xFF, 0x00, 0x13}},
  };
  for (const auto& row : rows) FActing.Send(LOBBY_GameEvent, row.Payload);
  // A marker that passes: the only event relayed and applied.
  FActing.Send(LOBBY_GameEvent, EventPayload<TTestAction>(0, seed, counter + 1, day));
  EXPECT_EQ(NextRelayed(FWaiting), counter + 1);
  NetSettle();
  EXPECT_EQ(History().GetCount(), history + 1);
  EXPECT_EQ(Host().EventIdGenerator(), counter + 1);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u);
  EXPECT_TRUE(TakeRaised().empty());
  // The wrong kind is shown once for the connection.
  const std::vector<std::string> errors = TakeErrors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "Пришло от клиента не верное событие - TTestWorldEvent!"), 1);
}

// Inside the acting peer's open turn, its action reaches the host again: the same bytes (a
// client that sends again, or anything on the path), or the same action under the identifier of
// an earlier event. The host applies and relays what it already numbered once, drops the copies
// at its gate (logged once for the connection) and opens no dispute; the same action numbered as
// the next event is the player's second act, and is applied and relayed as such.
TEST_F(HostGameTest, AnActionUnderAnIdentifierAlreadyTakenIsDroppedAndTheNextIsAnotherAct) {
  const std::int32_t day = Game().CurrentStep();
  const std::int32_t seed = Host().RandomSeed();
  const std::int64_t counter = Host().EventIdGenerator();
  const std::int32_t history = History().GetCount();
  const std::vector<std::uint8_t> action = EventPayload<TTestAction>(0, seed, counter + 1, day);
  FActing.Send(LOBBY_GameEvent, action);
  EXPECT_EQ(NextRelayed(FWaiting), counter + 1);
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Payload;
  } copies[] = {
      {"the same bytes", action},
      {"the same bytes again", action},
      {"under the identifier of the host's event before it", EventPayload<TTestAction>(0, seed, counter, day)},
  };
  for (const auto& copy : copies) FActing.Send(LOBBY_GameEvent, copy.Payload);
  // The second act, numbered as the next event: the only other event relayed and applied.
  FActing.Send(LOBBY_GameEvent, EventPayload<TTestAction>(0, seed, counter + 2, day));
  EXPECT_EQ(NextRelayed(FWaiting), counter + 2) << "a copy was relayed";
  NetSettle();
  EXPECT_EQ(History().GetCount(), history + 2);
  std::vector<std::int64_t> ids;
  for (std::int32_t i = history; i < History().GetCount(); ++i)
    if (const auto* event = dynamic_cast<const TGameEvent*>(History().GetEvent(i))) ids.push_back(event->Id());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{counter + 1, counter + 2}));
  EXPECT_EQ(Host().EventIdGenerator(), counter + 2);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u) << "a copy opened a dispute";
  EXPECT_EQ(LogCount("under an identifier already taken are dropped"), 1u);
  EXPECT_EQ(LogCount("Рассинхронизация событий"), 0u);
  EXPECT_TRUE(TakeRaised().empty());
}

TEST_F(HostGameTest, DisputeReportsAreBoundedAndCountedOncePerClient) {
  const std::int64_t counter = Host().EventIdGenerator();
  ASSERT_GT(counter, 0);
  for (const std::int64_t id : {std::int64_t{0}, std::int64_t{-4}, counter + 1}) {
    FActing.SendRecord(LOBBY_ClientRegisterError, TLobbyRegisterError{id});
  }
  FActing.Send(LOBBY_Ping);
  ASSERT_TRUE(FActing.WaitFor(LOBBY_Pong));
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u);
  // A real report opens a dispute and asks the other client; a repeat changes nothing.
  FActing.SendRecord(LOBBY_ClientRegisterError, TLobbyRegisterError{counter});
  const auto question = FWaiting.WaitFor(LOBBY_ServerRegisterError);
  ASSERT_TRUE(question);
  EXPECT_EQ(TLobbyServerRegisterError::Read(question->Payload).SyncID, counter);
  FActing.SendRecord(LOBBY_ClientRegisterError, TLobbyRegisterError{counter});
  FActing.Send(LOBBY_Ping);
  ASSERT_TRUE(FActing.WaitFor(LOBBY_Pong));
  EXPECT_EQ(Host().Arbiter().OpenCount(), 1u);
  // The waiting client answers; the verdict follows the host's next event: of three, the
  // one who found a discrepancy is named.
  FWaiting.SendRecord(LOBBY_ResposeToServerRegisterError, TLobbyUseOfCheatsIsRegistered{counter, false, -10});
  FWaiting.Send(LOBBY_Ping);
  ASSERT_TRUE(FWaiting.WaitFor(LOBBY_Pong));
  // Applied from another thread: the main thread only pumps, as the verdict is raised there.
  std::atomic<bool> applied{false};
  std::thread tick([&] {
    Host().AddAndProcessEvent(std::make_unique<TDebugEvent>(0, "tick", 0), true);
    applied = true;
  });
  const bool ticked = NetPumpUntil([&] { return applied.load(); });
  tick.join();
  ASSERT_TRUE(ticked);
  // Shown once in the error box, never raised.
  EXPECT_TRUE(TakeRaised().empty());
  const std::vector<std::string> shown = TakeErrors();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), CheaterVerdictText(&Host(), 1, true)), 1);
  const auto verdict = FWaiting.WaitFor(LOBBY_CheatErrorProcessResult);
  ASSERT_TRUE(verdict);
  const TLobbyCheatErrorProcessResult result = TLobbyCheatErrorProcessResult::Read(verdict->Payload);
  EXPECT_EQ(result.PlayerIndex, 1);
  EXPECT_TRUE(result.SuccessProcess);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u);
}

TEST_F(HostLobbyTest, RenamesFractionChangesAndChatLinesOfAClientComeOneAnIntervalApart) {
  MakeHost();
  Host().SetMessageTimer(0);
  TFakePeer peer;
  const auto info = Join(peer, "Peer");
  ASSERT_TRUE(info);
  const auto chatLines = [this] { return Host().GetMessageLogFor(ChatAllPlayers).size(); };
  struct TRow {
    const char* Name;
    std::function<void(std::int32_t AStep)> Send;  // the change numbered AStep
    std::function<bool(std::int32_t AStep)> Taken;
  };
  const TRow rows[] = {
      {"rename", [&](std::int32_t AStep) { peer.SendRecord(LOBBY_ChangePlayerName, TLobbyChangePlayerName{0, "Name" + std::to_string(AStep)}); },
       [&](std::int32_t AStep) { return NameOf(1) == "Name" + std::to_string(AStep); }},
      {"fraction", [&](std::int32_t AStep) { peer.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{info->YourId, AStep}); },
       [&](std::int32_t AStep) { return FractionOf(1) == AStep; }},
      {"chat", [&](std::int32_t AStep) { peer.SendRecord(LOBBY_ChatMessage, TLobbyChatMessage{0, ChatAllPlayers, "line"}); },
       [&](std::int32_t AStep) { return chatLines() == static_cast<std::size_t>(AStep); }},
  };
  for (const TRow& row : rows) {
    FClock.Advance(MinPeerChangeInterval.count());
    // The first is taken; one right after it is not, even with "MessageTimer" at 0; one an
    // interval later is.
    row.Send(1);
    ASSERT_TRUE(NetPumpUntil([&] { return row.Taken(1); })) << row.Name;
    row.Send(2);
    peer.Send(LOBBY_Ping);
    ASSERT_TRUE(peer.WaitFor(LOBBY_Pong)) << row.Name;
    EXPECT_TRUE(row.Taken(1)) << row.Name;
    FClock.Advance(MinPeerChangeInterval.count());
    row.Send(2);
    EXPECT_TRUE(NetPumpUntil([&] { return row.Taken(2); })) << row.Name;
  }
}

TEST_F(HostLobbyTest, AnAdmissionThatFailsLeavesNoSlotBehind) {
  MakeHost();
  // The scenario's settings, whose digest the newcomer is sent, are gone: admission fails
  // after the slot was filled.
  std::filesystem::remove(DataRoot() / Scenario("settings.ini"));
  TFakePeer peer;
  peer.Connect(Port());
  peer.SendRecord(LOBBY_Connected, TLobbyConnected{"Ghost", 0});
  EXPECT_TRUE(peer.WaitClosed());
  EXPECT_EQ(Players(), 1);
  EXPECT_EQ(Host().ClientStateInfo(1).FUserID.load(), -1);
  EXPECT_EQ(Host().GetClientState(1), TClientState::psOffline);
}

TEST_F(HostGameTest, RenamesAreRefusedDuringTheGame) {
  FClock.Advance(MinPeerChangeInterval.count());
  FActing.SendRecord(LOBBY_ChangePlayerName, TLobbyChangePlayerName{0, "Renamed"});
  FActing.Send(LOBBY_Ping);
  ASSERT_TRUE(FActing.WaitFor(LOBBY_Pong));
  EXPECT_EQ(NameOf(1), "Acting");
}

TEST_F(HostGameTest, AnEventThatInflatesPastItsLimitIsDroppedUnread) {
  UserActionEventsInitialize();
  const std::int32_t history = History().GetCount();
  // A few kilobytes that hold an upgrade name of 8 MiB.
  const std::vector<std::uint8_t> payload = UpgradePayload(std::string(8 << 20, 'u'));
  ASSERT_LT(payload.size(), MaxPayloadSize);
  FActing.Send(LOBBY_GameEvent, payload);
  FActing.Send(LOBBY_Ping);
  ASSERT_TRUE(FActing.WaitFor(LOBBY_Pong));
  NetSettle();
  EXPECT_EQ(History().GetCount(), history);
  EXPECT_GE(LogCount("A string in the stream is longer than allowed"), 1u);
  // Nobody got it: the waiting peer's next event is the host's own.
  const std::int64_t own = ApplyHostEvent();
  EXPECT_EQ(NextRelayed(FWaiting), own);
}

TEST_F(HostGameTest, AnEventWhoseCheckFailsIsReportedWithACutDumpAndTheNextIsApplied) {
  UserActionEventsInitialize();
  const std::int32_t history = History().GetCount();
  // No upgrade has this name: the check itself fails on it.
  FActing.Send(LOBBY_GameEvent, UpgradePayload(std::string(10000, 'u')));
  FActing.Send(LOBBY_Ping);
  ASSERT_TRUE(FActing.WaitFor(LOBBY_Pong));
  NetSettle();
  EXPECT_EQ(History().GetCount(), history);
  const std::string log = LogText();
  const std::size_t report = log.find("Кто-то читерит!");
  ASSERT_NE(report, std::string::npos);
  // The entry ends at the next line feed: two cut dumps and a little more.
  const std::size_t end = log.find('\n', report);
  EXPECT_LT(end - report, 2 * MaxEventDumpSize + 512);
  EXPECT_EQ(log.find(std::string(MaxEventDumpSize + 1, 'u')), std::string::npos);
  EXPECT_GT(Host().Arbiter().OpenCount(), 0u);
  // The network event thread lives on.
  FActing.Send(LOBBY_GameEvent, EventPayload<TTestAction>(0, Host().RandomSeed(), Host().EventIdGenerator() + 1, Game().CurrentStep()));
  EXPECT_TRUE(NetPumpUntil([&] { return History().GetCount() == history + 1; }));
  EXPECT_TRUE(TakeRaised().empty());
}

TEST_F(HostGameTest, AClientThatQueuesMoreEventsThanTheHostTakesIsDisconnected) {
  Host().NetworkQueue().SetPaused(true);
  const std::vector<std::uint8_t> payload =
      EventPayload<TTestAction>(0, Host().RandomSeed(), Host().EventIdGenerator() + 1, Game().CurrentStep());
  for (std::int32_t i = 0; i <= TEventBacklog::MaxEvents && !FActing.Closed(); ++i) FActing.Send(LOBBY_GameEvent, payload);
  EXPECT_TRUE(FActing.WaitClosed());
  EXPECT_TRUE(NetPumpUntil([&] { return Host().GetClientState(1) == TClientState::psReconecting; }));
  // The waiting peer still plays.
  Host().NetworkQueue().Clear(true);
  Host().NetworkQueue().SetPaused(false);
  FWaiting.Send(LOBBY_Ping);
  EXPECT_TRUE(FWaiting.WaitFor(LOBBY_Pong));
}

// An action whose check waits until the test lets it go.
class TGatedAction : public TOnePlayerEvent {
  TV_EVENT_CLASS(TGatedAction, TOnePlayerEvent)

public:
  std::string GetMessage() const override { return "gated"; }
  std::string CheckResources() override {
    Entered().SetEvent();
    Gate().WaitFor(kTestWaitMs);
    return {};
  }
  static TEvent& Entered() {
    static TEvent event(true, false);
    return event;
  }
  static TEvent& Gate() {
    static TEvent event(true, false);
    return event;
  }
};

// A host that notes whether its own events were held while it relayed a received one.
class THoldNotingHost : public THookedHost {
public:
  void RetranslateNetworkEvent(TGameEvent& AEvent) override {
    if (NetworkQueue().IsWorker()) HeldWhileRelayed.push_back(EventQueue().Held(THold::hReceivedEvent));
    TLobbyIPHost::RetranslateNetworkEvent(AEvent);
  }
  std::vector<bool> HeldWhileRelayed;  // the network event thread's
};

class HostHoldTest : public HostGameTest {
protected:
  TLobbyIPHost* NewHost() override {
    GetEventFactory().RegisterBase<TGatedAction>();
    return new THoldNotingHost;
  }
};

TEST_F(HostHoldTest, TheHostsOwnEventsAreHeldFromBeforeARelayToTheEndOfTheApplying) {
  TGatedAction::Entered().ResetEvent();
  TGatedAction::Gate().ResetEvent();
  const std::int32_t history = History().GetCount();
  FActing.Send(LOBBY_GameEvent, EventPayload<TGatedAction>(0, Host().RandomSeed(), Host().EventIdGenerator() + 1, Game().CurrentStep()));
  ASSERT_EQ(TGatedAction::Entered().WaitFor(kTestWaitMs), TWaitResult::wrSignaled);
  // The resume that a vote's timer calls every second lets go of no other hold.
  Host().EnsureNotPaused();
  EXPECT_TRUE(Host().EventQueue().Paused());
  TGatedAction::Gate().SetEvent();
  NetSettle();
  EXPECT_EQ(History().GetCount(), history + 1);
  EXPECT_FALSE(Host().EventQueue().Paused());
  EXPECT_EQ(static_cast<THoldNotingHost&>(Host()).HeldWhileRelayed, std::vector<bool>{true});
}

class HostRejoinTest : public HostGameTest {
protected:
  TLobbyIPHost* NewHost() override { return new THookedHost; }
};

TEST_F(HostRejoinTest, AReturningPlayerRemovedMeanwhileStaysOffline) {
  FActing.Close();
  ASSERT_TRUE(NetPumpUntil([&] { return Host().GetClientState(1) == TClientState::psReconecting; }));
  // While its game is sent, the player is removed (as a vote's end removes him).
  static_cast<THookedHost&>(Host()).OnSaveDataPrepared = [this] { Host().SetClientState(1, TClientState::psOffline); };
  TFakePeer back;
  ASSERT_TRUE(Join(back, "Acting", FActingId));
  ASSERT_TRUE(back.WaitFor(LOBBY_SaveData));
  back.Send(LOBBY_Ping);
  ASSERT_TRUE(back.WaitFor(LOBBY_Pong));
  EXPECT_EQ(Host().GetClientState(1), TClientState::psOffline);
}

TEST_F(HostRejoinTest, AReturningPlayersActionNotYetAppliedIsDroppedAndPlayedAgainFromTheGameItGets) {
  const std::int32_t history = History().GetCount();
  const std::int64_t counter = Host().EventIdGenerator();
  // The action reaches the host, but not its network event thread, before the connection breaks.
  Host().NetworkQueue().SetPaused(true);
  const std::vector<std::uint8_t> action = EventPayload<TTestAction>(0, Host().RandomSeed(), counter + 1, Game().CurrentStep());
  FActing.Send(LOBBY_GameEvent, action);
  FActing.Send(LOBBY_Ping);
  ASSERT_TRUE(FActing.WaitFor(LOBBY_Pong));
  FActing.Close();
  ASSERT_TRUE(NetPumpUntil([&] { return Host().GetClientState(1) == TClientState::psReconecting; }));
  TFakePeer back;
  ASSERT_TRUE(Join(back, "Acting", FActingId));
  ASSERT_TRUE(back.WaitFor(LOBBY_SaveData));
  ASSERT_TRUE(NetPumpUntil([&] { return Host().GetClientState(1) == TClientState::psOnline; }));
  Host().NetworkQueue().SetPaused(false);
  NetSettle();
  // The game the player got is still the host's: the action is in neither.
  EXPECT_EQ(History().GetCount(), history);
  EXPECT_EQ(Host().EventIdGenerator(), counter);
  EXPECT_EQ(LogCount("1 actions of slot 1 not applied before its game was packed dropped"), 1u);
  // Played again from that game, it is applied once, everywhere, without a dispute.
  back.Send(LOBBY_GameEvent, action);
  EXPECT_EQ(NextRelayed(FWaiting), counter + 1);
  NetSettle();
  EXPECT_EQ(History().GetCount(), history + 1);
  EXPECT_EQ(LogCount("Кто-то читерит!"), 0u);
  EXPECT_TRUE(TakeRaised().empty());
}

TEST_F(HostGameTest, ClosingEndsTheLobbysThreadsBeforeTheTransportsAndTheirConnections) {
  // A task of the lobby sends to a client until the lobby closes, then looks at the transports.
  TLobbyIPHost& host = Host();
  const std::shared_ptr<TLobbyIPHost::TClientData> connection = host.GetActiveConnection(1);
  ASSERT_TRUE(connection);
  std::atomic<bool> sending{false};
  std::optional<bool> listening;  // the task's; read once the lobby has waited for it
  host.QueueTask([&] {
    sending = true;
    while (!host.Destroing()) connection->Send(LOBBY_Ping);
    listening = !host.ListenPorts().empty();
  });
  ASSERT_TRUE(NetPumpUntil([&] { return sending.load(); }));
  TGameEngine::SetLobby(nullptr);
  ASSERT_TRUE(listening.has_value());
  EXPECT_TRUE(*listening) << "the transports went while a thread of the lobby could still send";
  EXPECT_FALSE(connection->Send(LOBBY_Ping));
}

}  // namespace
