// The small screens of a zone's owner: switching a psy installation, leaving a zone and moving
// the main base.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/ScenarioConstants.h"
#include "platform/RealFiles.h"
#include "SharedGame/Bonuses.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Zone/LeaveZone.h"
#include "UnitsForm/Zone/PsyControl.h"
#include "UnitsForm/Zone/Rebase.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Zone/ZoneFixture.h"

namespace {

// Drives the psy control, leave-zone and rebase screens in a running single-player game and checks
// their captions, their prices and what the game holds afterwards. A test opens a screen through
// Inside, whose second lambda runs while that screen is the current dialog and must close it, by
// an accepted action, by Back or by a refusal that closes the screen itself. Game state is changed
// through Change and compared once the modal call has returned. The second fixture reloads edited
// scenario settings so that both installations stand in one zone.
class ZoneCostScreensTest : public TZoneScreensTest {
protected:
  void SetUp() override {
    // Must come first: it begins the game whose zones and player the lines below use.
    TZoneScreensTest::SetUp();
    // The psy installation's zone 5 and the mixer's 38 become the wardens'.
    Change([&] {
      Zone(5).SetOwner(&Player());
      Zone(38).SetOwner(&Player());
    });
  }
  // Static, so that the captureless lambdas handed to Inside can call it. The form is set up and
  // bound to its zone before the modal show, because ShowModal returns only after the inspection
  // has closed the screen.
  static void OpenPsy(std::int32_t AZone) {
    Form_PsyControl->Inicialization();
    Form_PsyControl->InicializationDynamicDependenceObj(AZone);
    Form_PsyControl->ShowModal(true);
  }
  bool PsyOn() {
    TLobbyReadLock lock(Lobby());
    return Game().BrainPsyAtive();
  }
};

TEST_F(ZoneCostScreensTest, TheInstallationThatIsOnIsSwitchedOffForItsPrice) {
  ASSERT_TRUE(PsyOn());
  // 3 commands are fewer than the price of 6, so the first click must be refused. The later 10
  // cover it and leave 10 - 6 = 4.
  SetResource(TFractionResources::frCommands, 3);
  Inside(Form_PsyControl, [] { OpenPsy(5); }, [&] {
    EXPECT_EQ(Form_PsyControl->L_Status->Caption(), KeyWith("[Form_PsyControl].LT_2", {Text("[Form_PsyControl].FT_2")}));
    EXPECT_EQ(Form_PsyControl->BTN_Action->Caption(), Text("[Buttons].BTN_Off.Text"));
    EXPECT_EQ(Value(Form_PsyControl->L_Cost), 6);
    EXPECT_EQ(Form_PsyControl->L_Text->Caption(), KeyWith("[Form_PsyControl].LT_3", {"6"}));
    EXPECT_EQ(MessageOf([] { Form_PsyControl->BTN_ActionClick(nullptr); }), Text("[Common_Strings].NotEnoughCommands"));
    // A refusal for want of commands keeps this screen open, which lets the same dialog be tried
    // again with more commands.
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_PsyControl));
    SetResource(TFractionResources::frCommands, 10);
    // The accepted click also has to close the screen, since no Back click follows it.
    Form_PsyControl->BTN_ActionClick(nullptr);
  });
  EXPECT_FALSE(PsyOn());
  EXPECT_EQ(Resource(TFractionResources::frCommands), 4);
  Inside(Form_PsyControl, [] { OpenPsy(5); }, [] {
    EXPECT_EQ(Form_PsyControl->BTN_Action->Caption(), Text("[Buttons].BTN_On.Text"));
    Form_PsyControl->BTN_BackClick(nullptr);
  });
  // The mixer nobody may switch says so.
  Inside(Form_PsyControl, [] { OpenPsy(38); }, [] {
    // The scenario sets BrainMixer-PlayerCanChangeStatus to False, the key that PlaceMixerWithPsy
    // edits below.
    EXPECT_EQ(Form_PsyControl->L_Text->Caption(), Text("[Form_PsyControl].FT_1"));
    Form_PsyControl->BTN_BackClick(nullptr);
  });
}

