/*
 * Connects the presence core's event tables to the wrapper's handler slots. Initialize gives the
 * core three shared tables together with the wrapper's own address; when an event arrives, the
 * table entry turns that address back into the wrapper and Forward calls the matching slot. Slots
 * are read at event time, so handlers may be set or changed after Initialize. The destructor pumps
 * the core once more before dropping it.
 */
#include "services/DiscordWrapper.h"

namespace {

// AData is the EventData set in Initialize, the wrapper's own address, so the wrapper has to stay
// in place for as long as its core exists.
TDiscordWrapper& Wrapper(void* AData) { return *static_cast<TDiscordWrapper*>(AData); }

// Each entry forwards to the wrapper's slot when that slot is set.
template <typename TSlot, typename... TArgs>
void Forward(const TSlot& ASlot, TArgs&&... AArgs) {
  // Calling an empty std::function throws, so events without a handler are dropped here.
  if (ASlot) ASlot(std::forward<TArgs>(AArgs)...);
}

// Built once during static initialisation and shared by all wrappers; only the void* argument
// tells them apart. Initialize passes the table's address, not a copy, which is why it has static
// lifetime.
TPresenceLobbyEventTable LobbyTable = [] {
  TPresenceLobbyEventTable t;
  t.OnLobbyUpdate = [](void* d, std::int64_t l) { Forward(Wrapper(d).LobbyEvents().OnLobbyUpdate, l); };
  t.OnLobbyDelete = [](void* d, std::int64_t l, std::uint32_t r) { Forward(Wrapper(d).LobbyEvents().OnLobbyDelete, l, r); };
  t.OnMemberConnect = [](void* d, std::int64_t l, std::int64_t u) {
    Forward(Wrapper(d).LobbyEvents().OnMemberConnect, l, u);
  };
  t.OnMemberUpdate = [](void* d, std::int64_t l, std::int64_t u) {
    Forward(Wrapper(d).LobbyEvents().OnMemberUpdate, l, u);
  };
  t.OnMemberDisconnect = [](void* d, std::int64_t l, std::int64_t u) {
    Forward(Wrapper(d).LobbyEvents().OnMemberDisconnect, l, u);
  };
  t.OnLobbyMessage = [](void* d, std::int64_t l, std::int64_t u, const std::uint8_t* b, std::uint32_t n) {
    Forward(Wrapper(d).LobbyEvents().OnLobbyMessage, l, u, b, n);
  };
  t.OnSpeaking = [](void* d, std::int64_t l, std::int64_t u, bool s) { Forward(Wrapper(d).LobbyEvents().OnSpeaking, l, u, s); };
  t.OnNetworkMessage = [](void* d, std::int64_t l, std::int64_t u, std::uint8_t c, const std::uint8_t* b,
                          std::uint32_t n) { Forward(Wrapper(d).LobbyEvents().OnNetworkMessage, l, u, c, b, n); };
  return t;
}();

TPresenceActivityEventTable ActivityTable = [] {
  TPresenceActivityEventTable t;
  t.OnActivityJoin = [](void* d, const char* s) { Forward(Wrapper(d).ActivityEvents().OnActivityJoin, s); };
  t.OnActivitySpectate = [](void* d, const char* s) { Forward(Wrapper(d).ActivityEvents().OnActivitySpectate, s); };
  t.OnActivityJoinRequest = [](void* d, const TPresenceUser* u) {
    // The slot takes a reference, and u is dereferenced before Forward looks at the slot, so it
    // has to point to a user even when no handler is set.
    Forward(Wrapper(d).ActivityEvents().OnActivityJoinRequest, *u);
  };
  t.OnActivityInvite = [](void* d, std::int32_t k, const TPresenceUser* u, const TPresenceActivity* a) {
    Forward(Wrapper(d).ActivityEvents().OnActivityInvite, k, *u, *a);
  };
  return t;
}();

TPresenceNetworkEventTable NetworkTable = [] {
  TPresenceNetworkEventTable t;
  t.OnMessage = [](void* d, std::uint64_t p, std::uint8_t c, const std::uint8_t* b, std::uint32_t n) {
    Forward(Wrapper(d).NetworkEvents().OnMessage, p, c, b, n);
  };
  t.OnRouteUpdate = [](void* d, const char* r) { Forward(Wrapper(d).NetworkEvents().OnRouteUpdate, r); };
  return t;
}();

}  // namespace

TDiscordWrapper::TDiscordWrapper(std::int64_t AAppID, TPresenceCreateFunc ACreate)
    : FAppID(AAppID), FCreate(std::move(ACreate)) {}

TDiscordWrapper::~TDiscordWrapper() {
  if (FDiscordCore) {
    RunCallbacks();
    // Dropped here and not left to member destruction: the slots are declared after the core and
    // would be destroyed first, leaving any event raised during the core's own shutdown without
    // valid slots.
    FDiscordCore.reset();
  }
}

TPresenceResult TDiscordWrapper::Initialize() {
  TPresenceCreateParams params;
  params.Flags = PRESENCE_CREATE_NO_REQUIRE_CLIENT;
  params.ClientId = FAppID;
  params.EventData = this;
  params.LobbyEvents = &LobbyTable;
  params.ActivityEvents = &ActivityTable;
  params.NetworkEvents = &NetworkTable;
  const TPresenceResult result = FCreate(PRESENCE_VERSION, params, FDiscordCore);
  // Drops whatever a failed create left behind, so that RunCallbacks goes on treating the wrapper
  // as having no core.
  if (result != PRESENCE_RESULT_OK) FDiscordCore.reset();
  return result;
}

TPresenceResult TDiscordWrapper::RunCallbacks() {
  if (!FDiscordCore || FCallbackProcessing) return PRESENCE_RESULT_OK;
  FCallbackProcessing = true;
  // Clears the flag on every way out, a throwing handler included; left set, it would turn all
  // later calls into no-ops.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FCallbackProcessing};
  return FDiscordCore->RunCallbacks();
}
