// The whole program as an English player meets it, piloted: the sound options' switches, the
// password window a host meets loading a network save coded with another password, a workshop's
// hint, money refused for a sum too large and the question before following a link in a game.
// Each is read from its controls and its picture saved into the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Options/OptionsSound.h"
#include "UnitsForm/Saves/PasswordWindow.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsForm/Zone/Buildings.h"
#include "audio/MediaPlayer.h"
#include "core/StreamAdapters.h"
#include "core/Streams.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/program/PilotFixture.h"
#include "tests/support/ZipFixtures.h"

namespace fs = std::filesystem;

namespace {

// The static helpers only add steps to the pilot. Nothing they name happens until Run plays the
// script, so the zone and the screen need not exist yet when a helper is called.
class LocalePilotTest : public TGamePilotFixture {
protected:
  // Looks the running game up at each call instead of keeping a reference. Call it only from
  // inside a step that plays after BeginGame's steps: while the script is being written there is
  // no game yet.
  static TGameData& Game() { return TGameEngine::RunningGame(); }
  // The wardens' main base, and a zone of the drifters.
  static constexpr std::int32_t kMainBase = 1;
  // Both numbers belong to the map of vurnbasin, the scenario the test begins; a change of
  // scenario needs them chosen anew.
  static constexpr std::int32_t kDriftersZone = 3;
  // A network save coded with a password other than the host's, so loading it asks for one.
  void PutNetworkSave(const std::string& AName) {
    // The archive names a scenario and holds no game state. That is enough because the test
    // cancels at the password window, so the save is never played.
    const std::string archive = BuildRawZip({TRawZipMember("main.ini", "[Header]\r\nScenario=ferrocove\r\n", true)});
    // The stream takes the archive over and ReadAll gives its coded bytes. This password must stay
    // different from the one typed into cgeSecretKey below, or the password window the script
    // waits for has no reason to open.
    TCodingStream coded(std::make_unique<TMemoryStream>(archive), "another password");
    // Give AName in lower case: the saves list names a save by its file, in lower case, and the
    // script finds the line by that name.
    Folders.WriteFile(Folders.UserFolder() / "saves" / (AName + ".qorms"), coded.ReadAll());
  }
  // The steps from the world to the zone menu of AZone, then to its screen behind AButton.
  static void OpenFromZoneMenu(TPilot& APilot, std::int32_t AZone, const std::string& AButton, const std::string& AScreen) {
    OpenZoneMenu(APilot, AZone);
    // AScreen is both the dialog waited for and part of the step's label. The wait comes last so
    // that steps the caller adds next act on an open screen.
    APilot.Click("Form_ZonaMenu." + AButton)
        .WaitFor(AScreen + " is current", TPilot::DialogIsCurrent(AScreen));
  }
};

// One script walks through all the screens, and each part ends on the main menu or the world,
// where the next begins. Captions are read while their window is up and compared only after Run,
// when the program has ended.
TEST_F(LocalePilotTest, AnEnglishPlayerMeetsCaptionsAndMessagesInEnglish) {
  // Each name here needs a Screenshot step of the same name below, since the whole list is checked
  // at the end.
  const std::initializer_list<const char*> shots = {"english-options-sound.png", "english-workshop.png",
                                                    "english-sum.png", "english-link.png", "english-password.png"};
  // Pictures of an earlier run go first, so that an old file cannot pass for one this run failed
  // to take.
  for (const char* name : shots) fs::remove(Shot(name));
  PutNetworkSave("coded");
  // The steps fill this by reference while Run plays them. A step that was not reached leaves its
  // key out, and the lookup below then gives an empty text, so its check fails by itself.
  std::map<std::string, std::string> read;
  TPilot pilot(std::chrono::seconds(180));
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_Options")
      .WaitFor("the video options are current", TPilot::DialogIsCurrent("Form_OptionsVideo"))
      .Click("Form_OptionsVideo.BTN_TabSound")
      .WaitFor("the sound options are current", TPilot::DialogIsCurrent("Form_OptionsSound"))
      .Click("Form_OptionsSound.RBTN_Music_Off")
      .WaitFor("the music is off", [] { return !MediaPlayer->IsEnabledMusicInGame(); })
      .Screenshot(Shot("english-options-sound.png"))
      .Do("read the options", [&] {
        read["title"] = Form_OptionsSound->Form_Options->Caption();
        // Only the music was switched off, so the row for all sound still reads on while the
        // music's row reads off: one visit gives both captions. The music is switched on again
        // before the screen is left.
        read["on"] = Form_OptionsSound->Row(TForm_OptionsSound::srAll).Status->Caption();
        read["off"] = Form_OptionsSound->Row(TForm_OptionsSound::srMusic).Status->Caption();
      })
      .Click("Form_OptionsSound.RBTN_Music_On")
      .Click("Form_OptionsSound.BTN_Back")
      .WaitFor("the main menu is current", TPilot::DialogIsCurrent("Form_MainMenu"));

  // The password a network save asks for, loaded by a host whose own password does not open it.
  pilot.Click("Form_MainMenu.BTN_MultiPlay")
      .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
      .Type("Form_MultiPlayerType.sePort", std::to_string(FreeLoopbackPort()))
      .Click("Form_MultiPlayerType.BTN_LocalHost")
      .WaitFor("the multiplayer settings are current", TPilot::DialogIsCurrent("Form_MultiplayerSettings"))
      .Type("Form_MultiplayerSettings.cgeSecretKey", "hostpassword")
      .Click("Form_MultiplayerSettings.BTN_Next")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.BTN_LoadSave")
      .WaitFor("the network saves are listed", TPilot::DialogIsCurrent("Window_SavesList"))
      .ClickAt("Window_SavesList.List_Saves", "load the save with a double click", TPilot::ListLine(SaveNamed("coded")), 2)
      .WaitFor("the password window is current", TPilot::DialogIsCurrent("Window_Password"))
      .Screenshot(Shot("english-password.png"))
      .Do("read its buttons", [&] { read["cancel"] = Window_Password->BTN_Cancel->Caption(); })
      .Click("Window_Password.BTN_Cancel")
      .WaitFor("the saves again", TPilot::DialogIsCurrent("Window_SavesList"))
      .Click("Window_SavesList.BTN_Back")
      .WaitFor("the campaigns again", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.BTN_Back")
      .WaitFor("the multiplayer settings again", TPilot::DialogIsCurrent("Form_MultiplayerSettings"))
      .Click("Form_MultiplayerSettings.BTN_Back")
      .WaitFor("the type screen again", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
      .Click("Form_MultiPlayerType.BTN_Back")
      .WaitFor("the main menu again", TPilot::DialogIsCurrent("Form_MainMenu"));
  // These steps start from the main menu, which is why the part above goes back through every
  // screen it opened.
  BeginGame(pilot, "jorv", "vurnbasin", "wardens");

  // The workshop's hint shows under the buildings while the mouse rests on it.
  OpenFromZoneMenu(pilot, kMainBase, "BTN_Buildings", "Form_Buildings");
  // The control's name is worked out when the step plays, because the building's place in the list
  // is known only from the running game.
  pilot.Hover("rest on the workshop", [] {
        const TBuildsList& builds = Game().Scenario().Builds();
        // The list counts from 0 and the button carries the same number: a workshop in third place
        // is Build2.
        for (std::int32_t i = 0; i < builds.Count(); ++i)
          if (builds[i]->GetIdentificator() == "workshop") return "Form_Buildings.cgsbBuildingList.Build" + std::to_string(i);
        // The explicit string matters: the return above gives a std::string, and a bare literal
        // here would give the lambda two return types, which does not compile.
        return std::string("no workshop");
      })
      .WaitFor("the workshop's hint shows", [] { return !Form_Buildings->L_Desc->Caption().empty(); })
      .Screenshot(Shot("english-workshop.png"))
      .Do("read the hint", [&] { read["workshop"] = Form_Buildings->L_Desc->Caption(); })
      .Click("Form_Buildings.BTN_Back")
      .WaitFor("the zone menu after the buildings", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back")
      .WaitFor("the world is current after the buildings", TPilot::DialogIsCurrent("Form_World"));

  // Money for the drifters, whose purse it would overflow.
  pilot.Do("the drifters' purse is nearly full", [] {
    // The lock is held to the end of the step, so whoever reads the game under the read lock sees
    // all three changes or none.
    TLobbyWriteLock lock(*TGameEngine::Lobby(), "pilot");
    // Well above the 1000 sent below, so the refusal cannot come from the sender's own lack of
    // money.
    Player().SetResources(TFractionResources::frMoney, 5000);
    Player().SetResources(TFractionResources::frCommands, 20);
    // The purse has room for 647 more before the 32-bit limit of 2147483647. The 1000 sent would
    // make 2147484000, which is 353 too many.
    Game().GetFractionByName("drifters")->SetResources(TFractionResources::frMoney, 2147483000);
  });
  OpenFromZoneMenu(pilot, kDriftersZone, "BTN_Diplomacy", "Form_Diplomacy");
  // Once the refusal is closed the script expects the diplomacy screen itself, not the window that
  // asked for the amount.
  pilot.Click("Form_Diplomacy.BTN_Send_Money")
      .WaitFor("the amount is asked", TPilot::DialogIsCurrent("Window_DiplomacyMoney"))
      .Type("Window_DiplomacyMoney.ValueMoney", "1000")
      .Click("Window_DiplomacyMoney.BTN_Send")
      .WaitFor("the refusal shows", TPilot::DialogIsCurrent("Window_Msg"))
      .Screenshot(Shot("english-sum.png"))
      .Do("read the refusal", [&] { read["sum"] = Window_Msg->L_Text->Caption(); })
      .Click("Window_Msg.BTN_Next")
      .WaitFor("the diplomacy is current again", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Click("Form_Diplomacy.BTN_Back")
      .WaitFor("the zone menu after the diplomacy", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back")
      .WaitFor("the world is current after the diplomacy", TPilot::DialogIsCurrent("Form_World"));

  // Another program hands a link over during the game.
  pilot.Do("a link comes", [] { fMain->HandOverLink("qor://connect/AAAA"); })
      .WaitFor("the link is asked about", TPilot::DialogIsCurrent("Window_Dlg"))
      .Screenshot(Shot("english-link.png"))
      .Do("read the question", [&] {
        // Both captions are read before the question is answered. The answer is Back, so the
        // player stays in his game and the world comes up again.
        read["link"] = Window_Dlg->L_Text->Caption();
        read["yes"] = Window_Dlg->BTN_Next->Caption();
      })
      .Click("Window_Dlg.BTN_Back")
      .WaitFor("the world is current after the question", TPilot::DialogIsCurrent("Form_World"))
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  // The failures may be empty even when the script did not finish, and front() on an empty list is
  // undefined, hence the test before it.
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());

  EXPECT_EQ(read["title"], "Options");
  EXPECT_EQ(read["on"], "On");
  EXPECT_EQ(read["off"], "Off");
  // Only the hint's last line is compared, the one after the final carriage return; the text
  // before it may change freely. The whole hint is printed on a failure.
  EXPECT_TRUE(read["workshop"].ends_with("\rReworks weapons and armour")) << read["workshop"];
  EXPECT_EQ(read["sum"], "The sum is too large.");
  EXPECT_EQ(read["link"], "Connect to the new host?");
  EXPECT_EQ(read["yes"], "Yes");
  EXPECT_EQ(read["cancel"], "Cancel");
  ExpectDrawnScreens(shots);
}

}  // namespace
