// Joining from the type screen and from a link: texts that name no host make no lobby, a host
// nobody answers for ends on the type screen, the address joined is offered the next time, an
// address of this machine that cannot be written is reported, and the client's waiting window
// stands until the host answers however fast the socket connects, closes for the lobby without
// a word and for the player's cancel by giving up, and gives way to the box that says a silent
// host did not answer. A host that leaves the running game says so, and the box's Continue leads
// to the main menu, as it does after a vote that takes the player out or a refused return.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CustomGraphicVCL/CGLists.h"
#include "core/Format.h"
#include "core/Threads.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniCache.h"
#include "SharedGame/GameData.h"
#include "UnitsForm/Lobby/InterfaceLobbies.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "network/ConnectionList.h"
#include "network/LobbyMessages.h"
#include "network/LobbyRefusals.h"
#include "network/NetworkLobby.h"
#include "network/SocketUtils.h"
#include "tests/UnitsForm/MultiplayerFixture.h"
#include "tests/UnitsForm/ScriptedHostFixture.h"
#include "tests/UnitsWindow/World/WorldFixture.h"
#include "tests/network/FakePeer.h"

namespace {

// The time either side gives the other to answer a new connection, for one test.
struct TScopedHandshakeTimeout {
  explicit TScopedHandshakeTimeout(std::chrono::milliseconds AValue) : Previous(HandshakeTimeout()) {
    SetHandshakeTimeout(AValue);
  }
  ~TScopedHandshakeTimeout() { SetHandshakeTimeout(Previous); }
  std::chrono::milliseconds Previous;
};

class ClientLobbyScreenTest : public TMultiplayerTest {
protected:
  // The host's addresses: loopback at APort.
  static std::unique_ptr<TConnectionList> HostAt(std::uint16_t APort) {
    auto list = std::make_unique<TConnectionList>();
    TAddressInfo entry;
    EXPECT_TRUE(ParseHostAddress("127.0.0.1:" + std::to_string(APort), entry));
    list->AddNetworkInterface(entry);
    return list;
  }
  // A client lobby installed without connecting, as the join makes it before it starts; its
  // host at APort.
  TLobbyIPClientInterface& QuietClient(std::uint16_t APort = FreeLoopbackPort()) {
    auto* lobby = new TLobbyIPClientInterface(nullptr, nullptr, HostAt(APort));
    TGameEngine::SetLobby(TLobbyPtr(lobby));
    lobby->SetOnInitLobby([this](TLobbyBase*) { ++FInits; });
    lobby->SetOnClosingLobby([this](TLobbyBase*) { ++FClosings; });
    return *lobby;
  }
  void Join(const std::string& AText) {
    Form_MultiPlayerType->eHostAddress->SetText(AText);
    Form_MultiPlayerType->BTN_LocalClientClick(nullptr);
  }
  // The question a lost link asks, as the window shows it.
  static std::string ReconnectQuestion() {
    return Trim(GetTextFromFile("[Other].Exception_20") + "\r" + GetTextFromFile("[Form_MultiplayerTypeSelect].PartMessage_1"));
  }
  // Pumps until every task queued on ALobby's task thread so far has run.
  bool TasksDone(TLobbyBase& ALobby) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    ALobby.QueueTask([done] { *done = true; });
    return PumpUntil([done] { return done->load(); });
  }
  static std::string FileText(const std::filesystem::path& APath) {
    std::ifstream file(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  std::atomic<int> FInits{0};
  std::atomic<int> FClosings{0};
};

TEST_F(ClientLobbyScreenTest, ATextThatNamesNoHostMakesNoLobby) {
  OpenTypeScreen();
  for (const char* text : {"127.0.0.1", "127.0.0.1:0", "somewhere", "[::1]"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MessageOf([&] { Join(text); }), GetTextFromFile("[Other].Exception_69"));
    EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  }
  // A link whose code does not decode says why.
  for (const char* text : {"QOR://CONNECT/not a code", "qor://connect/"}) {
    SCOPED_TRACE(text);
    Join(text);
    EXPECT_FALSE(TakeError().empty());
    EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  }
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
  EXPECT_NE(GetStatsSettingsEngineStr("LatestIPLocalConnect"), "127.0.0.1") << "only an address joined is kept";
}

TEST_F(ClientLobbyScreenTest, AHostNobodyAnswersForEndsOnTheTypeScreenWithTheError) {
  OpenTypeScreen();
  const std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
  Join(address);
  EXPECT_EQ(GetStatsSettingsEngineStr("LatestIPLocalConnect"), address);
  ASSERT_TRUE(PumpUntil([] { return TGameEngine::Lobby() == nullptr; }));
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
  EXPECT_NE(TakeError().find("Сервер не доступен"), std::string::npos);
}

TEST_F(ClientLobbyScreenTest, TheAddressJoinedIsKeptThroughTheHostsScenarioAndOfferedTheNextTime) {
  OpenTypeScreen();
  TFakePeer host;
  host.Listen();
  const std::string address = "127.0.0.1:" + std::to_string(host.ListenPort());
  Join(address);
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(host.WaitFor(LOBBY_Connected).has_value());
  host.SendRecord(LOBBY_Info, FerrocoveHostInfo());
  // Taking the host's scenario reads the settings file again.
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); }));
  EXPECT_EQ(GetStatsSettingsEngineStr("LatestIPLocalConnect"), address);
  // The player leaves the host; the settings are read from the file the next time.
  Form_Scenario_Settings->BTN_BackClick(nullptr);
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_MultiPlayerType) && !TGameEngine::Lobby(); }));
  Form_MultiPlayerType->BTN_BackClick(nullptr);
  ClearCache();
  EXPECT_NE(FileText(UserFolder() + "settings.ini").find("LatestIPLocalConnect=" + address), std::string::npos);
  OpenTypeScreen();
  EXPECT_EQ(Form_MultiPlayerType->eHostAddress->Text(), address);
  const std::int32_t chosen = Form_MultiPlayerType->lbLastIPs->ItemIndex();
  ASSERT_GE(chosen, 0) << "the recent list offers it";
  EXPECT_EQ(Form_MultiPlayerType->lbLastIPs->Items().Get(chosen), address);
}

