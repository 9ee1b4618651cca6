// The option tabs: opening from the main menu and changing tabs, each row of the video, sound,
// interface and other tabs with its stored value, its words and its marked button, values
// out of range shown as what is in effect, and the reset that keeps [Stats].
#include <gtest/gtest.h>

#include <filesystem>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Options/OptionsInterface.h"
#include "UnitsForm/Options/OptionsOther.h"
#include "UnitsForm/Options/OptionsSound.h"
#include "UnitsForm/Options/OptionsVideo.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "audio/MediaPlayer.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "platform/Timers.h"
#include "services/Global.h"
#include "tests/UnitsForm/Saves/SavesFixture.h"
#include "tests/support/screens/MenuFixture.h"

namespace {

namespace fs = std::filesystem;

// A radio button shows the marked pictures.
bool Marked(const TCGButton& AButton) {
  // The cast gives null for a missing picture or one of another kind, and such a button counts as
  // not marked. Otherwise the button's texture is compared with the one GetTextureData gives for
  // the name of the marked picture.
  const auto* picture = dynamic_cast<const TBilboardObject*>(AButton.DefaultPicture());
  return picture && picture->Texture() == GetTextureData(":active:\\" + GetImgForRadioBTNStr(true, false));
}

// "On" becomes the key "[Form_Options].Text.On". The expected words come from the game's own text
// file, so a change of wording there does not break the tests.
std::string OptionText(const char* AKey) { return GetTextFromFile(std::string("[Form_Options].Text.") + AKey); }

// A derived fixture's text replaces the default one as a whole, so it has to bring
// TutorialPassed=True itself. The tests often check a value twice, through the settings' getters
// and through SettingsOnDisk, because a change may stand in the cache without having reached the
// file.
class OptionsTest : public TSavesTest {
protected:
  // AUserSettings: the user's settings file before the program starts (its [Stats], when it has
  // one, holds TutorialPassed).
  explicit OptionsTest(const std::string& AUserSettings = "[Stats]\r\nTutorialPassed=True\r\n")
      : TSavesTest({}, AUserSettings) {}
  // The settings file as it stands on disk.
  std::string SettingsOnDisk() const { return FRoot.ReadFile("Documents/Tessvar/settings.ini"); }
  // The tab ATab opened as its openers do, returning at once.
  static void Open(TfrmOptionsBase& ATab) {
    // Inicialization goes before ShowDialog, so the rows already hold the values in effect when
    // the tab appears.
    ATab.Inicialization();
    fMain->ShowDialog(&ATab, true, nullptr);
  }
};

TEST_F(OptionsTest, TheMainMenuOpensTheVideoTabAndATabButtonPutsAnotherInItsPlace) {
  ASSERT_TRUE(Form_MainMenu->BTN_Options->Enabled());
  PostClick(*Form_MainMenu->BTN_Options);
  // Runs inside the Pump below, once the click has opened the tab. An ASSERT in here leaves just
  // the lambda and not the test, so the dialog is asserted again after Pump.
  AfterNextPass([this] {
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_OptionsVideo));
    EXPECT_FALSE(Form_MainMenu->Visible());
    EXPECT_FALSE(Form_OptionsVideo->BTN_TabVideo->Enabled());
    for (TCGButton* tab : {Form_OptionsVideo->BTN_TabSound, Form_OptionsVideo->BTN_TabInterface, Form_OptionsVideo->BTN_TabOther})
      EXPECT_TRUE(tab->Enabled()) << tab->Name();
    EXPECT_EQ(Form_OptionsVideo->L_CurrenTab->Caption(), OptionText("TabVideo"));
    EXPECT_EQ(Form_OptionsVideo->Form_Options->Caption(), "Опции");
    EXPECT_EQ(Form_OptionsVideo->BTN_ResetSettings->Caption(), GetTextFromFile("[Buttons].BTN_ResetSettings.Text"));
    EXPECT_NE(Form_OptionsVideo->Background(), nullptr);
    // A change only the cache holds reaches the file when the tab closes.
    TEngineSettings::WriteEngineSettings("Main", "Debug", true);
    // Called directly, so the video tab has closed and written its settings by the time the next
    // line reads the file. The sound tab stays open for the checks after Pump.
    Form_OptionsVideo->BTN_TabSoundClick(nullptr);
    EXPECT_NE(SettingsOnDisk().find("Debug=True"), std::string::npos);
  });
  Pump();
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_OptionsSound));
  EXPECT_FALSE(Form_OptionsSound->BTN_TabSound->Enabled());
  EXPECT_TRUE(Form_OptionsSound->BTN_TabVideo->Enabled());
  EXPECT_EQ(Form_OptionsSound->L_CurrenTab->Caption(), OptionText("TabSound"));
  Form_OptionsSound->BTN_TabInterfaceClick(nullptr);
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_OptionsInterface));
  EXPECT_FALSE(Form_OptionsInterface->BTN_TabInterface->Enabled());
  EXPECT_EQ(Form_OptionsInterface->L_CurrenTab->Caption(), OptionText("TabInterface"));
  Form_OptionsInterface->BTN_TabOtherClick(nullptr);
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_OptionsOther));
  EXPECT_FALSE(Form_OptionsOther->BTN_TabOther->Enabled());
  EXPECT_EQ(Form_OptionsOther->L_CurrenTab->Caption(), OptionText("TabOther"));
  // One Escape leads from the fourth tab straight to the main menu: each tab took the place of the
  // one before, and none is left waiting underneath.
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  EXPECT_TRUE(Form_MainMenu->Visible());
}

