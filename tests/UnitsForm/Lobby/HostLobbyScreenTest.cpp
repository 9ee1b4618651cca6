// The scenario settings of a network host with peers scripted over loopback: the players'
// names as peers send them, the chat both ways, the management of the slots (kick, ban, order),
// the server information with its links and the clipboard, and the refusals to start.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "CustomGraphicVCL/CGLists.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "UnitsForm/Lobby/InterfaceLobbies.h"
#include "UnitsForm/Lobby/ServerInfo.h"
#include "network/ConnectionList.h"
#include "network/LobbyMessages.h"
#include "tests/UnitsForm/MultiplayerFixture.h"
#include "tests/network/FakePeer.h"

namespace {

// The tests share the program's global forms, so each one first brings the screen up through
// HostScenario or by walking the dialogs. The lobby is also reached by other threads: its players
// are read under TLobbyReadLock while waiting.
class HostLobbyScreenTest : public TMultiplayerTest {
protected:
  static TForm_Scenario_Settings& Screen() { return *Form_Scenario_Settings; }
  // The host's first listening port.
  static std::uint16_t Port(TLobbyIPHost& AHost) {
    // A host that does not listen gives 0, because front() on an empty vector is undefined.
    const std::vector<std::uint16_t> ports = AHost.ListenPorts();
    return ports.empty() ? 0 : ports.front();
  }
  // APeer connects as AName and is admitted: the host's players message lists APlayers.
  // ASource: the peer's address of 127/8 (a ban holds an address for the whole process).
  void Join(TLobbyIPHost& AHost, TFakePeer& APeer, const std::string& AName, std::int32_t APlayers,
            const std::string& ASource = "127.0.0.1") {
    // The name travels exactly as given, with no cleaning on this side, which is what lets a test
    // send control characters in it.
    APeer.Connect(Port(AHost), ASource);
    APeer.SendRecord(LOBBY_Connected, TLobbyConnected{AName, 0});
    // APlayers counts the host too, so the first peer waits for 2. The lock is taken anew at each
    // try and let go between tries, so the lobby can change meanwhile. A failed ASSERT leaves only
    // Join and not the calling test, which goes on to its own checks.
    ASSERT_TRUE(PumpUntil([&] {
      TLobbyReadLock lock(AHost);
      return AHost.PlayersCount() == APlayers;
    }));
  }
  // The rows of the chat: sender, text and whether it is one's own.
  static std::vector<std::string> ChatRows() {
    // A peer's line reads as "Peer|hellothere|0" and the host's own as "Player 1|from the host|1",
    // so one comparison covers the order, the sender, the text and the ownership of all rows.
    std::vector<std::string> rows;
    for (std::int32_t i = 0; i < Screen().clChat->RowCount(); ++i)
      rows.push_back(Screen().clChat->GetCells(0, i) + "|" + Screen().clChat->GetCells(1, i) + "|" +
                     std::to_string(Screen().clChat->GetRowData(i)));
    return rows;
  }
};

// The steps build on one another: the peer is admitted into the second slot, moved to the first by
// the swap and kicked from there. Changing the order changes which button index belongs to the
// peer.
TEST_F(HostLobbyScreenTest, APeersNameShowsAsTextAndTheHostManagesItsSlot) {
  TLobbyIPHost& host = HostScenario("ferrocove");
  EXPECT_NE(dynamic_cast<TLobbyIPHostInterface*>(&host), nullptr);
  EXPECT_TRUE(Screen().cgpChatPanel->Visible());
  EXPECT_TRUE(Screen().cgpServerButtons->Visible());
  EXPECT_FALSE(Screen().cgpHotseat->Visible());
  EXPECT_TRUE(Screen().BTN_ServerInfo->Visible()) << "without Steam the addresses are complete at once";
  EXPECT_EQ(host.SecretKey(), "secret");
  // Alone, the host manages nobody.
  EXPECT_FALSE(Screen().MicroBTN_Kick_Player[0]->Visible());

  TFakePeer peer;
  // The name carries a carriage return, a line feed and the byte 1; the 2 is the host plus this
  // peer.
  Join(host, peer, "Bad\r\nName\x01", 2);
  // A player counted by the lobby is not yet one drawn on the screen, so the label is waited for
  // separately.
  ASSERT_TRUE(PumpUntil([] { return Form_Scenario_Settings->L_Player_Nick[1]->Visible(); }));
  const std::string shown = Screen().L_Player_Nick[1]->Caption();
  EXPECT_EQ(shown.find_first_of("\r\n\x01"), std::string::npos) << "control characters never break the line";
  // The rest of the name must survive: dropping it whole would pass the check above but fail here.
  EXPECT_NE(shown.find("Bad"), std::string::npos) << shown;
  EXPECT_TRUE(Screen().MicroBTN_Kick_Player[1]->Visible());
  EXPECT_TRUE(Screen().cgbBan[1]->Visible());
  // The arrays do not start at the same slot. Nicknames, kick and ban go by the slot from 0, and
  // cgbDown[0] is cgbDown1, but cgbUp[0] is cgbUp2, since the first slot has nowhere to go up.
  EXPECT_TRUE(Screen().cgbUp[0]->Visible()) << "cgbUp2";
  EXPECT_FALSE(Screen().MicroBTN_Kick_Player[0]->Visible()) << "never the host's own slot";
  EXPECT_TRUE(Screen().cgbDown[0]->Visible()) << "cgbDown1";
  // With two players, index 1 is the second and last slot.
  EXPECT_FALSE(Screen().cgbDown[1]->Visible()) << "the last slot goes no lower";

  // Up swaps the two slots: the host's player follows its slot.
  Screen().cgbUpClick(Screen().cgbUp[0]);
  // The click's effect is awaited and not read at once; the host sat at index 0 before, so finding
  // it at 1 proves the swap.
  ASSERT_TRUE(PumpUntil([&] {
    TLobbyReadLock lock(host);
    return host.IsServerPlayer(1);
  }));
  EXPECT_EQ(host.ActivePlayerIndex(), 1);

  // Start refusals are shown once the lobby's lock is let go.
  EXPECT_EQ(MessageOf([] { Form_Scenario_Settings->BTN_NextClick(nullptr); }),
            GetTextFromFile("[Form_ScenarioSettings].Message_4"));

  // Kick before the game removes the player at once.
  Screen().MicroBTN_KickClick(Screen().MicroBTN_Kick_Player[0]);
  // The first kick button is the peer's since the swap. The notice has to arrive before the
  // connection closes, or the peer could not tell a kick from a lost connection.
  ASSERT_TRUE(peer.WaitFor(LOBBY_KickPlayer).has_value());
  EXPECT_TRUE(peer.WaitClosed());
  ASSERT_TRUE(PumpUntil([&] {
    TLobbyReadLock lock(host);
    return host.PlayersCount() == 1;
  }));
  // The host is alone again, so the answer changes from Message_4, given while a slot had no
  // fraction, to Message_5, the one for a network game of one.
  EXPECT_EQ(MessageOf([] { Form_Scenario_Settings->BTN_NextClick(nullptr); }),
            GetTextFromFile("[Form_ScenarioSettings].Message_5"));
  EXPECT_FALSE(host.IsGameStarted());
}

// Going back sends the peers away but keeps the host object; choosing the scenario again must
// listen on the old port and take a new peer into the freed slot.
TEST_F(HostLobbyScreenTest, BackAndTheScenarioAgainOpenTheLobbyToANewPlayerOnTheSamePort) {
  TLobbyIPHost& host = HostScenario("ferrocove");
  // Kept from before Back, to compare with the port of the reopened lobby.
  const std::uint16_t port = Port(host);
  TFakePeer first;
  Join(host, first, "First", 2);
  ASSERT_TRUE(PumpUntil([] { return Form_Scenario_Settings->L_Player_Nick[1]->Visible(); }));
  // A posted click is input like the player's own, so nothing happens until the pump delivers it.
  PostClick(*Screen().BTN_Back);
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenarios); }));
  EXPECT_TRUE(first.WaitFor(LOBBY_Leave).has_value());
  // The same pointer is required and not just some lobby: the reference host is used to the end of
  // the test and would dangle if the lobby had been replaced.
  ASSERT_EQ(TGameEngine::Lobby(), &host) << "the host's lobby stays for the next scenario";

  // Another scenario chosen on the way, then the same one again.
  Form_Scenarios->Scenario_Click(ScenarioButton("vurnbasin"));
  Form_Scenarios->Scenario_Click(ScenarioButton("ferrocove"));
  Form_Scenarios->BTN_NextClick(nullptr);
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); }));
  EXPECT_EQ(Port(host), port);
  TFakePeer second;
  // A count of 2 also shows that First is gone; with its slot still held there would be three.
  Join(host, second, "Second", 2);
  ASSERT_TRUE(PumpUntil([] { return Form_Scenario_Settings->L_Player_Nick[1]->Visible(); }));
  // The label was visible before with the first name, so its text has to be checked as well as its
  // visibility.
  EXPECT_NE(Screen().L_Player_Nick[1]->Caption().find("Second"), std::string::npos) << Screen().L_Player_Nick[1]->Caption();
  EXPECT_TRUE(TakeError().empty());
}

