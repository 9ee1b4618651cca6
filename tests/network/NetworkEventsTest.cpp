// The turn events of network games: the host runs days with the computer taking absent
// players' fractions and ends the game for everyone; a client follows the host's turns without
// deciding or playing the computer, grows ideologies where the host did, and shows the end.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioSettings.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "network/NetworkEvents.h"
#include "services/Global.h"
#include "tests/network/ClientLobbyFixture.h"

namespace {

// A host with two remote players (Wardens, Drifters) and a spectator of its own; Ashen is the
// computer's. FEndStep, when set, is the scenario's last day.
class HostTurnsTest : public NetLobbyFixture {
protected:
  void SetUp() override {
    NetLobbyFixture::SetUp();
    // The computer plays, so every event it makes is registered as the module list does it.
    UserActionEventsInitialize();
    TwoUserActionEventsInitialize();
    WorldEventsInitialize();
    EndRoundInitialize();
    AIInitialize();
  }
  void TearDown() override {
    NetLobbyFixture::TearDown();
    SetEndRoundHooks({});
  }
  void PrepareScenario() override {
    if (!FEndStep.empty()) SetKey(Scenario("settings.ini"), "Main", "EndStep", FEndStep);
  }

  // A game of the host's slot and two peers that join in this order, with the fractions given
  // (-2: the slot watches).
  void BeginWith(std::int32_t AHosts, TFakePeer& AFirst, const char* AFirstName, std::int32_t AFirsts,
                 TFakePeer& ASecond, const char* ASecondName, std::int32_t ASeconds) {
    MakeHost();
    ASSERT_TRUE(Join(AFirst, AFirstName));
    ASSERT_TRUE(Join(ASecond, ASecondName));
    ASSERT_TRUE(Host().TrySetPlayerFraction(0, AHosts));
    ASSERT_TRUE(Host().TrySetPlayerFraction(1, AFirsts));
    ASSERT_TRUE(Host().TrySetPlayerFraction(2, ASeconds));
    BeginHostGame();
  }
  void BeginWithTwoPeers() {
    BeginWith(-2, FWardens, "Wardens", kWardens, FDrifters, "Drifters", kDrifters);
    ASSERT_EQ(Current(), kWardens);
  }
  std::int32_t Current() {
    return UnderReadLock([this] { return Game().CurrentFraction(); });
  }
  std::int32_t Day() {
    return UnderReadLock([this] { return Game().CurrentStep(); });
  }
  // The host's saved player list.
  std::string SavedPlayers() {
    TDebugResourceWriter writer;
    TLobbyReadLock lock(Host());
    Host().SavePlayersInfo(writer);
    return writer.ResultString();
  }
  // The Drifters' link breaks; returns once the host awaits him, both its queues held for him
  // (the event queue's hold comes later than his slot's state, from the task thread).
  void LoseDrifters() { LosePeer(FDrifters, 2); }
  // The same for APeer's link, APeer holding slot ASlot.
  void LosePeer(TFakePeer& APeer, std::int32_t ASlot) {
    APeer.Close();
    ASSERT_TRUE(NetPumpUntil([this, ASlot] {
      return Host().GetClientState(ASlot) == TClientState::psReconecting &&
             Host().NetworkQueue().Held(THold::hAwaitedPlayer) && Host().EventQueue().Held(THold::hAwaitedPlayer);
    })) << "the host does not await the player of slot " << ASlot;
  }
  // Returns once every call queued on the host's event thread so far has run.
  void AwaitEventCalls() {
    std::atomic<bool> ran{false};
    Host().EventQueue().AddCall([&ran] { ran = true; });
    ASSERT_TRUE(NetPumpUntil([&ran] { return ran.load(); }));
  }
  // The Wardens' player ends its turn, as its machine sends it.
  void WardensEndTurn() {
    const std::int32_t seed = Host().RandomSeed();
    const std::int64_t id = Host().EventIdGenerator() + 1;
    FWardens.Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(kWardens, seed, id, Day()));
  }
  // The classes of the events a peer was sent, read as the host reads them, up to AClass.
  bool PeerGets(TFakePeer& APeer, const std::string& AClass) {
    while (const auto frame = APeer.WaitFor(LOBBY_GameEvent)) {
      TLobbyReadLock lock(Host());
      const std::unique_ptr<TBaseEvent> event = ReadGameEventPayload(frame->Payload);
      if (event && event->ClassName() == AClass) return true;
    }
    return false;
  }

  // The identifiers past AAfter of the game events APeer was sent, in order; reads what came.
  std::vector<std::int64_t> IdsSent(TFakePeer& APeer, std::int64_t AAfter) {
    std::vector<std::int64_t> ids;
    while (const auto frame = APeer.Next(200))
      if (frame->Type == LOBBY_GameEvent) {
        TLobbyReadLock lock(Host());
        if (const auto event = ReadGameEventPayload(frame->Payload))
          if (const auto* game = dynamic_cast<const TGameEvent*>(event.get()); game && game->Id() > AAfter) ids.push_back(game->Id());
      }
    return ids;
  }

  // The fraction of each start of a turn APeer was sent and whether the computer plays it, up
  // to AFraction's start of day ADay.
  std::vector<std::pair<std::int32_t, bool>> StartsSent(TFakePeer& APeer, std::int32_t AFraction, std::int32_t ADay) {
    std::vector<std::pair<std::int32_t, bool>> starts;
    while (const auto frame = APeer.WaitFor(LOBBY_GameEvent)) {
      TLobbyReadLock lock(Host());
      const std::unique_ptr<TBaseEvent> event = ReadGameEventPayload(frame->Payload);
      const auto* start = dynamic_cast<const TFractionStartDayBase*>(event.get());
      if (!start || !start->Fraction()) continue;
      starts.emplace_back(start->Fraction()->FractionIndex(), start->ComputerPlays());
      if (start->Fraction()->FractionIndex() == AFraction && start->EventStep() == ADay) break;
    }
    return starts;
  }

  std::string FEndStep;
  TFakePeer FWardens;
  TFakePeer FDrifters;
};

TEST_F(HostTurnsTest, AnAbsentPlayersFractionIsMarkedAndPlayedByTheComputerDayAfterDay) {
  BeginWithTwoPeers();
  {
    // Parts to sell and no supplies: the Drifters' profile sells the one and buys the other.
    TLobbyWriteLock lock(Host(), "HostTurnsTest");
    TFractionData* drifters = Game().GetFractionData(kDrifters);
    drifters->AddStock("lowparts", 5);
    drifters->TakeStock("supplies", drifters->GetStock("supplies"));
    drifters->SetResources(TFractionResources::frMoney, 5000);
  }
  // The Drifters' player was removed: its fraction's turns go to the computer.
  Host().SetClientState(2, TClientState::psOffline);
  WardensEndTurn();
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2 && Current() == kWardens; })) << "no second day began";
  NetSettle();
  EXPECT_TRUE(Host().ClientStateInfo(2).FAIIsPlayed.load());
  EXPECT_FALSE(Host().ClientStateInfo(1).FAIIsPlayed.load());
  const std::vector<std::string> classes = HistoryClasses();
  EXPECT_EQ(std::count(classes.begin(), classes.end(), "TFractionStartDayIPHost"), 4)
      << "Wardens, Drifters and Ashen on day 1, Wardens on day 2";
  EXPECT_EQ(std::count(classes.begin(), classes.end(), "TEndRoundEventMain"), 1);
  // The computer trades for the fraction left behind as for any of its own, both ways.
  std::set<bool> trades;
  for (std::int32_t i = 0; i < History().GetCount(); ++i)
    if (const auto* trade = dynamic_cast<const TTradeEvent*>(History().GetEvent(i));
        trade && trade->EventCreator() == Game().GetFractionData(kDrifters))
      trades.insert(trade->IsBuy());
  EXPECT_EQ(trades, (std::set<bool>{false, true})) << "a sale and a purchase";
  // The player still in the game was sent every start with who plays it, and the new day.
  using TStart = std::pair<std::int32_t, bool>;
  const std::vector<TStart> starts = StartsSent(FWardens, kWardens, 2);
  EXPECT_EQ(starts, (std::vector<TStart>{{kWardens, false}, {kDrifters, true}, {kAshen, true}, {kWardens, false}}));
  EXPECT_FALSE(Host().GameEnd().has_value());
}

TEST_F(HostTurnsTest, APlayerWhoLeftEndsTheTurnOnlyWhenItIsHis) {
  BeginWithTwoPeers();
  const struct {
    const char* Name;
    std::int32_t Fraction;
    std::int32_t CurrentAfter;
    bool Ends;
  } rows[] = {
      {"another fraction has the turn", kDrifters, kWardens, false},
      {"his fraction has the turn", kWardens, kDrifters, true},
  };
  for (const auto& row : rows) {
    const std::int32_t history = History().GetCount();
    auto event = std::make_unique<TPlayerDisconnectEvent>();
    event->Create();
    event->SetFractionIndex(row.Fraction);
    Host().AddAndProcessEvent(std::move(event), true);
    NetSettle();
    EXPECT_EQ(Current(), row.CurrentAfter) << row.Name;
    // Only the end of turn the leave makes counts here; the leave itself goes out too.
    const std::vector<std::string> classes = HistoryClasses();
    const auto added = std::count_if(classes.begin() + history, classes.end(), [](const std::string& AClass) {
      return AClass == "TFractionEndRoundEventIPHost";
    });
    EXPECT_EQ(added, row.Ends ? 1 : 0) << row.Name;
  }
}

// The ids of the game events in AHistory from index AFrom, in order.
std::vector<std::int64_t> EventIds(TGameHistoryLog& AHistory, std::int32_t AFrom = 0) {
  std::vector<std::int64_t> ids;
  for (std::int32_t i = AFrom; i < AHistory.GetCount(); ++i)
    if (const auto* event = dynamic_cast<const TGameEvent*>(AHistory.GetEvent(i))) ids.push_back(event->Id());
  return ids;
}

// Each identifier of AIds is the one before it plus one.
void ExpectOneAfterAnother(const std::vector<std::int64_t>& AIds) {
  for (std::size_t i = 1; i < AIds.size(); ++i) EXPECT_EQ(AIds[i], AIds[i - 1] + 1) << "at " << i;
}

// The events of day ADay of class AClass (or derived) whose fraction, as creator or as the
// fraction they start, is AFraction.
std::int32_t CountOnDay(TGameHistoryLog& AHistory, std::int32_t ADay, const TEventClass& AClass, const TFractionData* AFraction) {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < AHistory.GetCount(); ++i) {
    const TBaseEvent* event = AHistory.GetEvent(i);
    if (event->EventStep() != ADay || !event->GetClass().InheritsFrom(AClass)) continue;
    const auto* action = dynamic_cast<const TOnePlayerEvent*>(event);
    const auto* global = dynamic_cast<const TGlobalEvent*>(event);
    if (!AFraction || (action && action->EventCreator() == AFraction) || (global && global->Fraction() == AFraction))
      ++count;
  }
  return count;
}

// How the removal's leave and the staying player's end of turn meet at the host.
enum class TCrossing : std::uint8_t {
  cLeaveDecidedFirst,      // the host decides the leave while the end of turn still waits
  cEndOfTurnAppliedFirst,  // the end of turn is applied, the next start queued, then the leave
};

// The Wardens' player, on his machine, has the turn; the Drifters' player's link breaks. The
// Wardens' end of turn, numbered on his machine from the count the host had then, reaches the
// host and waits there while the lost player is awaited, until the host removes him. His leave
// and that end of turn then meet at the host in either order. Neither takes the other's
// identifier: every identifier is in the host's history once, in order, and the staying player
// was sent that history but his own event, so his machine applies the same; the round ends once
// and the Drifters' next turn is the computer's.
class HostLeaveCrossingTest : public HostTurnsTest, public testing::WithParamInterface<TCrossing> {};

