// The multiplayer type screen and the multiplayer settings: the road to hot seat and to hosting,
// the settings' groups, names and password, their refusals, and leaving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileManagerUtils/EngineSettings.h"
#include "UnitsGameLogic/Lobby.h"
#include "platform/Input.h"
#include "tests/UnitsForm/MultiplayerFixture.h"

namespace {

class MultiplayerSettingsTest : public TMultiplayerTest {
protected:
  // AMore is passed on as further settings text; the fixtures below use it to start with stored
  // values of their own.
  explicit MultiplayerSettingsTest(const std::string& AMore = {}) : TMultiplayerTest(AMore) {}
  static TForm_MultiplayerSettings& Screen() { return *Form_MultiplayerSettings; }
  // Dereferences without a check, so it may be called only after a screen has made a lobby. Tests
  // that expect none compare TGameEngine::Lobby() with nullptr.
  static TLobbyBase& Lobby() { return *TGameEngine::Lobby(); }
  // The buttons of a group that show the marked pictures.
  template <std::size_t N>
  static std::vector<std::string> MarkedOf(const std::array<TCGButton*, N>& AGroup) {
    // Names are collected in the order of the group. Comparing with a list of one name therefore
    // also proves that no other button is marked.
    std::vector<std::string> marked;
    for (TCGButton* button : AGroup)
      if (TForm_MultiplayerSettings::Marked(*button)) marked.push_back(button->Name());
    return marked;
  }
  // Reads from the disk at each call, which tells a setting that was saved from one that is only
  // held in memory.
  std::string UserSettingsFile() const {
    std::ifstream file(UserFolder() + "settings.ini", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Fills the fields from the first; those after the last given name keep their text. There is no
  // bounds check, so no more names than fields.
  void SetNames(std::initializer_list<const char*> ANames) {
    std::size_t k = 0;
    for (const char* name : ANames) Screen().E_Player[k++]->SetText(name);
  }
};

TEST_F(MultiplayerSettingsTest, HotSeatMakesAnEightSlotLocalLobbyAndShowsTheNamesNotThePassword) {
  OpenHotSeatSettings();
  // Asserted before Lobby() is used, which would dereference a null pointer.
  ASSERT_NE(TGameEngine::Lobby(), nullptr);
  EXPECT_TRUE(Lobby().IsHotseat());
  EXPECT_EQ(Lobby().MaxPlayersCount(), 8);
  EXPECT_TRUE(Screen().cgpNames->Visible());
  EXPECT_FALSE(Screen().cgpSecretKey->Visible());
  EXPECT_FALSE(Screen().cgpMessageTimer->Visible());
  // Eight is marked to match the lobby's count.
  EXPECT_EQ(MarkedOf(Screen().RBTN_PC), std::vector<std::string>{"RBTN_PC_8"});
  EXPECT_EQ(MarkedOf(Screen().RBTN_PT), std::vector<std::string>{"RBTN_PT_0"});
  EXPECT_EQ(MarkedOf(Screen().RBTN_ST), std::vector<std::string>{"RBTN_ST_0"});
  // The names come from the settings.
  EXPECT_EQ(Screen().E_Player[0]->Text(), "Player 1");
  EXPECT_EQ(Screen().E_Player[7]->Text(), "Player 8");

  // The index is two less than the number of players, as the group starts at two: index 2 is
  // RBTN_PC_4.
  Screen().RBTN_PCClick(Screen().RBTN_PC[2]);
  EXPECT_EQ(Lobby().MaxPlayersCount(), 4);
  EXPECT_EQ(MarkedOf(Screen().RBTN_PC), std::vector<std::string>{"RBTN_PC_4"});
  // The names past the count are hidden, so with four players E_Player5 to E_Player8 go.
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(Screen().E_Player[k]->Visible(), k < 4) << "E_Player" << k + 1;

  // A twelfth character does not stay.
  Screen().E_Player[0]->SetText("Abcdefghijkl");
  EXPECT_EQ(Screen().E_Player[0]->Text(), "Abcdefghijk");
  // The limit counts letters and not bytes: 13 Cyrillic letters are cut to 11, which are 22 bytes
  // in UTF-8.
  Screen().E_Player[1]->SetText("Жёлтыйзелёный");
  EXPECT_EQ(Screen().E_Player[1]->Text(), "Жёлтыйзелён");
  // Cutting a name is silent and no error for the player.
  EXPECT_FALSE(fMain->ErrorVisible());
}

TEST_F(MultiplayerSettingsTest, TimerClicksAreWrittenAndSavedAtOnce) {
  OpenHotSeatSettings();
  // The timer groups are indexed from 0 like their names, so index 3 is RBTN_PT_3, unlike the
  // group for the players' count.
  Screen().RBTN_PTClick(Screen().RBTN_PT[3]);
  Screen().RBTN_STClick(Screen().RBTN_ST[1]);
  EXPECT_EQ(MarkedOf(Screen().RBTN_PT), std::vector<std::string>{"RBTN_PT_3"});
  EXPECT_EQ(MarkedOf(Screen().RBTN_ST), std::vector<std::string>{"RBTN_ST_1"});
  // This reads the value held in memory; the checks on the file's text below show that it was
  // saved without leaving the screen.
  EXPECT_EQ(GetMultiplayerSettingsEngineInt("PlayerTimer"), 3);
  const std::string saved = UserSettingsFile();
  EXPECT_NE(saved.find("PlayerTimer=3"), std::string::npos) << saved;
  EXPECT_NE(saved.find("StartTimer=1"), std::string::npos) << saved;
}

TEST_F(MultiplayerSettingsTest, HotSeatNamesAreCheckedBeforeTheCampaignsOpen) {
  OpenHotSeatSettings();
  Screen().RBTN_PCClick(Screen().RBTN_PC[1]);  // three players
  // " Ann" counts as the same name as "Ann", so blanks around a name do not make it different.
  SetNames({"Ann", " Ann", "Cid"});
  EXPECT_EQ(MessageOf([] { Form_MultiplayerSettings->BTN_NextClick(nullptr); }),
            GetTextFromFile("[Form_MultiplayerSettings].Message_3"));
  // An empty name within the count has its own text, different from the one for a name used twice.
  SetNames({"Ann", "", "Cid"});
  EXPECT_EQ(MessageOf([] { Form_MultiplayerSettings->BTN_NextClick(nullptr); }),
            GetTextFromFile("[Form_MultiplayerSettings].Message_2"));
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiplayerSettings));