TEST_F(HostLobbyScreenTest, TheSteamAddressOfAClosedLobbyIsNotOfferedWhenItOpensAgain) {
  TLobbyIPHost& host = HostScenario("ferrocove");
  // The number of addresses depends on the machine, so the test compares with this count and not
  // with a fixed one.
  const std::size_t before = host.FullConnectionsList().NetworkInterfaces().size();
  // Set before the address is told, because its arrival opens the information window over the
  // lobby screen and something must close it from within the pump.
  AfterNextPass([] {
    if (fMain->CurrentDialogIs(Window_ServerInfo)) Window_ServerInfo->BTN_BackClick(nullptr);
  });
  // Joining at once means the call has returned before the pump starts; the list's growth is then
  // awaited by pumping.
  std::thread([&host] { host.ServerFakeIPReady("169.254.3.4:27015"); }).join();
  ASSERT_TRUE(PumpUntil([&] { return host.FullConnectionsList().NetworkInterfaces().size() == before + 1; }));
  // One more pump lets the information window open and close before the current dialog is checked.
  Pump();
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
  PostClick(*Screen().BTN_Back);
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenarios); }));
  Form_Scenarios->Scenario_Click(ScenarioButton("ferrocove"));
  Form_Scenarios->BTN_NextClick(nullptr);
  ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); }));
  // The next Steam listener tells its own address; the closed one's would lead nowhere.
  for (const TAddressInfo& address : host.FullConnectionsList().NetworkInterfaces())
    EXPECT_NE(address.AddressType, TAddressInfo::TAddressType::atSteam) << address.Description;
  // The plain count catches anything else left over from the closed lobby, whatever its type.
  EXPECT_EQ(host.FullConnectionsList().NetworkInterfaces().size(), before);
}

