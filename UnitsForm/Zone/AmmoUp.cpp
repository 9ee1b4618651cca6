/*
 * Lets the active fraction turn stocked goods into better ones by the scenario's receipts. The
 * scroll box gets an icon for each result the fraction can work towards; a click on one stores its
 * index in ReceiptsByResult, and the arrows move an offset among that result's receipts.
 * ShownReceipt turns these two numbers back into a receipt for the display, the totals and the
 * order. The order leaves as a TUpgradeItemEvent, and once it is accepted the icons are freed and
 * the changing part of the screen is built again.
 */
#include "UnitsForm/Zone/AmmoUp.h"

#include <algorithm>
#include <string>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/WorldOpeners.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsWindow/PictureBuilders.h"
#include "core/Checked.h"

TForm_AmmoUp* Form_AmmoUp = nullptr;

// The smaller of the two limits, except that a capacity below the stock's operations counts as at
// least 1. For 10 operations in stock, capacity 4 gives 4 and capacity 0 gives 1; for 3 operations
// and capacity 5 the result is 3.
std::int32_t AmmoUpMaximum(std::int32_t AStockOperations, std::int32_t ACapacity) {
  return ACapacity < AStockOperations ? std::max(1, ACapacity) : AStockOperations;
}

namespace ammoup {

// The ingredient the second place shows: the second one, or the only one of a receipt of one
// ingredient, which then stands there alone (no sum with an empty place) with its quantity.
const TResourceQuantity& SecondPlace(const TReceipt& AReceipt) {
  // Both places are indexed without a size check, so the list must hold two entries; an unused
  // second one has a null Resource().
  const auto& ingredients = AReceipt.UpgradeResources();
  return ingredients[1].Resource() ? ingredients[1] : ingredients[0];
}

}  // namespace ammoup

// Clearing the global also disarms the toolbar's opener, which looks at it when pressed.
TForm_AmmoUp::~TForm_AmmoUp() {
  if (Form_AmmoUp == this) Form_AmmoUp = nullptr;
}

