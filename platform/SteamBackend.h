#pragma once
// The Steam client as the Steam transport uses it: start and stop, the manual callback pump,
// fake IP addresses and networking sockets. There is no Steam client on this system; two
// backends implement these calls: one whose Steam is never running (the default) and a
// loopback stand-in (platform/SteamStandIn.h) chosen by the environment variable
// STEAM_STANDIN_ENV.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

using TSteamPipe = std::int32_t;
using TSteamAPICall = std::uint64_t;
using TSteamConnectionHandle = std::uint32_t;  // 0: none
using TSteamListenSocket = std::uint32_t;      // 0: none
using TSteamPollGroup = std::uint32_t;         // 0: none

// Result codes.
constexpr int STEAM_RESULT_OK = 1;
constexpr int STEAM_RESULT_FAIL = 2;
constexpr int STEAM_RESULT_NO_CONNECTION = 3;
constexpr int STEAM_RESULT_INVALID_PARAM = 8;
constexpr int STEAM_RESULT_INVALID_STATE = 11;

// Callback kinds.
constexpr int STEAM_CALLBACK_API_CALL_COMPLETED = 703;
constexpr int STEAM_CALLBACK_CONNECTION_STATUS_CHANGED = 1221;
constexpr int STEAM_CALLBACK_FAKE_IP_RESULT = 1223;

// Connection states.
constexpr int STEAM_CONNECTION_NONE = 0;
constexpr int STEAM_CONNECTION_CONNECTING = 1;
constexpr int STEAM_CONNECTION_CONNECTED = 3;
constexpr int STEAM_CONNECTION_CLOSED_BY_PEER = 4;
constexpr int STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY = 5;

// Send flags: reliable, and automatic reconnection of a broken link.
constexpr int STEAM_SEND_RELIABLE = 8;
constexpr int STEAM_SEND_AUTO_RESTART_BROKEN_SESSION = 32;

constexpr int STEAM_MAX_FAKE_PORTS = 8;

// Who a peer is.
struct TSteamNetworkingIdentity {
  std::uint64_t SteamID64 = 0;
  std::uint64_t GetCSteamID64() const { return SteamID64; }
};

// An IPv6 address (IPv4 mapped into it) and a port in host byte order.
struct TSteamNetworkingIPAddr {
  std::array<std::uint8_t, 16> m_ipv6{};
  std::uint16_t m_port = 0;

  void SetIPv6(const std::uint8_t* AAddress, std::uint16_t APort) {
    std::memcpy(m_ipv6.data(), AAddress, 16);
    m_port = APort;
  }
};

// The answer to a fake IP request.
struct TSteamNetworkingFakeIPResult {
  int m_eResult = STEAM_RESULT_FAIL;
  TSteamNetworkingIdentity m_identity;
  std::uint32_t m_unIP = 0;  // host byte order
  std::array<std::uint16_t, STEAM_MAX_FAKE_PORTS> m_unPorts{};
};

struct TSteamNetConnectionInfo {
  TSteamNetworkingIdentity m_identityRemote;
  int m_eState = STEAM_CONNECTION_NONE;
};

struct TSteamNetConnectionStatusChangedCallback {
  TSteamConnectionHandle m_hConn = 0;
  TSteamNetConnectionInfo m_info;
  int m_eOldState = STEAM_CONNECTION_NONE;
};

// The notice that an asynchronous call has its result.
struct TSteamAPICallCompleted {
  TSteamAPICall m_hAsyncCall = 0;
  int m_iCallback = 0;
  std::uint32_t m_cubParam = 0;
};

// One callback fetched by the pump; its data stays valid until the pump frees it.
struct TSteamCallbackMsg {
  TSteamPipe m_hSteamUser = 0;
  int m_iCallback = 0;
  const std::uint8_t* m_pubParam = nullptr;
  int m_cubParam = 0;
};

// One received message; the receiver must Release it.
struct TSteamNetworkingMessage {
  void* m_pData = nullptr;
  int m_cbSize = 0;
  TSteamConnectionHandle m_conn = 0;
  void (*m_pfnRelease)(TSteamNetworkingMessage* AMessage) = nullptr;

  void Release() { m_pfnRelease(this); }
};

// The calls of the Steam client that the transport makes.
class ISteamBackend {
public:
  virtual ~ISteamBackend() = default;

  virtual bool IsSteamRunning() = 0;
  virtual bool Init() = 0;
  virtual void Shutdown() = 0;
  virtual void ManualDispatch_Init() = 0;
  virtual TSteamPipe GetHSteamPipe() = 0;
  virtual TSteamPipe GameServer_GetHSteamPipe() = 0;
  virtual void ManualDispatch_RunFrame(TSteamPipe APipe) = 0;
  virtual bool ManualDispatch_GetNextCallback(TSteamPipe APipe, TSteamCallbackMsg& AMessage) = 0;
  virtual bool ManualDispatch_GetAPICallResult(TSteamPipe APipe, TSteamAPICall ACall, void* ABuffer, int ASize,
                                               int AExpectedCallback, bool& AFailed) = 0;
  virtual void ManualDispatch_FreeLastCallback(TSteamPipe APipe) = 0;
  virtual void ReleaseCurrentThreadMemory() = 0;

  virtual bool BeginAsyncRequestFakeIP(int ANumPorts) = 0;
  virtual void GetFakeIP(int AFirstPort, TSteamNetworkingFakeIPResult& AResult) = 0;
  virtual TSteamListenSocket CreateListenSocketP2PFakeIP(int AFakePort) = 0;
  virtual bool CloseListenSocket(TSteamListenSocket ASocket) = 0;
  virtual TSteamPollGroup CreatePollGroup() = 0;
  virtual bool DestroyPollGroup(TSteamPollGroup AGroup) = 0;
  virtual int AcceptConnection(TSteamConnectionHandle AConnection) = 0;
  virtual bool SetConnectionPollGroup(TSteamConnectionHandle AConnection, TSteamPollGroup AGroup) = 0;
  virtual TSteamConnectionHandle ConnectByIPAddress(const TSteamNetworkingIPAddr& AAddress) = 0;
  virtual bool CloseConnection(TSteamConnectionHandle AConnection, int AReason, const char* ADebug, bool ALinger) = 0;
  virtual int SendMessageToConnection(TSteamConnectionHandle AConnection, const void* AData, std::uint32_t ASize,
                                      int AFlags, std::int64_t* AMessageNumber) = 0;
  // Up to AMax messages, oldest first; the count taken.
  virtual int ReceiveMessagesOnPollGroup(TSteamPollGroup AGroup, TSteamNetworkingMessage** AMessages, int AMax) = 0;
  virtual int ReceiveMessagesOnConnection(TSteamConnectionHandle AConnection, TSteamNetworkingMessage** AMessages,
                                          int AMax) = 0;
};

// The environment variable that names the stand-in's registry folder; when it is set the
// process uses the stand-in.
constexpr const char* STEAM_STANDIN_ENV = "TV_STEAM_STANDIN";

// A backend whose Steam never runs: every call fails or gives nothing.
std::unique_ptr<ISteamBackend> CreateNeverRunningSteamBackend();
// The process's backend, made on first use: the stand-in over the folder that
// STEAM_STANDIN_ENV names, otherwise the never-running one. Lives until the process ends.
ISteamBackend& SteamBackend();