// The same button is clicked twice, first answered with No and then with Yes. The second round
// needs the peer still in its slot, so a No that banned would break it.
TEST_F(HostLobbyScreenTest, ABanIsAskedFirstAndOnlyAYesBans) {
  TLobbyIPHost& host = HostScenario("ferrocove");
  TFakePeer peer;
  Join(host, peer, "Banned", 2, "127.0.0.9");
  ASSERT_TRUE(PumpUntil([] { return Form_Scenario_Settings->cgbBan[1]->Visible(); }));
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    // Declared inside the loop, so a round in which no question appears compares an empty text and
    // fails.
    std::string asked;
    // Queued before the click, because cgbBanClick comes back only after the question is answered.
    // An ASSERT that fails in here leaves just the callback.
    AtNextPass([&] {
      ASSERT_TRUE(fMain->CurrentDialogIs(Window_Dlg));
      asked = Window_Dlg->L_Text->Caption();
      if (answer)
        Window_Dlg->BTN_NextClick(nullptr);
      else
        Window_Dlg->BTN_BackClick(nullptr);
    });
    Screen().cgbBanClick(Screen().cgbBan[1]);
    // The two carriage returns leave an empty line between the two texts.
    EXPECT_EQ(asked, Trim(GetTextFromFile("[Window_Dlg].Text9") + "\r\r" + GetTextFromFile("[Window_Dlg].Text10")));
  }
  ASSERT_TRUE(peer.WaitFor(LOBBY_Banned).has_value());
  EXPECT_TRUE(peer.WaitClosed());
  // The list holds the address and not the name, so another name from the same address is covered
  // too.
  EXPECT_TRUE(GetBannedList().Contains("127.0.0.9"));
}