TEST_F(ClientLobbyScreenTest, AnAddressOfThisMachineThatCannotBeWrittenAsTextIsReported) {
  OpenTypeScreen();
  TConnectionList found;
  TAddressInfo plain;
  ASSERT_TRUE(ParseHostAddress("10.0.0.5:27170", plain));
  plain.Description = "eth0";
  found.AddNetworkInterface(plain);
  TAddressInfo odd;
  odd.Description = "odd0";
  odd.Addr.Addr.sa_family = SockFamilySteam;
  found.AddNetworkInterface(odd);
  Form_MultiPlayerType->BTN_LocalHost->SetEnabled(false);
  Form_MultiPlayerType->BTN_LocalClient->SetEnabled(false);
  Form_MultiPlayerType->HostEnumerationFinished(found);
  EXPECT_EQ(TakeError(), FormatDataText(GetTextFromFile("[Other].Exception_71"), "odd0", EAFNOSUPPORT));
  EXPECT_TRUE(Form_MultiPlayerType->BTN_LocalHost->Enabled()) << "hosting and joining go on";
  EXPECT_TRUE(Form_MultiPlayerType->BTN_LocalClient->Enabled());
}

TEST_F(ClientLobbyScreenTest, TheWaitingWindowClosesForTheLobbyWithoutDroppingIt) {
  OpenTypeScreen();
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "the host answered" : "the lobby closed");
    TLobbyIPClientInterface& lobby = QuietClient();
    lobby.WaitConnection("waiting", [&lobby] { lobby.UIOnWaitClose(); });
    ASSERT_TRUE(fMain->CurrentDialogIs(Window_Msg));
    EXPECT_EQ(Window_Msg->L_Text->Caption(), "waiting");
    EXPECT_EQ(Window_Msg->BTN_Next->Caption(), GetTextFromFile("[Common_Strings].Cancel"));
    EXPECT_TRUE(lobby.NeedCloseDialog());
    if (ready)
      lobby.DoInitLobby();
    else
      lobby.DoClosing();
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
    EXPECT_FALSE(lobby.NeedCloseDialog());
    EXPECT_EQ(TGameEngine::Lobby(), &lobby) << "only the player's cancel gives the lobby up";
    EXPECT_EQ(FInits.load(), ready ? 1 : 0);
    EXPECT_EQ(FClosings.load(), ready ? 0 : 1);
    TGameEngine::SetLobby(nullptr);
    FInits = 0;
    FClosings = 0;
  }
}

TEST_F(ClientLobbyScreenTest, CancelInTheWaitingWindowDropsTheLobbyWithoutTheScreensClosingHandler) {
  OpenTypeScreen();
  TLobbyIPClientInterface& lobby = QuietClient();
  lobby.WaitConnection("waiting", [&lobby] { lobby.UIOnWaitClose(); });
  ASSERT_TRUE(fMain->CurrentDialogIs(Window_Msg));
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  EXPECT_EQ(FClosings.load(), 0);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
}

