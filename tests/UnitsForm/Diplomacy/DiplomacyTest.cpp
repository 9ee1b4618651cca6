// The diplomacy screen, the money window and the diplomacy events as they show themselves: the
// actions a status allows, what fog of war hides, an offer made this turn, the money window's
// bounds, and offers and requests answered, rejected by Esc or only looked at again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/DiplomacyMoney.h"
#include "UnitsForm/Diplomacy/DiplomacyShown.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/wMain.h"
#include "platform/Input.h"
#include "tests/UnitsForm/Zone/EconomyFixture.h"
#include "tests/support/screens/DiplomacyLists.h"

namespace {

using enum TDiplomacyStatus;

TEST(DiplomacyRulesTest, EachStatusAllowsItsButtonsAndNamesItsText) {
  struct TCase {
    TDiplomacyStatus Status;
    TDiplomacyStatusButtons Buttons;
    const char* Key;
  };
  const TCase cases[] = {
      {dsWar, {.Neutral = true}, "[Form_Diplomacy].FT_3"},
      {dsNeutral, {.War = true, .Alliance = true}, "[Form_Diplomacy].FT_1"},
      {dsAlly, {.BreakAlliance = true}, "[Form_Diplomacy].FT_2"},
      {dsAlwaysWar, {}, "[Form_Diplomacy].FT_4"},
      {dsAlwaysNeutral, {}, "[Form_Diplomacy].FT_6"},
      {dsAlwaysAlly, {}, "[Form_Diplomacy].FT_5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Ord(c.Status));
    EXPECT_EQ(DiplomacyStatusButtons(c.Status), c.Buttons);
    EXPECT_EQ(DiplomacyStatusKey(c.Status), c.Key);
  }
}

TEST(DiplomacyRulesTest, FogOfWarLeavesOnlyTheEntryOnTheActivePlayerOfAnotherFractionsList) {
  const std::vector<TFractionDiplomacyStatus> statuses = {{0, dsWar}, {2, dsAlly}, {3, dsNeutral}};
  struct TCase {
    bool Unrestricted, Fog;
    std::int32_t Active;
    std::vector<TFractionDiplomacyStatus> Visible;
  };
  const TCase cases[] = {
      {true, true, 2, statuses},          // the player's own list
      {false, false, 2, statuses},        // no fog (or the debug status)
      {false, true, 2, {{2, dsAlly}}},    // only whether they are allied with the player
      {false, true, 5, {}},               // no entry on the player: both lists empty
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Unrestricted << c.Fog << c.Active);
    EXPECT_EQ(VisibleDiplomacyStatuses(statuses, c.Unrestricted, c.Fog, c.Active), c.Visible);
  }
}

class DiplomacyScreenTest : public TEconomyScreensTest {
protected:
  void SetUp() override {
    DiplomacyInitialize();
    TEconomyScreensTest::SetUp();
    Form_Diplomacy->InicializeFractions();
    SetPurse(1000, 20);
  }
  void Open(const std::string& AOther) {
    Form_Diplomacy->Inicialization();
    Form_Diplomacy->InicializationDynamicDependenceObj(&Fraction(AOther));
  }
  TDiplomacyStatus Status(const std::string& AOther) {
    TLobbyReadLock lock(Lobby());
    return Player().GetDiplomaticStatus(Fraction(AOther));
  }
  // An event of class T from AFrom to ATo, applied; the history's copy.
  template <class T>
  T* Between(TFractionData& AFrom, TFractionData& ATo, const std::function<void(T&)>& AFill) {
    Change([&] { AFrom.SetResources(TFractionResources::frCommands, 10); });
    auto event = GetEventFactory().CreateEvent<T>();
    event->SetEventCreator(&AFrom);
    event->SetOtherFraction(&ATo);
    AFill(*event);
    EXPECT_TRUE(Lobby().AddAndProcessEvent(std::move(event), true));
    TGameHistoryLog& history = *TGameEngine::Events();
    return dynamic_cast<T*>(history.GetEvent(history.GetCount() - 1));
  }
  template <class T>
  T* FromOther(const std::string& AFrom, const std::function<void(T&)>& AFill) {
    return Between<T>(Fraction(AFrom), Player(), AFill);
  }
  template <class T>
  T* FromPlayer(const std::string& ATo, const std::function<void(T&)>& AFill) {
    return Between<T>(Player(), Fraction(ATo), AFill);
  }
  // The last event of the history as its display class T.
  template <class T>
  static T* LastShown() {
    TGameHistoryLog& history = *TGameEngine::Events();
    return dynamic_cast<T*>(history.GetEvent(history.GetCount() - 1));
  }
  // Presses Enter on the shown screen; whether it closed the screen (otherwise Back does).
  bool EnterCloses(TFractionScreen& AScreen) {
    PostKey(VK_RETURN);
    Pump();
    if (!fMain->CurrentDialogIs(&AScreen)) return true;
    AScreen.BTN_BackClick(nullptr);
    return false;
  }
  TDiplomacyOffer* OfferFrom(const std::string& AFrom, TDiplomacyStatus AType) {
    auto* offer = FromOther<TDiplomacyOfferBase>(AFrom, [&](auto& E) { E.SetTypeDiplomacyOffer(AType); });
    return dynamic_cast<TDiplomacyOffer*>(offer);
  }
  TDiplomacyRequestMoney* RequestFrom(const std::string& AFrom, std::int32_t AMoney) {
    auto* request = FromOther<TDiplomacyRequestMoneyBase>(AFrom, [&](auto& E) { E.SetMoney(AMoney); });
    return dynamic_cast<TDiplomacyRequestMoney*>(request);
  }
  static bool Shows(const TControl* AControl) { return AControl->Visible(); }
};

TEST_F(DiplomacyScreenTest, AnOfferMadeThisTurnHidesTheStatusButtonsAndSaysSo) {
  ASSERT_EQ(Status("drifters"), dsNeutral);
  Open("drifters");
  EXPECT_TRUE(Shows(Form_Diplomacy->BTN_Send_Alliance));
  EXPECT_TRUE(Shows(Form_Diplomacy->BTN_Send_War));
  EXPECT_FALSE(Shows(Form_Diplomacy->BTN_Send_Neutral));
  EXPECT_FALSE(Shows(Form_Diplomacy->BTN_Request_Money)) << "only allies are asked for money";
  EXPECT_EQ(Form_Diplomacy->L_Status->Caption(), Text("[Form_Diplomacy].FT_1"));
  EXPECT_EQ(MessageOf([&] { Form_Diplomacy->BTN_Send_AllianceClick(nullptr); }), "");
  EXPECT_FALSE(Shows(Form_Diplomacy->BTN_Send_Alliance));
  EXPECT_FALSE(Shows(Form_Diplomacy->BTN_Send_War));
  EXPECT_TRUE(Shows(Form_Diplomacy->cgpMessage));
  EXPECT_EQ(Form_Diplomacy->L_Message->Caption(), Text("[Form_Diplomacy].FT_0"));
  // Opening the screen again finds the offer in the history too.
  Open("drifters");
  EXPECT_FALSE(Shows(Form_Diplomacy->BTN_Send_Alliance));
  EXPECT_EQ(Form_Diplomacy->L_Message->Caption(), Text("[Form_Diplomacy].FT_0"));
  EXPECT_EQ(Resource(TFractionResources::frCommands), 20 - Constants().DiplomacyActionCost());
}

TEST_F(DiplomacyScreenTest, MoneyButtonsFollowTheOtherFractionsEntryAndDeclaringWarShowsItsReaction) {
  Open("lantern");  // it takes no diplomacy money
  EXPECT_FALSE(Shows(Form_Diplomacy->BTN_Send_Money));
  Open("drifters");
  EXPECT_TRUE(Shows(Form_Diplomacy->BTN_Send_Money));
  EXPECT_EQ(MessageOf([&] { Form_Diplomacy->BTN_Send_WarClick(nullptr); }), "");
  EXPECT_EQ(Status("drifters"), dsWar);
  EXPECT_EQ(Form_Diplomacy->L_Status->Caption(), Text("[Form_Diplomacy].FT_3"));
  EXPECT_TRUE(Shows(Form_Diplomacy->BTN_Send_Neutral));
  EXPECT_FALSE(Shows(Form_Diplomacy->BTN_Send_War));
  EXPECT_TRUE(Shows(Form_Diplomacy->cgpMessage));
  EXPECT_EQ(Form_Diplomacy->L_Message->Caption(), Fraction("drifters").ReactionToUnilateralAction(dsWar));
  // The player's enemies list shows the drifters now, at their index.
  const std::int32_t drifters = Fraction("drifters").FractionIndex();
  bool listed = false;
  for (std::int32_t i = 0; i < Form_Diplomacy->spYourEnemy->ComponentCount(); ++i) {
    const auto* icon = static_cast<const TControl*>(Form_Diplomacy->spYourEnemy->Components(i));
    if (i == drifters) listed = icon->Visible();
  }
  EXPECT_TRUE(listed);
}

TEST_F(DiplomacyScreenTest, TheMoneyWindowKeepsItsBoundsAndTheCommandPointsItNeeds) {
  struct TCase {
    bool Send;
    std::int32_t Money, Commands, Amount;
    std::string Message;
    bool Agreed;
  };
  const std::int32_t cost = Constants().DiplomacyActionCost();
  const TCase cases[] = {
      {true, 0, 20, 0, "", false},                                    // 0 does nothing
      {true, 100, 20, 100, "", true},
      {true, 100, cost - 1, 50, Text("[Common_Strings].NotEnoughCommands"), false},
      {false, 0, cost - 1, 50, Text("[Common_Strings].NotEnoughCommands"), false},
      {false, 0, 20, 50, "", true},                                   // asking needs no money
      {false, 0, 20, 0, "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Send ? "send " : "ask ") << c.Amount);
    SetPurse(c.Money, c.Commands);
    std::string message = "never pressed";
    std::int32_t maximum = -1;
    WhenShown(Window_DiplomacyMoney, [&] {
      maximum = Window_DiplomacyMoney->ValueMoney->MaxValue();
      Window_DiplomacyMoney->ValueMoney->SetValue(c.Amount);
      // A message nobody answers would hang the window and fail the test, so only an expected
      // one is waited for (a watcher left waiting would take the next case's message).
      if (c.Message.empty()) {
        Window_DiplomacyMoney->BTN_SendClick(nullptr);
        message.clear();
      } else {
        message = MessageOf([&] { Window_DiplomacyMoney->BTN_SendClick(nullptr); });
      }
      // Still open after a message or nothing: leave as Esc does.
      if (fMain->CurrentDialogIs(Window_DiplomacyMoney)) Window_DiplomacyMoney->BTN_BackClick(nullptr);
    });
    const bool agreed = Window_DiplomacyMoney->ShowModal(c.Send, Fraction("drifters").FractionIndex());
    EXPECT_EQ(agreed, c.Agreed);
    EXPECT_EQ(message, c.Message);
    EXPECT_EQ(maximum, c.Send ? c.Money : Constants().MoneyRequestLimit());
    EXPECT_EQ(Window_DiplomacyMoney->L_FractionName->Caption(), Fraction("drifters").Info().Name());
  }
}

TEST_F(DiplomacyScreenTest, EscOnAnOfferShownByTheReplayRejectsItAndShowingItAgainAnswersNothing) {
  TDiplomacyOffer* offer = OfferFrom("drifters", dsAlly);
  ASSERT_NE(offer, nullptr) << "the display class is installed";
  bool answerable = false;
  WhenShown(Form_Diplomacy, [&] {
    answerable = Form_Diplomacy->BTN_Accept->Visible() && !Form_Diplomacy->BTN_Back->Visible();
    Form_Diplomacy->BTN_BackClick(nullptr);
  });
  offer->AutoPlay();
  EXPECT_TRUE(answerable);
  ASSERT_NE(offer->Reply(), nullptr);
  EXPECT_FALSE(offer->Reply()->IsApply());
  EXPECT_EQ(Status("drifters"), dsNeutral);
  EXPECT_FALSE(offer->ArrivalOfferStatuses().empty()) << "the statuses at arrival are kept";
  // Shown from the log: no answer is possible and none is given.
  TDiplomacyOffer* second = OfferFrom("riverfolk", dsNeutral);
  WhenShown(Form_Diplomacy, [&] {
    answerable = Form_Diplomacy->BTN_Accept->Visible();
    Form_Diplomacy->BTN_BackClick(nullptr);
  });
  second->TryShow();
  EXPECT_EQ(second->Reply(), nullptr);
}

// The replay may come to an offer while the player has the diplomacy screen open himself, from a
// zone's menu, maybe with the money window over it: the offer takes their place, answerable, no
// money goes, and once the offer is answered the world is back.
TEST_F(DiplomacyScreenTest, AnOfferTheReplayShowsOverThePlayersOwnScreenTakesItsPlace) {
  struct TCase {
    const char* From;
    TDiplomacyStatus Offered;
    bool MoneyWindowOver;
  };
  for (const TCase& c : {TCase{"drifters", dsAlly, false}, TCase{"riverfolk", dsNeutral, true}}) {
    SCOPED_TRACE(c.From);
    TDiplomacyOffer* offer = OfferFrom(c.From, c.Offered);
    ASSERT_NE(offer, nullptr);
    std::int32_t zone = 0;
    {
      TLobbyReadLock lock(Lobby());
      for (std::int32_t z = 1; z <= Game().ZonesCount() && zone == 0; ++z)
        if (Game().GetZoneData(z)->Owner() == &Fraction(c.From)) zone = z;
    }
    ASSERT_NE(zone, 0);
    const std::int32_t money = Player().GetResources(TFractionResources::frMoney);
    bool moneyWindowShown = false, answerable = false;
    const auto replay = [&] {
      WhenShown(Form_Diplomacy, [&] {
        answerable = Form_Diplomacy->BTN_Accept->Visible() && Form_Diplomacy->BTN_Reject->Visible();
        Form_Diplomacy->BTN_BackClick(nullptr);
      });
      offer->AutoPlay();
    };
    WhenShown(Form_Diplomacy, [&] {
      if (!c.MoneyWindowOver) return replay();
      WhenShown(Window_DiplomacyMoney, [&] {
        moneyWindowShown = true;
        replay();
      });
      Form_Diplomacy->BTN_Send_MoneyClick(nullptr);
    });
    ZoneMenuOpener(TZoneMenuOpener::zmoDiplomacy)(zone);
    EXPECT_EQ(moneyWindowShown, c.MoneyWindowOver);
    EXPECT_TRUE(answerable);
    ASSERT_NE(offer->Reply(), nullptr);
    EXPECT_FALSE(offer->Reply()->IsApply()) << "closed unanswered, it is refused";
    EXPECT_FALSE(fMain->ErrorVisible()) << fErrorMsg->L_Text->Caption();
    EXPECT_TRUE(fMain->IsGameNotLocked()) << "the world is back";
    EXPECT_EQ(Player().GetResources(TFractionResources::frMoney), money);
  }
}

// An offer shown to its addressee: the words and the two answers inside the message box, above
// the bar under the buttons; once answered, the reaction and Back.
TEST_F(DiplomacyScreenTest, AnOffersAnswersStandInsideTheMessageBoxAboveTheButtonsBar) {
  TDiplomacyOffer* offer = OfferFrom("drifters", dsAlly);
  std::vector<std::vector<std::string>> across;
  bool inside = false;
  WhenShown(Form_Diplomacy, [&] {
    ASSERT_TRUE(Form_Diplomacy->BTN_Accept->Visible());
    across.push_back(AcrossTheButtonBar(*Form_Diplomacy));
    const TRect box = Form_Diplomacy->cgpMessage->GetClientRectWithOffset();
    inside = true;
    for (const TCGControl* part : {static_cast<const TCGControl*>(Form_Diplomacy->BTN_Accept),
                                   static_cast<const TCGControl*>(Form_Diplomacy->BTN_Reject),
                                   static_cast<const TCGControl*>(Form_Diplomacy->L_Message)}) {
      const TRect rect = part->GetClientRectWithOffset();
      inside = inside && rect.Top >= box.Top && rect.Bottom <= box.Bottom && rect.Left >= box.Left && rect.Right <= box.Right;
    }
    Form_Diplomacy->BTN_RejectClick(nullptr);
    across.push_back(AcrossTheButtonBar(*Form_Diplomacy));
    Form_Diplomacy->BTN_BackClick(nullptr);
  });
  offer->AutoPlay();
  EXPECT_TRUE(inside);
  EXPECT_EQ(across, (std::vector<std::vector<std::string>>{{}, {}}));
}

// The replay shows the player, in a row, a computer's break of their alliance made yesterday and
// an offer made after it; meanwhile the player made a truce (an answer earlier in the same
// replay). The break shows the player's statuses as they stand on its arrival, as the offer
// beside it does, and so again from the log.
TEST_F(DiplomacyScreenTest, ABreakShownToItsAddresseeAgreesWithTheOfferShownBesideIt) {
  Change([&] { Player().SetDiplomaticStatus(Fraction("drifters"), dsAlly); });
  auto* broken = dynamic_cast<TDiplomacyDowngrade*>(FromOther<TDiplomacyDowngradeBase>("drifters", [](auto&) {}));
  ASSERT_NE(broken, nullptr);
  TDiplomacyOffer* offer = OfferFrom("riverfolk", dsAlly);
  ASSERT_EQ(Status("ashen"), dsWar);
  Change([&] { Player().SetDiplomaticStatus(Fraction("ashen"), dsNeutral); });
  std::vector<std::vector<std::string>> shown;
  const auto note = [&] {
    shown.push_back(DiplomacyOtherSideShown());
    Form_Diplomacy->BTN_BackClick(nullptr);
  };
  WhenShown(Form_Diplomacy, note);
  broken->AutoPlay();
  WhenShown(Form_Diplomacy, note);
  offer->AutoPlay();
  WhenShown(Form_Diplomacy, note);
  broken->TryShow();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(std::count(shown[0].begin(), shown[0].end(), FractionName(&Fraction("ashen"))), 0) << "the truce is made";
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_EQ(shown[2], shown[0]);
  // Another player reads the break from the log as it was made.
  EXPECT_FALSE(broken->OtherStatuses() == broken->ArrivalOtherStatuses());
}

TEST_F(DiplomacyScreenTest, AcceptingAnOfferChangesTheStatusAndShowsTheReaction) {
  TDiplomacyOffer* offer = OfferFrom("drifters", dsAlly);
  std::string status, reaction;
  bool backShown = false;
  WhenShown(Form_Diplomacy, [&] {
    EXPECT_EQ(MessageOf([&] { Form_Diplomacy->BTN_AcceptClick(nullptr); }), "");
    status = Form_Diplomacy->L_Status->Caption();
    reaction = Form_Diplomacy->L_Message->Caption();
    backShown = Form_Diplomacy->BTN_Back->Visible() && !Form_Diplomacy->BTN_Accept->Visible();
    Form_Diplomacy->BTN_BackClick(nullptr);
  });
  offer->AutoPlay();
  EXPECT_EQ(Status("drifters"), dsAlly);
  EXPECT_EQ(status, Text("[Form_Diplomacy].FT_2"));
  EXPECT_EQ(reaction, Fraction("drifters").ReactionToResponse(dsAlly, true));
  EXPECT_TRUE(backShown);
}

// Every window that shows a fraction's words names that fraction over them, whoever reads them
// (a caption "They answer:" told the player his own answer was theirs), and Enter closes the
// windows that have Back alone, never an offer still to be answered.
TEST_F(DiplomacyScreenTest, EachShownEventNamesWhoseWordsItShowsAndEnterClosesItsBackAlone) {
  struct TSeen {
    std::string Speaker;
    bool EnterLeftTheOfferOpen = false;
    bool EnterClosed = false;
  };
  const auto speaker = [this](const std::string& AFraction) {
    return KeyWith("[Form_Diplomacy].MessageFrom", {FractionName(&Fraction(AFraction))});
  };
  const auto see = [&](const std::function<void()>& AShow, bool AAccept = false) {
    TSeen seen;
    WhenShown(Form_Diplomacy, [&] {
      if (AAccept) {
        PostKey(VK_RETURN);
        Pump();
        seen.EnterLeftTheOfferOpen = fMain->CurrentDialogIs(Form_Diplomacy) && Form_Diplomacy->BTN_Accept->Visible();
        Form_Diplomacy->BTN_AcceptClick(nullptr);
      }
      seen.Speaker = Form_Diplomacy->L_Text4->Visible() ? Form_Diplomacy->L_Text4->Caption() : "";
      seen.EnterClosed = EnterCloses(*Form_Diplomacy);
    });
    AShow();
    return seen;
  };
  const std::string player = Player().Identificator();

  // The player accepts the drifters' offer of alliance: the drifters' reaction.
  TDiplomacyOffer* offer = OfferFrom("drifters", dsAlly);
  const TSeen reaction = see([&] { offer->AutoPlay(); }, true);
  EXPECT_TRUE(reaction.EnterLeftTheOfferOpen);
  EXPECT_EQ(reaction.Speaker, speaker("drifters"));
  EXPECT_TRUE(reaction.EnterClosed);
  ASSERT_EQ(Status("drifters"), dsAlly);

  // The riverfolk answer the player's offer of alliance.
  FromPlayer<TDiplomacyOfferBase>("riverfolk", [](auto& E) { E.SetTypeDiplomacyOffer(dsAlly); });
  ASSERT_EQ(LastShown<TDiplomacyOffer>()->SetReply(false), "");
  TDiplomacyReply* answer = LastShown<TDiplomacyReply>();
  ASSERT_NE(answer, nullptr);
  // The player's own answer to the lantern, read again from the log.
  OfferFrom("lantern", dsAlly)->SetReply(false);
  TDiplomacyReply* own = LastShown<TDiplomacyReply>();
  ASSERT_NE(own, nullptr);
  // The ally asked for money refuses.
  FromPlayer<TDiplomacyRequestMoneyBase>("drifters", [](auto& E) { E.SetMoney(10); });
  ASSERT_EQ(LastShown<TDiplomacyRequestMoney>()->SetReply(false), "");
  TDiplomacyReplyMoney* money = LastShown<TDiplomacyReplyMoney>();
  ASSERT_NE(money, nullptr);
  // The drifters break the alliance.
  auto* broken = dynamic_cast<TDiplomacyDowngrade*>(FromOther<TDiplomacyDowngradeBase>("drifters", [](auto&) {}));
  ASSERT_NE(broken, nullptr);

  struct TCase {
    const char* Name;
    std::function<void()> Show;
    std::string Speaker;
  };
  const TCase cases[] = {
      {"an answer to the player's offer", [&] { answer->AutoPlay(); }, speaker("riverfolk")},
      {"the player's own answer", [&] { own->TryShow(); }, speaker(player)},
      {"an answer to the player's request", [&] { money->AutoPlay(); }, speaker("drifters")},
      {"a break of the alliance", [&] { broken->AutoPlay(); }, speaker("drifters")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSeen seen = see(c.Show);
    EXPECT_EQ(seen.Speaker, c.Speaker);
    EXPECT_TRUE(seen.EnterClosed);
  }
}

// An offer its addressee opens from the log before the replay showed it: before his turn it shows
// both sides' relations as the offer found them; on his turn it is answerable and shows them as
// they stand, before and after the answer.
TEST_F(DiplomacyScreenTest, AnOfferOpenedFromTheLogShowsBothSidesRelations) {
  ASSERT_EQ(Status("ashen"), dsWar);
  TDiplomacyOffer* offer = OfferFrom("ashen", dsNeutral);
  const std::string ashen = FractionName(&Fraction("ashen")), wardens = FractionName(&Player());
  const auto contains = [](const std::vector<std::string>& ASide, const std::string& AName) {
    return std::find(ASide.begin(), ASide.end(), AName) != ASide.end();
  };
  struct TSeen {
    bool Answerable = false;
    std::vector<std::string> Left, Right, LeftAccepted, RightAccepted;
  };
  const auto open = [&](bool AAccept) {
    TSeen seen;
    WhenShown(Form_Diplomacy, [&] {
      seen.Answerable = Form_Diplomacy->BTN_Accept->Visible() && Form_Diplomacy->BTN_Reject->Visible();
      seen.Left = DiplomacySideShown(false);
      seen.Right = DiplomacySideShown(true);
      if (AAccept) {
        Form_Diplomacy->BTN_AcceptClick(nullptr);
        seen.LeftAccepted = DiplomacySideShown(false);
        seen.RightAccepted = DiplomacySideShown(true);
      }
      Form_Diplomacy->BTN_BackClick(nullptr);
    });
    offer->TryShow();
    return seen;
  };
  Lobby().LockPlayer();  // not the player's turn
  const TSeen early = open(false);
  Lobby().UnlockPlayer();
  EXPECT_FALSE(early.Answerable);
  EXPECT_EQ(early.Left, (std::vector<std::string>{"war:", wardens, "allies:"})) << "the ashen with the player only";
  EXPECT_TRUE(contains(early.Right, ashen));
  const TSeen onTurn = open(true);
  EXPECT_TRUE(onTurn.Answerable);
  EXPECT_EQ(onTurn.Left, early.Left);
  EXPECT_EQ(onTurn.Right, early.Right);
  EXPECT_EQ(Status("ashen"), dsNeutral);
  EXPECT_EQ(onTurn.LeftAccepted, (std::vector<std::string>{"war:", "allies:"}));
  EXPECT_FALSE(contains(onTurn.RightAccepted, ashen));
  EXPECT_GT(onTurn.RightAccepted.size(), 2u) << "the player's other enemies are still listed";
}

// The amount typed as soon as the money window opens is taken, and Enter sends it.
TEST_F(DiplomacyScreenTest, TheMoneyWindowTakesTheAmountTypedAtOnceAndEnterSendsIt) {
  SetPurse(1000, 20);
  const std::int32_t drifters = [&] {
    TLobbyReadLock lock(Lobby());
    return Fraction("drifters").GetResources(TFractionResources::frMoney);
  }();
  Open("drifters");
  std::int32_t typed = -1;
  bool entered = false;
  WhenShown(Window_DiplomacyMoney, [&] {
    FPlatform.Type(Window(), "250");
    Pump();
    typed = Window_DiplomacyMoney->ValueMoney->Value();
    entered = EnterCloses(*Window_DiplomacyMoney);
  });
  Form_Diplomacy->BTN_Send_MoneyClick(nullptr);
  EXPECT_EQ(typed, 250);
  EXPECT_TRUE(entered);
  EXPECT_EQ(Resource(TFractionResources::frMoney), 750);
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Fraction("drifters").GetResources(TFractionResources::frMoney), drifters + 250);
}

TEST_F(DiplomacyScreenTest, AcceptingARequestThePlayerCannotPayShowsTheLackAndKeepsTheAnswers) {
  TDiplomacyRequestMoney* request = RequestFrom("drifters", 500);
  ASSERT_NE(request, nullptr);
  SetPurse(10, 20);
  std::string message;
  bool stillAnswerable = false;
  WhenShown(Form_Diplomacy, [&] {
    message = MessageOf([&] { Form_Diplomacy->BTN_AcceptClick(nullptr); });
    stillAnswerable = Form_Diplomacy->BTN_Accept->Visible() && Form_Diplomacy->BTN_Reject->Visible() &&
                      fMain->CurrentDialogIs(Form_Diplomacy);
    Form_Diplomacy->BTN_RejectClick(nullptr);
  });
  request->AutoPlay();
  EXPECT_EQ(message, Text("[Common_Strings].NotEnoughMoney"));
  EXPECT_TRUE(stillAnswerable);
  ASSERT_NE(request->Reply(), nullptr);
  EXPECT_FALSE(request->Reply()->IsApply());
  EXPECT_EQ(Resource(TFractionResources::frMoney), 10);
}

}  // namespace
