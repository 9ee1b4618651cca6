#pragma once
// The network lobbies the multiplayer screens make: the host's and the client's lobby with the
// hooks that show what a player must see. The host opens the server information once its Steam
// address is known; the client shows a waiting window while it connects or reconnects, asks
// whether to reconnect when the host is lost, and starts and stops the world screen's timers.
//
// Threads: every change of what is shown runs on the main thread, queued or called there. The
// waiting window's flag is checked and cleared under the lobby's lock, which is let go before
// anything is shown, closed or waited for, so a connection that completes meanwhile can never
// leave the window open and the main thread never waits for a lock a hook holds.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "network/LobbyIPClient.h"
#include "network/LobbyIPHost.h"

class TLobbyIPHostInterface : public TLobbyIPHost {
public:
  using TLobbyIPHost::TLobbyIPHost;

  // The world screen pings the players while the game runs.
  void AfterGameBegin() override;
  void ProcessClose() override;

  // Any thread: the host's addresses are complete; on the main thread the Steam address joins
  // the list (an address that does not parse raises "[Other].Exception_72") and the server
  // information opens over the screen, whose button to it shows from now on.
  void ServerFakeIPReady(const std::string& AAddress) override;

protected:
  ~TLobbyIPHostInterface() override = default;
};

class TLobbyIPClientInterface : public TLobbyIPClient {
public:
  using TLobbyIPClient::TLobbyIPClient;

  // Main thread: the connection starts, and the waiting window shows until it is made.
  void BeginLobbyInit(const TGameSaveData* AGameSave) override;
  // Main thread: the waiting window closes, then the lobby screen hears.
  void DoInitLobby() override;
  // Main thread: the waiting window closes; a running game whose host removed the player, or
  // refused his return, ends once the player has closed the box that says so.
  void DoClosing() override;
  void AfterGameBegin() override;
  void PrepareToClose() override;
  // Main thread: the host is lost in the game; one that said it leaves ends the game once the
  // player has closed the box that says so.
  void UIDisconnectedInGame() override;
  // Main thread: the game came back after a rejoin; the waiting window closes, timers run.
  void UIStartTimers() override;
  void PrepareToReconnect() override;
  // Main thread: asks the player whether to connect again.
  void UIReconnect() override;
  // Task thread: connects again and shows the waiting window.
  void Reconnect() override;

  // Any thread: shows the shared message window with AMessage and a cancel button while the
  // host has not answered (a connected socket alone is no answer); AOnClose runs on the main
  // thread when it closes.
  void WaitConnection(const std::string& AMessage, std::function<void()> AOnClose);
  // The waiting window of the first connection closed: cancelled by the player, the lobby is
  // closed and dropped (this object goes); closed by the lobby, nothing happens.
  void UIOnWaitClose();
  // The waiting window of a reconnection closed: cancelled by the player, connecting stops and
  // a link's question that waited for the reconnection is asked.
  void UICancelReconnect();
  // Main thread: the world screen's ping and the countdowns of a turn stop (the connection is
  // lost or the lobby closes).
  void UIStopTimers();

  // The waiting window is shown for this lobby and nobody has answered it yet.
  bool NeedCloseDialog() const { return FNeedCloseDialog.load(); }

protected:
  // A waiting window still shown forgets this lobby; a link's question held for its
  // reconnection goes.
  ~TLobbyIPClientInterface() override;
  // The token empties, and the screens hear nothing of the last close: whoever frees the lobby
  // owns it, and a screen told of that close would free it once more.
  void BeforeFree() override;

private:
  // Main thread: closes the waiting window when it is shown and on top.
  void CloseWaitWindow();
  // Main thread: the game is over for this player; once he has closed the box that says why
  // (its Continue), the game stops and the main menu shows, unless it stopped meanwhile.
  void EndGameAfterTheBox();
  // Main thread: a reconnection runs from the player's Connect until the game came back, the
  // player cancelled, or the link was lost again; meanwhile a link's question waits.
  void HoldLinks(bool AHold);

  std::atomic<bool> FNeedCloseDialog{false};
  bool FWaitShown = false;  // main thread
  bool FHoldsLinks = false;  // main thread
  // The waiting window's closing procedure holds it weakly: it finds no lobby once this goes;
  // a holder of the token finds it emptied.
  std::shared_ptr<TLobbyIPClientInterface*> FSelf = std::make_shared<TLobbyIPClientInterface*>(this);
};
