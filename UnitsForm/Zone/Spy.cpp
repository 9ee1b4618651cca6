/*
 * Lets the active player send one of four spies to a zone, and shows what a spying brought. Show
 * prepares the screen for a zone, a click on a face picks the spy and shows its price and chance,
 * and sending submits an event which, once processed, fills the same screen. An event shown again
 * through TryShow fills it by the same InitForm, with the faces locked. FZone and FSelectedSpy
 * carry the choice from one step to the next, and Default puts the screen back to unknown values
 * before new ones are written.
 */
#include "UnitsForm/Zone/Spy.h"

#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/Checked.h"
#include "services/Global.h"

TForm_Spy* Form_Spy = nullptr;

namespace spy {

constexpr const char* kUnknown = "?";

}  // namespace spy

// The base is divided by the upgrade's bonus and only then the fraction's own spy cost is added,
// so the upgrade does not lessen that part. With a modificator of 10 and a bonus of 2, the rank of
// ordinal 2 costs 3 * 10 / 2 = 15, and an own cost of 4 makes it 19. The result is at least 1,
// even when a negative own cost would take it lower.
std::int32_t SpyScreenCommands(const TFractionData& AFraction, TTypeRecruit ARank) {
  std::int32_t divisor = AFraction.GetSummaBonusOfUpgrade("DownCountCRForReconnaissance");
  // A bonus sum of 0 must not become the divisor; 1 leaves the base whole.
  if (divisor <= 0) divisor = 1;
  const std::int32_t base = CheckedDiv(CheckedMul(Ord(ARank) + 1, Constants().SpyCostCRModificator()), divisor);
  const std::int32_t cost = CheckedAdd(base, AFraction.GetCostCPSpy());
  return cost <= 0 ? 1 : cost;
}

// ---- the display event -------------------------------------------------------------------

void TSpyEvent::InitForm(bool AFromEvent) {
  if (!Form_Spy || !FEventCreator || !FZone) return;
  TForm_Spy& form = *Form_Spy;
  {
    TRunningLobbyReadLock lock;
    // A result shown again locks the faces. Right after sending they lock only on success, so
    // after a failure another spy can be picked at once.
    form.InicializationDynamic(*FEventCreator, FTech, AFromEvent || FGoodLuck, FGoodLuck, FZone->ZoneIndex());
  }
  // This must come before the values below, as it sets their labels to "?". Right after sending,
  // AFromEvent is false, and the price, chance and spy's name stay that way.
  form.Default();
  if (AFromEvent) {
    TCGLabelHelper::SetValue(*form.L_Money, FCost);
    TCGLabelHelper::SetValue(*form.L_Comands, FMoves);
    TCGLabelHelper::SetValue(*form.L_Сhance, FChance);
    form.L_Select_Spy->SetCaption(FEventCreator->Info().GetSpyName(FSpyUnit));
  }
  if (FGoodLuck) {
    form.L_Message->SetCaption(GetTextFromFile("[Form_Spy].FT_1"));
    for (std::size_t i = 0; i < form.L_Count_Unit.size(); ++i) TCGLabelHelper::SetValue(*form.L_Count_Unit[i], FSpyData[i]);
  } else {
    form.L_Message->SetCaption(GetTextFromFile("[Form_Spy].FT_2"));
  }
}

void TSpyEvent::TryShow() {
  if (!Form_Spy || !FZone) return;
  if (GetManualMoveToZoneBool()) TGlobal::MoveCameraToZone(FZone->ZoneIndex());
  // Another fraction's spies report to nobody else.
  if (!IsEventCreator() && !GetDebugStatus()) return;
  Form_Spy->InicializationStatic();
  InitForm(true);
  Form_Spy->ShowModal(true);
}

// ---- the screen --------------------------------------------------------------------------

TForm_Spy::~TForm_Spy() {
  if (Form_Spy == this) Form_Spy = nullptr;
}

