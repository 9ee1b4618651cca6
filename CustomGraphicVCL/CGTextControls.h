#pragma once
// The bases of text controls: a font component (inherited from the container while
// ParentFont) and the text colour; then focus through the scene's key control and key events.

#include <cstdint>
#include <memory>

#include "CustomGraphicVCL/CGControls.h"

class TCGFontGenerator;
class TTextObjectBase;

// The state of a pressable area: normal, (unused), pressed, hover.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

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