// The cancel's close serves the main thread's calls while it waits, and one of them lets go of
// the lobby and installs another (a link handed over meanwhile): the close frees the lobby as it
// returns, and the cancel must leave the new one installed without touching the freed one.
TEST_F(ClientLobbyScreenTest, ACancelWhoseCloseFreesTheLobbyLeavesTheNextOneInstalled) {
  OpenTypeScreen();
  TLobbyIPClientInterface& lobby = QuietClient();
  lobby.WaitConnection("waiting", [&lobby] { lobby.UIOnWaitClose(); });
  ASSERT_TRUE(fMain->CurrentDialogIs(Window_Msg));
  auto* next = new TLobbyIPClientInterface(nullptr, nullptr, HostAt(FreeLoopbackPort()));
  std::atomic<bool> queued{false}, installed{false};
  // Running on the task thread when the close waits for it; its call to the main thread is
  // served by that wait.
  lobby.QueueTask([&] {
    TThread::Queue(nullptr, [&] {
      TGameEngine::SetLobby(TLobbyPtr(next));
      installed = true;
    });
    queued = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!installed && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!queued && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(queued);
  Window_Msg->BTN_NextClick(nullptr);
  EXPECT_TRUE(installed);
  EXPECT_EQ(TGameEngine::Lobby(), next) << "the lobby installed meanwhile stays";
  EXPECT_EQ(FClosings.load(), 0);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
}

TEST_F(ClientLobbyScreenTest, CancellingAReconnectionStopsConnectingAndKeepsTheGame) {
  OpenTypeScreen();
  TLobbyIPClientInterface& lobby = QuietClient();
  lobby.WaitConnection("again", [&lobby] { lobby.UICancelReconnect(); });
  ASSERT_TRUE(fMain->CurrentDialogIs(Window_Msg));
  Window_Msg->BTN_NextClick(nullptr);
  EXPECT_FALSE(lobby.NeedCloseDialog());
  ASSERT_TRUE(TasksDone(lobby));
  EXPECT_EQ(TGameEngine::Lobby(), &lobby);
  EXPECT_EQ(lobby.ClientThread(), nullptr);
}

// The socket may be connected before the lobby asks for its window; the waiting window shows all
// the same until the host has answered, and not once it has.
TEST_F(ClientLobbyScreenTest, TheWaitingWindowShowsUntilTheHostAnswersHoweverFastTheConnection) {
  OpenTypeScreen();
  TFakePeer host;
  host.Listen();
  TLobbyIPClientInterface& lobby = QuietClient(host.ListenPort());
  lobby.TLobbyIPClient::BeginLobbyInit(nullptr);  // connects, without the window yet
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(host.WaitFor(LOBBY_Connected).has_value());
  ASSERT_TRUE(PumpUntil([&] { return lobby.IsConnected(); }));
  lobby.WaitConnection("connected, not answered", [&lobby] { lobby.UIOnWaitClose(); });
  Pump();
  ASSERT_TRUE(fMain->CurrentDialogIs(Window_Msg)) << "a host connected that has not answered is waited for";
  EXPECT_EQ(Window_Msg->L_Text->Caption(), "connected, not answered");
  EXPECT_EQ(Window_Msg->BTN_Next->Caption(), GetTextFromFile("[Common_Strings].Cancel"));
  host.SendRecord(LOBBY_Info, FerrocoveHostInfo());
  ASSERT_TRUE(PumpUntil([this] { return FInits.load() == 1; }));
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType)) << "the answer closed the window";
  EXPECT_EQ(TGameEngine::Lobby(), &lobby);
  lobby.WaitConnection("answered", [] { ADD_FAILURE() << "no window to close"; });
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
  EXPECT_NE(Window_Msg->L_Text->Caption(), "answered");
}

// A host that takes the connection and says nothing: the player waits with Cancel at hand, then
// reads that the host did not answer, and his next click on Join joins again. One that answers
// at once closes the window for its lobby.
TEST_F(ClientLobbyScreenTest, AHostThatNeverAnswersIsSaidToAndTheNextJoinGoesOn) {
  const TScopedHandshakeTimeout handshake(std::chrono::milliseconds(300));
  OpenTypeScreen();
  TFakePeer silent;
  silent.Listen();
  Form_MultiPlayerType->eHostAddress->SetText("127.0.0.1:" + std::to_string(silent.ListenPort()));
  PostClick(*Form_MultiPlayerType->BTN_LocalClient);
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_Msg));
  EXPECT_EQ(Window_Msg->L_Text->Caption(), GetTextFromFile("[Form_MultiplayerTypeSelect].Message_2"));
  ASSERT_TRUE(silent.Accept());
  ASSERT_TRUE(silent.WaitFor(LOBBY_Connected).has_value());
  ASSERT_TRUE(PumpUntil([] { return fMain->ErrorVisible() && !TGameEngine::Lobby(); }));
  Pump();
  EXPECT_EQ(fErrorMsg->L_Text->Caption(), GetTextFromFile("[Window_ErrorMsg].Multiplayer_ServerNoAnswer"));
  EXPECT_FALSE(fMain->DialogOpened(Window_Msg));
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
  PostClick(*fErrorMsg->BTN_Next);
  Pump();
  ASSERT_FALSE(fMain->ErrorVisible());

  TFakePeer quick;
  quick.Listen();
  Form_MultiPlayerType->eHostAddress->SetText("127.0.0.1:" + std::to_string(quick.ListenPort()));
  PostClick(*Form_MultiPlayerType->BTN_LocalClient);
  Pump();
  ASSERT_NE(dynamic_cast<TLobbyIPClient*>(TGameEngine::Lobby()), nullptr) << "the click on Join joined";
  ASSERT_TRUE(quick.Accept());
  ASSERT_TRUE(quick.WaitFor(LOBBY_Connected).has_value());
  quick.SendRecord(LOBBY_Info, FerrocoveHostInfo());
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); }));
  EXPECT_FALSE(fMain->DialogOpened(Window_Msg));
  EXPECT_FALSE(fMain->ErrorVisible());
}

