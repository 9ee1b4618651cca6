// The windows of a running network game over a lobby whose slots the test sets: the
// start-of-turn window's countdown on the fake clock, the players' status with its states,
// reconnection and votes, and the chat's channels, mutes and sending.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Game/Chat.h"
#include "UnitsForm/Game/PlayersStatusList.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "network/ConnectionList.h"
#include "network/LobbyIPClient.h"
#include "platform/Timers.h"
#include "tests/support/screens/MenuFixture.h"

namespace {

// The lobby's clock, moved by the test with the platform's.
class TWindowsClock final : public TLobbyClock {
public:
  std::int64_t NowMs() const override { return FNow.load(); }
  void Advance(std::int64_t AMs) { FNow += AMs; }

private:
  std::atomic<std::int64_t> FNow{7'000'000'000};
};

// A client lobby that never connects, its players seated by the test: slot 0 is the host (user
// 0), the others users 100 + slot.
class TSeatedLobby final : public TLobbyIPClient {
public:
  explicit TSeatedLobby(const TLobbyClock& AClock)
      : TLobbyIPClient(nullptr, nullptr, std::make_unique<TConnectionList>()) {
    SetClock(AClock);
  }
  void Seat(const std::vector<std::string>& ANames, const std::vector<std::int32_t>& AFractions, std::int32_t ALocal) {
    {
      TLobbyWriteLock lock(*this, "Seat");
      SetMaxPlayersCount(static_cast<std::int32_t>(ANames.size()));
      InitPlayerList(ANames, AFractions);
      InitClientInfo();
      FPlayerIndexes.clear();
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(ANames.size()); ++i) {
        const std::int64_t id = i == 0 ? 0 : 100 + i;
        FPlayerIndexes[id] = i;
        ClientStateInfo(i).FUserID = id;
        ClientStateInfo(i).FClientState = TClientState::psOnline;
      }
      SetID(ALocal == 0 ? 0 : 100 + ALocal);
    }
    ResizeChat();
    SetActivePlayer(ALocal);
  }

  // Called on the filing thread as a chat line is filed, before the screens are told; set while
  // no thread files.
  std::function<void(const TPlayerMessage&)> LineFiled;

protected:
  void ChatLineFiled(const TPlayerMessage& AMessage) override {
    if (LineFiled) LineFiled(AMessage);
  }
};

class GameWindowsTest : public TMenuTest {
protected:
  GameWindowsTest() {
    FLobby = new TSeatedLobby(FClock);
    TGameEngine::SetLobby(TLobbyPtr(FLobby));
  }
  ~GameWindowsTest() override { TGameEngine::SetLobby(nullptr); }
  // Both clocks move on by AMs, one second at a time, and the due timers tick.
  void Seconds(int ACount) {
    for (int i = 0; i < ACount; ++i) {
      FClock.Advance(1000);
      Advance(1000);
    }
  }

  TWindowsClock FClock;
  TSeatedLobby* FLobby = nullptr;
};

// ---- the start of a turn ----

TEST_F(GameWindowsTest, TheStartOfATurnCountsItsMinuteDownAndClosesOnlyWhenNothingStandsAboveIt) {
  FLobby->Seat({"Ann", "Bob", "Cid"}, {0, 1, 2}, 1);
  FLobby->SetStartTimer(1);
  Window_StartStep->Inicialization();
  fMain->ShowDialog(Window_StartStep, false, nullptr);
  EXPECT_EQ(Window_StartStep->TimeToClose(), 60);
  EXPECT_TRUE(Window_StartStep->L_Text2->Visible());
  EXPECT_TRUE(Window_StartStep->tAutoClose->Enabled());
  EXPECT_EQ(Window_StartStep->L_Timer->Caption(), FormatDataText(GetTextFromFile("[Window_StartStep].LT_1"), "60"));

  Seconds(20);
  EXPECT_EQ(Window_StartStep->TimeToClose(), 40);
  // Paused while someone reconnects: the seconds stand still.
  Window_StartStep->PauseAutoSkip();
  Seconds(10);
  EXPECT_EQ(Window_StartStep->TimeToClose(), 40);
  Window_StartStep->EnsureAutoSkipEnabled();
  Seconds(39);
  EXPECT_EQ(Window_StartStep->L_Timer->Caption(), FormatDataText(GetTextFromFile("[Window_StartStep].LT_1"), "1"));

  // A window of the turn opens above it: at zero it waits for that window.
  Window_Msg->Initialize("above", "");
  fMain->ShowDialog(Window_Msg, false, nullptr);
  Seconds(3);
  EXPECT_TRUE(fMain->DialogOpened(Window_StartStep));
  Window_Msg->BTN_NextClick(nullptr);
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_StartStep));
  Seconds(1);
  EXPECT_FALSE(fMain->DialogOpened(Window_StartStep));
  EXPECT_FALSE(Window_StartStep->tAutoClose->Enabled());
}

