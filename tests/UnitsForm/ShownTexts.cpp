/*
 * Paints one frame of the main scene and recovers its texts from what that leaves in the shared
 * test log. The log is cleared before the painting and again after the reading, so a caller loses
 * whatever it held. Hints come from a walk down the control tree instead, which stops at a hidden
 * control. Either list of strings can then be filtered for text that is not English.
 */
#include "tests/UnitsForm/ShownTexts.h"

#include <utility>

#include "CustomGraphicVCL/CGControls.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

std::vector<std::string> DrawFrame() {
  std::vector<std::string> texts;
  for (TFrameText& text : DrawFrameWithPlaces()) texts.push_back(std::move(text.Text));
  return texts;
}

std::vector<TFrameText> DrawFrameWithPlaces() {
  TestLog().Clear();
  fMain->cgsMainScene->Paint();
  // "text 'TEXT' X,Y" or "text 'TEXT' X,Y in L,T WxH"
  std::vector<TFrameText> texts;
  for (const std::string& entry : TestLog().Starting("text '")) {
    // The last "' " ends the text, so one inside it does no harm: "text 'Next' 10,20" gives end
    // 10, the text "Next" and the place "10,20".
    const std::size_t end = entry.rfind("' ");
    if (end == std::string::npos || end < 6) continue;
    const std::string place = entry.substr(end + 2);
    const std::size_t comma = place.find(',');
    texts.push_back({entry.substr(6, end - 6), {std::stoi(place), std::stoi(place.substr(comma + 1))}});
  }
  TestLog().Clear();
  return texts;
}

std::vector<std::string> ShownHints(const TControl& AControl) {
  std::vector<std::string> hints;
  // Visible down from AControl: the scene itself is shown only once the message loop runs.
  if (!AControl.Visible()) return hints;
  if (!AControl.Hint().empty()) hints.push_back(AControl.Hint());
  if (const auto* container = dynamic_cast<const TWinControl*>(&AControl))
    for (int i = 0; i < container->ControlCount(); ++i)
      for (std::string& hint : ShownHints(*container->Controls(i))) hints.push_back(std::move(hint));
  return hints;
}

std::vector<std::string> NotEnglish(const std::vector<std::string>& ATexts) {
  std::vector<std::string> failing;
  for (const std::string& text : ATexts)
    if (HasCyrillic(text) || HasMissingKey(text)) failing.push_back(text);
  return failing;
}
