/*
 * Fills two lists of goods icons, one from what a trader deals in and one from the active
 * fraction's stock, and hands a clicked good to Window_Trading. Inicialization sets the frame and
 * backgrounds, then InicializationDynamicDependenceObj fills both lists for one trader and zone;
 * after a trade the player's list is rebuilt alone. An icon's tag holds its good's index in the
 * scenario, which is how a click finds the good again.
 */
#include "UnitsForm/Diplomacy/Market.h"

#include <algorithm>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Diplomacy/Trading.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/PictureBuilders.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

TForm_Market* Form_Market = nullptr;

namespace market {

// The good of the scenario with the index in the sender's tag; null when out of range.
const TGoodsInfo* GoodOf(TObject* Sender) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // The cast is unchecked, so only controls may be wired to the handlers that call this. With 12
  // goods, tags 0 to 11 pass and 12 gives null.
  const auto index = static_cast<std::int32_t>(static_cast<TCGControl*>(Sender)->Tag());
  if (!scenario || index < 0 || index >= scenario->Goods().Count()) return nullptr;
  return scenario->Goods()[index];
}

}  // namespace market

TForm_Market::~TForm_Market() {
  // UpdatePlayerGoods may have left a queued call that holds this pointer; it must go before the
  // form does.
  TThread::RemoveQueuedEvents(this);
  if (Form_Market == this) Form_Market = nullptr;
}

void TForm_Market::DesignLayout() {
  Img_Trader = DesignImage("Img_Trader", Bounds(20, 62, 150, 150));
  spTraderList = Design<TCGStackPanel>("spTraderList", this);
  spTraderList->SetBounds(180, 62, 440, 408);
  spTraderList->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  // A good's description (title, text, stats and price) takes up to six lines under its list.
  L_Desc_Trader = DesignLabel("L_Desc_Trader", "fMain.fg14", Bounds(20, 476, 600, 152), taCenter, clWhite, true);
  Img_Group_Leader = DesignImage("Img_Group_Leader", Bounds(1110, 62, 150, 150));
  sbPlayerList = Design<TCGScrollBox>("sbPlayerList", this);
  sbPlayerList->SetBounds(660, 62, 440, 408);
  sbPlayerList->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  L_Desc_YourGroup =
      DesignLabel("L_Desc_YourGroup", "fMain.fg14", Bounds(660, 476, 600, 152), taCenter, clWhite, true);
}

void TForm_Market::Inicialization() {
  InicializationFrame("Graphics-In-game", "Market-Fon", "[Form_Market].TitleText");
  spTraderList->SetBackground(GetInterfaceImage("Graphics-In-game", "Market-Place1").Get());
  sbPlayerList->SetBackground(GetInterfaceImage("Graphics-In-game", "Market-Place2").Get());
}