TEST_F(OptionsTest, EachVideoRowStoresItsValueAndShowsItInWords) {
  TForm_OptionsVideo& tab = *Form_OptionsVideo;
  Open(tab);
  struct TSwitchCase {
    const char* Section;
    const char* Key;
    TCGButton* On;
    TCGButton* Off;
    TCGLabel* Status;
  };
  // Every row is a pair of buttons over one True/False key. The section serves the read through
  // the cache; on disk just "Key=True" or "Key=False" is looked for.
  const TSwitchCase switches[] = {
      {"Main", "NewFont", tab.RBTN_Font_On, tab.RBTN_Font_Off, tab.L_Font_Status},
      {"GlobalMap", "BorderOtherTerritoriesShow", tab.RBTN_BorderOtherTerritoriesShow_On,
       tab.RBTN_BorderOtherTerritoriesShow_Off, tab.L_BorderOtherTerritoriesShow_Status},
      {"Main", "AutoMoveToZone", tab.RBTN_AutoMoveToZone_On, tab.RBTN_AutoMoveToZone_Off, tab.L_AutoMoveToZone_Status},
      {"Main", "EventsAnimationReturn", tab.RBTN_EventsAnimationReturn_On, tab.RBTN_EventsAnimationReturn_Off,
       tab.L_EventsAnimationReturn_Status},
      {"Main", "ManualMoveToZone", tab.RBTN_ManualMoveToZone_On, tab.RBTN_ManualMoveToZone_Off, tab.L_ManualMoveToZone_Status},
  };
  for (const TSwitchCase& c : switches) {
    SCOPED_TRACE(c.Key);
    for (bool value : {false, true, true}) {  // the marked one again writes it again
      PostClick(value ? *c.On : *c.Off);
      Pump();
      // The default handed over is the opposite of what is expected. With true expected, a missing
      // key would read as false and fail, instead of passing by way of the default.
      EXPECT_EQ(GetEngineSettingsBool(c.Section, c.Key, !value), value);
      EXPECT_NE(SettingsOnDisk().find(std::string(c.Key) + "=" + (value ? "True" : "False")), std::string::npos);
      EXPECT_EQ(c.Status->Caption(), OptionText(value ? "On" : "Off"));
      // Both buttons are checked, since marking the one and forgetting to clear the other would
      // leave two marked.
      EXPECT_EQ(Marked(*c.On), value);
      EXPECT_EQ(Marked(*c.Off), !value);
    }
  }
  struct TSpeedCase {
    const char* Key;
    TCGButton* Button;
    std::int32_t Stored;
    const char* Text;
  };
  // The stored numbers are not the buttons' positions: "On" is 4 for events but 3 for battles,
  // while "Fast" is 1 and "Off" is 0 for both. The last row must stay last, because the checks
  // after the loop expect battles to be off and the other two battle buttons to have lost their
  // marks.
  const TSpeedCase speeds[] = {
      {"EventsAnimations", tab.RBTN_EventsAnimations_On, 4, "On"},
      {"EventsAnimations", tab.RBTN_EventsAnimations_Fast, 1, "Fast"},
      {"EventsAnimations", tab.RBTN_EventsAnimations_Off, 0, "Off"},
      {"BattlesAnimations", tab.RBTN_BattlesAnimations_On, 3, "On"},
      {"BattlesAnimations", tab.RBTN_BattlesAnimations_Fast, 1, "Fast"},
      {"BattlesAnimations", tab.RBTN_BattlesAnimations_Off, 0, "Off"},
  };
  for (const TSpeedCase& c : speeds) {
    SCOPED_TRACE(c.Button->Name());
    PostClick(*c.Button);
    Pump();
    EXPECT_EQ(GetEngineSettingsInt("Main", c.Key), c.Stored);
    TCGLabel* status = std::string(c.Key) == "EventsAnimations" ? tab.L_EventsAnimations_Status : tab.L_BattlesAnimations_Status;
    EXPECT_EQ(status->Caption(), OptionText(c.Text));
    EXPECT_TRUE(Marked(*c.Button));
  }
  EXPECT_FALSE(Marked(*tab.RBTN_BattlesAnimations_On));
  EXPECT_FALSE(Marked(*tab.RBTN_BattlesAnimations_Fast));
  // The hint of the button under the mouse.
  FPlatform.MouseMove(Window(), {tab.RBTN_AutoMoveToZone_On->GetClientRectWithOffset().Left + 5,
                                 tab.RBTN_AutoMoveToZone_On->GetClientRectWithOffset().Top + 5});
  // The pointer was put five units inside the button's top left corner; the move has to be handled
  // before the hint can be read.
  Pump();
  EXPECT_EQ(tab.L_AutoMoveToZone_Hint->Caption(), OptionText("On"));
}