void TForm_Spy::DesignLayout() {
  // The bounds given here are only temporary: entries 0 to 3 go under the faces, 4 to 7 in front
  // of the value rows and 8 across the top.
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i] = DesignLabel("L_Text" + std::to_string(i + 1), "fMain.fg14", Bounds(0, 0, 10, 10), taLeftJustify,
                            clSilver, false);
  L_Text[8]->SetBounds(0, 56, kWidth, 26);
  L_Text[8]->SetAlignment(taCenter);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::int32_t left = 190 + static_cast<std::int32_t>(i) * 230;
    Face_Unit[i] = DesignImage("Face_Unit" + std::to_string(i + 1), Bounds(left, 90, 150, 150));
    Face_Unit[i]->SetTag(static_cast<std::intptr_t>(i));
    Face_Unit[i]->SetCursor(crHandPoint);
    Face_Unit[i]->OnClick = Handler(&TForm_Spy::Face_UnitClick);
    L_Text[i]->SetBounds(left, 246, 150, 26);
    L_Text[i]->SetAlignment(taCenter);
    L_Text[i]->SetColor(clWhite);
  }
  const auto value = [this](const char* AName, const TRect& ABounds) {
    return DesignLabel(AName, "fMain.fg14", ABounds, taLeftJustify, clWhite, false);
  };
  L_Text[4]->SetBounds(190, 296, 250, 26);
  L_Select_Spy = value("L_Select_Spy", Bounds(450, 296, 500, 26));
  L_Text[5]->SetBounds(190, 336, 250, 26);
  Resource_Money = DesignImage("Resource_Money", Bounds(450, 330, 36, 36));
  L_Money = value("L_Money", Bounds(492, 336, 100, 26));
  Resource_Comands = DesignImage("Resource_Comands", Bounds(610, 330, 36, 36));
  L_Comands = value("L_Comands", Bounds(652, 336, 100, 26));
  L_Text[6]->SetBounds(190, 376, 250, 26);
  L_Сhance = value("L_Сhance", Bounds(450, 376, 100, 26));
  L_Tech = DesignLabel("L_Tech", "fMain.fgMin", Bounds(190, 410, 900, 24), taLeftJustify, clSilver, false);
  L_Text[7]->SetBounds(190, 456, 250, 26);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::int32_t left = 450 + static_cast<std::int32_t>(i) * 110;
    Img_MiniLogo_Unit[i] = DesignImage("Img_MiniLogo_Unit" + std::to_string(i + 1), Bounds(left, 448, 40, 40));
    L_Count_Unit[i] = value(("L_Count_Unit" + std::to_string(i + 1)).c_str(), Bounds(left + 44, 456, 60, 26));
    L_Count_Unit[i]->SetAutoHint(L_Hint);
  }
  L_Message = DesignLabel("L_Message", "fMain.fg14", Bounds(190, 500, 900, 56), taCenter, clWhite, true);
  BTN_Send = DesignHintedButton("BTN_Send", Bounds(430, kHeight - 62, 200, 50));
  BTN_Send->OnClick = Handler(&TForm_Spy::BTN_SendClick);
  BTN_Back->SetLeft(650);
}

void TForm_Spy::Show(std::int32_t AZone, bool AHideParent) {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !ZoneOfGame(AZone)) return;
  {
    // The lock ends with this block, before ShowModal, so it is not held while the screen is being
    // shown.
    TLobbyReadLock lock(*lobby);
    const TFractionData* viewer = lobby->GetActivePlayer();
    if (!viewer) return;
    InicializationDynamicIndependenceObj(*viewer, AZone);
  }
  ShowModal(AHideParent);
}

void TForm_Spy::InicializationDynamicIndependenceObj(const TFractionData& AViewer, std::int32_t AZone) {
  InicializationStatic();
  // Before sending, the viewer's upgrade decides the tech line; for a result, InitForm passes the
  // event's own FTech.
  InicializationDynamic(AViewer, AViewer.GetSummaBonusOfUpgrade("UpChanceCountForReconnaissance") > 0, false, false,
                        AZone);
  Default();
}

void TForm_Spy::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Spy-Fon", "[Form_Spy].TitleText");
  StandardButtonPictures(*BTN_Send);
  Resource_Money->SetPicture(ResourcePicture("Money").Get());
  Resource_Comands->SetPicture(ResourcePicture("Comands").Get());
  for (std::size_t i = 0; i < 4; ++i)
    Img_MiniLogo_Unit[i]->SetPicture(ElementPicture("Unit" + std::to_string(i + 1) + "-Icon").Get());
  // Under each face its spy's rank.
  for (std::size_t i = 0; i < 4; ++i) L_Text[i]->SetCaption(GetTextFromFile("[Form_Spy].Rank" + std::to_string(i + 1)));
  // The key numbers start again at 1 here: entry 4 takes Text1 and entry 8 takes Text5. Text6 and
  // Text7 belong to L_Tech.
  for (std::size_t i = 4; i < L_Text.size(); ++i)
    L_Text[i]->SetCaption(GetTextFromFile("[Form_Spy].Text" + std::to_string(i - 3)));
  BTN_Send->SetCaption(GetTextFromFile("[Buttons].BTN_Send.Text"));
}

