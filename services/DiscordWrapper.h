#pragma once
// The rich-presence wrapper: creates the presence core without requiring a running client,
// pumps its callbacks and destroys it. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/PresenceCore.h"

// Handler slots for the service's lobby events.
struct TDiscordLobbyEvents {
  std::function<void(std::int64_t ALobby)> OnLobbyUpdate;
  std::function<void(std::int64_t ALobby, std::uint32_t AReason)> OnLobbyDelete;
  std::function<void(std::int64_t ALobby, std::int64_t AUser)> OnMemberConnect;
  std::function<void(std::int64_t ALobby, std::int64_t AUser)> OnMemberUpdate;
  std::function<void(std::int64_t ALobby, std::int64_t AUser)> OnMemberDisconnect;
  std::function<void(std::int64_t ALobby, std::int64_t AUser, const std::uint8_t* ABytes, std::uint32_t ALength)>
      OnLobbyMessage;
  std::function<void(std::int64_t ALobby, std::int64_t AUser, bool ASpeaking)> OnSpeaking;
  std::function<void(std::int64_t ALobby, std::int64_t AUser, std::uint8_t AChannel, const std::uint8_t* ABytes,
                     std::uint32_t ALength)>
      OnNetworkMessage;
};

// Handler slots for the service's activity events.
struct TDiscordActivityEvents {
  std::function<void(const char* ASecret)> OnActivityJoin;
  std::function<void(const char* ASecret)> OnActivitySpectate;
  std::function<void(const TPresenceUser& AUser)> OnActivityJoinRequest;
  std::function<void(std::int32_t AType, const TPresenceUser& AUser, const TPresenceActivity& AActivity)>
      OnActivityInvite;
};

// Handler slots for the service's network events.
struct TDiscordNetworkEvents {
  std::function<void(std::uint64_t APeer, std::uint8_t AChannel, const std::uint8_t* ABytes, std::uint32_t ALength)>
      OnMessage;
  std::function<void(const char* ARoute)> OnRouteUpdate;
};

class TDiscordWrapper {
public:
  // Stores the identifier; creates nothing in the service. ACreate replaces the service (tests).
  explicit TDiscordWrapper(std::int64_t AAppID, TPresenceCreateFunc ACreate = PresenceCreate);
  // Runs the callbacks once more and destroys the core, when there is one.
  ~TDiscordWrapper();
  TDiscordWrapper(const TDiscordWrapper&) = delete;
  TDiscordWrapper& operator=(const TDiscordWrapper&) = delete;

  // Creates the core (0 on success); on failure no core is kept. Called again until it succeeds.
  TPresenceResult Initialize();
  // 0 without doing anything when there is no core or a run is in progress (re-entrant call).
  TPresenceResult RunCallbacks();

  std::int64_t AppID() const { return FAppID; }
  IPresenceCore* DiscordCore() const { return FDiscordCore.get(); }
  TDiscordLobbyEvents& LobbyEvents() { return FRealLobbyEvents; }
  TDiscordLobbyEvents& GetLobbyEvents() { return FRealLobbyEvents; }
  TDiscordActivityEvents& ActivityEvents() { return FRealActivityEvents; }
  TDiscordNetworkEvents& NetworkEvents() { return FRealNetworkEvents; }

private:
  std::int64_t FAppID;
  std::unique_ptr<IPresenceCore> FDiscordCore;
  TDiscordLobbyEvents FRealLobbyEvents;
  TDiscordActivityEvents FRealActivityEvents;
  TDiscordNetworkEvents FRealNetworkEvents;
  bool FCallbackProcessing = false;
  TPresenceCreateFunc FCreate;
};
