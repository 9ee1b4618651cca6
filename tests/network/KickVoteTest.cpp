// Kick votes and reconnection windows on the host, on a clock the test moves: who may vote,
// how many votes remove a player, when a vote is counted and another may begin, how long a
// player who broke off may come back, and what the peers see of it over loopback.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "core/Format.h"
#include "network/LobbyRefusals.h"
#include "network/NetworkEvents.h"
#include "services/Global.h"
#include "tests/network/ClientLobbyFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The host's spectator in slot 0 and a peer per slot after it, playing Wardens, Drifters and
// Ashen in that order; the game has begun with the first peer's turn.
class KickVoteTest : public NetLobbyFixture {
protected:
  void Begin(std::int32_t APeers) {
    MakeHost();
    for (std::int32_t i = 0; i < APeers; ++i) {
      FPeers.push_back(std::make_unique<TFakePeer>());
      const auto info = Join(*FPeers.back(), "Peer " + std::to_string(i));
      ASSERT_TRUE(info);
      FIds.push_back(info->YourId);
    }
    ASSERT_TRUE(Host().TrySetPlayerFraction(0, -2));
    for (std::int32_t i = 0; i < APeers; ++i) ASSERT_TRUE(Host().TrySetPlayerFraction(i + 1, i));
    BeginHostGame();
    // The slots were made a moment before the game began.
    Seconds(1);
  }
  void Seconds(std::int64_t ASeconds) { FClock.Advance(ASeconds * 1000); }
  TClientState State(std::int32_t AIndex) { return Host().GetClientState(AIndex); }
  std::int32_t Current() {
    return UnderReadLock([this] { return Game().CurrentFraction(); });
  }
  // The peer of slot AIndex.
  TFakePeer& Peer(std::int32_t AIndex) { return *FPeers.at(AIndex - 1); }
  // The last LOBBY_MemberDisconnected a peer was sent.
  std::optional<TLobbyMemberConnected> Disconnected(TFakePeer& APeer) {
    const auto frame = APeer.WaitFor(LOBBY_MemberDisconnected);
    if (!frame) return std::nullopt;
    return TLobbyMemberConnected::Read(frame->Payload);
  }
  // The slot's player comes back with its identifier; the frames it was sent up to its game.
  bool Rejoin(std::int32_t AIndex) {
    FPeers.at(AIndex - 1) = std::make_unique<TFakePeer>();
    const auto info = Join(Peer(AIndex), "Back", FIds.at(AIndex - 1));
    return info && info->YourId == FIds.at(AIndex - 1) && Peer(AIndex).WaitFor(LOBBY_SaveData).has_value();
  }
  // The players' actions the history holds.
  std::int32_t Actions() {
    const std::vector<std::string> classes = HistoryClasses();
    return static_cast<std::int32_t>(std::count(classes.begin(), classes.end(), "TTestAction"));
  }
  // APeer's next removal it is told of is player AId's, who left by himself.
  static void ExpectLeft(TFakePeer& APeer, std::int64_t AId) {
    const auto left = APeer.WaitFor(LOBBY_KickPlayer);
    ASSERT_TRUE(left);
    const TLobbyKickPlayerResult result = TLobbyKickPlayerResult::Read(left->Payload);
    EXPECT_EQ(result.PlayerID, AId);
    EXPECT_TRUE(result.IsKicked);
    EXPECT_TRUE(result.IsSelfLeave);
  }
  // Slot AIndex's connection breaks; the host has taken note when this returns.
  void Break(std::int32_t AIndex) {
    Peer(AIndex).Close();
    ASSERT_TRUE(NetPumpUntil([&] { return State(AIndex) == TClientState::psReconecting; }));
  }

  std::vector<std::unique_ptr<TFakePeer>> FPeers;
  std::vector<std::int64_t> FIds;
};

TEST_F(KickVoteTest, VotesNeededToRemoveByPlayersInTheGame) {
  const struct {
    const char* Name;
    std::int32_t Peers;        // with the host's player, the players in the game
    std::int32_t About;        // the slot voted about
    std::vector<std::int32_t> Yes;  // the slots voting to remove, the starter first
    bool Removed;
  } rows[] = {
      {"four players, the starter alone", 3, 3, {1}, false},
      {"four players, two votes", 3, 3, {1, 2}, true},
      {"four players, the host's and a peer's", 3, 3, {0, 2}, true},
      {"three players, the starter alone", 2, 2, {1}, false},
      {"three players, two votes", 2, 2, {1, 0}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Begin(row.Peers);
    for (std::int32_t voter : row.Yes) EXPECT_TRUE(Host().TryKickPlayerByPlayer(row.About, voter, true));
    EXPECT_NE(Host().GetVoteState(row.About), TVoteState::vsNone);
    Seconds(32);
    EXPECT_FALSE(Host().ProcessKick()) << "nothing runs once counted";
    EXPECT_EQ(Host().GetVoteState(row.About), TVoteState::vsNone);
    EXPECT_EQ(State(row.About), row.Removed ? TClientState::psOffline : TClientState::psOnline);
    // Everyone is told the outcome, the player voted about too.
    for (std::int32_t slot = 1; slot <= row.Peers; ++slot) {
      const auto frame = Peer(slot).WaitFor(LOBBY_KickPlayer);
      ASSERT_TRUE(frame);
      const TLobbyKickPlayerResult result = TLobbyKickPlayerResult::Read(frame->Payload);
      EXPECT_EQ(result.PlayerID, FIds[row.About - 1]);
      EXPECT_EQ(result.IsKicked, row.Removed);
      EXPECT_FALSE(result.IsSelfLeave);
    }
    if (row.Removed) {
      EXPECT_TRUE(Peer(row.About).WaitClosed()) << "a removed player's connection goes";
    }
    TGameEngine::SetLobby(nullptr);
    FPeers.clear();
    FIds.clear();
    TakeRaised();
  }
}

TEST_F(KickVoteTest, TheTimeLineOfAVoteAndWhoMayVote) {
  Begin(3);
  // Refused: about the host's player, about oneself, from the host's own slot about itself.
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(0, 1, true)) << "about the host";
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(2, 2, true)) << "about oneself";
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(2, 1, false)) << "a vote to keep starts none";
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(9, 1, true)) << "no such player";
  EXPECT_EQ(Host().GetVoteState(2), TVoteState::vsNone);

  // A vote about slot 3 begins; the others are asked, the starter has voted.
  ASSERT_TRUE(Host().TryKickPlayerByPlayer(3, 1, true));
  for (std::int32_t slot = 1; slot <= 3; ++slot) {
    const auto frame = Peer(slot).WaitFor(LOBBY_KickVoteBegin);
    ASSERT_TRUE(frame);
    const TLobbyKickVoteBegin begin = TLobbyKickVoteBegin::Read(frame->Payload);
    EXPECT_EQ(begin.PlayerID, FIds[2]);
    EXPECT_EQ(begin.Timer, 30u);
    EXPECT_EQ(begin.AlreadyVoted, slot == 1) << slot;
  }
  EXPECT_EQ(Host().GetVoteState(3), TVoteState::vsActive) << "the host has not voted";
  EXPECT_TRUE(Host().CanVoteFor(3));
  // Second 31 still takes votes and counts nothing.
  Seconds(31);
  EXPECT_TRUE(Host().ProcessKick());
  EXPECT_TRUE(Host().TryKickPlayerByPlayer(3, 0, false));
  EXPECT_FALSE(Host().GetMyVote(3));
  EXPECT_EQ(Host().GetVoteState(3), TVoteState::vsVoted);
  // From second 32 it is counted: one vote of four players keeps the player.
  Seconds(1);
  EXPECT_FALSE(Host().ProcessKick());
  EXPECT_EQ(State(3), TClientState::psOnline);
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(3, 2, true)) << "too late for this vote";
  // Another vote about the same player waits until 60 s after the first began.
  Seconds(28);
  EXPECT_FALSE(Host().CanVoteFor(3));
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(3, 2, true)) << "second 60";
  Seconds(1);
  EXPECT_TRUE(Host().CanVoteFor(3));
  EXPECT_TRUE(Host().TryKickPlayerByPlayer(3, 2, true)) << "second 61";
  // The voters' slots must be in the game, and so must the player voted about.
  Host().SetClientState(1, TClientState::psOffline);
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(3, 1, true)) << "from an offline slot";
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(1, 2, true)) << "about an offline player";
  EXPECT_FALSE(Host().CanVoteFor(1));
  EXPECT_FALSE(Host().CanVoteFor(0)) << "never about the host";
}