TEST_P(HostLeaveCrossingTest, ALeaveThatCrossesAnActionOnItsWayTakesNoIdentifierOfIt) {
  const TCrossing crossing = GetParam();
  BeginWithTwoPeers();
  const std::int32_t seed = Host().RandomSeed();
  const std::int64_t id = Host().EventIdGenerator() + 1;
  const std::vector<std::uint8_t> endOfTurn = EventPayload<TFractionEndRoundEventBase>(kWardens, seed, id, Day());
  const std::int32_t before = History().GetCount();
  ASSERT_NO_FATAL_FAILURE(LoseDrifters());
  // Whichever goes second is let go only once the first has happened.
  const auto holdSecond = [&](bool AHeld) {
    if (crossing == TCrossing::cLeaveDecidedFirst)
      Host().NetworkQueue().SetPaused(AHeld);
    else
      Host().EventQueue().SetPaused(AHeld);
  };
  holdSecond(true);
  FWardens.Send(LOBBY_GameEvent, endOfTurn);
  ASSERT_TRUE(NetPumpUntil([this] { return Host().NetworkQueue().Count() == 1; })) << "the end of turn waits at the host";
  Host().DoKickPlayer(2, false);
  if (crossing == TCrossing::cLeaveDecidedFirst) {
    // Every call queued before this one has run: the leave is decided.
    std::atomic<bool> decided{false};
    Host().EventQueue().AddCall([&decided] { decided = true; });
    ASSERT_TRUE(NetPumpUntil([&decided] { return decided.load(); }));
  } else {
    ASSERT_TRUE(NetPumpUntil([this] {
      return UnderReadLock([this] { return CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(),
                                                      Game().GetFractionData(kWardens)); }) == 1;
    })) << "the end of turn was applied";
  }
  holdSecond(false);
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2 && Current() == kWardens; }))
      << "no second day began; raised: " << testing::PrintToString(FRaised);
  NetSettle();

  const std::vector<std::int64_t> ids = EventIds(History(), before);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), id) << "the end of turn kept the identifier its machine gave it";
  ExpectOneAfterAnother(ids);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u) << "no event was out of step";
  // What the staying player's machine applies: what it was sent, around its own end of turn.
  EXPECT_EQ(IdsSent(FWardens, id), std::vector<std::int64_t>(ids.begin() + 1, ids.end()));

  EXPECT_TRUE(Host().ClientStateInfo(2).FLeft.load());
  const TFractionData* drifters = Game().GetFractionData(kDrifters);
  EXPECT_EQ(CountOnDay(History(), 1, TEndRoundEventBase::ClassType(), nullptr), 1) << "the round ended once";
  EXPECT_EQ(CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), drifters), 1);
  EXPECT_EQ(CountOnDay(History(), 1, TPlayerDisconnectEvent::ClassType(), nullptr), 1);
  for (const std::int32_t fraction : {kWardens, kDrifters, kAshen})
    EXPECT_EQ(CountOnDay(History(), 1, TFractionStartDayBase::ClassType(), Game().GetFractionData(fraction)), 1)
        << "fraction " << fraction;
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothOrders, HostLeaveCrossingTest,
                         testing::Values(TCrossing::cLeaveDecidedFirst, TCrossing::cEndOfTurnAppliedFirst),
                         [](const testing::TestParamInfo<TCrossing>& AInfo) {
                           return AInfo.param == TCrossing::cLeaveDecidedFirst ? std::string("LeaveDecidedFirst")
                                                                               : std::string("EndOfTurnAppliedFirst");
                         });

// How the Wardens' player is out of the game.
enum class TLeaverOut : std::uint8_t {
  loLeaves,    // he leaves by himself ("Leave" on his connection)
  loVotedOut,  // the vote about him removes him
};
// How the host's queues go once the Drifters' player is removed. His leave follows what he sent
// through the network queue, so it is never applied before his end of turn.
enum class TLeaverOrder : std::uint8_t {
  lrEndOfTurnFirst,  // the end of turn is applied and the next start queued, then the leave
  lrAsReleased,      // the removal lets both queues go at once, as the program does
};
struct TLeaverRoad {
  TLeaverOut Out;
  TLeaverOrder Order;
};

// The Ashen are the host's player's, the Wardens' and the Drifters' players are on other
// machines. In the Wardens' turn the Drifters' player's link breaks and the game waits for him.
// Meanwhile the Wardens' player ends his turn (it waits at the host) and is out of the game, and
// then the Drifters' player is removed: the queues go. His own end of turn is applied before his
// leave, which ends nothing; his turn ends once, the computer plays the Drifters' next, the round
// ends once, and the second day opens with the host's player's turn; every identifier is in the
// history once and in order, and nothing is out of step.
class HostLeaverEndsTest : public HostTurnsTest, public testing::WithParamInterface<TLeaverRoad> {};

TEST_P(HostLeaverEndsTest, ALeaversOwnEndOfTurnAndHisLeaveEndHisTurnOnceInEitherOrder) {
  const TLeaverRoad road = GetParam();
  ASSERT_NO_FATAL_FAILURE(BeginWith(kAshen, FWardens, "Wardens", kWardens, FDrifters, "Drifters", kDrifters));
  ASSERT_EQ(Current(), kAshen);
  Host().QueueTask([this] { EndTurn(Host()); });
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kWardens; }));
  NetSettle();
  const std::int32_t before = History().GetCount();
  const std::int64_t id = Host().EventIdGenerator() + 1;
  const std::vector<std::uint8_t> endOfTurn = EventPayload<TFractionEndRoundEventBase>(kWardens, Host().RandomSeed(), id, Day());
  ASSERT_NO_FATAL_FAILURE(LoseDrifters());
  // The host's own events wait until his end of turn has been applied.
  const auto holdSecond = [&](bool AHeld) {
    if (road.Order == TLeaverOrder::lrEndOfTurnFirst) Host().EventQueue().SetPaused(AHeld);
  };
  holdSecond(true);
  FWardens.Send(LOBBY_GameEvent, endOfTurn);
  ASSERT_TRUE(NetPumpUntil([this] { return Host().NetworkQueue().Count() == 1; })) << "the end of turn waits at the host";
  if (road.Out == TLeaverOut::loLeaves) {
    FWardens.Send(LOBBY_Leave);
    ASSERT_TRUE(NetPumpUntil([this] { return Host().GetClientState(1) == TClientState::psOffline; }));
  } else {
    Host().DoKickPlayer(1, false);
  }
  Host().DoKickPlayer(2, false);
  if (road.Order == TLeaverOrder::lrEndOfTurnFirst) {
    ASSERT_TRUE(NetPumpUntil([this] {
      return UnderReadLock([this] { return CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(),
                                                      Game().GetFractionData(kWardens)); }) == 1;
    })) << "the end of turn was applied";
  }
  holdSecond(false);
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2 && Current() == kAshen; }))
      << "no second day began; raised: " << testing::PrintToString(FRaised);
  NetSettle();

  EXPECT_EQ(Day(), 2);
  EXPECT_EQ(Current(), kAshen) << "the host's player has the second day's first turn";
  for (const std::int32_t fraction : {kWardens, kDrifters, kAshen}) {
    const TFractionData* data = Game().GetFractionData(fraction);
    EXPECT_EQ(CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), data), 1) << "fraction " << fraction;
    EXPECT_EQ(CountOnDay(History(), 1, TFractionStartDayBase::ClassType(), data), 1) << "fraction " << fraction;
  }
  EXPECT_EQ(CountOnDay(History(), 1, TEndRoundEventBase::ClassType(), nullptr), 1) << "the round ended once";
  EXPECT_EQ(CountOnDay(History(), 1, TPlayerDisconnectEvent::ClassType(), nullptr), 2);
  for (std::int32_t i = before; i < History().GetCount(); ++i)
    if (const auto* start = dynamic_cast<const TFractionStartDayBase*>(History().GetEvent(i));
        start && start->EventStep() == 1 && start->Fraction() == Game().GetFractionData(kDrifters)) {
      EXPECT_TRUE(start->ComputerPlays()) << "the removed player's turn is the computer's";
    }
  const std::vector<std::int64_t> ids = EventIds(History(), before);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), id) << "his own end of turn came first, under his machine's identifier";
  ExpectOneAfterAnother(ids);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u) << "no event was out of step";
  EXPECT_TRUE(Host().ClientStateInfo(1).FLeft.load());
  EXPECT_TRUE(Host().ClientStateInfo(2).FLeft.load());
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Roads, HostLeaverEndsTest,
    testing::Values(TLeaverRoad{TLeaverOut::loLeaves, TLeaverOrder::lrEndOfTurnFirst},
                    TLeaverRoad{TLeaverOut::loLeaves, TLeaverOrder::lrAsReleased},
                    TLeaverRoad{TLeaverOut::loVotedOut, TLeaverOrder::lrEndOfTurnFirst},
                    TLeaverRoad{TLeaverOut::loVotedOut, TLeaverOrder::lrAsReleased}),
    [](const testing::TestParamInfo<TLeaverRoad>& AInfo) {
      const char* out = AInfo.param.Out == TLeaverOut::loLeaves ? "Leaves" : "VotedOut";
      const char* order = AInfo.param.Order == TLeaverOrder::lrEndOfTurnFirst ? "EndOfTurnFirst" : "AsReleased";
      return std::string(out) + order;
    });

// How the host holds what two leavers sent on a day.
enum class TLeaversHeld : std::uint8_t {
  lhNetworkQueue,   // the test holds the network queue; nobody is awaited
  lhAwaitedPlayer,  // both queues wait for the Ashen player, whose link broke, and his removal
                    // lets both go at once, as the program does
};
// Which of the two meets the other first at the host once the queues go: the Wardens' leave,
// decided on the event thread, or the Drifters' end of turn, numbered on his machine.
enum class TLeaversOrder : std::uint8_t {
  loLeaveDecidedFirst,
  loEndAppliedFirst,
};
struct TTwoLeaversRoad {
  TLeaversHeld Held;
  TLeaversOrder Order;
};

// The Mutants are the host's player's; the Wardens', the Drifters' and the Ashen players are on
// other machines, the Ashen the day's last. The Wardens' player ends his turn, which is applied, and the Drifters' turn
// opens. Then, while the host holds its network queue, the Wardens' player leaves, and the
// Drifters' player ends his turn and leaves too. His end of turn carries the identifier his
// machine gave it, the next one of the host's count. The Wardens' leave is decided behind the
// network queue, while the Drifters' turn is still open though his link is gone: it waits for
// his end of turn, whichever of the two the host meets first, and never takes its identifier.
// Every identifier is in the host's history once and in order, the Drifters' end is applied
// once under his identifier, each leave once, the round ends once, and nothing is out of step.
class HostTwoLeaversTest : public HostTurnsTest, public testing::WithParamInterface<TTwoLeaversRoad> {};

