#pragma once
// A stand-in Steam client for tests and for trying Steam games between processes on one
// machine. Each object is one Steam user: it is always running, gets a fake IPv4 address in
// 169.254/16 with one fake port, and carries its connections over TCP on 127.0.0.1 with its
// own framing. Fake addresses and listen sockets are published as files in a registry folder,
// so stand-ins of several processes find each other. Callbacks are delivered only by
// ManualDispatch_RunFrame; messages can be received at any time. Fault hooks let tests cut a
// connection, fail a fake IP request, refuse an accept and hold connects back.

#include <memory>
#include <string>

#include "platform/SteamBackend.h"

class TSteamStandIn : public ISteamBackend {
public:
  // ARegistryFolder is created when missing. Raises EOSError when the I/O thread's wake-up
  // cannot be made.
  explicit TSteamStandIn(std::string ARegistryFolder);
  ~TSteamStandIn() override;

  // This user's Steam ID.
  std::uint64_t SteamID() const;

  // Fault hooks.
  // Breaks the connection's link at once, as a network failure would: this side reports a
  // problem detected locally, the peer a closed connection.
  void CutConnection(TSteamConnectionHandle AConnection);
  // The next fake IP request is answered with a failure.
  void FailNextFakeIPRequest();
  // The next AcceptConnection fails and drops the connection; its peer sees it closed.
  void RefuseNextAccept();
  // While held, new connects wait before reaching out; releasing lets them go.
  void HoldConnects(bool AHold);

  bool IsSteamRunning() override;
  bool Init() override;
  void Shutdown() override;
  void ManualDispatch_Init() override;
  TSteamPipe GetHSteamPipe() override;
  TSteamPipe GameServer_GetHSteamPipe() override;
  void ManualDispatch_RunFrame(TSteamPipe APipe) override;
  bool ManualDispatch_GetNextCallback(TSteamPipe APipe, TSteamCallbackMsg& AMessage) override;
  bool ManualDispatch_GetAPICallResult(TSteamPipe APipe, TSteamAPICall ACall, void* ABuffer, int ASize,
                                       int AExpectedCallback, bool& AFailed) override;
  void ManualDispatch_FreeLastCallback(TSteamPipe APipe) override;
  void ReleaseCurrentThreadMemory() override;
  bool BeginAsyncRequestFakeIP(int ANumPorts) override;
  void GetFakeIP(int AFirstPort, TSteamNetworkingFakeIPResult& AResult) override;
  TSteamListenSocket CreateListenSocketP2PFakeIP(int AFakePort) override;
  bool CloseListenSocket(TSteamListenSocket ASocket) override;
  TSteamPollGroup CreatePollGroup() override;
  bool DestroyPollGroup(TSteamPollGroup AGroup) override;
  int AcceptConnection(TSteamConnectionHandle AConnection) override;
  bool SetConnectionPollGroup(TSteamConnectionHandle AConnection, TSteamPollGroup AGroup) override;
  TSteamConnectionHandle ConnectByIPAddress(const TSteamNetworkingIPAddr& AAddress) override;
  bool CloseConnection(TSteamConnectionHandle AConnection, int AReason, const char* ADebug, bool ALinger) override;
  int SendMessageToConnection(TSteamConnectionHandle AConnection, const void* AData, std::uint32_t ASize, int AFlags,
                              std::int64_t* AMessageNumber) override;
  int ReceiveMessagesOnPollGroup(TSteamPollGroup AGroup, TSteamNetworkingMessage** AMessages, int AMax) override;
  int ReceiveMessagesOnConnection(TSteamConnectionHandle AConnection, TSteamNetworkingMessage** AMessages,
                                  int AMax) override;

private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};
