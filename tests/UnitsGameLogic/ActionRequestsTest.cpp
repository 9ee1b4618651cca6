// Every zone, diplomacy and attack action as a save or a peer hands it over: each travels
// through the ini and the binary stream, unapplied and applied, unchanged; and requests no
// player could make (negative and overflowing counts, forged and repeated answers, foreign
// zones, unreachable targets, no acting fraction) are refused with their reason and change
// nothing, also when one skips the check. The game is the small sample: 0 wardens (zones 1 and
// 6) and 1 drifters (zones 3 and 8) played by slots, 2 ashen (zones 5 and 9) at war with the
// wardens, 3 Mutants (zones 2, 4, 7 and 10).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/AttackZone.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "tests/UnitsGameLogic/ActionFixture.h"

namespace {

using R = TFractionResources;
using enum TTypeRecruit;
using enum TDiplomacyStatus;

// Feeds action events to a running game in two parameterized suites and two single tests.
// RequestTest supplies the builders and a game with money and both installations; the case tables
// hold lambdas that call those builders once the game exists. A case runs its Setup, then its
// Make, and the resulting event goes through a stream before its bytes, refusal text or effect are
// compared. Accepted events end up in the lobby's history, from which the tests pick them up
// again. Changes to the game and reads of its state happen under the lobby's locks.
class RequestTest;
using TMaker = std::function<std::unique_ptr<TBaseEvent>(RequestTest&)>;
using TSetup = std::function<void(RequestTest&)>;

// The psy installation and the mixer stand in the ashen's zone 9.
class RequestTest : public ActionFixture {
public:
  using ActionFixture::Apply;
  using ActionFixture::Between;
  using ActionFixture::Change;
  using ActionFixture::Fraction;
  using ActionFixture::Make;
  using ActionFixture::Offer;
  using ActionFixture::Zone;