  // Chosen before Next, which hands the timers to the lobby; their values are checked there below.
  Screen().RBTN_PTClick(Screen().RBTN_PT[2]);
  Screen().RBTN_STClick(Screen().RBTN_ST[1]);
  // "Ann" and "ANN" are accepted side by side: the comparison is by case.
  SetNames({"Ann", "ANN", " Cid "});
  Screen().E_Player[3]->SetText("");  // past the count: not looked at
  Screen().BTN_NextClick(nullptr);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
  EXPECT_FALSE(Form_Campanings->CloseLobby()) << "Back on the campaigns keeps the lobby";
  EXPECT_EQ(Lobby().PlayerTimer(), 2);
  EXPECT_EQ(Lobby().StartTimer(), 1);
  // Set although hot seat does not show the group for the message timer.
  EXPECT_EQ(Lobby().MessageTimer(), 1000u);
  // The names reach the lobby through the settings, as typed, saved at once: choosing a
  // scenario reads the settings file again.
  EXPECT_NE(UserSettingsFile().find("Nickname-Player-2=ANN"), std::string::npos);
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-2"), "ANN");
  // A settings file keeps no blanks around a value.
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-3"), "Cid");
  // The empty name past the count is written as well, so the old name does not come back.
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-4"), "");
}

// A hot seat of APlayers on AScenario whose first AChosen slots chose a fraction each: Next
// says why the game cannot start.
struct THotSeatStart {
  // Becomes part of the test's name, where the test library allows only letters, digits and
  // underscores.
  const char* Name;
  // At least 2, since the button's index is this number less two.
  std::int32_t Players;
  const char* Scenario;
  // Slots 0 to Chosen - 1 take the fraction of their own number, so no two want the same one.
  std::int32_t Chosen;
  // The key of the expected text.
  const char* Refusal;
};

// Found by the test library through the argument's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const THotSeatStart& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class HotSeatStartTest : public MultiplayerSettingsTest, public testing::WithParamInterface<THotSeatStart> {};

TEST_P(HotSeatStartTest, NextSaysWhyTheGameCannotStart) {
  const THotSeatStart& c = GetParam();
  OpenHotSeatSettings();
  // The group starts at two players, so eight players are index 6.
  Screen().RBTN_PCClick(Screen().RBTN_PC[static_cast<std::size_t>(c.Players - 2)]);
  OpenScenarioSettings(c.Scenario);
  TForm_Scenario_Settings& settings = *Form_Scenario_Settings;
  // Checked before the loop, whose slots have to exist in the lobby.
  ASSERT_EQ(Lobby().PlayersCount(), c.Players);
  for (std::int32_t slot = 0; slot < c.Chosen; ++slot) {
    // The order matters: the radio selects the slot, and the click on a logo then gives its
    // fraction to the selected slot.
    settings.RBTN_Select(settings.RBTN_CP[static_cast<std::size_t>(slot)]);
    // The logo is looked up by name in its scroll box, and the cast gives null both for a missing
    // component and for one of another class.
    auto* logo = dynamic_cast<TCGButton*>(settings.cgsbGroups->FindComponent("Logo_Group" + std::to_string(slot)));
    ASSERT_NE(logo, nullptr);
    settings.Logo_GroupClick(logo);
    ASSERT_EQ(Lobby().PlayerFraction(slot), slot);
  }
  const std::string said = MessageOf([] { Form_Scenario_Settings->BTN_NextClick(nullptr); });
  EXPECT_EQ(said, GetTextFromFile(c.Refusal));
  EXPECT_FALSE(said.starts_with("<")) << said;
  // A refusal must leave everything as it was: the game is not started and the screen stays open.
  EXPECT_FALSE(Lobby().IsGameStarted());
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Scenario_Settings));
}