// Hears every change of a slot on the main thread and asks the lobby's kick decisions at once,
// as the world screen does.
class TKickDecisionAsker {
public:
  explicit TKickDecisionAsker(TLobbyIPHost& AHost) : FHost(AHost) {
    FHost.OnClientStateChanged().Subscribe(this, &TKickDecisionAsker::OnChanged);
  }
  ~TKickDecisionAsker() { FHost.OnClientStateChanged().Unsubscribe(this, &TKickDecisionAsker::OnChanged); }
  void OnChanged(std::int32_t AIndex) {
    Heard.push_back({AIndex, FHost.GetVoteState(AIndex), FHost.ProcessKick(), FHost.CanVoteFor(AIndex)});
  }
  struct THeard {
    std::int32_t Slot;
    TVoteState Vote;
    bool Pending;  // ProcessKick's answer
    bool MayVote;
  };
  std::vector<THeard> Heard;

private:
  TLobbyIPHost& FHost;
};

TEST_F(KickVoteTest, TheHostsPlayerVotesWhileTheMainThreadAsksForTheDecisionAtEachChange) {
  const struct {
    const char* Name;
    bool Away;     // the player voted about broke off and his window is over
    bool Running;  // another player began the vote: the host's player joins it
  } rows[] = {
      {"a vote about an online player", false, false},
      {"a vote about a player whose window is over", true, false},
      {"a vote another player began", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Begin(3);
    if (row.Away) {
      Break(3);
      Seconds(31);
      EXPECT_FALSE(Host().ProcessKick()) << "the window is over";
    }
    if (row.Running) {
      Peer(1).SendRecord(LOBBY_KickVote, TLobbyKickVote{0, FIds[2], true});
      ASSERT_TRUE(Peer(1).WaitFor(LOBBY_KickVote));
    }
    {
      TKickDecisionAsker asker(Host());
      PumpAll();
      asker.Heard.clear();
      {
        // A vote told while its locks are held would freeze here: the subscriber takes them again.
        TFreezeWatchdog watchdog(std::chrono::seconds(60), "the host's player's vote");
        Host().TryKickPlayer(3, true);
      }
      EXPECT_EQ(Host().GetVoteState(3), TVoteState::vsVoted);
      EXPECT_TRUE(Host().GetMyVote(3));
      ASSERT_EQ(asker.Heard.size(), 1u) << "told at once, on the main thread";
      EXPECT_EQ(asker.Heard[0].Slot, 3);
      EXPECT_EQ(asker.Heard[0].Vote, TVoteState::vsVoted);
      EXPECT_TRUE(asker.Heard[0].Pending) << "the vote runs";
      EXPECT_TRUE(asker.Heard[0].MayVote) << "the host's player may change his vote";
    }
    TGameEngine::SetLobby(nullptr);
    FPeers.clear();
    FIds.clear();
    TakeRaised();
  }
}

// A player whose window ran out may be voted about again at once. Its removal is told on the
// main thread while the host's player asks, from that very notice, to vote about it again, as a
// client's vote may come in at that moment: the player is gone for that vote, and no second
// vote is counted against him.
TEST_F(KickVoteTest, AVoteAskedForWhileARemovalIsToldFindsThePlayerGone) {
  Begin(3);
  Break(3);
  Seconds(31);
  ASSERT_TRUE(Host().TryKickPlayerByPlayer(3, 1, true));
  ASSERT_TRUE(Host().TryKickPlayerByPlayer(3, 2, true));
  Seconds(32);
  struct TAsker {
    TLobbyIPHost& FHost;
    std::optional<bool> Taken;  // the vote asked for at the first notice about slot 3
    void OnChanged(std::int32_t AIndex) {
      if (AIndex == 3 && !Taken) Taken = FHost.TryKickPlayerByPlayer(3, 0, true);
    }
  } asker{Host(), std::nullopt};
  Host().OnClientStateChanged().Subscribe(&asker, &TAsker::OnChanged);
  EXPECT_FALSE(Host().ProcessKick());
  Host().OnClientStateChanged().Unsubscribe(&asker, &TAsker::OnChanged);
  ASSERT_TRUE(asker.Taken.has_value()) << "the removal is told on the main thread";
  EXPECT_FALSE(*asker.Taken);
  EXPECT_EQ(State(3), TClientState::psOffline);
  EXPECT_EQ(Host().GetVoteState(3), TVoteState::vsNone);
  // Nothing is left to count: the others hear one outcome about the player, up to the answer
  // of a ping sent after the next count.
  Seconds(32);
  EXPECT_FALSE(Host().ProcessKick());
  Peer(1).Send(LOBBY_Ping);
  std::int32_t outcomes = 0;
  while (const auto frame = Peer(1).Next()) {
    if (frame->Type == LOBBY_Pong) break;
    if (frame->Type == LOBBY_KickPlayer && TLobbyKickPlayerResult::Read(frame->Payload).PlayerID == FIds[2]) ++outcomes;
  }
  EXPECT_EQ(outcomes, 1);
}

TEST_F(KickVoteTest, AReconnectionWindowPausesTheGameAndRunsOnFromTheFirstBreak) {
  Begin(3);
  Break(3);
  const auto first = Disconnected(Peer(1));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->UserID, FIds[2]);
  EXPECT_EQ(first->Timer, 30);
  std::vector<std::string> errors;
  ASSERT_TRUE(NetPumpUntil([&] {
    for (std::string& error : TakeErrors()) errors.push_back(std::move(error));
    return !errors.empty();
  })) << "the host player is told";
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Peer 2 (" + UnderReadLock([this] { return Game().GetFractionData(kAshen)->Info().Name(); }) +
                           ") has lost the connection to the game.");
  // The game waits: an action of the player on turn is held back.
  Peer(1).Send(LOBBY_GameEvent, EventPayload<TTestAction>(kWardens, Host().RandomSeed(), Host().EventIdGenerator() + 1,
                                                          UnderReadLock([this] { return Game().CurrentStep(); })));
  Peer(1).Send(LOBBY_Ping);
  ASSERT_TRUE(Peer(1).WaitFor(LOBBY_Pong));
  PumpAll();
  EXPECT_EQ(Actions(), 0);
  // No vote while the window runs.
  Seconds(5);
  EXPECT_FALSE(Host().CanVoteFor(3));
  EXPECT_FALSE(Host().TryKickPlayerByPlayer(3, 1, true));
  EXPECT_TRUE(Host().ProcessKick()) << "the window runs";
  // Back after 5 s: its game is sent, it is online and the held action is applied.
  ASSERT_TRUE(Rejoin(3));
  EXPECT_EQ(State(3), TClientState::psOnline);
  ASSERT_TRUE(NetPumpUntil([&] { return Actions() == 1; })) << "the game went on";
  // Broken again 10 s after the first break: about 20 s are left.
  Seconds(5);
  Break(3);
  const auto second = Disconnected(Peer(1));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Timer, 20);
  EXPECT_EQ(Host().GetActualTimer(3), 20);
  // Past the window the game stays paused, and a vote may begin although one ran not long ago.
  Seconds(21);
  EXPECT_FALSE(Host().ProcessKick());
  EXPECT_TRUE(Host().CanVoteFor(3));
  ASSERT_TRUE(Host().TryKickPlayerByPlayer(3, 1, true));
  ASSERT_TRUE(Host().TryKickPlayerByPlayer(3, 2, true));
  Seconds(32);
  EXPECT_FALSE(Host().ProcessKick());
  EXPECT_EQ(State(3), TClientState::psOffline);
  // Removed, its slot refuses it.
  TFakePeer again;
  again.Connect(Port());
  again.SendRecord(LOBBY_Connected, TLobbyConnected{"Back", FIds[2]});
  const auto refusal = again.WaitFor(LOBBY_Error);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(TLobbyRawData::Read(refusal->Payload).Text, "Вас исключили из игры.");
  // The game goes on without it.
  Peer(1).Send(LOBBY_GameEvent, EventPayload<TTestAction>(kWardens, Host().RandomSeed(), Host().EventIdGenerator() + 1,
                                                          UnderReadLock([this] { return Game().CurrentStep(); })));
  EXPECT_TRUE(NetPumpUntil([&] { return Actions() == 2; }));
}

