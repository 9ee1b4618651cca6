// A network host loads a save and gives it up again (Back from its settings), then begins a
// new game of the same scenario, or another save: the game begun is the one chosen last, with
// the slots the game settings show; a save in which a player's fraction was beaten begins
// without his slot taken. The saves are of a game of ferrocove begun here in a lobby that stands
// for a network game's, coded with the host's password.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/FileManager.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "core/Streams.h"
#include "network/LobbyMessages.h"
#include "network/LobbyRefusals.h"
#include "tests/UnitsForm/MultiplayerFixture.h"
#include "tests/UnitsForm/Saves/SavesFixture.h"
#include "tests/network/FakePeer.h"

namespace {

constexpr const char* kKey = "secret";  // the host's save password, as its lobby keeps it

// What a game stands at: its day, each fraction's money and each zone's owner.
struct TStanding {
  std::int32_t Day = 0;
  std::vector<std::int32_t> Money;
  std::vector<std::string> Owners;
  bool operator==(const TStanding&) const = default;
};

void PrintTo(const TStanding& AStanding, std::ostream* AOut) {
  *AOut << "day " << AStanding.Day << ", money";
  for (const std::int32_t money : AStanding.Money) *AOut << ' ' << money;
  *AOut << ", owners";
  for (const std::string& owner : AStanding.Owners) *AOut << ' ' << (owner.empty() ? "-" : owner);
}

TStanding Standing() {
  TRunningLobbyReadLock lock;
  const TGameData& game = TGameEngine::RunningGame();
  TStanding standing;
  standing.Day = game.CurrentStep();
  for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i)
    standing.Money.push_back(game.GetFractionData(i)->GetResources(TFractionResources::frMoney));
  for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone) {
    const TFractionData* owner = game.GetZoneData(zone)->Owner();
    standing.Owners.push_back(owner ? owner->Identificator() : std::string());
  }
  return standing;
}

// The player of this machine may act on the world screen.
bool PlayersTurn() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  return lobby && lobby->IsGameStarted() && !TGameEngine::GameLoading() && fMain->CurrentDialogIs(Form_World) &&
         !fMain->IsAwaiting() && !lobby->IsReadOnly();
}

class HostGivesUpASaveTest : public TMultiplayerTest {
protected:
  HostGivesUpASaveTest() {
    // The start of a turn, the day's news and the word that a game was loaded are closed as a
    // player closes them.
    EveryPass([] {
      if (fMain->CurrentDialogIs(Window_StartStep))
        Window_StartStep->BTN_NextClick(nullptr);
      else if (fMain->CurrentDialogIs(Window_Event))
        Window_Event->BTN_NextClick(nullptr);
      else if (fMain->CurrentDialogIs(Window_Msg))
        Window_Msg->BTN_NextClick(nullptr);
      else
        return false;
      return true;
    });
  }
  ~HostGivesUpASaveTest() override {
    // The host's game goes before its peer (a member): a peer gone first is a player to wait for.
    TGameEngine::SetLobby(nullptr);
  }

