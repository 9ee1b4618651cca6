/*
 * Shows the rules of the active fraction as a grid of twenty buttons, four levels by five
 * branches, and lets the player adopt one. Each button's tag, 1 to 20, is the only link between
 * button and rule: level and branch are worked out from it wherever they are needed. RuleChoice
 * decides which rules are adopted and which can be chosen, and InicializationDynamic turns that
 * into pictures and enabled states. A click sends the tag in an event, and the grid is rebuilt
 * once the event has been accepted.
 */
#include "UnitsForm/Fraction/RulesForm.h"

#include <string>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Fraction/MoreInfo.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"

TForm_FractionRules* Form_FractionRules = nullptr;

namespace rulesform {

constexpr std::int32_t kBranchLefts[TRulesTable::kBranches] = {166, 378, 590, 802, 1014};
// Below the title's whole line (descenders included).
constexpr std::int32_t kLevelTops[TRulesTable::kLevels] = {49, 155, 261, 367};

}  // namespace rulesform

// The first level is limited by the fraction's ideology, and without one nothing on it is enabled.
// Higher levels follow the branch adopted on level 1: if that is 3, only branch 3 is enabled on
// levels 2 to 4. Adopted and Enabled are independent, so an adopted rule can be enabled too.
TRuleChoice RuleChoice(const TFractionData& AFraction, std::int32_t ALevel, std::int32_t ABranch) {
  TRuleChoice choice;
  choice.Adopted = AFraction.Rules(ALevel) == ABranch;
  if (ALevel == 1)
    choice.Enabled = AFraction.Ideology() && AFraction.Ideology()->CanUseRuleBranch(ABranch);
  else
    choice.Enabled = AFraction.Rules(1) == ABranch;
  return choice;
}

TForm_FractionRules::~TForm_FractionRules() {
  if (Form_FractionRules == this) Form_FractionRules = nullptr;
}

void TForm_FractionRules::DesignLayout() {
  L_Form->SetBounds(0, 2, kWidth, 44);
  L_Hint2 = DesignLabel("L_Hint2", "fMain.fgMin", Bounds(60, 470, kWidth - 120, 104), taCenter, clWhite, true);
  L_Hint = DesignLabel("L_Hint", "fMain.fgMin", Bounds(60, 578, kWidth - 120, 26), taCenter, clSilver, false);
  for (std::int32_t n = 1; n <= 20; ++n) {
    auto* button = Design<TCGButton>("Logo_Rule" + std::to_string(n), this);
    // Numbers run along the branches first: 13 gives level 12 / 5 + 1 = 3 and branch 12 % 5 + 1 =
    // 3, hence the position 590, 261. InicializationDynamic and RulesStats repeat this sum, so all
    // three must change together.
    const std::int32_t level = (n - 1) / 5 + 1, branch = (n - 1) % 5 + 1;
    button->SetBounds(rulesform::kBranchLefts[branch - 1], rulesform::kLevelTops[level - 1], 100, 100);
    button->SetTag(n);
    button->SetCursor(crHandPoint);
    // Rule descriptions go to the tall wrapping label, while the cost hints below use the
    // single-line one.
    button->SetAutoHint(L_Hint2);
    button->OnClick = Handler(&TForm_FractionRules::Logo_RuleClick);
    Logo_Rules[static_cast<std::size_t>(n - 1)] = button;
  }
  Resource_Commands = Design<TCGImage>("Resource_Commands", this);
  Resource_Commands->SetBounds(40, 648, 30, 30);
  Resource_Commands->SetStretch(true);
  Resource_Commands->SetAutoHint(L_Hint);
  L_Cost = DesignLabel("L_Cost", "fMain.fg14", Bounds(76, 650, 120, 26), taLeftJustify, clWhite, false);
  L_Cost->SetAutoHint(L_Hint);
}

void TForm_FractionRules::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_FractionRules::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Rules-Fon", "[Form_Rules].TitleText");
}

void TForm_FractionRules::InicializationDynamic() {
  Resource_Commands->SetPicture(GetTexture(GetImgResourceStr("Comands"), {}, ":active:\\").Get());
  const std::string hint = GetTextFromFile("[Form_Rules].FHint1");
  Resource_Commands->SetHint(hint);
  L_Cost->SetHint(hint);
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    TCGLabelHelper::SetValue(*L_Cost, AFraction.Game().Constants().BasedCostNewRule());
    for (TCGButton* button : Logo_Rules) {
      const auto n = static_cast<std::int32_t>(button->Tag());
      const std::int32_t level = (n - 1) / 5 + 1, branch = (n - 1) % 5 + 1;
      const TRuleInfo& rule = AFraction.Game().Scenario().Rules().Rule(level, branch);
      const TRuleChoice choice = RuleChoice(AFraction, level, branch);
      // Both pictures are set for each button, since the enabled state selects between them. An
      // adopted rule thus has its own look whether or not it can be clicked.
      const std::string& normal = choice.Adopted ? rule.LogoSelectedActive() : rule.LogoActive();
      const std::string& disabled = choice.Adopted ? rule.LogoSelected() : rule.LogoNonActive();
      button->SetDefaultPicture(GetTexture(normal, {}, ":active:\\").Get());
      button->SetDisabledPicture(GetTexture(disabled, {}, ":active:\\").Get());
      button->SetEnabled(choice.Enabled);
    }
  });
  // Renews the hints along with the pictures, so a change of rules refreshes both.
  RulesStats();
}

void TForm_FractionRules::RulesStats() {
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    for (TCGButton* button : Logo_Rules) {
      const auto n = static_cast<std::int32_t>(button->Tag());
      const TRuleInfo& rule = AFraction.Game().Scenario().Rules().Rule((n - 1) / 5 + 1, (n - 1) % 5 + 1);
      // The title comes first, then a carriage return as line break, then the description
      // generated for this fraction.
      button->SetHint(rule.Title() + "\r" + AFraction.GenerateDescription(rule, ", "));
    }
  });
}

void TForm_FractionRules::Logo_RuleClick(TObject* Sender) {
  // Checked before the sound and the question, so a player who cannot act gets neither.
  if (!FractionCanAct()) return;
  PlayClickSound();
  const auto rule = static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag());
  if (!ConfirmFractionAction("[Window_Dlg].Text7")) return;
  auto event = GetEventFactory().CreateEvent<TFractionRules>();
  // The event carries the plain number 1 to 20, not a level and branch.
  event->SetRule(rule);
  // The event is handed over here and must not be used afterwards. If it is refused, the grid
  // keeps its present state.
  if (SubmitOrShowRefusal(std::move(event))) InicializationDynamic();
}

void TForm_FractionRules::BTN_BackClick(TObject* Sender) {
  PlayClickSound();
  // Set up again before this form closes, so the screen behind it shows the rules as they now
  // stand. It may not exist, hence the test.
  if (Form_MoreInfo) Form_MoreInfo->Inicialization();
  Close();
  static_cast<void>(Sender);
}

TForm_FractionRules* CreateFractionRules(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_FractionRules, "Form_FractionRules");
}
