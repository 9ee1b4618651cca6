#pragma once
// The scenario list of a campaign: a button with the logo of each scenario folder that holds
// a settings file, the chosen scenario's title and description, and its achievements with a
// hint panel. Choosing a scenario sets it in the installed lobby; Next opens the scenario
// settings. Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGFrame.h"

class TCGButton;
class TCGImage;
class TCGLabel;
class TCGPanel;
class TCGScrollBox;
class TCampaignController;
class TScenarioSettingsInfo;

class TForm_Scenarios : public TCGFrame {
public:
  using inherited = TCGFrame;
  using TCGFrame::TCGFrame;
  ~TForm_Scenarios() override;
  void DesignLayout();

  // ACampaignName: the campaign's folder under "campanings".
  void Inicialization(const std::string& ACampaignName);
  void Scenario_Click(TObject* Sender);
  void BTN_NextClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);
  void Icon_AchievementMouseEnter(TObject* Sender);
  void Icon_AchievementMouseLeave(TObject* Sender);

  TCGScrollBox* cgsbScenarios = nullptr;
  TCGLabel* L_Description = nullptr;
  TCGButton* BTN_Back = nullptr;
  TCGButton* BTN_Next = nullptr;
  TCGLabel* L_Form = nullptr;
  std::array<TCGImage*, 16> Icon_Achievement{};  // Icon_Achievement_1 .. 16, tag = number
  TCGPanel* P_AchivHint = nullptr;
  TCGImage* Img_AchivHintFon = nullptr;
  TCGImage* Img_AchivHintLogo = nullptr;
  TCGLabel* L_AchivHintName = nullptr;
  TCGLabel* L_AchivHintDesc = nullptr;
  TCGLabel* L_AchivHintStatus = nullptr;

  const std::string& CampaignName() const { return FCampaignName; }
  // The scenario folders with a button, a button's tag indexing it.
  const std::vector<std::string>& ScenariosNameList() const { return FScenariosNameList; }

  // The most achievements a scenario can show.
  static constexpr std::int32_t kMaxAchievements = 16;
  static constexpr std::int32_t kWidth = 1280;
  static constexpr std::int32_t kHeight = 700;

private:
  void InicializationStatic();
  void InicializationDynamic();
  // Reads scenario AName through AController on ":current" and adds its button; the layers
  // it mounted go again whatever happens.
  void AddScenario(TCampaignController& AController, const std::string& AName);
  void ShowAchievements(const TScenarioSettingsInfo& AInfo);
  void DeactivateScenario();
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  std::string FCampaignName;
  std::vector<std::string> FScenariosNameList;
};

extern TForm_Scenarios* Form_Scenarios;

TForm_Scenarios* CreateScenarios(TComponent* AOwner);