// The mixer moved into the psy installation's zone 5, with the players' say over it as given.
class BothInstallationsTest : public ZoneCostScreensTest {
protected:
  // Edits a copy of the scenario's settings in the user folder and loads it into the running game,
  // leaving the source file as it is. It needs the game begun by SetUp and must run before the
  // screen is opened.
  void PlaceMixerWithPsy(bool APlayersMaySwitchIt) {
    std::ifstream source(SourceDir() / "data/campanings/jorv/vurnbasin/settings.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    // Changes the first occurrence only. A key that is not found is reported as a failure with its
    // text, so a changed settings file cannot pass unnoticed.
    const auto replace = [&text](const std::string& AFrom, const std::string& ATo) {
      const std::size_t at = text.find(AFrom);
      ASSERT_NE(at, std::string::npos) << AFrom;
      text.replace(at, AFrom.size(), ATo);
    };
    replace("BrainMixerBasedZona=38", "BrainMixerBasedZona=5");
    replace("BrainMixer-PlayerCanChangeStatus=False",
            std::string("BrainMixer-PlayerCanChangeStatus=") + (APlayersMaySwitchIt ? "True" : "False"));
    const std::string name = APlayersMaySwitchIt ? "bothpsy.ini" : "bothpsyfixed.ini";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // TIniReader opens it.
    std::ofstream(std::filesystem::path(UserFolder()) / name, std::ios::binary) << text;
    // Written behind the file system's back.
    DropRealPathCacheOf(UserFolder());
    Change([&] {
      TIniReader settings("\\:userData\\" + name);
      // Constants() gives read-only access, hence the cast. The reload runs inside Change like the
      // fixture's other changes to the game.
      const_cast<TScenarioSettingsInfo&>(Game().Constants()).Load(settings);
    });
  }
  bool MixerOn() {
    TLobbyReadLock lock(Lobby());
    return Game().BrainMixerActive();
  }
};

TEST_F(BothInstallationsTest, TheScreenSwitchesTheMixerItShowsAndChargesForIt) {
  PlaceMixerWithPsy(true);
  ASSERT_TRUE(PsyOn());
  const bool mixerWasOn = MixerOn();
  ASSERT_NE(mixerWasOn, PsyOn()) << "the two differ, so the caption tells which is shown";
  SetResource(TFractionResources::frCommands, 10);
  Inside(Form_PsyControl, [] { OpenPsy(5); }, [&] {
    // Zone 5 now holds both installations and the screen picks the mixer. Had it picked the psy
    // installation, the status and the button would show the opposite state.
    EXPECT_EQ(Form_PsyControl->L_Status->Caption(),
              KeyWith("[Form_PsyControl].LT_2", {Text(mixerWasOn ? "[Form_PsyControl].FT_2" : "[Form_PsyControl].FT_3")}));
    EXPECT_EQ(Form_PsyControl->BTN_Action->Caption(), Text(mixerWasOn ? "[Buttons].BTN_Off.Text" : "[Buttons].BTN_On.Text"));
    // Posts a click to the button and pumps it through, where the tests above call the handler
    // directly.
    PostClick(*Form_PsyControl->BTN_Action);
    Pump();
  });
  EXPECT_NE(MixerOn(), mixerWasOn) << "the mixer shown is switched";
  EXPECT_TRUE(PsyOn()) << "the psy installation is left as it was";
  // The mixer costs the same 6 commands: 10 - 6 = 4.
  EXPECT_EQ(Resource(TFractionResources::frCommands), 4);
}

TEST_F(BothInstallationsTest, AnInstallationPlayersMayNotSwitchIsRefusedAndCostsNothing) {
  PlaceMixerWithPsy(false);
  const bool mixerWasOn = MixerOn();
  // 10 commands would cover the price of 6, so the refusal below cannot come from a lack of them.
  SetResource(TFractionResources::frCommands, 10);
  std::string refusal;
  Inside(Form_PsyControl, [] { OpenPsy(5); }, [&] {
    EXPECT_EQ(Form_PsyControl->L_Text->Caption(), Text("[Form_PsyControl].FT_1"));
    refusal = MessageOf([this] {
      PostClick(*Form_PsyControl->BTN_Action);
      Pump();
    });
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_PsyControl));
    // The refused click left the dialog open, so Back has to close it.
    Form_PsyControl->BTN_BackClick(nullptr);
  });
  EXPECT_EQ(refusal, Text("[Form_PsyControl].FT_1"));
  EXPECT_EQ(MixerOn(), mixerWasOn);
  EXPECT_TRUE(PsyOn());
  EXPECT_EQ(Resource(TFractionResources::frCommands), 10);
}