void TForm_AmmoUp::DesignLayout() {
  L_Text1 = DesignLabel("L_Text1", "fMain.fg14", Bounds(8, 56, 1264, 26), taCenter, clSilver, false);
  ScrollBox1 = Design<TCGScrollBox>("ScrollBox1", this);
  ScrollBox1->SetBounds(8, 86, 1264, 129);
  ScrollBox1->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  ScrollBox1->SetBorder(DesignReference<TCGBorderTemplate>("fMain.btThickWhiteBorder"));
  L_Text3 = DesignLabel("L_Text3", "fMain.fg14", Bounds(8, 222, 1264, 26), taCenter, clWhite, false);
  L_Text4 = DesignLabel("L_Text4", "fMain.fg14", Bounds(20, 270, 260, 120), taCenter, clSilver, true);
  L_Text5 = DesignLabel("L_Text5", "fMain.fg14", Bounds(1000, 270, 260, 120), taCenter, clSilver, true);
  Img_Logo_Goods = DesignImage("Img_Logo_Goods", Bounds(340, 262, 100, 100));
  // Shares the picture's left, top and width, so the stock figure stands in the picture's upper
  // right corner. cglRes2Count does the same for the second picture.
  cglRes1Count = DesignLabel("cglRes1Count", "fMain.fg14", Bounds(340, 262, 100, 24), taRightJustify, clWhite, false);
  L_Plus = DesignLabel("L_Plus", "fMain.fgCGBoldBig", Bounds(450, 290, 60, 44), taCenter, clWhite, false);
  L_Plus->SetCaption("+");
  Img_Logo_NeedUpgrade = DesignImage("Img_Logo_NeedUpgrade", Bounds(520, 262, 100, 100));
  cglRes2Count =
      DesignLabel("cglRes2Count", "fMain.fg14", Bounds(520, 262, 100, 24), taRightJustify, clWhite, false);
  L_Equals = DesignLabel("L_Equals", "fMain.fgCGBoldBig", Bounds(630, 290, 60, 44), taCenter, clWhite, false);
  L_Equals->SetCaption("=");
  Img_Logo_UpgradeVersion = DesignImage("Img_Logo_UpgradeVersion", Bounds(700, 262, 100, 100));
  cgbPrev = DesignButton("cgbPrev", Bounds(820, 262, 40, 40));
  cgbPrev->OnClick = Handler(&TForm_AmmoUp::cgbPrevClick);
  cgbNext = DesignButton("cgbNext", Bounds(820, 322, 40, 40));
  cgbNext->OnClick = Handler(&TForm_AmmoUp::cgbNextClick);
  // Stands under the first picture but counts operations, not goods: at 5 goods an operation, a
  // value of 3 uses 15.
  ValueCount = Design<TCGSpinEdit>("ValueCount", this);
  ValueCount->SetBounds(340, 372, 100, 30);
  ValueCount->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  ValueCount->SetUpDown(DesignReference<TUpDownTemplate>("fMain.udtBig"));
  // The maximum depends on the receipt and the stock, so ShowReceipt sets it.
  ValueCount->SetMinValue(1);
  ValueCount->OnChange = Handler(&TForm_AmmoUp::ValueCountChange);
  L_Instrumets_Count =
      DesignLabel("L_Instrumets_Count", "fMain.fg14", Bounds(520, 374, 100, 26), taCenter, clWhite, false);
  L_Result_Count = DesignLabel("L_Result_Count", "fMain.fg14", Bounds(700, 374, 100, 26), taCenter, clWhite, false);
  L_Text2 = DesignLabel("L_Text2", "fMain.fg14", Bounds(300, 420, 240, 26), taRightJustify, clSilver, false);
  Resource_1 = DesignImage("Resource_1", Bounds(550, 418, 30, 30));
  L_CostMoney = DesignLabel("L_CostMoney", "fMain.fg14", Bounds(586, 420, 90, 26), taLeftJustify, clWhite, false);
  Resource_2 = DesignImage("Resource_2", Bounds(680, 418, 30, 30));
  L_CostComands = DesignLabel("L_CostComands", "fMain.fg14", Bounds(716, 420, 90, 26), taLeftJustify, clWhite, false);
  L_Description = DesignLabel("L_Description", "fMain.fg14", Bounds(140, 460, 1000, 110), taCenter, clWhite, true);
  L_Hint = DesignLabel("L_Hint", "fMain.fg14", Bounds(140, 576, 1000, 50), taCenter, clWhite, true);
  // Hints about goods go to the large description text, those about costs and buttons to the
  // smaller line below it.
  for (TCGImage* picture : {Img_Logo_Goods, Img_Logo_NeedUpgrade, Img_Logo_UpgradeVersion})
    picture->SetAutoHint(L_Description);
  for (TCGControl* control : std::initializer_list<TCGControl*>{Resource_1, L_CostMoney, Resource_2, L_CostComands})
    control->SetAutoHint(L_Hint);
  BTN_AmmoUp = DesignButton("BTN_AmmoUp", Bounds(kWidth / 2 + 10, kHeight - 62, 200, 50));
  BTN_AmmoUp->OnClick = Handler(&TForm_AmmoUp::BTN_AmmoUpClick);
  BTN_AmmoUp->SetAutoHint(L_Hint);
  BTN_Back->SetLeft(kWidth / 2 - 210);
  BTN_Back->SetAutoHint(L_Hint);
}

void TForm_AmmoUp::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_AmmoUp::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "AmmoUp-Fon", "[Form_AmmoUp].TitleText");
  StandardButtonPictures(*BTN_AmmoUp);
  cgbPrev->SetDefaultPicture(GetImgForBTNEngine(false, "ArrowUp").Get());
  cgbPrev->SetHoverPicture(GetImgForBTNEngine(true, "ArrowUp").Get());
  cgbNext->SetDefaultPicture(GetImgForBTNEngine(false, "ArrowDown").Get());
  cgbNext->SetHoverPicture(GetImgForBTNEngine(true, "ArrowDown").Get());
  L_Text1->SetCaption(GetTextFromFile("[Form_AmmoUp].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Form_AmmoUp].Text2"));
  BTN_AmmoUp->SetCaption(GetTextFromFile("[Buttons].BTN_AmmoUp.Text"));
  ShowResourcePicture(*Resource_1, "Money");
  ShowResourcePicture(*Resource_2, "Comands");
  ValueCount->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
}