TEST_F(ClientLobbyScreenTest, ALinkHandedOverJoinsAndOneThatDoesNotDecodeIsRefused) {
  fMain->HandOverLink("qor://connect/###");
  ASSERT_TRUE(PumpUntil([] { return fMain->ErrorVisible(); }));
  TakeError();
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);

  TFakePeer host;
  host.Listen();
  TConnectionList list;
  TAddressInfo entry;
  ASSERT_TRUE(ParseHostAddress("127.0.0.1:" + std::to_string(host.ListenPort()), entry));
  list.AddNetworkInterface(entry);
  fMain->HandOverLink("qor://connect/" + list.GetURN());
  ASSERT_TRUE(PumpUntil([] { return TGameEngine::Lobby() != nullptr; }));
  EXPECT_NE(dynamic_cast<TLobbyIPClientInterface*>(TGameEngine::Lobby()), nullptr);
  ASSERT_TRUE(host.Accept());
  const auto hello = host.WaitFor(LOBBY_Connected);
  ASSERT_TRUE(hello.has_value());
  EXPECT_EQ(TLobbyConnected::Read(hello->Payload).Name, GetStatsSettingsEngineStr("Nickname-Player-1"));
}

TEST_F(ClientLobbyScreenTest, TheReconnectionQuestionConnectsAgainOnlyOnYes) {
  OpenTypeScreen();
  TFakePeer host;
  host.Listen();
  auto* lobby = new TLobbyIPClientInterface(nullptr, nullptr, HostAt(host.ListenPort()));
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    std::string asked;
    AtNextPass([&] {
      ASSERT_TRUE(fMain->CurrentDialogIs(Window_Dlg));
      asked = Window_Dlg->L_Text->Caption();
      EXPECT_EQ(Window_Dlg->BTN_Next->Caption(), GetTextFromFile("[Form_MultiplayerTypeSelect].ShowMessage.Button.Text"));
      if (yes)
        Window_Dlg->BTN_NextClick(nullptr);
      else
        Window_Dlg->BTN_BackClick(nullptr);
    });
    lobby->UIReconnect();
    EXPECT_EQ(asked, ReconnectQuestion());
    ASSERT_TRUE(TasksDone(*lobby));
    if (!yes) {
      EXPECT_EQ(lobby->ClientThread(), nullptr) << "a no connects nothing";
    }
  }
  // The yes connected.
  ASSERT_TRUE(host.Accept());
  EXPECT_TRUE(host.WaitFor(LOBBY_Connected).has_value());
}

// The link breaks while a question stands ("Leave the game?"): the lost link's question, queued to
// the main thread, withdraws it unanswered (the leave is not taken), asks in its place, and its
// Connect connects again.
TEST_F(ClientLobbyScreenTest, ALostLinkWithdrawsAStandingQuestionUnansweredAndItsConnectReconnects) {
  OpenTypeScreen();
  TFakePeer host;
  host.Listen();
  TLobbyIPClientInterface* lobby = &QuietClient(host.ListenPort());
  std::string asked;
  AtNextPass([&] {
    TThread::ForceQueue(lobby, [lobby] { lobby->UIReconnect(); });
    AfterNextPass([&] {
      asked = fMain->CurrentDialogIs(Window_Dlg) ? Window_Dlg->L_Text->Caption() : "";
      PostClick(*Window_Dlg->BTN_Next);
    });
  });
  EXPECT_FALSE(Window_Dlg->ShowModal(GetTextFromFile("[Window_Dlg].Text1"), "")) << "the leave is not taken";
  EXPECT_EQ(asked, ReconnectQuestion());
  EXPECT_FALSE(fMain->ErrorVisible());
  EXPECT_EQ(TGameEngine::Lobby(), lobby);
  ASSERT_TRUE(TasksDone(*lobby));
  ASSERT_TRUE(host.Accept());
  EXPECT_TRUE(host.WaitFor(LOBBY_Connected).has_value());
}

