#include "UnitsForm/Lobby/InterfaceLobbies.h"

#include <utility>

#include "CustomGraphicVCL/CGControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsForm/Lobby/ServerInfo.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/Threads.h"
#include "network/SocketUtils.h"

// ---- the host ----

void TLobbyIPHostInterface::AfterGameBegin() {
  TLobbyIPHost::AfterGameBegin();
  TThread::Queue(this, [] {
    if (Form_World) Form_World->StartPing();
  });
}

void TLobbyIPHostInterface::ProcessClose() {
  TThread::Queue(this, [] {
    if (Form_World) Form_World->StopPing();
  });
  TLobbyIPHost::ProcessClose();
}

void TLobbyIPHostInterface::ServerFakeIPReady(const std::string& AAddress) {
  TLobbyIPHost::ServerFakeIPReady(AAddress);
  TThread::Queue(this, [this, AAddress] {
    if (!AAddress.empty()) {
      TAddressInfo entry;
      entry.AddressType = TAddressInfo::TAddressType::atSteam;
      entry.Description = AAddress;
      if (!FillSockAddr(AAddress, entry.Addr)) throw Exception(GetTextFromFile("[Other].Exception_72"));
      entry.Addr.Addr.sa_family = SockFamilySteam;
      FullConnectionsList().AddNetworkInterface(entry);
    }
    if (Form_Scenario_Settings) Form_Scenario_Settings->BTN_ServerInfo->SetVisible(true);
    Window_ServerInfo->Inicialization(FullConnectionsList());
    Window_ServerInfo->ShowModal(false);
  });
}

// ---- the client ----

void TLobbyIPClientInterface::BeforeFree() {
  *FSelf = nullptr;  // for whoever still holds the token
  FSelf.reset();
  SetOnInitLobby(nullptr);
  SetOnClosingLobby(nullptr);
}

TLobbyIPClientInterface::~TLobbyIPClientInterface() {
  if (FWaitShown && FNeedCloseDialog.exchange(false)) CloseWaitWindow();
  // The game goes with its reconnection, and a link's question that waited for it goes too, as
  // one the game went under does.
  if (FHoldsLinks && fMain) fMain->ReleaseLinkQuestion(true);
}

void TLobbyIPClientInterface::HoldLinks(bool AHold) {
  if (std::exchange(FHoldsLinks, AHold) == AHold || !fMain) return;
  if (AHold)
    fMain->HoldLinkQuestion();
  else
    fMain->ReleaseLinkQuestion(false);
}

void TLobbyIPClientInterface::CloseWaitWindow() {
  if (!FWaitShown) return;
  FWaitShown = false;
  if (fMain && Window_Msg && fMain->CurrentDialogIs(Window_Msg)) Window_Msg->Close();
}

void TLobbyIPClientInterface::WaitConnection(const std::string& AMessage, std::function<void()> AOnClose) {
  {
    TLobbyWriteLock lock(*this, "WaitConnection");
    if (HostAnswered()) return;
    FNeedCloseDialog = true;
  }
  // Shown on the main thread once the lock is let go; an answer that came meanwhile cleared the
  // flag there first, and nothing is shown.
  std::weak_ptr<TLobbyIPClientInterface*> self = FSelf;
  TThread::Queue(this, [this, self, AMessage, AOnClose = std::move(AOnClose)] {
    if (!FNeedCloseDialog || FWaitShown) return;
    Window_Msg->Initialize(AMessage, GetTextFromFile("[Common_Strings].Cancel"));
    FWaitShown = true;
    fMain->ShowDialog(Window_Msg, false, [self, AOnClose] {
      const std::shared_ptr<TLobbyIPClientInterface*> lobby = self.lock();
      if (!lobby || !*lobby) return;
      (*lobby)->FWaitShown = false;
      AOnClose();
    });
  });
}

void TLobbyIPClientInterface::BeginLobbyInit(const TGameSaveData* AGameSave) {
  TLobbyIPClient::BeginLobbyInit(AGameSave);
  WaitConnection(GetTextFromFile("[Form_MultiplayerTypeSelect].Message_2"), [this] { UIOnWaitClose(); });
}

void TLobbyIPClientInterface::DoInitLobby() {
  if (FNeedCloseDialog.exchange(false)) CloseWaitWindow();
  TLobbyIPClient::DoInitLobby();
}

void TLobbyIPClientInterface::DoClosing() {
  if (FNeedCloseDialog.exchange(false)) CloseWaitWindow();
  TLobbyIPClient::DoClosing();
  // Voted out, or refused on his return: no turn comes again in this game. Asked at the end of
  // the close, so the game stops only once the close has waited for the lobby's threads, however
  // early the player closed the box. A close the player's own stop makes asks nothing.
  if (IsGameStarted() && HostRefused() && !TGameEngine::GameClosing()) EndGameAfterTheBox();
}

