// A computer fraction's offers to the player in the whole program, piloted over a single-player
// game of the tutorial scenario as the wardens, whom the ashen offer a truce every third day:
// each offer reaches the player at the start of their turn with Accept and Reject, and the player
// closes one unanswered, refuses one and accepts one. The main thread is held while the computers
// play, as on a loaded machine, so all they queue for it runs once the player's turn has begun.
// Then the wardens of vurnbasin accept every offer and see the computers break those alliances.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/DiplomacyShown.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "core/Threads.h"
#include "platform/Input.h"
#include "tests/program/PilotFixture.h"
#include "tests/support/screens/DiplomacyLists.h"

namespace fs = std::filesystem;

namespace DiplomacyPilotTest {

using Clock = std::chrono::steady_clock;

class DiplomacyPilotTest : public TGamePilotFixture {
protected:
  static TFractionData& Ashen() { return *TGameEngine::RunningGame().GetFractionByName("ashen"); }
  static TDiplomacyStatus StatusWithTheAshen() {
    TDiplomacyStatus status = TDiplomacyStatus::dsSelf;
    PlayerHas([&](const TFractionData& AFraction) {
      status = AFraction.GetDiplomaticStatus(Ashen());
      return true;
    });
    return status;
  }
};

// Whether AFraction's turn of a day after ADay has begun and the history holds its start.
bool TurnBegunAfter(std::int32_t AFraction, std::int32_t ADay) {
  TGameHistoryLog& history = *TGameEngine::Events();
  for (std::int32_t i = history.GetCount() - 1; i >= 0; --i) {
    const TBaseEvent* event = history.GetEvent(i);
    if (event->EventStep() <= ADay) return false;
    const auto* start = dynamic_cast<const TFractionStartDayBase*>(event);
    if (start && start->Fraction() && start->Fraction()->FractionIndex() == AFraction) return true;
  }
  return false;
}

// Runs no call of the main thread from the end of the player's turn until the next one is in
// the history (or the game is over).
void HoldUntilTheNextTurn(std::int32_t AFraction, std::int32_t ADay) {
  const auto limit = Clock::now() + std::chrono::minutes(2);
  while (Clock::now() < limit) {
    TLobbyBase* lobby = TGameEngine::Lobby();
    if (!lobby || TGameEngine::GameClosing() || lobby->GameEnd() || TurnBegunAfter(AFraction, ADay)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "the player's next turn did not come";
}

// One pass of a player who ends turns until a computer's offer shows: closes the news, answers
// the questions, leaves what the diplomacy screen shows of other events, and ends the turn once
// the day's news are shown. True when an offer is the current dialog and every call the start
// of the turn queued has run.
class TOfferAwaiter {
public:
  bool Pass() {
    if (FQuiet > 0) {
      --FQuiet;
      return false;
    }
    if (TPilot::DialogIsCurrent("Window_End")()) throw std::runtime_error("the game ended before the offers");
    bool acted = false;
    if (TPilot::DialogIsCurrent("Form_Diplomacy")()) {
      if (Form_Diplomacy->FOffer) return TThread::QueuedCount() == 0;
      acted = TPilot::PushClick("Form_Diplomacy.BTN_Back");
    } else if (DismissNews()) {
      acted = true;
    } else {
      // A question answered yes, a battle's screens.
      for (const char* button : {"Window_Dlg.BTN_Next", "Form_AtackResult.BTN_Next", "Form_AtackEnd.BTN_Next"}) {
        const std::string path = button;
        if (!acted && TPilot::DialogIsCurrent(path.substr(0, path.find('.')))()) acted = TPilot::PushClick(path);
      }
      if (!acted && PlayersTurn() && !TGameEngine::Events()->UseAutoPlay())
        acted = TPilot::PushClick("Form_World.MBTN_Step");
    }
    if (acted) FQuiet = 5;
    return false;
  }

private:
  int FQuiet = 0;
};

TEST_F(DiplomacyPilotTest, TheComputersOffersAreAnswerableOnThePlayersTurnAndClosedUnansweredMeansRefused) {
  const std::string offerShot = Shot("diplomacy-offer.png"), acceptedShot = Shot("diplomacy-accepted.png");
  for (const std::string& shot : {offerShot, acceptedShot}) fs::remove(shot);
  // What each offer showed when it came, and how it was answered.
  struct TSeen {
    bool FromTheAshen = false;
    TDiplomacyStatus Offered = TDiplomacyStatus::dsSelf;
    bool AcceptAndReject = false;
    bool Back = true;
    bool AnsweredAlready = true;
    bool Answered = false;
    bool Accepted = false;
    TDiplomacyStatus After = TDiplomacyStatus::dsSelf;
  };
  std::vector<TSeen> seen;
  TDiplomacyOffer* offer = nullptr;
  TOfferAwaiter awaiter;
  TPilot pilot(std::chrono::seconds(300));
  BeginGame(pilot, "jtu", "firststeps", "wardens");
  pilot.WaitFor("the tutorial opens at the first turn", TPilot::DialogIsCurrent("Form_Tutorial"))
      .Click("Form_Tutorial.BTN_Back")
      .WaitFor("the player's first turn, its news closed", PlayersTurnPastTheNews());
  pilot.Do("the main thread is busy while the computers play", [] {
    const auto click = Form_World->MBTN_Step->OnClick;
    Form_World->MBTN_Step->OnClick = [click](TObject* ASender) {
      const std::int32_t fraction = Player().FractionIndex();
      const std::int32_t day = GameCurrentDay();
      // Ahead of every call the end of the turn brings.
      TThread::ForceQueue(nullptr, [fraction, day] { HoldUntilTheNextTurn(fraction, day); });
      click(ASender);
    };
  });
  const auto nextOffer = [&](const std::string& AName) {
    pilot.WaitFor(AName + " is shown", [&] { return awaiter.Pass(); }).Do("note what " + AName + " shows", [&] {
      offer = Form_Diplomacy->FOffer;
      TSeen s;
      s.FromTheAshen = offer->EventCreator() == &Ashen() && offer->OtherFraction() == &Player();
      s.Offered = offer->TypeDiplomacyOffer();
      s.AcceptAndReject = TPilot::ControlVisible("Form_Diplomacy.BTN_Accept")() &&
                          TPilot::ControlVisible("Form_Diplomacy.BTN_Reject")();
      s.Back = TPilot::ControlVisible("Form_Diplomacy.BTN_Back")();
      s.AnsweredAlready = offer->Reply() != nullptr;
      seen.push_back(s);
    });
  };
  const auto noteAnswer = [&](const std::string& AName) {
    // The answer of an offer closed unanswered is given once its screen's modal loop has
    // returned, which may be a pass of the loop after the screen is gone.
    pilot.WaitFor(AName + " has its answer", [&] { return offer->Reply() != nullptr; })
        .Do("note how " + AName + " was answered", [&] {
          seen.back().Answered = offer->Reply() != nullptr;
          seen.back().Accepted = offer->Reply() && offer->Reply()->IsApply();
          seen.back().After = StatusWithTheAshen();
        });
  };

  nextOffer("the first offer");
  pilot.Screenshot(offerShot)
      .Key(VK_ESCAPE)
      .WaitFor("the first offer is closed", [] { return !TPilot::DialogIsCurrent("Form_Diplomacy")(); });
  noteAnswer("the first offer");
  nextOffer("the second offer");
  pilot.Click("Form_Diplomacy.BTN_Reject")
      .WaitFor("the ashen's reaction", TPilot::ControlVisible("Form_Diplomacy.BTN_Back"));
  noteAnswer("the second offer");
  pilot.Click("Form_Diplomacy.BTN_Back");
  nextOffer("the third offer");
  pilot.Click("Form_Diplomacy.BTN_Accept")
      .WaitFor("the ashen's thanks", TPilot::ControlVisible("Form_Diplomacy.BTN_Back"));
  noteAnswer("the third offer");
  pilot.Screenshot(acceptedShot).Click("Form_Diplomacy.BTN_Back").CloseWindow();

  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("offer " + std::to_string(i + 1));
    EXPECT_TRUE(seen[i].FromTheAshen);
    EXPECT_EQ(seen[i].Offered, TDiplomacyStatus::dsNeutral);
    EXPECT_TRUE(seen[i].AcceptAndReject);
    EXPECT_FALSE(seen[i].Back);
    EXPECT_FALSE(seen[i].AnsweredAlready);
    EXPECT_TRUE(seen[i].Answered);
  }
  ASSERT_EQ(seen.size(), 3u);
  // Closed unanswered and refused: still at war; accepted: a truce.
  EXPECT_FALSE(seen[0].Accepted);
  EXPECT_EQ(seen[0].After, TDiplomacyStatus::dsWar);
  EXPECT_FALSE(seen[1].Accepted);
  EXPECT_EQ(seen[1].After, TDiplomacyStatus::dsWar);
  EXPECT_TRUE(seen[2].Accepted);
  EXPECT_EQ(seen[2].After, TDiplomacyStatus::dsNeutral);
  ExpectDrawnScreens({"diplomacy-offer.png", "diplomacy-accepted.png"});
}

// The wardens accept every offer of vurnbasin's computers, which break those alliances again;
// the replay at the start of a turn shows the breaks and the offers in a row, and a truce the
// player accepts in it. Each break shows the player as the window after it does.
TEST_F(DiplomacyPilotTest, EachBreakOfAnAllianceShowsThePlayerAsTheWindowAfterItDoes) {
  const std::string brokenShot = Shot("alliance-broken.png");
  fs::remove(brokenShot);
  struct TShown {
    std::int32_t Day = 0;
    bool Break = false;
    std::vector<std::string> Player;
  };
  std::vector<TShown> shown;
  int quiet = 0;
  std::string noted;  // the window noted last (and answered): its day, title and first side
  TPilot pilot(std::chrono::seconds(300));
  BeginGame(pilot, "jorv", "vurnbasin", "wardens");
  pilot.WaitFor("day 8 begins", [&] {
         if (quiet > 0) {
           --quiet;
           return false;
         }
         if (TPilot::DialogIsCurrent("Window_End")()) throw std::runtime_error("the game ended before day 8");
         if (GameCurrentDay() >= 8) return true;
         quiet = 5;
         if (TPilot::DialogIsCurrent("Form_Diplomacy")()) {
           if (TThread::QueuedCount() != 0) return false;  // drawn once its start has run
           // The replay may open the next window straight after the last one closed.
           const std::string window = std::to_string(GameCurrentDay()) + "|" + Form_Diplomacy->L_Form->Caption() + "|" +
                                      Form_Diplomacy->L_Group_Your->Caption();
           if (window == noted) {
             // The reaction's Back once the answer is taken; a click that made half of a double
             // click is given again.
             if (!TPilot::PushClick("Form_Diplomacy.BTN_Back")) TPilot::PushClick("Form_Diplomacy.BTN_Accept");
             return false;
           }
           noted = window;
           const bool broken = Form_Diplomacy->L_Form->Caption() == GetTextFromFile("[Window_Dialog].FT_11");
           shown.push_back({GameCurrentDay(), broken, DiplomacyOtherSideShown()});
           if (broken && !fs::exists(brokenShot)) TPilot::SaveScreenshot(brokenShot);
           if (!TPilot::PushClick("Form_Diplomacy.BTN_Accept")) TPilot::PushClick("Form_Diplomacy.BTN_Back");
           return false;
         }
         if (DismissNews()) return false;
         for (const char* button : {"Window_Dlg.BTN_Next", "Form_AtackResult.BTN_Next", "Form_AtackEnd.BTN_Next"}) {
           const std::string path = button;
           if (TPilot::DialogIsCurrent(path.substr(0, path.find('.')))() && TPilot::PushClick(path)) return false;
         }
         if (PlayersTurn() && !TGameEngine::Events()->UseAutoPlay()) TPilot::PushClick("Form_World.MBTN_Step");
         else quiet = 0;
         return false;
       })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  int compared = 0;
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    if (!shown[i].Break || shown[i + 1].Day != shown[i].Day) continue;
    SCOPED_TRACE("the break shown on day " + std::to_string(shown[i].Day));
    EXPECT_EQ(shown[i].Player, shown[i + 1].Player);
    ++compared;
  }
  EXPECT_GT(compared, 0) << "a break followed by another window";
  ExpectDrawnScreens({"alliance-broken.png"});
}

}  // namespace DiplomacyPilotTest
