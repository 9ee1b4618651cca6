#include "UnitsForm/Army/AtackEnd.h"

#include <algorithm>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsWindow/PictureBuilders.h"
#include "core/Checked.h"
#include "core/StrUtils.h"
#include "platform/Input.h"

TForm_AtackEnd* Form_AtackEnd = nullptr;

std::vector<TBootyIcon> BootyIcons(const std::vector<std::pair<std::string, std::int32_t>>& AFixed,
                                   const TOrderedTextDictionary<std::int32_t>* AExtra, std::int32_t AWidth,
                                   std::int32_t AHeight, std::int32_t AScrollBar) {
  std::vector<TBootyIcon> icons;
  for (const auto& [good, amount] : AFixed) {
    const std::int32_t total = CheckedAdd(amount, AExtra ? AExtra->ValueOr(good, 0) : 0);
    if (total > 0) icons.push_back({good, total, static_cast<std::int32_t>(icons.size()), 0});
  }
  if (!AExtra) return icons;
  const auto isFixed = [&](const std::string& AGood) {
    return std::any_of(AFixed.begin(), AFixed.end(), [&](const auto& AEntry) { return SameText(AEntry.first, AGood); });
  };
  std::vector<std::pair<std::string, std::int32_t>> others;
  for (const auto& [good, amount] : *AExtra)
    if (!isFixed(good)) others.emplace_back(good, amount);
  std::int32_t columns = std::max((AWidth - 2) / StockElementSizeWithPadding + 1, 1);
  const auto total = static_cast<std::int32_t>(icons.size() + others.size());
  if (total >= columns) {
    // Too many for one row: as many rows as the box's height holds, each as full as needed.
    const std::int32_t rows = std::max((AHeight - 2 - AScrollBar) / StockElementSizeWithPadding, 1);
    if (rows * total >= columns) columns = total / rows + 1;
  }
  auto index = static_cast<std::int32_t>(icons.size());
  for (const auto& [good, amount] : others) {
    icons.push_back({good, amount, index % columns, index / columns});
    ++index;
  }
  return icons;
}

TForm_AtackEnd::~TForm_AtackEnd() {
  if (Form_AtackEnd == this) Form_AtackEnd = nullptr;
}

void TForm_AtackEnd::DesignLayout() {
  BTN_Back->SetVisible(false);
  // A booty good's title, description, figures and value: four lines, beside the booty's caption
  // and above its grid, which fills the room down to the Next button.
  L_Hint->SetBounds(368, 272, kWidth - 384, 84);
  // The zone's picture and name in their panel, which ends above the booty's panel and caption.
  Img_Logo_Zona = DesignImage("Img_Logo_Zona", Bounds(48, 68, 285, 190));
  L_Zona_Name = DesignLabel("L_Zona_Name", "fMain.fg14", Bounds(40, 262, 300, 48), taCenter, clWhite, true);
  L_TypeAtack = DesignLabel("L_TypeAtack", "fMain.fgCGBoldBig", Bounds(380, 74, 860, 44), taLeftJustify, clWhite, false);
  L_Status = DesignLabel("L_Status", "fMain.fgCGBoldBig", Bounds(380, 120, 860, 44), taLeftJustify, 0x70C4EC, false);
  L_Text1 = DesignLabel("L_Text1", "fMain.fg14", Bounds(380, 184, 400, 26), taLeftJustify, clSilver, false);
  Resource_Supplies = DesignImage("Resource_Supplies", Bounds(380, 216, 40, 40));
  L_Supplies = DesignLabel("L_Supplies", "fMain.fg14", Bounds(426, 224, 100, 26), taLeftJustify, clWhite, false);
  Resource_Medic = DesignImage("Resource_Medic", Bounds(540, 216, 40, 40));
  L_Medic = DesignLabel("L_Medic", "fMain.fg14", Bounds(586, 224, 100, 26), taLeftJustify, clWhite, false);
  L_Text2 = DesignLabel("L_Text2", "fMain.fg14", Bounds(20, 328, 330, 26), taLeftJustify, clSilver, false);
  ScrollBox1 = Design<TCGScrollBox>("ScrollBox1", this);
  ScrollBox1->SetBounds(8, 360, 1264, 243);
  ScrollBox1->SetHorizontalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbHorizontal"));
  // What a defender lost with his main base takes the same panel; ShowBooty moves it and its
  // heading beside what he spent, or leaves it the first group's place.
  L_Text3 = DesignLabel("L_Text3", "fMain.fg14", Bounds(20, 328, 330, 26), taLeftJustify, clSilver, false);
  ScrollBox2 = Design<TCGScrollBox>("ScrollBox2", this);
  ScrollBox2->SetBounds(8, 360, 1264, 243);
  ScrollBox2->SetHorizontalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbHorizontal"));
  BTN_Next = DesignButton("BTN_Next", Bounds((kWidth - 200) / 2, kHeight - 62, 200, 50));
  BTN_Next->OnClick = Handler(&TForm_AtackEnd::BTN_NextClick);
  OnKeyUp = Handler(&TForm_AtackEnd::CGFrameKeyUp);
}

void TForm_AtackEnd::LoadingZonaForAtackEndForm(const TZoneInfo& AZone) {
  Img_Logo_Zona->SetPicture(GetZoneWithBorder(AZone.Image()).Get());
  L_Zona_Name->SetCaption(
      KeyWith("[Form_AtackEnd].FT_1", {AZone.Title(), AZone.Location() ? AZone.Location()->Title() : std::string()}));
}

