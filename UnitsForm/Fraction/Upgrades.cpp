/*
 * Lists the scenario's upgrades as a grid of buttons and buys the clicked one for the active
 * fraction. Each button's tag is its index in the scenario's upgrade list, and the hover and click
 * handlers find the upgrade again through it. The grid is rebuilt under the lobby's read lock, and
 * bought upgrades get disabled buttons. A click is confirmed by the player, checked against the
 * resources and then submitted as an event, whose refusal undoes the disabling.
 */
#include "UnitsForm/Fraction/Upgrades.h"

#include <algorithm>
#include <string>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsWindow/PictureBuilders.h"
#include "audio/MediaPlayer.h"
#include "UnitsForm/WorldOpeners.h"

TForm_Tech* Form_Tech = nullptr;

namespace upgrades {

// The last button of a row needs no padding behind it, so a rest as wide as a bare button gives
// one more column. With the 100-pixel button and 105-pixel step, a width of 1255 gives 11 steps
// and a rest of 100, hence 12 columns; 1254 gives 11.
std::int32_t ColumnsIn(std::int32_t AWidth) {
  std::int32_t columns = AWidth / StockElementSizeWithPadding;
  if (AWidth % StockElementSizeWithPadding >= StockElementSize) ++columns;
  return columns;
}

}  // namespace upgrades

std::int32_t UpgradeGridColumns(std::int32_t AWidth, std::int32_t AHeight, std::int32_t AScrollBarSize,
                                std::int32_t ACount) {
  // For the 1264 by 312 list this gives 12 columns, and 312 / 205 + 1 = 2 rows, so up to 24
  // upgrades keep the full width. With 25 and a bar of 20, the width falls to 1244, which is 11
  // steps and a rest of 89, so 11 columns.
  std::int32_t columns = upgrades::ColumnsIn(AWidth);
  // The row height of this test is 205, not 105: it counts one row more only past two.
  if ((AHeight / 205 + 1) * columns < ACount) columns = upgrades::ColumnsIn(AWidth - AScrollBarSize);
  // The caller divides by the result to place the buttons, so it must not be zero even in a very
  // narrow box.
  return std::max(columns, 1);
}

TForm_Tech::~TForm_Tech() {
  if (Form_Tech == this) Form_Tech = nullptr;
}

void TForm_Tech::DesignLayout() {
  L_Help = DesignLabel("L_Help", "fMain.fg14", Bounds(8, 58, kWidth - 16, 26), taCenter, clSilver, false);
  cgsbList = Design<TCGScrollBox>("cgsbList", this);
  cgsbList->SetBounds(8, 90, 1264, 312);
  cgsbList->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  L_Description = DesignLabel("L_Description", "fMain.fg14", Bounds(140, 410, 1000, 96), taCenter, clWhite, true);
  L_Need = DesignLabel("L_Need", "fMain.fg14", Bounds(140, 512, 300, 26), taRightJustify, clSilver, false);
  L_Need_Tech = DesignLabel("L_Need_Tech", "fMain.fg14", Bounds(450, 512, 690, 26), taLeftJustify, clWhite, false);
  L_Cost = DesignLabel("L_Cost", "fMain.fg14", Bounds(140, 546, 300, 26), taRightJustify, clSilver, false);
  Resources_Money = Design<TCGImage>("Resources_Money", this);
  Resources_Money->SetBounds(450, 544, 30, 30);
  Resources_Money->SetStretch(true);
  L_Money = DesignLabel("L_Money", "fMain.fg14", Bounds(486, 546, 100, 26), taLeftJustify, clWhite, false);
  Resources_Comands = Design<TCGImage>("Resources_Comands", this);
  Resources_Comands->SetBounds(596, 544, 30, 30);
  Resources_Comands->SetStretch(true);
  L_Comands = DesignLabel("L_Comands", "fMain.fg14", Bounds(632, 546, 100, 26), taLeftJustify, clWhite, false);
  L_Help2 = DesignLabel("L_Help2", "fMain.fg14", Bounds(140, 580, 300, 26), taRightJustify, clSilver, false);
  L_Status = DesignLabel("L_Status", "fMain.fg14", Bounds(450, 580, 690, 26), taLeftJustify, clWhite, false);
}

void TForm_Tech::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Tech::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Upgrades-Fon", "[Form_Tech].TitleText");
  Resources_Money->SetPicture(GetTexture(GetImgResourceStr("Money"), {}, ":active:\\").Get());
  Resources_Comands->SetPicture(GetTexture(GetImgResourceStr("Comands"), {}, ":active:\\").Get());
  L_Help->SetCaption(GetTextFromFile("[Form_Tech].Text1"));
  L_Need->SetCaption(GetTextFromFile("[Form_Tech].Text2"));
  L_Cost->SetCaption(GetTextFromFile("[Form_Tech].Text3"));
  L_Help2->SetCaption(GetTextFromFile("[Form_Tech].Text4"));
}

