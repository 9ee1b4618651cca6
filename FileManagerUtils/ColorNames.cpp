#include "FileManagerUtils/ColorNames.h"

#include <array>

#include "core/StrUtils.h"

namespace {

struct TColorName {
  std::string_view Name;
  std::uint32_t Value;
};

constexpr std::uint32_t kSystemColor = 0xFF000000u;

// The colour constants: the sixteen basic colours, four more, and the system colours by their
// index in the system's colour table.
constexpr std::array<TColorName, 52> kColorNames = {{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", kSystemColor | 10},
    {"clActiveCaption", kSystemColor | 2},
    {"clAppWorkSpace", kSystemColor | 12},
    {"clBackground", kSystemColor | 1},
    {"clBtnFace", kSystemColor | 15},
    {"clBtnHighlight", kSystemColor | 20},
    {"clBtnShadow", kSystemColor | 16},
    {"clBtnText", kSystemColor | 18},
    {"clCaptionText", kSystemColor | 9},
    {"clDefault", 0x20000000},
    {"clGradientActiveCaption", kSystemColor | 27},
    {"clGradientInactiveCaption", kSystemColor | 28},
    {"clGrayText", kSystemColor | 17},
    {"clHighlight", kSystemColor | 13},
    {"clHighlightText", kSystemColor | 14},
    {"clHotLight", kSystemColor | 26},
    {"clInactiveBorder", kSystemColor | 11},
    {"clInactiveCaption", kSystemColor | 3},
    {"clInactiveCaptionText", kSystemColor | 19},
    {"clInfoBk", kSystemColor | 24},
    {"clInfoText", kSystemColor | 23},
    {"clMenu", kSystemColor | 4},
    {"clMenuBar", kSystemColor | 30},
    {"clMenuHighlight", kSystemColor | 29},
    {"clMenuText", kSystemColor | 7},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", kSystemColor | 0},
    {"cl3DDkShadow", kSystemColor | 21},
    {"cl3DLight", kSystemColor | 22},
    {"clWindow", kSystemColor | 5},
    {"clWindowFrame", kSystemColor | 6},
    {"clWindowText", kSystemColor | 8},
}};

}  // namespace

bool IdentToColor(std::string_view AName, std::int32_t& AColor) {
  for (const TColorName& entry : kColorNames) {
    if (!SameText(entry.Name, AName)) continue;
    AColor = static_cast<std::int32_t>(entry.Value);
    return true;
  }
  return false;
}

std::int32_t StringToColor(std::string_view S) {
  std::int32_t color;
  if (IdentToColor(S, color)) return color;
  return StrToInt(S);
}
