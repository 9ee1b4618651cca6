/*
 * Lets the player choose how many units of one good to buy or sell and submits the trade.
 * Inicialization must run before the window is shown: it works out the price and the largest
 * count, which ValueGoodsChange then uses to keep the field in range and the sum current. The
 * button submits the event; success refreshes the market's list and closes the window, while a
 * refusal leaves it open. The trader comes from the hint of the market's portrait, both for the
 * price and for the event.
 */
#include "UnitsForm/Diplomacy/Trading.h"

#include <algorithm>
#include <limits>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "UnitsForm/Diplomacy/Market.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/Checked.h"

TWindow_Trading* Window_Trading = nullptr;

std::int32_t TradeScreenPrice(std::int32_t ACost, double AFactor) {
  // The product is formed in double and only then widened, so the rounding sees double precision.
  // A cost of 200 with a factor of 0.75 gives 150.
  const double price = static_cast<double>(ACost) * AFactor;
  return Round32(static_cast<long double>(price));
}

TTradeLimits TradeWindowLimits(bool AIsBuy, std::int32_t APrice, std::int32_t AMoney, std::int32_t AStock) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  TTradeLimits result;
  if (AIsBuy) {
    // A free good would divide by zero, so its limit is 1. Otherwise 1000 money at a price of 300
    // buys 3, with a sum of 900; negative money counts as none.
    result.Maximum = APrice == 0 ? 1 : std::max(AMoney, 0) / APrice;
  } else {
    // Stock is the first limit of a sale. With 50 in stock, a price of 100 and 2147483000 money,
    // only 647 more fits, so the limit drops to 6. The check multiplies in 64 bits, as the product
    // itself may not fit in 32.
    result.Maximum = std::max(AStock, 0);
    // The money after the sale must stay a 32-bit number.
    if (APrice > 0 && static_cast<std::int64_t>(result.Maximum) * APrice + AMoney > kLargest)
      result.Maximum = static_cast<std::int32_t>(std::max<std::int64_t>(kLargest - AMoney, 0) / APrice);
  }
  // The field starts at the largest count allowed.
  result.Count = result.Maximum;
  result.Summa = static_cast<std::int64_t>(result.Count) * APrice;
  return result;
}

TWindow_Trading::~TWindow_Trading() {
  if (Window_Trading == this) Window_Trading = nullptr;
}

void TWindow_Trading::DesignLayout() {
  SetBounds(0, 0, kSide, kSide);
  L_Form->SetBounds(20, 16, kSide - 40, 44);
  Img_Goods = DesignImage("Img_Goods", Bounds(20, 64, 100, 100));
  L_Goods_Name = DesignLabel("L_Goods_Name", "fMain.fgMain", Bounds(130, 64, 350, 30), taLeftJustify, clWhite, false);
  L_Desc = DesignLabel("L_Desc", "fMain.fg14", Bounds(130, 98, 350, 110), taLeftJustify, clSilver, true);
  L_Text1 = DesignLabel("L_Text1", "fMain.fg14", Bounds(20, 218, 220, 26), taRightJustify, clSilver, false);
  Img_Money1 = DesignImage("Img_Money1", Bounds(250, 216, 28, 28));
  L_Cost = DesignLabel("L_Cost", "fMain.fg14", Bounds(284, 218, 150, 26), taLeftJustify, clWhite, false);
  L_Text2 = DesignLabel("L_Text2", "fMain.fg14", Bounds(20, 252, 220, 26), taRightJustify, clSilver, false);
  L_Stock = DesignLabel("L_Stock", "fMain.fg14", Bounds(250, 252, 150, 26), taLeftJustify, clWhite, false);
  L_Text3 = DesignLabel("L_Text3", "fMain.fg14", Bounds(20, 292, 220, 26), taRightJustify, clSilver, false);
  ValueGoods = Design<TCGSpinEdit>("ValueGoods", this);
  ValueGoods->SetBounds(250, 288, 160, 34);
  ValueGoods->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  ValueGoods->SetUpDown(DesignReference<TUpDownTemplate>("fMain.udtBig"));
  ValueGoods->SetMinValue(0);
  ValueGoods->OnChange = Handler(&TWindow_Trading::ValueGoodsChange);
  L_Text4 = DesignLabel("L_Text4", "fMain.fg14", Bounds(20, 334, 220, 26), taRightJustify, clSilver, false);
  Img_Money2 = DesignImage("Img_Money2", Bounds(250, 332, 28, 28));
  L_Summa = DesignLabel("L_Summa", "fMain.fg14", Bounds(284, 334, 180, 26), taLeftJustify, clWhite, false);
  BTN_Trading = DesignButton("BTN_Trading", Bounds(kSide / 2 + 10, kSide - 80, 180, 50));
  BTN_Trading->OnClick = Handler(&TWindow_Trading::BTN_TradingClick);
  BTN_Back->SetBounds(kSide / 2 - 190, kSide - 80, 180, 50);
  OnKeyUp = Handler(&TWindow_Trading::CGFrameKeyUp);
}