// Runs at opening and again after an accepted upgrade. GoodsInicialization adds icons without
// removing old ones, so FreeGoods must have run since the last call, or the grid would be doubled.
void TForm_AmmoUp::InicializationDynamic() {
  GoodsInicialization();
  for (TControl* control : std::initializer_list<TControl*>{cgbNext, cgbPrev, cglRes1Count, cglRes2Count, BTN_AmmoUp})
    control->SetVisible(false);
  BTN_Back->SetHint(GetTextFromFile("[Form_AmmoUp].FHint1"));
  BTN_AmmoUp->SetHint(GetTextFromFile("[Form_AmmoUp].FHint2"));
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    const std::int32_t capacity = TUpgradeItemEvent::RemainingCapacity(AFraction);
    // Without a workshop the line gives that reason instead of a remaining capacity.
    L_Text3->SetCaption(AFraction.WorkShopCount() <= 0 ? GetTextFromFile("[Form_AmmoUp].FHint3")
                                                       : CountKeyWith("[Form_AmmoUp].LHint_1", capacity, {capacity}));
    L_Text4->SetCaption(
        KeyWith("[Form_AmmoUp].LHint_2", {GetBonusForProductivityWorkshopIntWithoutZoneInt(AFraction)}));
    L_Text5->SetCaption(KeyWith("[Form_AmmoUp].LHint_3", {AFraction.WorkShopCount()}));
  });
  for (TControl* control : std::initializer_list<TControl*>{
           Img_Logo_Goods, Img_Logo_NeedUpgrade, Img_Logo_UpgradeVersion, Resource_1, Resource_2, ValueCount,
           L_Instrumets_Count, L_Result_Count, L_CostMoney, L_CostComands, L_Plus, L_Equals, L_Text2})
    control->SetVisible(false);
  // The old index and offset stay in their fields; this flag makes ShownReceipt answer null, so a
  // count change or an arrow does nothing until goods are chosen.
  FShown = false;
}

// Tests the stock of the first ingredient, for one operation, and the buildings. The second
// ingredient is not looked at, so goods may be offered while it is short. An empty building list
// passes.
bool TForm_AmmoUp::IsActualForFraction(const TReceipt& AReceipt, const TFractionData& AFraction) {
  const TResourceQuantity& first = AReceipt.UpgradeResources()[0];
  if (!first.Resource() || !AFraction.HasStock(first.Resource()->Identificator(), first.Quantity())) return false;
  return std::ranges::all_of(AReceipt.RequiredBuildings(),
                             [&](const TBuildInfo* ABuilding) { return AFraction.HasBuilding(ABuilding); });
}

void TForm_AmmoUp::GoodsInicialization() {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!scenario) return;
  // At least one column, since the count divides below and a very narrow box would give zero.
  const std::int32_t columns = std::max(ScrollBox1->ClientWidth() / StockElementSizeWithPadding, 1);
  const auto& pairs = scenario->Receipts().ReceiptsByResult();
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    TAlignSuspension suspended(*ScrollBox1);
    // Counts the icons placed, apart from j, so results passed over leave no gaps. With 10
    // columns, the icon placed after 23 others goes to column 3, row 2.
    std::int32_t shown = 0;
    for (std::size_t j = 0; j < pairs.size(); ++j) {
      const auto& [result, receipts] = pairs[j];
      // One receipt within reach is enough to list the result; the arrows then lead through all
      // its receipts, within reach or not.
      if (std::ranges::none_of(receipts, [&](const TReceipt* R) { return IsActualForFraction(*R, AFraction); }))
        continue;
      const TRef<TBilboardObject> picture = GetTexture(result->ImageSource(), {}, ":active:\\");
      // The index j, not the place in the grid, goes along as the icon's tag, because the click
      // handler looks the result up by it.
      TCGImage* icon = CreateResourceIcon(*ScrollBox1, 0, shown % columns, shown / columns,
                                          static_cast<std::int32_t>(j), "Img_Player_Goods_", picture.Get(),
                                          GoodHint(*result), L_Description, false);
      icon->SetCursor(crHandPoint);
      icon->OnClick = Handler(&TForm_AmmoUp::ImgGoodsForUp_OnClick);
      ++shown;
    }
  });
}

