#include "services/VersionCheck.h"

#include "services/DebugUtils.h"
#include "services/HTTPClient.h"
#include "services/OSUtils.h"
#include "core/StrUtils.h"
#include "core/Threads.h"

bool IsOtherVersionPublished(std::string_view APublished, std::string_view ACurrent) {
  // A version file usually ends with a line break; without the trim every check would
  // announce a new version.
  const std::string published = Trim(APublished);
  return !published.empty() && published != ACurrent;
}

void CheckActualVersion(const std::string& AURL, std::function<void(const std::string& APublished)> ANotify) {
  try {
    const std::string published = THTTPClient::Get(AURL);
    if (IsOtherVersionPublished(published, GetCurrentExeVersionString()))
      TThread::Queue(nullptr, [notify = std::move(ANotify), text = Trim(published)] { notify(text); });
  } catch (const std::exception& e) {
    // The check is a courtesy; its failures are not the player's concern.
    if (auto logger = Logger()) logger->LogMessage("TForm_MainMenu", "CheckActualVersion", e.what());
  }
}
