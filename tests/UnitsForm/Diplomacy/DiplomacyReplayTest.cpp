// Diplomacy between two players at one machine: an offer and a money request made on one
// player's turn are shown by the world screen's replay to the other player when their turn
// begins, answerable, and never to the player who made them.
#include <gtest/gtest.h>

#include <vector>

#include "CustomGraphicVCL/CGLabels.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/DiplomacyShown.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsWindow/World/WorldFixture.h"

namespace DiplomacyReplayTest {

class DiplomacyReplayTest : public TWorldTest {
protected:
  void SetUp() override { DiplomacyInitialize(); }

  // AEvent from fraction 0 to fraction 1, handed to the lobby; the history's copy.
  template <class T>
  T* Submit(TLocalGameLobby& ALobby, std::unique_ptr<T> AEvent) {
    {
      TLobbyWriteLock lock(ALobby, "test");
      TGameEngine::Game()->GetFractionData(0)->SetResources(TFractionResources::frCommands, 10);
    }
    AEvent->SetEventCreator(TGameEngine::Game()->GetFractionData(0));
    AEvent->SetOtherFraction(TGameEngine::Game()->GetFractionData(1));
    EXPECT_TRUE(ALobby.AddAndProcessEvent(std::move(AEvent), true));
    TGameHistoryLog& history = *TGameEngine::Events();
    return dynamic_cast<T*>(history.GetEvent(history.GetCount() - 1));
  }

  // An offer one step above the two fractions' status, from fraction 0 to fraction 1.
  TDiplomacyOffer* SubmitOffer(TLocalGameLobby& ALobby) {
    TDiplomacyStatus status;
    {
      TLobbyReadLock lock(ALobby);
      status = TGameEngine::Game()->GetFractionData(0)->GetDiplomaticStatus(*TGameEngine::Game()->GetFractionData(1));
    }
    EXPECT_TRUE(status == TDiplomacyStatus::dsWar || status == TDiplomacyStatus::dsNeutral);
    auto offerEvent = GetEventFactory().CreateEvent<TDiplomacyOfferBase>();
    offerEvent->SetTypeDiplomacyOffer(status == TDiplomacyStatus::dsWar ? TDiplomacyStatus::dsNeutral
                                                                        : TDiplomacyStatus::dsAlly);
    return dynamic_cast<TDiplomacyOffer*>(Submit(ALobby, std::move(offerEvent)));
  }
};

TEST_F(DiplomacyReplayTest, AnOfferAndAMoneyRequestReachTheOtherHotSeatPlayerOnTheirTurn) {
  TLocalGameLobby& lobby = BeginGame("vurnbasin", {0, 1});
  DismissWindows();
  ASSERT_TRUE(WaitForPlayersTurn());
  ASSERT_EQ(lobby.GetActivePlayerFraction(), 0);
  // Whose turn it was when the diplomacy screen came up, and whether it could be answered;
  // closed without an answer each time.
  struct TShown {
    std::int32_t Active;
    bool Answerable;
  };
  std::vector<TShown> shown;
  EveryPass([&] {
    if (!fMain || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
    shown.push_back({TGameEngine::Lobby()->GetActivePlayerFraction(),
                     Form_Diplomacy->BTN_Accept->Visible() && Form_Diplomacy->BTN_Reject->Visible()});
    Form_Diplomacy->BTN_BackClick(nullptr);
    return true;
  });

  TDiplomacyOffer* offer = SubmitOffer(lobby);
  auto requestEvent = GetEventFactory().CreateEvent<TDiplomacyRequestMoneyBase>();
  requestEvent->SetMoney(10);
  auto* request = dynamic_cast<TDiplomacyRequestMoney*>(Submit(lobby, std::move(requestEvent)));
  ASSERT_NE(offer, nullptr) << "the display class is installed";
  ASSERT_NE(request, nullptr);

  // The maker's turn goes on without either shown; the turn passes to the other player.
  Pump(40);
  EXPECT_TRUE(shown.empty());
  Form_World->MBTN_StepClick();
  ASSERT_TRUE(WaitForPlayersTurn());
  EXPECT_EQ(lobby.GetActivePlayerFraction(), 1);
  ASSERT_TRUE(PumpUntil([&] { return offer->Reply() && request->Reply(); }));
  ASSERT_EQ(shown.size(), 2u);
  for (const TShown& s : shown) {
    EXPECT_EQ(s.Active, 1);
    EXPECT_TRUE(s.Answerable);
  }
  EXPECT_FALSE(offer->Reply()->IsApply());
  EXPECT_FALSE(request->Reply()->IsApply());
}

// The game stopped (the main window closed) while the replay shows the offer to its addressee,
// all of the stop running before the screen's loop ends: the screen goes with the game, and
// nothing answers the offer the stop has freed.
TEST_F(DiplomacyReplayTest, AGameStoppedWhileTheOfferIsShownEndsWithoutAnsweringIt) {
  TLocalGameLobby& lobby = BeginGame("vurnbasin", {0, 1});
  DismissWindows();
  ASSERT_TRUE(WaitForPlayersTurn());
  bool shown = false;
  EveryPass([&] {
    if (shown || !fMain || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
    shown = true;
    StopGame();
    return true;
  });
  ASSERT_NE(SubmitOffer(lobby), nullptr);
  Form_World->MBTN_StepClick();
  ASSERT_TRUE(PumpUntil([&] { return shown && !TGameEngine::Lobby() && !TGameEngine::GameClosing(); }));
  EXPECT_FALSE(fMain->CurrentDialogIs(Form_Diplomacy));
}

}  // namespace DiplomacyReplayTest
