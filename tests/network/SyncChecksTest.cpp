// The rules of settling discrepancies, run against a fake host that records what it would
// send, and the client's threshold and answers.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "network/SyncChecks.h"

namespace {

// A host of APlayers slots (the host's own is 0; slots in Connected have a client).
class TFakeSyncHost : public ISyncHost {
public:
  std::int32_t Players = 3;
  std::set<std::int32_t> Connected{1, 2};
  // Bounds what clients may report: an id above it is refused. The question sent for a fresh
  // report carries it too.
  std::int64_t Counter = 100;
  std::vector<std::pair<std::int32_t, TLobbyServerRegisterError>> Questions;
  std::vector<TLobbyCheatErrorProcessResult> Verdicts;
  // Runs while a verdict is published: another thread settling meanwhile.
  std::function<void()> OnPublish;

  std::int32_t SyncPlayersCount() override { return Players; }
  std::int32_t SyncHostIndex() override { return 0; }
  bool SyncHasConnection(std::int32_t AIndex) override { return Connected.contains(AIndex); }
  bool SyncAwaitsAnswer(std::int32_t AIndex) override { return Connected.contains(AIndex); }
  std::int64_t SyncEventCounter() override { return Counter; }
  void SyncSendQuestion(std::int32_t AIndex, const TLobbyServerRegisterError& AQuestion) override {
    Questions.emplace_back(AIndex, AQuestion);
  }
  void SyncPublishVerdict(const TLobbyCheatErrorProcessResult& AVerdict) override {
    Verdicts.push_back(AVerdict);
    // The verdict is recorded before the hook runs, and the hook is moved out before it is called,
    // so a verdict published from inside it finds OnPublish empty and cannot recurse.
    if (OnPublish) std::exchange(OnPublish, nullptr)();
  }
  void SyncLog(const std::string&) override {}
};

TEST(SyncArbiterTest, VerdictsFollowTheAnswers) {
  // Who found a discrepancy among the slots that answer, the host (0) first.
  const struct {
    const char* Name;
    std::int32_t Players;
    // Indexed by slot. When it is shorter than Players, the slots past its end have no connection
    // and never answer: {false, true} with 4 players leaves slots 2 and 3 silent.
    std::vector<bool> Errors;
    // The slot out of step when Success is true, otherwise an E_CHEAT_ERROR code. The odd one out
    // may be the slot that found nothing: with {true, true, false} it is slot 2.
    std::int32_t Index;
    bool Success;
  } rows[] = {
      {"two players", 2, {false, true}, E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS, false},
      {"three, one client out of step", 3, {false, true, false}, 1, true},
      {"three, two out of step", 3, {true, true, false}, 2, true},
      {"four, two and two", 4, {true, true, false, false}, E_CHEAT_ERROR_MORE_THAN_ONE_CHEATERS, false},
      {"four, only two answered", 4, {false, true}, E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS, false},
  };
  for (const auto& row : rows) {
    TFakeSyncHost host;
    host.Players = row.Players;
    host.Connected.clear();
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(row.Errors.size()); ++i) host.Connected.insert(i);
    TSyncArbiter arbiter(host);
    const std::int64_t event = 40;
    if (row.Errors[0]) arbiter.RegisterHostError(event);
    bool opened = row.Errors[0];
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(row.Errors.size()); ++i) {
      // An answer is accepted only for an event that already has a record. The first finder
      // therefore has to report and open it, and later finders answer. For {true, true, false} the
      // host opens the record and slot 1 only answers.
      if (row.Errors[i] && (!opened || !arbiter.ClientAnswer(i, {event, true, event}))) {
        ASSERT_TRUE(arbiter.ClientReport(i, event)) << row.Name;
        opened = true;
      }
    }
    // Clean answers go last, because before the record exists they would be refused. Slot 0 is
    // skipped: the host's own part goes in through HostAnsweredCurrent below.
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(row.Errors.size()); ++i)
      if (!row.Errors[i]) arbiter.ClientAnswer(i, {event, false, -10});
    arbiter.AfterHostEvent(arbiter.HostAnsweredCurrent());
    ASSERT_EQ(host.Verdicts.size(), 1u) << row.Name;
    EXPECT_EQ(host.Verdicts[0].PlayerIndex, row.Index) << row.Name;
    EXPECT_EQ(host.Verdicts[0].SuccessProcess, row.Success) << row.Name;
    EXPECT_EQ(arbiter.OpenCount(), 0u) << row.Name;
  }
}