TEST_F(ZoneCostScreensTest, LeavingAZoneNamesItsHeirAndHandsTheZoneOver) {
  // "Mutants" is the key the fraction is looked up by; the label shows its Name(), so the expected
  // text is taken from the scenario.
  const std::string heir = TGameEngine::RunningScenario().GetFractionInfoByName("Mutants")->Name();
  // Read and not set: the price of 1 is checked as a difference from whatever the player holds.
  const std::int32_t commands = Resource(TFractionResources::frCommands);
  Inside(Form_LeaveZone, [] { Form_LeaveZone->Show(9, true); }, [&] {
    EXPECT_EQ(Form_LeaveZone->L_Text1->Caption(), KeyWith("[Form_LeaveZone].Text1", {heir}));
    EXPECT_EQ(Value(Form_LeaveZone->L_Cost), 1);
    Form_LeaveZone->BTN_LeaveZoneClick(nullptr);
  });
  EXPECT_EQ(Zone(9).Owner(), &Fraction("Mutants"));
  EXPECT_EQ(Resource(TFractionResources::frCommands), commands - 1);
  // The main base cannot be left: the reason shows and the screen closes all the same.
  std::string refusal;
  Inside(Form_LeaveZone, [] { Form_LeaveZone->Show(1, true); }, [&] {
    // No Back click follows, unlike in the psy screen, because this refusal closes the screen by
    // itself.
    refusal = MessageOf([] { Form_LeaveZone->BTN_LeaveZoneClick(nullptr); });
  });
  EXPECT_EQ(refusal, Text("[Other].Exception_29"));
  EXPECT_FALSE(fMain->DialogOpened(Form_LeaveZone));
  EXPECT_EQ(Zone(1).Owner(), &Player());
  // An upgrade worth more than the price makes leaving free, never a gain.
  Change([&] { Player().AddUpgrade("roadcrews"); });
  Inside(Form_LeaveZone, [] { Form_LeaveZone->Show(2, true); }, [] {
    EXPECT_EQ(Value(Form_LeaveZone->L_Cost), 0);
    Form_LeaveZone->BTN_BackClick(nullptr);
  });
}

// The steps build on each other: the base goes from 1 to 2 for the price, from none to 9 for
// nothing, from 1 to 9 for nothing through the bonus, and the refused move to 5 leaves it in 9.
TEST_F(ZoneCostScreensTest, MovingTheBaseCostsOnlyOnceThereIsOneAndNeverToAForbiddenZone) {
  std::int32_t price = 0, percent = 0;
  {
    TLobbyReadLock lock(Lobby());
    price = Player().GetCostChangeMainBase();
    percent = Player().GetPercentLostResources();
  }
  // A fixed start of 20: each later check expects 20 - price, which shows that just the first move
  // was paid for.
  SetResource(TFractionResources::frCommands, 20);
  Inside(Form_Rebase, [] { Form_Rebase->Show(2, true); }, [&] {
    EXPECT_EQ(Value(Form_Rebase->L_Cost), price);
    EXPECT_EQ(Form_Rebase->L_Text1->Caption(), KeyWith("[Form_Rebase].Text1", {percent}));
    Form_Rebase->BTN_RebaseClick(nullptr);
  });
  EXPECT_EQ(Player().MainZone(), &Zone(2));
  EXPECT_EQ(Resource(TFractionResources::frCommands), 20 - price);
  // Without a main base the move is free.
  Change([&] { Player().SetMainZone(nullptr); });
  Inside(Form_Rebase, [] { Form_Rebase->Show(9, true); }, [&] {
    EXPECT_EQ(Value(Form_Rebase->L_Cost), 0);
    Form_Rebase->BTN_RebaseClick(nullptr);
  });
  EXPECT_EQ(Player().MainZone(), &Zone(9));
  EXPECT_EQ(Resource(TFractionResources::frCommands), 20 - price);
  // A leader whose bonus outweighs the price moves the base for nothing, and says so.
  Change([&] { Player().SetMainZone(&Zone(1)); });
  // The base was put back in zone 1 first; without one the move would be free anyway and the bonus
  // would prove nothing.
  auto& bonuses = const_cast<TBonusesList&>(Player().Leader()->FullBonuses());
  const std::int32_t kept = bonuses.BonusForCostCPMainBase;
  Change([&] { bonuses.BonusForCostCPMainBase = -50; });
  Inside(Form_Rebase, [] { Form_Rebase->Show(9, true); }, [&] {
    EXPECT_EQ(Value(Form_Rebase->L_Cost), 0);
    Form_Rebase->BTN_RebaseClick(nullptr);
  });
  // Restored before the last case, so the refusal there is met with the leader's own bonus.
  Change([&] { bonuses.BonusForCostCPMainBase = kept; });
  EXPECT_EQ(Player().MainZone(), &Zone(9));
  EXPECT_EQ(Resource(TFractionResources::frCommands), 20 - price);
  std::string refusal;
  // SetUp gave zone 5 to the player, so the refusal is not about a foreign owner.
  Inside(Form_Rebase, [] { Form_Rebase->Show(5, true); }, [&] {
    refusal = MessageOf([] { Form_Rebase->BTN_RebaseClick(nullptr); });
  });
  EXPECT_EQ(refusal, Text("[Other].Exception_46"));
  EXPECT_EQ(Player().MainZone(), &Zone(9));
}

}  // namespace