void TForm_AtackEnd::InicializationStatic() {
  InicializationFrame("Graphics-In-Game", "AtackEnd-Fon", "[Form_AtackEnd].TitleText");
  Resource_Supplies->SetPicture(ResourcePicture("Supplies").Get());
  Resource_Medic->SetPicture(ResourcePicture("Medic").Get());
  L_Text1->SetCaption(GetTextFromFile("[Form_AtackEnd].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Form_AtackEnd].Text2"));
  L_Text3->SetCaption(GetTextFromFile("[Form_AtackEnd].Text3"));
  StandardButtonPictures(*BTN_Next);
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
}

void TForm_AtackEnd::Inicialization(bool IsAttack) {
  InicializationStatic();
  // The heading of what the attack spent goes with the figures it heads.
  for (TCGControl* control :
       std::initializer_list<TCGControl*>{L_Text1, Resource_Supplies, Resource_Medic, L_Supplies, L_Medic})
    control->SetVisible(IsAttack);
  // A defender's grid holds what his defence spent, not booty: unheaded, it read as won.
  L_Text2->SetCaption(GetTextFromFile(IsAttack ? "[Form_AtackEnd].Text2" : "[Form_AtackEnd].Text1"));
  L_Text2->SetVisible(true);
}

void TForm_AtackEnd::FreeResourceList() {
  ClearComponents(*ScrollBox1);
  ClearComponents(*ScrollBox2);
}

void TForm_AtackEnd::ShowBooty(const std::vector<std::pair<std::string, std::int32_t>>& AGoods,
                               const TOrderedTextDictionary<std::int32_t>* ABooty,
                               const TOrderedTextDictionary<std::int32_t>* ALost) {
  const TCGScrollBarTemplate* bar = ScrollBox1->HorizontalScrollBar();
  const std::int32_t barSize = bar ? bar->ButtonSize() : 0;
  const std::int32_t margin = BootyMargin();
  const std::int32_t left = ScrollBox1->Left(), top = ScrollBox1->Top(), height = ScrollBox1->Height();
  const std::int32_t right = ScrollBox2->Left() + ScrollBox2->Width();
  const bool lost = ALost && ALost->Count() > 0;
  ScrollBox1->SetBounds(left, top, right - left, height);
  const std::vector<TBootyIcon> goods = BootyIcons(AGoods, ABooty, right - left - margin, height, barSize);
  const std::int32_t shown = ShowIcons(*ScrollBox1, goods);
  // Beside the lost goods the first group keeps the columns it fills, at least the two of what a
  // defence spends (supplies and medicine), so that its heading stays clear of the other's.
  std::int32_t lostLeft = left;
  if (shown > 0 && lost) {
    std::int32_t columns = 2;
    for (const TBootyIcon& icon : goods) columns = std::max(columns, icon.Column + 1);
    ScrollBox1->SetWidth(margin + columns * StockElementSizeWithPadding);
    lostLeft = left + ScrollBox1->Width() + margin;
  }
  ScrollBox2->SetBounds(lostLeft, top, right - lostLeft, height);
  const std::int32_t lostShown =
      lost ? ShowIcons(*ScrollBox2, BootyIcons({}, ALost, right - lostLeft - margin, height, barSize)) : 0;
  if (lostShown == 0) ScrollBox1->SetWidth(right - left);
  L_Text3->SetLeft(lostLeft + margin);
  // A heading stands only over what it heads: a battle lost, or won over nobody, brings no booty,
  // and a defence may have spent nothing and lost no base.
  if (shown == 0) L_Text2->SetVisible(false);
  ScrollBox1->SetVisible(shown > 0 || lostShown == 0);
  ScrollBox2->SetVisible(lostShown > 0);
  L_Text3->SetVisible(lostShown > 0);
  ScrollBox1->ReAlignScrollBars();
  ScrollBox2->ReAlignScrollBars();
}

std::int32_t TForm_AtackEnd::ShowIcons(TCGScrollBox& ABox, const std::vector<TBootyIcon>& AIcons) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!scenario) return 0;
  std::int32_t shown = 0;
  for (const TBootyIcon& icon : AIcons) {
    const TGoodsInfo* good = scenario->GetGoodsByName(icon.Good);
    if (!good || good->Identificator().empty()) {
      // A save's or a peer's booty may name anything; the rest of the grid still shows.
      ReportDataError("[Form_AtackEnd].UnknownGood", icon.Good);
      continue;
    }
    const std::string hint = KeyWith("[Form_AtackEnd].FT_21", {good->Title(), good->FullDescription(), good->Cost()});
    TCGImage* image = CreateNewProductIcon(ABox, icon.Amount, icon.Column, icon.Row, *good, "POH", hint, L_Hint, true);
    image->SetStretch(true);
    ++shown;
  }
  // The grid stands in from the panel's side as far as its caption does.
  const std::int32_t margin = BootyMargin();
  for (TControl* control : ABox.LeafControls()) control->SetLeft(control->Left() + margin);
  return shown;
}

std::int32_t TForm_AtackEnd::BootyMargin() const { return std::max(L_Text2->Left() - ScrollBox1->Left(), 0); }

void TForm_AtackEnd::BTN_NextClick(TObject*) {
  PlayClickSound();
  Close();
}

void TForm_AtackEnd::BTN_BackClick(TObject* Sender) { BTN_NextClick(Sender); }

void TForm_AtackEnd::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if ((Key == VK_ESCAPE || Key == VK_RETURN) && TakesKeys()) BTN_NextClick(this);
}

TForm_AtackEnd* CreateAtackEnd(TComponent* AOwner) { return CreateScreen(AOwner, Form_AtackEnd, "Form_AtackEnd"); }
