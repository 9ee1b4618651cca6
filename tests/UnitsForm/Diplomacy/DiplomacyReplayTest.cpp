// Diplomacy between two players at one machine: an offer and a money request made on one
// player's turn are shown by the world screen's replay to the other player when their turn
// begins, answerable, and never to the player who made them. A computer's offer made after a
// turn the player ended at once reaches the player on the next turn all the same.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/DiplomacyMoney.h"
#include "UnitsForm/Diplomacy/DiplomacyShown.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/Threads.h"
#include "platform/Input.h"
#include "platform/Timers.h"
#include "services/Global.h"
#include "tests/UnitsForm/ShownTexts.h"
#include "tests/UnitsWindow/World/WorldFixture.h"

namespace DiplomacyReplayTest {

// Holds the event thread for the event of one day between the lobby's lock let go and the
// history keeping the event: the interface may hear of the change before the history has it.
class THistoryGate {
public:
  void Arm(std::int32_t ADay) {
    FReached.ResetEvent();
    FRelease.ResetEvent();
    FDay = ADay;
  }
  // Event thread, no lock held.
  void Pass(std::int32_t ADay) {
    std::int32_t armed = ADay;
    if (!FDay.compare_exchange_strong(armed, -1)) return;
    FReached.SetEvent();
    FRelease.WaitFor(60000);
  }
  bool Reached() const { return FReached.IsSet(); }
  // Also disarms it.
  void Release() {
    FDay = -1;
    FRelease.SetEvent();
  }

private:
  std::atomic<std::int32_t> FDay{-1};
  TEvent FReached, FRelease;
};

// What the computers of the scripted game do: each ends its turn on the lobby's task thread, as
// the computer plays; OfferFrom offers the player a truce or an alliance on day OfferDay. It
// outlives every game, whose threads may still read it while a failed test stops the game.
struct TScript {
  std::atomic<std::int32_t> OfferFrom{-1};
  std::atomic<std::int32_t> OfferDay{-1};
  std::atomic<std::int32_t> OffersMade{0};
  THistoryGate PlayersStart;
  THistoryGate NewDay;

  // Nothing scripted, nothing held.
  void Reset() {
    OfferFrom = -1;
    OfferDay = -1;
    OffersMade = 0;
    PlayersStart.Release();
    NewDay.Release();
  }
};
TScript& Script() {
  static TScript script;
  return script;
}

// The lobby's own way to run a step once the writer has let go, as its events use it.
struct TAfterUnlock : TLobbyBase {
  static void Run(TLobbyBase& ALobby, TThreadMethod AProc) {
    const auto after = &TAfterUnlock::AfterUnlockWrite;
    (ALobby.*after)(std::move(AProc));
  }
};

void ComputersTurn(TLobbyBase& ALobby, TFractionData& AFraction, std::int32_t ADay) {
  TGameData& game = TGameEngine::RunningGame();
  if (AFraction.FractionIndex() == Script().OfferFrom && ADay == Script().OfferDay) {
    TFractionData& player = *game.GetFractionData(ALobby.GetActivePlayerFraction());
    auto offer = GetEventFactory().CreateEvent<TDiplomacyOfferBase>();
    {
      TLobbyWriteLock lock(ALobby, "test");
      AFraction.SetResources(TFractionResources::frCommands, 10);
      offer->SetTypeDiplomacyOffer(AFraction.GetDiplomaticStatus(player) == TDiplomacyStatus::dsWar
                                       ? TDiplomacyStatus::dsNeutral
                                       : TDiplomacyStatus::dsAlly);
    }
    offer->SetEventCreator(&AFraction);
    offer->SetOtherFraction(&player);
    if (ALobby.AddAndProcessEvent(std::move(offer), true)) ++Script().OffersMade;
  }
  auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
  end->SetEventCreator(&AFraction);
  ALobby.AddAndProcessEvent(std::move(end), true);
}

class TScriptedStartOfDay : public TFractionStartDayBase {
  TV_EVENT_CLASS(TScriptedStartOfDay, TFractionStartDayBase)

public:
  void DoProcess() override {
    TFractionStartDayBase::DoProcess();
    TLobbyBase& lobby = RunningLobby();
    TFractionData* fraction = FFraction;
    const std::int32_t day = FEventStep;
    if (!fraction) return;
    if (lobby.IsActivePlayerFraction(fraction->FractionIndex()))
      TAfterUnlock::Run(lobby, [day] { Script().PlayersStart.Pass(day); });
    else
      lobby.QueueTask([&lobby, fraction, day] { ComputersTurn(lobby, *fraction, day); });
  }
};

class THeldNewDay : public TNewDayStarted {
  TV_EVENT_CLASS(THeldNewDay, TNewDayStarted)

public:
  void DoProcess() override {
    TNewDayStarted::DoProcess();
    const std::int32_t day = FEventStep;
    TAfterUnlock::Run(RunningLobby(), [day] { Script().NewDay.Pass(day); });
  }
};

class DiplomacyReplayTest : public TWorldTest {
protected:
  void SetUp() override { DiplomacyInitialize(); }