TEST_F(GameWindowsTest, WithoutAStartTimerOrWithOnePlayerTheStartOfATurnWaitsForNext) {
  const struct {
    std::vector<std::string> Names;
    std::int32_t Minutes;
  } rows[] = {{{"Ann", "Bob", "Cid"}, 0}, {{"Ann"}, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Names.size());
    FLobby->Seat(row.Names, std::vector<std::int32_t>(row.Names.size(), 0), 0);
    FLobby->SetStartTimer(row.Minutes);
    Window_StartStep->Inicialization();
    fMain->ShowDialog(Window_StartStep, false, nullptr);
    EXPECT_FALSE(Window_StartStep->L_Text2->Visible());
    EXPECT_FALSE(Window_StartStep->L_Timer->Visible());
    Seconds(200);
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_StartStep));
    PostKey(VK_RETURN);
    Pump();
    EXPECT_FALSE(fMain->DialogOpened(Window_StartStep));
  }
}

TEST_F(GameWindowsTest, TheWorldsTurnFlowOpensTheStartOfATurnAndARejoinPausesItsCountWithTheWorlds) {
  FLobby->Seat({"Ann", "Bob", "Cid"}, {0, 1, 2}, 1);
  FLobby->SetStartTimer(1);
  FLobby->SetPlayerTimer(2);
  fMain->UIBeginGame(Form_World);
  Form_World->NewPlayerRound();
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_StartStep));
  EXPECT_EQ(Window_StartStep->TimeToClose(), 60);
  EXPECT_EQ(Form_World->TimeToSkip(), 120);
  Seconds(5);
  EXPECT_EQ(Window_StartStep->TimeToClose(), 55);
  EXPECT_EQ(Form_World->TimeToSkip(), 115);
  // A player reconnects: both counts stand still until the game goes on.
  PauseTurnCountdowns();
  Seconds(10);
  EXPECT_EQ(Window_StartStep->TimeToClose(), 55);
  EXPECT_EQ(Form_World->TimeToSkip(), 115);
  RestartTurnCountdowns();
  Seconds(5);
  EXPECT_EQ(Window_StartStep->TimeToClose(), 50);
  EXPECT_EQ(Form_World->TimeToSkip(), 110);
  Window_StartStep->BTN_NextClick(nullptr);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_World));
  // One slot: no window.
  FLobby->Seat({"Ann"}, {0}, 0);
  Form_World->NewPlayerRound();
  EXPECT_FALSE(fMain->DialogOpened(Window_StartStep));
  fMain->StopGame(nullptr);
  Pump();
}

// ---- the players' status ----

class PlayersStatusTest : public GameWindowsTest {
protected:
  PlayersStatusTest() {
    // The host, the local player, one who lost his connection 18 s ago, and a spectator.
    FLobby->Seat({"Host", "Me", "Away", "Watcher"}, {0, 1, 2, -2}, 1);
    FLobby->SetClientState(2, TClientState::psReconecting);
    FLobby->ClientInfo(2).SetEndOfReconnection(12);
  }
  static TWindow_PlayersStatusList& Window() { return *Window_PlayersStatusList; }
  static std::string Status(std::int32_t ASlot) { return Window().StatusLabel(ASlot)->Caption(); }
  static std::string Text(const char* AKey) { return GetTextFromFile(std::string("[Window_PlayersStatusList].") + AKey); }
};

