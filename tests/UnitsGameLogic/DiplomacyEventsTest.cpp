// Diplomacy and money between fractions in a local game of the small sample (0 wardens and
// 1 drifters played by slots, neutral to each other; 2 ashen, a computer fraction at war with
// the wardens; 3 Mutants, at war with everyone for ever): downgrades, offers and their answers,
// money sent and asked for, how the history links an answer to its offer, and the computer
// fractions' decisions.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "core/MemoryResource.h"
#include "tests/UnitsGameLogic/ActionFixture.h"

namespace {

using R = TFractionResources;
using enum TDiplomacyStatus;

// Fixture for the diplomacy tests. An event is built with Between() or Offer(), then goes through
// Check(), which only returns the refusal, through Apply(), or through Force(), which skips the
// check. The applied event is read from the history with Last().
class DiplomacyTest : public ActionFixture {
protected:
  void PrepareScenario() override {
    // FProfileKeys has to be filled by then: derived fixtures do it in their constructors, which
    // GoogleTest runs before SetUp. Left empty, it changes nothing in the profile.
    for (const auto& [key, value] : FProfileKeys) SetKey(Scenario("ai.ini"), "ashen_ai", key, value);
  }
  void SetUp() override {
    ActionFixture::SetUp();
    Change([&](TGameData&) {
      // Round amounts to count from: each event here costs its creator one command point, so 9 are
      // left after the first.
      Wardens()->SetResources(R::frMoney, 1000);
      Wardens()->SetResources(R::frCommands, 10);
    });
  }
  std::string Name(std::int32_t AFraction) { return Fraction(AFraction)->Info().Name(); }
  TDiplomacyStatus Status(std::int32_t A, std::int32_t B) {
    TLobbyReadLock lock(Lobby());
    return Game().GetDiplomaticStatus(A, B);
  }
  void SetStatus(std::int32_t A, std::int32_t B, TDiplomacyStatus AStatus) {
    Change([&](TGameData& AGame) { AGame.SetDiplomaticStatus(A, B, AStatus); });
  }
  // Starts the next day as the turn cycle does.
  void NextDay() { Force(Make<TNewDayStarted>()); }
  // Gives the ashen the knowledge of a computer fraction, with its profile.
  TFractionKnownData* AshenMind() {
    // The fraction takes ownership of the data. The pointer returned is borrowed and becomes
    // invalid if the data is set again.
    Change([&](TGameData&) { Fraction(kAshen)->SetKnownData(std::make_unique<TFractionKnownData>(Fraction(kAshen))); });
    return Fraction(kAshen)->KnownData();
  }
  // Stations ACount novices of AFraction in its first zone and none elsewhere.
  void SetArmy(std::int32_t AFraction, std::int32_t ACount) {
    Change([&](TGameData&) {
      TFractionData& fraction = *Fraction(AFraction);
      // All zones are emptied first, so that the whole army is exactly ACount novices wherever the
      // fraction had troops before.
      for (std::int32_t i = 0; i < fraction.ZonesCount(); ++i) fraction.Zone(i)->SetTroops({});
      fraction.Zone(0)->SetTroops({ACount, 0, 0, 0});
    });
  }