TEST_F(OptionsTest, TheWindowModeAppliesAtOnceAndAModeTheDisplayRefusesFallsBack) {
  std::vector<std::string> errors;
  // Collects every reported text, so the test can tell that the two accepted changes report
  // nothing and the refused one reports exactly once.
  TGlobal::SetErrorMessage([&errors](const std::string& AText) { errors.push_back(AText); });
  TForm_OptionsVideo& tab = *Form_OptionsVideo;
  Open(tab);
  tab.RBTN_WindowModeWithoutTitleClick(nullptr);
  EXPECT_EQ(GetVideoSettingsInt(), 1);
  EXPECT_TRUE(Window().IsFullScreen);
  EXPECT_FALSE(Window().Bordered);
  EXPECT_EQ(tab.L_Video_Status->Caption(), OptionText("WindowWithoutBorder"));
  EXPECT_TRUE(Marked(*tab.RBTN_WindowModeWithoutTitle));
  EXPECT_NE(SettingsOnDisk().find("Video=1"), std::string::npos);
  tab.RBTN_WindowModeClick(nullptr);
  EXPECT_FALSE(Window().IsFullScreen);
  EXPECT_TRUE(Window().Bordered);
  EXPECT_TRUE(Marked(*tab.RBTN_WindowMode));
  // Checked before the refusal is set up, so the single error expected below can come from nothing
  // but the refusal.
  EXPECT_TRUE(errors.empty());

  Window().RefuseFullScreen = true;
  tab.RBTN_WindowModeWithoutTitleClick(nullptr);
  // The message names the mode that was refused, not the one the window falls back to.
  EXPECT_EQ(errors, std::vector<std::string>{FormatDataText(GetTextFromFile("[Form_OptionsVideo].ModeUnavailable"),
                                                            OptionText("WindowWithoutBorder"))});
  // The fallback is stored as well: the setting goes to 0, and further down the file is seen to
  // hold Video=0, so the refused 1 stays neither in memory nor on disk.
  EXPECT_EQ(GetVideoSettingsInt(), 0) << "the window it falls back to";
  EXPECT_TRUE(Window().Bordered);
  EXPECT_EQ(tab.L_Video_Status->Caption(), OptionText("WindowWithBorder"));
  EXPECT_TRUE(Marked(*tab.RBTN_WindowMode));
  EXPECT_FALSE(Marked(*tab.RBTN_WindowModeWithoutTitle));
  EXPECT_NE(SettingsOnDisk().find("Video=0"), std::string::npos);

  // A fixed resolution stored by hand shows as such, neither button marked.
  WriteVideoSettingsInt(5);
  // Makes the open tab take up the value just written, without opening it anew. The stored 5 shows
  // as 1440x900, which belongs to neither of the two buttons.
  tab.InicializationDynamic();
  EXPECT_EQ(tab.L_Video_Status->Caption(), "1440x900");
  EXPECT_FALSE(Marked(*tab.RBTN_WindowMode));
  EXPECT_FALSE(Marked(*tab.RBTN_WindowModeWithoutTitle));
}

TEST_F(OptionsTest, AMaximizedFramedWindowComesBackMaximizedFromAWindowWithoutAFrame) {
  // The player maximizes the framed window: the system tells its new size.
  Window().IsMaximized = true;
  // The window's flag is set before this event is posted: the event is what tells the program of
  // the change, and the flag must already be true when it is handled.
  TPlatformEvent maximized;
  maximized.Kind = pekResize;
  maximized.Size = {1920, 1050};
  FPlatform.Post(Window(), maximized);
  Pump();
  ASSERT_TRUE(GetEngineSettingsBool("Main", "Maximized", false));
  TForm_OptionsVideo& tab = *Form_OptionsVideo;
  Open(tab);

  PostClick(*tab.RBTN_WindowModeWithoutTitle);
  Pump(2);
  ASSERT_TRUE(Window().IsFullScreen);
  // The window gives up its maximized state here, yet the setting "Maximized" must still be true
  // at the end of the test. Storing the state of the full-screen window would lose how the player
  // left the framed one.
  EXPECT_FALSE(Window().IsMaximized) << "a full-screen window is not maximized";
  PostClick(*tab.RBTN_WindowMode);
  Pump(2);
  EXPECT_FALSE(Window().IsFullScreen);
  EXPECT_TRUE(Window().Bordered);
  EXPECT_TRUE(Window().IsMaximized) << "the framed window as the player left it";
  EXPECT_TRUE(GetEngineSettingsBool("Main", "Maximized", false));
}

class OutOfRangeOptionsTest : public OptionsTest {
protected:
  // The numbers all lie outside what their options accept, some above and some below. Interface
  // and Voice hold proper values that differ from on, and the keys of the other sound switches are
  // left out on purpose for the last loop of the test.
  OutOfRangeOptionsTest()
      : OptionsTest("[Main]\r\nEventsAnimations=99\r\nBattlesAnimations=-1\r\nGameLogPriority=7\r\n"
                    "NotificationCenterLevel=5\r\nScaleStatus=9\r\nMusicVolume=250\r\nSoundVolume=-3\r\n"
                    "Interface=False\r\nVoice=False\r\n[Stats]\r\nTutorialPassed=True\r\n") {}
};

