/*
 * Lays out and fills a square window that sets two fractions against each other. DesignLayout
 * creates the controls once and wires the button and the keys; Inicialization then loads the
 * background, title and button texts, and InicializationDynamicDepedenceObj puts the two fractions
 * into the mirrored halves. The type, target and message labels get their place here but no text.
 * The button and the closing keys end in the same click handler.
 */
#include "UnitsForm/WindowDialog.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/LeaderInfo.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "platform/Input.h"

TWindow_Dialog* Window_Dialog = nullptr;

namespace WindowDialog {

constexpr std::int32_t kSide = 700;
constexpr const char* kActive = ":active:\\";

// Autosize goes off first, so the bounds a caller sets afterwards hold whatever the text's length.
// Returning the label lets the call wrap Design in one expression.
TCGLabel* Label(TCGLabel* ALabel, TAlignment AAlignment, bool AWrap) {
  ALabel->SetAutoSize(false);
  ALabel->SetAlignment(AAlignment);
  ALabel->SetLayout(tlCenter);
  ALabel->SetWordWrap(AWrap);
  ALabel->SetColor(clWhite);
  return ALabel;
}

}  // namespace WindowDialog

// The global is cleared when it names this window, so destroying another instance leaves it alone.
TWindow_Dialog::~TWindow_Dialog() {
  if (Window_Dialog == this) Window_Dialog = nullptr;
}

void TWindow_Dialog::DesignLayout() {
  namespace D = WindowDialog;
  SetBounds(0, 0, D::kSide, D::kSide);
  TCGFontGenerator* small = DesignReference<TCGFontGenerator>("fMain.fg14");
  L_Form = D::Label(Design<TCGLabel>("L_Form", this), taCenter, false);
  L_Form->SetBounds(30, 20, D::kSide - 60, 40);
  L_Form->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgBig"));
  L_TypeMessage = D::Label(Design<TCGLabel>("L_TypeMessage", this), taCenter, false);
  L_TypeMessage->SetBounds(30, 64, D::kSide - 60, 30);
  // Mirrors one half from the other. With a side of 700 the portraits start at 40 and 700 - 40 -
  // 200 = 460, and the logos at 40 + 210 = 250 and 460 - 110 = 350, so the logos meet at the
  // window's middle. The suffix completes the component names.
  const auto side = [&](bool ALeft, TCGImage*& AFace, TCGImage*& ALogo, TCGLabel*& AName, const char* ASuffix) {
    const std::int32_t left = ALeft ? 40 : D::kSide - 40 - 200;
    AFace = Design<TCGImage>(std::string("Img_Face_Leader_Fraction") + ASuffix, this);
    AFace->SetBounds(left, 110, 200, 200);
    AFace->SetStretch(true);
    ALogo = Design<TCGImage>(std::string("Img_Logo_Fraction") + ASuffix, this);
    ALogo->SetBounds(ALeft ? left + 210 : left - 110, 160, 100, 100);
    ALogo->SetStretch(true);
    ALogo->SetProportional(true);
    AName = D::Label(Design<TCGLabel>(std::string("L_Name_Fraction") + ASuffix, this), ALeft ? taLeftJustify : taRightJustify,
                     false);
    AName->SetBounds(left, 314, 200, 28);
    AName->SetFontGenerator(small);
  };
  side(true, Img_Face_Leader_Fraction1, Img_Logo_Fraction1, L_Name_Fraction1, "1");
  side(false, Img_Face_Leader_Fraction2, Img_Logo_Fraction2, L_Name_Fraction2, "2");
  L_Target = D::Label(Design<TCGLabel>("L_Target", this), taCenter, true);
  L_Target->SetBounds(40, 350, D::kSide - 80, 60);
  L_Message = D::Label(Design<TCGLabel>("L_Message", this), taCenter, true);
  // The height is 700 - 415 - 90 = 195, so the message ends at 610, above the button's top at 622.
  L_Message->SetBounds(40, 415, D::kSide - 80, D::kSide - 415 - 90);
  L_Message->SetFontGenerator(small);
  BTN_Next = Design<TCGButton>("BTN_Next", this);
  BTN_Next->SetBounds((D::kSide - 200) / 2, D::kSide - 78, 200, 50);
  StyleButton(*BTN_Next, DesignReference<TCGFontGenerator>("fMain.fgBtns"));
  BTN_Next->OnClick = Handler(&TWindow_Dialog::BTN_NextClick);
  OnKeyUp = Handler(&TWindow_Dialog::CGFrameKeyUp);
}

void TWindow_Dialog::Inicialization() {
  SetBackground(GetTexture(GetWayForStaticImg("Alarm-Fon"), {}, WindowDialog::kActive).Get());
  StandardButtonPictures(*BTN_Next);
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
  L_Form->SetCaption(GetTextFromFile("[Window_Dialog].TitleText"));
  BTN_Next->SetVisible(false);
}

void TWindow_Dialog::InicializationDynamicDepedenceObj(const TFractionData& AFraction1, const TFractionData& AFraction2) {
  const auto side = [](const TFractionData& AFraction, TCGImage& ALogo, TCGImage& AFace, TCGLabel& AName) {
    ALogo.SetPicture(GetTexture(AFraction.Icon(), {}, WindowDialog::kActive).Get());
    const TLeaderInfo* leader = AFraction.Leader();
    // A fraction without a leader clears the picture, or the portrait of an earlier fraction would
    // stay.
    AFace.SetPicture(leader ? GetPortraitWithBorder(leader->Image()).Get() : nullptr);
    AName.SetCaption(FractionName(&AFraction));
  };
  // Logo comes before face here, the reverse of DesignLayout's helper; both are TCGImage, so
  // swapped arguments would still compile.
  side(AFraction1, *Img_Logo_Fraction1, *Img_Face_Leader_Fraction1, *L_Name_Fraction1);
  side(AFraction2, *Img_Logo_Fraction2, *Img_Face_Leader_Fraction2, *L_Name_Fraction2);
}

void TWindow_Dialog::BTN_NextClick(TObject*) {
  PlayClickSound();
  Close();
}

// Going through the button's handler gives the keys the same click sound and closing.
void TWindow_Dialog::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && TakesKeys()) BTN_NextClick(this);
}

TWindow_Dialog* CreateWindowDialog(TComponent* AOwner) { return CreateScreen(AOwner, Window_Dialog, "Window_Dialog"); }
