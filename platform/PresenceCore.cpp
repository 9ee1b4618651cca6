// The stand-in presence core: every call succeeds; the answers to activity requests are
// delivered by the next RunCallbacks, as a real service would deliver them.
#include "platform/PresenceCore.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/StrUtils.h"

TSDKChar128 TSDKChar128::FromString(std::string_view AText) {
  TSDKChar128 result;
  // One byte of the 128 is held back for the terminator, which needs no write because Data starts
  // zeroed: 200 ASCII bytes give 127 copied and Data[127] still 0.
  const std::string_view text = TruncateUTF8(AText, sizeof(result.Data) - 1);
  std::memcpy(result.Data, text.data(), text.size());
  return result;
}

std::string TSDKChar128::ToString() const {
  // Data is public and may be filled without a zero, so the scan is bounded and then yields 128.
  const std::size_t length = strnlen(Data, sizeof(Data));
  return SanitizeUTF8(std::string_view(Data, length));
}

namespace {

class TStandInPresenceCore final : public IPresenceCore, public IPresenceActivityManager {
public:
  TPresenceResult RunCallbacks() override {
    std::vector<std::pair<void*, TPresenceCallback>> pending;
    // The queue is emptied before the callbacks run, so one that makes another request appends to
    // FPending without disturbing this loop, and its answer waits for the next call.
    pending.swap(FPending);
    for (auto& [data, callback] : pending) callback(data, PRESENCE_RESULT_OK);
    return PRESENCE_RESULT_OK;
  }

  IPresenceActivityManager& ActivityManager() override { return *this; }

  TPresenceResult RegisterCommand(const char*) override { return PRESENCE_RESULT_OK; }

  void UpdateActivity(const TPresenceActivity&, void* AData, TPresenceCallback ACallback) override {
    // Without a callback there is nothing to answer, so RunCallbacks never meets a null one.
    if (ACallback) FPending.emplace_back(AData, ACallback);
  }

  void ClearActivity(void* AData, TPresenceCallback ACallback) override {
    if (ACallback) FPending.emplace_back(AData, ACallback);
  }

private:
  std::vector<std::pair<void*, TPresenceCallback>> FPending;
};

}  // namespace

TPresenceResult PresenceCreate(std::int32_t, const TPresenceCreateParams&, std::unique_ptr<IPresenceCore>& ACore) {
  ACore = std::make_unique<TStandInPresenceCore>();
  return PRESENCE_RESULT_OK;
}
