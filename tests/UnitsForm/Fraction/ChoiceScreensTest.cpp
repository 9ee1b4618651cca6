// The advisor and ideology screens: their candidates and order, what each candidate shows, the
// change through its event with the event's refusals, and the refresh of the statistics.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Fraction/Advisor.h"
#include "UnitsForm/Fraction/Ideology.h"
#include "UnitsForm/Fraction/MoreInfo.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/Format.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

namespace {

// Drives the two screens on which the player of the wardens changes his advisor or ideology. The
// candidate lists are checked by direct calls, the screens by calling their button handlers and
// reading their labels. A screen takes its state from the player in Inicialization, so each test
// sets the player up first and calls it again after a change. Tests of whether a confirmed choice
// closes the screen run their clicks through WhileShown; the others need no modal dialog.
class ChoiceScreensTest : public TFractionScreensTest {
protected:
  void SetUp() override { BeginGame("jorv", "vurnbasin", "wardens"); }

  const TAdvisorInfo* Advisor(const std::string& AName) { return Game().Scenario().GetAdvisorByName(AName); }
  const TIdeologyInfo* Ideology(const std::string& AName) { return Game().Scenario().GetIdeologyByName(AName); }
  // Names keep the list's order, so comparing them checks the order of the candidates as well.
  static std::vector<std::string> Names(const std::vector<const TAdvisorInfo*>& AList) {
    std::vector<std::string> names;
    for (const TAdvisorInfo* advisor : AList) names.push_back(advisor->Identificator());
    return names;
  }
  static std::vector<std::string> Names(const std::vector<const TIdeologyInfo*>& AList) {
    std::vector<std::string> names;
    for (const TIdeologyInfo* ideology : AList) names.push_back(ideology->GetIdentificator());
    return names;
  }
  // Commands are what both an appointment and a change of ideology are paid with.
  void SetCommands(std::int32_t AValue) {
    Change([&] { Player().SetResources(TFractionResources::frCommands, AValue); });
  }
  // AAction runs while AScreen is shown modally; the screen is closed afterwards if it stayed.
  // Whether it was still the current dialog when AAction ended.
  bool WhileShown(TFractionScreen& AScreen, const std::function<void()>& AAction) {
    bool stayed = false;
    // Queued before ShowModal, which returns only when the screen has closed; queued after it, the
    // action would come too late.
    AtNextPass([&] {
      AAction();
      stayed = fMain->CurrentDialogIs(&AScreen);
      // A screen that stayed open has to be closed here or ShowModal would not return; one that
      // left by itself must not get a second click.
      if (stayed) AScreen.BTN_BackClick(nullptr);
    });
    AScreen.ShowModal(true);
    return stayed;
  }
};

TEST_F(ChoiceScreensTest, AdvisorCandidatesAreTheAvailableOnesWithTheCurrentOnesPlace) {
  // The wardens have two advisors in the scenario's order, hale then mira.
  struct TCase {
    const char* Current;  // null: one of another fraction
    bool HaleEnabled, MiraEnabled;
    std::vector<std::string> Candidates;
    std::int32_t Position;  // from 7 before the walk
  };
  // The position is the number of candidates taken when the current advisor is met, himself
  // included if enabled, less one. With mira current and both enabled, two are taken, giving 1;
  // with mira disabled only hale is, giving 0; with hale current and disabled none is, giving -1.
  const TCase cases[] = {
      {"hale", true, true, {"hale", "mira"}, 0},
      {"mira", true, true, {"hale", "mira"}, 1},
      {"mira", false, true, {"mira"}, 0},
      {"hale", false, true, {"mira"}, -1},  // met before any was taken
      {"mira", true, false, {"hale"}, 0},
      {nullptr, true, true, {"hale", "mira"}, 7},
      {"hale", false, false, {}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Current ? c.Current : "another's") + (c.HaleEnabled ? " hale" : "") +
                 (c.MiraEnabled ? " mira" : ""));
    // Every case sets both switches and the advisor, so nothing carries over from the case before.
    Change([&] {
      Game().SetIsAdvisorEnabled(Advisor("hale"), c.HaleEnabled);
      Game().SetIsAdvisorEnabled(Advisor("mira"), c.MiraEnabled);
      // With tamsin in office the walk over the wardens' advisors never meets the current one, and
      // the position stays as it was passed in.
      Player().SetAdvisor(c.Current ? Advisor(c.Current) : Advisor("tamsin"));
    });
    // Two advisors can give only -1, 0 or 1, so a 7 afterwards shows that the position was not
    // written.
    std::int32_t position = 7;
    EXPECT_EQ(Names(AdvisorCandidates(Player(), position)), c.Candidates);
    EXPECT_EQ(position, c.Position);
  }
}