void TForm_AmmoUp::FreeGoods() { ClearComponents(*ScrollBox1); }

// Looked up afresh at each call, with both indices checked, so the form keeps no receipt pointer
// that could outlive its scenario. Null when nothing is chosen or an index no longer fits.
const TReceipt* TForm_AmmoUp::ShownReceipt() const {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!FShown || !scenario) return nullptr;
  const auto& pairs = scenario->Receipts().ReceiptsByResult();
  if (FReceiptIndex < 0 || static_cast<std::size_t>(FReceiptIndex) >= pairs.size()) return nullptr;
  const auto& receipts = pairs[static_cast<std::size_t>(FReceiptIndex)].second;
  if (FReceiptOffset < 0 || static_cast<std::size_t>(FReceiptOffset) >= receipts.size()) return nullptr;
  return receipts[static_cast<std::size_t>(FReceiptOffset)];
}

void TForm_AmmoUp::ImgGoodsForUp_OnClick(TObject* Sender) {
  TLobbyBase* lobby = FractionLobby();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // A read-only lobby ignores the click, so no receipt opens there.
  if (!lobby || lobby->IsReadOnly() || !scenario) return;
  const auto tag = static_cast<std::int32_t>(static_cast<TCGControl*>(Sender)->Tag());
  const auto& pairs = scenario->Receipts().ReceiptsByResult();
  if (tag < 0 || static_cast<std::size_t>(tag) >= pairs.size()) return;
  PlayClickSound();
  FReceiptIndex = tag;
  FReceiptOffset = 0;
  const bool several = pairs[static_cast<std::size_t>(tag)].second.size() > 1;
  cgbNext->SetVisible(several);
  cgbPrev->SetVisible(several);
  // Must come before ShowReceipt, which would otherwise get null from ShownReceipt and show
  // nothing.
  FShown = true;
  ShowReceipt();
}

void TForm_AmmoUp::ShowReceipt() {
  const TReceipt* receipt = ShownReceipt();
  if (!receipt) return;
  const TGoodsInfo& first = *receipt->UpgradeResources()[0].Resource();
  const TGoodsInfo& second = *ammoup::SecondPlace(*receipt).Resource();
  // The same object in both places means a receipt of one ingredient: it is shown in the second
  // place, while the first picture, its stock and the plus are hidden below.
  const bool single = &first == &second;
  const TGoodsInfo& result = *receipt->ResultResource().Resource();
  ShowGoodPicture(*Img_Logo_Goods, first);
  ShowGoodPicture(*Img_Logo_NeedUpgrade, second);
  ShowGoodPicture(*Img_Logo_UpgradeVersion, result);
  // Copied out inside the callback, so the controls are filled after it has returned.
  std::int32_t firstStock = 0, secondStock = 0, capacity = 0;
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    firstStock = AFraction.GetStock(first.Identificator());
    secondStock = AFraction.GetStock(second.Identificator());
    capacity = TUpgradeItemEvent::RemainingCapacity(AFraction);
  });
  TCGLabelHelper::SetValue(*cglRes1Count, firstStock);
  TCGLabelHelper::SetValue(*cglRes2Count, secondStock);
  // Whole operations the first ingredient allows, limited by the capacity: 17 in stock at 5 each
  // give 3, and a capacity of 2 lowers that to 2. The second ingredient's stock does not enter.
  ValueCount->SetMaxValue(AmmoUpMaximum(firstStock / receipt->UpgradeResources()[0].Quantity(), capacity));
  ValueCount->SetValue(1);
  // Called directly because the value may already have been 1, and the totals must still be worked
  // out for the new receipt.
  ValueCountChange(ValueCount);
  TCGLabelHelper::SetValue(*L_CostComands, TUpgradeItemEvent::CommandsCount());
  Img_Logo_Goods->SetHint(GoodHint(first));
  Img_Logo_NeedUpgrade->SetHint(GoodHint(second));
  Img_Logo_UpgradeVersion->SetHint(GoodHint(result));
  for (TControl* control : std::initializer_list<TControl*>{
           Img_Logo_NeedUpgrade, Img_Logo_UpgradeVersion, Resource_1, Resource_2, cglRes2Count, ValueCount,
           L_Instrumets_Count, L_Result_Count, L_CostMoney, L_CostComands, L_Equals, L_Text2, BTN_AmmoUp})
    control->SetVisible(true);
  for (TControl* control : std::initializer_list<TControl*>{Img_Logo_Goods, cglRes1Count, L_Plus})
    control->SetVisible(!single);
}