void TForm_Tech::InicializationDynamic() {
  // The old buttons go before the lobby and scenario are tested, so without either of them the
  // list is left empty and not out of date.
  ClearComponents(*cgsbList);
  TLobbyBase* lobby = FractionLobby();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!lobby || !scenario) return;
  // Held until the function returns, because the fraction's ownership is asked for again on each
  // turn of the loop.
  TLobbyReadLock lock(*lobby);
  const TFractionData* fraction = lobby->GetActivePlayer();
  const TUpgradesList& list = scenario->Upgrades();
  const TCGScrollBarTemplate* bar = cgsbList->VerticalScrollBar();
  const std::int32_t columns =
      UpgradeGridColumns(cgsbList->Width(), cgsbList->Height(), bar ? bar->ButtonSize() : 0, list.Count());
  TAlignSuspension suspended(*cgsbList);
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const TUpgradeInfo& upgrade = *list[i];
    // The unique_ptr holds the button only while it is being set up, so an exception on the way
    // deletes it. After release() the scroll box, given as its owner, is responsible for it.
    auto button = std::make_unique<TCGButton>(cgsbList);
    // Row by row from the left: with 12 columns, button 14 stands in column 2 of row 1, at 210,
    // 105 for a step of 105.
    button->SetBounds((i % columns) * StockElementSizeWithPadding, (i / columns) * StockElementSizeWithPadding,
                      StockElementSize, StockElementSize);
    // Without an active fraction nothing counts as owned and all buttons stay enabled.
    button->SetEnabled(!fraction || !fraction->HasUpgrade(upgrade.Identificator()));
    button->SetTag(i);
    button->SetName("Tech" + std::to_string(i));
    GenerateAllButton(*button, upgrade.LogoNonActive());
    button->OnMouseEnter = Handler(&TForm_Tech::Img_TechMouseEnter);
    button->OnMouseLeave = Handler(&TForm_Tech::Img_TechMouseLeave);
    button->OnClick = Handler(&TForm_Tech::Img_TechClick);
    button->SetCursor(crHandPoint);
    button->SetParent(cgsbList);
    button.release();
  }
}

void TForm_Tech::Img_TechMouseEnter(TObject* Sender) {
  TLobbyBase* lobby = FractionLobby();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  const auto index = static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag());
  // The tag dates from the last rebuild, so it is checked against the list as it is now before
  // being used as an index.
  if (!lobby || !scenario || index < 0 || index >= scenario->Upgrades().Count()) return;
  const TUpgradeInfo& upgrade = *scenario->Upgrades()[index];
  TLobbyReadLock lock(*lobby);
  const TFractionData* fraction = lobby->GetActivePlayer();
  TCGLabelHelper::SetValue(*L_Money, upgrade.CostMoney());
  TCGLabelHelper::SetValue(*L_Comands, upgrade.CostCommands());
  L_Description->SetCaption(upgrade.Title() + "\r" + upgrade.Description());
  const bool owned = fraction && fraction->HasUpgrade(upgrade.Identificator());
  L_Status->SetCaption(GetTextFromFile(owned ? "[Form_Tech].FT_1" : "[Form_Tech].FT_2"));
  // A parent the scenario lacks (left out of this game) is shown by its identifier.
  const TUpgradeInfo* parent = upgrade.HasParent() ? scenario->Upgrades().Find(upgrade.ParentUpgrade()) : nullptr;
  L_Need_Tech->SetCaption(parent ? parent->Title() : upgrade.ParentUpgrade());
}

void TForm_Tech::Img_TechMouseLeave(TObject*) { ClearInformation(); }

void TForm_Tech::ClearInformation() {
  for (TCGLabel* label : {L_Need_Tech, L_Money, L_Comands, L_Description, L_Status}) label->SetCaption("");
}

// Nothing is bought until the confirmation, the resource check and the submission have all passed,
// in that order. The identifier is copied before the dialog opens, so the event is filled without
// going back to the list.
void TForm_Tech::Img_TechClick(TObject* Sender) {
  auto* button = static_cast<TCGButton*>(Sender);
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  const auto index = static_cast<std::int32_t>(button->Tag());
  if (!FractionCanAct() || !scenario || index < 0 || index >= scenario->Upgrades().Count()) return;
  const std::string tech = scenario->Upgrades()[index]->Identificator();
  if (!ConfirmFractionAction("[Window_Dlg].Text2")) return;
  auto event = GetEventFactory().CreateEvent<TTechnologyUpgrade>();
  event->SetTech(tech);
  const TComponentRef<TCGButton> clicked(button);  // the grid may be rebuilt meanwhile
  std::string refusal;
  {
    // The block ends the read lock before a refusal is shown or the event is submitted, so neither
    // happens with the lobby held.
    TLobbyReadLock lock(*FractionLobby());
    refusal = event->CheckResources();
  }
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return;
  }
  // The upgrade is marked as bought ahead of the submission; only the outcome soRefused enables
  // the button again.
  button->SetEnabled(false);
  L_Status->SetCaption(GetTextFromFile("[Form_Tech].FT_1"));
  const TSubmitResult result = SubmitFractionAction(std::move(event));
  if (result.Outcome == TSubmitOutcome::soRefused) {
    // Something changed between the check and the event thread: the purchase did not happen.
    if (clicked) clicked->SetEnabled(true);
    ShowMessage(result.Refusal);
    return;
  }
  // An outcome that is neither refused nor successful passes silently: the button stays disabled
  // and no sound is played.
  if (result && MediaPlayer) MediaPlayer->PlaySoundInterface("BuyUpgrade", ":active:\\");
}

void TForm_Tech::BTN_BackClick(TObject* Sender) {
  // Clears the details of the last upgrade pointed at, so they are not still there when the screen
  // opens again.
  ClearInformation();
  TFractionScreen::BTN_BackClick(Sender);
}

TForm_Tech* CreateTech(TComponent* AOwner) {
  CreateScreen(AOwner, Form_Tech, "Form_Tech");
  OpenFromWorld(TWorldOpener::woUpgrades, Form_Tech);
  return Form_Tech;
}