TEST_F(OutOfRangeOptionsTest, ValuesOutOfRangeShowWhatIsInEffectAndSwitchesShowTheFile) {
  // The shipped values: EventsAnimations 1, BattlesAnimations 1, GameLogPriority 3,
  // NotificationCenterLevel 1, ScaleStatus 0, MusicVolume 60, SoundVolume 80.
  Open(*Form_OptionsVideo);
  // A value out of range gives way to the shipped one and is not moved to the nearest end. Events
  // at 99 would otherwise show "On" and battles at -1 "Off"; with the shipped 1 both show "Fast".
  EXPECT_TRUE(Marked(*Form_OptionsVideo->RBTN_EventsAnimations_Fast));
  EXPECT_TRUE(Marked(*Form_OptionsVideo->RBTN_BattlesAnimations_Fast));
  fMain->CloseDialog(nullptr);
  Open(*Form_OptionsInterface);
  // The buttons are counted from 0 and the levels from 1, so index 2 is level 3, the shipped value
  // that replaces the stored 7.
  EXPECT_TRUE(Marked(*Form_OptionsInterface->RBTN_PriorityGameLog[2]));
  EXPECT_EQ(Form_OptionsInterface->L_PriorityGameLog_Status->Caption(), OptionText("Log3"));
  EXPECT_TRUE(Marked(*Form_OptionsInterface->RBTN_NotificationsCenter_Part));
  EXPECT_TRUE(Marked(*Form_OptionsInterface->RBTN_Scale_Auto));
  fMain->CloseDialog(nullptr);
  TForm_OptionsSound& sound = *Form_OptionsSound;
  Open(sound);
  // Here too the shipped volumes step in: 250 becomes 60 and not 100, and below -3 becomes 80 and
  // not 0.
  EXPECT_EQ(sound.Row(TForm_OptionsSound::srMusic).Volume->Caption(), "60");
  EXPECT_EQ(sound.Row(TForm_OptionsSound::srAll).Volume->Caption(), "80");
  // After a restart the switches show the file, the interface switch included.
  for (const auto& [row, on] : {std::pair{TForm_OptionsSound::srAll, true}, std::pair{TForm_OptionsSound::srInterface, false},
                                std::pair{TForm_OptionsSound::srVoice, false}, std::pair{TForm_OptionsSound::srMusic, true}}) {
    SCOPED_TRACE(row);
    // The file has no key for all sound or for music, so those two are on, while Interface and
    // Voice are off as written. The words are spelled out because these captions do not come from
    // the text file.
    EXPECT_EQ(sound.Row(row).Status->Caption(), on ? "Включить" : "Выключить") << "in every language";
    EXPECT_EQ(Marked(*sound.Row(row).On), on);
    EXPECT_EQ(Marked(*sound.Row(row).Off), !on);
  }
}

TEST_F(OptionsTest, VolumeButtonsStepWithinZeroToAHundredAndGoToTheEnds) {
  TForm_OptionsSound& tab = *Form_OptionsSound;
  Open(tab);
  TForm_OptionsSound::TRowControls& music = tab.Row(TForm_OptionsSound::srMusic);
  struct TCase {
    std::int64_t Before;
    TCGButton* Button;
    TMouseButton Mouse;
    int After;
  };
  // A left press moves the volume by 10 and stops at the ends: 40 becomes 50, 5 becomes 0 and 100
  // stays. A right press goes straight to the button's own end, so minus takes 100 to 0 and plus
  // takes 0 to 100. The middle button does nothing.
  const TCase cases[] = {
      {100, music.Plus, mbLeft, 100}, {100, music.Minus, mbRight, 0}, {0, music.Plus, mbRight, 100},
      {5, music.Minus, mbLeft, 0},    {40, music.Plus, mbLeft, 50},   {40, music.Minus, mbMiddle, 40},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Before) + " " + c.Button->Name());
    // Sets the starting volume in the player, past the tab, so no case depends on the result of
    // the one before.
    MediaPlayer->SetMusicVolume(c.Before);
    tab.MBTN_MusicVolumeMouseDown(c.Button, c.Mouse, {}, 0, 0);
    EXPECT_EQ(MediaPlayer->MusicVolume(), c.After);
    // The 40 was given to the player alone. With no step made, neither the label nor the file has
    // a reason to show it, so they are not compared.
    if (c.Mouse == mbMiddle) continue;  // nothing happened
    EXPECT_EQ(music.Volume->Caption(), std::to_string(c.After));
    EXPECT_NE(SettingsOnDisk().find("MusicVolume=" + std::to_string(c.After)), std::string::npos);
  }
  // A real press of the minus button of all sound.
  MediaPlayer->SetGlobalVolume(30);
  // The cases above call the handler themselves; this click goes through the window and so also
  // shows that the button is connected to it. One step takes 30 to 20.
  PostClick(*tab.Row(TForm_OptionsSound::srAll).Minus);
  Pump();
  EXPECT_EQ(MediaPlayer->GlobalVolume(), 20);
  EXPECT_EQ(tab.Row(TForm_OptionsSound::srAll).Volume->Caption(), "20");
}