  std::vector<std::pair<std::string, std::string>> FProfileKeys;  // the ashen's profile keys to change
};

// --- lowering the status -----------------------------------------------------------------

struct TDowngradeCase {
  const char* Name;
  TDiplomacyStatus From, To;
  // Empty when the step is allowed. Message is read only in that case.
  std::string Refusal;
  std::string Message;  // with the drifters' name for %s
};

class DowngradeTest : public DiplomacyTest, public testing::WithParamInterface<TDowngradeCase> {};

TEST_P(DowngradeTest, LowersOneStepOrRefuses) {
  const TDowngradeCase& c = GetParam();
  // Sets the starting relation directly, so each case is independent of the sample's own
  // diplomacy.
  SetStatus(kWardens, kDrifters, c.From);
  auto downgrade = Between<TDiplomacyDowngradeBase>(kWardens, kDrifters);
  {
    // PostProcess works on the game's state outside the event thread, so the lobby is locked for
    // reading while it runs.
    TLobbyReadLock lock(Lobby());
    downgrade->PostProcess();  // no range error below war
  }
  EXPECT_EQ(Check(*downgrade), c.Refusal);
  // A refused case ends here: there is no applied event to look at.
  if (!c.Refusal.empty()) return;
  Apply(std::move(downgrade));
  EXPECT_EQ(Status(kWardens, kDrifters), c.To);
  TDiplomacyDowngradeBase* applied = Last<TDiplomacyDowngradeBase>();
  EXPECT_EQ(applied->DiplomacyLevel(), c.To);
  EXPECT_EQ(Resource(kWardens, R::frCommands), 9);
  EXPECT_EQ(applied->GetMessage(), Format(c.Message, Name(kDrifters)));
  // The wardens read their own downgrade in this colour whether it ends in peace or in war; the
  // test after the cases shows another colour for a downgrade between others.
  EXPECT_EQ(applied->GetColor(), 0x008000);
  EXPECT_EQ(applied->Ideology(), Wardens()->Ideology());
  // The list holds every fraction but the creator, in index order. Only the entry of the drifters
  // has changed.
  const std::vector<TFractionDiplomacyStatus> expected{{kDrifters, c.To}, {kAshen, dsWar}, {kMutants, dsAlwaysWar}};
  EXPECT_EQ(applied->OfferStatuses(), expected) << "the snapshot after the change";
}

// One downgrade is one step: an alliance becomes neutrality and not war. War is the lowest step,
// and a fixed relation has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, DowngradeTest,
    testing::Values(TDowngradeCase{"AllianceToNeutrality", dsAlly, dsNeutral, "", "You made peace with %s."},
                    TDowngradeCase{"NeutralityToWar", dsNeutral, dsWar, "", "You declared war on %s."},
                    TDowngradeCase{"NothingBelowWar", dsWar, dsWar, "There are no worse relations than these.", ""},
                    TDowngradeCase{"AlwaysStays", dsAlwaysAlly, dsAlwaysAlly, "These relations can never change.", ""}),
    [](const testing::TestParamInfo<TDowngradeCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(DiplomacyTest, OthersReadADowngradeInTheThirdPerson) {
  auto downgrade = Between<TDiplomacyDowngradeBase>(kDrifters, kAshen);
  // Exactly the price of the downgrade, so the balance ends at 0.
  Change([&](TGameData&) { Fraction(kDrifters)->SetResources(R::frCommands, 1); });
  Apply(std::move(downgrade));
  TDiplomacyDowngradeBase* applied = Last<TDiplomacyDowngradeBase>();
  EXPECT_EQ(applied->GetMessage(), Name(kAshen) + " is now at war.");
  EXPECT_EQ(applied->GetColor(), 0x0000FF);
  EXPECT_EQ(applied->GetDetailLevel(), 2);
  EXPECT_EQ(Resource(kDrifters, R::frCommands), 0);
}

TEST_F(DiplomacyTest, ADowngradeThatSkippedTheCheckLeavesAnAlwaysStatus) {
  // Force() brings the event past the check that would refuse it. Applying it must then leave the
  // fixed status alone and record that status in the event.
  Force(Between<TDiplomacyDowngradeBase>(kWardens, kMutants));
  EXPECT_EQ(Status(kWardens, kMutants), dsAlwaysWar);
  EXPECT_EQ(Last<TDiplomacyDowngradeBase>()->DiplomacyLevel(), dsAlwaysWar);
  Apply(Between<TDiplomacyDowngradeBase>(kWardens, kDrifters));  // the event thread goes on
  EXPECT_EQ(Status(kWardens, kDrifters), dsWar);
}

// --- sending money -----------------------------------------------------------------------

struct TMoneyCase {
  const char* Name;
  // Amount is what the wardens send, Commands what they own, and Receiver the drifters' money
  // before the transfer.
  std::int32_t Amount, Commands, Receiver;
  std::string Refusal;
};

class MoveMoneyTest : public DiplomacyTest, public testing::WithParamInterface<TMoneyCase> {};

// Only the check runs, so no case moves money.
TEST_P(MoveMoneyTest, NamesWhatIsWrong) {
  const TMoneyCase& c = GetParam();
  Change([&](TGameData&) {
    Wardens()->SetResources(R::frCommands, c.Commands);
    Fraction(kDrifters)->SetResources(R::frMoney, c.Receiver);
  });
  auto send = Between<TMoveMoneyBase>(kWardens, kDrifters);
  send->SetMoney(c.Amount);
  EXPECT_EQ(Check(*send), c.Refusal);
}

// The wardens own 1000, so sending 1000 with a single command point sits on both limits and
// passes. An amount of zero or less is reported alone, even with no points left; a shortage of
// money and one of points are reported together. In the last case 2147483000 + 1000 = 2147484000
// would exceed the 32-bit maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveMoneyTest,
    testing::Values(TMoneyCase{"Allowed", 1000, 1, 0, ""},
                    TMoneyCase{"Nothing", 0, 0, 0, "Choose an amount above zero."},
                    TMoneyCase{"TakingFromTheReceiver", -500, 1, 5000, "Choose an amount above zero."},
                    TMoneyCase{"MoneyAndCommandsShort", 1001, 0, 0, kNoMoney + "\r" + kNoCommands},
                    TMoneyCase{"TheReceiversSumOverflows", 1000, 1, 2147483000, kTooBigSum}),
    [](const testing::TestParamInfo<TMoneyCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(DiplomacyTest, SentMoneyMovesFromTheSenderToTheReceiver) {
  // Read from the sample and not set, so the expectation below is stated as a difference.
  const std::int32_t before = Resource(kDrifters, R::frMoney);
  auto send = Between<TMoveMoneyBase>(kWardens, kDrifters);
  send->SetMoney(300);
  Apply(std::move(send));
  EXPECT_EQ(Resource(kWardens, R::frMoney), 700);
  EXPECT_EQ(Resource(kWardens, R::frCommands), 9);
  EXPECT_EQ(Resource(kDrifters, R::frMoney), before + 300);
  EXPECT_EQ(Last<TMoveMoneyBase>()->GetMessage(), "Money sent to " + Name(kDrifters) + ".");
}

// The rows of money sent and asked for read alike in the logs of the two fractions: the sender
// and the asker see their own at the log's default detail, as the receiver and the asked do.
TEST_F(DiplomacyTest, TheMoneyRowsReadAlikeForBothFractions) {
  // Sets the detail level up to which rows enter the log; both events have to pass it for either
  // reader.
  SetSetting("Main", "GameLogPriority", "3");
  auto send = Between<TMoveMoneyBase>(kWardens, kDrifters);
  send->SetMoney(300);
  Apply(std::move(send));
  TMoveMoneyBase* sent = Last<TMoveMoneyBase>();
  auto ask = Between<TDiplomacyRequestMoneyBase>(kWardens, kDrifters);
  ask->SetMoney(50);
  Apply(std::move(ask));
  TDiplomacyRequestMoneyBase* asked = Last<TDiplomacyRequestMoneyBase>();
  // A log row is the day, the creator's name and the event's message. The creator is named first,
  // so the sentence after it reads correctly for both fractions.
  const std::string sentRow = "Day 1. " + Name(kWardens) + ": Money sent to " + Name(kDrifters) + ".";
  const std::string askedRow = "Day 1. " + Name(kWardens) + ": Money asked of " + Name(kDrifters) + ".";
  for (const std::int32_t slot : {0, 1}) {
    SCOPED_TRACE(slot == 0 ? "the wardens read" : "the drifters read");
    // Whether an event belongs in the log depends on the active player, so each row is asked for
    // once from each side.
    Lobby().SetActivePlayer(slot);
    EXPECT_TRUE(sent->NeedAddToLog());
    EXPECT_EQ(sent->LogMessage(), sentRow);
    EXPECT_TRUE(asked->NeedAddToLog());
    EXPECT_EQ(asked->LogMessage(), askedRow);
  }
  Lobby().SetActivePlayer(0);
}

// --- offers and their answers ------------------------------------------------------------

TEST_F(DiplomacyTest, AnAcceptedAllianceSetsTheStatusAndTheAnswerLinksToTheOffer) {
  Apply(Offer(kWardens, kDrifters, dsAlly));
  TDiplomacyOfferBase* offer = Last<TDiplomacyOfferBase>();
  EXPECT_EQ(Resource(kWardens, R::frCommands), 9);
  EXPECT_EQ(Status(kWardens, kDrifters), dsNeutral) << "an offer alone changes nothing";
  EXPECT_EQ(offer->GetMessage(), "You offered " + Name(kDrifters) + " an alliance.");
  EXPECT_EQ(offer->Reply(), nullptr);

  // Answers for the drifters by creating and applying a reply event of its own. It returns the
  // refusal, and an empty string means that the answer took effect.
  EXPECT_EQ(offer->SetReply(true), "");
  EXPECT_EQ(Status(kWardens, kDrifters), dsAlly);
  TDiplomacyReplyBase* reply = Last<TDiplomacyReplyBase>();
  ASSERT_TRUE(reply);
  // The link runs from the offer to its answer; it was null until the answer was applied.
  EXPECT_EQ(offer->Reply(), reply);
  EXPECT_EQ(reply->EventCreator(), Fraction(kDrifters));
  EXPECT_EQ(reply->OtherFraction(), Wardens());
  EXPECT_EQ(reply->GetMessage(), "Alliance agreed with " + Name(kWardens) + ".");
  EXPECT_EQ(reply->GetColor(), 0x008000);
  EXPECT_EQ(reply->GetDetailLevel(), 3);
  // OtherStatuses is the view of the wardens, who made the offer, and SenderStatuses that of the
  // drifters, who answer. Each list leaves out its own fraction, so the first entry is 1 for the
  // wardens and 0 for the drifters.
  EXPECT_EQ(reply->OtherStatuses().front(), (TFractionDiplomacyStatus{kDrifters, dsAlly}));
  EXPECT_EQ(reply->SenderStatuses().front(), (TFractionDiplomacyStatus{kWardens, dsAlly}));
  EXPECT_EQ(reply->Ideology(), Fraction(kDrifters)->Ideology());

  // The second answer is refused although it says the opposite of the first, so an agreed alliance
  // cannot be undone this way.
  EXPECT_EQ(offer->SetReply(false), "There is no open offer to answer.") << "answered once";
  EXPECT_EQ(Status(kWardens, kDrifters), dsAlly);
}

// An offer's row tells each reader his side: its maker, its addressee and anybody else (who
// reads it in the debug mode only).
TEST_F(DiplomacyTest, EachReaderReadsAnOfferFromHisSide) {
  SetSetting("Main", "Debug", "True");
  // The drifters make two of the offers and need a command point for each.
  Change([&](TGameData&) { Fraction(kDrifters)->SetResources(R::frCommands, 10); });
  struct TCase {
    std::int32_t From, To;
    TDiplomacyStatus Type;
    // The slot that reads the row, which may be neither the maker nor the addressee.
    std::int32_t ReaderSlot;
    std::string Message;
  };
  const TCase cases[] = {
      {kWardens, kDrifters, dsAlly, 0, "You offered " + Name(kDrifters) + " an alliance."},
      {kWardens, kDrifters, dsAlly, 1, "You were offered an alliance."},
      {kWardens, kDrifters, dsNeutral, 0, "You offered " + Name(kDrifters) + " a truce."},
      {kWardens, kDrifters, dsNeutral, 1, "You were offered a truce."},
      {kDrifters, kAshen, dsAlly, 0, Name(kAshen) + " was offered an alliance."},
      {kDrifters, kAshen, dsNeutral, 0, Name(kAshen) + " was offered a truce."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    Apply(Offer(c.From, c.To, c.Type));
    TDiplomacyOfferBase* offer = Last<TDiplomacyOfferBase>();
    // The message is composed when it is read, so switching the reader after the offer was applied
    // is enough.
    Lobby().SetActivePlayer(c.ReaderSlot);
    EXPECT_EQ(offer->GetMessage(), c.Message);
    EXPECT_EQ(offer->LogMessage(), "Day 1. " + Name(c.From) + ": " + c.Message);
    // Each case starts again with the wardens as the active player.
    Lobby().SetActivePlayer(0);
  }
}

TEST_F(DiplomacyTest, ARefusedOfferLeavesTheStatus) {
  Apply(Offer(kWardens, kDrifters, dsNeutral));
  // The offer was made in neutrality. With war declared afterwards, a refusal that wrongly applied
  // the offer would show as a return to neutrality.
  SetStatus(kWardens, kDrifters, dsWar);
  EXPECT_EQ(Last<TDiplomacyOfferBase>()->SetReply(false), "");
  EXPECT_EQ(Status(kWardens, kDrifters), dsWar);
  TDiplomacyReplyBase* reply = Last<TDiplomacyReplyBase>();
  EXPECT_EQ(reply->GetMessage(), "Truce with " + Name(kWardens) + " refused.");
  // A refusal has detail level 4 and an agreement 3, so a log that stops at 3 shows only the
  // agreement.
  EXPECT_EQ(reply->GetDetailLevel(), 4);
}

TEST_F(DiplomacyTest, TwoOffersOfOneKindAreAnsweredInHistoryOrder) {
  Apply(Offer(kWardens, kDrifters, dsNeutral));
  // The newest event is the last of the history, so its index is the count less one. The index is
  // kept to find this offer again after more events.
  const std::int32_t first = History().GetCount() - 1;
  Apply(Offer(kWardens, kDrifters, dsNeutral));
  const std::int32_t second = History().GetCount() - 1;
  auto answer = [&] {
    // Built by hand and not through SetReply: the answer carries the two fractions and the kind of
    // offer, but not which offer is meant. The history has to pair them.
    auto reply = Between<TDiplomacyReplyBase>(kDrifters, kWardens);
    reply->SetOffer(dsNeutral);
    reply->SetIsApply(false);
    Apply(std::move(reply));
    return Last<TDiplomacyReplyBase>();
  };
  TDiplomacyReplyBase* one = answer();
  TDiplomacyReplyBase* two = answer();
  // The first answer belongs to the older open offer. Once that is answered, the second goes to
  // the next one.
  EXPECT_EQ(dynamic_cast<TDiplomacyOfferBase*>(History().GetEvent(first))->Reply(), one);
  EXPECT_EQ(dynamic_cast<TDiplomacyOfferBase*>(History().GetEvent(second))->Reply(), two);
}

TEST_F(DiplomacyTest, AnOfferIsAnsweredUntilTheEndOfTheNextDayOnly) {
  Apply(Offer(kWardens, kDrifters, dsAlly));
  NextDay();
  auto reply = Between<TDiplomacyReplyBase>(kDrifters, kWardens);
  reply->SetOffer(dsAlly);
  reply->SetIsApply(true);
  // Day 2 for an offer of day 1. Check() only looks, so the offer stays open and the refusal on
  // day 3 comes from its age.
  EXPECT_EQ(Check(*reply), "") << "yesterday's offer";
  NextDay();
  reply = Between<TDiplomacyReplyBase>(kDrifters, kWardens);
  reply->SetOffer(dsAlly);
  reply->SetIsApply(true);
  EXPECT_EQ(Check(*reply), "There is no open offer to answer.") << "the offer of the day before yesterday";
}

// On day 3 an offer of day 1 is too old to be answered. Measured against the current day, loading
// would therefore drop both links; measured against the day of the answer, offer and answer belong
// together.
TEST_F(DiplomacyTest, ALoadedHistoryLinksAnswersByTheDayTheyWereGiven) {
  // Offer and answer on the first day, loaded on the third: the answer's own day decides.
  Apply(Offer(kWardens, kDrifters, dsAlly));
  ASSERT_EQ(Last<TDiplomacyOfferBase>()->SetReply(true), "");
  auto ask = Between<TDiplomacyRequestMoneyBase>(kWardens, kDrifters);
  // A money request with a refused answer covers the second kind of link, and also shows that the
  // answer's own yes or no survives.
  ask->SetMoney(50);
  Apply(std::move(ask));
  ASSERT_EQ(Last<TDiplomacyRequestMoneyBase>()->SetReply(false), "");
  NextDay();
  NextDay();
  TMemoryResourceWriter writer;
  History().SaveEvents(writer, 0);
  TMemoryStream& bytes = writer.GetMemory();
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  {
    // Loading changes the history, so the lobby has to be locked for writing.
    TLobbyWriteLock lock(Lobby(), "test");
    History().LoadEvents(reader);
  }
  // The events are looked up again in the loaded history; pointers taken before loading are not
  // used.
  TDiplomacyOfferBase* offer = nullptr;
  TDiplomacyRequestMoneyBase* request = nullptr;
  for (std::int32_t i = 0; i < History().GetCount(); ++i) {
    if (auto* found = dynamic_cast<TDiplomacyOfferBase*>(History().GetEvent(i))) offer = found;
    if (auto* found = dynamic_cast<TDiplomacyRequestMoneyBase*>(History().GetEvent(i))) request = found;
  }
  ASSERT_TRUE(offer && request);
  ASSERT_TRUE(offer->Reply());
  EXPECT_TRUE(offer->Reply()->IsApply());
  // The answer keeps the day it was given, 1, although the game now stands at day 3.
  EXPECT_EQ(offer->Reply()->EventStep(), 1);
  ASSERT_TRUE(request->Reply());
  EXPECT_FALSE(request->Reply()->IsApply());
}

TEST_F(DiplomacyTest, OffersOfAnotherKindOrForEverFixedRelationsAreRefused) {
  // The number in the text is the value of the status, 3 for dsSelf and 6 for dsAlwaysAlly. Only
  // an alliance or a truce can be offered.
  EXPECT_EQ(Check(*Offer(kWardens, kDrifters, dsSelf)), "Unknown kind of diplomatic offer: 3.");
  EXPECT_EQ(Check(*Offer(kWardens, kDrifters, dsAlwaysAlly)), "Unknown kind of diplomatic offer: 6.");
  // The kind is allowed here; it is the fixed relation with the mutants that refuses the offer.
  EXPECT_EQ(Check(*Offer(kWardens, kMutants, dsNeutral)), "These relations can never change.");
  // A peer's or a save's offer of another kind does not even read.
  auto forged = Offer(kWardens, kDrifters, dsSelf);
  // Reading fails with a range error, so such an offer never gets as far as the check.
  EXPECT_THROW(RoundTrip("binary", *forged), ERangeError);
}

// --- money requests and their answers ----------------------------------------------------

TEST_F(DiplomacyTest, AGrantedRequestMovesTheMoneyOnce) {
  Change([&](TGameData&) { Fraction(kDrifters)->SetResources(R::frMoney, 500); });
  auto ask = Between<TDiplomacyRequestMoneyBase>(kWardens, kDrifters);
  ask->SetMoney(200);
  Apply(std::move(ask));
  TDiplomacyRequestMoneyBase* request = Last<TDiplomacyRequestMoneyBase>();
  EXPECT_EQ(Resource(kWardens, R::frCommands), 9);
  EXPECT_EQ(Resource(kWardens, R::frMoney), 1000) << "no money moves with the request";
  EXPECT_EQ(request->GetMessage(), "Money asked of " + Name(kDrifters) + ".");
  EXPECT_EQ(request->GetColor(), 0xFFFFFF);

  // The answer moves the 200: the wardens go from 1000 to 1200 and the drifters from 500 to 300.
  EXPECT_EQ(request->SetReply(true), "");
  EXPECT_EQ(Resource(kWardens, R::frMoney), 1200);
  EXPECT_EQ(Resource(kDrifters, R::frMoney), 300);
  TDiplomacyReplyMoneyBase* reply = Last<TDiplomacyReplyMoneyBase>();
  EXPECT_EQ(request->Reply(), reply);
  EXPECT_EQ(reply->GetMessage(), "The request of " + Name(kWardens) + " was granted.");
  EXPECT_EQ(reply->GetDetailLevel(), 3);
  // An answered request is closed, so repeating the grant cannot pay a second time.
  EXPECT_EQ(request->SetReply(true), "There is no open offer to answer.");
  EXPECT_EQ(Resource(kWardens, R::frMoney), 1200);
}

TEST_F(DiplomacyTest, AnAnswerGrantingMoneyItLacksIsRefused) {
  Change([&](TGameData&) { Fraction(kDrifters)->SetResources(R::frMoney, 100); });
  auto ask = Between<TDiplomacyRequestMoneyBase>(kWardens, kDrifters);
  ask->SetMoney(200);
  Apply(std::move(ask));
  // SetReply passes on the refusal of the reply's own check. The drifters hold 100 of the 200
  // asked, and nothing is taken from them.
  EXPECT_EQ(Last<TDiplomacyRequestMoneyBase>()->SetReply(true), kNoMoney);
  EXPECT_EQ(Resource(kDrifters, R::frMoney), 100);
}

// --- the computer fractions' answers -----------------------------------------------------

// The ashen accept neutrality from an army at least half theirs, border or not.
class AIOfferTest : public DiplomacyTest {
protected:
  AIOfferTest() {
    // The modifiers with and without a common border are equal, so the decision depends on the
    // armies alone and not on the map. A truce needs half the army of the ashen, an alliance twice
    // as much.
    FProfileKeys = {{"Diplomacy-ModificatorWithBorderForNeutral", "0.5"},
                    {"Diplomacy-ModificatorWithoutBorderForNeutral", "0.5"},
                    {"Diplomacy-ModificatorWithBorderForAlliance", "2"},
                    {"Diplomacy-ModificatorWithoutBorderForAlliance", "2"}};
  }
};

struct TAIOfferCase {
  const char* Name;
  TDiplomacyStatus Type;
  std::int32_t Wardens, Ashen;
  // The status after the answer. Both sides start at war, so dsWar here means that the offer was
  // refused.
  TDiplomacyStatus After;
};

class AIOfferDecisionTest : public AIOfferTest, public testing::WithParamInterface<TAIOfferCase> {};

TEST_P(AIOfferDecisionTest, ComparesTheArmiesWithTheProfilesModifier) {
  const TAIOfferCase& c = GetParam();
  // The armies are set before the mind is created and before the offer is made, so the decision
  // finds them in place.
  SetArmy(kWardens, c.Wardens);
  SetArmy(kAshen, c.Ashen);
  TFractionKnownData* mind = AshenMind();
  Apply(Offer(kWardens, kAshen, c.Type));
  TDiplomacyOfferBase* offer = Last<TDiplomacyOfferBase>();
  // ProcessAI is handed a fraction's knowledge and answers only for the fraction the offer was
  // made to; the wardens' own leaves it open.
  offer->ProcessAI(Wardens()->KnownData());  // another fraction's mind does nothing
  EXPECT_EQ(offer->Reply(), nullptr);
  offer->ProcessAI(mind);
  ASSERT_TRUE(offer->Reply());
  // No case accepts an offer and stays at war, so the expected answer follows from the final
  // status.
  EXPECT_EQ(offer->Reply()->IsApply(), c.After != dsWar);
  EXPECT_EQ(Status(kWardens, kAshen), c.After);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AIOfferDecisionTest,
    testing::Values(TAIOfferCase{"HalfTheArmyIsEnough", dsNeutral, 8, 16, dsNeutral},
                    TAIOfferCase{"LessIsNot", dsNeutral, 7, 16, dsWar},
                    TAIOfferCase{"AllianceNeedsTwice", dsAlly, 32, 16, dsAlly},
                    TAIOfferCase{"AllianceRefused", dsAlly, 31, 16, dsWar}),
    [](const testing::TestParamInfo<TAIOfferCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(AIOfferTest, AComputerCannotAnswerAnotherKindOfOffer) {
  TFractionKnownData* mind = AshenMind();
  // The offer is not applied, because its check would refuse this kind. ProcessAI is called on it
  // directly to reach the computer's own error.
  auto offer = Offer(kWardens, kAshen, dsSelf);
  try {
    offer->ProcessAI(mind);
    // Reached only if nothing was thrown. The exception is caught by hand so that its text can be
    // compared too.
    FAIL() << "no error";
  } catch (const EGameDataException& e) {
    EXPECT_EQ(e.Message(), "A computer fraction cannot answer this kind of offer.");
  }
}

struct TAIMoneyCase {
  const char* Name;
  // Both are text because they go into the profile as they stand. Balance is the sum the ashen
  // want to keep after giving.
  std::string CanGive, Balance;
  std::int32_t Ashen, Wardens, Asked;
  bool Given;
};

class AIMoneyTest : public DiplomacyTest, public testing::WithParamInterface<TAIMoneyCase> {
protected:
  AIMoneyTest() {
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can be used
    // here, in time for the profile to be written.
    FProfileKeys = {{"DiplomacyMoney-CanGive", GetParam().CanGive},
                    {"DiplomacyMoney-BalanceForGive", GetParam().Balance}};
  }
};

TEST_P(AIMoneyTest, GivesWhatItCanSpareToThePoorer) {
  const TAIMoneyCase& c = GetParam();
  Change([&](TGameData&) {
    // Both sums count: what the ashen can spare, and which of the two fractions is the richer.
    Fraction(kAshen)->SetResources(R::frMoney, c.Ashen);
    Wardens()->SetResources(R::frMoney, c.Wardens);
  });
  TFractionKnownData* mind = AshenMind();
  auto ask = Between<TDiplomacyRequestMoneyBase>(kWardens, kAshen);
  ask->SetMoney(c.Asked);
  Apply(std::move(ask));
  TDiplomacyRequestMoneyBase* request = Last<TDiplomacyRequestMoneyBase>();
  request->ProcessAI(mind);
  ASSERT_TRUE(request->Reply()) << "the computer always answers";
  EXPECT_EQ(request->Reply()->IsApply(), c.Given);
  // Only a granted request costs the ashen anything; a refusal leaves their money as it was.
  EXPECT_EQ(Resource(kAshen, R::frMoney), c.Given ? c.Ashen - c.Asked : c.Ashen);
}

// Traced: 2500 - 1000 = 1500 keeps the balance of 1000, while 1900 - 1000 = 900 does not. With
// 3000 the wardens are richer than the ashen with 2500 and get nothing. In the last case 500 -
// 1000 = -500 is still above the balance of -5000, so the ashen are willing, but they do not have
// the 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, AIMoneyTest,
    testing::Values(TAIMoneyCase{"Spares", "True", "1000", 2500, 1000, 1000, true},
                    TAIMoneyCase{"KeepsItsBalance", "True", "1000", 1900, 100, 1000, false},
                    TAIMoneyCase{"NotToTheRicher", "True", "1000", 2500, 3000, 1000, false},
                    TAIMoneyCase{"NeverGives", "False", "0", 9000, 0, 10, false},
                    // It would give, but lacks the money: its own check refuses, it says no.
                    TAIMoneyCase{"CannotPay", "True", "-5000", 500, 0, 1000, false}),
    [](const testing::TestParamInfo<TAIMoneyCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