TEST_F(ChoiceScreensTest, TheAdvisorScreenOpensOnTheCurrentAdvisorAndAppointsAnother) {
  SetCommands(100);
  // Kept from before the appointment, because the price is asked of the player anew afterwards and
  // may then differ.
  const std::int32_t price = Player().GetCostCPAdvisor();
  Form_Advisor->Inicialization();
  const bool stayed = WhileShown(*Form_Advisor, [&] {
    EXPECT_EQ(Form_Advisor->FaceAdvisor(), 0);
    EXPECT_EQ(Form_Advisor->L_NameAdvisor->Caption(), Advisor("hale")->Title());
    EXPECT_FALSE(Form_Advisor->BTN_Appoint->Visible()) << "hale is in office";
    // The arrows hide at the ends of the list: no left one at the first candidate, no right one at
    // the last.
    EXPECT_FALSE(Form_Advisor->BTN_Left_Foto->Visible());
    EXPECT_TRUE(Form_Advisor->BTN_Right_Foto->Visible());
    EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Advisor->L_Cost_Advisor), price);
    EXPECT_NE(Form_Advisor->Face_Advisor->Picture(), nullptr);
    Form_Advisor->BTN_Right_FotoClick(nullptr);
    EXPECT_EQ(Form_Advisor->L_NameAdvisor->Caption(), Advisor("mira")->Title());
    EXPECT_EQ(Form_Advisor->L_Hint2->Caption(), Player().GenerateDescription(*static_cast<const TLeaderInfo*>(Advisor("mira")), ", "));
    EXPECT_TRUE(Form_Advisor->BTN_Appoint->Visible());
    EXPECT_TRUE(Form_Advisor->BTN_Left_Foto->Visible());
    EXPECT_FALSE(Form_Advisor->BTN_Right_Foto->Visible());
    // The handler is called directly although its button is hidden, and the index must not run
    // past the end of the list.
    Form_Advisor->BTN_Right_FotoClick(nullptr);
    EXPECT_EQ(Form_Advisor->FaceAdvisor(), 1) << "the last stays";
    // The statistics are filled while hale is still in office, and the test does not fill them
    // again, so bringing them up to date is left to the appointment.
    Form_MoreInfo->Inicialization();
    Form_Advisor->BTN_AppointClick(nullptr);
  });
  EXPECT_FALSE(stayed) << "the screen left after the appointment";
  EXPECT_EQ(Player().Advisor(), Advisor("mira"));
  // The price from before the appointment is the one paid.
  EXPECT_EQ(Player().GetResources(TFractionResources::frCommands), 100 - price);
  EXPECT_EQ(Form_MoreInfo->L_Stats[12]->Caption(),
            FormatDataText(Text("[Common_Strings].StatsHint23"), Player().GetCostCPAdvisor()))
      << "the statistics were refreshed";
  // The next opening starts at the new advisor's place.
  Form_Advisor->Inicialization();
  EXPECT_EQ(Form_Advisor->FaceAdvisor(), 1);
  EXPECT_FALSE(Form_Advisor->BTN_Appoint->Visible());
}

