#pragma once
// The bases of text controls: a font component (inherited from the container while
// ParentFont) and the text colour; then focus through the scene's key control and key events.

#include <cstdint>
#include <memory>
#include <string>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/Graphics.h"

class TCGFontGenerator;
class TTextObjectBase;

// The state of a pressable area: normal, (unused), pressed, hover.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// The text colour a control starts with. Every screen of the game is dark, so a text a design
// gives no colour of its own is white; the class library's window-text colour (black) left the
// edits, spin edits and lists of such designs unreadable.
constexpr TColor kDefaultTextColor = clWhite;

// A leaf control with a font component; subscribed to it while it holds it.
class TControlWithFont : public TCGControl {
public:
  explicit TControlWithFont(TComponent* AOwner);
  ~TControlWithFont() override;

  TCGFontGenerator* Font() const { return FFontGenerator; }
  // Moves the subscription and tells the control itself (CM_FONTGENERATORCHANGED 0, 0).
  void SetFontGenerator(TCGFontGenerator* Value);
  bool ParentFont() const { return FParentFont; }
  // True takes the container's font back.
  void SetParentFont(bool Value);

  void Dispatch(TMessage& AMessage) override;

protected:
  // Disposes of a text object through the scene (or at once without one).
  void FreeText(std::unique_ptr<TTextObjectBase>& AText);
  // A text object of the control's font with its colour and size and these settings.
  std::unique_ptr<TTextObjectBase> NewTextObject(const std::string& AText, TTextLayout ALayout, TAlignment AAlignment,
                                                 bool AWordWrap) const;
  // After CM_FONTGENERATORCHANGED: a changed font rebuilds AText; new glyphs or another font
  // dispose of it (a new one is made at the next draw).
  void FontChangedText(std::unique_ptr<TTextObjectBase>& AText, bool AFontChanged);
  // A text object whose font went away releases its rendering objects and goes.
  static void DropInvalidText(std::unique_ptr<TTextObjectBase>& AText, TCGContextBase* Context);
  // The container's font component, or the scene's when the parent is not a container.
  TCGFontGenerator* ParentFontGenerator() const;

private:
  TCGFontGenerator* FFontGenerator = nullptr;
  bool FParentFont = true;
};

// A focusable text control: the scene's key control after a click or SetFocus.
class TControlWithInput : public TControlWithFont {
public:
  using TControlWithFont::TControlWithFont;

  // Has a scene and every container above it up to the scene is visible and enabled.
  bool CanFocus() const;
  bool IsFocused() const;
  void SetFocus();

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyUp(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Stops being the scene's key control, when it is.
  void DropFocus();
};
