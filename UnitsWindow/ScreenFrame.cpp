/*
 * Gives screens their link to the main window's dialog stack and holds helpers for actions, labels
 * and buttons. Showing and closing go through fMain; the resulting visibility change comes back as
 * a message, which Dispatch routes to CMVisibleChanged, and that calls OnOpening or OnClosing. The
 * styling helpers set only part of a control's look, so the order in which they are combined can
 * matter.
 */
#include "UnitsWindow/ScreenFrame.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "OpenGLTools/TextureCache.h"
#include "UnitsWindow/wMain.h"
#include "core/Checked.h"
#include "FileManagerUtils/EngineSettings.h"
#include "core/StrUtils.h"
#include "services/Global.h"
#include "audio/MediaPlayer.h"

TCGScreenFrame::TCGScreenFrame(TComponent* AOwner) : TCGFrame(AOwner) {
  // Invisible until shown; the stack's first opening then fires OnOpening.
  SetVisible(false);
}

void TCGScreenFrame::DesignLayout() {
  SetScene(DesignReference<TCGScene>("fMain.cgsMainScene"));
  // Under everything until the stack opens it: a screen never shown is never the top.
  SendToBack();
}

void TCGScreenFrame::ShowModal(bool AHideParent) { fMain->ShowModalDialog(this, AHideParent); }

void TCGScreenFrame::Close() { fMain->CloseDialog(this); }

void TCGScreenFrame::ClearComponents(TCGScrollBox& box) {
  TAlignSuspension suspended(box);
  // Runs backwards because a deleted component leaves the list: counting up, the next one would
  // slide into the freed index and be skipped.
  for (int i = box.ComponentCount() - 1; i >= 0; --i) delete box.Components(i);
}

// Enabled tells closing from covering: a screen hidden while disabled matches neither this nor
// IsDialogOpening, so no hook runs for it.
bool TCGScreenFrame::IsDialogClosing() const {
  return Enabled() && !Visible() && !ComponentState().Contains(csLoading);
}

bool TCGScreenFrame::IsDialogOpening() const {
  return Enabled() && Visible() && !ComponentState().Contains(csLoading);
}

bool TCGScreenFrame::TakesKeys() const { return fMain && fMain->CurrentDialogIs(this) && !fMain->ErrorVisible(); }

void TCGScreenFrame::CMVisibleChanged(TMessage& AMessage) {
  // Handlers run by the base dispatch may destroy this screen; the reference then turns empty and
  // no member is touched afterwards.
  const TComponentRef<TCGScreenFrame> self(this);
  // Calls the base class by name, as this class's own Dispatch would send the message straight
  // back here without end.
  TCGFrame::Dispatch(AMessage);
  if (!self) return;
  if (IsDialogClosing())
    OnClosing();
  else if (IsDialogOpening())
    OnOpening();
}

void TCGScreenFrame::Dispatch(TMessage& AMessage) {
  if (AMessage.Msg == CM_VISIBLECHANGED)
    CMVisibleChanged(AMessage);
  else
    TCGFrame::Dispatch(AMessage);
}

// ---------------------------------------------------------------------------------------
std::int32_t TCGLabelHelper::GetValue(const TCGLabel& ALabel) { return StrToIntDef(ALabel.Caption(), 0); }

void TCGLabelHelper::SetValue(TCGLabel& ALabel, std::int32_t AValue) { ALabel.SetCaption(std::to_string(AValue)); }

void TCGLabelHelper::IncValue(TCGLabel& ALabel, std::int32_t AValue) {
  // A caption that is no number counts as 0, so adding 5 to "abc" gives "5". At 2147483647, adding
  // 1 raises before SetValue runs and the caption stays.
  SetValue(ALabel, CheckedAdd(GetValue(ALabel), AValue));
}

void TCGLabelHelper::DecValue(TCGLabel& ALabel, std::int32_t AValue) {
  SetValue(ALabel, CheckedSub(GetValue(ALabel), AValue));
}

// ---------------------------------------------------------------------------------------
std::string AddAndProcessEvent(std::unique_ptr<TBaseEvent> event, bool AWait) {
  // The event must not be null. Resources are checked before the lobby is asked for, so a refusal
  // returns even when no game is running.
  std::string refusal = event->CheckResources();
  if (!refusal.empty()) return refusal;  // the event goes with the pointer
  TLobbyBase* lobby = TGameEngine::Lobby();
  TV_ASSERT(lobby, "An action without a running game");
  lobby->AddAndProcessEvent(std::move(event), AWait);
  return {};
}

void ShowMessage(const std::string& Text) { TGlobal::ShowMessage(Text); }

void PlayClickSound() {
  if (MediaPlayer) MediaPlayer->PlaySoundInterface("Click", ":active:\\");
}

void StyleButton(TCGButton& AButton, TCGFontGenerator* AFont) {
  AButton.SetFontGenerator(AFont);
  AButton.SetColor(clWhite);
  AButton.SetCursor(crHandPoint);
}

// Leaves horizontal alignment and wrapping alone, whereas StyleLabel sets those two but not the
// vertical layout.
TCGLabel* PlaceLabel(TCGLabel* ALabel, TCGFontGenerator* AFont, std::int32_t ALeft, std::int32_t ATop,
                     std::int32_t AWidth, std::int32_t AHeight, TColor AColour) {
  ALabel->SetAutoSize(false);
  ALabel->SetBounds(ALeft, ATop, AWidth, AHeight);
  ALabel->SetFontGenerator(AFont);
  ALabel->SetColor(AColour);
  ALabel->SetLayout(tlCenter);
  return ALabel;
}

void StandardButtonPictures(TCGButton& AButton) {
  AButton.SetDefaultPicture(GetImgForBTNEngine(false, "Standard").Get());
  AButton.SetHoverPicture(GetImgForBTNEngine(true, "Standard").Get());
}

// Belongs after StyleButton, which would bring back the white caption and the hand cursor. Both
// disabled pictures are the same, so hovering changes nothing; if the texture is null, both are
// set to null.
void ShowAsComingLater(TCGButton& AButton) {
  constexpr TColor kGreyCaption = 0x808080;
  constexpr float kFaded = 0.45f;
  AButton.SetEnabled(false);
  AButton.SetColor(kGreyCaption);
  AButton.SetCursor(crDefault);
  // Faded by the picture's own transparency, so the look compiles no further shader.
  const TRef<TBilboardObject> grey =
      GetTexture(GetInterfaceString("Graphics-BTN-Standart", "Standard"), {toCustomTransparensy}, ":active:\\");
  if (grey) grey->SetTransparency(kFaded);
  AButton.SetDisabledPicture(grey.Get());
  AButton.SetHoverDisabledPicture(grey.Get());
}

void StyleLabel(TCGLabel& ALabel, TCGFontGenerator* AFont, const TRect& ABounds, TAlignment AAlignment, TColor AColour,
                bool AWordWrap) {
  ALabel.SetAutoSize(false);
  // Converts corners to a size: a rectangle from 10, 20 to 110, 50 gives a width of 100 and a
  // height of 30.
  ALabel.SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  ALabel.SetFontGenerator(AFont);
  ALabel.SetAlignment(AAlignment);
  ALabel.SetColor(AColour);
  ALabel.SetWordWrap(AWordWrap);
}
