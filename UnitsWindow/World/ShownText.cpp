/*
 * Remembers reported texts in a locked set and opens the error box for a new text after the lock
 * is released, so an open box does not hold up another thread's report.
 */
#include "UnitsWindow/World/ShownText.h"

#include <mutex>
#include <set>

#include "FileManagerUtils/EngineSettings.h"
#include "services/Global.h"

namespace ShownText {

std::mutex gLock;
std::set<std::string, std::less<>> gReported;

}  // namespace ShownText

void ReportShownTextOnce(std::string_view AFormat, const std::string& AReport) {
  {
    std::lock_guard lock(ShownText::gLock);
    if (!ShownText::gReported.emplace(AFormat).second) return;
  }
  TGlobal::ShowErrorMessage(AReport);
}

std::string ShownTextReport(std::string_view AOwner, std::string_view AKey) {
  return FormatDataText(GetTextFromFile("[Other].Exception_63"), AOwner, AKey);
}