TEST_P(HostTwoLeaversTest, ALeaveDecidedBehindAnotherLeaversEndOfTurnNeverTakesItsIdentifier) {
  const TTwoLeaversRoad road = GetParam();
  const bool awaited = road.Held == TLeaversHeld::lhAwaitedPlayer;
  TFakePeer ashen;
  MakeHost();
  ASSERT_TRUE(Join(FWardens, "Wardens"));
  ASSERT_TRUE(Join(FDrifters, "Drifters"));
  ASSERT_TRUE(Join(ashen, "Ashen"));
  ASSERT_TRUE(Host().TrySetPlayerFraction(0, kMutants));
  ASSERT_TRUE(Host().TrySetPlayerFraction(1, kWardens));
  ASSERT_TRUE(Host().TrySetPlayerFraction(2, kDrifters));
  ASSERT_TRUE(Host().TrySetPlayerFraction(3, kAshen));
  ASSERT_NO_FATAL_FAILURE(BeginHostGame());
  ASSERT_EQ(Current(), kMutants);
  Host().QueueTask([this] { EndTurn(Host()); });
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kWardens; }));
  NetSettle();
  WardensEndTurn();
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  NetSettle();
  const std::int32_t before = History().GetCount();
  const std::int64_t id = Host().EventIdGenerator() + 1;
  const std::vector<std::uint8_t> endOfTurn = EventPayload<TFractionEndRoundEventBase>(kDrifters, Host().RandomSeed(), id, Day());

  if (awaited) {
    ashen.Close();
    ASSERT_TRUE(NetPumpUntil([this] {
      return Host().GetClientState(3) == TClientState::psReconecting && Host().NetworkQueue().Held(THold::hAwaitedPlayer) &&
             Host().EventQueue().Held(THold::hAwaitedPlayer);
    })) << "the host does not await the Ashen player";
  } else {
    Host().NetworkQueue().SetPaused(true);
  }
  FWardens.Send(LOBBY_Leave);
  ASSERT_TRUE(NetPumpUntil([this] { return Host().GetClientState(1) == TClientState::psOffline; }));
  if (road.Order == TLeaversOrder::loLeaveDecidedFirst) {
    // Right behind the Wardens' leave, the network thread waits until the event thread has
    // decided it: the Drifters' end of turn comes through only then.
    Host().NetworkQueue().AddCall([this] {
      auto decided = std::make_shared<std::promise<void>>();
      Host().EventQueue().AddCall([decided] { decided->set_value(); });
      decided->get_future().wait_for(std::chrono::milliseconds(kTestWaitMs));
    });
  } else {
    Host().EventQueue().SetPaused(true);
  }
  FDrifters.Send(LOBBY_GameEvent, endOfTurn);
  FDrifters.Send(LOBBY_Leave);
  ASSERT_TRUE(NetPumpUntil([this] { return Host().GetClientState(2) == TClientState::psOffline; }));
  const std::size_t queued = road.Order == TLeaversOrder::loLeaveDecidedFirst ? 4 : 3;
  ASSERT_TRUE(NetPumpUntil([&] { return Host().NetworkQueue().Count() == queued; }))
      << "both leaves and the end of turn wait at the host";

  if (awaited)
    Host().DoKickPlayer(3, false);
  else
    Host().NetworkQueue().SetPaused(false);
  if (road.Order == TLeaversOrder::loEndAppliedFirst) {
    ASSERT_TRUE(NetPumpUntil([this] {
      return UnderReadLock([this] { return CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(),
                                                      Game().GetFractionData(kDrifters)); }) == 1;
    })) << "the end of turn was applied";
    Host().EventQueue().SetPaused(false);
  }
  if (!awaited) {
    // The Ashen player still plays the day's last turn.
    ASSERT_TRUE(NetPumpUntil([this] { return Current() == kAshen; }));
    NetSettle();
    ashen.Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(kAshen, Host().RandomSeed(),
                                                                        Host().EventIdGenerator() + 1, Day()));
  }
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2 && Current() == kMutants; }))
      << "no second day began; raised: " << testing::PrintToString(FRaised);
  NetSettle();

  const std::vector<std::int64_t> ids = EventIds(History(), before);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), id) << "the Drifters' end of turn kept the identifier his machine gave it";
  ExpectOneAfterAnother(ids);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u) << "no event was out of step";
  for (const std::int32_t fraction : {kWardens, kDrifters, kAshen, kMutants})
    EXPECT_EQ(CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), Game().GetFractionData(fraction)), 1)
        << "fraction " << fraction;
  EXPECT_EQ(CountOnDay(History(), 1, TEndRoundEventBase::ClassType(), nullptr), 1) << "the round ended once";
  EXPECT_EQ(CountOnDay(History(), 1, TPlayerDisconnectEvent::ClassType(), nullptr), awaited ? 3 : 2);
  EXPECT_TRUE(Host().ClientStateInfo(1).FLeft.load());
  EXPECT_TRUE(Host().ClientStateInfo(2).FLeft.load());
  if (!awaited) {
    // What the Ashen machine applies: what it was sent, around its own end of turn.
    std::vector<std::int64_t> others = ids;
    std::erase_if(others, [this](std::int64_t AId) {
      for (std::int32_t i = 0; i < History().GetCount(); ++i)
        if (const auto* action = dynamic_cast<const TOnePlayerEvent*>(History().GetEvent(i));
            action && action->Id() == AId && action->EventCreator() == Game().GetFractionData(kAshen))
          return true;
      return false;
    });
    EXPECT_EQ(IdsSent(ashen, id - 1), others);
  }
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Roads, HostTwoLeaversTest,
    testing::Values(TTwoLeaversRoad{TLeaversHeld::lhNetworkQueue, TLeaversOrder::loLeaveDecidedFirst},
                    TTwoLeaversRoad{TLeaversHeld::lhNetworkQueue, TLeaversOrder::loEndAppliedFirst},
                    TTwoLeaversRoad{TLeaversHeld::lhAwaitedPlayer, TLeaversOrder::loLeaveDecidedFirst},
                    TTwoLeaversRoad{TLeaversHeld::lhAwaitedPlayer, TLeaversOrder::loEndAppliedFirst}),
    [](const testing::TestParamInfo<TTwoLeaversRoad>& AInfo) {
      const char* held = AInfo.param.Held == TLeaversHeld::lhNetworkQueue ? "NetworkQueueHeld" : "AwaitedPlayer";
      const char* order = AInfo.param.Order == TLeaversOrder::loLeaveDecidedFirst ? "LeaveDecidedFirst" : "EndAppliedFirst";
      return std::string(held) + order;
    });

// The host's own player (Wardens) has the turn when the Ashen player's link breaks. The end of
// his turn, made as the host's players end theirs, waits with the game for the lost player;
// once the host removes him it applies in order, and the game goes on: the Drifters' player
// plays his turn, the computer the left Ashen's, and the second day begins. Every identifier is
// in the host's history once, in order, and the Drifters' machine was sent that history but its
// own event.
TEST_F(HostTurnsTest, TheHostsOwnActionsMadeWhileAPlayerIsLostApplyInOrderOnceHeIsRemoved) {
  TFakePeer ashen;
  ASSERT_NO_FATAL_FAILURE(BeginWith(kWardens, FDrifters, "Drifters", kDrifters, ashen, "Ashen", kAshen));
  ASSERT_EQ(Current(), kWardens);
  const std::int32_t before = History().GetCount();
  const std::int64_t last = Host().EventIdGenerator();
  ashen.Close();
  ASSERT_TRUE(NetPumpUntil([this] { return Host().GetClientState(2) == TClientState::psReconecting; }));
  // As the world screen's step button does; the game waits for the lost player meanwhile.
  Host().QueueTask([this] { EndTurn(Host()); });
  ASSERT_TRUE(NetPumpUntil([this] { return Host().EventQueue().Paused() && Host().EventQueue().Count() == 1; }))
      << "the host's end of turn waits";
  EXPECT_EQ(Current(), kWardens);
  Host().DoKickPlayer(2, false);
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  NetSettle();
  FDrifters.Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(kDrifters, Host().RandomSeed(),
                                                                          Host().EventIdGenerator() + 1, Day()));
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2 && Current() == kWardens; }))
      << "no second day began; raised: " << testing::PrintToString(FRaised);
  NetSettle();
  const std::vector<std::int64_t> ids = EventIds(History(), before);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), last + 1);
  ExpectOneAfterAnother(ids);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u);
  std::vector<std::int64_t> others = ids;
  std::erase_if(others, [this](std::int64_t AId) {
    for (std::int32_t i = 0; i < History().GetCount(); ++i)
      if (const auto* action = dynamic_cast<const TOnePlayerEvent*>(History().GetEvent(i));
          action && action->Id() == AId && action->EventCreator() == Game().GetFractionData(kDrifters))
        return true;
    return false;
  });
  EXPECT_EQ(IdsSent(FDrifters, last), others);
  EXPECT_EQ(CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), Game().GetFractionData(kWardens)), 1);
  EXPECT_TRUE(Host().ClientStateInfo(2).FLeft.load());
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// What the Wardens' player sent in his turn before his goodbye, on the same connection: an
// action, his end of turn, or both. Held: the host's network queue still holds them when it
// reads the goodbye (as while another player is awaited); otherwise they were applied before.
struct TLeaverSent {
  const char* Name;
  bool Action;
  bool EndOfTurn;
  bool Held;
};
void PrintTo(const TLeaverSent& ARow, std::ostream* AOut) { *AOut << ARow.Name; }
class HostLeaverSentTest : public HostTurnsTest, public testing::WithParamInterface<TLeaverSent> {};

// Each thing he sent before his goodbye is applied before his leave, in his order and under the
// identifier his machine gave it; his turn ends once, by his own end or by his leave, and
// nothing is out of step.
TEST_P(HostLeaverSentTest, WhatALeaverSentBeforeHisGoodbyeIsAppliedBeforeHisLeaveInHisOrder) {
  const TLeaverSent& row = GetParam();
  BeginWithTwoPeers();
  const std::int32_t seed = Host().RandomSeed();
  const std::int64_t id = Host().EventIdGenerator() + 1;
  const std::int32_t before = History().GetCount();
  if (row.Held) Host().NetworkQueue().SetPaused(true);
  std::int64_t next = id;
  const std::int64_t actionId = row.Action ? next++ : -1;
  const std::int64_t endId = row.EndOfTurn ? next++ : -1;
  if (row.Action) FWardens.Send(LOBBY_GameEvent, EventPayload<TTestAction>(kWardens, seed, actionId, Day()));
  if (row.EndOfTurn) FWardens.Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(kWardens, seed, endId, Day()));
  const std::int32_t sent = static_cast<std::int32_t>(next - id);
  if (row.Held)
    ASSERT_TRUE(NetPumpUntil([&] { return Host().NetworkQueue().Count() == static_cast<std::size_t>(sent); }));
  else
    ASSERT_TRUE(NetPumpUntil([&] { return Host().EventIdGenerator() >= next - 1; })) << "what he sent was applied";
  FWardens.Send(LOBBY_Leave);
  ASSERT_TRUE(NetPumpUntil([this] { return Host().GetClientState(1) == TClientState::psOffline; })) << "he is out";
  // Whatever the event thread was handed so far has run: a leave made there at once included.
  AwaitEventCalls();
  if (row.Held) Host().NetworkQueue().SetPaused(false);
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  NetSettle();
  // A leave that waits for the Drifters' end of turn comes with it.
  FDrifters.Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(kDrifters, Host().RandomSeed(),
                                                                          Host().EventIdGenerator() + 1, Day()));
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2; })) << "no second day began";
  NetSettle();

  const std::vector<std::int64_t> ids = EventIds(History(), before);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), id) << "his first event kept the identifier his machine gave it";
  ExpectOneAfterAnother(ids);
  const TFractionData* wardens = Game().GetFractionData(kWardens);
  std::vector<std::string> his;  // his own events in the history's order, before his leave
  bool left = false;
  for (std::int32_t i = before; i < History().GetCount(); ++i) {
    const TBaseEvent* event = History().GetEvent(i);
    if (dynamic_cast<const TPlayerDisconnectEvent*>(event)) left = true;
    const auto* action = dynamic_cast<const TOnePlayerEvent*>(event);
    if (!left && action && action->EventCreator() == wardens && (action->Id() == actionId || action->Id() == endId))
      his.push_back(dynamic_cast<const TTestAction*>(event) ? "action" : "end");
  }
  std::vector<std::string> expected;
  if (row.Action) expected.push_back("action");
  if (row.EndOfTurn) expected.push_back("end");
  EXPECT_EQ(his, expected);
  EXPECT_TRUE(left);
  EXPECT_EQ(CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), wardens), 1) << "his turn ended once";
  EXPECT_EQ(CountOnDay(History(), 1, TPlayerDisconnectEvent::ClassType(), nullptr), 1);
  EXPECT_TRUE(Host().ClientStateInfo(1).FLeft.load());
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u) << "no event was out of step";
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, HostLeaverSentTest,
                         testing::Values(TLeaverSent{"ActionHeld", true, false, true},
                                         TLeaverSent{"EndOfTurnHeld", false, true, true},
                                         TLeaverSent{"ActionAndEndOfTurnHeld", true, true, true},
                                         TLeaverSent{"ActionApplied", true, false, false},
                                         TLeaverSent{"ActionAndEndOfTurnApplied", true, true, false}),
                         [](const testing::TestParamInfo<TLeaverSent>& AInfo) { return std::string(AInfo.param.Name); });

