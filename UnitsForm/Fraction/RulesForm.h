#pragma once
// The fraction rules screen: the scenario's twenty rules as four levels of five branches, which
// of them the active fraction adopted and may adopt, and the adoption of a rule for command
// points. Main thread only.

#include <array>
#include <cstdint>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TFractionData;

class TForm_FractionRules : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_FractionRules() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  // The pictures, enabled states and hints of the twenty buttons and the rule's price.
  void InicializationDynamic();
  // Every button's hint: the rule's name and the fraction's description of it.
  void RulesStats();
  // Adopts the rule of the button after a confirmation; nothing while read-only.
  void Logo_RuleClick(TObject* Sender);
  // Refreshes the statistics screen, then closes.
  void BTN_BackClick(TObject* Sender) override;

  // The button of rule n = (level - 1) * 5 + branch at n - 1.
  std::array<TCGButton*, 20> Logo_Rules{};
  TCGLabel* L_Hint2 = nullptr;
  TCGImage* Resource_Commands = nullptr;
  TCGLabel* L_Cost = nullptr;
  TCGLabel* L_Hint = nullptr;
};

// Whether AFraction has adopted the rule of ALevel (1 to 4) and ABranch (1 to 5), and whether
// it may choose it: on level 1 the branches its ideology allows, on the others the branch of
// its level-1 rule.
struct TRuleChoice {
  bool Adopted = false;
  bool Enabled = false;
};
TRuleChoice RuleChoice(const TFractionData& AFraction, std::int32_t ALevel, std::int32_t ABranch);

extern TForm_FractionRules* Form_FractionRules;

TForm_FractionRules* CreateFractionRules(TComponent* AOwner);
