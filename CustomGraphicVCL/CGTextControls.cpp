/*
 * Keeps a text control tied to its font component and, for input controls, to the scene's keyboard
 * focus. Font changes arrive as messages: SetFontGenerator moves the subscription and then sends
 * the control the same message the font sends its subscribers, so Dispatch is the common path.
 * Focus is held by the scene, not by the control, and is given up when the control or a container
 * above it is hidden or disabled.
 */
#include "CustomGraphicVCL/CGTextControls.h"

#include "CustomGraphicVCL/CGFonts.h"

TControlWithFont::TControlWithFont(TComponent* AOwner) : TCGControl(AOwner) { SetColor(kDefaultTextColor); }

TControlWithFont::~TControlWithFont() {
  Destroying();
  if (FFontGenerator) FFontGenerator->Unsubscribe(this);
}

void TControlWithFont::SetFontGenerator(TCGFontGenerator* Value) {
  if (Value == FFontGenerator) return;
  if (FFontGenerator) FFontGenerator->Unsubscribe(this);
  FFontGenerator = Value;
  if (FFontGenerator) FFontGenerator->Subscribe(this);
  // WParam 0 says that this is not a change within the same font, so text objects made by the old
  // one are to be disposed of, not rebuilt.
  Perform(CM_FONTGENERATORCHANGED, 0, 0);
}

TCGFontGenerator* TControlWithFont::ParentFontGenerator() const {
  if (const auto* parent = dynamic_cast<const TCGWinControl*>(Parent())) return parent->Font();
  const TCGScene* scene = GetScene();
  return scene ? scene->Font() : nullptr;
}

void TControlWithFont::SetParentFont(bool Value) {
  FParentFont = Value;
  if (!Value || !Parent()) return;
  const TComponentRef<TControlWithFont> self(this);
  // FParentFont is already set, and the message this sends finds the container's own font, so the
  // flag survives. Without a parent only the flag is stored.
  SetFontGenerator(ParentFontGenerator());
  if (self) Invalidate();
}

void TControlWithFont::FreeText(std::unique_ptr<TTextObjectBase>& AText) { FreeTextObject(AText, GetScene()); }

// Needs a font component, since FFontGenerator is used without a test. The limits are the
// control's size at the time of the call.
std::unique_ptr<TTextObjectBase> TControlWithFont::NewTextObject(const std::string& AText, TTextLayout ALayout,
                                                                 TAlignment AAlignment, bool AWordWrap) const {
  std::unique_ptr<TTextObjectBase> text = FFontGenerator->GenerateText();
  text->SetColor(Color());
  text->SetText(AText);
  text->SetLayout(ALayout);
  text->SetAlignment(AAlignment);
  text->SetWordWrap(AWordWrap);
  text->SetMaxHeight(Height());
  text->SetMaxWidth(Width());
  return text;
}

void TControlWithFont::FontChangedText(std::unique_ptr<TTextObjectBase>& AText, bool AFontChanged) {
  if (!AText) return;
  if (AFontChanged) {
    AText->Reset();
    return;
  }
  AText->DoInvalid();
  FreeText(AText);
}

void TControlWithFont::DropInvalidText(std::unique_ptr<TTextObjectBase>& AText, TCGContextBase* Context) {
  if (!AText || !AText->IsInvalid()) return;
  // The rendering objects need the context to be released, so this must come before the text
  // object is deleted.
  AText->FreeContext(Context);
  AText.reset();
}

void TControlWithFont::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case CM_PARENTFONTCHANGED:
      if (FParentFont) SetFontGenerator(ParentFontGenerator());
      return;
    case CM_FONTGENERATORCHANGED:
      // Giving the control a font other than its container's ends the inheritance; later changes
      // of the container's font then pass it by.
      if (Parent() && ParentFontGenerator() != FFontGenerator) FParentFont = false;
      Invalidate();
      return;
    case CM_COMPONENTDESTROYING: {
      const TComponentRef<TControlWithFont> self(this);
      TCGControl::Dispatch(AMessage);
      if (!self || !FFontGenerator) return;
      if (ParamObject<TComponent>(AMessage.WParam) == static_cast<TComponent*>(FFontGenerator)) {
        // The font went away; whether the control follows its container stays as it was.
        const bool parentFont = FParentFont;
        // This call sends CM_FONTGENERATORCHANGED, whose handler clears FParentFont if the
        // container still has a font, so the flag is put back afterwards.
        SetFontGenerator(nullptr);
        if (self) FParentFont = parentFont;
      }
      return;
    }
    case CM_COLORCHANGED:
      Invalidate();
      return;
    default:
      TCGControl::Dispatch(AMessage);
  }
}

// ---------------------------------------------------------------------------------------
bool TControlWithInput::CanFocus() const {
  const TCGScene* scene = GetScene();
  if (!scene) return false;
  for (const TWinControl* c = Parent(); c && c != scene; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// CanFocus comes first because it also proves that there is a scene to ask.
bool TControlWithInput::IsFocused() const { return CanFocus() && GetScene()->KeyControl() == this; }

void TControlWithInput::SetFocus() {
  if (CanFocus()) GetScene()->SetKeyControl(this);
}

// CanFocus is not asked, because this runs just when it may have turned false.
void TControlWithInput::DropFocus() {
  if (TCGScene* scene = GetScene(); scene && scene->KeyControl() == this) scene->SetKeyControl(nullptr);
}

void TControlWithInput::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TComponentRef<TControlWithInput> self(this);
  TControlWithFont::MouseDown(Button, Shift, X, Y);
  if (self && !ComponentState().Contains(csDesigning)) SetFocus();
}

void TControlWithInput::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TControlWithFont::KeyDown(Key, Shift);
  // The event comes after the inherited handling and gets Key by reference, so it sees and can
  // change what the caller reads back.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TControlWithInput::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  TControlWithFont::KeyUp(Key, Shift);
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TControlWithInput::KeyPress(char16_t& Key) {
  TControlWithFont::KeyPress(Key);
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TControlWithInput::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case CM_ENABLEDCHANGED:
      if (!Enabled()) DropFocus();
      TControlWithFont::Dispatch(AMessage);
      return;
    case CM_VISIBLECHANGED:
      if (!Visible()) DropFocus();
      TControlWithFont::Dispatch(AMessage);
      return;
    case CM_PARENTSTATECHANGED:
      if (!CanFocus()) DropFocus();
      return;
    default:
      TControlWithFont::Dispatch(AMessage);
  }
}