// A returning player whose game no longer fits a message is told so instead of waiting for
// ever; its slot goes offline as a leaver's, so its running turn ends and the others play on.
TEST_F(KickVoteTest, ARejoinWhoseGameIsTooLargeIsRefusedAndTheGameGoesOnWithoutIt) {
  Begin(3);
  ASSERT_EQ(Current(), kWardens);
  Break(1);
  ASSERT_TRUE(NetPumpUntil([&] { return !TakeErrors().empty(); })) << "the break is told";
  struct TRestore {
    ~TRestore() { SetSaveDataLimit(MaxSaveDataSize); }
  } restore;
  SetSaveDataLimit(64);
  FPeers.at(0) = std::make_unique<TFakePeer>();
  ASSERT_TRUE(Join(Peer(1), "Back", FIds[0]));
  // What the returning player gets up to the end of its connection: a refusal, no game.
  std::vector<std::uint16_t> types;
  std::string refusal;
  while (const auto frame = Peer(1).Next()) {
    types.push_back(frame->Type);
    if (frame->Type == LOBBY_Error) refusal = TLobbyRawData::Read(frame->Payload).Text;
  }
  EXPECT_TRUE(Peer(1).Closed());
  EXPECT_EQ(std::count(types.begin(), types.end(), LOBBY_SaveData), 0);
  // The host's fixed words with the game's size and the limit, which the player reads in his
  // language.
  const std::optional<TReadRefusal> read = ReadRefusal(refusal);
  ASSERT_TRUE(read) << refusal;
  EXPECT_STREQ(read->Refusal->Key, RefusalRejoinTooLarge.Key);
  ASSERT_EQ(read->Numbers.size(), 2u);
  EXPECT_GT(read->Numbers[0], 64);
  EXPECT_EQ(read->Numbers[1], 64);
  EXPECT_EQ(RefusalText(refusal), "The game has grown too large to be sent to you (" + std::to_string(read->Numbers[0]) +
                                      " bytes, at most 64), so you cannot rejoin it. The computer plays your fraction.");
  EXPECT_EQ(State(1), TClientState::psOffline);
  // The others see it leave, the host's player is told, and the queues run again: the turn it
  // left ends and the next player acts.
  ExpectLeft(Peer(2), FIds[0]);
  std::vector<std::string> errors;
  ASSERT_TRUE(NetPumpUntil([&] {
    for (std::string& error : TakeErrors()) errors.push_back(std::move(error));
    return !errors.empty() && Current() == kDrifters;
  }));
  EXPECT_TRUE(errors[0].starts_with("Peer 0 (")) << errors[0];
  EXPECT_FALSE(Host().EventQueue().Paused());
  EXPECT_FALSE(Host().NetworkQueue().Paused());
  Peer(2).Send(LOBBY_GameEvent, EventPayload<TTestAction>(kDrifters, Host().RandomSeed(), Host().EventIdGenerator() + 1,
                                                          UnderReadLock([this] { return Game().CurrentStep(); })));
  EXPECT_TRUE(NetPumpUntil([&] { return Actions() == 1; }));
}

