/*
 * Asks the player for an amount of money to send to another fraction or to request from it, and
 * reports whether the player confirmed. ShowModal prepares the window for one of the two modes,
 * runs it and returns isAgree, which becomes true only when BTN_SendClick accepts the amount. The
 * window itself moves no money and spends no commands: it checks the active fraction's resources
 * and leaves the amount in ValueMoney. DesignLayout has to run first, since the other methods use
 * the controls it creates.
 */
#include "UnitsForm/Diplomacy/DiplomacyMoney.h"

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/Lobby.h"

TWindow_DiplomacyMoney* Window_DiplomacyMoney = nullptr;

TWindow_DiplomacyMoney::~TWindow_DiplomacyMoney() {
  // Cleared only while it still points to this window, so destroying another instance leaves the
  // global pointer intact.
  if (Window_DiplomacyMoney == this) Window_DiplomacyMoney = nullptr;
}

void TWindow_DiplomacyMoney::DesignLayout() {
  SetBounds(0, 0, kSide, kSide);
  L_Form->SetVisible(false);
  L_Title = DesignLabel("L_Title", "fMain.fgMain", Bounds(20, 20, kSide - 40, 34), taCenter, clWhite, false);
  L_Text1 = DesignLabel("L_Text1", "fMain.fg14", Bounds(20, 70, kSide - 40, 26), taCenter, clSilver, false);
  L_FractionName = DesignLabel("L_FractionName", "fMain.fg14", Bounds(20, 100, kSide - 40, 26), taCenter, clWhite, false);
  L_Text2 = DesignLabel("L_Text2", "fMain.fg14", Bounds(30, 140, kSide - 60, 120), taCenter, clSilver, true);
  Resources_Comands = DesignImage("Resources_Comands", Bounds(200, 272, 30, 30));
  L_Cost = DesignLabel("L_Cost", "fMain.fg14", Bounds(236, 274, 100, 26), taLeftJustify, clWhite, false);
  ValueMoney = Design<TCGSpinEdit>("ValueMoney", this);
  ValueMoney->SetBounds(150, 320, 200, 34);
  ValueMoney->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  ValueMoney->SetUpDown(DesignReference<TUpDownTemplate>("fMain.udtBig"));
  ValueMoney->SetMinValue(0);
  BTN_Send = DesignButton("BTN_Send", Bounds(kSide / 2 + 10, kSide - 80, 180, 50));
  BTN_Send->OnClick = Handler(&TWindow_DiplomacyMoney::BTN_SendClick);
  // Back and Send sit symmetrically around the middle: Back ends at kSide / 2 - 10 and Send starts
  // at kSide / 2 + 10, a gap of 20.
  BTN_Back->SetBounds(kSide / 2 - 190, kSide - 80, 180, 50);
  OnKeyUp = Handler(&TWindow_DiplomacyMoney::CGFrameKeyUp);
}

void TWindow_DiplomacyMoney::Inicialization() {
  InicializationFrame("Graphics-In-game", "DiplomacyMoney-Fon", "");
  StandardButtonPictures(*BTN_Send);
  ShowResourcePicture(*Resources_Comands, "Comands");
  ValueMoney->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  // The amount comes selected, so the first digit typed replaces it; before the window was ever
  // drawn the field has no text to select in.
  ValueMoney->EnsureTextReady();
  ValueMoney->SetValue(0);
  // The label also stores the cost: BTN_SendClick reads it back from here for its check.
  TCGLabelHelper::SetValue(*L_Cost, Constants().DiplomacyActionCost());
}

void TWindow_DiplomacyMoney::OnOpening() {
  inherited::OnOpening();
  // Only a shown window's field can take the keyboard, and the dialog stack clears it before.
  ValueMoney->SetFocus();
}

bool TWindow_DiplomacyMoney::ShowModal(bool ASendMoney, std::int32_t AOtherFractionIndex) {
  Inicialization();
  isSendMoney = ASendMoney;
  // Reset on each showing, so an earlier confirmation can't be returned when this one is
  // cancelled.
  isAgree = false;
  const char* mode = ASendMoney ? "Send" : "Request";
  L_Title->SetCaption(GetTextFromFile(std::string("[Window_DiplomacyMoney].Title-") + mode));
  L_Text1->SetCaption(GetTextFromFile(std::string("[Window_DiplomacyMoney].Text1-") + mode));
  L_Text2->SetCaption(GetTextFromFile(std::string("[Window_DiplomacyMoney].Text2-") + mode));
  BTN_Send->SetCaption(GetTextFromFile(std::string("[Buttons].BTN_") + mode + ".Text"));
  // The upper limit depends on the mode: the active fraction's own money when sending, a fixed
  // limit from the constants when requesting.
  std::int32_t maximum = 0;
  if (ASendMoney)
    WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
      maximum = AFraction.GetResources(TFractionResources::frMoney);
    });
  else
    maximum = Constants().MoneyRequestLimit();
  ValueMoney->SetMaxValue(maximum);
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // An index outside the scenario's fractions, or no scenario at all, gives an empty name instead
  // of a lookup out of range.
  const bool known = scenario && AOtherFractionIndex >= 0 && AOtherFractionIndex < scenario->FractionsCount();
  L_FractionName->SetCaption(known ? scenario->GetFractionInfo(AOtherFractionIndex)->Name() : std::string());
  L_FractionName->SetTag(AOtherFractionIndex);
  TCGScreenFrame::ShowModal(false);
  return isAgree;
}

void TWindow_DiplomacyMoney::BTN_SendClick(TObject*) {
  PlayClickSound();
  std::int32_t commands = 0, money = 0;
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    commands = AFraction.GetResources(TFractionResources::frCommands);
    money = AFraction.GetResources(TFractionResources::frMoney);
  });
  // Having exactly the cost is enough: with a cost of 2, 2 commands pass, while 1 shows the
  // message and keeps the window open.
  if (commands < TCGLabelHelper::GetValue(*L_Cost)) {
    ShowMessage(GetNotEnoughMessage("Comands"));
    return;
  }
  const std::int32_t amount = ValueMoney->Value();
  // Zero is the starting value, so confirming without entering an amount does nothing and the
  // window stays open.
  if (amount <= 0) return;
  // Only sending needs the money at hand; a request may exceed what the active fraction owns.
  if (isSendMoney && amount > money) {
    ShowMessage(GetNotEnoughMessage("Money"));
    return;
  }
  isAgree = true;
  Close();
}

void TWindow_DiplomacyMoney::BTN_BackClick(TObject* Sender) {
  isAgree = false;
  TFractionScreen::BTN_BackClick(Sender);
}

void TWindow_DiplomacyMoney::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (!TakesKeys()) return;
  if (Key == VK_ESCAPE) BTN_BackClick(this);
  // Enter takes the same path as the Send button, so its checks apply here too.
  if (Key == VK_RETURN) BTN_SendClick(this);
}

TWindow_DiplomacyMoney* CreateDiplomacyMoney(TComponent* AOwner) {
  return CreateScreen(AOwner, Window_DiplomacyMoney, "Window_DiplomacyMoney");
}