TEST_F(PlayersStatusTest, EachSlotShowsItsPlayerFractionAndState) {
  Window().Inicialization();
  fMain->ShowDialog(&Window(), false, nullptr);
  EXPECT_EQ(Window().NameLabel(0)->Caption(), "Host");
  EXPECT_EQ(Window().NameLabel(3)->Caption(), "Watcher");
  EXPECT_EQ(Window().FractionLabel(3)->Caption(), GetTextFromFile("[Form_ScenarioSettings].Spectator_Name"));
  EXPECT_NE(dynamic_cast<TCGImage*>(Window().cgsbPlayersList->FindComponent("Img_Logo_Group_Player3")), nullptr);
  for (const char* name : {"L_FractionName2", "L_PlayerName2", "L_Status2", "BTN_Kick_Player2", "BTN_SkipKick_Player2"})
    EXPECT_NE(Window().cgsbPlayersList->FindComponent(name), nullptr) << name;
  EXPECT_EQ(Status(0), Text("Online"));
  EXPECT_EQ(Status(1), Text("Online"));
  EXPECT_EQ(Status(2), "12");
  // Nobody votes about the host, himself, or a player whose window runs.
  for (std::int32_t slot : {0, 1, 2}) EXPECT_FALSE(Window().KickButton(slot)->Visible()) << slot;
  // A name changed elsewhere shows as text.
  FLobby->SetPlayerName(3, "New\nName");
  ASSERT_TRUE(PumpUntil([] { return Window_PlayersStatusList->NameLabel(3)->Caption() != "Watcher"; }));
  EXPECT_EQ(Window().NameLabel(3)->Caption(), "New\xEF\xBF\xBDName");
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(fMain->DialogOpened(&Window()));
}

TEST_F(PlayersStatusTest, AReconnectingPlayerKeepsTheWindowOpenUntilHeIsBackOrVotedOn) {
  Window().ShowDisconnected(2);
  ASSERT_TRUE(fMain->CurrentDialogIs(&Window()));
  EXPECT_FALSE(Window().BTN_Back->Visible());
  EXPECT_TRUE(Window().cglWaitLabel->Visible());
  EXPECT_TRUE(Window().tReconnection->Enabled());
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(&Window())) << "nobody leaves while a player reconnects";

  Seconds(5);
  EXPECT_EQ(Status(2), "7");
  Seconds(8);
  // The window is over: the others may vote him out.
  EXPECT_EQ(Status(2), Text("Reconnect"));
  EXPECT_TRUE(Window().KickButton(2)->Visible());
  EXPECT_FALSE(Window().SkipButton(2)->Visible());

  Window().BTN_KickClick(Window().KickButton(2));
  EXPECT_FALSE(Window().KickButton(2)->Visible());
  EXPECT_EQ(Window().Time(2), 5);
  EXPECT_TRUE(FLobby->GetMyVote(2));
  // The host starts the vote; the row shows it at the next look.
  FLobby->ClientInfo(2).SetEndOfVote(25);
  FLobby->SetVoteState(2, TVoteState::vsActive);
  Seconds(5);
  EXPECT_EQ(Status(2), "20");
  EXPECT_TRUE(Window().KickButton(2)->Visible());
  EXPECT_TRUE(Window().SkipButton(2)->Visible());

  // He came back.
  FLobby->SetVoteState(2, TVoteState::vsNone);
  FLobby->SetClientState(2, TClientState::psOnline);
  Pump();
  EXPECT_TRUE(Window().BTN_Back->Visible());
  EXPECT_FALSE(Window().cglWaitLabel->Visible());
  EXPECT_EQ(Status(2), Text("Online"));
}

