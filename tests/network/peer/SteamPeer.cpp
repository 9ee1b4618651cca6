// A Steam host in a process of its own, for the tests that pass frames between two processes
// over the stand-in: the stand-in comes from the environment as in the program. It writes its
// fake address as a line into the file named by its argument (a FIFO), echoes every frame it
// receives back to its sender, and ends with 0 when a peer leaves (LOBBY_Leave).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Threads.h"
#include "network/LobbyMessages.h"
#include "network/SteamAPI.h"
#include "network/SteamTransport.h"

namespace {

class TEcho : public TMessageDispatcher {
public:
  explicit TEcho(TEvent& ADone) : FDone(ADone) {}

protected:
  void DefaultHandler(const TFrame& AFrame) override {
    Send(AFrame._Type, AFrame.Payload().data(), AFrame.Payload().size());
    if (AFrame._Type == LOBBY_Leave) FDone.SetEvent();
  }

private:
  TEvent& FDone;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !std::getenv(STEAM_STANDIN_ENV)) {
    std::fprintf(stderr, "usage: %s ADDRESS_FILE, with %s set\n", argv[0], STEAM_STANDIN_ENV);
    return 2;
  }
  TThread::SetMainThread();
  TEvent done;
  SteamDispatcher = std::make_unique<TSteamAPIDispatcher>(true, false);
  int code = 0;
  {
    TSteamAPIServer server(*SteamDispatcher);
    server.CreateConnectionDispatcher = [&done](const std::string&, TSteamConnection&) {
      return std::make_shared<TEcho>(done);
    };
    server.OnFakeAddressReady = [&argv](const std::string& AAddress) {
      if (FILE* file = std::fopen(argv[1], "w")) {
        std::fprintf(file, "%s\n", AAddress.c_str());
        std::fclose(file);
      }
    };
    server.BeginListen();
    // Bounded, so a test that fails half-way leaves no process behind.
    if (done.WaitFor(120000) != TWaitResult::wrSignaled) code = 1;
  }
  SteamDispatcher.reset();
  return code;
}