  // A zone action of AFraction on AZone, whoever owns the zone (as a forged request names it).
  template <class T>
  std::unique_ptr<T> OnZone(TFractionData* AFraction, std::int32_t AZone) {
    // The zone is set while its owner is the creator, and the wanted creator replaces the owner
    // only afterwards, so the event ends up with a zone and a creator that need not match.
    // OnZone(Fraction(0), 3), for example, passes through fraction 1, the owner of zone 3, and
    // finishes with the wardens as creator. A null AFraction leaves the event without a creator.
    auto event = Make<T>();
    event->SetEventCreator(Zone(AZone)->Owner());
    event->SetZone(Zone(AZone));
    event->SetEventCreator(AFraction);
    return event;
  }
  // The creator stays the one Make gives, the wardens, whatever zones are named. Move(3, 8, ...)
  // is therefore a wardens' request on a drifters' army, not a move by the drifters. The first
  // number of AUnits counts the recruits.
  std::unique_ptr<TArmyMove> Move(std::int32_t AFrom, std::int32_t ATo, const TRecruits& AUnits) {
    auto move = Make<TArmyMove>();
    move->SetFromZone(Zone(AFrom));
    move->SetToZone(Zone(ATo));
    move->SetUnitsCount(AUnits);
    return move;
  }
  // Like Move, it leaves the creator as the wardens. A shelling is the same event with
  // SetIsShelling called on the result, so there is no separate builder for it.
  std::unique_ptr<TAtackZoneBase> Attack(std::int32_t AFrom, std::int32_t ATo, const TRecruits& AUnits) {
    auto attack = Make<TAtackZoneBase>();
    attack->SetFromZone(Zone(AFrom));
    attack->SetToZone(Zone(ATo));
    attack->SetUnitsCount(AUnits);
    return attack;
  }
  // ACreator is the side that answers and AOther the side whose offer is answered, the reverse of
  // the offer itself: Offer(1, 0, dsAlly) is met by Answer(0, 1, dsAlly, ...). AType has to repeat
  // the offered status, and AApply false declines it.
  std::unique_ptr<TDiplomacyReplyBase> Answer(std::int32_t ACreator, std::int32_t AOther, TDiplomacyStatus AType,
                                              bool AApply) {
    auto reply = Between<TDiplomacyReplyBase>(ACreator, AOther);
    reply->SetOffer(AType);
    reply->SetIsApply(AApply);
    return reply;
  }
  // ACreator is the side that wants the money and AOther the side asked to pay. AMoney is passed
  // on unchecked, so that zero or negative sums can reach CheckResources.
  std::unique_ptr<TDiplomacyRequestMoneyBase> Ask(std::int32_t ACreator, std::int32_t AOther, std::int32_t AMoney) {
    auto ask = Between<TDiplomacyRequestMoneyBase>(ACreator, AOther);
    ask->SetMoney(AMoney);
    return ask;
  }
  // Builds an accepting answer; there is no parameter for declining. ACreator pays and AOther is
  // the one who asked, so Ask(1, 0, 77) is met by Grant(0, 1, 77). The sum has to equal the
  // requested one, or the request does not count as the one being answered.
  std::unique_ptr<TDiplomacyReplyMoneyBase> Grant(std::int32_t ACreator, std::int32_t AOther, std::int32_t AMoney) {
    auto reply = Between<TDiplomacyReplyMoneyBase>(ACreator, AOther);
    reply->SetMoney(AMoney);
    reply->SetIsApply(true);
    return reply;
  }
  // Looks in the running scenario, so it can be called only while a game is up. The case tables
  // keep to this by calling it inside their lambdas: gtest builds the parameter values before a
  // fixture's SetUp runs.
  const TGoodsInfo* Good(const char* AName) { return TGameEngine::RunningScenario().GetGoodsByName(AName); }

protected:
  // Both installations are placed in zone 9, so that one change of that zone's owner decides who
  // may switch them. The BrainAlarm case gives the zone to the wardens first, while
  // SwitchingAForeignInstallation leaves it with the ashen.
  void PrepareScenario() override {
    SetKey(Scenario("settings.ini"), "Main", "BrainPsy", "True");
    SetKey(Scenario("settings.ini"), "Main", "BrainPsyBasedZona", "9");
    SetKey(Scenario("settings.ini"), "Main", "BrainMixer", "True");
    SetKey(Scenario("settings.ini"), "Main", "BrainMixerBasedZona", "9");
    SetKey(Scenario("settings.ini"), "Main", "BrainMixer-PlayerCanChangeStatus", "True");
  }
  void SetUp() override {
    // The base SetUp has to come first: it creates the lobby and begins the game whose fractions
    // are changed below.
    ActionFixture::SetUp();
    Change([&](TGameData&) {
      for (const std::int32_t fraction : {kWardens, kDrifters}) {
        // Round amounts for both player slots keep the valid cases from failing for lack of means,
        // and give the sums in the tables a known base: a gift of 123 is covered by 1000, one of
        // 2147483647 is not. The computer fractions keep what the sample gives them.
        Fraction(fraction)->SetResources(R::frMoney, 1000);
        Fraction(fraction)->SetResources(R::frCommands, 10);
      }
    });
  }
};

// --- the stream forms --------------------------------------------------------------------

struct TTripCase {
  // Becomes the last part of the gtest name, so it must be unique within the table and consist of
  // letters, digits or underscores.
  const char* Name;
  TSetup Setup;  // what must happen before (may be empty)
  TMaker Make;
};

// gtest makes a new fixture object and runs SetUp again for each case, so what one case's Setup or
// request does to its game is not carried into the next through the fixture.
class RoundTripTest : public RequestTest, public testing::WithParamInterface<TTripCase> {};

// What reading gives back is written again to the same bytes, so every key is read into the
// field it was written from (the requests hold no field at its initial value); the log line,
// which reads the results, is the same too.
TEST_P(RoundTripTest, TravelsUnappliedAndAppliedThroughBothForms) {
  const TTripCase& c = GetParam();
  // Setup runs before Make, since a request may rest on what Setup brings about: an answer needs
  // its offer applied first. The null entries in the table become an empty function, which must
  // not be called.
  if (c.Setup) c.Setup(*this);
  std::unique_ptr<TBaseEvent> request = c.Make(*this);
  for (const char* form : {"binary", "ini"}) {
    // The request is only read here and stays owned by the test, so both forms start from the same
    // object and the untouched original can be applied afterwards.
    std::unique_ptr<TBaseEvent> read = RoundTrip(form, *request);
    ASSERT_TRUE(read) << form;
    EXPECT_EQ(read->GetClass().ClassName(), request->GetClass().ClassName()) << form;
    EXPECT_FALSE(read->ProcessedEvent()) << form;
    // Both sides are compared in the binary form, also after a trip through the ini. A value lost
    // or altered in the text form therefore shows as a difference in bytes, without a comparison
    // written for each field.
    EXPECT_EQ(Written(*read), Written(*request)) << form;
  }
  // Apply takes the event over and leaves request null, so the applied event has to be fetched
  // from the end of the history. The event there carries its results as well, which is why the
  // second loop repeats the trip instead of relying on the first.
  Apply(std::move(request));
  TBaseEvent* applied = History().GetEvent(History().GetCount() - 1);
  ASSERT_TRUE(applied->ProcessedEvent());
  for (const char* form : {"binary", "ini"}) {
    std::unique_ptr<TBaseEvent> read = RoundTrip(form, *applied);
    ASSERT_TRUE(read) << form;
    EXPECT_TRUE(read->ProcessedEvent()) << form;
    EXPECT_EQ(Written(*read), Written(*applied)) << form;
    // Log lines are built under the read lock, as a refusal text is in Check. The lock lives for
    // one pass of the loop and is released before the next RoundTrip.
    TLobbyReadLock lock(Lobby());
    EXPECT_EQ(read->GetLogMessage(), applied->GetLogMessage()) << form;
  }
}

// Armor and weapon are two different goods, so a reader that swapped the two would write different
// bytes. It is a plain function returning the base type, and so fits the table directly as a
// maker.
std::unique_ptr<TBaseEvent> Search(RequestTest& T) {
  auto search = T.OnZone<TSearchArtifactsBase>(T.Fraction(0), 6);
  search->SetUnitRank(trSkilled);
  search->SetArmor(T.Good("paddedcoat"));
  search->SetWeapon(T.Good("carbine"));
  return search;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RoundTripTest,
    testing::Values(
        TTripCase{"Search", nullptr, Search},
        TTripCase{"ComputersSearch", nullptr,
                  [](RequestTest& T) {
                    // The ashen search in their own zone 9 with the computer flag set, and no
                    // rank, armor or weapon is given. The same flag on a search by the wardens is
                    // refused, as AnAIFlagOnAPlayersSearch shows.
                    auto search = T.OnZone<TSearchArtifactsBase>(T.Fraction(2), 9);
                    search->SetIsAIAction(true);
                    return std::unique_ptr<TBaseEvent>(std::move(search));
                  }},
        TTripCase{"Spy", nullptr,
                  [](RequestTest& T) {
                    auto spy = T.Make<TSpyEventBase>();
                    // Zone 5 belongs to the ashen while the event's creator is the wardens: unlike
                    // the building and search events, a spy is sent into a zone of somebody else.
                    spy->SetZone(T.Zone(5));
                    spy->SetSpyUnit(trVeteran);
                    return std::unique_ptr<TBaseEvent>(std::move(spy));
                  }},
        TTripCase{"ClearZone",
                  [](RequestTest& T) { T.Change([&](TGameData&) { T.Zone(6)->SetMutants({2, 1, 0, 0}); }); },
                  [](RequestTest& T) {
                    // Setup has put mutants into the wardens' own zone 6, two of the first kind
                    // and one of the second, so that the three recruits and one regular sent here
                    // have something to fight.
                    auto clear = T.OnZone<TClearZoneBase>(T.Fraction(0), 6);
                    clear->SetUnitsCount({3, 1, 0, 0});
                    return std::unique_ptr<TBaseEvent>(std::move(clear));
                  }},
        TTripCase{"MakeBuild", nullptr,
                  [](RequestTest& T) {
                    auto build = T.OnZone<TMakeBuild>(T.Fraction(0), 6);
                    // The building is looked up when the lambda runs, because the table itself is
                    // built before a scenario is running.
                    build->SetBuilding(TGameEngine::RunningScenario().GetBuildByName("watchtower"));
                    return std::unique_ptr<TBaseEvent>(std::move(build));
                  }},
        TTripCase{"DestroyBuild", nullptr,
                  [](RequestTest& T) {
                    auto demolish = T.OnZone<TDestroyBuild>(T.Fraction(0), 1);
                    demolish->SetBuilding(TGameEngine::RunningScenario().GetBuildByName("barracks"));
                    return std::unique_ptr<TBaseEvent>(std::move(demolish));
                  }},
        TTripCase{"LeaveZone", nullptr,
                  [](RequestTest& T) { return std::unique_ptr<TBaseEvent>(T.OnZone<TLeaveZoneBase>(T.Fraction(0), 6)); }},
        TTripCase{"SetMainZone", nullptr,
                  [](RequestTest& T) {
                    return std::unique_ptr<TBaseEvent>(T.OnZone<TSetMainZoneBase>(T.Fraction(0), 6));
                  }},
        TTripCase{"ArmyMove", nullptr,
                  [](RequestTest& T) { return std::unique_ptr<TBaseEvent>(T.Move(1, 6, {2, 1, 1, 0})); }},
        TTripCase{"BrainAlarm",
                  [](RequestTest& T) { T.Change([&](TGameData&) { T.Zone(9)->SetOwner(T.Fraction(0)); }); },
                  [](RequestTest& T) {
                    // Setup has made the wardens owners of zone 9. Without that the request would
                    // be refused, since switching belongs to the owner of the installation's zone,
                    // and Apply accepts no refusal.
                    auto alarm = T.Make<TBrainAlarmEventBase>();
                    alarm->SetNumEvent(TSpecialEvents::seBrainMixerAlarmEvent);
                    alarm->SetTurnOn(true);
                    return std::unique_ptr<TBaseEvent>(std::move(alarm));
                  }},
        TTripCase{"Downgrade", nullptr,
                  [](RequestTest& T) {
                    // Aimed at the drifters because the relation must still have room to fall.
                    // Against the ashen, with whom the wardens are already at war, the same event
                    // is refused in DowngradeBelowWar.
                    return std::unique_ptr<TBaseEvent>(T.Between<TDiplomacyDowngradeBase>(0, 1));
                  }},
        TTripCase{"MoveMoney", nullptr,
                  [](RequestTest& T) {
                    auto send = T.Between<TMoveMoneyBase>(0, 1);
                    send->SetMoney(123);
                    return std::unique_ptr<TBaseEvent>(std::move(send));
                  }},
        TTripCase{"Offer", nullptr, [](RequestTest& T) { return std::unique_ptr<TBaseEvent>(T.Offer(0, 1, dsAlly)); }},
        TTripCase{"Answer", [](RequestTest& T) { T.Apply(T.Offer(1, 0, dsAlly)); },
                  [](RequestTest& T) { return std::unique_ptr<TBaseEvent>(T.Answer(0, 1, dsAlly, true)); }},
        TTripCase{"RequestMoney", nullptr, [](RequestTest& T) { return std::unique_ptr<TBaseEvent>(T.Ask(0, 1, 77)); }},
        TTripCase{"AnswerMoney", [](RequestTest& T) { T.Apply(T.Ask(1, 0, 77)); },
                  [](RequestTest& T) { return std::unique_ptr<TBaseEvent>(T.Grant(0, 1, 77)); }},
        TTripCase{"Shelling", nullptr,
                  [](RequestTest& T) {
                    // The flag is set on an otherwise normal attack from zone 1 on the Mutants'
                    // zone 2, with 8 recruits, 3 regulars and 1 veteran. Setting it to true makes
                    // the bytes show whether it was read back.
                    auto attack = T.Attack(1, 2, {8, 3, 1, 0});
                    attack->SetIsShelling(true);
                    return std::unique_ptr<TBaseEvent>(std::move(attack));
                  }},
        // A fallen main base: the loot travels with the request's keys.
        TTripCase{"AttackOnAMainBase",
                  [](RequestTest& T) {
                    // The four changes go together under one write lock. Zone 2 becomes the
                    // wardens' foothold with 5 recruits, zone 3 loses its defenders, and war makes
                    // it a target: the 5 attackers then meet 0 troops. An alliance instead of war
                    // would leave the zone unreachable, as AttackOnAnAlly shows.
                    T.Change([&](TGameData& AGame) {
                      T.Zone(2)->SetOwner(T.Fraction(0));
                      T.Zone(2)->SetTroops({5, 0, 0, 0});
                      T.Zone(3)->SetTroops({});
                      AGame.SetDiplomaticStatus(0, 1, dsWar);
                    });
                  },
                  [](RequestTest& T) { return std::unique_ptr<TBaseEvent>(T.Attack(2, 3, {5, 0, 0, 0})); }}),
    [](const testing::TestParamInfo<TTripCase>& AInfo) { return std::string(AInfo.param.Name); });

// The statuses an offer, a money request or a downgrade met at its addressee's ("Offer2",
// "Other2") are written and read by this build without screens as by one with them.
TEST_F(RequestTest, TheStatusesAtTheAddresseesTravelWithAnAppliedOfferRequestOrDowngradeInBothForms) {
  // The two lists differ in length, in fractions and in statuses, so a reader that swapped them or
  // dropped an entry would fail the comparisons below.
  const TDiplomacyStatuses offering = {{1, dsAlly}, {2, dsWar}}, addressed = {{0, dsNeutral}};
  Apply(Offer(0, 1, dsAlly));
  // The statuses are set by hand on the event already in the history, after Apply has returned and
  // the event thread has settled. The pointer taken next is used after two more events were added,
  // so the test relies on the history keeping its events in place.
  Last<TDiplomacyOfferBase>()->SetArrivalStatuses(offering, addressed);
  TBaseEvent* offer = Last<TBaseEvent>();
  Apply(Ask(0, 1, 12));
  // The lists are passed the other way round than for the offer, so the request is tested with one
  // status at the offering side and two at the addressee.
  Last<TDiplomacyRequestMoneyBase>()->SetArrivalStatuses(addressed, offering);
  TBaseEvent* request = Last<TBaseEvent>();
  // The wardens and the ashen begin at war, below which no downgrade is possible. Raising them to
  // allies first gives the downgrade a step to take.
  Change([](TGameData& AGame) { AGame.SetDiplomaticStatus(0, 2, dsAlly); });
  Apply(Between<TDiplomacyDowngradeBase>(0, 2));
  Last<TDiplomacyDowngradeBase>()->SetArrivalStatuses(offering, addressed);
  TBaseEvent* downgrade = Last<TBaseEvent>();
  for (const char* form : {"binary", "ini"}) {
    SCOPED_TRACE(form);
    const auto readOffer = RoundTrip(form, *offer);
    // The cast also covers a failed read: a null event stays null, so the one assertion below
    // catches both a missing event and one of a different class.
    const auto* offerBack = dynamic_cast<const TDiplomacyOfferBase*>(readOffer.get());
    ASSERT_NE(offerBack, nullptr);
    EXPECT_EQ(offerBack->ArrivalOfferStatuses(), offering);
    EXPECT_EQ(offerBack->ArrivalOtherStatuses(), addressed);
    EXPECT_EQ(Written(*readOffer), Written(*offer));
    const auto readRequest = RoundTrip(form, *request);
    const auto* requestBack = dynamic_cast<const TDiplomacyRequestMoneyBase*>(readRequest.get());
    ASSERT_NE(requestBack, nullptr);
    EXPECT_EQ(requestBack->ArrivalOfferStatuses(), addressed);
    EXPECT_EQ(requestBack->ArrivalOtherStatuses(), offering);
    EXPECT_EQ(Written(*readRequest), Written(*request));
    const auto readDowngrade = RoundTrip(form, *downgrade);
    const auto* downgradeBack = dynamic_cast<const TDiplomacyDowngradeBase*>(readDowngrade.get());
    ASSERT_NE(downgradeBack, nullptr);
    EXPECT_EQ(downgradeBack->ArrivalOfferStatuses(), offering);
    EXPECT_EQ(downgradeBack->ArrivalOtherStatuses(), addressed);
    EXPECT_EQ(Written(*readDowngrade), Written(*downgrade));
  }
}

// The actions are listed by hand, so a new action class is covered only once it is added here. An
// event made blank has no zone, building or other fraction set by the test, and its log line has
// to cope with that.
TEST_F(RequestTest, EveryActionBaseIsRegisteredAndMakesAWholeEvent) {
  for (const TEventClass* action :
       {&TSearchArtifactsBase::ClassType(), &TSpyEventBase::ClassType(), &TClearZoneBase::ClassType(),
        &TMakeBuild::ClassType(), &TDestroyBuild::ClassType(), &TLeaveZoneBase::ClassType(),
        &TSetMainZoneBase::ClassType(), &TArmyMove::ClassType(), &TBrainAlarmEventBase::ClassType(),
        &TDiplomacyDowngradeBase::ClassType(), &TMoveMoneyBase::ClassType(), &TDiplomacyOfferBase::ClassType(),
        &TDiplomacyReplyBase::ClassType(), &TDiplomacyRequestMoneyBase::ClassType(),
        &TDiplomacyReplyMoneyBase::ClassType(), &TAtackZoneBase::ClassType()}) {
    // Compares addresses, not names: the factory must hand back this very class object, which
    // fails both when the class is not registered and when a different one is installed in its
    // place.
    EXPECT_EQ(GetEventFactory().InstalledClass(*action), action) << action->ClassName();
    // Made and logged blank, as a save's event of a class without fields would be.
    std::unique_ptr<TBaseEvent> blank = action->NewInstance();
    ASSERT_TRUE(blank) << action->ClassName();
    TLobbyReadLock lock(Lobby());
    // The text is dropped on purpose; what counts is that building it from unset fields neither
    // crashes nor throws.
    blank->GetLogMessage();
  }
}

// --- requests no player could make -------------------------------------------------------

struct THostileCase {
  // Used as the gtest name of the case, under the same limits as in TTripCase.
  const char* Name;
  TSetup Setup;  // legitimate events before (may be empty)
  TMaker Make;
  // The complete text CheckResources must return, not a part of it. Where several reasons apply
  // they are joined by "\r" in the order the check finds them, as in OverflowingGift.
  std::string Refusal;
  // Skipping the check must not change the state or end the event thread either (the action
  // spends nothing when it cannot act).
  bool Forceable;
};

// Kept apart from RoundTripTest because the two take different parameter types and a refused
// request needs another sequence of checks.
class HostileRequestTest : public RequestTest, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileRequestTest, IsRefusedWithItsReasonAndChangesNothing) {
  const THostileCase& c = GetParam();
  if (c.Setup) c.Setup(*this);
  // Taken after Setup, so that the legitimate events before the request are part of the state to
  // be kept, and before Make, so that building, sending and checking the request are all covered
  // by the comparison.
  const std::string before = SavedState();
  std::unique_ptr<TBaseEvent> request = c.Make(*this);
  // As a peer sends it.
  std::unique_ptr<TBaseEvent> received = RoundTrip("binary", *request);
  ASSERT_TRUE(received);
  // The check runs on the copy that was read back, so the bad values must survive the stream: a
  // count of -5 silently turned into 0 would bring another answer than the expected one.
  EXPECT_EQ(Check(*received), c.Refusal);
  EXPECT_EQ(SavedState(), before);
  // Cases that are not marked Forceable end here, having shown that the check refuses them and
  // leaves the state alone.
  if (!c.Forceable) return;
  // Counted after Setup, whose own events are in the history already. The forced request must add
  // exactly one, so an event that was dropped or failed while being processed is told apart from
  // one that was applied without effect.
  const std::int32_t count = History().GetCount();
  Force(std::move(received));
  ASSERT_EQ(History().GetCount(), count + 1) << "applied, not failed";
  EXPECT_EQ(SavedState(), before);
  // A valid offer must still pass the check and be processed. It comes after the last comparison
  // with before, so its own effect cannot disturb that.
  Apply(Offer(0, 1, dsAlly));  // the event thread goes on
}