TEST_F(OptionsTest, SoundSwitchesReachThePlayerTheFileAndTheRow) {
  TForm_OptionsSound& tab = *Form_OptionsSound;
  Open(tab);
  const struct {
    TForm_OptionsSound::TSoundRow Row;
    const char* Key;
    // The player has a separate getter for each kind of sound; a pointer to the getter lets one
    // loop serve all rows.
    bool (TMediaPlayer::*Switch)() const;
  } rows[] = {
      {TForm_OptionsSound::srAll, "Sound", &TMediaPlayer::IsEnabledSoundInGame},
      {TForm_OptionsSound::srAmbient, "Ambient", &TMediaPlayer::IsEnabledAmbient},
      {TForm_OptionsSound::srMusic, "Music", &TMediaPlayer::IsEnabledMusicInGame},
      {TForm_OptionsSound::srEvents, "Event", &TMediaPlayer::IsEnabledEventSoundInGame},
      {TForm_OptionsSound::srInterface, "Interface", &TMediaPlayer::IsEnabledInterfaceInGame},
      {TForm_OptionsSound::srVoice, "Voice", &TMediaPlayer::IsEnabledVoiceInGame},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Key);
    // Off comes first and on last, so every row is left on. The check of the music after the loop
    // needs both all sound and music switched on.
    for (bool on : {false, true}) {
      PostClick(on ? *tab.Row(r.Row).On : *tab.Row(r.Row).Off);
      Pump();
      EXPECT_EQ((MediaPlayer->*r.Switch)(), on);
      EXPECT_NE(SettingsOnDisk().find(std::string(r.Key) + "=" + (on ? "True" : "False")), std::string::npos);
      EXPECT_EQ(tab.Row(r.Row).Status->Caption(), on ? "Включить" : "Выключить");
      EXPECT_EQ(Marked(*tab.Row(r.Row).On), on);
    }
  }
  // Switching all sound on restarts the menu's music.
  MediaPlayer->StopMusic();
  // All sound is already on after the loop, so this click changes no value. The music has to start
  // again because of the click itself, not because the setting changed.
  PostClick(*tab.Row(TForm_OptionsSound::srAll).On);
  Pump();
  EXPECT_TRUE(MediaPlayer->IsPlayMusic());
}

TEST_F(OptionsTest, TheInterfaceSwitchClicksOnlyWhenInterfaceSoundsAreOn) {
  TForm_OptionsSound& tab = *Form_OptionsSound;
  Open(tab);
  // Played once so that the sound enters the player's used sounds; without it there would be no
  // time of last use to compare with.
  PlayClickSound();
  const std::string click = ":active:\\" + GetNameSoundFile("Click");
  // Gives the time the click was last used, or the empty time point when the player does not hold
  // the sound. The ASSERT below rules that second case out, so the comparisons cannot pass for
  // want of an entry.
  const auto lastClick = [&click] {
    const auto found = MediaPlayer->UsedSounds().find(FM->TranslateFileName(click));
    return found == MediaPlayer->UsedSounds().end() ? TMediaClock::time_point{} : found->second->LastUse();
  };
  const TMediaClock::time_point before = lastClick();
  ASSERT_NE(before, TMediaClock::time_point{}) << "the click is cached";
  // Interface sounds are still on when this begins. If the handler clicked before changing the
  // setting, the click would be heard and its time would move on.
  tab.RBTN_Interface_Click(tab.Row(TForm_OptionsSound::srInterface).Off);
  EXPECT_EQ(lastClick(), before) << "no click before the change, none after it";
  // The opposite way round: sounds are off when this begins, so the click can be heard only if it
  // is played after the setting has changed.
  tab.RBTN_Interface_Click(tab.Row(TForm_OptionsSound::srInterface).On);
  EXPECT_GT(lastClick(), before) << "the click after the change";
}

TEST_F(OptionsTest, EachInterfaceRowStoresItsValue) {
  TForm_OptionsInterface& tab = *Form_OptionsInterface;
  Open(tab);
  for (std::int32_t level = 1; level <= 4; ++level) {
    // Levels run from 1 to 4 and the array from 0: level 4 is button 3 and reads "Log4".
    TCGButton& button = *tab.RBTN_PriorityGameLog[static_cast<std::size_t>(level - 1)];
    PostClick(button);
    Pump();
    EXPECT_EQ(GetGameLogPriorityInt(), level);
    EXPECT_EQ(tab.L_PriorityGameLog_Status->Caption(), OptionText(("Log" + std::to_string(level)).c_str()));
    EXPECT_TRUE(Marked(button));
  }
  // The table spells out number and words because they do not follow from the buttons' names. For
  // the notifications the Off button stores 0 and reads "All", and the On button stores 2 and
  // reads "No"; for the scale, On is 1 and Off is 2.
  const struct {
    TCGButton* Button;
    const char* Key;
    std::int32_t Stored;
    TCGLabel* Status;
    const char* Text;
  } choices[] = {
      {tab.RBTN_NotificationsCenter_Off, "NotificationCenterLevel", 0, tab.L_Notification_Status, "All"},
      {tab.RBTN_NotificationsCenter_Part, "NotificationCenterLevel", 1, tab.L_Notification_Status, "Part"},
      {tab.RBTN_NotificationsCenter_On, "NotificationCenterLevel", 2, tab.L_Notification_Status, "No"},
      {tab.RBTN_Scale_Auto, "ScaleStatus", 0, tab.L_Scale_Status, "Auto"},
      {tab.RBTN_Scale_On, "ScaleStatus", 1, tab.L_Scale_Status, "On"},
      {tab.RBTN_Scale_Off, "ScaleStatus", 2, tab.L_Scale_Status, "Off"},
  };
  for (const auto& c : choices) {
    SCOPED_TRACE(c.Button->Name());
    PostClick(*c.Button);
    Pump();
    EXPECT_EQ(GetEngineSettingsInt("Main", c.Key), c.Stored);
    EXPECT_NE(SettingsOnDisk().find(std::string(c.Key) + "=" + std::to_string(c.Stored)), std::string::npos);
    EXPECT_EQ(c.Status->Caption(), OptionText(c.Text));
    EXPECT_TRUE(Marked(*c.Button));
  }
  tab.RBTN_ShowGameLogEndRound_OnClick(nullptr);
  EXPECT_TRUE(GetShowOrNoGameLogIfClickEndRoundBool());
  EXPECT_EQ(tab.L_ShowGameLogEndRound_Status->Caption(), OptionText("On"));
  // The random background starts changing at once under the menu.
  fBackground->tAnimation().SetEnabled(false);
  // The animation was switched off just above, so finding it enabled afterwards shows that this
  // call started it.
  tab.RBTN_BackgroundMainMenuRandom_OnClick(nullptr);
  EXPECT_TRUE(GetBackgroundMainMenuRandomBool());
  EXPECT_TRUE(fBackground->tAnimation().Enabled());
  tab.RBTN_BackgroundMainMenuRandom_OffClick(nullptr);
  EXPECT_FALSE(GetBackgroundMainMenuRandomBool());
  EXPECT_EQ(tab.L_BackgroundMainMenuRandom_Status->Caption(), OptionText("Off"));
}

