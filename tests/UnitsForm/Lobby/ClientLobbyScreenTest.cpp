// Joining from the type screen and from a link: texts that name no host make no lobby, a host
// nobody answers for ends on the type screen, the address joined is offered the next time, an
// address of this machine that cannot be written is reported, and the client's waiting window
// closes for the lobby without a word and for the player's cancel by giving up.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CustomGraphicVCL/CGLists.h"
#include "core/Format.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniCache.h"
#include "UnitsForm/Lobby/InterfaceLobbies.h"
#include "network/ConnectionList.h"
#include "network/LobbyMessages.h"
#include "network/SocketUtils.h"
#include "tests/UnitsForm/MultiplayerFixture.h"
#include "tests/network/FakePeer.h"

namespace {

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
  // A client lobby installed without connecting, as the join makes it before it starts.
  TLobbyIPClientInterface& QuietClient() {
    auto* lobby = new TLobbyIPClientInterface(nullptr, nullptr, HostAt(FreeLoopbackPort()));
    TGameEngine::SetLobby(TLobbyPtr(lobby));
    lobby->SetOnInitLobby([this](TLobbyBase*) { ++FInits; });
    lobby->SetOnClosingLobby([this](TLobbyBase*) { ++FClosings; });
    return *lobby;
  }
  void Join(const std::string& AText) {
    Form_MultiPlayerType->eHostAddress->SetText(AText);
    Form_MultiPlayerType->BTN_LocalClientClick(nullptr);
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
  host.SendRecord(LOBBY_Info, BundledNewGameInfo(42, "jorv", "ferrocove"));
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

TEST_F(ClientLobbyScreenTest, AConnectionMadeAlreadyShowsNoWaitingWindow) {
  TFakePeer host;
  host.Listen();
  OpenTypeScreen();
  Form_MultiPlayerType->ConnectTo(HostAt(host.ListenPort()));
  auto& lobby = dynamic_cast<TLobbyIPClientInterface&>(*TGameEngine::Lobby());
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(host.WaitFor(LOBBY_Connected).has_value());
  ASSERT_TRUE(PumpUntil([&] { return lobby.IsConnected(); }));
  Pump();
  // The first wait may have shown while the connection was being made: the host's answer
  // closes it and the lobby screen opens.
  if (fMain->CurrentDialogIs(Window_Msg)) {
    EXPECT_TRUE(lobby.NeedCloseDialog());
  }
  lobby.WaitConnection("never shown", [] { ADD_FAILURE() << "no window to close"; });
  Pump();
  EXPECT_NE(Window_Msg->L_Text->Caption(), "never shown");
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
    EXPECT_EQ(asked, Trim(GetTextFromFile("[Other].Exception_20") + "\r" +
                          GetTextFromFile("[Form_MultiplayerTypeSelect].PartMessage_1")));
    ASSERT_TRUE(TasksDone(*lobby));
    if (!yes) {
      EXPECT_EQ(lobby->ClientThread(), nullptr) << "a no connects nothing";
    }
  }
  // The yes connected.
  ASSERT_TRUE(host.Accept());
  EXPECT_TRUE(host.WaitFor(LOBBY_Connected).has_value());
}

}  // namespace