// A link handed over while "Connect again?" stands: the new host's question takes its place; a yes
// joins the new host in place of the lost game; a no asks
// "Connect again?" once more, whose Connect connects to the old host.
TEST_F(ClientLobbyScreenTest, ALinkHandedOverOverTheReconnectionQuestionGoesWhereItsAnswerSays) {
  const std::string reconnect = ReconnectQuestion();
  const std::string newHost = GetTextFromFile("[fMain].ConnectToNewServer");
  struct TState {
    bool Yes = false;
    std::string Link;
    std::vector<std::string> Asked;
  };
  const auto state = std::make_shared<TState>();
  // Each question is read and answered: the reconnection's first by a link handed over, the new
  // host's by the case's answer, the reconnection's again with Connect.
  EveryPass([this, state, newHost] {
    if (!fMain || !fMain->CurrentDialogIs(Window_Dlg) || TThread::QueuedCount() > 0) return false;
    const std::string says = Window_Dlg->L_Text->Caption();
    if (!state->Asked.empty() && state->Asked.back() == says) return false;  // answered, not yet closed
    state->Asked.push_back(says);
    if (state->Asked.size() == 1)
      fMain->HandOverLink(state->Link);
    else if (says == newHost && !state->Yes)
      PostClick(*Window_Dlg->BTN_Back);
    else
      PostClick(*Window_Dlg->BTN_Next);
    return true;
  });
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    OpenTypeScreen();
    TFakePeer oldHost, handedOver;
    oldHost.Listen();
    handedOver.Listen();
    TConnectionList list;
    TAddressInfo entry;
    ASSERT_TRUE(ParseHostAddress("127.0.0.1:" + std::to_string(handedOver.ListenPort()), entry));
    list.AddNetworkInterface(entry);
    *state = {yes, "qor://connect/" + list.GetURN(), {}};
    TLobbyIPClientInterface* lobby = &QuietClient(oldHost.ListenPort());
    lobby->UIReconnect();
    ASSERT_TRUE(PumpUntil([&] { return state->Asked.size() >= (yes ? 2u : 3u) && !fMain->DialogOpened(Window_Dlg); }));
    std::vector<std::string> expected = {reconnect, newHost};
    if (!yes) expected.push_back(reconnect);
    EXPECT_EQ(state->Asked, expected);
    EXPECT_FALSE(fMain->ErrorVisible());
    // A yes stops the lost game first; the link is followed once the stop is over.
    ASSERT_TRUE(PumpUntil([] { return !TGameEngine::GameClosing() && TGameEngine::Lobby(); }));
    EXPECT_NE(dynamic_cast<TLobbyIPClientInterface*>(TGameEngine::Lobby()), nullptr);
    TFakePeer& joined = yes ? handedOver : oldHost;
    ASSERT_TRUE(joined.Accept());
    EXPECT_TRUE(joined.WaitFor(LOBBY_Connected).has_value());
    if (!yes) {
      EXPECT_EQ(TGameEngine::Lobby(), lobby);
      // Back to the main menu for the next case.
      TGameEngine::StopGame(nullptr);
      ASSERT_TRUE(PumpUntil([] { return !TGameEngine::GameClosing() && fMain->CurrentDialogIs(Form_MainMenu); }));
    }
  }
}

// A link handed over while the player is in a network game: its question stands when the link to
// the game's host breaks, "Connect again?" withdraws it, and the link is asked about once the
// reconnection has ended, whichever way; the answer then goes where it says. The rejoin's reload
// closes every screen over the world, so a question asked while it runs went unanswered.
class ClientInGameScreenTest : public TScriptedHostTest {};