void TForm_Market::InicializationDynamicDependenceObj(const std::string& ATrader, std::int32_t AZone) {
  // Emptying comes before the checks, so a missing lobby or scenario leaves both lists empty
  // rather than showing the previous trader's goods.
  OnClosing();
  TLobbyBase* lobby = FractionLobby();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!lobby || !scenario) return;
  // Held to the end of the method, so LoadPlayerGoods takes its own read lock inside this one; the
  // lock has to allow that nesting on one thread.
  TLobbyReadLock lock(*lobby);
  const TFractionData* active = lobby->GetActivePlayer();
  const TZoneData* zone = RunningZone(AZone);
  const TFractionData* owner = zone ? zone->Owner() : nullptr;
  ShowPortrait(*Img_Group_Leader, active && active->Leader() ? active->Leader()->Image() : std::string());
  const bool pseudo = SameText(ATrader, "YourGroup") || SameText(ATrader, "OtherGroup");
  ShowPortrait(*Img_Trader, pseudo ? (owner ? owner->GetTraderImage() : std::string()) : GetImgForTraderOverall(ATrader));
  // The name is kept as passed, pseudo-traders included. The trading window reads it from here for
  // its price coefficient and for the trade it submits.
  Img_Trader->SetHint(ATrader);
  // The pseudo-traders deal in the zone owner's goods.
  const std::string goodsOf = pseudo ? (owner ? owner->GroupTrader() : std::string()) : ATrader;
  TAlignSuspension suspended(*spTraderList);
  for (const TGoodsInfo* good : scenario->Goods()) {
    // A pseudo-trader in a zone without an owner has an empty goodsOf, and the list then stays
    // empty.
    if (goodsOf.empty() || !TraderGoodIsEnableToBuy(goodsOf, good->Identificator())) continue;
    const TRef<TBilboardObject> picture = GetTexture(good->ImageSource(), {}, ":active:\\");
    TCGImage* icon = CreateIcon(*spTraderList, good->Index(), "Goods_", picture.Get(), GoodHint(*good), L_Desc_Trader);
    icon->Margins().SetBounds(0, 0, 5, 5);
    icon->SetAlignWithMargins(true);
    icon->SetCursor(crHandPoint);
    icon->OnClick = Handler(&TForm_Market::TraderGoodsClick);
  }
  LoadPlayerGoods();
}

void TForm_Market::LoadPlayerGoods() {
  ClearComponents(*sbPlayerList);
  TLobbyBase* lobby = FractionLobby();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!lobby || !scenario) return;
  TLobbyReadLock lock(*lobby);
  const TFractionData* active = lobby->GetActivePlayer();
  if (!active) return;
  // At least one column, since the count divides below. A client width of 440 and a padded icon of
  // 100 would give 4 columns, so the icon with shown = 5 lands in column 1, row 1.
  const std::int32_t columns = std::max(sbPlayerList->ClientWidth() / StockElementSizeWithPadding, 1);
  TAlignSuspension suspended(*sbPlayerList);
  std::int32_t shown = 0;
  for (const TGoodsInfo* good : scenario->Goods()) {
    const std::int32_t stock = active->GetStock(good->Identificator());
    // Skipped goods do not advance shown, so the grid has no gaps.
    if (good->Group() == TGoodsGroup::gtUnknown || good->Group() == TGoodsGroup::gtSystem || stock <= 0) continue;
    TCGImage* icon = CreateNewProductIcon(*sbPlayerList, stock, shown % columns, shown / columns, *good, "Goods_",
                                          GoodHint(*good), L_Desc_YourGroup, true);
    icon->SetCursor(crHandPoint);
    icon->OnClick = Handler(&TForm_Market::PlayerGoodsClick);
    ++shown;
  }
}

void TForm_Market::UpdatePlayerGoods() {
  // The trading window calls this from its button handler, and that window was opened from an
  // icon's click. Queueing keeps the icons in place until a later pass, and naming this as the
  // owner lets the destructor cancel the call.
  TThread::ForceQueue(this, [this] { LoadPlayerGoods(); });
}

void TForm_Market::PlayerGoodsClick(TObject* Sender) {
  const TGoodsInfo* good = market::GoodOf(Sender);
  if (!good || !Window_Trading || !FractionCanAct()) return;
  PlayClickSound();
  // The window must be filled before it is shown: price, limit and direction are set here, with
  // false for a sale and true for a purchase.
  Window_Trading->Inicialization(*good, false);
  Window_Trading->ShowModal(false);
}

void TForm_Market::TraderGoodsClick(TObject* Sender) {
  const TGoodsInfo* good = market::GoodOf(Sender);
  if (!good || !Window_Trading || !FractionCanAct()) return;
  PlayClickSound();
  Window_Trading->Inicialization(*good, true);
  Window_Trading->ShowModal(false);
}

void TForm_Market::OnClosing() {
  ClearComponents(*spTraderList);
  ClearComponents(*sbPlayerList);
}

TForm_Market* CreateMarket(TComponent* AOwner) { return CreateScreen(AOwner, Form_Market, "Form_Market"); }