  // AEvent from fraction 0 to fraction 1, handed to the lobby; the history's copy.
  template <class T>
  T* Submit(TLocalGameLobby& ALobby, std::unique_ptr<T> AEvent) {
    {
      TLobbyWriteLock lock(ALobby, "test");
      TGameEngine::Game()->GetFractionData(0)->SetResources(TFractionResources::frCommands, 10);
    }
    AEvent->SetEventCreator(TGameEngine::Game()->GetFractionData(0));
    AEvent->SetOtherFraction(TGameEngine::Game()->GetFractionData(1));
    EXPECT_TRUE(ALobby.AddAndProcessEvent(std::move(AEvent), true));
    TGameHistoryLog& history = *TGameEngine::Events();
    return dynamic_cast<T*>(history.GetEvent(history.GetCount() - 1));
  }

  // An offer one step above the two fractions' status, from fraction 0 to fraction 1.
  TDiplomacyOffer* SubmitOffer(TLocalGameLobby& ALobby) {
    TDiplomacyStatus status;
    {
      TLobbyReadLock lock(ALobby);
      status = TGameEngine::Game()->GetFractionData(0)->GetDiplomaticStatus(*TGameEngine::Game()->GetFractionData(1));
    }
    EXPECT_TRUE(status == TDiplomacyStatus::dsWar || status == TDiplomacyStatus::dsNeutral);
    auto offerEvent = GetEventFactory().CreateEvent<TDiplomacyOfferBase>();
    offerEvent->SetTypeDiplomacyOffer(status == TDiplomacyStatus::dsWar ? TDiplomacyStatus::dsNeutral
                                                                        : TDiplomacyStatus::dsAlly);
    return dynamic_cast<TDiplomacyOffer*>(Submit(ALobby, std::move(offerEvent)));
  }
};

TEST_F(DiplomacyReplayTest, AnOfferAndAMoneyRequestReachTheOtherHotSeatPlayerOnTheirTurn) {
  TLocalGameLobby& lobby = BeginGame("vurnbasin", {0, 1});
  DismissWindows();
  ASSERT_TRUE(WaitForPlayersTurn());
  ASSERT_EQ(lobby.GetActivePlayerFraction(), 0);
  // Whose turn it was when the diplomacy screen came up, and whether it could be answered;
  // closed without an answer each time.
  struct TShown {
    std::int32_t Active;
    bool Answerable;
  };
  std::vector<TShown> shown;
  EveryPass([&] {
    if (!fMain || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
    shown.push_back({TGameEngine::Lobby()->GetActivePlayerFraction(),
                     Form_Diplomacy->BTN_Accept->Visible() && Form_Diplomacy->BTN_Reject->Visible()});
    Form_Diplomacy->BTN_BackClick(nullptr);
    return true;
  });

  TDiplomacyOffer* offer = SubmitOffer(lobby);
  auto requestEvent = GetEventFactory().CreateEvent<TDiplomacyRequestMoneyBase>();
  requestEvent->SetMoney(10);
  auto* request = dynamic_cast<TDiplomacyRequestMoney*>(Submit(lobby, std::move(requestEvent)));
  ASSERT_NE(offer, nullptr) << "the display class is installed";
  ASSERT_NE(request, nullptr);

  // The maker's turn goes on without either shown; the turn passes to the other player.
  Pump(40);
  EXPECT_TRUE(shown.empty());
  Form_World->MBTN_StepClick();
  ASSERT_TRUE(WaitForPlayersTurn());
  EXPECT_EQ(lobby.GetActivePlayerFraction(), 1);
  ASSERT_TRUE(PumpUntil([&] { return offer->Reply() && request->Reply(); }));
  ASSERT_EQ(shown.size(), 2u);
  for (const TShown& s : shown) {
    EXPECT_EQ(s.Active, 1);
    EXPECT_TRUE(s.Answerable);
  }
  EXPECT_FALSE(offer->Reply()->IsApply());
  EXPECT_FALSE(request->Reply()->IsApply());
}

// Declaring war in hot seat: the computer's fraction answers with its scripted words; the fraction
// a person at the same machine plays says nothing, nobody having spoken for him.
TEST_F(DiplomacyReplayTest, DeclaringWarShowsTheScriptedAnswerOfAComputersFractionOnly) {
  BeginGame("vurnbasin", {0, 1});
  DismissWindows();
  ASSERT_TRUE(WaitForPlayersTurn());
  TGameData& game = TGameEngine::RunningGame();
  struct TCase {
    std::int32_t Fraction;
    bool Answers;
  };
  for (const TCase& c : {TCase{1, false}, TCase{2, true}}) {
    TFractionData& player = *game.GetFractionData(0);
    TFractionData& other = *game.GetFractionData(c.Fraction);
    SCOPED_TRACE(other.Identificator());
    std::int32_t zone = 0;
    std::string reaction;
    {
      TLobbyWriteLock lock(*TGameEngine::Lobby(), "test");
      player.SetResources(TFractionResources::frCommands, 10);
      player.SetDiplomaticStatus(other, TDiplomacyStatus::dsNeutral);
      for (std::int32_t z = 1; z <= game.ZonesCount() && zone == 0; ++z)
        if (game.GetZoneData(z)->Owner() == &other) zone = z;
      reaction = other.ReactionToUnilateralAction(TDiplomacyStatus::dsWar);
    }
    ASSERT_NE(zone, 0);
    ASSERT_FALSE(reaction.empty());
    bool declared = false;
    std::string drawn, message;
    bool panelShown = true;
    EveryPass([&, done = false]() mutable {
      if (done || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
      if (!declared) {
        declared = true;
        PostClick(*Form_Diplomacy->BTN_Send_War);
        return true;
      }
      done = true;
      for (const std::string& text : DrawFrame()) drawn += text + " ";
      message = Form_Diplomacy->L_Message->Caption();
      panelShown = Form_Diplomacy->cgpMessage->Visible();
      Form_Diplomacy->BTN_BackClick(nullptr);
      return true;
    });
    ZoneMenuOpener(TZoneMenuOpener::zmoDiplomacy)(zone);
    {
      TLobbyReadLock lock(*TGameEngine::Lobby());
      ASSERT_EQ(player.GetDiplomaticStatus(other), TDiplomacyStatus::dsWar) << "war was declared";
    }
    EXPECT_EQ(drawn.find(reaction) != std::string::npos, c.Answers) << drawn;
    EXPECT_EQ(message, c.Answers ? reaction : std::string());
    EXPECT_EQ(panelShown, c.Answers) << "the words' panel";
    EXPECT_EQ(drawn.find(GetTextFromFile("[Form_Diplomacy].Text4")) != std::string::npos, c.Answers)
        << "the caption of their words";
  }
}

// An offer accepted in hot seat: the computer's fraction that made it reacts with its scripted
// words; the fraction a person plays does not, and its offer's own words stay.
TEST_F(DiplomacyReplayTest, AcceptingAnOfferShowsTheScriptedReactionOfAComputersFractionOnly) {
  TLocalGameLobby& lobby = BeginGame("vurnbasin", {0, 1});
  DismissWindows();
  ASSERT_TRUE(WaitForPlayersTurn());
  TGameData& game = TGameEngine::RunningGame();
  struct TCase {
    std::int32_t Fraction;
    bool Reacts;
  };
  for (const TCase& c : {TCase{1, false}, TCase{2, true}}) {
    TFractionData& player = *game.GetFractionData(0);
    TFractionData& other = *game.GetFractionData(c.Fraction);
    SCOPED_TRACE(other.Identificator());
    std::string reaction, words;
    {
      TLobbyWriteLock lock(lobby, "test");
      other.SetResources(TFractionResources::frCommands, 10);
      player.SetDiplomaticStatus(other, TDiplomacyStatus::dsNeutral);
      reaction = other.ReactionToResponse(TDiplomacyStatus::dsAlly, true);
      words = other.Info().DiplomaticAction(*other.Ideology(), TDiplomacyStatus::dsAlly);
    }
    ASSERT_FALSE(reaction.empty());
    auto made = GetEventFactory().CreateEvent<TDiplomacyOfferBase>();
    made->SetTypeDiplomacyOffer(TDiplomacyStatus::dsAlly);
    made->SetEventCreator(&other);
    made->SetOtherFraction(&player);
    ASSERT_TRUE(lobby.AddAndProcessEvent(std::move(made), true));
    TGameHistoryLog& history = *TGameEngine::Events();
    auto* offer = dynamic_cast<TDiplomacyOffer*>(history.GetEvent(history.GetCount() - 1));
    ASSERT_NE(offer, nullptr);
    std::string drawn, message;
    EveryPass([&, step = 0]() mutable {
      if (step == 2 || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
      if (step++ == 0) {
        PostClick(*Form_Diplomacy->BTN_Accept);
        return true;
      }
      for (const std::string& text : DrawFrame()) drawn += text + " ";
      message = Form_Diplomacy->L_Message->Caption();
      Form_Diplomacy->BTN_BackClick(nullptr);
      return true;
    });
    offer->AutoPlay();
    ASSERT_TRUE(offer->Reply() && offer->Reply()->IsApply()) << "accepted";
    EXPECT_EQ(drawn.find(reaction) != std::string::npos, c.Reacts) << drawn;
    EXPECT_EQ(message, c.Reacts ? reaction : words);
  }
}

// Money asked of an ally says that it went out, there and whenever the screen opens again in the
// turn; a second ask is taken too and said so. On the next turn each answer shows in a window of
// its own that names the request it answers, as the log has a row for each.
TEST_F(DiplomacyReplayTest, EachAskForMoneySaysItWentOutAndEachAnswerShowsAsItsOwn) {
  TLocalGameLobby& lobby = BeginGame("ferrocove", {0}, true);
  DismissWindows();
  ASSERT_TRUE(WaitForPlayersTurn());
  TGameData& game = TGameEngine::RunningGame();
  TFractionData& player = *game.GetFractionData(0);
  TFractionData& ally = *game.GetFractionByName("drifters");
  std::int32_t zone = 0;
  {
    TLobbyWriteLock lock(lobby, "test");
    player.SetResources(TFractionResources::frCommands, 10);
    player.SetDiplomaticStatus(ally, TDiplomacyStatus::dsAlly);
    for (std::int32_t z = 1; z <= game.ZonesCount() && zone == 0; ++z)
      if (game.GetZoneData(z)->Owner() == &ally) zone = z;
  }
  ASSERT_NE(zone, 0);
  const auto drawn = [] {
    std::string texts;
    for (const std::string& text : DrawFrame()) texts += text + " ";
    return texts;
  };
  // What the ally's diplomacy draws once AAmount is asked there, and once it is opened again.
  const auto ask = [&](const std::string& AAmount) {
    std::string asked, again;
    EveryPass([&, step = 0]() mutable {
      if (step == 0 && fMain->CurrentDialogIs(Form_Diplomacy)) {
        step = 1;
        PostClick(*Form_Diplomacy->BTN_Request_Money);
        return true;
      }
      if (step == 1 && fMain->CurrentDialogIs(Window_DiplomacyMoney)) {
        step = 2;
        FPlatform.Type(Window(), AAmount);
        PostKey(VK_RETURN);
        return true;
      }
      if (step != 2 || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
      step = 3;
      asked = drawn();
      PostClick(*Form_Diplomacy->BTN_Back);
      return true;
    });
    ZoneMenuOpener(TZoneMenuOpener::zmoDiplomacy)(zone);
    EveryPass([&, done = false]() mutable {
      if (done || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
      done = true;
      again = drawn();
      PostClick(*Form_Diplomacy->BTN_Back);
      return true;
    });
    ZoneMenuOpener(TZoneMenuOpener::zmoDiplomacy)(zone);
    return std::pair{asked, again};
  };
  const std::string askButton = GetTextFromFile("[Buttons].BTN_Request_Money.Text");
  const auto [asked, again] = ask("50");
  for (const std::string& shown : {asked, again}) {
    EXPECT_NE(shown.find(KeyWith("[Form_Diplomacy].RequestSent", {50})), std::string::npos) << shown;
    EXPECT_NE(shown.find(askButton), std::string::npos) << "money may be asked for again";
  }
  const auto [askedTwice, againTwice] = ask("30");
  for (const std::string& shown : {askedTwice, againTwice})
    EXPECT_NE(shown.find(KeyWith("[Form_Diplomacy].RequestsSent", {2, 80})), std::string::npos) << shown;
  {
    TLobbyReadLock lock(lobby);
    EXPECT_EQ(player.GetResources(TFractionResources::frCommands), 10 - 2 * Constants().DiplomacyActionCost());
  }

  // The ally answers in its turn; the player's next turn shows the answers.
  std::vector<std::string> answers;
  EveryPass([&, closing = false]() mutable {
    if (closing) {
      closing = false;  // the click closes the window at this pass
      return true;
    }
    if (!fMain->CurrentDialogIs(Form_Diplomacy)) return false;
    answers.push_back(drawn());
    closing = true;
    PostClick(*Form_Diplomacy->BTN_Back);
    return true;
  });
  PostClick(*Form_World->MBTN_Step);
  ASSERT_TRUE(PumpUntil([&] {
    TLobbyReadLock lock(lobby);
    return game.CurrentStep() == 2;
  }));
  ASSERT_TRUE(WaitForPlayersTurn());
  TGameHistoryLog& history = *TGameEngine::Events();
  ASSERT_TRUE(PumpUntil([&] { return !history.UseAutoPlay() && history.State() == TSyncThreadState::stsDefault; }));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_NE(answers[0].find(KeyWith("[Form_Diplomacy].RequestAnswered", {50})), std::string::npos) << answers[0];
  EXPECT_NE(answers[1].find(KeyWith("[Form_Diplomacy].RequestAnswered", {30})), std::string::npos) << answers[1];
  std::int32_t rows = 0;
  for (const char* key : {"[Window_DiplomacyMoney].LT_3", "[Window_DiplomacyMoney].LT_4"})
    for (std::int32_t r = 0; r < Form_World->clGameLog->RowCount(); ++r)
      rows += Form_World->clGameLog->GetCells(0, r).find(KeyWith(key, {FractionName(&player)})) != std::string::npos;
  EXPECT_EQ(rows, 2) << "a row for each answer";
}

// The game stopped (the main window closed) while the replay shows the offer to its addressee,
// all of the stop running before the screen's loop ends: the screen goes with the game, and
// nothing answers the offer the stop has freed.
TEST_F(DiplomacyReplayTest, AGameStoppedWhileTheOfferIsShownEndsWithoutAnsweringIt) {
  TLocalGameLobby& lobby = BeginGame("vurnbasin", {0, 1});
  DismissWindows();
  ASSERT_TRUE(WaitForPlayersTurn());
  bool shown = false;
  EveryPass([&] {
    if (shown || !fMain || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
    shown = true;
    StopGame();
    return true;
  });
  ASSERT_NE(SubmitOffer(lobby), nullptr);
  Form_World->MBTN_StepClick();
  ASSERT_TRUE(PumpUntil([&] { return shown && !TGameEngine::Lobby() && !TGameEngine::GameClosing(); }));
  EXPECT_FALSE(fMain->CurrentDialogIs(Form_Diplomacy));
}

// The player's start reaches the interface before the history keeps it, so the replay of that
// turn's start is still under way when the player ends the turn at once. The computers play and
// one offers a truce; the replay's next step comes while they play, once the next day has begun,
// or only on the player's next turn. Either way the offer shows on that turn, answerable, and
// nothing shows before.
TEST_F(DiplomacyReplayTest, AComputersOfferAfterATurnEndedAtOnceReachesThePlayerOnTheNextTurn) {
  DismissWindows();
  std::int32_t activations = 0;
  TGlobal::SetPlayerActivation([&] {
    ++activations;
    Form_World->PlayerActivation();
  });
  // Whose turn it was when the diplomacy screen came up; closed without an answer.
  struct TShown {
    std::int32_t Active, Current;
    bool Answerable;
  };
  std::vector<TShown> shown;
  EveryPass([&] {
    if (!fMain || !fMain->CurrentDialogIs(Form_Diplomacy)) return false;
    shown.push_back({TGameEngine::Lobby()->GetActivePlayerFraction(), TGameEngine::Game()->CurrentFraction(),
                     Form_Diplomacy->BTN_Accept->Visible() && Form_Diplomacy->BTN_Reject->Visible()});
    Form_Diplomacy->BTN_BackClick(nullptr);
    return true;
  });
  struct TCase {
    const char* Name;
    bool StepWhileTheComputersPlay;
  };
  for (const TCase& c : {TCase{"a replay step while the computers play", true},
                         TCase{"no replay step before the next turn", false}}) {
    SCOPED_TRACE(c.Name);
    TScript& script = Script();
    script.Reset();
    struct TResetScript {
      ~TResetScript() { Script().Reset(); }
    } resetScript;
    TLocalGameLobby& lobby = BeginGame("vurnbasin", {0});
    ASSERT_TRUE(WaitForPlayersTurn());
    GetEventFactory().OverrideEvent<TFractionStartDayBase, TScriptedStartOfDay>();
    GetEventFactory().OverrideEvent<TNewDayStarted, THeldNewDay>();
    // The test takes the replay's steps where the 200 ms timer would.
    Form_World->tEventUpdateTimer->SetEnabled(false);
    const auto replayStep = [] {
      Form_World->tEventUpdateTimerTimer();
      Form_World->tEventUpdateTimer->SetEnabled(false);
    };
    activations = 0;
    shown.clear();
    TGameHistoryLog& history = *TGameEngine::Events();

    // Day 2: the replay of the player's start runs before the history holds the start.
    script.PlayersStart.Arm(2);
    Form_World->MBTN_StepClick();
    ASSERT_TRUE(PumpUntil([&] { return script.PlayersStart.Reached() && activations == 1; }));
    ASSERT_TRUE(history.UseAutoPlay()) << "the replay of the turn's start stops short of it";
    script.PlayersStart.Release();

    // Ended at once; the wardens' neighbours offer during their turn, and day 3 begins.
    script.OfferFrom = 1;
    script.OfferDay = 2;
    script.NewDay.Arm(3);
    Form_World->MBTN_StepClick();
    ASSERT_TRUE(PumpUntil([&] { return script.NewDay.Reached(); }));
    ASSERT_EQ(script.OffersMade, 1);
    if (c.StepWhileTheComputersPlay) replayStep();
    EXPECT_TRUE(shown.empty()) << "nothing shows while the computers play";
    script.NewDay.Release();

    // The player's turn of day 3 and its replay.
    ASSERT_TRUE(PumpUntil([&] { return activations == 2; }));
    ASSERT_TRUE(PumpUntil([&] {
      if (history.UseAutoPlay() || history.State() != TSyncThreadState::stsDefault) replayStep();
      return !history.UseAutoPlay() && history.State() == TSyncThreadState::stsDefault;
    }));
    EXPECT_EQ(lobby.GetActivePlayerFraction(), 0);
    EXPECT_EQ(shown.size(), 1u) << "the offer is shown once";
    for (const TShown& s : shown) {
      EXPECT_EQ(s.Active, 0);
      EXPECT_EQ(s.Current, 0) << "on the player's turn";
      EXPECT_TRUE(s.Answerable);
    }
    const TDiplomacyOffer* offer = nullptr;
    for (std::int32_t i = 0; i < history.GetCount(); ++i)
      if (const auto* found = dynamic_cast<const TDiplomacyOffer*>(history.GetEvent(i))) offer = found;
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->Reply() && !offer->Reply()->IsApply()) << "closed unanswered, it is refused";
    StopGame();
    // No lobby puts its own back: the next case begins with the plain day. A case that fails
    // leaves the held one to the fixture, which frees the factory once the game has stopped.
    GetEventFactory().OverrideEvent<TNewDayStarted, TNewDayStarted>();
  }
}

}  // namespace DiplomacyReplayTest
