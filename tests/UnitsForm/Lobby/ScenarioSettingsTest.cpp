// The scenario settings screen of a single-player game: the fraction grid, the options and
// their labels following the lobby, the start and its refusal, and leaving.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "OpenGLTools/Drawables.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "UnitsWindow/ScreenRandom.h"
#include "core/Threads.h"
#include "services/Global.h"
#include "tests/UnitsForm/SinglePlayFixture.h"

namespace {

class ScenarioSettingsTest : public TSinglePlayTest {
protected:
  ScenarioSettingsTest() : TSinglePlayTest("[Stats]\r\nTutorialPassed=True\r\n") {}
  ~ScenarioSettingsTest() override { TGlobal::SetPlayerActivation([] {}); }

  static TForm_Scenario_Settings& Screen() { return *Form_Scenario_Settings; }
  static TLobbyBase& Lobby() { return *TGameEngine::Lobby(); }
  static TCGButton* Logo(std::int32_t AIndex) {
    return dynamic_cast<TCGButton*>(Screen().cgsbGroups->FindComponent("Logo_Group" + std::to_string(AIndex)));
  }
  // The selection mark is the third layer of a grid button's picture.
  static bool Marked(std::int32_t AIndex) {
    const auto* picture = dynamic_cast<TMultyTexture*>(Logo(AIndex)->DefaultPicture());
    return picture && picture->LayerCount() == 3;
  }
};

TEST_F(ScenarioSettingsTest, TheGridHoldsTheScenarioFractionsTheRandomEntryAndTheSpectator) {
  OpenSettings("vurnbasin");
  const std::vector<std::string>& groups = TGameEngine::ScenarioSettings()->PlayerGroups();
  const auto n = static_cast<std::int32_t>(groups.size());
  ASSERT_EQ(n, 6);
  ASSERT_EQ(Screen().ActiveFractions().size(), groups.size() + 2);
  for (std::int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(groups[static_cast<std::size_t>(i)]);
    TCGButton* logo = Logo(i);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Tag(), i);
    EXPECT_EQ(logo->Left(), i * 105);
    EXPECT_EQ(logo->Top(), 0);
    EXPECT_TRUE(logo->Enabled()) << "a new game";
    EXPECT_EQ(Screen().ActiveFractions()[static_cast<std::size_t>(i)]->Identificator(), groups[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(logo->Hint().starts_with("<")) << logo->Hint();
  }
  // Six columns are full: random and spectator stand right-aligned in the next row.
  EXPECT_EQ(Logo(n)->Tag(), TForm_Scenario_Settings::kRandomTag);
  EXPECT_EQ(Logo(n)->Left(), 4 * 105);
  EXPECT_EQ(Logo(n)->Top(), 105);
  EXPECT_EQ(Logo(n + 1)->Tag(), TForm_Scenario_Settings::kSpectatorTag);
  EXPECT_EQ(Logo(n + 1)->Left(), 5 * 105);
  // The ideology's own logo comes before the main block's: the wardens start in "order", which
  // has none.
  EXPECT_EQ(Screen().ActiveFractions()[0]->Icon(), "gfx\\icons\\groups\\wardens.png");
  // Single player hides the hot seat, the chat and the host's buttons.
  EXPECT_FALSE(Screen().cgpHotseat->Visible());
  EXPECT_FALSE(Screen().cgpChatPanel->Visible());
  EXPECT_FALSE(Screen().cgpServerButtons->Visible());
  EXPECT_FALSE(Screen().BTN_ServerInfo->Visible());
  EXPECT_TRUE(Screen().BTN_Next->Visible());
  EXPECT_TRUE(Screen().L_Player_Nick[0]->Visible());
  EXPECT_EQ(Screen().L_Player_Nick[0]->Caption(), Lobby().PlayerName(0));
  EXPECT_FALSE(Screen().L_Player_Nick[1]->Visible());
  EXPECT_EQ(Screen().L_Player_Fraction[0]->Caption(), "");
  EXPECT_FALSE(fMain->ErrorVisible()) << "every picture and file exists";
}

TEST_F(ScenarioSettingsTest, ChoosingAFractionWritesTheLobbyAndASecondClickKeepsIt) {
  OpenSettings("vurnbasin");
  for (int click = 0; click < 2; ++click) {
    SCOPED_TRACE(click);
    Screen().Logo_GroupClick(Logo(2));
    EXPECT_EQ(Lobby().PlayerFraction(0), 2);
    EXPECT_TRUE(Marked(2));
    EXPECT_FALSE(Marked(1));
    EXPECT_EQ(Screen().L_Player_Fraction[0]->Caption(), Screen().ActiveFractions()[2]->Name());
  }
  // The spectator entry stands for -2.
  Screen().Logo_GroupClick(Logo(7));
  EXPECT_EQ(Lobby().PlayerFraction(0), -2);
  EXPECT_TRUE(Marked(7));
  EXPECT_FALSE(Marked(2));
  EXPECT_EQ(Screen().L_Player_Fraction[0]->Caption(), GetTextFromFile("[Groups.:Spectator.:main].Name"));
  // The random entry takes a free fraction; with the screens' generator seeded, the same one.
  SetScreenRandomSeed(7);
  const std::int32_t expected = ScreenRandom(6);
  SetScreenRandomSeed(7);
  Screen().Logo_GroupClick(Logo(6));
  EXPECT_EQ(Lobby().PlayerFraction(0), expected);
}

TEST_F(ScenarioSettingsTest, OptionClicksReachTheLobbyAndTheLabelsFollowItsNotifications) {
  OpenSettings("vurnbasin");
  // The scenario allows every option: the buttons show.
  for (TCGButton* b : {Screen().BTN_Radio_RE_On, Screen().BTN_Radio_SE_Off, Screen().BTN_Radio_Burst_On,
                       Screen().BTN_Radio_RA_Off, Screen().BTN_Radio_RA_Relocation, Screen().BTN_Radio_RA_Atack,
                       Screen().BTN_Radio_Master})
    EXPECT_TRUE(b->Visible()) << b->Name();
  EXPECT_EQ(Lobby().Difficulty(), TDifficulty::difSkilled) << "a new game starts skilled";
  EXPECT_EQ(Screen().L_Dif_Status->Caption(), GetTextFromFile("[Common_Strings].DifLevel2"));
  EXPECT_FALSE(Screen().BTN_Radio_Skilled->Enabled()) << "the current value is marked";

  Screen().BTN_DifficultyClick(Screen().BTN_Radio_Master);
  EXPECT_EQ(Lobby().Difficulty(), TDifficulty::difMaster);
  EXPECT_EQ(Screen().L_Dif_Status->Caption(), GetTextFromFile("[Common_Strings].DifLevel4"));
  EXPECT_FALSE(Screen().BTN_Radio_Master->Enabled());
  EXPECT_TRUE(Screen().BTN_Radio_Skilled->Enabled());

  struct TSwitch {
    const char* What;
    TCGButton* On;
    TCGButton* Off;
    TCGLabel* Status;
    void (TForm_Scenario_Settings::*Click)(TObject*);
    bool (TScenarioSettings::*Value)() const;
  };
  const TSwitch switches[] = {
      {"random events", Screen().BTN_Radio_RE_On, Screen().BTN_Radio_RE_Off, Screen().L_Events_Random_Status,
       &TForm_Scenario_Settings::BTN_RandomEventsClick, &TScenarioSettings::EnableRandomEvents},
      {"story events", Screen().BTN_Radio_SE_On, Screen().BTN_Radio_SE_Off, Screen().L_Events_Story_Status,
       &TForm_Scenario_Settings::BTN_StoryEventsClick, &TScenarioSettings::EnableStoryEvents},
      {"burst", Screen().BTN_Radio_Burst_On, Screen().BTN_Radio_Burst_Off, Screen().L_Burst_Status,
       &TForm_Scenario_Settings::BTN_BurstClick, &TScenarioSettings::EnableBurst},
  };
  for (const TSwitch& s : switches) {
    SCOPED_TRACE(s.What);
    for (const bool on : {true, false, true}) {
      (Screen().*s.Click)(on ? s.On : s.Off);
      EXPECT_EQ((Lobby().*s.Value)(), on);
      EXPECT_EQ(s.Status->Caption(), GetTextFromFile(on ? "[Common_Strings].Status1" : "[Common_Strings].Status2"));
      EXPECT_EQ(s.On->Enabled(), !on);
      EXPECT_EQ(s.Off->Enabled(), on);
    }
  }
  Screen().BTN_ThroughAlliesClick(Screen().BTN_Radio_RA_Relocation);
  EXPECT_EQ(Lobby().ThroughAlliesMoveOption(), TThroughAlliesMoveOption::tamoMove);
  EXPECT_EQ(Screen().L_RA_Status->Caption(), GetTextFromFile("[Common_Strings].Status3"));
  EXPECT_FALSE(Screen().BTN_Radio_RA_Relocation->Enabled());
  EXPECT_TRUE(Screen().BTN_Radio_RA_Off->Enabled());

  // A change made elsewhere (another thread, a host) shows the same way.
  std::thread([] { TGameEngine::Lobby()->SetDifficulty(TDifficulty::difNovice); }).join();
  ASSERT_TRUE(PumpUntil([] { return Form_Scenario_Settings->L_Dif_Status->Caption() ==
                                    GetTextFromFile("[Common_Strings].DifLevel1"); }));
  EXPECT_FALSE(Screen().BTN_Radio_Novice->Enabled());
}

TEST_F(ScenarioSettingsTest, NextWithoutAFractionIsRefusedAndBeginsNothing) {
  OpenSettings("vurnbasin");
  EXPECT_EQ(MessageOf([] { Form_Scenario_Settings->BTN_NextClick(nullptr); }),
            GetTextFromFile("[Form_ScenarioSettings].Message_4"));
  EXPECT_FALSE(Lobby().IsGameStarted());
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
}

TEST_F(ScenarioSettingsTest, NextWithAFractionBeginsTheGameThroughTheLobby) {
  auto activated = std::make_shared<std::atomic<bool>>(false);
  OpenSettings("vurnbasin");
  TGlobal::SetPlayerActivation([activated] { *activated = true; });
  Screen().Logo_GroupClick(Logo(1));
  Screen().BTN_NextClick(nullptr);
  // The lobby loads the scenario and starts the first day with the player's turn.
  ASSERT_TRUE(PumpUntil([activated] { return activated->load(); }));
  EXPECT_TRUE(Lobby().IsGameStarted());
  EXPECT_EQ(Lobby().PlayerFraction(0), 1);
  TRunningLobbyReadLock lock;
  EXPECT_EQ(TGameEngine::RunningGame().CurrentFraction(), 1);
}

// Next checks and begins the game under the lobby's write lock, so the beginning's steps that wait
// for the lock's release (the loading screen, then the history cleared) run at Next's release of
// it. The beginning must come after them: queued with Next, it took the lock as soon as it was let
// go, and here the loading screen lets the lobby's threads do all they hold before the clear
// follows it. The first day was played meanwhile and cleared from the history, and the end of the
// first turn raised "Argument out of range" on the event thread: nobody played on.
TEST_F(ScenarioSettingsTest, NextBeginsTheGameAfterTheLoadingScreenAndTheFirstTurnEndsIntoTheNextDay) {
  auto activated = std::make_shared<std::atomic<bool>>(false);
  OpenSettings("ferrocove");
  TGlobal::SetPlayerActivation([activated] { *activated = true; });
  TGlobal::SetShowLoadingScreen([] {
    Window_LoadingScreen->Show();
    TLobbyBase& lobby = *TGameEngine::Lobby();
    std::atomic<bool> idle{false};
    std::thread waiter([&] {
      for (int round = 0; round < 2; ++round) {
        lobby.Tasks().WaitIsEmpty();
        lobby.WaitEventsQueueIsEmpty();
      }
      idle = true;
    });
    // A bound against a hang, never a pause.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!idle && std::chrono::steady_clock::now() < deadline) TThread::CheckSynchronize(5);
    waiter.join();
  });
  Screen().Logo_GroupClick(Logo(0));
  Screen().BTN_NextClick(nullptr);
  ASSERT_TRUE(PumpUntil([activated] { return activated->load(); }));
  bool played = false;
  EXPECT_NO_THROW(played = TGameEngine::Events()->IsAlreadyPlay(Lobby().PlayerFraction(0)));
  EXPECT_TRUE(played) << "the player's start of the first day is in the history";
  // The first turn ends as the world screen ends it; the computers play theirs and the second
  // day's turn is the player's.
  *activated = false;
  Lobby().QueueTask([] { EndTurn(RunningLobby()); });
  ASSERT_TRUE(PumpUntil([activated] { return activated->load() || fMain->ErrorVisible(); }));
  EXPECT_FALSE(fMain->ErrorVisible()) << fErrorMsg->L_Text->Caption();
  EXPECT_EQ(GameCurrentDay(), 2);
}

TEST_F(ScenarioSettingsTest, BackClosesTheLobbyAndTheScreen) {
  OpenSettings("vurnbasin");
  TLobbyBase* lobby = TGameEngine::Lobby();
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenarios));
  EXPECT_EQ(TGameEngine::Lobby(), lobby) << "a local lobby stays with the screens that made it";
  // The screen no longer listens: a change of the lobby leaves it as it was.
  const std::string status = Screen().L_Dif_Status->Caption();
  lobby->SetDifficulty(TDifficulty::difMaster);
  EXPECT_EQ(Screen().L_Dif_Status->Caption(), status);
  // And it opens again for the next choice.
  Form_Scenarios->Scenario_Click(ScenarioButton("ferrocove"));
  Form_Scenarios->BTN_NextClick(nullptr);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
  EXPECT_EQ(Screen().ActiveFractions().size(), 3u + 2u);
  // The ferrocove scenario cannot change the burst.
  EXPECT_FALSE(Screen().BTN_Radio_Burst_On->Visible());
}