// The Wardens' player leaves in his turn by two ways at once. A slot leaves once: his turn
// ends once and the Drifters' player gets the next, once. Only what took the slot out makes a
// leave; a leave applied twice is kept twice, the second changing nothing.
struct TTwiceOut {
  const char* Name;
  std::function<void(TLobbyIPHost&)> Out;
  std::int32_t Leaves;  // the leaves the first day keeps
};
class HostLeaveOnceTest : public HostTurnsTest, public testing::WithParamInterface<TTwiceOut> {};

TEST_P(HostLeaveOnceTest, APlayerOutTwiceLeavesOnceAndHisTurnEndsOnce) {
  BeginWithTwoPeers();
  GetParam().Out(Host());
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  NetSettle();
  EXPECT_TRUE(Host().ClientStateInfo(1).FLeft.load());
  EXPECT_EQ(CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), Game().GetFractionData(kWardens)), 1);
  EXPECT_EQ(CountOnDay(History(), 1, TFractionStartDayBase::ClassType(), Game().GetFractionData(kDrifters)), 1);
  EXPECT_EQ(Current(), kDrifters);
  // A second leave made would wait for the Drifters' end of turn.
  FDrifters.Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(kDrifters, Host().RandomSeed(),
                                                                          Host().EventIdGenerator() + 1, Day()));
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2; })) << "no second day began";
  NetSettle();
  EXPECT_EQ(CountOnDay(History(), 1, TPlayerDisconnectEvent::ClassType(), nullptr), GetParam().Leaves);
  EXPECT_EQ(CountOnDay(History(), 1, TEndRoundEventBase::ClassType(), nullptr), 1);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HostLeaveOnceTest,
    testing::Values(
        // He leaves by himself as the vote about him decides.
        TTwiceOut{"MadeTwice",
                  [](TLobbyIPHost& AHost) {
                    AHost.DoKickPlayer(1, true);
                    AHost.DoKickPlayer(1, false);
                  },
                  1},
        // Two leaves of his slot reach the event thread before the first one's end of turn.
        TTwiceOut{"AppliedTwice",
                  [](TLobbyIPHost& AHost) {
                    AHost.EventQueue().SetPaused(true);
                    for (int i = 0; i < 2; ++i) {
                      auto event = std::make_unique<TPlayerDisconnectEvent>();
                      event->Create();
                      event->SetFractionIndex(kWardens);
                      AHost.EventQueue().Add(std::move(event), nullptr);
                    }
                    AHost.EventQueue().SetPaused(false);
                  },
                  2}),
    [](const testing::TestParamInfo<TTwiceOut>& AInfo) { return std::string(AInfo.param.Name); });

// The Drifters' player leaves; his fraction lives on, the computer's. For the game's end his
// slot is the computer's too: once those who stayed are beaten, they lose, rather than watch
// his fraction to the last day.
TEST_F(HostTurnsTest, ASlotWhosePlayerLeftCountsAsTheComputersForTheGamesEnd) {
  ASSERT_NO_FATAL_FAILURE(BeginWith(kAshen, FWardens, "Wardens", kWardens, FDrifters, "Drifters", kDrifters));
  FDrifters.Send(LOBBY_Leave);
  ASSERT_TRUE(NetPumpUntil([this] { return Host().ClientStateInfo(2).FLeft.load(); }));
  NetSettle();
  TZoneData* kept = nullptr;
  {
    TLobbyWriteLock lock(Host(), "HostTurnsTest");
    TFractionData* drifters = Game().GetFractionData(kDrifters);
    for (std::int32_t i = 1; i <= Game().ZonesCount(); ++i) Game().GetZoneData(i)->SetOwner(drifters);
    kept = Game().GetZoneData(1);
  }
  const struct {
    const char* Name;
    std::int32_t KeptBy;  // the owner of one zone
    std::optional<TGameEndStatus> End;
  } rows[] = {
      {"a player who stayed holds a zone", kWardens, std::nullopt},
      {"every player who stayed is beaten", kDrifters, TGameEndStatus::gesLose},
  };
  for (const auto& row : rows) {
    std::unique_ptr<TGameEndEventBase> end;
    {
      TLobbyWriteLock lock(Host(), "HostTurnsTest");
      kept->SetOwner(Game().GetFractionData(row.KeptBy));
      end = Host().CalculateGameEnd();
    }
    EXPECT_EQ(end ? std::optional(end->Status()) : std::nullopt, row.End) << row.Name;
    if (end) {
      EXPECT_EQ(end->TypeEnd(), TGameEndReason::gerStandart) << row.Name;
    }
  }
}

// A save made after a player left in his own turn, before his fraction's next start, lists
// the slot no more: loaded, the game would wait for him.
TEST_F(HostTurnsTest, ASaveAfterAPlayerLeftInHisOwnTurnLeavesHisSlotOut) {
  BeginWithTwoPeers();
  WardensEndTurn();
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  FDrifters.Send(LOBBY_Leave);
  // His turn ends; the computer's Ashen plays, and day 2 waits in the Wardens' turn.
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2 && Current() == kWardens; }));
  NetSettle();
  EXPECT_EQ(SavedPlayers(), Format("PlayersCount = 2\rPlayerGroup-1 = -2\rPlayerGroup-2 = %d\r", kWardens));
}

// The Drifters' player's link breaks in the Wardens' turn and the host removes him: his leave
// waits for the Wardens' end of turn. A save made meanwhile, as one made after the leave, lists
// his slot no more: loaded, the game would wait for a player who was removed.
TEST_F(HostTurnsTest, ASaveWhileARemovalWaitsForTheTurnsEndLeavesTheRemovedSlotOut) {
  BeginWithTwoPeers();
  const std::string stayed = Format("PlayersCount = 2\rPlayerGroup-1 = -2\rPlayerGroup-2 = %d\r", kWardens);
  ASSERT_NO_FATAL_FAILURE(LoseDrifters());
  Host().DoKickPlayer(2, false);
  ASSERT_NO_FATAL_FAILURE(AwaitEventCalls());
  ASSERT_FALSE(Host().ClientStateInfo(2).FLeft.load()) << "the leave waits for the Wardens' end of turn";
  EXPECT_EQ(SavedPlayers(), stayed) << "while the removal waits";
  WardensEndTurn();
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2 && Current() == kWardens; }));
  NetSettle();
  EXPECT_TRUE(Host().ClientStateInfo(2).FLeft.load());
  EXPECT_EQ(SavedPlayers(), stayed) << "once the leave is applied";
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// When a removal is decided around the end of the day's last person's turn.
enum class TRemovalTime : std::uint8_t {
  rtInHisTurn,     // while his turn is open: the leave waits for its end
  rtAfterHisTurn,  // his end of turn applied, the end of the round not yet: nothing to wait for
  rtLateThrough,   // the same, and the leave, behind the network queue, comes through only after
                   // the end of the round has been applied
};

// The Ashen are the host's player's; the Wardens' and the Drifters' players are on other
// machines, the Drifters' the day's last person. The Wardens' player is voted out around the
// Drifters' end of turn. Either way his leave is applied on the first day, before the night:
// it waits only while a person's turn is open, and the host's own turn of the second day opens
// with his slot the computer's (the autosave of that turn, and that day's end of the game,
// count him out).
class HostRemovalTimeTest : public HostTurnsTest, public testing::WithParamInterface<TRemovalTime> {};

TEST_P(HostRemovalTimeTest, ARemovalWaitsOnlyWhileAPersonsTurnIsOpen) {
  ASSERT_NO_FATAL_FAILURE(BeginWith(kAshen, FWardens, "Wardens", kWardens, FDrifters, "Drifters", kDrifters));
  Host().QueueTask([this] { EndTurn(Host()); });
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kWardens; }));
  WardensEndTurn();
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  NetSettle();
  const std::int32_t before = History().GetCount();
  const std::vector<std::uint8_t> endOfTurn =
      EventPayload<TFractionEndRoundEventBase>(kDrifters, Host().RandomSeed(), Host().EventIdGenerator() + 1, Day());
  if (GetParam() == TRemovalTime::rtInHisTurn) {
    Host().NetworkQueue().SetPaused(true);
    FDrifters.Send(LOBBY_GameEvent, endOfTurn);
    ASSERT_TRUE(NetPumpUntil([this] { return Host().NetworkQueue().Count() == 1; }));
    Host().DoKickPlayer(1, false);
    ASSERT_NO_FATAL_FAILURE(AwaitEventCalls());
    EXPECT_FALSE(Host().ClientStateInfo(1).FLeft.load()) << "the leave waits for the Drifters' end of turn";
    Host().NetworkQueue().SetPaused(false);
  } else {
    Host().EventQueue().SetPaused(true);
    FDrifters.Send(LOBBY_GameEvent, endOfTurn);
    ASSERT_TRUE(NetPumpUntil([this] {
      return UnderReadLock([this] { return CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(),
                                                      Game().GetFractionData(kDrifters)); }) == 1;
    })) << "the end of turn was applied";
    const bool late = GetParam() == TRemovalTime::rtLateThrough;
    if (late) Host().NetworkQueue().SetPaused(true);
    Host().DoKickPlayer(1, false);
    Host().EventQueue().SetPaused(false);
    if (late) {
      // The night's steps wait for the leave on its way; without that wait they go on to the
      // next day before it comes through.
      ASSERT_TRUE(NetPumpUntil([this] { return Host().AwaitsLeavesOnTheWay() || Day() == 2; }));
      Host().NetworkQueue().SetPaused(false);
    }
  }
  ASSERT_TRUE(NetPumpUntil([this] { return Day() == 2 && Current() == kAshen; }))
      << "no second day began; raised: " << testing::PrintToString(FRaised);
  NetSettle();
  EXPECT_TRUE(Host().ClientStateInfo(1).FLeft.load()) << "the leave did not wait past the night";
  EXPECT_EQ(CountOnDay(History(), 1, TPlayerDisconnectEvent::ClassType(), nullptr), 1);
  EXPECT_EQ(CountOnDay(History(), 1, TEndRoundEventBase::ClassType(), nullptr), 1);
  const std::vector<std::int64_t> ids = EventIds(History(), before);
  ExpectOneAfterAnother(ids);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u);
  EXPECT_EQ(SavedPlayers(), Format("PlayersCount = 2\rPlayerGroup-1 = %d\rPlayerGroup-2 = %d\r", kAshen, kDrifters));
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothTimes, HostRemovalTimeTest,
                         testing::Values(TRemovalTime::rtInHisTurn, TRemovalTime::rtAfterHisTurn,
                                         TRemovalTime::rtLateThrough),
                         [](const testing::TestParamInfo<TRemovalTime>& AInfo) {
                           return AInfo.param == TRemovalTime::rtInHisTurn      ? std::string("InHisTurn")
                                  : AInfo.param == TRemovalTime::rtAfterHisTurn ? std::string("AfterHisTurn")
                                                                                : std::string("LateThrough");
                         });