TEST(SyncArbiterTest, AMissingAnswerWaitsUnlessItsPlayerDropped) {
  TFakeSyncHost host;
  TSyncArbiter arbiter(host);
  ASSERT_TRUE(arbiter.ClientReport(1, 40));
  // Slot 2 is asked, the reporter is not.
  ASSERT_EQ(host.Questions.size(), 1u);
  EXPECT_EQ(host.Questions[0].first, 2);
  EXPECT_EQ(host.Questions[0].second.SyncID, 40);
  // The question carries the host's counter, 100, and not the disputed event 40. A client without
  // a discrepancy answers only after checking up to that value, as the client tests below show.
  EXPECT_EQ(host.Questions[0].second.ErrorEventID, host.Counter);
  arbiter.AfterHostEvent(arbiter.HostAnsweredCurrent());
  EXPECT_TRUE(host.Verdicts.empty());
  // Erasing the slot turns both SyncHasConnection and SyncAwaitsAnswer false for it. No answer
  // arrives in its place, so it is the next AfterHostEvent that settles the record.
  host.Connected.erase(2);
  arbiter.AfterHostEvent(arbiter.HostAnsweredCurrent());
  ASSERT_EQ(host.Verdicts.size(), 1u);
  // The host and one client answered: too few to tell.
  EXPECT_EQ(host.Verdicts[0].PlayerIndex, E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS);
}

TEST(SyncArbiterTest, TheNextDisputeIsAskedForItsMissingAnswersOnceOneIsSettled) {
  TFakeSyncHost host;
  TSyncArbiter arbiter(host);
  ASSERT_TRUE(arbiter.ClientReport(1, 40));
  ASSERT_TRUE(arbiter.ClientReport(2, 50));
  // Two records are open now, and the one for event 40 stays current until it is settled.
  EXPECT_EQ(arbiter.LastErrorEventID(), 40);
  // Drops the questions sent for the two reports, so that those counted below come from settling
  // event 40 alone.
  host.Questions.clear();
  ASSERT_TRUE(arbiter.ClientAnswer(2, {40, false, -10}));
  arbiter.AfterHostEvent(arbiter.HostAnsweredCurrent());
  ASSERT_EQ(host.Verdicts.size(), 1u);
  EXPECT_EQ(host.Verdicts[0].PlayerIndex, 1);
  EXPECT_EQ(arbiter.LastErrorEventID(), 50);
  // Only slot 1 has yet to answer about event 50.
  ASSERT_EQ(host.Questions.size(), 1u);
  EXPECT_EQ(host.Questions[0].first, 1);
  EXPECT_EQ(host.Questions[0].second.SyncID, 50);
  // This repeated question names the disputed event itself, 50, where the question after a fresh
  // report named the counter.
  EXPECT_EQ(host.Questions[0].second.ErrorEventID, 50);
}

TEST(SyncArbiterTest, ReportsOutsideTheRulesChangeNothing) {
  TFakeSyncHost host;
  TSyncArbiter arbiter(host);
  // A report needs an id from 1 to Counter and a slot that takes part, and an answer needs an open
  // record. Each of these five calls breaks one of those rules, so no record may appear.
  EXPECT_FALSE(arbiter.ClientReport(1, 0));
  EXPECT_FALSE(arbiter.ClientReport(1, -3));
  EXPECT_FALSE(arbiter.ClientReport(1, host.Counter + 1));
  EXPECT_FALSE(arbiter.ClientReport(9, 5));
  EXPECT_FALSE(arbiter.ClientAnswer(1, {77, true, 77}));
  EXPECT_EQ(arbiter.OpenCount(), 0u);
  ASSERT_TRUE(arbiter.ClientReport(1, 5));
  EXPECT_FALSE(arbiter.ClientReport(1, 5));
  // Slot 1 has already spoken about event 5 by reporting it, so it can't take that back with a
  // clean answer.
  EXPECT_FALSE(arbiter.ClientAnswer(1, {5, false, -10}));
  // The ids used run up to MaxOpenDisputes + 4. They have to stay below Counter, 100, so that the
  // report after the loop names a valid event without a record and only the cap can refuse it.
  for (std::int64_t id = 6; arbiter.OpenCount() < MaxOpenDisputes; ++id) ASSERT_TRUE(arbiter.ClientReport(1, id));
  EXPECT_FALSE(arbiter.ClientReport(2, host.Counter));
  EXPECT_EQ(arbiter.OpenCount(), MaxOpenDisputes);
}