void TWindow_Trading::Inicialization(const TGoodsInfo& AGoods, bool AIsBuy) {
  InicializationFrame("Graphics-In-game", "Trading-Fon", "");
  StandardButtonPictures(*BTN_Trading);
  BTN_Trading->SetCaption(GetTextFromFile("[Buttons].BTN_Trading.Text"));
  ShowResourcePicture(*Img_Money1, "Money");
  ShowResourcePicture(*Img_Money2, "Money");
  TCGLabel* captions[] = {L_Text1, L_Text2, L_Text3, L_Text4};
  for (std::int32_t i = 0; i < 4; ++i)
    captions[i]->SetCaption(GetTextFromFile("[Window_Trading].Text" + std::to_string(i + 1)));
  ValueGoods->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  FIsBuy = AIsBuy;
  const std::string trader = Form_Market ? Form_Market->Img_Trader->Hint() : std::string();
  // The coefficient is named from the trader's side: when the player buys, the trader sells.
  const double factor = GetParamCoefTraderReal(trader, AIsBuy ? "Sell" : "Buy", AGoods.Category());
  L_Form->SetCaption(GetTextFromFile(AIsBuy ? "[Window_Trading].FT_1" : "[Window_Trading].FT_2"));
  FGoods = AGoods.Identificator();
  L_Goods_Name->SetCaption(AGoods.Title());
  FPrice = TradeScreenPrice(AGoods.Cost(), factor);
  TCGLabelHelper::SetValue(*L_Cost, FPrice);
  L_Desc->SetCaption(AGoods.FullDescription());
  ShowGoodPicture(*Img_Goods, AGoods);
  // These zeros stand if there is no active fraction to read, and at a positive price the limit is
  // then 0.
  std::int32_t money = 0, stock = 0;
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    money = AFraction.GetResources(TFractionResources::frMoney);
    stock = AFraction.GetStock(FGoods);
  });
  TCGLabelHelper::SetValue(*L_Stock, stock);
  const TTradeLimits limits = TradeWindowLimits(AIsBuy, FPrice, money, stock);
  // FMaximum and FPrice must be set before the field's value, because changing the value runs
  // ValueGoodsChange, which would otherwise use the previous good's numbers.
  FMaximum = limits.Maximum;
  ValueGoods->SetMaxValue(FMaximum);
  // The count comes selected, so the first digit typed replaces it; before the window was ever
  // drawn the field has no text to select in.
  ValueGoods->EnsureTextReady();
  ValueGoods->SetValue(limits.Count);
  // Written directly, so the sum is right even if the new count equals the old one and only the
  // price differs.
  L_Summa->SetCaption(std::to_string(limits.Summa));
}

void TWindow_Trading::OnOpening() {
  inherited::OnOpening();
  // Only a shown window's field can take the keyboard, and the dialog stack clears it before.
  ValueGoods->SetFocus();
}

void TWindow_Trading::ValueGoodsChange(TObject*) {
  const std::int32_t value = ValueGoods->Value();
  if (value > FMaximum) {
    // With a maximum of 10, typing 12 sets 10; the nested call passes both checks and writes the
    // sum, so this one has nothing left to do.
    ValueGoods->SetValue(FMaximum);
    return;  // setting the value fires this again
  }
  if (value < 0) {
    ValueGoods->SetValue(0);
    return;
  }
  // Multiplied in 64 bits: 100000 units at 50000 make 5000000000, beyond a 32-bit number.
  L_Summa->SetCaption(std::to_string(static_cast<std::int64_t>(value) * FPrice));
}

void TWindow_Trading::BTN_TradingClick(TObject*) {
  PlayClickSound();
  if (!Form_Market || !FractionCanAct()) return;
  auto event = GetEventFactory().CreateEvent<TTradeEvent>();
  // The same hint that priced the good in Inicialization. The event is given trader, good,
  // direction and count, but not the price shown.
  event->SetTrader(Form_Market->Img_Trader->Hint());
  event->SetNameResOrGood(FGoods);
  event->SetIsBuy(FIsBuy);
  event->SetCount(ValueGoods->Value());
  if (!SubmitOrShowRefusal(std::move(event))) {
    // The keys come back to the refused count: it stands selected, so the next digit replaces
    // it rather than joining it.
    ValueGoods->SelectAll();
    return;
  }
  // This only queues the rebuild, so the list is filled again after the window has closed.
  Form_Market->UpdatePlayerGoods();
  Close();
}

void TWindow_Trading::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (!TakesKeys()) return;
  if (Key == VK_ESCAPE) BTN_BackClick(this);
  // Enter runs the button's own handler, so a refused trade keeps the window open here too.
  if (Key == VK_RETURN) BTN_TradingClick(this);
}

TWindow_Trading* CreateTrading(TComponent* AOwner) { return CreateScreen(AOwner, Window_Trading, "Window_Trading"); }