// What reaches the host from the Wardens' player after his end of turn.
enum class TAfterEnd : std::uint8_t {
  aeSameEnd,  // his end of turn again, as it came
  aeNextEnd,  // his end of turn again, numbered as the next event
  aeAction,   // an action of his
};
struct TRepeatRoad {
  TAfterEnd After;
  bool StartHeld;  // it comes while the next start still waits (his fraction the current one)
};

// The Wardens' player ends his turn, and then something more of his reaches the host: a client
// that sends again, a modified one, or anything on the path. It comes either while the host
// still holds the Drifters' start (the Wardens' fraction stays the current one until then) or
// after it. His turn is over: the host applies and relays his end once, drops what follows it,
// and the Drifters' turn starts once; every identifier is in the history once and in order.
class HostRepeatAfterEndTest : public HostTurnsTest, public testing::WithParamInterface<TRepeatRoad> {};

TEST_P(HostRepeatAfterEndTest, NothingOfAFractionWhoseTurnEndedIsAppliedOrRelayed) {
  const TRepeatRoad road = GetParam();
  BeginWithTwoPeers();
  const std::int32_t before = History().GetCount();
  const std::int32_t seed = Host().RandomSeed();
  const std::int64_t id = Host().EventIdGenerator() + 1;
  const std::int32_t day = Day();
  const std::vector<std::uint8_t> endOfTurn = EventPayload<TFractionEndRoundEventBase>(kWardens, seed, id, day);
  if (road.StartHeld) Host().EventQueue().SetPaused(true);
  FWardens.Send(LOBBY_GameEvent, endOfTurn);
  ASSERT_TRUE(NetPumpUntil([this] {
    return UnderReadLock([this] {
      return CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), Game().GetFractionData(kWardens));
    }) == 1;
  })) << "the end of turn was applied";
  if (road.StartHeld)
    ASSERT_EQ(Current(), kWardens) << "the next start waits";
  else
    ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; })) << "the next turn began";
  const std::int32_t nowSeed = Host().RandomSeed();
  switch (road.After) {
    case TAfterEnd::aeSameEnd: FWardens.Send(LOBBY_GameEvent, endOfTurn); break;
    case TAfterEnd::aeNextEnd:
      FWardens.Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(kWardens, nowSeed, id + 1, day));
      break;
    case TAfterEnd::aeAction: FWardens.Send(LOBBY_GameEvent, EventPayload<TTestAction>(kWardens, nowSeed, id + 1, day)); break;
  }
  // Dropped at the gate, or taken and applied.
  const std::int32_t ended = History().GetCount();
  ASSERT_TRUE(NetPumpUntil([&] { return LogCount("out of turn are dropped") == 1 || History().GetCount() > ended; }));
  if (road.StartHeld) Host().EventQueue().SetPaused(false);
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  NetSettle();

  const TFractionData* wardens = Game().GetFractionData(kWardens);
  EXPECT_EQ(CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), wardens), 1) << "his turn ended once";
  EXPECT_EQ(CountOnDay(History(), 1, TTestAction::ClassType(), nullptr), 0) << "no action after his end";
  EXPECT_EQ(CountOnDay(History(), 1, TFractionStartDayBase::ClassType(), Game().GetFractionData(kDrifters)), 1)
      << "the next turn started once";
  const std::vector<std::int64_t> ids = EventIds(History(), before);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), id);
  ExpectOneAfterAnother(ids);
  // The other player got his end once, and then what the host made.
  EXPECT_EQ(IdsSent(FDrifters, id - 1), ids);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u) << "no event was out of step";
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Roads, HostRepeatAfterEndTest,
                         testing::Values(TRepeatRoad{TAfterEnd::aeSameEnd, true}, TRepeatRoad{TAfterEnd::aeNextEnd, true},
                                         TRepeatRoad{TAfterEnd::aeAction, true}, TRepeatRoad{TAfterEnd::aeSameEnd, false},
                                         TRepeatRoad{TAfterEnd::aeNextEnd, false}, TRepeatRoad{TAfterEnd::aeAction, false}),
                         [](const testing::TestParamInfo<TRepeatRoad>& AInfo) {
                           const char* after = AInfo.param.After == TAfterEnd::aeSameEnd   ? "SameEnd"
                                               : AInfo.param.After == TAfterEnd::aeNextEnd ? "NextEnd"
                                                                                           : "Action";
                           return std::string(after) + (AInfo.param.StartHeld ? "WhileTheStartWaits" : "AfterTheStart");
                         });

// The host's end of turn that, once armed, keeps the event thread after it, ahead of the next
// start it queues, until Go: a link broken meanwhile holds that start.
class THeldStartEnd : public TFractionEndRoundEventIPHost {
  TV_EVENT_CLASS(THeldStartEnd, TFractionEndRoundEventIPHost)
public:
  void DoProcess() override {
    if (Armed.exchange(false))
      RunningLobby().EventQueue().AddCall([] {
        Waiting = true;
        Go.WaitFor(kTestWaitMs);
      });
    TFractionEndRoundEventIPHost::DoProcess();
  }
  static inline std::atomic<bool> Armed{false}, Waiting{false};
  static inline TEvent Go{true, false};
};

// Who plays a turn of the loaded game.
enum class TPlayedBy : std::uint8_t { pbPerson, pbComputer };
struct TLoadedTurn {
  std::int32_t Day;
  std::int32_t Fraction;
  TPlayedBy By;
};
// A network game of the host's slot and two peers (Wardens, Drifters) that the host saves in
// the turn of Saved while it awaits the other peer's player, whose link broke.
struct THeldSaveRow {
  const char* Name;
  std::int32_t HostsFraction;  // -2: the host's player watches
  std::int32_t Saved;          // the fraction whose turn is the saved one
  bool Ended;                  // its end applied and the next start held for the lost player; else open
  std::vector<TLoadedTurn> Loaded;  // the loaded game's turns up to the second day's first person's
};
void PrintTo(const THeldSaveRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

// The host loads the save and both players join again. The game plays on: the turn after the
// saved one starts, whoever plays it (a saved turn still open goes on instead, started once),
// the turns that follow come in order up to the second day, the saved fraction's turn and the
// round end once, the host's player is given each turn of his once and no other, and every
// identifier is in the host's history once and in order, each peer sent every one of them but
// its own.
class HostHeldSaveTest : public HostTurnsTest, public testing::WithParamInterface<THeldSaveRow> {
protected:
  TFakePeer* PeerOf(std::int32_t AFraction, TFakePeer& AWardens, TFakePeer& ADrifters) {
    return AFraction == kWardens ? &AWardens : AFraction == kDrifters ? &ADrifters : nullptr;
  }
  bool TurnOpenHere(std::int32_t AFraction) {
    return UnderReadLock([AFraction] { return TurnIsOpen(AFraction); });
  }
  // Ends AFraction's open turn as its player's machine does: a peer's by its frame, numbered as
  // the host's next event, the host's own (APeer null) by the end of turn's step.
  void EndTurnOf(std::int32_t AFraction, TFakePeer* APeer) {
    if (!APeer) {
      Host().QueueTask([this] { EndTurn(Host()); });
      return;
    }
    APeer->Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(AFraction, Host().RandomSeed(),
                                                                         Host().EventIdGenerator() + 1, Day()));
  }
};

TEST_P(HostHeldSaveTest, ASaveMadeWhileTheNextStartIsHeldLoadsAndPlaysOn) {
  const THeldSaveRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(BeginWith(row.HostsFraction, FWardens, "Wardens", kWardens, FDrifters, "Drifters", kDrifters));
  for (const std::int32_t fraction : {row.HostsFraction, kWardens, kDrifters}) {
    if (fraction == row.Saved) break;
    if (fraction < 0) continue;
    ASSERT_TRUE(NetPumpUntil([&] { return TurnOpenHere(fraction); })) << "fraction " << fraction;
    NetSettle();
    EndTurnOf(fraction, PeerOf(fraction, FWardens, FDrifters));
  }
  ASSERT_TRUE(NetPumpUntil([&] { return TurnOpenHere(row.Saved); }));
  NetSettle();
  // The next start waits until the other player's link has broken: then for him. A peer's end
  // is applied on the network event thread, the host's own on the event thread.
  const bool hosts = row.Saved == row.HostsFraction;
  if (row.Ended) {
    if (hosts) {
      GetEventFactory().OverrideEvent<TFractionEndRoundEventBase, THeldStartEnd>();
      THeldStartEnd::Armed = true;
      THeldStartEnd::Waiting = false;
      THeldStartEnd::Go.ResetEvent();
    } else {
      Host().EventQueue().SetPaused(true);
    }
    EndTurnOf(row.Saved, PeerOf(row.Saved, FWardens, FDrifters));
    ASSERT_TRUE(NetPumpUntil([&] {
      return UnderReadLock([&] {
        return CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), Game().GetFractionData(row.Saved));
      }) == 1 && (!hosts || THeldStartEnd::Waiting.load());
    })) << "the end of turn was applied";
  }
  if (row.Saved == kDrifters)
    ASSERT_NO_FATAL_FAILURE(LosePeer(FWardens, 1));
  else
    ASSERT_NO_FATAL_FAILURE(LoseDrifters());
  if (row.Ended) {
    if (hosts)
      THeldStartEnd::Go.SetEvent();
    else
      Host().EventQueue().SetPaused(false);
    ASSERT_EQ(Host().EventQueue().Count(), 1u) << "the next start waits for the lost player";
  }
  ASSERT_EQ(Current(), row.Saved);
  ASSERT_EQ(TurnOpenHere(row.Saved), !row.Ended);
  std::filesystem::create_directories(TFU::UserGameDirectory() + "saves");
  const std::string path = "\\:userData\\saves\\held.qorms";
  Host().DoSave(path);
  const std::vector<std::int64_t> saved = EventIds(History());
  ASSERT_FALSE(saved.empty());

  // As the saves list loads a network save for the host: the game stopped, the save mounted, its
  // header read; the players join again and the host begins.
  TGameEngine::StopGame(nullptr);
  ASSERT_TRUE(NetPumpUntil([] { return !TGameEngine::GameClosing() && !TGameEngine::Lobby(); }));
  TGameEngine::GenerateCurrentSave(path, "");
  TGameSaveData header;
  header.Load(":active:\\main.ini");
  ASSERT_EQ(header.ActiveFraction, row.Saved);
  MakeHost(&header);
  TFakePeer wardens, drifters;
  ASSERT_TRUE(Join(wardens, "Wardens") && Join(drifters, "Drifters"));
  ASSERT_EQ(FractionOf(1), kWardens);
  ASSERT_EQ(FractionOf(2), kDrifters);
  PumpAll();
  std::atomic<int> activations{0};
  TGlobal::SetPlayerActivation([&activations] { ++activations; });
  struct TRestore {
    ~TRestore() { TGlobal::SetPlayerActivation([] {}); }
  } restore;
  ASSERT_NO_FATAL_FAILURE(BeginHostGame());
  const std::vector<std::int64_t> loaded = EventIds(History());
  ASSERT_GE(loaded.size(), saved.size());
  EXPECT_EQ(std::vector<std::int64_t>(loaded.begin(), loaded.begin() + static_cast<std::ptrdiff_t>(saved.size())), saved)
      << "the loaded history is the saved one";

  for (std::size_t i = 0; i < row.Loaded.size(); ++i) {
    const TLoadedTurn& turn = row.Loaded[i];
    if (turn.By == TPlayedBy::pbComputer) continue;
    ASSERT_TRUE(NetPumpUntil([&] { return Day() == turn.Day && TurnOpenHere(turn.Fraction); }))
        << "no turn of fraction " << turn.Fraction << " on day " << turn.Day << "; the current one is " << Current()
        << " on day " << Day() << "; raised: " << testing::PrintToString(FRaised);
    NetSettle();
    if (i + 1 < row.Loaded.size()) EndTurnOf(turn.Fraction, PeerOf(turn.Fraction, wardens, drifters));
  }

  for (const TLoadedTurn& turn : row.Loaded) {
    std::vector<bool> computer;
    for (std::int32_t i = 0; i < History().GetCount(); ++i)
      if (const auto* start = dynamic_cast<const TFractionStartDayBase*>(History().GetEvent(i));
          start && start->EventStep() == turn.Day && start->Fraction() == Game().GetFractionData(turn.Fraction))
        computer.push_back(start->ComputerPlays());
    EXPECT_EQ(computer, std::vector<bool>{turn.By == TPlayedBy::pbComputer})
        << "the starts of fraction " << turn.Fraction << " on day " << turn.Day << ", whether the computer plays";
  }
  PumpAll();
  EXPECT_EQ(activations.load(), std::count_if(row.Loaded.begin(), row.Loaded.end(), [&row](const TLoadedTurn& ATurn) {
              return ATurn.Fraction == row.HostsFraction;
            })) << "the host's player's turns given him";
  EXPECT_EQ(CountOnDay(History(), 1, TFractionEndRoundEventBase::ClassType(), Game().GetFractionData(row.Saved)), 1)
      << "the saved turn ended once";
  EXPECT_EQ(CountOnDay(History(), 1, TEndRoundEventBase::ClassType(), nullptr), 1) << "the round ended once";
  const std::vector<std::int64_t> ids = EventIds(History());
  ExpectOneAfterAnother(ids);
  EXPECT_EQ(Host().Arbiter().OpenCount(), 0u) << "no event was out of step";
  for (const auto& [peer, fraction] : {std::pair{&wardens, kWardens}, std::pair{&drifters, kDrifters}}) {
    std::vector<std::int64_t> others;
    for (std::int32_t i = 0; i < History().GetCount(); ++i)
      if (const auto* event = dynamic_cast<const TGameEvent*>(History().GetEvent(i)); event && event->Id() > saved.back()) {
        const auto* action = dynamic_cast<const TOnePlayerEvent*>(event);
        if (!action || action->EventCreator() != Game().GetFractionData(fraction)) others.push_back(event->Id());
      }
    EXPECT_EQ(IdsSent(*peer, saved.back()), others) << "what the peer of fraction " << fraction << " was sent";
  }
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

