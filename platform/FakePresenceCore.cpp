/*
 * Replaces the presence library with a core that records calls in the test's TFakePresence and
 * reports success. Creator supplies the creation function, which stores the caller's parameters;
 * FireAllEvents then calls the handlers found in them. The function and the cores refer to the
 * TFakePresence, so it must outlive both.
 */
#include "platform/FakePresenceCore.h"

namespace {

class TFakePresenceCore final : public IPresenceCore, public IPresenceActivityManager {
public:
  explicit TFakePresenceCore(TFakePresence& AOwner) : FOwner(AOwner) { ++FOwner.LiveCores; }
  ~TFakePresenceCore() override {
    --FOwner.LiveCores;
    ++FOwner.DestroyedCores;
  }
  TPresenceResult RunCallbacks() override {
    // Counted before the hook, which therefore sees the current run included.
    ++FOwner.CallbackRuns;
    if (FOwner.OnRunCallbacks) FOwner.OnRunCallbacks();
    return PRESENCE_RESULT_OK;
  }
  IPresenceActivityManager& ActivityManager() override { return *this; }
  TPresenceResult RegisterCommand(const char*) override { return PRESENCE_RESULT_OK; }
  void UpdateActivity(const TPresenceActivity& AActivity, void* AData, TPresenceCallback ACallback) override {
    FOwner.Activities.push_back(AActivity);
    // The callback runs before UpdateActivity returns, with the activity already recorded.
    if (ACallback) ACallback(AData, PRESENCE_RESULT_OK);
  }
  void ClearActivity(void* AData, TPresenceCallback ACallback) override {
    if (ACallback) ACallback(AData, PRESENCE_RESULT_OK);
  }

private:
  TFakePresence& FOwner;
};

}  // namespace

TPresenceCreateFunc TFakePresence::Creator() {
  return [this](std::int32_t AVersion, const TPresenceCreateParams& AParams, std::unique_ptr<IPresenceCore>& ACore) {
    ++CreateCalls;
    Version = AVersion;
    Params = AParams;
    // CoreOnFailure hands out a core together with an error result, so a caller's cleanup of it
    // shows in DestroyedCores.
    if (CreateResult == PRESENCE_RESULT_OK || CoreOnFailure) ACore = std::make_unique<TFakePresenceCore>(*this);
    return CreateResult;
  };
}

void TFakePresence::FireAllEvents() const {
  static const std::uint8_t bytes[] = {1, 2, 3};
  // These two live only during this call, so handlers must copy what they keep.
  const TPresenceUser user;
  const TPresenceActivity activity;
  void* data = Params.EventData;
  // A null table is skipped, but the handlers inside a given table are called unchecked and must
  // all be set.
  if (auto* t = Params.LobbyEvents) {
    t->OnLobbyUpdate(data, 1);
    t->OnLobbyDelete(data, 1, 0);
    t->OnMemberConnect(data, 1, 2);
    t->OnMemberUpdate(data, 1, 2);
    t->OnMemberDisconnect(data, 1, 2);
    t->OnLobbyMessage(data, 1, 2, bytes, 3);
    t->OnSpeaking(data, 1, 2, true);
    t->OnNetworkMessage(data, 1, 2, 0, bytes, 3);
  }
  if (auto* t = Params.ActivityEvents) {
    t->OnActivityJoin(data, "secret");
    t->OnActivitySpectate(data, "secret");
    t->OnActivityJoinRequest(data, &user);
    t->OnActivityInvite(data, 1, &user, &activity);
  }
  if (auto* t = Params.NetworkEvents) {
    t->OnMessage(data, 7, 0, bytes, 3);
    t->OnRouteUpdate(data, "route");
  }
}