// Eight players on three fractions and seven on six leave someone with nothing to choose, hence
// Message_8. Three players with two chosen still have a fraction free, so the last one is only
// asked to choose.
INSTANTIATE_TEST_SUITE_P(
    Refusals, HotSeatStartTest,
    testing::Values(
        THotSeatStart{"EightPlayersOnThreeFractions", 8, "ferrocove", 3, "[Form_ScenarioSettings].Message_8"},
        THotSeatStart{"SevenPlayersOnSixFractions", 7, "vurnbasin", 6, "[Form_ScenarioSettings].Message_8"},
        THotSeatStart{"ThreePlayersOneHasNotChosen", 3, "ferrocove", 2, "[Form_ScenarioSettings].Message_4"}),
    [](const testing::TestParamInfo<THotSeatStart>& AInfo) {
      return std::string(AInfo.param.Name);
    });

TEST_F(MultiplayerSettingsTest, BackWritesTheNamesDropsTheLobbyAndReturnsToTheTypeScreen) {
  OpenHotSeatSettings();
  // Only the first name is changed, and Next is never pressed.
  SetNames({"Kept"});
  // Escape does what Back does.
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
  // Leaving towards the type screen gives up the lobby, unlike Back on the campaigns, which keeps
  // it.
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-1"), "Kept");
}