TEST_F(ClientInGameScreenTest, ALinkWithdrawnForTheReconnectionIsAskedAboutOnceTheReconnectionHasEnded) {
  struct TCase {
    const char* Name;
    bool Connect;     // the answer to "Connect again?"
    bool HostAnswers;  // the host takes the player back and sends the game, else he cancels the wait
    bool Yes;         // the answer to the new host's question
    const char* AskedAgain;  // when the link's question comes again
  };
  // Last, a case whose host leaves the connection unanswered.
  const TCase cases[] = {
      {"the game comes back, yes", true, true, true, "in the game"},
      {"no reconnection, no", false, false, false, "while the link is lost"},
      {"the player cancels the reconnection, no", true, false, false, "after the cancel"},
  };
  // The cancelled reconnection's host never answers: the player, not the handshake's end, ends it.
  const TScopedHandshakeTimeout handshake(std::chrono::minutes(5));
  const std::string newHost = GetTextFromFile("[fMain].ConnectToNewServer");
  const std::string reconnect =
      Trim(GetTextFromFile("[Other].Exception_20") + "\r" + GetTextFromFile("[Form_MultiplayerTypeSelect].PartMessage_1"));
  const std::string cancel = GetTextFromFile("[Common_Strings].Cancel");
  FHost.Listen();
  const std::vector<std::uint8_t> game = HostsNewGame();
  const TLobbyInfo info = BundledNewGameInfo(kClientId, "jorv", "vurnbasin");
  TFakePeer handedOver;
  handedOver.Listen();
  TConnectionList list;
  TAddressInfo entry;
  ASSERT_TRUE(ParseHostAddress("127.0.0.1:" + std::to_string(handedOver.ListenPort()), entry));
  list.AddNetworkInterface(entry);
  const std::string link = "qor://connect/" + list.GetURN();

  struct TState {
    std::optional<TCase> Case;  // while one runs
    TLobbyIPClientInterface* Lobby = nullptr;
    bool Cancelled = false;
    std::string Last;                // the question last read
    std::vector<std::string> Asked;  // each question as read, and when
    std::thread Host;                // the host's side of the rejoin
  };
  const auto state = std::make_shared<TState>();
  // The host's side ends before the test does, however it ends.
  const std::unique_ptr<TState, void (*)(TState*)> joinHost(state.get(), [](TState* AState) {
    if (AState->Host.joinable()) AState->Host.join();
  });
  // The player: the first question of the new host is met by the cut, the others answered as the
  // case says; the waiting window of a reconnection the host leaves unanswered is cancelled.
  EveryPass([this, state, reconnect, cancel, game, info] {
    if (!fMain || !state->Case || TThread::QueuedCount() > 0) return false;
    if (!state->Case->HostAnswers && !state->Cancelled && fMain->CurrentDialogIs(Window_Msg) &&
        Window_Msg->BTN_Next->Caption() == cancel) {
      state->Cancelled = true;
      PostClick(*Window_Msg->BTN_Next);
      return true;
    }
    if (!fMain->CurrentDialogIs(Window_Dlg) || Window_Dlg->L_Text->Caption() == state->Last) return false;
    state->Last = Window_Dlg->L_Text->Caption();
    const bool back = TGameEngine::Lobby() == state->Lobby && state->Lobby->HostAnswered();
    state->Asked.push_back(state->Last + " / " +
                           (back ? "in the game" : state->Cancelled ? "after the cancel" : "while the link is lost"));
    if (state->Asked.size() == 1) {
      // The link to the host breaks under the question.
      FHost.Reset();
      if (state->Case->HostAnswers)
        state->Host = std::thread([this, game, info] {
          if (!FHost.Accept() || !FHost.WaitFor(LOBBY_Connected)) return;
          FHost.SendRecord(LOBBY_Info, info);
          FHost.Send(LOBBY_SaveData, game);
        });
    } else if (state->Last == reconnect) {
      PostClick(state->Case->Connect ? *Window_Dlg->BTN_Next : *Window_Dlg->BTN_Back);
    } else {
      PostClick(state->Case->Yes ? *Window_Dlg->BTN_Next : *Window_Dlg->BTN_Back);
    }
    return true;
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(Join(game));
    auto* lobby = dynamic_cast<TLobbyIPClientInterface*>(TGameEngine::Lobby());
    ASSERT_NE(lobby, nullptr);
    state->Lobby = lobby;
    state->Cancelled = false;
    state->Last.clear();
    state->Asked.clear();
    state->Case = c;
    fMain->HandOverLink(link);
    ASSERT_TRUE(PumpUntil([&] { return state->Asked.size() >= 3 && !fMain->DialogOpened(Window_Dlg); }));
    Pump(3);
    state->Case.reset();
    if (state->Host.joinable()) state->Host.join();
    EXPECT_EQ(state->Asked, (std::vector<std::string>{newHost + " / in the game", reconnect + " / while the link is lost",
                                                      newHost + " / " + c.AskedAgain}));
    EXPECT_FALSE(fMain->ErrorVisible());
    if (c.Yes) {
      // The game stopped first; the link is followed once the stop is over.
      ASSERT_TRUE(handedOver.Accept());
      EXPECT_TRUE(handedOver.WaitFor(LOBBY_Connected).has_value());
      ASSERT_NE(TGameEngine::Lobby(), nullptr);
      EXPECT_FALSE(TGameEngine::Lobby()->IsGameStarted()) << "the game was left for the new host's lobby";
      EXPECT_EQ(fMain->GameFrame(), nullptr);
    } else {
      EXPECT_EQ(TGameEngine::Lobby(), lobby) << "the game stays";
      EXPECT_EQ(fMain->GameFrame(), Form_World);
    }
    StopGame();
    ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_MainMenu); }));
  }
}