void TForm_Spy::InicializationDynamic(const TFractionData& AFraction, bool ATech, bool AFacesLocked,
                                      bool AResultShown, std::int32_t AZone) {
  FZone = AZone;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    TCGImage& face = *Face_Unit[static_cast<std::size_t>(Ord(rank))];
    face.SetPicture(GetPortraitWithBorder(AFraction.Info().SpyImage(rank)).Get());
    face.SetEnabled(!AFacesLocked);
  }
  L_Tech->SetCaption(GetTextFromFile(ATech ? "[Form_Spy].Text6" : "[Form_Spy].Text7"));
  const TZoneData* zone = ZoneOfGame(AZone);
  const TFractionData* owner = zone ? zone->Owner() : nullptr;
  // The hints name the owner's units only if the viewer sees the zone or the spying succeeded.
  // Otherwise they show the numbers 1 to 4, which do not give the owner away; a zone that is not
  // found or has no owner gets the numbers too.
  const bool named = owner && (AResultShown || zone->IsVisibleFor(AFraction));
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const auto i = static_cast<std::size_t>(Ord(rank));
    const std::string hint =
        KeyWith("[Form_Spy].LHint_1", {named ? owner->UnitTemplates(rank).Title : std::to_string(i + 1)});
    L_Count_Unit[i]->SetHint(hint);
    Img_MiniLogo_Unit[i]->SetHint(hint);
  }
}

void TForm_Spy::Default() {
  for (TCGLabel* label : {L_Сhance, L_Select_Spy, L_Money, L_Comands}) label->SetCaption(spy::kUnknown);
  for (TCGLabel* label : L_Count_Unit) label->SetCaption(spy::kUnknown);
  L_Message->SetCaption("");
  // Stays hidden until SelectSpy has stored a spy, so nothing is sent without a choice.
  BTN_Send->SetVisible(false);
}

void TForm_Spy::SelectSpy(TTypeRecruit ASpy) {
  TLobbyBase* lobby = FractionLobby();
  TZoneData* zone = ZoneOfGame(FZone);
  if (!lobby || !zone) return;
  TLobbyReadLock lock(*lobby);
  TFractionData* viewer = lobby->GetActivePlayer();
  if (!viewer) return;
  FSelectedSpy = ASpy;
  L_Select_Spy->SetCaption(viewer->Info().GetSpyName(ASpy));
  BTN_Send->SetVisible(true);
  // The event's own price and chance, asked of a spying never sent.
  TSpyEventBase probe;
  probe.SetEventCreator(viewer);
  probe.SetZone(zone);
  probe.SetSpyUnit(ASpy);
  TCGLabelHelper::SetValue(*L_Сhance, probe.GetChance());
  L_Message->SetCaption("");
  TCGLabelHelper::SetValue(*L_Money, probe.GetMoney());
  TCGLabelHelper::SetValue(*L_Comands, SpyScreenCommands(*viewer, ASpy));
}

void TForm_Spy::Face_UnitClick(TObject* Sender) {
  const auto rank = static_cast<std::int32_t>(static_cast<TCGImage*>(Sender)->Tag());
  if (IsEnumOrdinal<TTypeRecruit>(rank)) SelectSpy(static_cast<TTypeRecruit>(rank));
}

void TForm_Spy::BTN_SendClick(TObject*) {
  PlayClickSound();
  TZoneData* zone = ZoneOfGame(FZone);
  if (!zone || !FractionCanAct()) return;
  std::unique_ptr<TSpyEventBase> event = GetEventFactory().CreateEvent<TSpyEventBase>();
  event->SetZone(zone);
  event->SetSpyUnit(FSelectedSpy);
  // Taken before the move, which leaves event empty. It is null if the factory made another type,
  // and then the screen is not filled with a result.
  auto* shown = dynamic_cast<TSpyEvent*>(event.get());
  const TSubmitResult result = SubmitFractionAction(std::move(event));
  // A refusal leaves the chosen spy and its figures on the screen, so the player can try again.
  if (result.Outcome == TSubmitOutcome::soRefused) return ShowMessage(result.Refusal);
  // Only a processed event may be read again; a dropped one is gone.
  if (result && shown) shown->InitForm(false);
}

TForm_Spy* CreateSpy(TComponent* AOwner) { return CreateScreen(AOwner, Form_Spy, "Form_Spy"); }

// After this the factory makes a TSpyEvent where a TSpyEventBase is asked for. BTN_SendClick
// relies on it: without it the cast there gives null and no result appears after sending.
void SpyInitialize() {
  GetEventFactory().OverrideEvent<TSpyEventBase, TSpyEvent>();
}
