// The options and the in-game menu on a running game's world screen: its options button opens
// the menu, the sound switches drive its sound timers, the notification level its left column,
// a lone spectator may load and save exactly while the end-of-turn button may be pressed, and
// the countdown holds its last second while the menu is open.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGLabels.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Options/InGameMenu.h"
#include "UnitsForm/Options/OptionsInterface.h"
#include "UnitsForm/Options/OptionsSound.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "audio/MediaPlayer.h"
#include "platform/Timers.h"
#include "tests/UnitsForm/Saves/SavesFixture.h"

namespace {

class WorldOptionsTest : public TSavesTest {
protected:
  // The options tab ATab over the running game, as the in-game menu opens it.
  static void OpenOver(TfrmOptionsBase& ATab) {
    ATab.Inicialization();
    fMain->ShowDialog(&ATab, false, nullptr);
  }
};

TEST_F(WorldOptionsTest, TheWorldsOptionsButtonOpensTheMenuOverTheHiddenWorld) {
  BeginGame();
  ASSERT_EQ(fMain->GameFrame(), Form_World);
  ASSERT_TRUE(Form_World->HasOpener(TWorldOpener::woOptions));
  ASSERT_TRUE(Form_World->MBTN_Options->Enabled());
  Window_Options->BTN_LeaveSession->SetVisible(false);
  Window_Options->BTN_LeaveGame->SetVisible(false);
  PostClick(*Form_World->MBTN_Options);
  AfterNextPass([] {
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_Options));
    EXPECT_TRUE(Window_Options->BTN_LeaveSession->Visible());
    EXPECT_TRUE(Window_Options->BTN_LeaveGame->Visible());
    EXPECT_TRUE(Window_Options->BTN_Save->Visible()) << "the player's turn";
    EXPECT_TRUE(Window_Options->BTN_Load->Visible());
    Window_Options->BTN_BackClick(nullptr);
  });
  Pump();
  EXPECT_TRUE(fMain->IsGameNotLocked()) << "back on the world";
}

TEST_F(WorldOptionsTest, ALoneSpectatorLoadsAndSavesOnlyWhileTheEndOfTurnButtonMayBePressed) {
  BeginGameIn(new TLocalGameLobby(1), {-2});
  ASSERT_EQ(fMain->GameFrame(), Form_World);
  for (bool step : {true, false, true}) {
    SCOPED_TRACE(step);
    Form_World->MBTN_Step->SetEnabled(step);
    Window_Options->Inicialization();
    EXPECT_EQ(Window_Options->BTN_Save->Visible(), step);
    EXPECT_EQ(Window_Options->BTN_Load->Visible(), step);
  }
}

TEST_F(WorldOptionsTest, TheCountdownHoldsItsLastSecondWhileTheMenuOrATabOverItIsOpen) {
  BeginGame();
  TLobbyBase& lobby = *TGameEngine::Lobby();
  lobby.SetPlayerTimer(1);
  // The turn's start shows the first day's news; the player closes it.
  EveryPass([] {
    if (!fMain->CurrentDialogIs(Window_Event)) return false;
    Window_Event->BTN_NextClick(nullptr);
    return true;
  });
  Form_World->NewPlayerRound();
  ASSERT_EQ(Form_World->TimeToSkip(), 60);
  for (int i = 0; i < 59; ++i) Form_World->tAutoSkipRoundTimer();
  ASSERT_EQ(Form_World->TimeToSkip(), 1);
  Window_Options->Inicialization();
  fMain->ShowDialog(Window_Options, true, nullptr);
  OpenOver(*Form_OptionsSound);
  for (int open : {2, 1}) {
    SCOPED_TRACE(open);
    for (int i = 0; i < 3; ++i) Form_World->tAutoSkipRoundTimer();
    EXPECT_EQ(Form_World->TimeToSkip(), 1);
    EXPECT_TRUE(Form_World->tAutoSkipRound->Enabled());
    EXPECT_FALSE(lobby.IsReadOnly());
    fMain->CloseDialog(nullptr);
  }
  // Both closed: the next second is the last, and the turn ends.
  ASSERT_FALSE(fMain->DialogOpened(Window_Options));
  const int before = Activations->load();
  Form_World->tAutoSkipRoundTimer();
  EXPECT_EQ(Form_World->TimeToSkip(), 0);
  EXPECT_FALSE(Form_World->tAutoSkipRound->Enabled());
  // The computers play, and the player's next turn begins.
  EXPECT_TRUE(PumpUntil([this, before] { return Activations->load() > before; }));
}