class GameLogOptionsTest : public OptionsTest {
protected:
  // The game log starts at level 2, which lets the tests go up to another level and also come back
  // to the one they began with.
  GameLogOptionsTest() : OptionsTest("[Main]\r\nGameLogPriority=2\r\n[Stats]\r\nTutorialPassed=True\r\n") {}
  // A game shows: its frame is the game's base.
  void ShowAGame() {
    // The screen is created under FOwner, which therefore has to live as long as the game shows;
    // FGame is a plain pointer and frees nothing.
    FGame = CreateFrame<TLoggedScreen>(FOwner.get());
    FGame->SetName("Game");
    fMain->UIBeginGame(FGame);
  }
  // The state of the game's events serves as the sign of a request: stsReset means that the log is
  // to be rebuilt, stsDefault that nothing is asked for.
  static TSyncThreadState LogRequest() { return TGameEngine::Events()->State(); }

private:
  std::unique_ptr<TComponent> FOwner = std::make_unique<TComponent>(nullptr);
  TLoggedScreen* FGame = nullptr;
};

TEST_F(GameLogOptionsTest, TheGameLogIsRebuiltOnceWhenTheTabClosesWithAnotherDetail) {
  ShowAGame();
  TForm_OptionsInterface& tab = *Form_OptionsInterface;
  Open(tab);
  // The level in effect when the tab opened. Closing is judged against it and not by the number of
  // clicks: 2 to 3 and back to 2 asks for nothing, while 2 to 3 does.
  EXPECT_EQ(tab.LastLogLevel, 2);
  tab.RBTN_PriorityGameLog_3Click(nullptr);
  tab.RBTN_PriorityGameLog_2Click(nullptr);
  fMain->CloseDialog(&tab);
  // The second half rests on this as well: the state must still be the default one here, or the
  // reset expected at the end would prove nothing.
  EXPECT_EQ(LogRequest(), TSyncThreadState::stsDefault) << "back at 2: nothing to rebuild";
  Open(tab);
  tab.RBTN_PriorityGameLog_3Click(nullptr);
  EXPECT_EQ(LogRequest(), TSyncThreadState::stsDefault) << "not before the tab closes";
  fMain->CloseDialog(&tab);
  EXPECT_EQ(LogRequest(), TSyncThreadState::stsReset);
}

TEST_F(GameLogOptionsTest, WithoutAGameClosingTheTabRebuildsNothing) {
  TForm_OptionsInterface& tab = *Form_OptionsInterface;
  Open(tab);
  // The level goes from 2 to 4, a change that would ask for a rebuild if a game were showing.
  // ShowAGame is not called here, and that is the whole difference.
  tab.RBTN_PriorityGameLog_4Click(nullptr);
  fMain->CloseDialog(&tab);
  EXPECT_EQ(LogRequest(), TSyncThreadState::stsDefault);
}

class NicknameTest : public OptionsTest {
protected:
  NicknameTest() : OptionsTest("[Stats]\r\nNickname-Player-1=Ann\r\nTutorialPassed=True\r\n") {}
};

TEST_F(NicknameTest, TheNicknameKeepsElevenCharactersAndABlankOneIsNotStored) {
  TForm_OptionsOther& tab = *Form_OptionsOther;
  Open(tab);
  TCGEdit& name = *tab.E_NamePlayer;
  EXPECT_EQ(name.Text(), "Ann");
  name.SetText("");
  // The click gives the field the focus, without which the typed characters would not reach it.
  PostClick(name);
  FPlatform.Type(Window(), "abcdefghijk");
  Pump();
  ASSERT_EQ(name.Text(), "abcdefghijk");
  FPlatform.Type(Window(), "l");
  Pump();
  EXPECT_EQ(name.Text(), "abcdefghijk") << "a twelfth character at the end is dropped";
  EXPECT_EQ(name.SelStart(), 11);
  // With the caret after "abcde", the Z makes "abcdeZfghijk", twelve characters. The cut takes the
  // k from the end, not the character just typed.
  name.SetSelStart(5);
  FPlatform.Type(Window(), "Z");
  Pump();
  EXPECT_EQ(name.Text(), "abcdeZfghij") << "typed inside, the last one goes";
  EXPECT_EQ(name.SelStart(), 6) << "the caret one place on";
  EXPECT_EQ(name.SelLength(), 0);

  // Stored as typed; a blank nickname is not stored. (The settings file reads its values
  // without their outer blanks.)
  const struct {
    const char* Typed;
    // Runs from the equals sign to the end of the line, so a value with something missing or added
    // does not match. The two blank rows expect Bob's line untouched and must therefore follow his
    // row.
    const char* Written;
  } closings[] = {{"  Bob", "=  Bob\r\n"}, {"   ", "=  Bob\r\n"}, {"", "=  Bob\r\n"}, {"Cy", "=Cy\r\n"}};
  for (const auto& c : closings) {
    SCOPED_TRACE(std::string("'") + c.Typed + "'");
    // On the first round the tab is still open from the typing above; each later round finds it
    // closed by the one before.
    if (!fMain->CurrentDialogIs(&tab)) Open(tab);
    name.SetText(c.Typed);
    fMain->CloseDialog(&tab);
    EXPECT_NE(SettingsOnDisk().find(std::string("Nickname-Player-1") + c.Written), std::string::npos);
  }
  // Read through the settings this time; a name without outer blanks comes back just as it was
  // written.
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-1"), "Cy");
}

