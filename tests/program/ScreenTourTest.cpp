// What a player reads on every screen, checked on the tour of the whole program (ScreenTour.h)
// in both bundled locales, at the layout's size and scaled to 80 %:
// - every text stands out from what lies behind it: the contrast of its colour against the
//   median of the pixels under it in the frame drawn without texts is at least 3:1 (the WCAG
//   ratio for large text and for the parts of an interface); the captions of disabled controls
//   are left out, as that ratio leaves out inactive parts;
// - every text fits its box: its laid-out lines (with the fonts' full line height, descenders
//   included, and wrapped where its control wraps) lie inside the part of its control it is
//   drawn in, cut by the clip of its control and by its screen (less the pixel the backend adds
//   to a text's measure each way); an axis along which the control
//   scrolls (a label with scroll bars or automatic scrolling, the width of an edit, a list or
//   grid with a scroll bar) and a control partly scrolled out of a scroll box are left out.
// - in English, no text drawn holds a Russian letter or a language key the files lack;
// - no text says one line twice (a building's hover that named the building again as its bonus).
// The same checks hold for what each item of a screen shows while the mouse rests on it (its
// hint, a description, a zone's hint on the map, a tooltip), and the tour must have seen one
// such text of every kind a player reads on hover; each such text, and the panel it stands in,
// lies inside the window.
// A frame of each stop is written into the build folder, under tour/<locale>-<size>/, with a
// sample of the hovers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <set>
#include <sstream>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "core/StrUtils.h"
#include "UnitsWindow/wMain.h"
#include "core/Sanitizers.h"
#include "tests/program/ScreenTour.h"
#include "tests/support/TestSupport.h"