void TLobbyIPClientInterface::EndGameAfterTheBox() {
  if (!fMain) return;
  const std::weak_ptr<TLobbyIPClientInterface*> self = FSelf;
  fMain->AfterErrorClosed([self] {
    const std::shared_ptr<TLobbyIPClientInterface*> alive = self.lock();
    if (!alive || TGameEngine::Lobby() != *alive || TGameEngine::GameClosing()) return;
    TGameEngine::StopGame(nullptr);
  });
}

void TLobbyIPClientInterface::UIOnWaitClose() {
  bool cancelled = false;
  {
    TLobbyReadLock lock(*this);
    cancelled = FNeedCloseDialog.exchange(false);
  }
  if (!cancelled) return;
  // The player gave up: the lobby screen waiting for this lobby is not told, the lobby goes.
  SetOnClosingLobby(nullptr);
  // The close may free this lobby (one let go of by a call its waits serve goes as it returns):
  // after it the lobby is reached only through its token, which its destructor empties.
  const std::shared_ptr<TLobbyIPClientInterface*> alive = FSelf;
  Close();
  if (TLobbyIPClientInterface* lobby = *alive; lobby && TGameEngine::Lobby() == lobby) TGameEngine::SetLobby(nullptr);
}

void TLobbyIPClientInterface::AfterGameBegin() {
  TLobbyIPClient::AfterGameBegin();
  if (IsConnected()) TThread::Queue(this, [this] { UIStartTimers(); });
}

void TLobbyIPClientInterface::PrepareToClose() {
  TThread::Queue(this, [this] { UIStopTimers(); });
  TLobbyIPClient::PrepareToClose();
}

void TLobbyIPClientInterface::UIDisconnectedInGame() {
  TLobbyIPClient::UIDisconnectedInGame();
  UIStopTimers();
  // The host left: the game is over for everyone. Once the player has read so (the box's
  // Continue), he is back in the main menu rather than on a world where no turn comes again.
  if (ServerLeave()) EndGameAfterTheBox();
}

void TLobbyIPClientInterface::UIStartTimers() {
  // A rejoin is complete once its game has come: the waiting window has done its part.
  if (FNeedCloseDialog.exchange(false)) CloseWaitWindow();
  TLobbyIPClient::UIStartTimers();
  if (Form_World) Form_World->StartPing();
  RestartTurnCountdowns();
  // The reconnection has ended: a link handed over meanwhile is asked about once the screens
  // the reload closes have closed.
  HoldLinks(false);
}

void TLobbyIPClientInterface::UIStopTimers() {
  if (Form_World) Form_World->StopPing();
  PauseTurnCountdowns();
}

void TLobbyIPClientInterface::PrepareToReconnect() {
  FNeedCloseDialog = false;
  TLobbyIPClient::PrepareToReconnect();
}

void TLobbyIPClientInterface::UIReconnect() {
  if (fMain->CurrentDialogIs(Window_Msg)) Window_Msg->Close();
  const std::string question =
      GetTextFromFile("[Other].Exception_20") + "\r" + GetTextFromFile("[Form_MultiplayerTypeSelect].PartMessage_1");
  // A reconnection that ran has ended with this loss: a link handed over meanwhile is asked
  // about now, over this question, as one handed over while it stands.
  HoldLinks(false);
  // A question standing now is withdrawn for this one, unanswered. This one, withdrawn in turn
  // for a handed-over link the player refused, comes again: the lost link is never left unasked.
  const std::weak_ptr<TLobbyIPClientInterface*> self = FSelf;
  for (;;) {
    const TWindow_Dlg::TAnswer answer =
        Window_Dlg->Ask(question, GetTextFromFile("[Form_MultiplayerTypeSelect].ShowMessage.Button.Text"));
    // The question's loop serves every queued call: the game may have been stopped under it.
    const std::shared_ptr<TLobbyIPClientInterface*> alive = self.lock();
    if (!alive || *alive != this || TGameEngine::Lobby() != this || TGameEngine::GameClosing()) return;
    if (answer == TWindow_Dlg::TAnswer::daNext) {
      // Until it ends, a link's question waits: the reload that ends a rejoin closes every
      // screen, a question asked meanwhile among them.
      HoldLinks(true);
      TLobbyIPClient::UIReconnect();
      return;
    }
    if (answer == TWindow_Dlg::TAnswer::daBack) return;
  }
}

void TLobbyIPClientInterface::Reconnect() {
  TLobbyIPClient::Reconnect();
  WaitConnection(GetTextFromFile("[Form_MultiplayerTypeSelect].Message_1"), [this] { UICancelReconnect(); });
}

void TLobbyIPClientInterface::UICancelReconnect() {
  bool cancelled = false;
  {
    TLobbyReadLock lock(*this);
    cancelled = FNeedCloseDialog.exchange(false);
  }
  if (!cancelled) return;
  // The connector stops on the task thread: its running pass is waited for there.
  QueueTask([this] { SafeDisconnect(); });
  HoldLinks(false);
}