TEST_F(NicknameTest, TheNicknameIsCutWhereACharacterBeginsAndStoredWhole) {
  TForm_OptionsOther& tab = *Form_OptionsOther;
  Open(tab);
  TCGEdit& name = *tab.E_NamePlayer;
  // U+1F600 takes two UTF-16 units: ten letters and it are eleven characters, twelve units.
  const std::string face = "\xf0\x9f\x98\x80";
  const struct {
    // The limit counts characters. Ten letters and the face are eleven and stay whole, although a
    // cut at eleven units would split the face in two. After eleven letters the face is the
    // twelfth and goes entirely. Two faces are two characters in four units and stay.
    std::string Typed, Kept;
  } cases[] = {{"abcdefghij" + face, "abcdefghij" + face}, {"abcdefghijk" + face, "abcdefghijk"}, {face + face, face + face}};
  for (const auto& c : cases) {
    name.SetText("");
    PostClick(name);
    FPlatform.Type(Window(), c.Typed);
    Pump();
    EXPECT_EQ(name.Text(), c.Kept) << c.Typed;
  }
  name.SetText("");
  // No click is needed, as the field still has the focus from the loop. This time the name has to
  // pass through the closing, the settings and back; half a face could not be stored as valid
  // UTF-8.
  FPlatform.Type(Window(), "abcdefghij" + face);
  Pump();
  fMain->CloseDialog(&tab);
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-1"), "abcdefghij" + face) << "no replacement character";
}

