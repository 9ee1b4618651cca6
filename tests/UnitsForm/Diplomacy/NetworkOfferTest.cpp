// An offer a network host makes on the first day reaches the joining player at the start of his
// first turn, as the hot seat's and the computers' offers do: the client's program on the fake
// platform joins a scripted host over loopback TCP, takes the host's new game, and the host sends
// what its own turn made (an offer of alliance, the end of its turn, the client's start of day).
// The offer comes up with Accept and Reject and both fractions' relations; the player accepts it
// by a click, the relations then show the alliance, and the answer goes to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/DiplomacyShown.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Lobby/InterfaceLobbies.h"
#include "UnitsForm/Lobby/MultiPlayerType.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/MemoryResource.h"
#include "network/ConnectionList.h"
#include "network/LobbyMessages.h"
#include "tests/UnitsWindow/World/WorldFixture.h"
#include "tests/network/FakePeer.h"
#include "tests/network/StampedEvent.h"
#include "tests/support/screens/DiplomacyLists.h"

namespace NetworkOfferTest {

using enum TDiplomacyStatus;

constexpr std::int32_t kHostFraction = 0, kClientFraction = 1;  // vurnbasin's wardens and drifters
constexpr std::int64_t kClientId = 42;

// What a side of the diplomacy screen should show of AStatuses: the fractions at war, then the
// allies, by name; with AOnly of 0 or more, under fog of war, the entry on that fraction alone.
std::vector<std::string> SideOf(const std::vector<TFractionDiplomacyStatus>& AStatuses, std::int32_t AOnly = -1) {
  std::vector<std::string> war{"war:"}, allies{"allies:"};
  for (const TFractionDiplomacyStatus& entry : AStatuses) {
    if (AOnly >= 0 && entry.OtherFraction != AOnly) continue;
    const std::string name = FractionName(TGameEngine::Game()->GetFractionData(entry.OtherFraction));
    if (entry.Status == dsWar || entry.Status == dsAlwaysWar) war.push_back(name);
    if (entry.Status == dsAlly || entry.Status == dsAlwaysAlly) allies.push_back(name);
  }
  war.insert(war.end(), allies.begin(), allies.end());
  return war;
}

// Each list of a shown side in name order, as SideOf gives them.
std::vector<std::string> Sorted(std::vector<std::string> ASide) {
  const auto allies = std::find(ASide.begin(), ASide.end(), "allies:");
  std::sort(ASide.begin() + 1, allies);
  std::sort(allies + 1, ASide.end());
  return ASide;
}

class NetworkOfferTest : public TWorldTest {
protected:
  // The game stops while the host still listens: its end would be a lost host.
  ~NetworkOfferTest() override {
    if (TGameEngine::Lobby()) StopGame();
  }
  // The diplomacy events show themselves, as the program's module "fDiplomacy" installs them.
  void SetUp() override { DiplomacyInitialize(); }

  // The game a host sends a joining player: a new game of vurnbasin with the host's fraction and
  // the client's in two slots, begun here as the host begins its own and taken at the host's
  // first turn; the local game is left again.
  std::vector<std::uint8_t> HostsNewGame() {
    TLocalGameLobby& lobby = BeginGame("vurnbasin", {kHostFraction, kClientFraction});
    // The options the game was begun with, which the host tells a joining player.
    FSettings.EnableStoryEvents = lobby.EnableStoryEvents();
    FSettings.EnableRandomEvents = lobby.EnableRandomEvents();
    std::vector<std::uint8_t> state;
    {
      TLobbyWriteLock lock(lobby, "test");
      TGameData& game = *TGameEngine::Game();
      EXPECT_EQ(game.GetFractionData(kHostFraction)->Identificator(), "wardens");
      EXPECT_EQ(game.GetFractionData(kClientFraction)->Identificator(), "drifters");
      EXPECT_EQ(game.GetDiplomaticStatus(kHostFraction, kClientFraction), dsNeutral);
      game.GetFractionData(kHostFraction)->SetResources(TFractionResources::frCommands, 10);
      TLobbySaveGame head;
      head.RandomSeed = 12345;
      head.ActiveFraction = game.CurrentFraction();
      const std::unique_ptr<TMemoryResourceWriter> writer = head.CreateWriter();
      game.Save(*writer);
      TGameEngine::Events()->SaveEvents(*writer, game.CurrentStep() - 1);
      state = writer->GetMemory().Bytes();
    }
    StopGame();
    return state;
  }

