/*
 * Resolves system colours to plain values through a fixed table and implements the font's setters.
 * A setter that receives the value already held returns silently; otherwise it stores first and
 * then calls OnChange, so a handler reads the new value.
 */
#include "CustomGraphicVCL/Graphics.h"

namespace {

// The desktop's standard colour scheme by system colour index (0x00BBGGRR).
constexpr TColor SystemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0,
};

}  // namespace

TColor ColorToRGB(TColor AColor) {
  // Only a top byte of 0xFF marks a system colour, so clNone and clDefault come back unchanged.
  // clBtnFace, 0xFF00000F, gives index 15 and 0xF0F0F0.
  if ((static_cast<std::uint32_t>(AColor) & 0xFF000000u) != static_cast<std::uint32_t>(clSystemColor)) return AColor;
  const std::uint32_t index = static_cast<std::uint32_t>(AColor) & 0xFFu;
  return index < std::size(SystemColors) ? SystemColors[index] : clBlack;
}

void TFont::SetName(const std::string& AValue) {
  if (FName == AValue) return;
  FName = AValue;
  Changed();
}

void TFont::SetHeight(std::int32_t AValue) {
  if (FHeight == AValue) return;
  FHeight = AValue;
  Changed();
}

void TFont::SetStyle(TFontStyles AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

void TFont::SetColor(TColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  Changed();
}

// Reports even when nothing differs, unlike the setters.
void TFont::Assign(const TFont& ASource) {
  FName = ASource.FName;
  FHeight = ASource.FHeight;
  FStyle = ASource.FStyle;
  FColor = ASource.FColor;
  Changed();
}