// The host ends the running game for the player: a vote takes him out, or his return after a
// lost link is refused as one removed. The box that says so is the last he sees of the game: its
// Continue leads to the main menu, pressed once the lobby has closed or while its close still
// waits for the lobby's threads (a window's own loop takes the click there). He stayed on the dead
// game's world. Back on "Connect again?" keeps him on the game he lost the link to.
TEST_F(ClientInGameScreenTest, TheHostsRemovalEndsTheGameAtTheBoxsContinueWhileOrAfterTheLobbyCloses) {
  enum class TRoad { rVotedOut, rReturnRefused, rLinkLostBack };
  struct TCase {
    const char* Name;
    TRoad Road;
    bool DuringClose;  // Continue is pressed while the close waits for the task thread
    const char* Told;  // the box's text, by key; none when the game stays
  };
  const TCase cases[] = {
      {"voted out, Continue after the close", TRoad::rVotedOut, false, "[Other].Exception_23"},
      {"voted out, Continue during the close", TRoad::rVotedOut, true, "[Other].Exception_23"},
      {"return refused, Continue after the close", TRoad::rReturnRefused, false, RefusalRemoved.Key},
      {"return refused, Continue during the close", TRoad::rReturnRefused, true, RefusalRemoved.Key},
      {"the link lost, Back", TRoad::rLinkLostBack, false, nullptr},
  };
  const std::string reconnect =
      Trim(GetTextFromFile("[Other].Exception_20") + "\r" + GetTextFromFile("[Form_MultiplayerTypeSelect].PartMessage_1"));
  FHost.Listen();
  const std::vector<std::uint8_t> game = HostsNewGame();
  // What the player meets on the way: "Connect again?" answered as the case says, once.
  struct TPlayer {
    std::optional<bool> Connect;
    bool Asked = false;
  };
  const auto player = std::make_shared<TPlayer>();
  EveryPass([this, player, reconnect] {
    if (!fMain || !player->Connect || player->Asked || !fMain->CurrentDialogIs(Window_Dlg) ||
        Window_Dlg->L_Text->Caption() != reconnect)
      return false;
    player->Asked = true;
    PostClick(*player->Connect ? *Window_Dlg->BTN_Next : *Window_Dlg->BTN_Back);
    return true;
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string told = c.Told ? GetTextFromFile(c.Told) : "";
    ASSERT_NO_FATAL_FAILURE(Join(game));
    auto* lobby = dynamic_cast<TLobbyIPClientInterface*>(TGameEngine::Lobby());
    ASSERT_NE(lobby, nullptr);
    *player = {};
    // The lobby's close waits for the task thread while a task the test holds runs there.
    struct THold {
      TEvent Entered, Released;
      bool Pressed = false;  // Continue was pressed while the close ran
      std::string Shown;     // the box's text then
    };
    const auto hold = std::make_shared<THold>();
    // Whatever ends the case, nothing of it stays queued for the main thread.
    const std::unique_ptr<THold, void (*)(THold*)> unqueue(hold.get(), [](THold* AHold) {
      TThread::RemoveQueuedEvents(AHold);
    });
    const auto holdTasks = [lobby, hold] {
      lobby->QueueTask([hold] {
        hold->Entered.SetEvent();
        hold->Released.WaitFor(kTestWaitMs);  // a bound against a hang of a failing case
      });
    };
    // The player's click on Continue while the close waits: the close has begun, and it cannot end
    // before the held task does, which only this releases.
    const auto pressDuringClose = std::make_shared<std::function<void()>>();
    *pressDuringClose = [again = std::weak_ptr(pressDuringClose), lobby, hold, this] {
      if (TGameEngine::Lobby() != lobby) return;
      if (!fMain->ErrorVisible() || !lobby->Closing()) {
        if (const auto self = again.lock()) TThread::ForceQueue(hold.get(), [self] { (*self)(); });
        return;
      }
      hold->Shown = fErrorMsg->L_Text->Caption();
      PostClick(*fErrorMsg->BTN_Next);
      hold->Pressed = PumpUntil([] { return !fMain->ErrorVisible(); }) && !hold->Released.IsSet();
      hold->Released.SetEvent();
    };
    std::thread host;
    const std::unique_ptr<std::thread, void (*)(std::thread*)> joinHost(&host, [](std::thread* AHost) {
      if (AHost->joinable()) AHost->join();
    });
    switch (c.Road) {
      case TRoad::rVotedOut:
        if (c.DuringClose) {
          holdTasks();
          ASSERT_TRUE(PumpUntil([hold] { return hold->Entered.IsSet(); }));
          TThread::ForceQueue(hold.get(), *pressDuringClose);
        }
        FHost.SendRecord(LOBBY_KickPlayer, TLobbyKickPlayerResult{kClientId, true, false});
        break;
      case TRoad::rReturnRefused:
        player->Connect = true;
        if (c.DuringClose) TThread::ForceQueue(hold.get(), *pressDuringClose);
        FHost.Reset();
        // The host takes the new connection and refuses it: the player was removed meanwhile.
        host = std::thread([this, hold, holdTasks, during = c.DuringClose] {
          if (!FHost.Accept() || !FHost.WaitFor(LOBBY_Connected)) return;
          if (during) {
            holdTasks();
            hold->Entered.WaitFor(kTestWaitMs);
          }
          FHost.SendRecord(LOBBY_Error, TLobbyRawData{RefusalWire(RefusalRemoved)});
        });
        break;
      case TRoad::rLinkLostBack:
        player->Connect = false;
        FHost.Reset();
        break;
    }
    if (!c.Told) {
      ASSERT_TRUE(PumpUntil([player] { return player->Asked && !fMain->DialogOpened(Window_Dlg); }));
      Pump(3);
      EXPECT_EQ(TGameEngine::Lobby(), lobby) << "the game stays";
      EXPECT_EQ(fMain->GameFrame(), Form_World);
      EXPECT_FALSE(lobby->Closing());
      EXPECT_FALSE(fMain->ErrorVisible());
      StopGame();
      ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_MainMenu); }));
      continue;
    }
    if (c.DuringClose) {
      ASSERT_TRUE(PumpUntil([hold] { return hold->Released.IsSet(); }));
      EXPECT_TRUE(hold->Pressed) << "Continue was not pressed while the lobby closed";
      EXPECT_EQ(hold->Shown, told);
    } else {
      ASSERT_TRUE(PumpUntil([lobby] { return fMain->ErrorVisible() && lobby->Closing(); }));
      EXPECT_EQ(fErrorMsg->L_Text->Caption(), told);
      EXPECT_EQ(fMain->GameFrame(), Form_World) << "the world stands under the box";
      PostClick(*fErrorMsg->BTN_Next);
    }
    const bool left = PumpUntil([] { return !TGameEngine::Lobby() && fMain->CurrentDialogIs(Form_MainMenu); });
    EXPECT_TRUE(left) << "Continue left the player on the dead game";
    EXPECT_FALSE(fMain->ErrorVisible());
    EXPECT_EQ(fMain->GameFrame(), nullptr);
    if (host.joinable()) host.join();
    FHost.Close();
    if (!left) {
      // The next case starts from the main menu all the same.
      if (fMain->ErrorVisible()) fMain->ErrorClose();
      StopGame();
      ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_MainMenu); }));
    }
  }
}