constexpr TPlayedBy kPerson = TPlayedBy::pbPerson, kComputer = TPlayedBy::pbComputer;

INSTANTIATE_TEST_SUITE_P(
    Saves, HostHeldSaveTest,
    testing::Values(
        THeldSaveRow{"AClientsTurnNext", -2, kWardens, true, {{1, kDrifters, kPerson}, {1, kAshen, kComputer}, {2, kWardens, kPerson}}},
        THeldSaveRow{"TheComputersTurnNext", -2, kDrifters, true, {{1, kAshen, kComputer}, {2, kWardens, kPerson}}},
        THeldSaveRow{"TheNightAndTheHostsTurnNext", kAshen, kDrifters, true, {{2, kAshen, kPerson}, {2, kWardens, kPerson}}},
        THeldSaveRow{"TheHostsOwnTurnEnded", kAshen, kAshen, true,
                     {{1, kWardens, kPerson}, {1, kDrifters, kPerson}, {2, kAshen, kPerson}, {2, kWardens, kPerson}}},
        THeldSaveRow{"InAnOpenTurn", -2, kWardens, false,
                     {{1, kWardens, kPerson}, {1, kDrifters, kPerson}, {1, kAshen, kComputer}, {2, kWardens, kPerson}}}),
    [](const testing::TestParamInfo<THeldSaveRow>& AInfo) { return std::string(AInfo.param.Name); });

class HostGameEndTest : public HostTurnsTest {
protected:
  HostGameEndTest() { FEndStep = "2"; }
};