TEST_F(PlayersStatusTest, AVoteCastShowsTheRightButtonToChangeIt) {
  FLobby->SetClientState(2, TClientState::psOnline);
  Window().Inicialization();
  fMain->ShowDialog(&Window(), false, nullptr);
  // A vote about the spectator, this player's cast to keep him.
  // As the host's message comes: the vote's end, then its state (which the window hears).
  FLobby->ClientInfo(3).SetEndOfVote(10);
  FLobby->SetVoteState(3, TVoteState::vsVoted);
  Pump();
  EXPECT_EQ(Status(3), "10");
  EXPECT_TRUE(Window().KickButton(3)->Visible());
  EXPECT_FALSE(Window().SkipButton(3)->Visible());
  Window().BTN_KickClick(Window().KickButton(3));
  EXPECT_TRUE(FLobby->GetMyVote(3));
  Seconds(5);
  EXPECT_FALSE(Window().KickButton(3)->Visible());
  EXPECT_TRUE(Window().SkipButton(3)->Visible());
  // Counted once the vote is over.
  Seconds(6);
  EXPECT_EQ(Status(3), Text("VoteWaitYes"));
  EXPECT_FALSE(Window().SkipButton(3)->Visible());
}

// ---- the chat ----

class ChatTest : public GameWindowsTest {
protected:
  static TForm_Chat& Chat() { return *Form_Chat; }
  void Open() {
    Chat().Inicialization();
    fMain->ShowDialog(&Chat(), false, nullptr);
  }
  // Player AFrom's line to all, filed as the network files one: on a thread of its own, so the
  // screens hear of it through calls queued to the main thread.
  void FileOnAnotherThread(std::int32_t AFrom, const std::string& AText) {
    std::thread([&] { FLobby->AddChatMessage(AFrom, ChatAllPlayers, AText); }).join();
  }
  // Player AFrom's line AText to all, filed on a thread of its own that then waits, the screens
  // not told yet, until Tell lets it go on.
  class THeldLine {
  public:
    THeldLine(TSeatedLobby& ALobby, std::int32_t AFrom, std::string AText) : FLobby(ALobby), FText(std::move(AText)) {
      FLobby.LineFiled = [this](const TPlayerMessage& AMessage) {
        if (AMessage.Text != FText) return;
        FFiled.count_down();
        FTold.wait();
      };
      FThread = std::thread([this, AFrom] { FLobby.AddChatMessage(AFrom, ChatAllPlayers, FText); });
      FFiled.wait();
    }
    THeldLine(const THeldLine&) = delete;
    THeldLine& operator=(const THeldLine&) = delete;
    ~THeldLine() {
      Tell();
      FLobby.LineFiled = nullptr;
    }
    // The thread tells the screens and ends.
    void Tell() {
      if (!FThread.joinable()) return;
      FTold.count_down();
      FThread.join();
    }

  private:
    TSeatedLobby& FLobby;
    const std::string FText;
    std::latch FFiled{1};
    std::latch FTold{1};
    std::thread FThread;
  };

  // The texts of the chat's rows, top to bottom.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (std::int32_t i = 0; i < Chat().clChat->RowCount(); ++i) rows.push_back(Chat().clChat->GetCells(1, i));
    return rows;
  }
};

TEST_F(ChatTest, EachOtherPlayerWithAFractionHasAChannelAndAMuteButton) {
  FLobby->Seat({"Ann", "Me", "Cid"}, {0, 1, 2}, 1);
  Open();
  EXPECT_EQ(Chat().CurrentChat(), -1);
  EXPECT_TRUE(Chat().Selected(*Chat().Img_Logo_All));
  EXPECT_TRUE(Chat().Img_Logo_Allies->Visible());
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(Chat().Img_Logo[i]->Visible(), i < 2) << "Img_Logo_" << i + 1;
    EXPECT_EQ(Chat().cgbMute[i]->Visible(), i < 2) << "cgbMute" << i + 1;
  }
  EXPECT_EQ(Chat().Img_Logo[0]->Tag(), 0);
  EXPECT_EQ(Chat().Img_Logo[1]->Tag(), 2);

  // Muting changes the lobby's flag, the picture and the hint at once.
  const std::string hint = Chat().cgbMute[1]->Hint();
  Chat().cgbMuteClick(Chat().cgbMute[1]);
  EXPECT_TRUE(FLobby->GetIsMuted(2));
  EXPECT_NE(Chat().cgbMute[1]->Hint(), hint);
  EXPECT_EQ(Chat().cgbMute[1]->Hint(), FormatDataText(GetTextFromFile("[Form_Chat].HintUnmute"), "Cid", ""));
  Chat().cgbMuteClick(Chat().cgbMute[1]);
  EXPECT_FALSE(FLobby->GetIsMuted(2));
  EXPECT_EQ(Chat().cgbMute[1]->Hint(), hint);

  // Choosing a player's channel.
  Chat().Img_LogoClick(Chat().Img_Logo[1]);
  EXPECT_EQ(Chat().CurrentChat(), 2);
  EXPECT_TRUE(Chat().Selected(*Chat().Img_Logo[1]));
  EXPECT_FALSE(Chat().Selected(*Chat().Img_Logo_All));
}