// Totals for the chosen number of operations: a count of 3 with a result quantity of 10 shows 30,
// and with 2 of the second ingredient shows 6. CheckedMul is used because a plain 32-bit product
// could overflow.
void TForm_AmmoUp::ValueCountChange(TObject*) {
  const TReceipt* receipt = ShownReceipt();
  if (!receipt) return;
  const std::int32_t count = ValueCount->Value();
  TCGLabelHelper::SetValue(*L_Result_Count, CheckedMul(count, receipt->ResultResource().Quantity()));
  TCGLabelHelper::SetValue(*L_Instrumets_Count, CheckedMul(count, ammoup::SecondPlace(*receipt).Quantity()));
  TCGLabelHelper::SetValue(*L_CostMoney, TUpgradeItemEvent::GetCostForUpgrade(*receipt, count));
}

void TForm_AmmoUp::cgbNextClick(TObject*) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!FShown || !scenario) return;
  // Indexed directly: FShown is set after the click handler has checked this index.
  const auto& receipts = scenario->Receipts().ReceiptsByResult()[static_cast<std::size_t>(FReceiptIndex)].second;
  // Stops at the last receipt without wrapping round: with 3 receipts, offset 2 gives 2 + 1 >= 3.
  if (static_cast<std::size_t>(FReceiptOffset) + 1 >= receipts.size()) return;
  PlayClickSound();
  ++FReceiptOffset;
  ShowReceipt();
}

// Stops at the first receipt. ShowReceipt sets the count back to 1 after either arrow.
void TForm_AmmoUp::cgbPrevClick(TObject*) {
  if (!FShown || FReceiptOffset <= 0) return;
  PlayClickSound();
  --FReceiptOffset;
  ShowReceipt();
}

void TForm_AmmoUp::BTN_AmmoUpClick(TObject*) {
  PlayClickSound();
  const TReceipt* receipt = ShownReceipt();
  if (!receipt || !FractionCanAct()) return;
  auto event = GetEventFactory().CreateEvent<TUpgradeItemEvent>();
  event->SetReceipt(receipt);
  event->SetProcessedCount(ValueCount->Value());
  // A refusal leaves the receipt and the count as chosen, so the player can change them and try
  // again.
  if (!SubmitOrShowRefusal(std::move(event))) return;
  // The upgrade can change which goods are within reach, so the old icons go first and the grid is
  // built anew, with no receipt chosen.
  FreeGoods();
  InicializationDynamic();
}

// The icons last for one showing; the next Inicialization creates them for the stock of that
// moment.
void TForm_AmmoUp::OnClosing() { FreeGoods(); }

TForm_AmmoUp* CreateAmmoUp(TComponent* AOwner) {
  CreateScreen(AOwner, Form_AmmoUp, "Form_AmmoUp");
  // The opener refers to the global itself, not to the form created here, so after the form's
  // destruction it finds null and opens nothing.
  OpenFromWorld(TWorldOpener::woAmmoUp, Form_AmmoUp);
  return Form_AmmoUp;
}