TEST_F(HostGameEndTest, TheEndIsAppliedAnnouncedAndShownWithoutAnError) {
  BeginWithTwoPeers();
  WardensEndTurn();
  // The Drifters' player ends its turn when it comes.
  ASSERT_TRUE(NetPumpUntil([this] { return Current() == kDrifters; }));
  FDrifters.Send(LOBBY_GameEvent, EventPayload<TFractionEndRoundEventBase>(kDrifters, Host().RandomSeed(),
                                                                          Host().EventIdGenerator() + 1, Day()));
  ASSERT_TRUE(NetPumpUntil([this] { return Host().GameEnded() && Host().GameEnd().has_value(); }));
  NetSettle();
  for (TFakePeer* peer : {&FWardens, &FDrifters}) {
    EXPECT_TRUE(peer->WaitFor(LOBBY_GameEnd));
    EXPECT_TRUE(PeerGets(*peer, "TClientGameEnd"));
  }
  const std::vector<std::string> classes = HistoryClasses();
  ASSERT_GE(classes.size(), 2u);
  EXPECT_EQ(classes[classes.size() - 2], "TGameEndEventBase");
  EXPECT_EQ(classes.back(), "TClientGameEnd");
  // The spectating host shows the end; nothing is raised.
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The display of the end of the game, counted: the host shows what its history holds.
class TCountedGameEnd : public TGameEndEventBase {
  TV_EVENT_CLASS(TCountedGameEnd, TGameEndEventBase)
public:
  void AutoPlay() override { ++Shown; }
  static inline std::atomic<int> Shown{0};
};

// The host's player plays the wardens alone (the drifters and the ashen hold no zone; one peer
// watches, the other holds the beaten drifters) and the game ends with the first night: his turn
// is the day's last, and his fraction is still the current one when the end comes.
class HostLastTurnGameEndTest : public HostGameEndTest {
protected:
  void PrepareScenario() override {
    HostGameEndTest::PrepareScenario();
    for (const char* zone : {"Zona3", "Zona5", "Zona8", "Zona9"}) SetKey(Scenario("main.ini"), zone, "Owner", "Mutants");
  }
};

TEST_F(HostLastTurnGameEndTest, TheHostShowsTheEndOfTheDaysLastTurnWhichWasItsOwn) {
  TCountedGameEnd::Shown = 0;
  GetEventFactory().OverrideEvent<TGameEndEventBase, TCountedGameEnd>();
  ASSERT_NO_FATAL_FAILURE(BeginWith(kWardens, FWardens, "Watcher", -2, FDrifters, "Drifters", kDrifters));
  ASSERT_EQ(Current(), kWardens);
  // While his turn is open the host shows nothing (and finds no end to show).
  EXPECT_NO_THROW(Host().InternalGameEnd());
  Host().QueueTask([this] { EndTurn(Host()); });
  ASSERT_TRUE(NetPumpUntil([this] { return Host().GameEnded() && Host().GameEnd().has_value(); }));
  NetSettle();
  ASSERT_TRUE(NetPumpUntil([] { return TCountedGameEnd::Shown.load() > 0; })) << "the end was never shown";
  EXPECT_EQ(Current(), kWardens);
  EXPECT_EQ(Day(), 2);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
  GetEventFactory().OverrideEvent<TGameEndEventBase, TGameEndEventBase>();
}

// A client in a game of three: the host's player (Wardens), this one (Drifters) and an absent
// one (Ashen).
class ClientTurnsTest : public ClientLobbyFixture {
protected:
  void LoadGame(const std::function<void(TGameData&)>& AChange = nullptr) {
    std::int32_t current = -1;
    const std::vector<std::uint8_t> state = HostState({kWardens, kDrifters}, nullptr, &current, AChange);
    ASSERT_EQ(current, kWardens);
    TLobbyPlayersChanged players;
    players.MaxPlayersCount = 3;
    players.Data = {{0, kWardens, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                    {42, kDrifters, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Local"},
                    {7, kAshen, TClientState::psOffline, TVoteState::vsNone, 0, 0, "Away"}};
    LoadedClient(players, state, kWardens);
  }
  std::int32_t Current() {
    return UnderReadLock([this] { return Game().CurrentFraction(); });
  }
  std::int32_t Day() {
    return UnderReadLock([this] { return Game().CurrentStep(); });
  }
  // The client's saved player list.
  std::string SavedPlayers() {
    TDebugResourceWriter writer;
    TLobbyReadLock lock(Client());
    Client().SavePlayersInfo(writer);
    return writer.ResultString();
  }
  // The host sends AEvent's frame; the client has applied it on return.
  void HostSends(const std::vector<std::uint8_t>& APayload) {
    FHost->Send(LOBBY_GameEvent, APayload);
    // Frames are handled in order: after the answer to a ping the event is queued.
    Sync();
    NetSettle();
  }
  // The start of AFraction's turn; by default the computer plays the absent player's, as the
  // host orders it.
  template <class T>
  std::vector<std::uint8_t> StartOf(std::int32_t AFraction, std::optional<bool> AComputerPlays = std::nullopt) {
    const bool computer = AComputerPlays.value_or(AFraction == kAshen);
    return NextEventPayload<T>([this, AFraction, computer](T& AEvent) {
      AEvent.SetFraction(Game().GetFractionData(AFraction));
      AEvent.SetComputerPlays(computer);
    });
  }
  // Every fraction's ideology shares, in order.
  std::vector<std::int32_t> Ideologies() {
    return UnderReadLock([this] {
      std::vector<std::int32_t> shares;
      for (std::int32_t i = 0; i < Game().GetFractionsCount(); ++i)
        for (const auto& entry : Game().GetFractionData(i)->IdeologyPercents()) shares.push_back(entry.second);
      return shares;
    });
  }
};

TEST_F(ClientTurnsTest, TheClientFollowsTheHostsTurnsWithoutDecidingOrPlayingTheComputer) {
  LoadGame();
  const std::int32_t before = History().GetCount();
  // The host's end of turn: here it only refreshes the alive statuses; nobody is chosen.
  HostSends(NextEventPayload<TFractionEndRoundEventBase>());
  EXPECT_EQ(HistoryClasses().back(), "TFractionEndRoundEventClient");
  EXPECT_EQ(Current(), kWardens);
  // The host gives the absent player's fraction to its computer: marked here, no AI runs.
  HostSends(StartOf<TFractionStartDayBase>(kAshen));
  EXPECT_EQ(HistoryClasses().back(), "TFractionStartDayClient");
  EXPECT_EQ(Current(), kAshen);
  EXPECT_TRUE(Client().ClientStateInfo(2).FAIIsPlayed.load());
  EXPECT_FALSE(Client().ClientStateInfo(0).FAIIsPlayed.load());
  EXPECT_NE(UnderReadLock([this] { return Game().GetFractionData(kAshen)->KnownData(); }), nullptr);
  EXPECT_EQ(History().GetCount(), before + 2) << "only the host's events";

  // The round ends; the ideologies grow after the host's world events, before its next day.
  const std::vector<std::int32_t> shares = Ideologies();
  HostSends(NextEventPayload<TEndRoundEventBase>());
  EXPECT_EQ(HistoryClasses().back(), "TEndRoundEventClient");
  EXPECT_EQ(Ideologies(), shares);
  HostSends(NextEventPayload<TNewDayStarted>());
  EXPECT_NE(Ideologies(), shares);
  const std::vector<std::int32_t> grown = Ideologies();
  // Once per round.
  HostSends(StartOf<TFractionStartDayBase>(kWardens));
  EXPECT_EQ(Ideologies(), grown);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{}) << "every event matched the client's seed and counter";
}

// The host's game this client's player (Drifters) joins holds his turn: open, or ended with the
// next start not yet made (the host saved meanwhile; once the loaded game has begun it makes
// that start). His turn starts, his input free, only when it is open; one that is over takes no
// act of his until the next start.
class ClientLoadedTurnTest : public ClientTurnsTest, public testing::WithParamInterface<bool> {};

TEST_P(ClientLoadedTurnTest, AGameBegunFromTheHostsSaveStartsThePlayersTurnOnlyWhenItIsOpen) {
  const bool ended = GetParam();
  std::int32_t current = -1;
  const std::vector<std::uint8_t> state =
      HostState({kWardens, kDrifters}, nullptr, &current, nullptr, {}, [ended](TLobbyBase& ALobby) { ApplyTurn(ALobby, ended); });
  ASSERT_EQ(current, kDrifters);
  std::atomic<int> activations{0};
  // Counted from here on, the local game that made the state gone. As the world screen does when
  // a player's turn begins: his input is free again.
  TGlobal::SetPlayerActivation([&activations] {
    ++activations;
    if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->UnlockPlayer();
  });
  struct TRestore {
    ~TRestore() { TGlobal::SetPlayerActivation([] {}); }
  } restore;
  TLobbyPlayersChanged players;
  players.MaxPlayersCount = 2;
  players.Data = {{0, kWardens, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                  {42, kDrifters, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Local"}};
  LoadedClient(players, state, kDrifters);
  PumpAll();
  EXPECT_EQ(activations.load(), ended ? 0 : 1);
  EXPECT_EQ(Client().IsReadOnly(), ended) << "his input";
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(HisTurn, ClientLoadedTurnTest, testing::Bool(), [](const testing::TestParamInfo<bool>& AInfo) {
  return AInfo.param ? std::string("Ended") : std::string("Open");
});

// A psy installation in zone 9, whose status players may not change.
class OneVerdictTest : public ClientTurnsTest {
protected:
  void PrepareScenario() override {
    ClientTurnsTest::PrepareScenario();
    SetKey(Scenario("settings.ini"), "Main", "BrainPsy", "True");
    SetKey(Scenario("settings.ini"), "Main", "BrainPsyBasedZona", "9");
  }
};

// What only the computer may do: a trade without a contact, a psy switch players may not make,
// a search without a unit and the computer's bonus goods. Every machine checks a received
// action again, each knowing of a slot's connection what it has heard so far (the host of a
// removal at once, a client when the news comes). So the verdict rests on who the host gave
// the turn to when it ordered its start: a person's turn refuses, a turn the computer plays for
// a player gone allows, whatever this machine believes of the slot.
TEST_F(OneVerdictTest, AnActionGetsOneVerdictWhateverTheMachineKnowsOfItsSlotsConnection) {
  UserActionEventsInitialize();
  AIInitialize();
  LoadGame([](TGameData& AGame) {
    TFractionData* ashen = AGame.GetFractionData(kAshen);
    AGame.GetZoneData(9)->SetOwner(ashen);
    ashen->AddStock("food", 10);
    ashen->SetResources(TFractionResources::frCommands, 100);
  });
  TFractionData* ashen = Game().GetFractionData(kAshen);
  TZoneData* searched = UnderReadLock([this, ashen]() -> TZoneData* {
    for (std::int32_t i = 1; i <= Game().ZonesCount(); ++i)
      if (TZoneData* zone = Game().GetZoneData(i); zone->Owner() == ashen && !zone->ZoneInfo().Artifacts().Empty())
        return zone;
    return nullptr;
  });
  ASSERT_NE(searched, nullptr);
  const struct {
    const char* Name;
    std::function<std::unique_ptr<TOnePlayerEvent>()> Make;
    std::string Refusal;
  } rows[] = {
      {"a sale to its own group without a contact",
       [ashen] {
         auto trade = GetEventFactory().CreateEvent<TTradeEvent>();
         trade->SetEventCreator(ashen);
         trade->SetTrader("YourGroup");
         trade->SetNameResOrGood("food");
         trade->SetCount(2);
         trade->SetIsBuy(false);
         return std::unique_ptr<TOnePlayerEvent>(std::move(trade));
       },
       GameText("[Actions].NoTraderContact")},
      {"a psy switch players may not make",
       [ashen] {
         auto alarm = GetEventFactory().CreateEvent<TBrainAlarmEventBase>();
         alarm->SetEventCreator(ashen);
         alarm->SetNumEvent(TSpecialEvents::seBrainPsyAlarmEvent);
         alarm->SetTurnOn(true);
         return std::unique_ptr<TOnePlayerEvent>(std::move(alarm));
       },
       GameText("[Form_PsyControl].FT_1")},
      {"a search without a unit",
       [ashen, searched] {
         auto search = GetEventFactory().CreateEvent<TSearchArtifactsBase>();
         search->SetEventCreator(ashen);
         search->SetZone(searched);
         search->SetIsAIAction(true);
         return std::unique_ptr<TOnePlayerEvent>(std::move(search));
       },
       GameText("[Actions].AIOnly")},
      {"the computer's bonus goods",
       [ashen] {
         auto bonus = GetEventFactory().CreateEvent<TAICheatMoneyEvent>();
         bonus->SetEventCreator(ashen);
         return std::unique_ptr<TOnePlayerEvent>(std::move(bonus));
       },
       "Читерскими деньгами пользуется игрок, вместо бота"},
  };
  for (const bool computer : {false, true}) {
    // The first start comes while this machine sees the slot offline, as loaded.
    HostSends(StartOf<TFractionStartDayBase>(kAshen, computer));
    ASSERT_EQ(Current(), kAshen);
    // The slot is marked played by the computer (its saved list leaves it out) as the host did.
    EXPECT_EQ(Client().ClientStateInfo(2).FAIIsPlayed.load(), computer);
    for (const TClientState state : {TClientState::psOnline, TClientState::psReconecting, TClientState::psOffline}) {
      Client().SetClientState(2, state);
      for (const auto& row : rows) {
        const std::unique_ptr<TOnePlayerEvent> event = row.Make();
        TLobbyReadLock lock(Client());
        EXPECT_EQ(event->CheckResources(), computer ? std::string() : row.Refusal)
            << row.Name << (computer ? ", the computer's turn" : ", a person's turn") << ", the slot "
            << ClientStateName(state);
      }
    }
  }
}

// The absent Ashen player's leave reaches the client as the host applied it. It ends nothing
// here (who plays next stays the host's to say) and makes his slot the computer's on this
// machine as on the host: the save leaves it out and, once those who stayed are beaten, the game
// ends. The players lists the host sends in the running game whenever a connection goes or
// comes back keep it so, before the Ashen's next start as after.
TEST_F(ClientTurnsTest, AnotherPlayersLeaveFromTheHostOutlastsThePlayersListsThatFollow) {
  LoadGame();
  const std::string stayed = Format("PlayersCount = 2\rPlayerGroup-1 = %d\rPlayerGroup-2 = %d\r", kWardens, kDrifters);
  EXPECT_EQ(SavedPlayers(), Format("PlayersCount = 3\rPlayerGroup-1 = %d\rPlayerGroup-2 = %d\rPlayerGroup-3 = %d\r",
                                   kWardens, kDrifters, kAshen));
  const std::int32_t before = History().GetCount();
  HostSends(NextEventPayload<TPlayerDisconnectEvent>([](TPlayerDisconnectEvent& ALeave) { ALeave.SetFractionIndex(kAshen); }));
  EXPECT_EQ(History().GetCount(), before + 1) << "the leave, no end of turn";
  EXPECT_EQ(Current(), kWardens);
  // Every zone but one the Ashen's; the last one each row's.
  {
    TLobbyWriteLock lock(Client(), "ClientTurnsTest");
    for (std::int32_t i = 1; i <= Game().ZonesCount(); ++i) Game().GetZoneData(i)->SetOwner(Game().GetFractionData(kAshen));
  }
  const auto endIfBeaten = [this](std::int32_t AKeptBy) {
    TLobbyWriteLock lock(Client(), "ClientTurnsTest");
    Game().GetZoneData(1)->SetOwner(Game().GetFractionData(AKeptBy));
    const std::unique_ptr<TGameEndEventBase> end = Client().CalculateGameEnd();
    return end ? std::optional(end->Status()) : std::nullopt;
  };
  const struct {
    const char* Name;
    TClientState Ashen;   // his slot in the host's list
    TClientState Wardens;
  } lists[] = {
      {"no list since", TClientState::psOffline, TClientState::psOnline},
      {"his connection went", TClientState::psOffline, TClientState::psOnline},
  };
  bool first = true;
  for (const auto& row : lists) {
    if (!std::exchange(first, false)) {
      TLobbyPlayersChanged players;
      players.MaxPlayersCount = 3;
      players.Data = {{0, kWardens, row.Wardens, TVoteState::vsNone, 0, 0, "Host"},
                      {42, kDrifters, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Local"},
                      {7, kAshen, row.Ashen, TVoteState::vsNone, 0, 0, "Away"}};
      FHost->SendRecord(LOBBY_PlayersChanged, players);
      Sync();
      PumpAll();
    }
    EXPECT_EQ(SavedPlayers(), stayed) << row.Name;
    EXPECT_EQ(endIfBeaten(kWardens), std::nullopt) << row.Name << ": a player who stayed holds a zone";
    EXPECT_EQ(endIfBeaten(kAshen), TGameEndStatus::gesLose) << row.Name << ": every player who stayed is beaten";
  }
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

// The host tells this machine that the absent Ashen player is out, by a vote or by his own
// leave (the parameter); the leave itself follows in the events, perhaps once a turn is over. A
// save made in between leaves his slot out already, as the host's does; the game's end counts
// him in until the leave is applied, as on the host.
class ClientRemovalToldTest : public ClientTurnsTest, public testing::WithParamInterface<bool> {};

TEST_P(ClientRemovalToldTest, AnotherPlayersRemovalLeavesHisSlotOutOfTheSavesBeforeHisLeave) {
  LoadGame();
  const std::string stayed = Format("PlayersCount = 2\rPlayerGroup-1 = %d\rPlayerGroup-2 = %d\r", kWardens, kDrifters);
  FHost->SendRecord(LOBBY_KickPlayer, TLobbyKickPlayerResult{7, true, GetParam()});
  Sync();
  PumpAll();
  EXPECT_EQ(SavedPlayers(), stayed) << "told, his leave not yet applied";
  EXPECT_FALSE(Client().ClientStateInfo(2).FLeft.load());
  HostSends(NextEventPayload<TPlayerDisconnectEvent>([](TPlayerDisconnectEvent& ALeave) { ALeave.SetFractionIndex(kAshen); }));
  EXPECT_TRUE(Client().ClientStateInfo(2).FLeft.load());
  EXPECT_EQ(SavedPlayers(), stayed) << "his leave applied";
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, ClientRemovalToldTest, testing::Bool(), [](const testing::TestParamInfo<bool>& AInfo) {
  return AInfo.param ? std::string("HeLeft") : std::string("HeWasVotedOut");
});

// A host sends what a fraction does after its end of turn (its end again, as it came or as the
// next event, or an action): its fraction is still the current one until the host's next start,
// but its turn is over. The client applies none of it, reports each as out of turn, and takes no
// identifier for it: a frame it refuses at its gate (from a host that breaks the rules, or
// anything on the path) the host never numbered, and the host's next start, numbered right after
// the end of turn, follows in step.
TEST_F(ClientTurnsTest, NothingOfAFractionWhoseTurnEndedIsApplied) {
  LoadGame();
  const std::int32_t before = History().GetCount();
  const std::vector<std::uint8_t> endOfTurn = NextEventPayload<TFractionEndRoundEventBase>();
  HostSends(endOfTurn);
  ASSERT_EQ(History().GetCount(), before + 1);
  ASSERT_EQ(Current(), kWardens);
  const std::int64_t counter = Client().EventIdGenerator();
  // As the host numbers it: the next event after the end of turn.
  const std::vector<std::uint8_t> start = StartOf<TFractionStartDayBase>(kDrifters);
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Payload;
  } rows[] = {
      {"the end again, as it came", endOfTurn},
      {"the end again, as the next event", NextEventPayload<TFractionEndRoundEventBase>()},
      {"an action after the end", NextEventPayload<TTestAction>()},
  };
  for (const auto& row : rows) {
    const std::size_t reported = LogCount("Поступило событие игрока который сейчас не ходит!");
    HostSends(row.Payload);
    EXPECT_EQ(History().GetCount(), before + 1) << row.Name;
    EXPECT_EQ(LogCount("Поступило событие игрока который сейчас не ходит!"), reported + 1) << row.Name;
    EXPECT_EQ(Client().EventIdGenerator(), counter) << row.Name << " took an identifier";
  }
  // The next start opens the Drifters' turn as before, in step with the host.
  HostSends(start);
  EXPECT_EQ(Current(), kDrifters);
  EXPECT_EQ(History().GetCount(), before + 2);
  EXPECT_EQ(Client().EventIdGenerator(), counter + 1);
  EXPECT_EQ(LogCount("Рассинхронизация событий"), 0u) << "the start came out of step";
}

// Once no slot may play (every player's fraction beaten where that does not end the game: a
// scenario without the standard defeat, or a spectator's slot), the host opens each day with an
// end of turn of nobody's. A client takes it, as only the host sends it; the
// host takes none from a client.
TEST_F(ClientTurnsTest, AnEndOfTurnWithoutCreatorIsTakenOnlyAsTheHosts) {
  LoadGame();
  const struct {
    const char* Name;
    bool EndOfTurn;  // else another action
    std::int32_t Creator;
    bool FromHost;
    bool Taken;
  } rows[] = {
      {"the host's end of turn without creator", true, -1, true, true},
      {"a client's end of turn without creator", true, -1, false, false},
      {"another action without creator from the host", false, -1, true, false},
      {"the end of turn of the fraction on the turn", true, kWardens, false, true},
      {"the end of turn of a fraction not on the turn", true, kDrifters, true, false},
  };
  for (const auto& row : rows) {
    std::unique_ptr<TOnePlayerEvent> event;
    if (row.EndOfTurn)
      event = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
    else
      event = std::make_unique<TRefusedAction>();
    event->SetEventCreator(row.Creator >= 0 ? Game().GetFractionData(row.Creator) : nullptr);
    TLobbyReadLock lock(Client());
    EXPECT_EQ(TNetworkLobby::ActionHasTheTurn(*event, row.FromHost), row.Taken) << row.Name;
  }
  // The host's reaches the client's history; nothing is out of step.
  const std::int32_t before = History().GetCount();
  HostSends(NextEventPayload<TFractionEndRoundEventBase>([](TFractionEndRoundEventBase& AEnd) { AEnd.SetEventCreator(nullptr); }));
  EXPECT_EQ(History().GetCount(), before + 1);
  EXPECT_EQ(HistoryClasses().back(), "TFractionEndRoundEventClient");
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

TEST_F(ClientTurnsTest, TheEndIsShownWhereNoTurnIsOpenAndAnEndThatCannotBeComputedRaises) {
  LoadGame();
  const std::vector<std::string> cannot{"Сервер сообщил о завершении игры, но не удалось вычислить результат игры!"};
  // Another fraction has the turn and the host announced nothing: the end computes to none.
  HostSends(NextEventPayload<TClientGameEnd>());
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
  // The host announced an end this machine cannot find.
  FHost->Send(LOBBY_GameEnd);
  HostSends(NextEventPayload<TClientGameEnd>());
  EXPECT_EQ(TakeRaised(), cannot);
  // With this machine's player in his open turn nothing is queued: its own end of turn shows it.
  HostSends(StartOf<TFractionStartDayBase>(kDrifters));
  HostSends(NextEventPayload<TClientGameEnd>());
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
  // Once his turn is over his fraction stays the current one until the next start, which a game
  // over never makes: the end is his to show all the same (a client has no other way to it).
  HostSends(NextEventPayload<TFractionEndRoundEventBase>());
  ASSERT_EQ(Current(), kDrifters);
  HostSends(NextEventPayload<TClientGameEnd>());
  EXPECT_EQ(TakeRaised(), cannot);
}

TEST_F(ClientTurnsTest, AnEventReadsTheStateItAppliesToNotTheOneItArrivedIn) {
  UserActionEventsInitialize();
  LoadGame();
  HostSends(StartOf<TFractionStartDayBase>(kAshen));
  // A zone of the computer's with artifacts: its search counts the days since the last one.
  TZoneData* zone = UnderReadLock([this]() -> TZoneData* {
    for (std::int32_t i = 1; i <= Game().ZonesCount(); ++i)
      if (TZoneData* candidate = Game().GetZoneData(i);
          candidate->Owner() == Game().GetFractionData(kAshen) && !candidate->ZoneInfo().Artifacts().Empty())
        return candidate;
    return nullptr;
  });
  ASSERT_NE(zone, nullptr);
  const auto arts = [this] {
    return UnderReadLock([this] {
      std::int32_t count = 0;
      for (const std::string_view art : Artifacts) count += Game().GetFractionData(kAshen)->GetStock(art);
      return count;
    });
  };
  const std::int32_t before = arts();
  const std::int32_t day = Day();
  const std::int32_t since = day - UnderReadLock([zone] { return zone->LastArtifactSearch(); });
  ASSERT_GT(since, 0);
  // Two searches of one zone on one day: the second finds nothing, as on the host. Both
  // arrive before the first is applied.
  std::vector<std::vector<std::uint8_t>> searches;
  {
    TLobbyReadLock lock(Client());
    for (std::int64_t i = 1; i <= 2; ++i) {
      TStamped<TSearchArtifactsBase> search;
      search.Create();
      search.SetEventCreator(Game().GetFractionData(kAshen));
      search.SetZone(zone);
      search.SetIsAIAction(true);
      search.Stamp(Client().RandomSeed(), Client().EventIdGenerator() + i, day);
      searches.push_back(WriteGameEventPayload(search));
    }
  }
  Client().NetworkQueue().SetPaused(true);
  for (const std::vector<std::uint8_t>& search : searches) FHost->Send(LOBBY_GameEvent, search);
  Sync();
  Client().NetworkQueue().SetPaused(false);
  NetSettle();
  EXPECT_EQ(HistoryClasses().back(), "TSearchArtifactsBase");
  EXPECT_EQ(arts(), before + since);
  EXPECT_EQ(UnderReadLock([zone] { return zone->LastArtifactSearch(); }), day);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{});
}

TEST_F(ClientTurnsTest, RefusedAndUnreadableEventsFromTheHostAreReportedSettledAndTheClientLivesOn) {
  UserActionEventsInitialize();
  LoadGame();
  const std::int32_t before = History().GetCount();
  // Refused by its check, naming an upgrade there is none of (the check itself fails), and
  // no event at all.
  const std::int64_t refused = Client().EventIdGenerator() + 1;
  FHost->Skipped.clear();
  HostSends(NextEventPayload<TRefusedAction>([this](TRefusedAction& AEvent) { AEvent.SetEventCreator(Game().GetFractionData(kWardens)); }));
  HostSends(NextEventPayload<TTechnologyUpgrade>([this](TTechnologyUpgrade& AEvent) {
    AEvent.SetEventCreator(Game().GetFractionData(kWardens));
    AEvent.SetTech("no such upgrade");
  }));
  HostSends({1, 2, 3});
  EXPECT_EQ(History().GetCount(), before);
  EXPECT_EQ(LogCount("Кто-то читерит!"), 2u);
  // The first goes to the host; the next lies within the threshold of it.
  std::vector<std::int64_t> reports;
  for (const TReceivedFrame& frame : FHost->Skipped)
    if (frame.Type == LOBBY_ClientRegisterError) reports.push_back(TLobbyRegisterError::Read(frame.Payload).ErrorEventID);
  EXPECT_EQ(reports, std::vector<std::int64_t>{refused});
  // The host settles it and names this client: the box shows once, however often it is told.
  FHost->SendRecord(LOBBY_ServerRegisterError, TLobbyServerRegisterError::Fill(refused, refused));
  FHost->SendRecord(LOBBY_CheatErrorProcessResult, TLobbyCheatErrorProcessResult{1, true});
  FHost->SendRecord(LOBBY_CheatErrorProcessResult, TLobbyCheatErrorProcessResult{1, true});
  Sync();
  PumpAll();
  const std::vector<std::string> shown = TakeErrors();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), CheaterVerdictText(&Client(), 1, true)), 1);
  // The host's next event applies.
  HostSends(StartOf<TFractionStartDayBase>(kAshen));
  EXPECT_EQ(History().GetCount(), before + 1);
  EXPECT_EQ(Current(), kAshen);
  // A verdict still waiting for the main thread when the lobby goes: the waits that pump in
  // its destructors run it, and it raises nothing there.
  FHost->SendRecord(LOBBY_ServerRegisterError, TLobbyServerRegisterError::Fill(refused + 1, refused + 1));
  FHost->SendRecord(LOBBY_CheatErrorProcessResult, TLobbyCheatErrorProcessResult{E_CHEAT_ERROR_MORE_THAN_ONE_CHEATERS, false});
  Sync();
  TGameEngine::SetLobby(nullptr);
  EXPECT_TRUE(TakeRaised().empty());
}

TEST_F(ClientTurnsTest, AHostThatQueuesMoreEventsThanTheClientTakesIsLeft) {
  LoadGame();
  Client().NetworkQueue().SetPaused(true);
  const std::vector<std::uint8_t> payload = StartOf<TFractionStartDayBase>(kAshen);
  for (std::int32_t i = 0; i <= TEventBacklog::MaxEvents && !FHost->Closed(); ++i) FHost->Send(LOBBY_GameEvent, payload);
  EXPECT_TRUE(FHost->WaitClosed());
  Client().NetworkQueue().Clear(true);
  Client().NetworkQueue().SetPaused(false);
}

// A client that notes when it has taken in the loss of the host.
class TNotingClient final : public TLobbyIPClient {
public:
  using TLobbyIPClient::TLobbyIPClient;
  void UIDisconnectedInGame() override { HostLost = true; }
  std::atomic<bool> HostLost{false};
};

class ClientHostLeavesTest : public ClientTurnsTest {
protected:
  TLobbyIPClient* NewClient(std::unique_ptr<TConnectionList> AHost) override {
    return FNoting = new TNotingClient(nullptr, nullptr, std::move(AHost));
  }
  TNotingClient* FNoting = nullptr;
};

TEST_F(ClientHostLeavesTest, TheHostsLastEventsApplyWithThePlayersAsTheHostHadThem) {
  LoadGame();
  // The host's player starts a day and the host leaves, while this machine is behind.
  Client().NetworkQueue().SetPaused(true);
  FHost->Send(LOBBY_GameEvent, StartOf<TFractionStartDayBase>(kWardens));
  FHost->Send(LOBBY_Leave);
  Sync();
  FHost->Close();
  ASSERT_TRUE(NetPumpUntil([this] { return FNoting->HostLost.load(); }));
  Client().NetworkQueue().SetPaused(false);
  NetSettle();
  ASSERT_TRUE(NetPumpUntil([this] { return Client().GetClientState(0) == TClientState::psOffline; }));
  EXPECT_EQ(HistoryClasses().back(), "TFractionStartDayClient");
  // The host's player was there when his day began: the computer did not take his fraction.
  EXPECT_FALSE(Client().ClientStateInfo(0).FAIIsPlayed.load());
}

TEST_F(ClientHostLeavesTest, AHostThatResetsItsEndAfterLeavingIsNoConnectionError) {
  LoadGame();
  FHost->Send(LOBBY_Leave);
  Sync();
  FHost->Reset();
  ASSERT_TRUE(NetPumpUntil([this] { return FNoting->HostLost.load(); }));
  NetSettle();
  PumpAll();
  // The host said it leaves: its end is news once, not a failed connection too.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{GameText("[Window_ErrorMsg].Multiplayer_ServerLeave")});
}

}  // namespace
