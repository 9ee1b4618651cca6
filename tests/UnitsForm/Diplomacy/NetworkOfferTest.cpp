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
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/DiplomacyShown.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Lobby/InterfaceLobbies.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "tests/UnitsForm/ScriptedHostFixture.h"
#include "tests/support/screens/DiplomacyLists.h"

namespace NetworkOfferTest {

using enum TDiplomacyStatus;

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

class NetworkOfferTest : public TScriptedHostTest {
protected:
  // The diplomacy events show themselves, as the program's module "fDiplomacy" installs them.
  void SetUp() override { DiplomacyInitialize(); }
};

TEST_F(NetworkOfferTest, AHostsOfferOnTheFirstDayReachesTheClientAtTheStartOfItsFirstTurn) {
  FHost.Listen();
  const std::vector<std::uint8_t> state = HostsNewGame();
  ASSERT_NO_FATAL_FAILURE(Join(state));
  TLobbyBase& lobby = *TGameEngine::Lobby();
  ASSERT_NE(dynamic_cast<TLobbyIPClientInterface*>(&lobby), nullptr);
  {
    TLobbyReadLock lock(lobby);
    EXPECT_EQ(TGameEngine::Game()->GetDiplomaticStatus(kHostFraction, kClientFraction), dsNeutral);
  }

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
