/*
 * Asks for a password in a modal window and returns it as a string. GetNewPassword drives it: it
 * fills in the texts, shows the window and reads the edit once the window has closed. Next refuses
 * an empty entry and Cancel empties the edit, so an empty result tells the caller that the user
 * cancelled. DesignLayout must have run before.
 */
#include "UnitsForm/Saves/PasswordWindow.h"

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/GraphicContext.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"

TWindow_Password* Window_Password = nullptr;

TWindow_Password::~TWindow_Password() {
  // Leaves the pointer alone if it already belongs to another instance.
  if (Window_Password == this) Window_Password = nullptr;
}

void TWindow_Password::DesignLayout() {
  SetBounds(0, 0, kWidth, kHeight);
  L_Form = Design<TCGLabel>("L_Form", this);
  StyleLabel(*L_Form, DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"), Bounds(0, 30, kWidth, 48), taCenter, clWhite);
  L_Text1 = Design<TCGLabel>("L_Text1", this);
  StyleLabel(*L_Text1, DesignReference<TCGFontGenerator>("fMain.fg14"), Bounds(50, 110, kWidth - 100, 90), taCenter, clWhite,
             true);
  E_Password = Design<TCGEdit>("E_Password", this);
  E_Password->SetBounds(75, 230, kWidth - 150, 40);
  E_Password->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  E_Password->SetColor(clWhite);
  E_Password->SetBorder(DesignReference<TCGBorderTemplate>("fMain.btThickWhiteBorder"));
  E_Password->Padding().SetBounds(8, 6, 8, 6);
  // Shown as bullets and given to no clipboard.
  E_Password->SetPasswordChar(kBullet);
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  BTN_Next = Design<TCGButton>("BTN_Next", this);
  BTN_Next->SetBounds(40, kHeight - 100, 200, 50);
  StyleButton(*BTN_Next, buttons);
  BTN_Cancel = Design<TCGButton>("BTN_Cancel", this);
  // Mirrors BTN_Next: 200 wide from kWidth - 240, it also ends 40 from its edge.
  BTN_Cancel->SetBounds(kWidth - 240, kHeight - 100, 200, 50);
  StyleButton(*BTN_Cancel, buttons);
  BTN_Next->OnClick = Handler(&TWindow_Password::BTN_NextClick);
  BTN_Cancel->OnClick = Handler(&TWindow_Password::BTN_CancelClick);
  OnKeyUp = Handler(&TWindow_Password::CGFrameKeyUp);
  // The edit gets the same handler as the window, so Enter and Esc work while the user is typing.
  E_Password->OnKeyUp = Handler(&TWindow_Password::CGFrameKeyUp);
}

void TWindow_Password::InicializationStatic() {
  SetBackground(GetTexture(GetWayForStaticImg("Password-Fon"), {}, ":active:\\").Get());
  StandardButtonPictures(*BTN_Next);
  StandardButtonPictures(*BTN_Cancel);
  E_Password->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  L_Form->SetCaption(GetTextFromFile("[Window_Password].TitleText"));
  L_Text1->SetCaption(GetTextFromFile("[Window_Password].Text1"));
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
  BTN_Cancel->SetCaption(GetTextFromFile("[Window_Password].BTN_Cancel.Text"));
}

std::string TWindow_Password::GetNewPassword() {
  InicializationStatic();
  // The text is read only after this modal call returns, when a button has settled what the edit
  // holds.
  ShowModal(false);
  return E_Password->Text();
}

void TWindow_Password::BTN_NextClick(TObject*) {
  PlayClickSound();
  // Keeps the window open after the message, so an empty string stays reserved for Cancel.
  if (E_Password->Text().empty()) {
    ShowMessage(GetTextFromFile("[Window_Password].Message_1"));
    return;
  }
  Close();
}

void TWindow_Password::BTN_CancelClick(TObject*) {
  PlayClickSound();
  // This is what signals the cancel; without it the typed text would be returned as if accepted.
  E_Password->SetText("");
  Close();
}

void TWindow_Password::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (!TakesKeys()) return;
  // Esc and Enter act as the two buttons. Any other key returns early with Key unchanged.
  if (Key == VK_ESCAPE)
    BTN_CancelClick(this);
  else if (Key == VK_RETURN)
    BTN_NextClick(this);
  else
    return;
  Key = 0;  // heard from the edit: the window must not act on it a second time
}

TWindow_Password* CreatePasswordWindow(TComponent* AOwner) { return CreateScreen(AOwner, Window_Password, "Window_Password"); }