// The host's player is told who left the game: a player with his fraction, a spectator by his
// name alone.
TEST_F(KickVoteTest, ALeaverIsToldWithHisFractionAndASpectatorByHisNameAlone) {
  MakeHost();
  for (std::int32_t i = 0; i < 2; ++i) {
    FPeers.push_back(std::make_unique<TFakePeer>());
    const auto info = Join(*FPeers.back(), "Peer " + std::to_string(i));
    ASSERT_TRUE(info);
    FIds.push_back(info->YourId);
  }
  ASSERT_TRUE(Host().TrySetPlayerFraction(0, kWardens));
  ASSERT_TRUE(Host().TrySetPlayerFraction(1, -2));
  ASSERT_TRUE(Host().TrySetPlayerFraction(2, kDrifters));
  BeginHostGame();
  const std::string drifters = UnderReadLock([this] { return Game().GetFractionData(kDrifters)->Info().Name(); });
  const struct {
    std::int32_t Slot;
    std::string Told;
  } rows[] = {
      {1, "The spectator Peer 0 has left the game."},
      {2, "Peer 1 (" + drifters + ") has left the game."},
  };
  for (const auto& row : rows) {
    Peer(row.Slot).Send(LOBBY_Leave);
    std::vector<std::string> errors;
    ASSERT_TRUE(NetPumpUntil([&] {
      for (std::string& error : TakeErrors()) errors.push_back(std::move(error));
      return !errors.empty();
    })) << row.Told;
    EXPECT_EQ(errors, std::vector<std::string>{row.Told});
    EXPECT_EQ(State(row.Slot), TClientState::psOffline);
  }
}

TEST_F(KickVoteTest, VotesOverTheWireAndASelfLeaveOnOnesTurnEndsIt) {
  Begin(3);
  // Slot 1 starts a vote about slot 3 by message; the host confirms it to the voter.
  Peer(1).SendRecord(LOBBY_KickVote, TLobbyKickVote{77, FIds[2], true});
  const auto confirmed = Peer(1).WaitFor(LOBBY_KickVote);
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(TLobbyKickVote::Read(confirmed->Payload).PlayerID, FIds[2]);
  ASSERT_TRUE(Peer(2).WaitFor(LOBBY_KickVoteBegin));
  // A vote about an unknown player and one about the host are refused without an answer.
  Peer(2).SendRecord(LOBBY_KickVote, TLobbyKickVote{0, 123456789, true});
  Peer(2).SendRecord(LOBBY_KickVote, TLobbyKickVote{0, 0, true});
  Peer(2).SendRecord(LOBBY_KickVote, TLobbyKickVote{0, FIds[2], true});
  const auto second = Peer(2).WaitFor(LOBBY_KickVote);
  ASSERT_TRUE(second);
  EXPECT_EQ(TLobbyKickVote::Read(second->Payload).PlayerID, FIds[2]) << "only the valid vote is answered";
  Seconds(32);
  EXPECT_FALSE(Host().ProcessKick());
  EXPECT_EQ(State(3), TClientState::psOffline);
  EXPECT_TRUE(Peer(3).WaitClosed());

  // The player on turn leaves: he is out and his turn ends, the next player's begins.
  ASSERT_EQ(Current(), kWardens);
  Peer(1).Send(LOBBY_Leave);
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  EXPECT_EQ(State(1), TClientState::psOffline);
  // After the outcome of the vote, the leaving.
  const auto voted = Peer(2).WaitFor(LOBBY_KickPlayer);
  ASSERT_TRUE(voted);
  EXPECT_EQ(TLobbyKickPlayerResult::Read(voted->Payload).PlayerID, FIds[2]);
  ExpectLeft(Peer(2), FIds[0]);
  const std::vector<std::string> classes = HistoryClasses();
  EXPECT_NE(std::find(classes.begin(), classes.end(), "TFractionEndRoundEventIPHost"), classes.end());
}

class RejoinWindowTest : public KickVoteTest {
protected:
  TLobbyIPHost* NewHost() override { return FHooked = new THookedHost(); }
  THookedHost* FHooked = nullptr;
};