TEST(SyncArbiterTest, ARecordIsSettledOnceWhoeverSettlesIt) {
  TFakeSyncHost host;
  TSyncArbiter arbiter(host);
  ASSERT_TRUE(arbiter.ClientReport(1, 40));
  ASSERT_TRUE(arbiter.ClientAnswer(2, {40, false, -10}));
  // The event thread and the network event thread both settle record 40: the second comes
  // while the first publishes.
  host.OnPublish = [&] { arbiter.ProcessCheatErrors(40); };
  arbiter.ProcessCheatErrors(40);
  EXPECT_EQ(host.Verdicts.size(), 1u);
  EXPECT_EQ(arbiter.OpenCount(), 0u);
}

TEST(SyncArbiterTest, TheHostsOwnFindingsAreCappedToo) {
  TFakeSyncHost host;
  TSyncArbiter arbiter(host);
  // Ten more findings than the cap allows. They are dropped without a result to check, so only the
  // count shows it.
  for (std::int64_t id = 1; id <= static_cast<std::int64_t>(MaxOpenDisputes) + 10; ++id) arbiter.RegisterHostError(id);
  EXPECT_EQ(arbiter.OpenCount(), MaxOpenDisputes);
  // A record that exists still takes the host's answer.
  arbiter.RegisterHostError(1);
  EXPECT_EQ(arbiter.OpenCount(), MaxOpenDisputes);
}

class TClientSyncCheckerTest : public testing::Test {
protected:
  // Declared before FChecker, whose callback appends to it, so it is built first and destroyed
  // last.
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> FSent;
  TClientSyncChecker FChecker{[this](std::uint16_t AMessage, const std::vector<std::uint8_t>& APayload) {
    FSent.emplace_back(AMessage, APayload);
  }};
};

TEST_F(TClientSyncCheckerTest, ReportsTheFirstDiscrepancyAndThenOnlyPastTheThreshold) {
  // Event 5 is the first discrepancy and is sent. Events 12 and 15 lie 7 and 10 past it and stay
  // unsent, while 16 lies 11 past it and is sent.
  for (const std::int64_t id : {5, 12, 15, 16}) FChecker.RegisterCheatError(id);
  ASSERT_EQ(FSent.size(), 2u);
  EXPECT_EQ(FSent[0].first, LOBBY_ClientRegisterError);
  EXPECT_EQ(TLobbyRegisterError::Read(FSent[0].second).ErrorEventID, 5);
  EXPECT_EQ(TLobbyRegisterError::Read(FSent[1].second).ErrorEventID, 16);
  EXPECT_EQ(FChecker.MinErrorEventId(), 5);
}

TEST_F(TClientSyncCheckerTest, AnswersAtOnceWithADiscrepancyOrOnceItHasCaughtUp) {
  FChecker.AddQuestion({40, 30});
  FChecker.CheckErrors(20);
  EXPECT_TRUE(FSent.empty());
  FChecker.CheckErrors(30);
  ASSERT_EQ(FSent.size(), 1u);
  const TLobbyUseOfCheatsIsRegistered clean = TLobbyUseOfCheatsIsRegistered::Read(FSent[0].second);
  EXPECT_EQ(FSent[0].first, LOBBY_ResposeToServerRegisterError);
  EXPECT_EQ(clean.SyncID, 40);
  EXPECT_FALSE(clean.HasError);
  EXPECT_EQ(clean.ErrorEventID, -10);

  FChecker.RegisterCheatError(25);
  // Registering event 25 sent a report of its own, being the first discrepancy. It is cleared so
  // that only the answer is counted.
  FSent.clear();
  FChecker.AddQuestion({50, 60});
  // The check has reached 26, well short of the 60 asked for, yet the answer goes out because a
  // discrepancy is already known.
  FChecker.CheckErrors(26);
  ASSERT_EQ(FSent.size(), 1u);
  const TLobbyUseOfCheatsIsRegistered found = TLobbyUseOfCheatsIsRegistered::Read(FSent[0].second);
  EXPECT_TRUE(found.HasError);
  EXPECT_EQ(found.ErrorEventID, 25);
  EXPECT_EQ(FChecker.PendingCount(), 0u);
}

TEST_F(TClientSyncCheckerTest, OneVerdictIsTakenPerDisputeReportedOrAskedAbout) {
  EXPECT_FALSE(FChecker.TakeVerdict());
  FChecker.RegisterCheatError(5);
  FChecker.AddQuestion({40, 30});
  FChecker.AddQuestion({40, 30});  // asked again about the same dispute
  // The report of event 5 and the dispute about 40 allow one verdict each. The repeated question
  // adds none, so the third call fails.
  EXPECT_TRUE(FChecker.TakeVerdict());
  EXPECT_TRUE(FChecker.TakeVerdict());
  EXPECT_FALSE(FChecker.TakeVerdict());
}

}  // namespace