TEST_F(MultiplayerSettingsTest, AHostNeedsAPasswordAndTheLobbyKeepsItsFirstSixteenBytes) {
  // A port found free at run time, so the test does not depend on a fixed one.
  OpenHostSettings(FreeLoopbackPort());
  EXPECT_FALSE(Lobby().IsLocalGame());
  EXPECT_FALSE(Screen().cgpNames->Visible());
  EXPECT_TRUE(Screen().cgpSecretKey->Visible());
  EXPECT_TRUE(Screen().cgpMessageTimer->Visible());
  EXPECT_EQ(MarkedOf(Screen().RBTN_MT), std::vector<std::string>{"RBTN_MT_1"}) << "the shipped 1000 ms";
  EXPECT_NE(Screen().cgeSecretKey->PasswordChar(), 0) << "a password is never drawn as typed";

  // Emptied explicitly, so that the refusal does not depend on a password remembered from before.
  Screen().cgeSecretKey->SetText("");
  EXPECT_EQ(MessageOf([] { Form_MultiplayerSettings->BTN_NextClick(nullptr); }),
            GetTextFromFile("[Form_MultiplayerSettings].Message_1"));
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiplayerSettings));

  // The cut is by bytes but never through a letter. "пароль-" takes 13 bytes and the next letter
  // makes 15; one more would need 17, so the lobby keeps 15. The plain digits and letters fill all
  // sixteen.
  const struct {
    std::string Typed;
    std::string Kept;
  } rows[] = {{"abc", "abc"}, {"пароль-пароль", "пароль-п"}, {"0123456789abcdefXYZ", "0123456789abcdef"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Typed);
    Screen().cgeSecretKey->SetText(row.Typed);
    // Index 3 of the group is 5000 ms, checked in the lobby after Next.
    Screen().RBTN_MTClick(Screen().RBTN_MT[3]);
    Screen().BTN_NextClick(nullptr);
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
    EXPECT_EQ(Lobby().SecretKey(), row.Kept);
    EXPECT_EQ(GetStatsSettingsEngineStr("LastSecretKey"), row.Typed) << "the setting keeps it whole";
    EXPECT_EQ(Lobby().MessageTimer(), 5000u);
    // Back to the settings with the lobby kept, so the next row also tests that a new password
    // replaces the old one.
    Form_Campanings->BTN_BackClick(nullptr);
    ASSERT_TRUE(fMain->CurrentDialogIs(Form_MultiplayerSettings));
  }
  // The password lives in memory only.
  SaveGameSettingsFile();
  // The text searched for is the part that the typed and the cut password share, so either of them
  // in the file would be found.
  EXPECT_EQ(UserSettingsFile().find("0123456789abcdef"), std::string::npos);
}

class MultiplayerSettingsStoredTest : public MultiplayerSettingsTest {
protected:
  // 2500 is a timer that no button offers, and 9 lies outside the table of turn timers.
  MultiplayerSettingsStoredTest() : MultiplayerSettingsTest("[MultiPlayer]\r\nMessageTimer=2500\r\nPlayerTimer=9\r\n") {}
};

TEST_F(MultiplayerSettingsStoredTest, AStoredChatTimerNoButtonOffersMarksNoneAndATurnTimerOutsideItsTableIsRefused) {
  OpenHostSettings(FreeLoopbackPort());
  // No nearest button is marked in place of the stored value, so the screen does not show a choice
  // that was not made.
  EXPECT_TRUE(MarkedOf(Screen().RBTN_MT).empty());
  EXPECT_TRUE(MarkedOf(Screen().RBTN_PT).empty());
  // Filled in so that Next does not stop at the missing password before it comes to the timer.
  Screen().cgeSecretKey->SetText("abc");
  // The screen opens with the bad value and only Next throws, where the number is turned into a
  // time.
  EXPECT_THROW(Screen().BTN_NextClick(nullptr), ERangeError);
}

TEST_F(MultiplayerSettingsTest, TheTypeScreenWaitsForTheAddressesAndEscReturnsToTheMenu) {
  // Clicked in place: the addresses read meanwhile reach the screen only through the main
  // thread's queue, which nothing runs before the checks.
  Form_MainMenu->BTN_MultiPlay->OnClick(Form_MainMenu->BTN_MultiPlay);
  // Asserted without pumping, as a pump could already bring the addresses and enable the buttons.
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
  EXPECT_FALSE(Form_MultiPlayerType->BTN_LocalHost->Enabled()) << "until this machine's addresses are read";
  EXPECT_FALSE(Form_MultiPlayerType->BTN_LocalClient->Enabled());
  ASSERT_TRUE(PumpUntil([] { return Form_MultiPlayerType->BTN_LocalClient->Enabled(); }));
  // The default port stands in the field before anything is typed.
  EXPECT_EQ(Form_MultiPlayerType->sePort->Value(), 27170);
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
}

