#pragma once
// The scenario information screen: the scenario's title, goals and description, the options of
// this game and the scenario's achievements with a hint on hovering. Main thread only.

#include <array>
#include <cstdint>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGPanel;

class TForm_AboutScenario : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_AboutScenario() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic();

  void Icon_AchievementMouseEnter(TObject* Sender);
  void Icon_AchievementMouseLeave(TObject* Sender);

  static constexpr std::int32_t kMaxAchievements = 16;

  TCGLabel* L_ScenarioName = nullptr;
  TCGLabel* L_Victory = nullptr;
  TCGLabel* L_Lose = nullptr;
  TCGLabel* L_Desc_Title = nullptr;
  TCGLabel* L_Description = nullptr;
  TCGLabel* L_Difficulty = nullptr;
  TCGLabel* L_Events_Random = nullptr;
  TCGLabel* L_Events_Story = nullptr;
  TCGLabel* L_RA = nullptr;
  TCGLabel* L_Burst = nullptr;
  TCGLabel* L_Dif_Status = nullptr;
  TCGLabel* L_Events_Random_Status = nullptr;
  TCGLabel* L_Events_Story_Status = nullptr;
  TCGLabel* L_RA_Status = nullptr;
  TCGLabel* L_Burst_Status = nullptr;
  std::array<TCGImage*, kMaxAchievements> Icon_Achievement{};  // Icon_Achievement_1..16, tag = number
  TCGPanel* P_AchivHint = nullptr;
  TCGImage* Img_AchivHintFon = nullptr;
  TCGImage* Img_AchivHintLogo = nullptr;
  TCGLabel* L_AchivHintName = nullptr;
  TCGLabel* L_AchivHintDesc = nullptr;
  TCGLabel* L_AchivHintStatus = nullptr;
};

// How many achievement icons a scenario whose settings have AAchievements and ACount shows:
// none when switched off; a count outside 0 to 16 is reported and kept within.
std::int32_t ShownAchievementsCount(bool AAchievements, std::int32_t ACount);

extern TForm_AboutScenario* Form_AboutScenario;

TForm_AboutScenario* CreateAboutScenario(TComponent* AOwner);