// The hint under the pointer follows the state each click gives, without the pointer leaving.
TEST_F(ChatTest, TheMuteButtonsHintSaysTheNewStateAsSoonAsItIsClicked) {
  FLobby->Seat({"Ann", "Me", "Cid"}, {0, 1, 2}, 1);
  Open();
  Pump();
  // Without a scenario the buttons' pictures are missing: the box that says so is closed first.
  if (fMain->ErrorVisible()) PostClick(*fErrorMsg->BTN_Next);
  Pump();
  ASSERT_FALSE(fMain->ErrorVisible());
  TCGButton& mute = *Chat().cgbMute[1];
  const std::string muteHint = FormatDataText(GetTextFromFile("[Form_Chat].HintMute"), "Cid", "");
  const std::string unmuteHint = FormatDataText(GetTextFromFile("[Form_Chat].HintUnmute"), "Cid", "");
  const struct {
    bool Muted;
    std::string Hint;
  } clicks[] = {{true, unmuteHint}, {false, muteHint}, {true, unmuteHint}};
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.Muted ? "muted" : "heard again");
    Advance(1000);  // each a click of its own, not half of a double click
    PostClick(mute);
    Pump();
    EXPECT_EQ(FLobby->GetIsMuted(2), click.Muted);
    EXPECT_EQ(Chat().L_Hint->Caption(), click.Hint);
  }
}

TEST_F(ChatTest, AJudgeHasTheChannelOfAllOnly) {
  FLobby->Seat({"Ann", "Judge", "Cid"}, {0, -2, 2}, 1);
  Open();
  EXPECT_FALSE(Chat().Img_Logo_Allies->Visible());
  for (std::size_t i = 0; i < 7; ++i) EXPECT_FALSE(Chat().Img_Logo[i]->Visible());
}

TEST_F(ChatTest, LinesOfTheChannelShownAppearAndOwnLinesAreMarked) {
  FLobby->Seat({"Ann\r", "Me", "Cid"}, {0, 1, 2}, 1);
  FLobby->SetMessageTimer(5000);
  Open();
  // A line for another channel than the one shown is not drawn; back on its channel it is.
  Chat().Img_LogoClick(Chat().Img_Logo[0]);
  FileOnAnotherThread(0, "to all");
  Pump();
  EXPECT_EQ(Chat().clChat->RowCount(), 0);
  Chat().Img_LogoClick(Chat().Img_Logo_All);
  ASSERT_EQ(Chat().clChat->RowCount(), 1);
  EXPECT_EQ(Chat().clChat->GetCells(0, 0), "Ann\xEF\xBF\xBD");

  // Typing is cut to 200 characters; blanks are not sent; Enter sends.
  Chat().E_Message->SetText(std::string(201, 'z'));
  EXPECT_EQ(Chat().E_Message->Text(), std::string(200, 'z'));
  Chat().E_Message->SetText("  ");
  Chat().BTN_SendClick(nullptr);
  EXPECT_EQ(Chat().clChat->RowCount(), 1);
  Chat().E_Message->SetText("hello all");
  Chat().E_Message->SetFocus();
  PostKey(VK_RETURN);
  Pump();
  ASSERT_EQ(Chat().clChat->RowCount(), 2);
  EXPECT_EQ(Chat().clChat->GetCells(1, 1), "hello all");
  EXPECT_EQ(Chat().clChat->GetRowData(1), 1) << "drawn green as one's own";
  EXPECT_EQ(Chat().E_Message->Text(), "");
  // Too soon after it: refused, the text stays.
  Chat().E_Message->SetText("again");
  Chat().BTN_SendClick(nullptr);
  EXPECT_EQ(Chat().clChat->RowCount(), 2);
  EXPECT_EQ(Chat().E_Message->Text(), "again");
  EXPECT_TRUE(fMain->ErrorVisible());
  fMain->ErrorClose();
  // The next line heard of comes under one's own, which stays once.
  FileOnAnotherThread(2, "answer");
  Pump();
  const std::vector<std::string> shown{"to all", "hello all", "answer"};
  EXPECT_EQ(Rows(), shown);
  // The lobby's log keeps what was sent: it shows again when the channel is chosen again.
  Chat().Img_LogoClick(Chat().Img_Logo[0]);
  Chat().Img_LogoClick(Chat().Img_Logo_All);
  EXPECT_EQ(Rows(), shown);
  EXPECT_EQ(Chat().clChat->GetRowData(1), 1);
}