// Expected for a move, an offer and an attack without a creator. Building without one meets the
// zone's owner check instead and gets the NotOwned text with -1.
const std::string kNoFraction = "Only a fraction can act.";
const std::string kUnreachable = "The zone cannot be reached from here.";
const std::string kNoOpenOffer = "There is no open offer to answer.";
const std::string kNegative = "A troop count cannot be negative.";
const std::string kNoAmount = "Choose an amount above zero.";
// Builds the owner check's whole message. The current and the active player's fraction are fixed
// at 0, since the wardens are at the controls in these cases, and ACreator is -1 for an event
// without a creator. NotOwned(3, 1, 0) thus names zone 3, owner 1 and event fraction 0.
std::string NotOwned(std::int32_t AZone, std::int32_t AOwner, std::int32_t ACreator) {
  return "Зона должна принадлежать создателю события. Зона: " + std::to_string(AZone) +
         " Владелец: " + std::to_string(AOwner) +
         " Текущая фракция: 0 Фракция события: " + std::to_string(ACreator) + " Фракция активного игрока: 0";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HostileRequestTest,
    testing::Values(
        // No acting fraction: a spectator's request.
        THostileCase{"SpectatorMoves", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       // Zones and count are ones a move by the wardens could have, so the missing
                       // creator is what the refusal has to be about. Move sets a creator itself,
                       // which is why it is cleared afterwards.
                       auto move = T.Move(1, 6, {1, 0, 0, 0});
                       move->SetEventCreator(nullptr);
                       return move;
                     },
                     kNoFraction, false},
        THostileCase{"SpectatorOffers", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       auto offer = T.Offer(0, 1, dsAlly);
                       offer->SetEventCreator(nullptr);
                       return offer;
                     },
                     kNoFraction, false},
        THostileCase{"SpectatorAttacks", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       auto attack = T.Attack(1, 2, {1, 0, 0, 0});
                       attack->SetEventCreator(nullptr);
                       return attack;
                     },
                     kNoFraction, false},
        THostileCase{"SpectatorBuilds", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       // The null passed to OnZone replaces the owner as creator at the end, so
                       // zone 1 stays set while no fraction acts.
                       auto build = T.OnZone<TMakeBuild>(nullptr, 1);
                       build->SetBuilding(TGameEngine::RunningScenario().GetBuildByName("watchtower"));
                       return build;
                     },
                     NotOwned(1, 0, -1), false},
        // Negative and overflowing counts.
        THostileCase{"NegativeMove", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Move(1, 6, {-5, 0, 0, 0}); },
                     kNegative, false},
        THostileCase{"OverflowingMove", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       // The largest 32-bit signed value: adding even 1 to it would overflow. The
                       // check has to answer with too few recruits and not with a wrapped total
                       // that looks affordable.
                       return T.Move(1, 6, {2147483647, 0, 0, 0});
                     },
                     kNoRecruits, false},
        THostileCase{"NegativeAttack", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Attack(1, 2, {1, -3, 0, 0}); },
                     kNegative, false},
        THostileCase{"NegativeMutantFight", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       // The negative count stands in the third place here, while NegativeMove has
                       // it in the first and NegativeAttack in the second, so the test covers more
                       // than the recruits.
                       auto clear = T.OnZone<TClearZoneBase>(T.Fraction(0), 6);
                       clear->SetUnitsCount({0, 0, -1, 0});
                       return clear;
                     },
                     kNegative, false},
        THostileCase{"MoneyTakenFromTheReceiver", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       auto send = T.Between<TMoveMoneyBase>(0, 1);
                       // Taken at face value, sending -1000 would add 1000 to the sender and take
                       // the drifters' whole 1000 away.
                       send->SetMoney(-1000);
                       return send;
                     },
                     kNoAmount, false},
        THostileCase{"OverflowingGift", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       auto send = T.Between<TMoveMoneyBase>(0, 1);
                       // Two reasons come back together: the wardens hold 1000, far less than the
                       // gift, and the drifters' 1000 plus 2147483647 gives 2147484647, beyond
                       // what a 32-bit signed number holds.
                       send->SetMoney(2147483647);
                       return send;
                     },
                     kNoMoney + "\r" + kTooBigSum, false},
        THostileCase{"NegativeRequest", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Ask(0, 1, -5); }, kNoAmount, false},
        THostileCase{"NegativeGrant", [](RequestTest& T) { T.Apply(T.Ask(1, 0, 50)); },
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Grant(0, 1, -50); }, kNoAmount,
                     false},
        // Forged and repeated answers.
        THostileCase{"AnswerWithoutOffer", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Answer(0, 1, dsAlly, true); },
                     kNoOpenOffer, true},
        THostileCase{"RepeatedAnswer",
                     [](RequestTest& T) {
                       // The first answer declines the offer. Declining closes it just as
                       // accepting does, so a later acceptance finds nothing open.
                       T.Apply(T.Offer(1, 0, dsAlly));
                       T.Apply(T.Answer(0, 1, dsAlly, false));
                     },
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Answer(0, 1, dsAlly, true); },
                     kNoOpenOffer, true},
        THostileCase{"AnswerOfAnotherKind", [](RequestTest& T) { T.Apply(T.Offer(1, 0, dsNeutral)); },
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Answer(0, 1, dsAlly, true); },
                     kNoOpenOffer, true},
        THostileCase{"AnswerFromAThirdFraction", [](RequestTest& T) { T.Apply(T.Offer(1, 0, dsNeutral)); },
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Answer(2, 1, dsNeutral, true); },
                     kNoOpenOffer, true},
        THostileCase{"OwnOfferAnswered", [](RequestTest& T) { T.Apply(T.Offer(0, 1, dsNeutral)); },
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Answer(0, 1, dsNeutral, true); },
                     kNoOpenOffer, true},
        THostileCase{"GrantOfAnotherSum", [](RequestTest& T) { T.Apply(T.Ask(1, 0, 50)); },
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Grant(0, 1, 900); }, kNoOpenOffer,
                     true},
        THostileCase{"RepeatedGrant",
                     [](RequestTest& T) {
                       // The request for 50 is paid once by the first grant. The second, identical
                       // grant must find no open request, and forcing it must not move another 50.
                       T.Apply(T.Ask(1, 0, 50));
                       T.Apply(T.Grant(0, 1, 50));
                     },
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Grant(0, 1, 50); }, kNoOpenOffer,
                     true},
        // Statuses that cannot move.
        THostileCase{"DowngradeBelowWar", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       // The wardens and the ashen are at war in the sample, so there is no lower
                       // status to go to.
                       return T.Between<TDiplomacyDowngradeBase>(0, 2);
                     },
                     "There are no worse relations than these.", false},
        THostileCase{"OfferOnAFixedRelation", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Offer(0, 3, dsAlly); },
                     "These relations can never change.", false},
        THostileCase{"OfferToItself", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Offer(0, 0, dsAlly); },
                     "Choose another fraction.", false},
        // Foreign zones.
        THostileCase{"BuildingInAForeignZone", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       auto build = T.OnZone<TMakeBuild>(T.Fraction(0), 3);
                       build->SetBuilding(TGameEngine::RunningScenario().GetBuildByName("watchtower"));
                       return build;
                     },
                     NotOwned(3, 1, 0), false},
        THostileCase{"AbandoningAForeignZone", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       return T.OnZone<TLeaveZoneBase>(T.Fraction(0), 8);
                     },
                     NotOwned(8, 1, 0), false},
        THostileCase{"AForeignMainBase", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       // Zone 5 belongs to the ashen, so the expected owner here is 2, while the
                       // cases on zones 3 and 8 expect 1.
                       return T.OnZone<TSetMainZoneBase>(T.Fraction(0), 5);
                     },
                     NotOwned(5, 2, 0), false},
        THostileCase{"SearchingAForeignZone", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       auto search = T.OnZone<TSearchArtifactsBase>(T.Fraction(0), 3);
                       search->SetArmor(T.Good("paddedcoat"));
                       search->SetWeapon(T.Good("pipegun"));
                       return search;
                     },
                     NotOwned(3, 1, 0), false},
        THostileCase{"MovingAForeignArmy", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Move(3, 8, {1, 0, 0, 0}); },
                     NotOwned(3, 1, 0), false},
        THostileCase{"AttackingFromAForeignZone", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Attack(5, 10, {1, 0, 0, 0}); },
                     NotOwned(5, 2, 0), false},
        THostileCase{"SwitchingAForeignInstallation", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       // The psy installation stands in zone 9, which still belongs to the ashen
                       // because this case has no Setup, and the creator is the wardens.
                       auto alarm = T.Make<TBrainAlarmEventBase>();
                       alarm->SetNumEvent(TSpecialEvents::seBrainPsyAlarmEvent);
                       alarm->SetTurnOn(true);
                       return alarm;
                     },
                     "Only the owner of the installation's zone can switch it.", false},
        THostileCase{"AnAIFlagOnAPlayersSearch", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> {
                       // Zone 6 is the wardens' own, so the owner check passes and the refusal has
                       // to come from the flag. Rank, armor and weapon stay unset, as in the
                       // search a computer fraction may make.
                       auto search = T.OnZone<TSearchArtifactsBase>(T.Fraction(0), 6);
                       search->SetIsAIAction(true);
                       return search;
                     },
                     "Only a computer fraction searches without a unit.", false},
        // Unreachable targets: never a free move or attack of length 0.
        THostileCase{"MoveToAForeignZone", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Move(1, 2, {1, 0, 0, 0}); },
                     kUnreachable, true},
        THostileCase{"AttackOutOfReach", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Attack(1, 5, {1, 0, 0, 0}); },
                     kUnreachable, true},
        THostileCase{"AttackOnAnAlly",
                     [](RequestTest& T) {
                       // Zone 2 can be attacked from zone 1 while it is the Mutants', as the
                       // Shelling case shows. Here it goes to the drifters and they become allies,
                       // so the unreachable answer comes from the alliance and not from the
                       // distance.
                       T.Change([&](TGameData& AGame) {
                         T.Zone(2)->SetOwner(T.Fraction(1));
                         AGame.SetDiplomaticStatus(0, 1, dsAlly);
                       });
                     },
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Attack(1, 2, {1, 0, 0, 0}); },
                     kUnreachable, true},
        THostileCase{"SpyOnNoZone", nullptr,
                     [](RequestTest& T) -> std::unique_ptr<TBaseEvent> { return T.Make<TSpyEventBase>(); },
                     kUnreachable, false}),
    [](const testing::TestParamInfo<THostileCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