namespace screentourtest {

// The layout and the colours are checked in the release build; under AddressSanitizer one
// configuration runs (what opening every screen and pointing at one item of each kind does to
// memory); under ThreadSanitizer none (the other pilot tests run the program's threads there).
constexpr bool kAddressSanitized = TV_ADDRESS_SANITIZER;
constexpr bool kThreadSanitized = TV_THREAD_SANITIZER;

constexpr double kLeastContrast = 3.0;

// The relative luminance of an sRGB colour (WCAG 2).
double Luminance(std::array<std::uint8_t, 3> ARGB) {
  double result = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int c = 0; c < 3; ++c) {
    const double v = ARGB[c] / 255.0;
    result += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return result;
}

double Contrast(std::array<std::uint8_t, 3> A, std::array<std::uint8_t, 3> B) {
  const double a = Luminance(A), b = Luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::array<std::uint8_t, 3> RGBOf(TColor AColour) {
  return {static_cast<std::uint8_t>(AColour & 0xFF), static_cast<std::uint8_t>((AColour >> 8) & 0xFF),
          static_cast<std::uint8_t>((AColour >> 16) & 0xFF)};
}

// The median of each channel of APicture inside ARect.
std::array<std::uint8_t, 3> Median(const TPicture& APicture, const TRect& ARect) {
  std::array<std::vector<std::uint8_t>, 3> channels;
  for (int y = ARect.Top; y < ARect.Bottom; ++y)
    for (int x = ARect.Left; x < ARect.Right; ++x)
      for (int c = 0; c < 3; ++c) channels[c].push_back(APicture.Row(y)[3 * x + c]);
  std::array<std::uint8_t, 3> median{};
  for (int c = 0; c < 3; ++c) {
    auto middle = channels[c].begin() + static_cast<std::ptrdiff_t>(channels[c].size() / 2);
    std::nth_element(channels[c].begin(), middle, channels[c].end());
    median[c] = *middle;
  }
  return median;
}

std::string Hex(std::array<std::uint8_t, 3> ARGB) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", ARGB[0], ARGB[1], ARGB[2]);
  return text;
}

std::string Describe(const TRect& R) {
  std::ostringstream out;
  out << "(" << R.Left << "," << R.Top << ")-(" << R.Right << "," << R.Bottom << ")";
  return out.str();
}

bool Blank(const std::string& AText) { return Trim(AText).empty(); }

std::string Quoted(const std::string& AText) {
  std::string text = AText.size() > 60 ? AText.substr(0, 60) + "..." : AText;
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return "\"" + text + "\"";
}

// The legibility check: one finding per control, its first text that does not stand out.
void CheckLegible(const TTourStop& AStop, std::vector<std::string>& AFindings) {
  std::set<const TCGControl*> found;
  const TRect picture(0, 0, AStop.Bare.Width(), AStop.Bare.Height());
  for (const TTourText& text : AStop.Texts) {
    if (Blank(text.Text) || found.contains(text.Control) || !text.Control->Enabled()) continue;
    const TRect shown = Common(Common(text.Area, text.Clip), picture);
    if (shown.Width() <= 0 || shown.Height() <= 0) continue;
    const auto behind = Median(AStop.Bare, shown);
    const double contrast = Contrast(RGBOf(text.Colour), behind);
    if (contrast >= kLeastContrast) continue;
    found.insert(text.Control);
    std::ostringstream out;
    out.precision(2);
    out << AStop.Name() << ": " << ControlPath(text.Control, AStop.Frame) << " " << Quoted(text.Text) << " in "
        << Hex(RGBOf(text.Colour)) << " over " << Hex(behind) << ", contrast " << std::fixed << contrast;
    AFindings.push_back(out.str());
  }
}

// Along which axes AControl shows more than its box by scrolling.
struct TScrolling {
  bool Horizontal = false;
  bool Vertical = false;
};

TScrolling ScrollingOf(const TCGControl& AControl) {
  if (const auto* label = dynamic_cast<const TCGLabel*>(&AControl)) {
    if (label->AutoScroll()) return {true, true};
    return {label->HorizontalScrollBar() != nullptr, label->VerticalScrollBar() != nullptr};
  }
  if (dynamic_cast<const TCGEdit*>(&AControl)) return {true, false};
  if (const auto* scrolled = dynamic_cast<const TScrolledWithFont*>(&AControl))
    return {scrolled->HorizontalScrollBar() != nullptr, scrolled->VerticalScrollBar() != nullptr};
  return {};
}

// AControl lies partly outside the view of a scroll box above it: the player scrolls to it.
bool PartlyScrolledAway(const TCGControl& AControl, const TControl* AFrame) {
  const TRect bounds = AControl.GetClientRectWithOffset();
  for (const TControl* c = AControl.Parent(); c && c != AFrame; c = c->Parent())
    if (const auto* box = dynamic_cast<const TCGScrollBox*>(c)) {
      if (Common(bounds, ShownArea(*box)) != bounds) return true;
    }
  return false;
}

// The fit check: one finding per control, its first text that leaves its box.
void CheckFits(const TTourStop& AStop, std::vector<std::string>& AFindings) {
  std::set<const TCGControl*> found;
  const auto* frame = dynamic_cast<const TCGWinControl*>(AStop.Frame);
  const TRect screen = frame ? frame->GetClientRectWithOffset() : TRect(0, 0, AStop.Shot.Width(), AStop.Shot.Height());
  for (const TTourText& text : AStop.Texts) {
    if (Blank(text.Text) || found.contains(text.Control)) continue;
    const TCGControl& control = *text.Control;
    if (PartlyScrolledAway(control, AStop.Frame)) continue;
    TRect box = control.GetClientRectWithOffset();
    control.AdjustClientRect(box);
    box = Common(Common(box, text.Clip), screen);
    const TScrolling scrolling = ScrollingOf(control);
    // The OpenGL backend measures a text one pixel wider and taller than its advances and lines.
    const TRect area(text.Area.Left, text.Area.Top, text.Area.Right - 1, text.Area.Bottom - 1);
    const bool wide = !scrolling.Horizontal && (area.Left < box.Left || area.Right > box.Right);
    const bool tall = !scrolling.Vertical && (area.Top < box.Top || area.Bottom > box.Bottom);
    if (!wide && !tall) continue;
    found.insert(text.Control);
    AFindings.push_back(AStop.Name() + ": " + ControlPath(text.Control, AStop.Frame) + " " + Quoted(text.Text) +
                        " lies at " + Describe(area) + ", its box " + Describe(box) + (wide ? " (too wide)" : "") +
                        (tall ? " (too tall)" : ""));
  }
}

// The window check of what pointing at an item showed: each new text's control and the box it
// stands in (the hint's panel) lie inside the window, whose size the scene has.
void CheckInsideWindow(const TTourStop& AStop, std::vector<std::string>& AFindings) {
  if (AStop.Hovered.empty()) return;
  const TRect window(0, 0, fMain->cgsMainScene->ClientWidth(), fMain->cgsMainScene->ClientHeight());
  std::set<const TControl*> found;
  for (const TTourText& text : AStop.Texts) {
    if (Blank(text.Text) || PartlyScrolledAway(*text.Control, AStop.Frame)) continue;
    const auto* box = dynamic_cast<const TCGWinControl*>(text.Control->Parent());
    for (const TControl* control : {static_cast<const TControl*>(text.Control), static_cast<const TControl*>(box)}) {
      if (!control || control == AStop.Frame || found.contains(control)) continue;
      const TRect bounds = control == box ? box->GetClientRectWithOffset() : text.Control->GetClientRectWithOffset();
      if (Common(bounds, window) == bounds) continue;
      found.insert(control);
      AFindings.push_back(AStop.Name() + ": " + ControlPath(control, AStop.Frame) + " at " + Describe(bounds) +
                          " leaves the window " + Describe(window));
    }
  }
}

// The language check of the English locale: one finding per text not in English.
void CheckEnglish(const TTourStop& AStop, std::vector<std::string>& AFindings) {
  for (const TTourText& text : AStop.Texts)
    if (HasCyrillic(text.Text) || HasMissingKey(text.Text))
      AFindings.push_back(AStop.Name() + ": " + ControlPath(text.Control, AStop.Frame) + " " + Quoted(text.Text));
}

// The repetition check: one finding per text with a line it says twice.
void CheckRepeats(const TTourStop& AStop, std::vector<std::string>& AFindings) {
  for (const TTourText& text : AStop.Texts) {
    std::set<std::string> lines;
    std::string line;
    std::istringstream in(StringReplace(text.Text, "\r", "\n"));
    while (std::getline(in, line)) {
      line = Trim(line);
      if (line.empty() || lines.insert(FoldCase(line)).second) continue;
      AFindings.push_back(AStop.Name() + ": " + ControlPath(text.Control, AStop.Frame) + " " + Quoted(text.Text) +
                          " says \"" + line + "\" twice");
      break;
    }
  }
}

struct TTourConfig {
  const char* Locale;
  bool Scaled;
};

// How the configuration reads in the test's listing.
void PrintTo(const TTourConfig& AConfig, std::ostream* AOut) {
  *AOut << AConfig.Locale << (AConfig.Scaled ? ", scaled" : ", full size");
}

class ScreenTourTest : public TScreenTourFixture, public testing::WithParamInterface<TTourConfig> {
protected:
  ScreenTourTest() : TScreenTourFixture(GetParam().Scaled) {}
};

// What the tour must have pointed at and seen a text of: one item of each kind whose text a
// player reads on hover (the screen, and a part of the item's path in it).
struct THoverKind {
  const char* Screen;
  const char* Item;
};
constexpr THoverKind kHoverKinds[] = {
    {"Form_Buildings", "Build"},           // a building's description and costs
    {"Form_Buildings", "Destroy"},         // the demolition's price
    {"Form_Sklad", "Goods_"},              // a good of the stock
    {"Form_Market", "spTraderList.Goods_"},  // a trader's good
    {"Form_Market", "sbPlayerList.Goods_"},  // a good of the player's
    {"Form_Tech", "Tech"},                 // an upgrade
    {"Form_FractionRules", "Logo_Rule"},   // a doctrine
    {"Form_MoreInfo", "MiniLogo_Unit"},    // the units of a rank
    {"Form_SelectTrader", "Face_"},        // a trader
    {"Form_Advisor", "L_Text1"},           // how advisors are chosen
    {"Form_Ideology", "L_Text1"},          // how ideologies are chosen
    {"Form_Scenarios", "Icon_Achievement_"},      // an achievement of a scenario
    {"Form_AboutScenario", "Icon_Achievement_"},  // an achievement of the game's scenario
    {"Form_World", "zone-"},               // a zone's hint on the map
    {"Form_World", "MBTN_"},               // a toolbar button's tooltip
    {"Form_World", "Icon_Res_"},           // a resource's tooltip
};

TEST_P(ScreenTourTest, EveryTextStandsOutAndFitsItsBox) {
  const TTourConfig config = GetParam();
  if (kThreadSanitized) GTEST_SKIP() << "the tour's pixels are not checked under ThreadSanitizer";
  if (kAddressSanitized && (std::string(config.Locale) != "enUS" || config.Scaled))
    GTEST_SKIP() << "one configuration of the tour runs under AddressSanitizer";
  const bool english = std::string(config.Locale) == "enUS";
  std::vector<std::string> illegible, cut, outside, foreign, repeated, visited, hovered;
  const std::string shots = std::string(TV_BUILD_DIR "/tour/") + config.Locale + (config.Scaled ? "-scaled" : "-full");
  TPilot pilot(std::chrono::seconds(120));
  const int code = Tour(pilot, config.Locale, shots,
                        {[&](const TTourStop& AStop) {
                           (AStop.Hovered.empty() ? visited : hovered).push_back(AStop.Screen + " " + AStop.Hovered);
                         },
                         [&](const TTourStop& AStop) { CheckLegible(AStop, illegible); },
                         [&](const TTourStop& AStop) { CheckFits(AStop, cut); },
                         [&](const TTourStop& AStop) { CheckInsideWindow(AStop, outside); },
                         [&](const TTourStop& AStop) {
                           if (english) CheckEnglish(AStop, foreign);
                         },
                         [&](const TTourStop& AStop) { CheckRepeats(AStop, repeated); }},
                        kAddressSanitized);
  EXPECT_EQ(code, kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_EQ(visited.size(), TourStops().size());
  for (const THoverKind& kind : kHoverKinds)
    EXPECT_TRUE(std::any_of(hovered.begin(), hovered.end(), [&](const std::string& AHovered) {
      return AHovered.starts_with(std::string(kind.Screen) + " ") && AHovered.find(kind.Item) != std::string::npos;
    })) << "no text shown on pointing at " << kind.Item << " of " << kind.Screen;
  for (const std::string& finding : illegible) ADD_FAILURE() << "does not stand out: " << finding;
  for (const std::string& finding : cut) ADD_FAILURE() << "does not fit: " << finding;
  for (const std::string& finding : outside) ADD_FAILURE() << "not inside the window: " << finding;
  for (const std::string& finding : foreign) ADD_FAILURE() << "not in English: " << finding;
  for (const std::string& finding : repeated) ADD_FAILURE() << "says a line twice: " << finding;
}

INSTANTIATE_TEST_SUITE_P(Locales, ScreenTourTest,
                         testing::Values(TTourConfig{"enUS", false}, TTourConfig{"enUS", true},
                                         TTourConfig{"ruRU", false}, TTourConfig{"ruRU", true}),
                         [](const testing::TestParamInfo<TTourConfig>& AInfo) {
                           return std::string(AInfo.param.Locale) + (AInfo.param.Scaled ? "_scaled" : "_full");
                         });

}  // namespace screentourtest