  // A game of ferrocove in a network game's lobby of two slots, as it stands at its first turn
  // (Fresh), saved twice: "other" with its two slots after the drifters were given money
  // (Other), and "held" with one slot after the first fraction took every zone but the main
  // bases and a fortune (Held). The game is stopped again and the main menu shows.
  void MakeSaves() {
    TNetworkLikeLobby* lobby = nullptr;
    ASSERT_NO_FATAL_FAILURE(BeginGameToSave(lobby));
    Fresh = Standing();
    const auto change = [lobby](const std::function<void(TGameData&)>& AChange) {
      TLobbyWriteLock lock(*lobby, "test");
      AChange(TGameEngine::RunningGame());
    };
    change([](TGameData& AGame) { AGame.GetFractionData(1)->SetResources(TFractionResources::frMoney, 12345); });
    lobby->DoSave("\\:userData\\saves\\other.qorms");
    Other = Standing();
    change([lobby](TGameData& AGame) {
      TFractionData& first = *AGame.GetFractionData(0);
      first.SetResources(TFractionResources::frMoney, 66330);
      for (std::int32_t zone = 1; zone <= AGame.ZonesCount(); ++zone) {
        TZoneData& data = *AGame.GetZoneData(zone);
        if (!data.Owner() || data.Owner()->MainZone() != &data) data.SetOwner(&first);
      }
      lobby->RemovePlayer(1);
    });
    lobby->DoSave("\\:userData\\saves\\held.qorms");
    Held = Standing();
    ASSERT_NE(Held, Fresh);
    StopTheGame();
  }
  // The same game saved as "alive" at its first turn and as "beaten" once the drifters have lost
  // every zone to the wardens (Beaten); both saves list the two slots. The game is stopped again.
  void MakeBeatenSaves() {
    TNetworkLikeLobby* lobby = nullptr;
    ASSERT_NO_FATAL_FAILURE(BeginGameToSave(lobby));
    lobby->DoSave("\\:userData\\saves\\alive.qorms");
    {
      TLobbyWriteLock lock(*lobby, "test");
      TGameData& game = TGameEngine::RunningGame();
      for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone)
        if (TZoneData& data = *game.GetZoneData(zone); data.Owner() == game.GetFractionData(1))
          data.SetOwner(game.GetFractionData(0));
    }
    lobby->DoSave("\\:userData\\saves\\beaten.qorms");
    Beaten = Standing();
    ASSERT_EQ(std::count(Beaten.Owners.begin(), Beaten.Owners.end(), "drifters"), 0);
    StopTheGame();
  }
  // A game of ferrocove in a network game's lobby of two slots, the wardens' and the drifters',
  // begun up to its first turn, coded with the host's password.
  void BeginGameToSave(TNetworkLikeLobby*& ALobby) {
    auto* lobby = new TNetworkLikeLobby(2);
    ALobby = lobby;
    lobby->SetSecretKey(kKey);
    TGameEngine::SetLobby(TLobbyPtr(lobby));
    lobby->SetCampaign("jorv", "ferrocove");
    lobby->BeginLobbyInit(nullptr);
    lobby->SetPlayerFraction(0, 0);
    lobby->SetPlayerFraction(1, 1);
    lobby->BeginGame();
    ASSERT_TRUE(PumpUntil(PlayersTurn)) << "the game to save did not begin";
  }
  // The game made to be saved stops, and the main menu shows.
  void StopTheGame() {
    TGameEngine::StopGame(nullptr);
    ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_MainMenu) && !TGameEngine::GameClosing(); }));
  }

  // The host on a free port with two players and the save password, on the campaigns.
  void Host() {
    OpenHostSettings(FreeLoopbackPort());
    PostClick(*Form_MultiplayerSettings->RBTN_PC[0]);
    Form_MultiplayerSettings->cgeSecretKey->SetText(kKey);
    PostClick(*Form_MultiplayerSettings->BTN_Next);
    Pump();
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
  }
  // The campaigns' load, the save AName chosen with a double click; its settings show.
  void LoadSave(const std::string& AName) {
    PostClick(*Form_Campanings->BTN_LoadSave);
    AfterNextPass([AName] {
      const auto& names = Window_SavesList->List_Saves->Items();
      for (std::int32_t i = 0; i < names.Count(); ++i)
        if (names.Get(i) == AName) Window_SavesList->List_Saves->SetItemIndex(i);
      Window_SavesList->List_SavesDblClick(nullptr);
    });
    Pump();
    ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); })) << AName;
    ASSERT_FALSE(TGameEngine::Lobby()->IsNewGame()) << AName;
  }
  // Back from a save's settings to the campaigns.
  void GiveUpTheSave() {
    PostClick(*Form_Scenario_Settings->BTN_Back);
    ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Campanings); }));
  }
  // The peer joins the host's lobby and, in a new game, asks for AFraction: empty once it sits
  // in the second slot with AFraction, else the host's refusal.
  std::string Join(std::int32_t AFraction) {
    auto& host = *dynamic_cast<TLobbyIPHost*>(TGameEngine::Lobby());
    Peer.Connect(host.ListenPorts().front());
    Peer.SendRecord(LOBBY_Connected, TLobbyConnected{"Peer", 0});
    const std::optional<TReceivedFrame> answer = Peer.Next();
    if (!answer) return "(no answer)";
    if (answer->Type == LOBBY_Error) return TLobbyRawData::Read(answer->Payload).Text;
    if (answer->Type != LOBBY_Info) return "(answered " + std::to_string(answer->Type) + ")";
    const std::int64_t id = TLobbyInfo::Read(answer->Payload).YourId;
    if (host.IsNewGame()) Peer.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{id, AFraction});
    const bool seated = PumpUntil([&] {
      TLobbyReadLock lock(host);
      return host.PlayersCount() == 2 && host.PlayerFraction(1) == AFraction &&
             host.GetClientState(1) == TClientState::psOnline;
    });
    return seated ? std::string() : "(not seated)";
  }
  // The host's Next, until the host's first turn.
  void Begin() {
    PostClick(*Form_Scenario_Settings->BTN_Next);
    ASSERT_TRUE(PumpUntil(PlayersTurn)) << "the host's game did not begin";
  }

  TStanding Fresh, Other, Held, Beaten;
  TFakePeer Peer;
};