  // The client joins FHost from the multiplayer screen and takes AState.
  void Join(const std::vector<std::uint8_t>& AState) {
    PostClick(*Form_MainMenu->BTN_MultiPlay);
    ASSERT_TRUE(PumpUntil([] {
      return fMain->CurrentDialogIs(Form_MultiPlayerType) && Form_MultiPlayerType->BTN_LocalHost->Enabled();
    }));
    auto list = std::make_unique<TConnectionList>();
    TAddressInfo address;
    ASSERT_TRUE(ParseHostAddress("127.0.0.1:" + std::to_string(FHost.ListenPort()), address));
    list->AddNetworkInterface(address);
    Form_MultiPlayerType->ConnectTo(std::move(list));
    ASSERT_TRUE(FHost.Accept());
    ASSERT_TRUE(FHost.WaitFor(LOBBY_Connected).has_value());
    FHost.SendRecord(LOBBY_Info, BundledNewGameInfo(kClientId, "jorv", "vurnbasin"));
    ASSERT_TRUE(PumpUntil([] { return fMain->CurrentDialogIs(Form_Scenario_Settings); }));
    TLobbyPlayersChanged players;
    players.MaxPlayersCount = 2;
    players.Data = {{0, kHostFraction, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                    {kClientId, kClientFraction, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Client"}};
    FHost.SendRecord(LOBBY_PlayersChanged, players);
    FHost.SendRecord(LOBBY_ChangeSettings, FSettings);
    FHost.Send(LOBBY_GameBegin);
    FHost.Send(LOBBY_SaveData, AState);
    ASSERT_TRUE(PumpUntil([] {
      TLobbyBase* lobby = TGameEngine::Lobby();
      return lobby && lobby->IsGameStarted() && !TGameEngine::GameLoading() && fMain->GameFrame() == Form_World &&
             Form_World->MapReady();
    }));
  }

  // The host sends an event of class T of its game, made by AFill, stamped as the client's next.
  template <class T, class TFill>
  void HostSends(TFill AFill) {
    TLobbyBase& lobby = *TGameEngine::Lobby();
    std::int64_t id = 0;
    std::vector<std::uint8_t> payload;
    {
      TLobbyReadLock lock(lobby);
      TStamped<T> event;
      event.Create();
      AFill(event);
      id = lobby.EventIdGenerator() + 1;
      event.Stamp(lobby.RandomSeed(), id, event.EventStep());
      payload = WriteGameEventPayload(event);
    }
    FHost.Send(LOBBY_GameEvent, payload);
    ASSERT_TRUE(PumpUntil([&] { return lobby.EventIdGenerator() >= id; }));
  }

  static TFractionData* FractionAt(std::int32_t AIndex) { return TGameEngine::Game()->GetFractionData(AIndex); }

  TFakePeer FHost;
  TLobbySettings FSettings;
};

TEST_F(NetworkOfferTest, AHostsOfferOnTheFirstDayReachesTheClientAtTheStartOfItsFirstTurn) {
  FHost.Listen();
  const std::vector<std::uint8_t> state = HostsNewGame();
  ASSERT_NO_FATAL_FAILURE(Join(state));
  TLobbyBase& lobby = *TGameEngine::Lobby();
  ASSERT_NE(dynamic_cast<TLobbyIPClientInterface*>(&lobby), nullptr);

  // What the player sees of the offer: when it came, and once he accepted it.
  struct TSeen {
    bool Shown = false;
    bool FromTheHost = false;
    std::int32_t Active = -1;
    bool AcceptAndReject = false;
    std::vector<std::string> Host, Client, HostExpected, ClientExpected;
  } arrived, accepted;
  int step = 0;
  const auto note = [](TSeen& ASeen) {
    ASeen.Shown = true;
    TDiplomacyOffer* offer = Form_Diplomacy->FOffer;
    ASeen.FromTheHost = offer && offer->EventCreator() == FractionAt(kHostFraction) &&
                        offer->OtherFraction() == FractionAt(kClientFraction);
    ASeen.Active = TGameEngine::Lobby()->GetActivePlayerFraction();
    ASeen.AcceptAndReject = Form_Diplomacy->BTN_Accept->Visible() && Form_Diplomacy->BTN_Reject->Visible();
    ASeen.Host = Sorted(DiplomacySideShown(false));
    ASeen.Client = Sorted(DiplomacySideShown(true));
    TLobbyReadLock lock(*TGameEngine::Lobby());
    // The host's relations under fog of war: only the one with the player.
    ASeen.HostExpected = Sorted(SideOf(FractionAt(kHostFraction)->GetAllDiplomaticStatuses(), kClientFraction));
    ASeen.ClientExpected = Sorted(SideOf(FractionAt(kClientFraction)->GetAllDiplomaticStatuses()));
  };
  EveryPass([&] {
    if (!fMain->CurrentDialogIs(Form_Diplomacy) || fMain->IsAwaiting()) return false;
    if (step == 0) {
      note(arrived);
      step = 1;
      PostClick(*Form_Diplomacy->BTN_Accept);
      return true;
    }
    if (step == 1 && Form_Diplomacy->BTN_Back->Visible()) {
      note(accepted);
      step = 2;
      PostClick(*Form_Diplomacy->BTN_Back);
      return true;
    }
    return false;
  });

  // The host's first turn: its offer of alliance, its end; then the client's turn begins.
  HostSends<TDiplomacyOfferBase>([](TDiplomacyOfferBase& AOffer) {
    AOffer.SetOtherFraction(FractionAt(kClientFraction));
    AOffer.SetTypeDiplomacyOffer(dsAlly);
  });
  HostSends<TFractionEndRoundEventBase>([](TFractionEndRoundEventBase&) {});
  HostSends<TFractionStartDayBase>(
      [](TFractionStartDayBase& AStart) { AStart.SetFraction(FractionAt(kClientFraction)); });
  ASSERT_TRUE(PumpUntil([&] {
    return step == 2 || (fMain->CurrentDialogIs(Window_StartStep) && !TGameEngine::Events()->UseAutoPlay());
  })) << "the client's turn did not begin";

  ASSERT_TRUE(arrived.Shown) << "the offer was not shown at the start of the turn";
  EXPECT_TRUE(arrived.FromTheHost);
  EXPECT_EQ(arrived.Active, kClientFraction);
  EXPECT_TRUE(arrived.AcceptAndReject);
  EXPECT_EQ(arrived.Host, arrived.HostExpected);
  EXPECT_EQ(arrived.Client, arrived.ClientExpected);
  EXPECT_GT(arrived.Client.size(), 2u) << "the player's own relations are listed";
  ASSERT_TRUE(accepted.Shown);
  EXPECT_EQ(accepted.Host, accepted.HostExpected);
  EXPECT_EQ(accepted.Client, accepted.ClientExpected);
  EXPECT_NE(std::find(accepted.Host.begin(), accepted.Host.end(), FractionName(FractionAt(kClientFraction))),
            accepted.Host.end())
      << "the host's side shows the alliance with the player";
  {
    TLobbyReadLock lock(lobby);
    EXPECT_EQ(TGameEngine::Game()->GetDiplomaticStatus(kHostFraction, kClientFraction), dsAlly);
  }
  // The answer went to the host.
  const auto sent = FHost.WaitFor(LOBBY_GameEvent);
  ASSERT_TRUE(sent.has_value());
  std::unique_ptr<TBaseEvent> answer;
  {
    TLobbyReadLock lock(lobby);
    answer = ReadGameEventPayload(sent->Payload);
  }
  const auto* reply = dynamic_cast<const TDiplomacyReplyBase*>(answer.get());
  ASSERT_NE(reply, nullptr);
  EXPECT_TRUE(reply->IsApply());
  EXPECT_EQ(reply->EventCreator(), FractionAt(kClientFraction));
  StopGame();
}

}  // namespace NetworkOfferTest
