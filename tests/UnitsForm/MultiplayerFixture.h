#pragma once
// The program's screens with the main menu shown, and the roads of multiplayer through them:
// the type selection, the multiplayer settings, the campaigns and a scenario's settings, for
// hot seat and for a network host; peers are scripted over loopback.

#include <memory>
#include <string>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Lobby/MultiPlayerType.h"
#include "UnitsForm/Lobby/MultiplayerSettings.h"
#include "UnitsGameLogic/GameEvents.h"
#include "network/LobbyIPHost.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/UnitsForm/SinglePlayFixture.h"

class TMultiplayerTest : public TSinglePlayTest {
protected:
  explicit TMultiplayerTest(const std::string& AMoreSettings = {})
      : TSinglePlayTest("[Stats]\r\nTutorialPassed=True\r\n" + AMoreSettings) {}
  ~TMultiplayerTest() override {
    // The lobby goes while the screens still exist: its closing may call them.
    TGameEngine::SetLobby(nullptr);
  }

  // The main menu's Multiplayer, until hosting and joining may begin.
  void OpenTypeScreen() {
    PostClick(*Form_MainMenu->BTN_MultiPlay);
    Pump();
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
    ASSERT_TRUE(PumpUntil([] { return Form_MultiPlayerType->BTN_LocalHost->Enabled(); }));
  }
  // From the type screen: hot seat, or a host on APort, to the multiplayer settings.
  void OpenHotSeatSettings() {
    OpenTypeScreen();
    Form_MultiPlayerType->BTN_HotSeatClick(nullptr);
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_MultiplayerSettings));
  }
  void OpenHostSettings(std::uint16_t APort) {
    OpenTypeScreen();
    Form_MultiPlayerType->sePort->SetValue(APort);
    Form_MultiPlayerType->BTN_LocalHostClick(nullptr);
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_MultiplayerSettings));
  }
  // The multiplayer settings' Next, then the first campaign's scenario AScenario and its Next.
  void OpenScenarioSettings(const std::string& AScenario) {
    Form_MultiplayerSettings->BTN_NextClick(nullptr);
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
    Form_Campanings->CampClick(Form_Campanings->Camp[0]);
    TCGButton* button = ScenarioButton(AScenario);
    ASSERT_NE(button, nullptr) << AScenario;
    Form_Scenarios->Scenario_Click(button);
    Form_Scenarios->BTN_NextClick(button);
    ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); }));
  }
  // A host on a free port with the password "secret", shown on AScenario's settings.
  TLobbyIPHost& HostScenario(const std::string& AScenario) {
    [&] {
      OpenHostSettings(FreeLoopbackPort());
      Form_MultiplayerSettings->cgeSecretKey->SetText("secret");
      OpenScenarioSettings(AScenario);
    }();
    return *dynamic_cast<TLobbyIPHost*>(TGameEngine::Lobby());
  }
  // The text of the error box, which is closed again; empty when it is not shown.
  std::string TakeError() {
    if (!fMain->ErrorVisible()) return {};
    const std::string text = fErrorMsg->L_Text->Caption();
    fMain->ErrorClose();
    return text;
  }
};
