#pragma once
// The rich-presence service's core: creation with event tables, the callback pump and the
// activity manager. No presence service exists on this system; the stand-in core accepts every
// call and reports success, so the program's presence code runs unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Result codes of the presence service; 0 is success.
using TPresenceResult = std::int32_t;
constexpr TPresenceResult PRESENCE_RESULT_OK = 0;

constexpr std::int32_t PRESENCE_VERSION = 3;
// Creation succeeds without a running presence client.
constexpr std::uint64_t PRESENCE_CREATE_NO_REQUIRE_CLIENT = 1;

// A fixed field of 128 bytes holding a zero-terminated UTF-8 text.
struct TSDKChar128 {
  char Data[128] = {};

  // At most 127 bytes of AText, cut where no character is split, then a zero byte.
  static TSDKChar128 FromString(std::string_view AText);
  // The bytes up to the first zero (or all 128), invalid sequences replaced.
  std::string ToString() const;
};

// A user as the events carry it.
struct TPresenceUser {
  std::int64_t Id = 0;
  TSDKChar128 Username;
};

// What the player is doing, as published.
struct TPresenceActivity {
  std::int64_t ApplicationId = 0;
  TSDKChar128 Name;
  TSDKChar128 State;
  TSDKChar128 Details;
  std::int64_t StartTime = 0;  // Unix time, 0 for none
  TSDKChar128 LargeImage;
  TSDKChar128 LargeText;
  TSDKChar128 SmallImage;
  TSDKChar128 SmallText;
  std::int32_t PartySize = 0;
  std::int32_t PartyMax = 0;
};

// Event entry points; AData is the event data given at creation.
struct TPresenceLobbyEventTable {
  void (*OnLobbyUpdate)(void* AData, std::int64_t ALobby) = nullptr;
  void (*OnLobbyDelete)(void* AData, std::int64_t ALobby, std::uint32_t AReason) = nullptr;
  void (*OnMemberConnect)(void* AData, std::int64_t ALobby, std::int64_t AUser) = nullptr;
  void (*OnMemberUpdate)(void* AData, std::int64_t ALobby, std::int64_t AUser) = nullptr;
  void (*OnMemberDisconnect)(void* AData, std::int64_t ALobby, std::int64_t AUser) = nullptr;
  void (*OnLobbyMessage)(void* AData, std::int64_t ALobby, std::int64_t AUser, const std::uint8_t* ABytes,
                         std::uint32_t ALength) = nullptr;
  void (*OnSpeaking)(void* AData, std::int64_t ALobby, std::int64_t AUser, bool ASpeaking) = nullptr;
  void (*OnNetworkMessage)(void* AData, std::int64_t ALobby, std::int64_t AUser, std::uint8_t AChannel,
                           const std::uint8_t* ABytes, std::uint32_t ALength) = nullptr;
};

struct TPresenceActivityEventTable {
  void (*OnActivityJoin)(void* AData, const char* ASecret) = nullptr;
  void (*OnActivitySpectate)(void* AData, const char* ASecret) = nullptr;
  void (*OnActivityJoinRequest)(void* AData, const TPresenceUser* AUser) = nullptr;
  void (*OnActivityInvite)(void* AData, std::int32_t AType, const TPresenceUser* AUser,
                           const TPresenceActivity* AActivity) = nullptr;
};

struct TPresenceNetworkEventTable {
  void (*OnMessage)(void* AData, std::uint64_t APeer, std::uint8_t AChannel, const std::uint8_t* ABytes,
                    std::uint32_t ALength) = nullptr;
  void (*OnRouteUpdate)(void* AData, const char* ARoute) = nullptr;
};

struct TPresenceCreateParams {
  std::int64_t ClientId = 0;
  std::uint64_t Flags = 0;
  void* EventData = nullptr;
  TPresenceLobbyEventTable* LobbyEvents = nullptr;
  TPresenceActivityEventTable* ActivityEvents = nullptr;
  TPresenceNetworkEventTable* NetworkEvents = nullptr;
};

// Called once the service has answered a request.
using TPresenceCallback = void (*)(void* AData, TPresenceResult AResult);

class IPresenceActivityManager {
public:
  virtual ~IPresenceActivityManager() = default;
  // The command that launches the program from the presence client.
  virtual TPresenceResult RegisterCommand(const char* ACommand) = 0;
  // ACallback runs from a later RunCallbacks of the core.
  virtual void UpdateActivity(const TPresenceActivity& AActivity, void* AData, TPresenceCallback ACallback) = 0;
  virtual void ClearActivity(void* AData, TPresenceCallback ACallback) = 0;
};

// The core; destroying it ends the connection.
class IPresenceCore {
public:
  virtual ~IPresenceCore() = default;
  // Runs the pending callbacks and events on the calling thread.
  virtual TPresenceResult RunCallbacks() = 0;
  virtual IPresenceActivityManager& ActivityManager() = 0;
};

// Creates a core at interface version AVersion. ACore may be set even when the result is not 0.
using TPresenceCreateFunc =
    std::function<TPresenceResult(std::int32_t AVersion, const TPresenceCreateParams& AParams,
                                  std::unique_ptr<IPresenceCore>& ACore)>;

// The stand-in core of this system.
TPresenceResult PresenceCreate(std::int32_t AVersion, const TPresenceCreateParams& AParams,
                               std::unique_ptr<IPresenceCore>& ACore);