TEST_F(HostLobbyScreenTest, TheChatSendsToAllShowsPeersAndCutsLongLines) {
  TLobbyIPHost& host = HostScenario("ferrocove");
  TFakePeer peer;
  Join(host, peer, "Peer", 2);
  // The line feed is removed and not turned into a blank or a second row: the text shows as
  // "hellothere".
  peer.Send(LOBBY_ChatMessage, TLobbyChatMessage::Generate("hello\nthere", ChatAllPlayers));
  // Waiting for the peer's row first fixes the order of the rows compared below.
  ASSERT_TRUE(PumpUntil([] { return Form_Scenario_Settings->clChat->RowCount() == 1; }));

  // A text of blanks is not sent; a long one is cut while typing.
  Screen().cgMessage->SetText("   ");
  Screen().MBTN_SendClick(nullptr);
  EXPECT_EQ(Screen().clChat->RowCount(), 1);
  Screen().cgMessage->SetText(std::string(250, 'x'));
  // 250 characters become 200 as soon as the text is set, before any sending.
  EXPECT_EQ(Screen().cgMessage->Text(), std::string(200, 'x'));
  // Enter in the field sends.
  Screen().cgMessage->SetText("from the host");
  // The key goes to the control that has the focus, so without this Enter would not reach the
  // field.
  Screen().cgMessage->SetFocus();
  PostKey(VK_RETURN);
  Pump();
  // A sent text empties the field; the refused one further down stays, so the player can send it
  // again.
  EXPECT_EQ(Screen().cgMessage->Text(), "");
  EXPECT_EQ(ChatRows(), (std::vector<std::string>{"Peer|hellothere|0", "Player 1|from the host|1"}));
  const auto sent = peer.WaitFor(LOBBY_ChatMessage);
  ASSERT_TRUE(sent.has_value());
  // The payload is read back as the peer gets it, so the message itself is checked and not only
  // the host's own row.
  EXPECT_EQ(TLobbyChatMessage::Read(sent->Payload).ChatMessage, "from the host");
  // Within the message timer the lobby refuses and the text stays.
  Screen().cgMessage->SetText("too soon");
  // This relies on following the send above closely: a pause longer than the message timer would
  // let the text through.
  Screen().MBTN_SendClick(nullptr);
  EXPECT_EQ(Screen().cgMessage->Text(), "too soon");
  EXPECT_EQ(TakeError(), GetTextFromFile("[Other].Exception_49"));
}

TEST_F(HostLobbyScreenTest, TheServerInformationShowsBothLinksOfOneCodeAndCopiesThem) {
  TLobbyIPHost& host = HostScenario("ferrocove");
  // Taken once, before the window opens, so that both links are compared with the same code.
  const std::string code = host.FullConnectionsList().GetURN();
  // Set at the end of the callback: it stays false if the window never opened or an ASSERT left
  // the callback early.
  bool seen = false;
  AtNextPass([&] {
    // Opened modally over the lobby screen, which stays shown under it.
    ASSERT_TRUE(fMain->CurrentDialogIs(Window_ServerInfo));
    EXPECT_TRUE(Screen().Visible());
    EXPECT_EQ(Window_ServerInfo->eHostAddress2->Text(), "qor://connect/" + code);
    EXPECT_EQ(Window_ServerInfo->eHostAddress->Text(), std::string(kConnectPageUrl) + "?" + code);
    // The counts agree because no Steam address has been told here; the list of the window leaves
    // that one out.
    EXPECT_EQ(Window_ServerInfo->lbActualIPs->Count(),
              static_cast<std::int32_t>(host.FullConnectionsList().NetworkInterfaces().size()));
    // Both buttons share one handler, which tells them apart by the sender: BTN_Copy2 copies
    // eHostAddress2 and BTN_Copy copies eHostAddress. The second copy has to replace the first on
    // the clipboard.
    for (TCGButton* copy : {Window_ServerInfo->BTN_Copy2, Window_ServerInfo->BTN_Copy}) {
      EXPECT_EQ(MessageOf([copy] { Window_ServerInfo->BTN_CopyClick(copy); }), GetTextFromFile("[fServerInfo].Message1"));
      EXPECT_EQ(FPlatform.Clipboard, copy == Window_ServerInfo->BTN_Copy2 ? Window_ServerInfo->eHostAddress2->Text()
                                                                           : Window_ServerInfo->eHostAddress->Text());
    }
    seen = true;
    Window_ServerInfo->BTN_BackClick(nullptr);
  });
  Screen().BTN_ServerInfoClick(nullptr);
  // The click returns only after the window is closed, so the flag can be read right away.
  EXPECT_TRUE(seen);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
}