TEST_F(ChoiceScreensTest, AppointingWithTooFewCommandsShowsTheEventsRefusalAndStays) {
  // With no commands at all the appointment cannot be paid.
  SetCommands(0);
  Form_Advisor->Inicialization();
  std::string shown;
  const bool stayed = WhileShown(*Form_Advisor, [&] {
    Form_Advisor->BTN_Right_FotoClick(nullptr);
    // The click is made inside MessageOf, which hands back the text of the refusal for the check
    // below.
    shown = MessageOf([] { Form_Advisor->BTN_AppointClick(nullptr); });
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(shown, Text("[Common_Strings].NotEnoughCommands"));
  EXPECT_EQ(Player().Advisor(), Advisor("hale"));
}

TEST_F(ChoiceScreensTest, WhileReadOnlyTheConfirmButtonsHideAndTheArrowsStillBrowse) {
  // The lock makes the player read-only and is taken back at the end of the test.
  Lobby().LockPlayer();
  Form_Advisor->Inicialization();
  Form_Advisor->BTN_Right_FotoClick(nullptr);
  EXPECT_EQ(Form_Advisor->L_NameAdvisor->Caption(), Advisor("mira")->Title());
  // Mira is not in office, so only the lock can be hiding the button here.
  EXPECT_FALSE(Form_Advisor->BTN_Appoint->Visible());
  Form_Ideology->Inicialization();
  Form_Ideology->BTN_Right_FotoClick(nullptr);
  EXPECT_EQ(Form_Ideology->LogoIdeologyIndex(), 1);
  EXPECT_FALSE(Form_Ideology->BTN_Accept->Visible());
  // Only the means to confirm goes; the price can still be read.
  EXPECT_TRUE(Form_Ideology->L_Cost_Ideology->Visible());
  Lobby().UnlockPlayer();
}

TEST_F(ChoiceScreensTest, IdeologiesComeCurrentFirstThenByShareWithoutTheUnheldOnes) {
  // Order is the current ideology but has a smaller share than freedom, 35 against 40, so a plain
  // sort by share would put freedom first. Greed at 0 must drop out, leaving three candidates.
  Change([&] {
    Player().SetIdeologyPercent("order", 35);
    Player().SetIdeologyPercent("freedom", 40);
    Player().SetIdeologyPercent("science", 25);
    Player().SetIdeologyPercent("greed", 0);
  });
  EXPECT_EQ(Names(IdeologyCandidates(Player())), (std::vector<std::string>{"order", "freedom", "science"}));
  Form_Ideology->Inicialization();
  EXPECT_EQ(Form_Ideology->CandidateCount(), 3);
  EXPECT_EQ(Form_Ideology->L_NameIdeology->Caption(), Ideology("order")->Title());
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Ideology->L_Percent), 35);
  for (TCGControl* price : {static_cast<TCGControl*>(Form_Ideology->L_Text3),
                            static_cast<TCGControl*>(Form_Ideology->Resource_Commands),
                            static_cast<TCGControl*>(Form_Ideology->L_Cost_Ideology),
                            static_cast<TCGControl*>(Form_Ideology->BTN_Accept)})
    EXPECT_FALSE(price->Visible()) << price->Name() << ": the current ideology has no price";
  Form_Ideology->BTN_Right_FotoClick(nullptr);
  EXPECT_EQ(Form_Ideology->L_NameIdeology->Caption(), Ideology("freedom")->Title());
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Ideology->L_Cost_Ideology), 60) << "(100 - 40) without a bonus";
  EXPECT_TRUE(Form_Ideology->BTN_Accept->Visible());
  EXPECT_EQ(Form_Ideology->L_Hint2->Caption(), Player().GenerateDescription(*Ideology("freedom"), ", "));
  // The price follows this share alone: 100 - 99 = 1, although the shares now add up to more than
  // 100.
  Change([&] { Player().SetIdeologyPercent("freedom", 99); });
  Form_Ideology->Inicialization();
  Form_Ideology->BTN_Right_FotoClick(nullptr);
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Ideology->L_Cost_Ideology), 1);
}

TEST_F(ChoiceScreensTest, AcceptingAnIdeologyPaysItsPriceOrShowsTheShortageAndStays) {
  // The 5 commands fall short of the 90, so the first attempt must fail and leave order in place.
  SetCommands(5);  // freedom at 10 percent costs 90
  Form_Ideology->Inicialization();
  std::string shown;
  const bool stayed = WhileShown(*Form_Ideology, [&] {
    Form_Ideology->BTN_Right_FotoClick(nullptr);
    shown = MessageOf([] { Form_Ideology->BTN_AcceptClick(nullptr); });
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(shown, Text("[Common_Strings].NotEnoughCommands"));
  EXPECT_EQ(Player().Ideology(), Ideology("order"));

  SetCommands(100);
  // The screen is set up again for the second attempt, which starts once more from the current
  // ideology.
  Form_Ideology->Inicialization();
  // Taken from the screen's own list, as one step to the right shows the entry at index 1
  // whichever ideology that is.
  const std::string second = Form_Ideology->ListIdeologies.at(1)->GetIdentificator();
  // Asked before the change, while the second ideology is not yet the current one.
  const std::int32_t price = TIdeologySetEvent::GetCost(Player(), second);
  // False means that the screen closed by itself after the accepted change.
  EXPECT_FALSE(WhileShown(*Form_Ideology, [&] {
    Form_Ideology->BTN_Right_FotoClick(nullptr);
    Form_Ideology->BTN_AcceptClick(nullptr);
  }));
  EXPECT_EQ(Player().Ideology(), Ideology(second));
  EXPECT_EQ(Player().GetResources(TFractionResources::frCommands), 100 - price);
}

}  // namespace
