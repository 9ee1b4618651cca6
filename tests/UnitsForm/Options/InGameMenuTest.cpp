// The in-game menu: which of load and save it offers in each kind of game, what its buttons
// open, and leaving the game or the program only after a question.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGLabels.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Options/InGameMenu.h"
#include "UnitsForm/Options/OptionsVideo.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "core/StrUtils.h"
#include "platform/MessageLoop.h"
#include "tests/UnitsForm/Saves/SavesFixture.h"

namespace {

using InGameMenuTest = TSavesTest;

// The cases run in order on one lobby at a time. The last only hands the turn to player 1 in the
// network game the case before it began, so these two rows must stay together and in this order.
TEST_F(InGameMenuTest, LoadAndSaveShowOnlyWhileTheActivePlayerMayAct) {
  struct TCase {
    const char* Case;
    std::function<void()> Game;
    bool Load;
    bool Save;
  };
  const std::vector<TCase> cases = {
      {"no game", [] { TGameEngine::SetLobby(nullptr); }, false, false},
      {"a hot seat whose active player has the turn", [this] { BeginGameIn(new TLocalGameLobby(2), {0, 1}); }, true, true},
      {"a network game whose player has the turn", [this] { BeginGameIn(new TNetworkLikeLobby(2), {0, 1}); }, false, true},
      {"a network game while another player's fraction plays",
       [] { TGameEngine::Lobby()->SetActivePlayer(1); }, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Case);
    c.Game();
    // The menu is not shown here: Inicialization alone has to set the buttons for the game just
    // put in place, so it is called again for each case.
    Window_Options->Inicialization();
    EXPECT_EQ(Window_Options->BTN_Load->Visible(), c.Load);
    EXPECT_EQ(Window_Options->BTN_Save->Visible(), c.Save);
    EXPECT_EQ(Window_Options->L_Form->Caption(), GetTextFromFile("[Window_Options].TitleText"));
  }
}

TEST_F(InGameMenuTest, ItsButtonsOpenTheSavesListAndTheOptionsOverIt) {
  BeginGame();
  Window_Options->Inicialization();
  fMain->ShowDialog(Window_Options, true, nullptr);
  EXPECT_EQ(Window_Options->BTN_LeaveSession->Caption(), GetTextFromFile("[Buttons].BTN_MainMenu.Text"));
  EXPECT_EQ(Window_Options->BTN_Load->Caption(), GetTextFromFile("[Buttons].BTN_LoadSave.Text"));
  const struct {
    TCGButton* Button;
    TCGFrame* Opens;
    // Read only when the button opens the saves list; in the options row the value plays no part.
    bool SaveMode;
  } cases[] = {{Window_Options->BTN_Save, Window_SavesList, true},
               {Window_Options->BTN_Load, Window_SavesList, false},
               {Window_Options->BTN_Options, Form_OptionsVideo, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Button->Name());
    PostClick(*c.Button);
    // Registered before Pump, so it runs while the dialog the click opened is still the current
    // one. It also closes that dialog, which is why the menu is expected on top again after Pump.
    AfterNextPass([&c] {
      EXPECT_TRUE(fMain->CurrentDialogIs(c.Opens));
      EXPECT_TRUE(Window_Options->Visible()) << "shown over the menu";
      if (c.Opens == Window_SavesList) {
        EXPECT_EQ(Window_SavesList->IsSaveAction, c.SaveMode);
      }
      fMain->CloseDialog(nullptr);
    });
    Pump();
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_Options));
  }
  // Escape closes the menu itself, so it has to wait until the loop has no more use for the menu's
  // buttons.
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(fMain->DialogOpened(Window_Options));
}

TEST_F(InGameMenuTest, LeavingAsksFirstAndARefusalLeavesTheGameRunning) {
  StopGamesAsTheWorldDoes();
  BeginGame();
  // Kept to compare by address: after a refusal the very same lobby must still be in place. The
  // pointer is not used once the leaving is confirmed.
  TLobbyBase* lobby = TGameEngine::Lobby();
  Window_Options->Inicialization();
  fMain->ShowDialog(Window_Options, true, nullptr);
  const std::string question = Trim(GetTextFromFile("[Window_Dlg].Text1"));
  for (TCGButton* leave : {Window_Options->BTN_LeaveSession, Window_Options->BTN_LeaveGame}) {
    SCOPED_TRACE(leave->Name());
    // The whole list of questions is compared, so a second question would fail as well as a
    // missing one.
    EXPECT_EQ(Answering(false, [leave] { leave->OnClick(leave); }), std::vector<std::string>{question});
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_Options));
    EXPECT_EQ(TGameEngine::Lobby(), lobby);
    EXPECT_TRUE(lobby->IsGameStarted());
    EXPECT_FALSE(TMessageLoop::Terminated());
  }
  EXPECT_EQ(Answering(true, [] { Window_Options->BTN_LeaveSessionClick(nullptr); }), std::vector<std::string>{question});
  // Leaving takes some passes of the loop; the lobby and the game are looked at once the main menu
  // shows and the closing is over.
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_MainMenu) && !TGameEngine::GameClosing(); }));
  EXPECT_EQ(TGameEngine::Lobby(), nullptr) << "the game is left";
  EXPECT_EQ(TGameEngine::Game(), nullptr);

  Window_Options->Inicialization();
  fMain->ShowDialog(Window_Options, true, nullptr);
  Answering(true, [] { Window_Options->BTN_LeaveGameClick(nullptr); });
  EXPECT_TRUE(TMessageLoop::Terminated()) << "the program ends";
}

}  // namespace