TEST_F(ScenarioSettingsTest, EveryNamedControlExistsWithItsKind) {
  OpenSettings("vurnbasin");
  std::vector<std::pair<std::string, bool (*)(TComponent*)>> names;
  const auto button = [](TComponent* A) { return dynamic_cast<TCGButton*>(A) != nullptr; };
  const auto label = [](TComponent* A) { return dynamic_cast<TCGLabel*>(A) != nullptr; };
  const auto image = [](TComponent* A) { return dynamic_cast<TCGImage*>(A) != nullptr; };
  const auto panel = [](TComponent* A) { return dynamic_cast<TCGPanel*>(A) != nullptr; };
  for (int k = 1; k <= 8; ++k) {
    const std::string n = std::to_string(k);
    names.push_back({"RBTN_CP_" + n, button});
    names.push_back({"L_Player_Nick_" + n, label});
    names.push_back({"L_Player_Fraction_" + n, label});
    names.push_back({"MicroBTN_Kick_Player" + n, button});
    names.push_back({"cgbBan" + n, button});
    if (k >= 2) names.push_back({"cgbUp" + n, button});
    if (k <= 7) names.push_back({"cgbDown" + n, button});
  }
  for (int k = 1; k <= 4; ++k) names.push_back({"Img_Logo_Level_" + std::to_string(k), image});
  for (const char* name : {"BTN_Radio_Novice", "BTN_Radio_Skilled", "BTN_Radio_Veteran", "BTN_Radio_Master",
                           "BTN_Radio_RE_On", "BTN_Radio_RE_Off", "BTN_Radio_SE_On", "BTN_Radio_SE_Off",
                           "BTN_Radio_Burst_On", "BTN_Radio_Burst_Off", "BTN_Radio_RA_Off", "BTN_Radio_RA_Relocation",
                           "BTN_Radio_RA_Atack", "MBTN_Send", "BTN_ServerInfo", "BTN_Back", "BTN_Next"})
    names.push_back({name, button});
  for (const char* name : {"L_Form", "L_Groups_Desc", "L_Difficulty", "L_Dif_Status", "L_Events_Random",
                           "L_Events_Random_Status", "L_Events_Story", "L_Events_Story_Status", "L_Burst",
                           "L_Burst_Status", "L_RA", "L_RA_Status"})
    names.push_back({name, label});
  for (const char* name : {"cgpHotseat", "cgpPlayersInfo", "cgpChatPanel", "cgpServerButtons"})
    names.push_back({name, panel});
  names.push_back({"cgsbGroups", [](TComponent* A) { return dynamic_cast<TCGScrollBox*>(A) != nullptr; }});
  names.push_back({"cgMessage", [](TComponent* A) { return dynamic_cast<TCGEdit*>(A) != nullptr; }});
  names.push_back({"clChat", [](TComponent* A) { return dynamic_cast<TCGStringGrid*>(A) != nullptr; }});
  for (const auto& [name, isKind] : names) {
    SCOPED_TRACE(name);
    TComponent* found = Screen().FindComponent(name);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(isKind(found));
  }
  for (int i = 0; i < 8; ++i) EXPECT_NE(Logo(i), nullptr) << "Logo_Group" << i;
  EXPECT_EQ(Logo(8), nullptr);
}

}  // namespace