// The chat reads the log as it is initialised and hears of lines once it is shown; a line filed
// at any point of that, and told to the screens with its filing or later, shows once in the log's
// order. Each row opens the chat again, over the lines of the rows before it.
TEST_F(ChatTest, ALineFiledAtAnyPointOfTheChatsOpeningShowsOnce) {
  enum class TFiled : std::uint8_t {
    BeforeTheRead,
    BetweenTheReadAndListening,
    OnceOpen,
    OnceOpenThenReadAgain
  };
  enum class TTold : std::uint8_t { WithIt, AfterOpening, AfterALineFiledBehindIt };
  FLobby->Seat({"Ann", "Me", "Cid"}, {0, 1, 2}, 1);
  const struct {
    TFiled Filed;
    TTold Told;
    const char* Text;
  } rows[] = {
      {TFiled::BeforeTheRead, TTold::WithIt, "filed before the log is read"},
      {TFiled::BetweenTheReadAndListening, TTold::WithIt, "filed between the read and listening"},
      {TFiled::OnceOpen, TTold::WithIt, "filed once the chat is open"},
      // Its call is still queued when choosing the channel again reads the log.
      {TFiled::OnceOpenThenReadAgain, TTold::WithIt, "filed before the channel is read again"},
      {TFiled::BeforeTheRead, TTold::AfterOpening, "filed before the read, told once open"},
      {TFiled::BetweenTheReadAndListening, TTold::AfterOpening, "filed before listening, told once open"},
      // Told after a line filed behind it was told.
      {TFiled::OnceOpen, TTold::AfterALineFiledBehindIt, "overtaken by a later line"},
  };
  constexpr const char* kLater = "the later line";
  std::vector<std::string> filed;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    std::optional<THeldLine> held;
    const auto file = [&] {
      if (row.Told == TTold::WithIt)
        FileOnAnotherThread(2, row.Text);
      else
        held.emplace(*FLobby, 2, row.Text);
    };
    if (row.Filed == TFiled::BeforeTheRead) file();
    Chat().Inicialization();
    if (row.Filed == TFiled::BetweenTheReadAndListening) file();
    fMain->ShowDialog(&Chat(), false, nullptr);
    if (row.Filed == TFiled::OnceOpen || row.Filed == TFiled::OnceOpenThenReadAgain) file();
    if (row.Filed == TFiled::OnceOpenThenReadAgain) {
      Chat().Img_LogoClick(Chat().Img_Logo[0]);
      Chat().Img_LogoClick(Chat().Img_Logo_All);
    }
    filed.push_back(row.Text);
    if (row.Told == TTold::AfterALineFiledBehindIt) {
      FileOnAnotherThread(0, kLater);
      Pump();
      filed.push_back(kLater);
    }
    if (held) held->Tell();
    Pump();  // the lobby's queued calls run
    EXPECT_EQ(Rows(), filed);
    Chat().Close();
  }
}

}  // namespace