TEST_F(WorldOptionsTest, TheSoundSwitchesStartAndStopTheWorldsSoundTimers) {
  BeginGame();
  TForm_OptionsSound& tab = *Form_OptionsSound;
  OpenOver(tab);
  TTimer& ambient = *Form_World->AmbientSoundsTimer;
  TTimer& music = *Form_World->ScenarioMusicTimer;
  tab.RBTN_AllSoundClick(tab.Row(TForm_OptionsSound::srAll).Off);
  EXPECT_FALSE(ambient.Enabled());
  EXPECT_FALSE(music.Enabled());
  tab.RBTN_AllSoundClick(tab.Row(TForm_OptionsSound::srAll).On);
  EXPECT_EQ(ambient.Enabled(), MediaPlayer->IsNeedAmbient());
  EXPECT_TRUE(ambient.Enabled()) << "ambient on, both volumes above 0";
  EXPECT_TRUE(music.Enabled());
  tab.RBTN_AmbientClick(tab.Row(TForm_OptionsSound::srAmbient).Off);
  EXPECT_FALSE(ambient.Enabled());
  EXPECT_TRUE(music.Enabled());
  tab.RBTN_AmbientClick(tab.Row(TForm_OptionsSound::srAmbient).On);
  EXPECT_TRUE(ambient.Enabled());
  // A volume of 0 needs no sound either.
  tab.MBTN_SoundVolumeMouseDown(tab.Row(TForm_OptionsSound::srAll).Minus, mbRight, {}, 0, 0);
  EXPECT_FALSE(ambient.Enabled());
  EXPECT_FALSE(music.Enabled());
  tab.MBTN_MusicVolumeMouseDown(tab.Row(TForm_OptionsSound::srMusic).Plus, mbLeft, {}, 0, 0);
  EXPECT_FALSE(music.Enabled()) << "all sound is still at 0";
  tab.MBTN_SoundVolumeMouseDown(tab.Row(TForm_OptionsSound::srAll).Plus, mbRight, {}, 0, 0);
  EXPECT_TRUE(ambient.Enabled());
  EXPECT_TRUE(music.Enabled());
}

TEST_F(WorldOptionsTest, TheNotificationLevelShowsOrHidesTheWorldsNotificationsButton) {
  BeginGame();
  TForm_OptionsInterface& tab = *Form_OptionsInterface;
  OpenOver(tab);
  tab.RBTN_NotificationsCenter_Click(tab.RBTN_NotificationsCenter_Off);
  EXPECT_FALSE(Form_World->MBTN_Notifications->Visible());
  tab.RBTN_NotificationsCenter_Click(tab.RBTN_NotificationsCenter_Part);
  EXPECT_TRUE(Form_World->MBTN_Notifications->Visible());
  tab.RBTN_NotificationsCenter_Click(tab.RBTN_NotificationsCenter_Off);
  EXPECT_FALSE(Form_World->MBTN_Notifications->Visible());
  // A reset brings the shipped level (1) back, and with it the button.
  Answering(true, [&tab] { tab.BTN_ResetSettingsClick(nullptr); });
  EXPECT_EQ(GetNotificationsCenterLevelInt(), 1);
  EXPECT_TRUE(Form_World->MBTN_Notifications->Visible());
}

}  // namespace
