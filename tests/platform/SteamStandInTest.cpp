#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/SteamStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

// The status changes the next frame of AUser delivers, as "handle:state".
std::vector<std::string> NextStatuses(ISteamBackend& AUser) {
  std::vector<std::string> statuses;
  // Without a frame the queue stays closed to ManualDispatch_GetNextCallback.
  AUser.ManualDispatch_RunFrame(AUser.GetHSteamPipe());
  TSteamCallbackMsg message;
  while (AUser.ManualDispatch_GetNextCallback(AUser.GetHSteamPipe(), message)) {
    if (message.m_iCallback == STEAM_CALLBACK_CONNECTION_STATUS_CHANGED) {
      TSteamNetConnectionStatusChangedCallback status;
      EXPECT_EQ(message.m_cubParam, static_cast<int>(sizeof(status)));
      // Copied out before the callback is freed, since m_pubParam belongs to the callback.
      std::memcpy(&status, message.m_pubParam, sizeof(status));
      statuses.push_back(std::to_string(status.m_hConn) + ":" + std::to_string(status.m_info.m_eState));
    } else {
      // Other callbacks are kept as text, so that an unexpected one spoils the comparison instead
      // of passing unseen.
      statuses.push_back("callback " + std::to_string(message.m_iCallback));
    }
    AUser.ManualDispatch_FreeLastCallback(AUser.GetHSteamPipe());
  }
  return statuses;
}