// A client in a running game: the fake host sends the state of a new hot-seat game of ferrocove
// (the host's player to move, the client's fraction 1), as a host does.
class ClientGameScreenTest : public TWorldTest {
protected:
  ClientGameScreenTest() : TWorldTest("[Stats]\r\nTutorialPassed=True\r\n") {}

  // The state of a new game as the host sends it, made by beginning the game here (the world
  // shows it meanwhile) and leaving it again for the main menu; ACurrent the fraction to move.
  std::vector<std::uint8_t> HostState(std::int32_t& ACurrent) {
    TLocalGameLobby& lobby = BeginGame("ferrocove", {0, 1});
    std::vector<std::uint8_t> state;
    {
      TLobbyReadLock lock(lobby);
      ACurrent = TGameEngine::Game()->CurrentFraction();
      state = PackRunningGame(lobby.RandomSeed(), {TGameEngine::Events()->LastEventId(), {}, {}});
    }
    StopGame();
    return state;
  }
};

// The host leaves the running game: "The host has left the game." shows, and its Continue leads
// to the main menu; the client stayed on the dead game's world, waiting for a turn that never came.
TEST_F(ClientGameScreenTest, TheHostsLeaveInTheGameEndsItAndItsContinueLeadsToTheMainMenu) {
  std::int32_t current = -1;
  const std::vector<std::uint8_t> state = HostState(current);
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  PostClick(*Form_MainMenu->BTN_MultiPlay);
  ASSERT_TRUE(PumpUntil(
      [] { return fMain->CurrentDialogIs(Form_MultiPlayerType) && Form_MultiPlayerType->BTN_LocalHost->Enabled(); }));
  TFakePeer host;
  host.Listen();
  Form_MultiPlayerType->eHostAddress->SetText("127.0.0.1:" + std::to_string(host.ListenPort()));
  PostClick(*Form_MultiPlayerType->BTN_LocalClient);
  Pump();
  ASSERT_NE(TGameEngine::Lobby(), nullptr) << "the join made no lobby";
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(host.WaitFor(LOBBY_Connected).has_value());
  host.SendRecord(LOBBY_Info, FerrocoveHostInfo());
  // The scenario's events as the game was made with them: the state names its story events.
  TLobbySettings settings;
  settings.EnableStoryEvents = true;
  settings.EnableRandomEvents = true;
  host.SendRecord(LOBBY_ChangeSettings, settings);
  TLobbyPlayersChanged players;
  players.MaxPlayersCount = 2;
  players.Data = {{0, 0, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                  {42, 1, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Joiner"}};
  host.SendRecord(LOBBY_PlayersChanged, players);
  host.Send(LOBBY_GameBegin);
  host.Send(LOBBY_SaveData, state);
  ASSERT_TRUE(PumpUntil([current] {
    TLobbyBase* lobby = TGameEngine::Lobby();
    if (!lobby || TGameEngine::GameLoading() || !lobby->IsGameStarted() || fMain->GameFrame() != Form_World ||
        !Form_World->Visible())
      return false;
    TLobbyReadLock lock(*lobby);
    return TGameEngine::Game()->CurrentFraction() == current;
  })) << "the client's game did not come";

  host.Send(LOBBY_Leave);
  host.Close();
  ASSERT_TRUE(PumpUntil([] { return fMain->ErrorVisible(); }));
  EXPECT_EQ(fErrorMsg->L_Text->Caption(), GetTextFromFile("[Window_ErrorMsg].Multiplayer_ServerLeave"));
  PostClick(*fErrorMsg->BTN_Next);
  EXPECT_TRUE(PumpUntil([] { return !TGameEngine::Lobby() && fMain->CurrentDialogIs(Form_MainMenu); }))
      << "Continue left the player on the dead game";
  EXPECT_FALSE(fMain->ErrorVisible());
}

}  // namespace
