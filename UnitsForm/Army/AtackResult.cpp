/*
 * Shows the two sides of a battle next to each other, rank by rank, with the counts before and
 * after, and leads on to the battle end screen. Sides[0] is the attacker and Sides[1] the
 * defender. Inicialization also passes the zone to the end screen, which BTN_NextClick opens
 * later, so it has to run before the player moves on. The code also ties battles to the game's
 * events, through the invasion hook and the event factory.
 */
#include "UnitsForm/Army/AtackResult.h"

#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Army/AtackEnd.h"
#include "UnitsForm/Army/BattleView.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsWindow/World/EventWindow.h"
#include "platform/Input.h"

TForm_AtackResult* Form_AtackResult = nullptr;

TForm_AtackResult::~TForm_AtackResult() {
  // The hook is removed together with the pointer, so that a story event cannot call for a battle
  // on a screen that is gone. An unregistered instance touches neither.
  if (Form_AtackResult != this) return;
  Form_AtackResult = nullptr;
  TWindow_Event::OnShowInvasion = nullptr;
}

void TForm_AtackResult::DesignLayout() {
  // There is no way back from a fought battle: the button is hidden, and the back handler and the
  // keys all lead to BTN_NextClick.
  BTN_Back->SetVisible(false);
  for (std::size_t s = 0; s < Sides.size(); ++s) {
    TSide& side = Sides[s];
    // The halves start at 40 and 660; each is 580 wide, which leaves a gap of 40 between them.
    const std::int32_t x = 40 + static_cast<std::int32_t>(s) * 620;
    const std::string fraction = "Fraction" + std::to_string(s + 1);
    const auto text = [&](std::size_t AIndex, const TRect& ABounds, TAlignment AAlignment) {
      // Eight texts per side: four headings, then one for each rank. The third rank (r = 2) of the
      // second side gives 8 + 6 = 14, which is L_Text15.
      const std::size_t at = s * 8 + AIndex;
      L_Text[at] = DesignLabel("L_Text" + std::to_string(at + 1), "fMain.fgMin", ABounds, AAlignment, clSilver, false);
    };
    side.L_Fraction = DesignLabel("L_" + fraction, "fMain.fgCGBoldBig", Bounds(x, 56, 580, 44), taLeftJustify, clWhite,
                                  false);
    text(0, Bounds(x, 100, 580, 24), taLeftJustify);
    text(1, Bounds(x + 50, 128, 300, 22), taLeftJustify);
    text(2, Bounds(x + 380, 128, 90, 22), taCenter);
    text(3, Bounds(x + 480, 128, 90, 22), taCenter);
    for (std::size_t r = 0; r < 4; ++r) {
      const std::string unit = "_Unit" + std::to_string(r + 1);
      const std::int32_t y = 156 + static_cast<std::int32_t>(r) * 100;
      side.Img_MiniLogo[r] = DesignImage("Img_MiniLogo_" + fraction + unit, Bounds(x, y + 30, 40, 40));
      side.Img_Face[r] = DesignImage("Img_Face_" + fraction + unit, Bounds(x + 50, y, 90, 90));
      text(4 + r, Bounds(x + 150, y + 14, 220, 22), taLeftJustify);
      side.L_Name[r] = DesignLabel("L_" + fraction + "_Name" + unit, "fMain.fg14", Bounds(x + 150, y + 40, 220, 26),
                                   taLeftJustify, clWhite, false);
      side.L_Was_Count[r] = DesignLabel("L_" + fraction + "_Was_Count" + unit, "fMain.fgCGBoldBig",
                                        Bounds(x + 380, y + 28, 90, 44), taCenter, clWhite, false);
      side.L_Now_Count[r] = DesignLabel("L_" + fraction + "_Now_Count" + unit, "fMain.fgCGBoldBig",
                                        Bounds(x + 480, y + 28, 90, 44), taCenter, 0x70C4EC, false);
    }
  }
  BTN_Next = DesignButton("BTN_Next", Bounds((kWidth - 200) / 2, kHeight - 62, 200, 50));
  BTN_Next->OnClick = Handler(&TForm_AtackResult::BTN_NextClick);
  OnKeyUp = Handler(&TForm_AtackResult::CGFrameKeyUp);
}

// The zone goes to the end screen and is not shown here. Without that screen, a scenario or a
// matching zone this step is skipped, and the pictures and texts are still set.
void TForm_AtackResult::Inicialization(std::int32_t Zona) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (Form_AtackEnd && scenario)
    if (const TZoneInfo* zone = scenario->GetZoneInfo(Zona)) Form_AtackEnd->LoadingZonaForAtackEndForm(*zone);
  InicializationStatic();
}

void TForm_AtackResult::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "AtackResult-Fon", "[Form_AtackResult].TitleText");
  for (TSide& side : Sides)
    for (std::size_t r = 0; r < 4; ++r)
      side.Img_MiniLogo[r]->SetPicture(ElementPicture("Unit" + std::to_string(r + 1) + "-Icon").Get());
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i]->SetCaption(GetTextFromFile("[Form_AtackResult].Text" + std::to_string(i + 1)));
  StandardButtonPictures(*BTN_Next);
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
}

// Fills only the counts before the battle; the L_Now_Count labels are left as they are.
void TForm_AtackResult::InitCounts(const TRecruits& AAttackers, const TRecruits& ADefenders) {
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const auto r = static_cast<std::size_t>(Ord(rank));
    TCGLabelHelper::SetValue(*Sides[0].L_Was_Count[r], AAttackers[rank]);
    TCGLabelHelper::SetValue(*Sides[1].L_Was_Count[r], ADefenders[rank]);
  }
}

// The end screen is opened before this one closes; if it does not exist, this screen simply
// closes.
void TForm_AtackResult::BTN_NextClick(TObject*) {
  PlayClickSound();
  if (Form_AtackEnd) Form_AtackEnd->ShowModal(true);
  Close();
}

void TForm_AtackResult::BTN_BackClick(TObject* Sender) { BTN_NextClick(Sender); }

// Enter and Esc both go on, but only while TakesKeys allows it, so a key meant for another window
// does not skip the result.
void TForm_AtackResult::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if ((Key == VK_ESCAPE || Key == VK_RETURN) && TakesKeys()) BTN_NextClick(this);
}

// CreateScreen fills Form_AtackResult, which is why the pointer is returned rather than the call's
// result. The hook set here is the one the destructor clears.
TForm_AtackResult* CreateAtackResult(TComponent* AOwner) {
  CreateScreen(AOwner, Form_AtackResult, "Form_AtackResult");
  // A story event's invasion shows its battle here once its window is closed.
  TWindow_Event::OnShowInvasion = ShowInvasion;
  return Form_AtackResult;
}

// Maps the base events to the derived ones, so that a request such as DoAttack's
// CreateEvent<TAtackZoneBase> yields a TAtackZone. It has to run before such events are created,
// as the factory decides the type at creation.
void AtackResultInitialize() {
  TEventFactory& factory = GetEventFactory();
  factory.OverrideEvent<TMutantsInZoneBase, TMutantsInZone>();
  factory.OverrideEvent<TAtackZoneBase, TAtackZone>();
  factory.OverrideEvent<TClearZoneBase, TClearZone>();
}