TEST_F(MultiplayerSettingsTest, APortOutOfRangeIsRefusedWithTheReasonAndStandsAsTyped) {
  OpenTypeScreen();
  TCGSpinEdit& port = *Form_MultiPlayerType->sePort;
  // Pumps after the press and release, so each key has taken effect before the next one is sent.
  const auto key = [this](std::uint16_t AKey, TShiftState AShift = {}) {
    FPlatform.KeyDown(Window(), AKey, AShift);
    FPlatform.KeyUp(Window(), AKey, AShift);
    Pump();
  };
  const std::string reason = GetTextFromFile("[Form_MultiplayerTypeSelect].Message_3");
  // What a click on Host says; the message opens in the pass that delivers the click and is
  // closed in the first pass of its loop.
  const auto hostSays = [this] {
    // Held by a shared pointer because the callback may still be queued when hostSays has
    // returned; a reference to a local would then dangle.
    auto said = std::make_shared<std::string>();
    AfterNextPass([said] {
      // If no message is open the text stays empty, and the comparison with the reason fails.
      if (!fMain->CurrentDialogIs(Window_Msg)) return;
      *said = Window_Msg->L_Text->Caption();
      Window_Msg->BTN_NextClick(nullptr);
    });
    PostClick(*Form_MultiPlayerType->BTN_LocalHost);
    Pump();
    return *said;
  };
  // 65536 is one above the highest port and 0 and -1 lie below the lowest. "+32001" typed behind
  // 27170 gives 2717032001, which is too large even for a signed 32-bit number. The empty field
  // has no number at all.
  const struct {
    const char* Typed;  // after Ctrl+A, or at the end of the port shown when it starts with "+"
    const char* Shown;
  } cases[] = {{"+32001", "2717032001"}, {"65536", "65536"}, {"0", "0"}, {"-1", "-1"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    // Each row starts from the default port, so the text refused before does not mix with the new
    // one.
    port.SetValue(TForm_MultiPlayerType::kDefaultPort);
    // The click gives the field the keys, which the assertion below makes sure of.
    PostClick(port);
    Pump();
    ASSERT_EQ(fMain->cgsMainScene->KeyControl(), &port);
    std::string typed = c.Typed;
    if (!typed.empty() && typed[0] == '+') {
      // The caret goes to the end, so the digits are added and do not replace the port shown.
      key(VK_END);
      typed.erase(0, 1);
    } else {
      // Selecting all and deleting leaves an empty field, which is already the whole input for the
      // last row.
      key('A', {ssCtrl});
      key(VK_BACK);
    }
    FPlatform.Type(Window(), typed);
    Pump();
    ASSERT_EQ(port.Text(), c.Shown) << "the field holds what was typed";
    EXPECT_EQ(hostSays(), reason);
    EXPECT_EQ(TGameEngine::Lobby(), nullptr) << "no game is hosted";
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiPlayerType));
    // The refusal must not put a corrected number in place of what was typed.
    EXPECT_EQ(port.Text(), c.Shown);
    EXPECT_EQ(fMain->cgsMainScene->KeyControl(), &port) << "the keys go back to the port";
  }
  // The refused port stands selected: the next one typed replaces it and is hosted on.
  const std::uint16_t free = FreeLoopbackPort();
  // Typed without another click, since the field got the keys back after the last message.
  FPlatform.Type(Window(), std::to_string(free));
  Pump();
  ASSERT_EQ(port.Text(), std::to_string(free));
  PostClick(*Form_MultiPlayerType->BTN_LocalHost);
  Pump();
  ASSERT_TRUE(fMain->CurrentDialogIs(Form_MultiplayerSettings));
  // The cast fails for a hot seat lobby, so this also checks the kind that was made.
  auto* host = dynamic_cast<TLobbyIPHost*>(TGameEngine::Lobby());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->Port(), free);
}

class MultiplayerDebugTest : public MultiplayerSettingsTest {
protected:
  // The debug mode comes from the settings text, so it is on before any screen opens.
  MultiplayerDebugTest() : MultiplayerSettingsTest("[Main]\r\nDebug=True\r\n") {}
};

TEST_F(MultiplayerDebugTest, TheDebugModeRefusesHostingAndJoining) {
  OpenTypeScreen();
  // Both ways into a network game go through the same check: pointers to the two handlers let one
  // body test them with one expected text.
  for (void (TForm_MultiPlayerType::*click)(TObject*) :
       {&TForm_MultiPlayerType::BTN_LocalHostClick, &TForm_MultiPlayerType::BTN_LocalClientClick}) {
    EXPECT_EQ(MessageOf([click] { (Form_MultiPlayerType->*click)(nullptr); }), GetTextFromFile("[Other].Exception_33"));
    EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  }
  // Hot seat is no network game.
  Form_MultiPlayerType->BTN_HotSeatClick(nullptr);
  // The same screen opens as without the debug mode, so the refusal covers hosting and joining
  // alone.
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MultiplayerSettings));
}

}  // namespace