TEST_F(HostGivesUpASaveTest, ANewGameAfterASaveGivenUpIsFreshWithTheSlotsTheSettingsShow) {
  ASSERT_NO_FATAL_FAILURE(MakeSaves());
  Host();
  LoadSave("held");
  EXPECT_EQ(TGameEngine::Lobby()->MaxPlayersCount(), 1) << "the save's one slot";
  GiveUpTheSave();
  EXPECT_EQ(TGameEngine::Lobby()->MaxPlayersCount(), 2) << "the slots the settings show";
  EXPECT_EQ(FM->GetFileStream(":active:\\main.ini", {})->ReadAll().find("SaveGameVersion"), std::string::npos)
      << "the scenario's own main.ini, no save's";
  // Back to the game settings, which read as they did, and on to a new game of the same scenario.
  PostClick(*Form_Campanings->BTN_Back);
  Pump();
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_MultiplayerSettings));
  EXPECT_TRUE(TForm_MultiplayerSettings::Marked(*Form_MultiplayerSettings->RBTN_PC[0])) << "two players";
  OpenScenarioSettings("ferrocove");
  ASSERT_TRUE(TGameEngine::Lobby()->IsNewGame());

  ASSERT_EQ(Join(1), "") << "two players, as the settings show";
  Form_Scenario_Settings->Logo_GroupClick(Form_Scenario_Settings->cgsbGroups->FindComponent("Logo_Group0"));
  ASSERT_NO_FATAL_FAILURE(Begin());
  EXPECT_EQ(Standing(), Fresh) << "the first day of a new game, nothing of the save's";
}

TEST_F(HostGivesUpASaveTest, AnotherSaveChosenAfterOneGivenUpBeginsItsOwnGame) {
  ASSERT_NO_FATAL_FAILURE(MakeSaves());
  Host();
  LoadSave("held");
  GiveUpTheSave();
  LoadSave("other");
  EXPECT_EQ(TGameEngine::Lobby()->MaxPlayersCount(), 2);

  ASSERT_EQ(Join(1), "");
  ASSERT_NO_FATAL_FAILURE(Begin());
  EXPECT_EQ(Standing(), Other) << "the save chosen last";
}

// A save made after the drifters lost their last zone still lists their player's slot: hosted,
// its Next begins the game without waiting for anybody there, and nobody may take that slot (a
// beaten fraction never has a turn). The same game saved while the drifters still held their
// zones waits for their player.
TEST_F(HostGivesUpASaveTest, ASaveWithABeatenPlayersFractionBeginsWithoutWaitingForItsSlot) {
  ASSERT_NO_FATAL_FAILURE(MakeBeatenSaves());
  Host();
  LoadSave("alive");
  EXPECT_EQ(MessageOf([] { Form_Scenario_Settings->BTN_NextClick(nullptr); }),
            GetTextFromFile("[Form_ScenarioSettings].Message_6"))
      << "the drifters' player is waited for";
  EXPECT_FALSE(TGameEngine::Lobby()->IsGameStarted());
  GiveUpTheSave();

  LoadSave("beaten");
  EXPECT_EQ(TGameEngine::Lobby()->MaxPlayersCount(), 2) << "the save's two slots";
  EXPECT_EQ(Join(1), RefusalFull.Wire) << "the beaten fraction's slot is no place to take";
  GiveUpTheSave();

  // Nobody has come: the game begins all the same.
  LoadSave("beaten");
  ASSERT_EQ(MessageOf([] { Form_Scenario_Settings->BTN_NextClick(nullptr); }), "");
  ASSERT_TRUE(PumpUntil(PlayersTurn)) << "the host's game did not begin";
  EXPECT_EQ(Standing(), Beaten);
  auto& host = *dynamic_cast<TLobbyIPHost*>(TGameEngine::Lobby());
  EXPECT_EQ(host.GetClientState(1), TClientState::psOffline);
}

}  // namespace
