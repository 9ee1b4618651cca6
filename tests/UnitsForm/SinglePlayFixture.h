#pragma once
// The program's screens with the main menu shown, and the road of single play through them:
// the campaigns, a campaign's scenarios and the scenario settings.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsForm/Menu/Campaigns.h"
#include "UnitsForm/Menu/Scenarios.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "tests/support/screens/ScreensTestSupport.h"

class TSinglePlayTest : public TScreensTest {
protected:
  // AUserSettings: the user's settings file; AUserFiles writes more into the user folder
  // before the file system first lists it.
  explicit TSinglePlayTest(const std::string& AUserSettings = {},
                           const std::function<void(const std::filesystem::path&)>& AUserFiles = {})
      : TScreensTest(AUserSettings, AUserFiles) {
    CreateScreens();
    fMain->InitMainMenu(Form_MainMenu);
    FontsReady();
  }

  // Single player in the main menu: a fresh lobby and the campaigns.
  void OpenCampaigns() {
    PostClick(*Form_MainMenu->BTN_SinglePlay);
    Pump();
  }
  // The scenario button of AScenario in the list shown; null without one.
  static TCGButton* ScenarioButton(const std::string& AScenario) {
    const auto& names = Form_Scenarios->ScenariosNameList();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == AScenario)
        return dynamic_cast<TCGButton*>(Form_Scenarios->cgsbScenarios->FindComponent("Scenario_" + std::to_string(i)));
    return nullptr;
  }
  // Single play up to the scenario settings of AScenario of the first campaign.
  void OpenSettings(const std::string& AScenario) {
    OpenCampaigns();
    Form_Campanings->CampClick(Form_Campanings->Camp[0]);
    TCGButton* button = ScenarioButton(AScenario);
    ASSERT_NE(button, nullptr) << AScenario;
    Form_Scenarios->Scenario_Click(button);
    Form_Scenarios->BTN_NextClick(button);
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
  }
  // The text of the message window AAction shows, which is closed again; empty when none.
  std::string MessageOf(const std::function<void()>& AAction) {
    auto text = std::make_shared<std::string>();
    AtNextPass([text] {
      if (!fMain->CurrentDialogIs(Window_Msg)) return;
      *text = Window_Msg->L_Text->Caption();
      Window_Msg->BTN_NextClick(nullptr);
    });
    AAction();
    return *text;
  }
  static void WriteFile(const std::filesystem::path& APath, const std::string& AText) {
    std::filesystem::create_directories(APath.parent_path());
    std::ofstream(APath, std::ios::binary) << AText;
  }
};
