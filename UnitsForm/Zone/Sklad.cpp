/*
 * Fills and runs a read-only screen with a grid of the goods a fraction holds. An opener hooked
 * into the world or rating screen calls Inicialization, which stores the fraction and the lowest
 * goods group, arranges the filter buttons and loads the grid. A filter click empties the grid and
 * loads it again for the same stored fraction, reading the stock afresh under the lobby's read
 * lock. Loading only adds icons, so the grid must be emptied before it; closing the screen empties
 * it too.
 */
#include "UnitsForm/Zone/Sklad.h"

#include <algorithm>
#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Fraction/Rating.h"
#include "UnitsForm/WorldOpeners.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/PictureBuilders.h"

TForm_Sklad* Form_Sklad = nullptr;

bool SkladListsGood(TGoodsGroup AGroup, std::int32_t AStock, TGoodsGroup AFilter, TGoodsGroup AMinimum) {
  if (AStock <= 0) return false;
  // A named filter ignores AMinimum: with the filter gtSystem a system good is listed even when
  // the minimum is gtResources. The screen keeps to its minimum by hiding BTN_System instead.
  return (AFilter == TGoodsGroup::gtUnknown && Ord(AGroup) >= Ord(AMinimum)) || AGroup == AFilter;
}

TForm_Sklad::~TForm_Sklad() {
  // Cleared only if it still points here, so destroying an older screen does not lose a newer one.
  if (Form_Sklad == this) Form_Sklad = nullptr;
}

void TForm_Sklad::DesignLayout() {
  L_Filters = DesignLabel("L_Filters", "fMain.fg14", Bounds(20, 66, 200, 26), taLeftJustify, clSilver, false);
  L_SelectFilter =
      DesignLabel("L_SelectFilter", "fMain.fg14", Bounds(220, 66, 400, 26), taLeftJustify, clWhite, false);
  // The order matters: index i becomes the button's tag, and BTN_FilterClick reads the tag both as
  // a TGoodsGroup ordinal and as the number of the caption text. The buttons start 250 apart with
  // a width of 240, so the fifth runs from 1020 to 1260.
  const char* names[] = {"BTN_All", "BTN_System", "BTN_Resources", "BTN_Ammunition", "BTN_Other"};
  TCGButton** buttons[] = {&BTN_All, &BTN_System, &BTN_Resources, &BTN_Ammunition, &BTN_Other};
  for (std::int32_t i = 0; i < 5; ++i) {
    *buttons[i] = DesignButton(names[i], Bounds(20 + i * 250, 96, 240, 44));
    (*buttons[i])->SetTag(i);
    (*buttons[i])->OnClick = Handler(&TForm_Sklad::BTN_FilterClick);
  }
  ScrollBox1 = Design<TCGScrollBox>("ScrollBox1", this);
  // Three rows of goods show at once (more scroll), so the hovered good's title, description,
  // figures and value have five lines.
  ScrollBox1->SetBounds(20, 150, 1240, 364);
  ScrollBox1->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  ScrollBox1->SetHorizontalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbHorizontal"));
  L_Desc = DesignLabel("L_Desc", "fMain.fg14", Bounds(20, 518, 1240, 118), taCenter, clWhite, true);
}

void TForm_Sklad::Inicialization(const TFractionData* AFraction, TGoodsGroup AMinimumGroup) {
  InicializationStatic();
  FFraction = AFraction;
  FMinimumGroup = AMinimumGroup;
  BTN_System->SetVisible(AMinimumGroup == TGoodsGroup::gtSystem);
  // The filters shown stand side by side, without the gap of a hidden one.
  std::int32_t left = 20;
  for (TCGButton* button : {BTN_All, BTN_System, BTN_Resources, BTN_Ammunition, BTN_Other}) {
    if (!button->Visible()) continue;
    // With BTN_System hidden and the designed width of 240, the other four stand at 20, 270, 520
    // and 770.
    button->SetLeft(left);
    left += button->Width() + 10;
  }
  L_SelectFilter->SetCaption(GetTextFromFile("[Form_Sklad].FT_0"));
  FreeControls();
  LoadingGoodsForSkladForm(TGoodsGroup::gtUnknown);
}

