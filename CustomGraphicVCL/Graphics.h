#pragma once
// Colours and font descriptions of the class library.

#include <cstdint>
#include <functional>
#include <string>

#include "core/Types.h"

// A colour value 0x00BBGGRR, or a system colour: 0xFF000000 plus the system colour index.
using TColor = std::int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of AColor; a system colour becomes its current value (the desktop's
// standard scheme).
TColor ColorToRGB(TColor AColor);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// A font description: face name, size and style. Height is in pixels (negative: the
// character height without internal leading); Size in points at PixelsPerInch.
class TFont {
public:
  static constexpr std::int32_t PixelsPerInch = 96;

  TFont() = default;
  // A copy is a description of its own: the source's OnChange stays behind.
  TFont(const TFont& ASource) : FName(ASource.FName), FHeight(ASource.FHeight), FStyle(ASource.FStyle), FColor(ASource.FColor) {}
  TFont& operator=(const TFont& ASource) {
    if (this != &ASource) Assign(ASource);
    return *this;
  }

  // Called after every change.
  std::function<void()> OnChange;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& AValue);
  std::int32_t Height() const { return FHeight; }
  void SetHeight(std::int32_t AValue);
  std::int32_t Size() const { return -MulDiv(FHeight, 72, PixelsPerInch); }
  void SetSize(std::int32_t AValue) { SetHeight(-MulDiv(AValue, PixelsPerInch, 72)); }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles AValue);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  // Copies the description (not OnChange), then reports one change.
  void Assign(const TFont& ASource);
  bool SameAs(const TFont& AOther) const {
    return FName == AOther.FName && FHeight == AOther.FHeight && FStyle == AOther.FStyle && FColor == AOther.FColor;
  }

private:
  void Changed() {
    if (OnChange) OnChange();
  }

  std::string FName = "Tahoma";
  std::int32_t FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
};