// Runs frames until AUser delivers a status of AState, collecting everything delivered.
std::vector<std::string> StatusesUntil(ISteamBackend& AUser, const std::string& AStatus) {
  std::vector<std::string> all;
  // The stand-in's own thread moves the link; the frames only hand over what it queued.
  for (int round = 0; round < 60000 && std::find(all.begin(), all.end(), AStatus) == all.end(); ++round) {
    const std::vector<std::string> next = NextStatuses(AUser);
    all.insert(all.end(), next.begin(), next.end());
    // Sleeps when a frame brought nothing. After 60000 rounds, at least a minute of idle waiting,
    // the loop gives up and the caller's comparison fails on what was gathered.
    if (next.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return all;
}

TSteamNetworkingIPAddr FakeAddressOf(TSteamStandIn& AUser) {
  // EXPECT, because ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(AUser.BeginAsyncRequestFakeIP(1));
  TSteamNetworkingFakeIPResult result;
  AUser.GetFakeIP(0, result);
  EXPECT_EQ(result.m_eResult, STEAM_RESULT_OK);
  // The IPv4 address in its IPv6-mapped form, ten zero bytes and two of FF first. m_unIP holds the
  // first part of the address in its highest byte, so the shift by 24 comes first.
  const std::uint8_t mapped[16] = {0,    0,    0,    0,    0,    0,    0,    0,
                                   0,    0,    0xFF, 0xFF, static_cast<std::uint8_t>(result.m_unIP >> 24),
                                   static_cast<std::uint8_t>(result.m_unIP >> 16),
                                   static_cast<std::uint8_t>(result.m_unIP >> 8), static_cast<std::uint8_t>(result.m_unIP)};
  TSteamNetworkingIPAddr address;
  address.SetIPv6(mapped, result.m_unPorts[0]);
  return address;
}

TEST(SteamStandIn, CallbacksComeOnlyWithAFrame) {
  TTempDir registry;
  TSteamStandIn user(registry.Path().string());
  EXPECT_TRUE(user.IsSteamRunning());
  ASSERT_TRUE(user.BeginAsyncRequestFakeIP(1));
  TSteamCallbackMsg message;
  // The result is already due, but no frame has run yet, so nothing may be delivered.
  EXPECT_FALSE(user.ManualDispatch_GetNextCallback(user.GetHSteamPipe(), message));
  user.ManualDispatch_RunFrame(user.GetHSteamPipe());
  ASSERT_TRUE(user.ManualDispatch_GetNextCallback(user.GetHSteamPipe(), message));
  ASSERT_EQ(message.m_iCallback, STEAM_CALLBACK_FAKE_IP_RESULT);
  TSteamNetworkingFakeIPResult result;
  std::memcpy(&result, message.m_pubParam, sizeof(result));
  user.ManualDispatch_FreeLastCallback(user.GetHSteamPipe());
  EXPECT_EQ(result.m_eResult, STEAM_RESULT_OK);
  // The upper half of the address must be 169.254, which is 169 * 256 + 254 = 43518.
  EXPECT_EQ(result.m_unIP >> 16, (169u << 8) | 254u);
  EXPECT_EQ(result.m_identity.GetCSteamID64(), user.SteamID());
  // Assigned once: the request cannot start again, the address is read instead.
  EXPECT_FALSE(user.BeginAsyncRequestFakeIP(1));
  TSteamNetworkingFakeIPResult again;
  user.GetFakeIP(0, again);
  EXPECT_EQ(again.m_unIP, result.m_unIP);
  EXPECT_EQ(again.m_unPorts[0], result.m_unPorts[0]);
  // The game-server pipe has nothing.
  user.ManualDispatch_RunFrame(user.GetHSteamPipe());
  EXPECT_FALSE(user.ManualDispatch_GetNextCallback(user.GameServer_GetHSteamPipe(), message));
}

TEST(SteamStandIn, UsersOfOneRegistryConnectAndExchangeMessages) {
  TTempDir registry;
  TSteamStandIn host(registry.Path().string());
  TSteamStandIn guest(registry.Path().string());
  EXPECT_NE(host.SteamID(), guest.SteamID());
  const TSteamNetworkingIPAddr address = FakeAddressOf(host);
  // Takes away the callback left by the address request, so that the host's later lists hold
  // connection changes alone.
  NextStatuses(host);
  const TSteamListenSocket listen = host.CreateListenSocketP2PFakeIP(0);
  ASSERT_NE(listen, 0u);
  const TSteamPollGroup group = host.CreatePollGroup();

  const TSteamConnectionHandle outgoing = guest.ConnectByIPAddress(address);
  ASSERT_NE(outgoing, 0u);
  // The host's handle for the incoming link is 1. As the steps here show, state 1 comes before
  // acceptance, 3 after it, and 4 once the other end has closed.
  std::vector<std::string> hostSide = StatusesUntil(host, "1:1");
  ASSERT_EQ(hostSide, std::vector<std::string>{"1:1"});
  EXPECT_EQ(host.AcceptConnection(1), STEAM_RESULT_OK);
  // Done before the guest sends, because the host reads through the group and not from the
  // connection.
  EXPECT_TRUE(host.SetConnectionPollGroup(1, group));
  EXPECT_EQ(StatusesUntil(guest, std::to_string(outgoing) + ":3"),
            (std::vector<std::string>{std::to_string(outgoing) + ":1", std::to_string(outgoing) + ":3"}));
  EXPECT_EQ(NextStatuses(host), std::vector<std::string>{"1:3"});

  const std::string hello = "hello";
  ASSERT_EQ(guest.SendMessageToConnection(outgoing, hello.data(), static_cast<std::uint32_t>(hello.size()), 40, nullptr),
            STEAM_RESULT_OK);
  TSteamNetworkingMessage* messages[4];
  int count = 0;
  // Delivery takes a moment, so the host asks again until something arrives or the rounds run out.
  for (int round = 0; round < 60000 && count == 0; ++round) {
    count = host.ReceiveMessagesOnPollGroup(group, messages, 4);
    if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(count, 1);
  // The size comes from m_cbSize, as the data carries no closing zero.
  EXPECT_EQ(std::string(static_cast<const char*>(messages[0]->m_pData), static_cast<std::size_t>(messages[0]->m_cbSize)), hello);
  EXPECT_EQ(messages[0]->m_conn, 1u);
  // The receiver owns the message and must release it; its fields can't be used afterwards.
  messages[0]->Release();

  // Closing one end shows the other a closed connection.
  EXPECT_TRUE(host.CloseConnection(1, 1000, nullptr, false));
  EXPECT_EQ(StatusesUntil(guest, std::to_string(outgoing) + ":4"), std::vector<std::string>{std::to_string(outgoing) + ":4"});
  // The guest's handle is still known to the test but no longer carries a link, so sending reports
  // that instead of succeeding quietly.
  EXPECT_EQ(guest.SendMessageToConnection(outgoing, hello.data(), 5, 40, nullptr), STEAM_RESULT_NO_CONNECTION);
  EXPECT_TRUE(host.CloseListenSocket(listen));
}

TEST(SteamStandIn, TheRegistryKeepsOnlyLiveUsersAndListenersAndNeverRunningSteamOffersNothing) {
  TTempDir registry;
  const auto files = [&registry] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(registry.Path())) names.push_back(entry.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
  };
  {
    TSteamStandIn user(registry.Path().string());
    FakeAddressOf(user);
    ASSERT_NE(user.CreateListenSocketP2PFakeIP(0), 0u);
    // An assigned address and an open listener leave two files. Both must go when the user is
    // destroyed at the end of this scope, though the listener was never closed by hand.
    EXPECT_EQ(files().size(), 2u);
  }
  EXPECT_TRUE(files().empty());
  // This backend stands for a machine where Steam isn't running: it refuses to start and gives
  // handle 0 for a connection, without needing a registry.
  const std::unique_ptr<ISteamBackend> never = CreateNeverRunningSteamBackend();
  EXPECT_FALSE(never->IsSteamRunning());
  EXPECT_FALSE(never->Init());
  EXPECT_EQ(never->ConnectByIPAddress({}), 0u);
}

}  // namespace
