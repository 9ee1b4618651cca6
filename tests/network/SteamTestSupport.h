#pragma once
// Steam users of the stand-in and a host on one of them, for the tests of the Steam transport
// and of the connector.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "network/SocketUtils.h"
#include "network/SteamAPI.h"
#include "network/SteamTransport.h"
#include "platform/SteamStandIn.h"
#include "tests/network/NetworkTestSupport.h"

// One Steam user of the stand-in with its pump.
struct TSteamUser {
  TSteamStandIn Steam;
  TSteamAPIDispatcher Pump;
  explicit TSteamUser(const std::filesystem::path& ARegistry) : Steam(ARegistry.string()), Pump(true, false, Steam) {}
};

// A Steam host whose connections record what they receive.
struct TSteamHost {
  TEventLog Log;  // "address <text>", "accepted <steam id>", "gone"
  std::mutex Lock;
  std::vector<std::shared_ptr<TRecordingDispatcher>> Dispatchers;
  std::unique_ptr<TSteamAPIServer> Server;

  explicit TSteamHost(TSteamAPIDispatcher& APump) : Server(std::make_unique<TSteamAPIServer>(APump)) {
    Server->OnFakeAddressReady = [this](const std::string& AAddress) { Log.Add("address " + AAddress); };
    Server->CreateConnectionDispatcher = [this](const std::string& ASteamID, TSteamConnection&) {
      auto dispatcher = std::make_shared<TRecordingDispatcher>();
      {
        std::lock_guard lock(Lock);
        Dispatchers.push_back(dispatcher);
      }
      Log.Add("accepted " + ASteamID);
      return dispatcher;
    };
    Server->AfterClientDisconnected = [this](TSteamConnection&) { Log.Add("gone"); };
  }
  // Listens and answers the address as a socket address of a Steam entry.
  TSockAddr Listen() {
    Server->BeginListen();
    EXPECT_TRUE(Log.WaitUntil([](const auto& ALines) { return !ALines.empty(); }));
    TSockAddr addr{};
    EXPECT_TRUE(FillSockAddr(Log.Lines()[0].substr(8), addr)) << Log.Lines()[0];
    addr.Addr.sa_family = SockFamilySteam;
    return addr;
  }
  std::shared_ptr<TRecordingDispatcher> Dispatcher(std::size_t AIndex) {
    std::lock_guard lock(Lock);
    return Dispatchers.at(AIndex);
  }
};