TEST_F(OptionsTest, TheChatIntervalShowsOnlyToTheHostOfANetworkGame) {
  TForm_OptionsOther& tab = *Form_OptionsOther;
  const struct {
    const char* Case;
    // Makes the lobby afresh for each case, null standing for no game. The host has to be the last
    // row, because the rest of the test goes on with its lobby.
    std::function<TLobbyBase*()> Lobby;
    bool Shown;
  } cases[] = {
      {"the main menu", [] { return nullptr; }, false},
      {"a local game", [] { return new TLocalGameLobby(1); }, false},
      {"a hot seat", [] { return new TLocalGameLobby(8); }, false},
      {"a network client", [] { return new TNetworkLikeLobby(2, false); }, false},
      {"the network host", [] { return new TNetworkLikeLobby(2, true); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TGameEngine::SetLobby(TLobbyPtr(c.Lobby()));
    // The main menu has no lobby to set. For the others the interval is put at 3000, which the
    // check after the loop expects to find marked as button 2.
    if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->SetMessageTimer(3000);
    tab.Inicialization();
    EXPECT_EQ(tab.cgpMessageTimer->Visible(), c.Shown);
  }
  TLobbyBase& host = *TGameEngine::Lobby();
  for (std::size_t i = 0; i < tab.RBTN_MT.size(); ++i) EXPECT_EQ(Marked(*tab.RBTN_MT[i]), i == 2) << i;
  EXPECT_EQ(tab.L_Seconds[0]->Caption(), GetTextFromFile("[Common_Strings].OffShort"));
  tab.RBTN_MTClick(tab.RBTN_MT[4]);
  // One click has to reach the running lobby, the settings and the file. Button 4 stands for 10000
  // milliseconds; the first, button 0, is the one labelled as off.
  EXPECT_EQ(host.MessageTimer(), 10000u);
  EXPECT_EQ(GetMultiplayerMessageTimerInt(), 10000);
  EXPECT_NE(SettingsOnDisk().find("MessageTimer=10000"), std::string::npos);
  EXPECT_TRUE(Marked(*tab.RBTN_MT[4]));
  EXPECT_FALSE(Marked(*tab.RBTN_MT[2]));
  // An interval outside the list marks none.
  host.SetMessageTimer(2000);
  // The interval was changed in the lobby behind the tab's back, so the marks are worked out again
  // by hand. No button stands for 2000, and the nearest one must not be marked instead.
  tab.SetMTRadioBTNActive();
  for (TCGButton* button : tab.RBTN_MT) EXPECT_FALSE(Marked(*button)) << button->Name();
  // Closing the tab gives the network slot the nickname.
  host.SetCampaign("jorv", "ferrocove");
  host.BeginLobbyInit(nullptr);
  // Makes slot 0 the active one, so that the nickname from the closing tab is expected in
  // PlayerName(0).
  host.SetActivePlayer(0);
  Open(tab);
  tab.E_NamePlayer->SetText("Dee");
  fMain->CloseDialog(&tab);
  EXPECT_EQ(host.PlayerName(0), "Dee");
}

class ResetTest : public OptionsTest {
protected:
  // Every option here differs from its shipped value, or the reset would leave no trace: music 5
  // against 60, video 1 against 0, log level 4 against 3, chat interval 60000 against 1000, and
  // Debug switched on. The [Stats] values are the ones that must outlast it.
  ResetTest()
      : OptionsTest("[Main]\r\nMusicVolume=5\r\nVideo=1\r\nGameLogPriority=4\r\nDebug=True\r\n"
                    "[MultiPlayer]\r\nMessageTimer=60000\r\n[Stats]\r\nNickname-Player-1=Ann\r\n"
                    "TutorialPassed=True\r\n") {}
};

TEST_F(ResetTest, ResetAsksThenPutsEveryOptionButStatsBackAndTheTabShowsTheDefaults) {
  TForm_OptionsVideo& tab = *Form_OptionsVideo;
  Open(tab);
  // Taken before either question, to show later that neither the refusal nor the reset has touched
  // the file.
  const std::string before = SettingsOnDisk();
  const std::string question = Trim(GetTextFromFile("[frmOptionsBase].Message1"));
  EXPECT_EQ(Answering(false, [&tab] { tab.BTN_ResetSettingsClick(nullptr); }), std::vector<std::string>{question});
  EXPECT_EQ(GetVideoSettingsInt(), 1) << "refused: nothing changes";
  EXPECT_EQ(MediaPlayer->MusicVolume(), 5);

  std::string confirm;
  // The question is open only while the handler runs, so the caption of its confirming button has
  // to be read from inside. The callback does nothing until the question is the current dialog,
  // then notes the caption and presses the button.
  WhileRunning(
      [&confirm] {
        if (!fMain->CurrentDialogIs(Window_Dlg)) return;
        confirm = Window_Dlg->BTN_Next->Caption();
        Window_Dlg->BTN_NextClick(nullptr);
      },
      [&tab] { tab.BTN_ResetSettingsClick(nullptr); });
  EXPECT_EQ(confirm, GetTextFromFile("[Buttons].BTN_Reset.Text"));
  EXPECT_EQ(GetVideoSettingsInt(), 0);
  EXPECT_EQ(GetGameLogPriorityInt(), 3);
  EXPECT_FALSE(GetDebugStatus());
  EXPECT_EQ(MediaPlayer->MusicVolume(), 60) << "the player read the shipped volumes again";
  EXPECT_TRUE(Window().Bordered) << "the window took the default mode";
  EXPECT_EQ(tab.L_Video_Status->Caption(), OptionText("WindowWithBorder"));
  EXPECT_TRUE(Marked(*tab.RBTN_WindowMode));
  // The reset works on the settings in memory, and the file follows when the tab closes. The same
  // comparison after CloseDialog would fail.
  EXPECT_EQ(SettingsOnDisk(), before) << "the reset itself saves nothing";
  EXPECT_EQ(TGameEngine::Events()->State(), TSyncThreadState::stsDefault) << "no game, no log to rebuild";
  fMain->CloseDialog(&tab);
  // (The window's new size may stand in [Main] again.)
  const std::string after = SettingsOnDisk();
  // The options go back by losing their keys, not by having the shipped values written out: a key
  // that is missing from the user's file reads as the shipped one.
  for (const char* gone : {"MusicVolume=", "Video=", "GameLogPriority=", "Debug=", "[MultiPlayer]"})
    EXPECT_EQ(after.find(gone), std::string::npos) << gone << " in " << after;
  EXPECT_NE(after.find("Nickname-Player-1=Ann"), std::string::npos) << after;
  EXPECT_NE(after.find("TutorialPassed=True"), std::string::npos) << after;
}

TEST_F(ResetTest, AResetInARunningGameRebuildsTheLogAndSetsTheChatInterval) {
  auto* lobby = new TNetworkLikeLobby(2);
  BeginGameIn(lobby, {0, 1});
  // A name that differs from the stored nickname, so that finding "Ann" at the end can only come
  // from the reset.
  lobby->SetPlayerName(lobby->ActivePlayerIndex(), "Other");
  // The request of the game's beginning, taken as the world screen's timer takes it.
  TGameEngine::Events()->ProcessEvent();
  ASSERT_EQ(TGameEngine::Events()->State(), TSyncThreadState::stsDefault);
  // The sound tab is used on purpose: the reset must reach the log, the chat interval and the
  // player's name although none of them has a row here.
  TForm_OptionsSound& tab = *Form_OptionsSound;
  Open(tab);
  Answering(true, [&tab] { tab.BTN_ResetSettingsClick(nullptr); });
  // The request is there while the tab is still open, unlike a change of level in the interface
  // tab, which waits for the closing.
  EXPECT_EQ(TGameEngine::Events()->State(), TSyncThreadState::stsReset) << "the detail went from 4 to 3";
  EXPECT_EQ(lobby->MessageTimer(), 1000u);
  EXPECT_EQ(lobby->PlayerName(lobby->ActivePlayerIndex()), "Ann") << "the network slot's name";
  // The open tab shows the new value at once: the label goes from the stored 5 to the shipped 60.
  EXPECT_EQ(tab.Row(TForm_OptionsSound::srMusic).Volume->Caption(), "60");
}

}  // namespace