TEST_F(HostLobbyScreenTest, ASteamAddressJoinsTheListAndOpensTheInformationWhileOneThatDoesNotParseIsReported) {
  TLobbyIPHost& host = HostScenario("ferrocove");
  const std::size_t before = host.FullConnectionsList().NetworkInterfaces().size();
  // The count is copied out while the window is open, since the callback closes it before the
  // checks run.
  std::size_t listed = 0;
  AfterNextPass([&] {
    ASSERT_TRUE(fMain->CurrentDialogIs(Window_ServerInfo));
    listed = static_cast<std::size_t>(Window_ServerInfo->lbActualIPs->Count());
    Window_ServerInfo->BTN_BackClick(nullptr);
  });
  // The Steam dispatcher's thread tells the address.
  std::thread([&host] { host.ServerFakeIPReady("169.254.3.4:27015"); }).join();
  ASSERT_TRUE(PumpUntil([&] { return host.FullConnectionsList().NetworkInterfaces().size() == before + 1; }));
  Pump();
  // The new address is expected at the end, after those of the machine.
  const TAddressInfo& steam = host.FullConnectionsList().NetworkInterfaces().back();
  EXPECT_EQ(steam.AddressType, TAddressInfo::TAddressType::atSteam);
  EXPECT_EQ(steam.Description, "169.254.3.4:27015");
  EXPECT_EQ(steam.Addr.Addr.sa_family, 34);
  EXPECT_EQ(listed, before) << "the IP addresses leave the Steam address out; the links carry it";
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));

  std::thread([&host] { host.ServerFakeIPReady("not an address"); }).join();
  ASSERT_TRUE(PumpUntil([] { return fMain->ErrorVisible(); }));
  // The count still holds just the one Steam address from before, so the bad text added nothing.
  EXPECT_EQ(host.FullConnectionsList().NetworkInterfaces().size(), before + 1);
  EXPECT_EQ(TakeError(), GetTextFromFile("[Other].Exception_72"));
  // No callback waits to close a window this time, so the information window must not have opened.
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
}

TEST_F(HostLobbyScreenTest, APortTakenAlreadyIsReportedAndTheLobbyScreenDoesNotOpen) {
  // Another program listens on the port, on every address.
  const TSocketHandle blocker = SocketOpenStream(false);
  // The port is read back into this after binding, so the test needs no fixed number that might be
  // in use.
  TNetAddress address;
  ASSERT_EQ(SocketBind(blocker, address), 0);
  // Binding alone is not enough for the scene: the blocker really listens, as another program
  // would.
  ASSERT_EQ(SocketListen(blocker, 1), 0);
  ASSERT_EQ(SocketLocalAddress(blocker, address), 0);
  // The taken port is entered here, but the error is expected after Next on the scenarios, which
  // then remain the current dialog.
  OpenHostSettings(address.Port);
  Form_MultiplayerSettings->cgeSecretKey->SetText("secret");
  Form_MultiplayerSettings->BTN_NextClick(nullptr);
  Form_Campanings->CampClick(Form_Campanings->Camp[0]);
  Form_Scenarios->Scenario_Click(ScenarioButton("ferrocove"));
  Form_Scenarios->BTN_NextClick(nullptr);
  Pump();
  const std::string error = TakeError();
  // Only the beginning is compared: Message_2 with the error number filled in, then a line break.
  // What follows is left open.
  EXPECT_TRUE(error.starts_with(FormatDataText(GetTextFromFile("[Form_ScenarioSettings].Message_2"), EADDRINUSE) + "\r"))
      << error;
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenarios));
  // The blocker is closed last, so the port stays taken through all the checks.
  SocketClose(blocker);
}

}  // namespace