void TForm_Sklad::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Stock-Fon", "[Form_Sklad].TitleText");
  ScrollBox1->SetBackground(GetInterfaceImage("Graphics-In-game", "Stock-Place").Get());
  L_Filters->SetCaption(GetTextFromFile("[Form_Sklad].Text1"));
  const std::pair<TCGButton*, const char*> captions[] = {{BTN_All, "[Buttons].BTN_All.Text"},
                                                         {BTN_System, "[Buttons].BTN_System.Text"},
                                                         {BTN_Resources, "[Buttons].BTN_Resources.Text"},
                                                         {BTN_Ammunition, "[Buttons].BTN_Ammunition.Text"},
                                                         {BTN_Other, "[Buttons].BTN_Other.Text"}};
  for (const auto& [button, key] : captions) {
    StandardButtonPictures(*button);
    button->SetCaption(GetTextFromFile(key));
  }
}

void TForm_Sklad::LoadingGoodsForSkladForm(TGoodsGroup AFilter) {
  TLobbyBase* lobby = FractionLobby();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // With no lobby, scenario or fraction nothing is added, and the grid stays as empty as the
  // caller left it.
  if (!lobby || !scenario || !FFraction) return;
  // At least one column, so the % and / below do not divide by zero when the box is narrower than
  // one icon. With 6 columns the eighth good, listed = 7, goes to column 1 of row 1, both counted
  // from 0.
  const std::int32_t columns = std::max(ScrollBox1->ClientWidth() / StockElementSizeWithPadding, 1);
  TLobbyReadLock lock(*lobby);
  TAlignSuspension suspended(*ScrollBox1);
  std::int32_t listed = 0;
  for (const TGoodsInfo* good : scenario->Goods()) {
    const std::int32_t stock = FFraction->GetStock(good->Identificator());
    // A skipped good does not raise listed, so the grid has no gaps.
    if (!SkladListsGood(good->Group(), stock, AFilter, FMinimumGroup)) continue;
    const std::string hint = KeyWith("[Form_Sklad].FT_5", {good->Title(), good->FullDescription(), good->Cost()});
    CreateNewProductIcon(*ScrollBox1, stock, listed % columns, listed / columns, *good, "Goods_", hint, L_Desc, true);
    ++listed;
  }
}

void TForm_Sklad::FreeControls() { ClearComponents(*ScrollBox1); }

void TForm_Sklad::BTN_FilterClick(TObject* Sender) {
  PlayClickSound();
  const auto tag = static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag());
  if (tag < 0 || tag >= TEnumInfo<TGoodsGroup>::Count) return;
  FreeControls();
  L_SelectFilter->SetCaption(GetTextFromFile("[Form_Sklad].FT_" + std::to_string(tag)));
  LoadingGoodsForSkladForm(static_cast<TGoodsGroup>(tag));
}

void TForm_Sklad::OnClosing() { FreeControls(); }

TForm_Sklad* CreateSklad(TComponent* AOwner) {
  CreateScreen(AOwner, Form_Sklad, "Form_Sklad");
  // The openers are hooked only if those screens already exist, so both must be created before
  // this runs for both ways in to work. The lambdas capture nothing and look up Form_Sklad when
  // called, so they do nothing once the screen is gone.
  if (Form_World)
    Form_World->SetOpener(TWorldOpener::woStock, [] {
      if (!Form_Sklad) return;
      const TFractionData* fraction = nullptr;
      WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) { fraction = &AFraction; });
      if (!fraction) return;
      Form_Sklad->Inicialization(fraction, TGoodsGroup::gtResources);
      Form_Sklad->ShowModal(true);
    });
  if (Form_Rating)
    Form_Rating->OnShowStock = [](std::int32_t AFraction) {
      TGameData* game = TGameEngine::Game();
      if (!Form_Sklad || !game || AFraction < 0 || AFraction >= game->GetFractionsCount()) return;
      Form_Sklad->Inicialization(game->GetFractionData(AFraction), TGoodsGroup::gtSystem);
      Form_Sklad->ShowModal(true);
    };
  return Form_Sklad;
}