TEST_F(RejoinWindowTest, AnEventMadeWhileARejoinsGameIsPackedReachesThePlayerAfterIt) {
  Begin(2);
  // The task thread is held, so the break's pause of the host's events waits behind it and
  // they run on while the player is away, as behind a computer's long turn.
  // Shared with the task, which may still be leaving its wait when the test has ended.
  struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Release = false;
  };
  const auto gate = std::make_shared<TGate>();
  Host().QueueTask([gate] {
    std::unique_lock held(gate->Lock);
    gate->Changed.wait(held, [&] { return gate->Release; });
  });
  struct TRelease {
    std::shared_ptr<TGate> Gate;
    ~TRelease() {
      {
        std::lock_guard held(Gate->Lock);
        Gate->Release = true;
      }
      Gate->Changed.notify_all();
    }
  } released{gate};
  Break(2);
  FHooked->OnSaveDataPrepared = [this] {
    auto event = GetEventFactory().CreateEvent<TTestAction>();
    event->SetEventCreator(UnderReadLock([this] { return Game().GetFractionData(kWardens); }));
    Host().AddAndProcessEvent(std::move(event), false);
    // Applied at once, unless the host holds its events until the player is online.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
    while (Actions() == 0 && !Host().EventQueue().Paused() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ASSERT_TRUE(Rejoin(2));
  // Not in the game it was sent, the event follows it.
  const auto frame = Peer(2).WaitFor(LOBBY_GameEvent);
  ASSERT_TRUE(frame) << "the returning player never gets the event";
  const std::unique_ptr<TBaseEvent> event = UnderReadLock([&] { return ReadGameEventPayload(frame->Payload); });
  ASSERT_TRUE(event);
  EXPECT_STREQ(event->ClassName(), "TTestAction");
  EXPECT_TRUE(NetPumpUntil([this] { return Actions() == 1; }));
}

// A client playing Drifters with the host's Wardens and an Ashen player.
class ClientKickTest : public ClientLobbyFixture {
protected:
  void SetUp() override {
    ClientLobbyFixture::SetUp();
    // The wardens (zones 1 and 6) take zone 2 in the host's game before it is sent.
    FState = HostState({kWardens, kDrifters}, &FHistory, &FCurrent, [this](TGameData& AGame) {
      AGame.GetZoneData(2)->SetOwner(AGame.GetFractionData(kWardens));
      FHostZones = ZoneNumbers(AGame);
    });
    MoreHostStates();
    FPlayers.MaxPlayersCount = 3;
    FPlayers.Data = {{0, kWardens, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                     {42, kDrifters, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Local"},
                     {7, kAshen, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Ash"}};
    LoadedClient(FPlayers, FState, FCurrent);
  }
  // The states of the host's game a test sends besides FState, made before the client is.
  virtual void MoreHostStates() {}
  void Seconds(std::int64_t ASeconds) { FClock.Advance(ASeconds * 1000); }
  // The host's connection breaks and the client connects again by itself. The main thread is
  // pumped meanwhile: the reconnection goes through it.
  bool HostLostAndAcceptedAgain() {
    FHost->Close();
    std::atomic<bool> done{false};
    bool accepted = false;
    std::thread host([&] {
      accepted = FHost->Accept();
      done = true;
    });
    const bool pumped = NetPumpUntil([&] { return done.load(); });
    host.join();
    return pumped && accepted;
  }
  // "Info", the players and the game, as to a returning player.
  void HostAnswersTheReturningPlayer() {
    FHost->SendRecord(LOBBY_Info, GoodInfo());
    FHost->SendRecord(LOBBY_PlayersChanged, FPlayers);
    FHost->Send(LOBBY_SaveData, FState);
  }
  template <class T>
  void HostSends(std::uint16_t AType, const T& ARecord) {
    FHost->SendRecord(AType, ARecord);
    Sync();
    PumpAll();
  }

  // Each fraction's owned zones by number, in the order of its list.
  static std::vector<std::vector<std::int32_t>> ZoneNumbers(const TGameData& AGame) {
    std::vector<std::vector<std::int32_t>> numbers;
    for (std::int32_t i = 0; i < AGame.GetFractionsCount(); ++i) {
      std::vector<std::int32_t>& zones = numbers.emplace_back();
      for (const TZoneData* zone : AGame.GetFractionData(i)->Zones()) zones.push_back(zone->ZoneIndex());
    }
    return numbers;
  }

  std::vector<std::uint8_t> FState;
  std::vector<std::vector<std::int32_t>> FHostZones;  // as the host's game that went on holds them
  std::int32_t FHistory = 0;
  std::int32_t FCurrent = -1;
  TLobbyPlayersChanged FPlayers;
};

TEST_F(ClientKickTest, TheClientMirrorsTheHostsWindowsAndVotesAndDecidesNothing) {
  // The Ashen player broke off: 30 s to come back, no vote meanwhile.
  HostSends(LOBBY_MemberDisconnected, TLobbyMemberConnected{7, 30});
  EXPECT_EQ(Client().GetClientState(2), TClientState::psReconecting);
  EXPECT_EQ(TakeErrors().size(), 1u) << "the player is told";
  Seconds(10);
  EXPECT_EQ(Client().GetActualTimer(2), 20);
  EXPECT_FALSE(Client().CanVoteFor(2));
  EXPECT_TRUE(Client().ProcessKick());
  Seconds(21);
  EXPECT_TRUE(Client().CanVoteFor(2));
  EXPECT_FALSE(Client().ProcessKick());
  // Never about oneself or the host's player.
  EXPECT_FALSE(Client().CanVoteFor(1));
  EXPECT_FALSE(Client().CanVoteFor(0));

  // A vote begins; the local vote goes to the host, which confirms it.
  HostSends(LOBBY_KickVoteBegin, TLobbyKickVoteBegin{7, 30, false});
  EXPECT_EQ(Client().GetVoteState(2), TVoteState::vsActive);
  EXPECT_EQ(Client().GetActualTimer(2), 30);
  EXPECT_TRUE(Client().ProcessKick());
  Client().TryKickPlayer(2, true);
  const auto vote = FHost->WaitFor(LOBBY_KickVote);
  ASSERT_TRUE(vote);
  EXPECT_EQ(TLobbyKickVote::Read(vote->Payload).PlayerID, 7);
  EXPECT_TRUE(TLobbyKickVote::Read(vote->Payload).Vote);
  EXPECT_TRUE(Client().GetMyVote(2));
  HostSends(LOBBY_KickVote, TLobbyKickVote{0, 7, true});
  EXPECT_EQ(Client().GetVoteState(2), TVoteState::vsVoted);
  // Unknown players are ignored, the connection kept.
  HostSends(LOBBY_KickVoteBegin, TLobbyKickVoteBegin{555, 30, false});
  HostSends(LOBBY_KickPlayer, TLobbyKickPlayerResult{555, true, false});
  // The host's outcome: out.
  HostSends(LOBBY_KickPlayer, TLobbyKickPlayerResult{7, true, false});
  EXPECT_EQ(Client().GetClientState(2), TClientState::psOffline);
  EXPECT_EQ(Client().GetVoteState(2), TVoteState::vsNone);
  EXPECT_FALSE(Client().Kicked());
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The others are told what the host is told: a broken link is waited for, a departure is gone.
TEST_F(ClientKickTest, APlayerWhoseLinkBrokeIsToldAsAwaitedAndOneWhoLeftAsGone) {
  const std::string fraction = UnderReadLock([this] { return Game().GetFractionData(kAshen)->Info().Name(); });
  const auto text = [&](const char* AKey) { return FormatDataText(GameText(AKey), "Ash", fraction); };
  HostSends(LOBBY_MemberDisconnected, TLobbyMemberConnected{7, 30});
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{text("[Window_ErrorMsg].Multiplayer_PlayerDisconnected")});
  // He comes back, then leaves by himself.
  FPlayers.Data[2].State = TClientState::psOnline;
  HostSends(LOBBY_PlayersChanged, FPlayers);
  HostSends(LOBBY_KickPlayer, TLobbyKickPlayerResult{7, true, true});
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{text("[Window_ErrorMsg].Multiplayer_PlayerLeave")});
  EXPECT_EQ(Client().GetClientState(2), TClientState::psOffline);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// A player who left is told with his fraction, a spectator by his name alone.
TEST_F(ClientKickTest, ALeaverIsToldWithHisFractionAndASpectatorByHisNameAlone) {
  TLobbyPlayersChanged players = FPlayers;
  players.MaxPlayersCount = 4;
  players.Data.push_back({9, -2, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Eye"});
  HostSends(LOBBY_PlayersChanged, players);
  const std::string ashen = UnderReadLock([this] { return Game().GetFractionData(kAshen)->Info().Name(); });
  const struct {
    std::int64_t Id;
    std::string Told;
  } rows[] = {
      {9, "The spectator Eye has left the game."},
      {7, "Ash (" + ashen + ") has left the game."},
  };
  for (const auto& row : rows) {
    HostSends(LOBBY_KickPlayer, TLobbyKickPlayerResult{row.Id, true, true});
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{row.Told});
  }
  EXPECT_EQ(Client().GetClientState(3), TClientState::psOffline);
}

TEST_F(ClientKickTest, ALostHostIsRejoinedWithTheSameIdentifierAndTheGameReloaded) {
  // The game moves on here before the break.
  FHost->Send(LOBBY_GameEvent, NextEventPayload<TFractionStartDayBase>([this](TFractionStartDayBase& AEvent) {
    AEvent.SetFraction(Game().GetFractionData(kAshen));
  }));
  Sync();
  NetSettle();
  ASSERT_EQ(UnderReadLock([this] { return Game().CurrentFraction(); }), kAshen);
  // The client connects again by itself and introduces itself with its identifier.
  ASSERT_TRUE(HostLostAndAcceptedAgain());
  EXPECT_EQ(Client().GetClientState(0), TClientState::psOffline) << "the others are offline while the host is away";
  const auto hello = FHost->Next();
  ASSERT_TRUE(hello && hello->Type == LOBBY_Connected);
  EXPECT_EQ(TLobbyConnected::Read(hello->Payload).UserID, 42);
  // The host answers as to a returning player, then sends the game.
  HostAnswersTheReturningPlayer();
  ASSERT_TRUE(NetPumpUntil([this] { return UnderReadLock([this] { return Game().CurrentFraction(); }) == FCurrent; }))
      << "the game was not reloaded";
  NetSettle();
  EXPECT_EQ(History().GetCount(), FHistory);
  // The reloaded game walks each fraction's zones as the host's game does.
  EXPECT_EQ(UnderReadLock([this] { return ZoneNumbers(Game()); }), FHostZones);
  EXPECT_EQ(Client().GetClientState(0), TClientState::psOnline);
  EXPECT_EQ(Client().ActivePlayerIndex(), 1);
  EXPECT_EQ(FInits.load(), 1) << "the lobby screen does not open again";
  // It plays on: the host's next event is applied.
  FHost->Send(LOBBY_GameEvent, NextEventPayload<TFractionEndRoundEventBase>());
  Sync();
  NetSettle();
  EXPECT_EQ(History().GetCount(), FHistory + 1);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The host's game as it packs it for a returning player: twenty of its events were refused
// meanwhile (each took an identifier and is in no history), and the Ashen player left in a
// message the client never got. The rejoin hands both over: the client numbers on from the
// host's count and counts the slot as left, whatever later players lists say.
class ClientRejoinRunStateTest : public ClientKickTest {
protected:
  void MoreHostStates() override {
    TRunState run;
    run.EventIdGenerator = 20;
    run.Left = {false, false, true};
    // Zone 2 is the Ashen's there, the Wardens' in the game the client has.
    FLeftState = HostState({kWardens, kDrifters}, nullptr, nullptr,
                           [](TGameData& AGame) { AGame.GetZoneData(2)->SetOwner(AGame.GetFractionData(kAshen)); }, run);
  }
  // The host is lost and takes the client back, the Ashen player away, with AState (from
  // HostState: zone 2 the Ashen's); returns once the client has loaded it. ABeforeGame runs
  // just before the host sends the game.
  void RejoinWith(const std::vector<std::uint8_t>& AState, const std::function<void()>& ABeforeGame = nullptr) {
    ASSERT_TRUE(HostLostAndAcceptedAgain());
    ASSERT_TRUE(FHost->WaitFor(LOBBY_Connected));
    FHost->SendRecord(LOBBY_Info, GoodInfo());
    FPlayers.Data[2].State = TClientState::psOffline;
    FHost->SendRecord(LOBBY_PlayersChanged, FPlayers);
    if (ABeforeGame) ABeforeGame();
    FHost->Send(LOBBY_SaveData, AState);
    ASSERT_TRUE(NetPumpUntil([this] {
      return UnderReadLock([this] { return Game().GetZoneData(2)->Owner() == Game().GetFractionData(kAshen); });
    })) << "the game was not reloaded";
    NetSettle();
  }
  std::vector<std::uint8_t> FLeftState;
};

TEST_F(ClientRejoinRunStateTest, ARejoinHandsOverTheHostsCountOfIdentifiersAndWhoLeft) {
  const std::int64_t last = Client().EventIdGenerator();
  ASSERT_NO_FATAL_FAILURE(RejoinWith(FLeftState));
  EXPECT_EQ(Client().EventIdGenerator(), last + 20);
  EXPECT_TRUE(Client().ClientStateInfo(2).FLeft.load());
  // A players list of the running game, as the host sends one whenever a connection goes or
  // comes back, says nothing of who left.
  HostSends(LOBBY_PlayersChanged, FPlayers);
  EXPECT_TRUE(Client().ClientStateInfo(2).FLeft.load());
  {
    TDebugResourceWriter writer;
    TLobbyReadLock lock(Client());
    Client().SavePlayersInfo(writer);
    EXPECT_EQ(writer.ResultString(), Format("PlayersCount = 2\rPlayerGroup-1 = %d\rPlayerGroup-2 = %d\r", kWardens, kDrifters));
  }
  // The host's next event carries the host's next identifier: taken, nothing reported.
  const std::int32_t history = History().GetCount();
  std::vector<std::uint8_t> next;
  {
    TLobbyReadLock lock(Client());
    TStamped<TFractionEndRoundEventBase> event;
    event.Create();
    event.Stamp(Client().RandomSeed(), last + 21, event.EventStep());
    next = WriteGameEventPayload(event);
  }
  FHost->Send(LOBBY_GameEvent, next);
  Sync();
  NetSettle();
  EXPECT_EQ(History().GetCount(), history + 1);
  // A report may have been passed over by the waits above.
  const bool reported = FHost->WaitFor(LOBBY_ClientRegisterError, 300).has_value() ||
                        std::any_of(FHost->Skipped.begin(), FHost->Skipped.end(),
                                    [](const TReceivedFrame& AFrame) { return AFrame.Type == LOBBY_ClientRegisterError; });
  EXPECT_FALSE(reported) << "the client reported its host's event as out of step";
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The host decided the Ashen player's removal before the client's link broke, and his leave
// waits for a turn's end there. The rejoin tells the client: its saves leave him out, as the
// host's do, though his leave has not come yet.
class ClientRejoinDecidedTest : public ClientRejoinRunStateTest {
protected:
  void MoreHostStates() override {
    TRunState run;
    run.Left = {false, false, false};
    run.LeaveDecided = {false, false, true};
    // Zone 2 is the Ashen's there, the Wardens' in the game the client has.
    FDecidedState = HostState({kWardens, kDrifters}, nullptr, nullptr,
                              [](TGameData& AGame) { AGame.GetZoneData(2)->SetOwner(AGame.GetFractionData(kAshen)); }, run);
  }
  std::vector<std::uint8_t> FDecidedState;
};

TEST_F(ClientRejoinDecidedTest, ARejoinTellsTheClientOfARemovalWhoseLeaveStillWaits) {
  ASSERT_NO_FATAL_FAILURE(RejoinWith(FDecidedState));
  EXPECT_FALSE(Client().ClientStateInfo(2).FLeft.load()) << "his leave has not come";
  EXPECT_TRUE(Client().ClientStateInfo(2).FLeaveDecided.load());
  TDebugResourceWriter writer;
  {
    TLobbyReadLock lock(Client());
    Client().SavePlayersInfo(writer);
  }
  EXPECT_EQ(writer.ResultString(), Format("PlayersCount = 2\rPlayerGroup-1 = %d\rPlayerGroup-2 = %d\r", kWardens, kDrifters));
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The host packed the returning client's game, the Ashen player's removal not yet decided, and
// then decided it: the client is told "KickPlayer" ahead of the game it packed. The later word
// stands: once the game is in, the client's saves leave the Ashen player out, as the host's do.
class ClientRejoinToldTest : public ClientRejoinRunStateTest {
protected:
  void MoreHostStates() override {
    TRunState run;
    run.Left = {false, false, false};
    run.LeaveDecided = {false, false, false};
    FUndecidedState = HostState({kWardens, kDrifters}, nullptr, nullptr,
                                [](TGameData& AGame) { AGame.GetZoneData(2)->SetOwner(AGame.GetFractionData(kAshen)); }, run);
  }
  std::vector<std::uint8_t> FUndecidedState;
};

TEST_F(ClientRejoinToldTest, ARemovalToldAfterTheGameWasPackedOutlastsTheGame) {
  ASSERT_NO_FATAL_FAILURE(RejoinWith(FUndecidedState, [this] {
    FHost->SendRecord(LOBBY_KickPlayer, TLobbyKickPlayerResult{7, true, false});
  }));
  EXPECT_FALSE(Client().ClientStateInfo(2).FLeft.load()) << "his leave has not come";
  EXPECT_TRUE(Client().ClientStateInfo(2).FLeaveDecided.load()) << "the game's packed word overwrote the later one";
  TDebugResourceWriter writer;
  {
    TLobbyReadLock lock(Client());
    Client().SavePlayersInfo(writer);
  }
  EXPECT_EQ(writer.ResultString(), Format("PlayersCount = 2\rPlayerGroup-1 = %d\rPlayerGroup-2 = %d\r", kWardens, kDrifters));
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The screens over the world read the game and the history through pointers (a zone's menu, an
// offer shown from the history): a rejoin asks them to close and frees what it replaced only
// once they have.
TEST_F(ClientKickTest, ARejoinFreesTheGameAndHistoryItReplacedOnlyOnceTheScreensOverTheWorldHaveClosed) {
  std::vector<TGlobal::TProc> closes;
  bool onMain = true;
  TGlobal::SetCloseGameScreens([&](TGlobal::TProc AAfterClose) {
    onMain = onMain && TThread::IsMainThread();
    closes.push_back(std::move(AAfterClose));
  });
  struct TRestore {
    ~TRestore() { TGlobal::SetCloseGameScreens([](TGlobal::TProc AAfterClose) { AAfterClose(); }); }
  } restore;
  const TGameData* replaced = TGameEngine::Game();
  const std::int32_t day = UnderReadLock([&] { return replaced->CurrentStep(); });
  ASSERT_GT(History().GetCount(), 0);
  const TBaseEvent* shown = History().GetEvent(History().GetCount() - 1);
  const std::string shownClass = shown->ClassName();
  ASSERT_TRUE(HostLostAndAcceptedAgain());
  HostAnswersTheReturningPlayer();
  ASSERT_TRUE(NetPumpUntil([&] { return !closes.empty(); })) << "the screens were never asked to close";
  NetSettle();
  PumpAll();
  EXPECT_TRUE(onMain);
  EXPECT_EQ(closes.size(), 1u);
  EXPECT_NE(TGameEngine::Game(), replaced);
  // Until the screens have closed, what they read is still there.
  EXPECT_EQ(replaced->CurrentStep(), day);
  EXPECT_EQ(shown->ClassName(), shownClass);
  closes.front()();
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The screens' lists went with the game a rejoin replaces: the screens are set up for the
// host's game once it stands, and before any event can run on it.
TEST_F(ClientKickTest, ARejoinSetsTheScreensUpForTheHostsGameBeforeAnyEventRunsOnIt) {
  struct TSeen {
    const TGameData* Game;
    bool EventsHeld;
  };
  std::mutex lock;
  std::vector<TSeen> seen;
  TGlobal::SetPrepareInterfaceBeginGame([&] {
    const TSeen now{TGameEngine::Game(), Client().EventQueue().Held(THold::hReconnection)};
    std::lock_guard guard(lock);
    seen.push_back(now);
  });
  struct TRestore {
    ~TRestore() { TGlobal::SetPrepareInterfaceBeginGame([] {}); }
  } restore;
  const TGameData* replaced = TGameEngine::Game();
  ASSERT_TRUE(HostLostAndAcceptedAgain());
  HostAnswersTheReturningPlayer();
  // The reload lets the events go as its last step on the connection's thread.
  ASSERT_TRUE(NetPumpUntil([&] {
    return TGameEngine::Game() != replaced && !Client().EventQueue().Held(THold::hReconnection);
  })) << "the game was not reloaded";
  NetSettle();
  PumpAll();
  std::lock_guard guard(lock);
  ASSERT_EQ(seen.size(), 1u) << "the screens were not set up for the host's game";
  EXPECT_EQ(seen[0].Game, TGameEngine::Game());
  EXPECT_TRUE(seen[0].EventsHeld);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The client of ClientKickTest, and two states of the host's game: in one the client's turn
// runs, in the other it is over while its fraction is still the current one (the host applied
// its end and holds the next start, waiting for it).
class ClientRejoinTurnTest : public ClientKickTest {
protected:
  void MoreHostStates() override {
    FOwnTurn = HostState({kWardens, kDrifters}, &FOwnTurnHistory, &FOwnTurnCurrent, nullptr, {},
                         [](TLobbyBase& ALobby) { ApplyTurn(ALobby, false); });
    FOwnTurnEnded = HostState({kWardens, kDrifters}, &FOwnTurnEndedHistory, &FOwnTurnEndedCurrent, nullptr, {},
                              [](TLobbyBase& ALobby) { ApplyTurn(ALobby, true); });
  }
  std::vector<std::uint8_t> FOwnTurn, FOwnTurnEnded;
  std::int32_t FOwnTurnHistory = 0, FOwnTurnEndedHistory = 0;
  std::int32_t FOwnTurnCurrent = -1, FOwnTurnEndedCurrent = -1;
};

// After a rejoin the player's turn starts when the host's game gives it to him, open, and he was
// not playing it: it came while the link was down, or his end of it was lost with the link. A
// turn of his the host's game holds ended neither starts again nor takes his acts.
TEST_F(ClientRejoinTurnTest, ARejoinStartsTheTurnTheHostsGameGivesThePlayerUnlessHeWasPlayingIt) {
  ASSERT_EQ(FOwnTurnCurrent, kDrifters);
  ASSERT_EQ(FOwnTurnEndedCurrent, kDrifters);
  ASSERT_NE(FCurrent, kDrifters);
  std::atomic<int> activations{0};
  TGlobal::SetPlayerActivation([&] { ++activations; });
  // The reload ends on the main thread, where it has the screens over the world closed.
  int reloadsEnded = 0;
  TGlobal::SetCloseGameScreens([&](TGlobal::TProc AAfterClose) {
    ++reloadsEnded;
    AAfterClose();
  });
  struct TRestore {
    ~TRestore() {
      TGlobal::SetCloseGameScreens([](TGlobal::TProc AAfterClose) { AAfterClose(); });
      TGlobal::SetPlayerActivation([] {});
    }
  } restore;
  enum class TAfter : std::uint8_t { aAnothersTurn, aOwnTurn, aOwnTurnEnded };
  struct TCase {
    const char* Name;
    std::int32_t Before;  // the fraction whose turn it was here when the link broke
    bool Ended;           // the player had ended his turn
    TAfter After;         // what the host's game gives
    int Activations;
  };
  const TCase cases[] = {
      {"the turn came while the link was down", kAshen, false, TAfter::aOwnTurn, 1},
      {"in the turn he plays", kDrifters, false, TAfter::aOwnTurn, 0},
      {"his end was lost", kDrifters, true, TAfter::aOwnTurn, 1},
      {"another's turn goes on", kAshen, false, TAfter::aAnothersTurn, 0},
      {"the host applied his end", kDrifters, true, TAfter::aOwnTurnEnded, 0},
      {"the host applied the end of a turn he still played", kDrifters, false, TAfter::aOwnTurnEnded, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FHost->Send(LOBBY_GameEvent, NextEventPayload<TFractionStartDayBase>([&](TFractionStartDayBase& AEvent) {
      AEvent.SetFraction(Game().GetFractionData(c.Before));
    }));
    Sync();
    NetSettle();
    ASSERT_EQ(UnderReadLock([this] { return Game().CurrentFraction(); }), c.Before);
    // As the end of a turn does before it is sent.
    if (c.Ended) Client().LockPlayer();
    activations = 0;
    reloadsEnded = 0;
    ASSERT_TRUE(HostLostAndAcceptedAgain());
    ASSERT_TRUE(FHost->WaitFor(LOBBY_Connected));
    FHost->SendRecord(LOBBY_Info, GoodInfo());
    FHost->SendRecord(LOBBY_PlayersChanged, FPlayers);
    const bool own = c.After != TAfter::aAnothersTurn;
    FHost->Send(LOBBY_SaveData, !own ? FState : c.After == TAfter::aOwnTurn ? FOwnTurn : FOwnTurnEnded);
    const std::int32_t history = !own ? FHistory : c.After == TAfter::aOwnTurn ? FOwnTurnHistory : FOwnTurnEndedHistory;
    const std::int32_t after = own ? kDrifters : FCurrent;
    ASSERT_TRUE(NetPumpUntil([&] {
      return reloadsEnded == 1 && !Client().HasLoader() && Client().IsConnected() &&
             UnderReadLock([this] { return History().GetCount(); }) == history &&
             UnderReadLock([this] { return Game().CurrentFraction(); }) == after;
    })) << "the game was not reloaded";
    NetSettle();
    PumpAll();
    EXPECT_EQ(activations.load(), c.Activations);
    if (c.After == TAfter::aOwnTurn) {
      EXPECT_FALSE(Client().IsReadOnly()) << "the turn given takes his acts";
    }
    if (c.After == TAfter::aOwnTurnEnded) {
      EXPECT_TRUE(Client().IsReadOnly()) << "the turn over takes no acts";
    }
    Client().UnlockPlayer();
  }
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

TEST_F(ClientKickTest, WhatTheClientDoesWhileItRejoinsStaysInTheGameReplacedAndIsNeverSent) {
  const auto act = [this] {
    auto event = GetEventFactory().CreateEvent<TTestAction>();
    event->SetEventCreator(UnderReadLock([this] { return Game().GetFractionData(kDrifters); }));
    Client().AddAndProcessEvent(std::move(event), true);
  };
  ASSERT_TRUE(HostLostAndAcceptedAgain());
  const auto hello = FHost->Next();
  ASSERT_TRUE(hello && hello->Type == LOBBY_Connected);
  // Connected again, but its game not yet replaced, the player acts.
  act();
  ASSERT_EQ(UnderReadLock([this] { return History().GetCount(); }), FHistory + 1);
  HostAnswersTheReturningPlayer();
  ASSERT_TRUE(NetPumpUntil([this] { return UnderReadLock([this] { return History().GetCount(); }) == FHistory; }))
      << "the game was not reloaded";
  NetSettle();
  // In the host's game it is heard again: only that action reaches the host.
  act();
  FHost->Skipped.clear();
  FHost->Send(LOBBY_Ping);
  ASSERT_TRUE(FHost->WaitFor(LOBBY_Pong));
  const auto sent = std::count_if(FHost->Skipped.begin(), FHost->Skipped.end(),
                                  [](const TReceivedFrame& AFrame) { return AFrame.Type == LOBBY_GameEvent; });
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(History().GetCount(), FHistory + 1);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

}  // namespace
