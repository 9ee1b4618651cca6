// The artefact search screen: the ranks one may send, the equipment taken from the stock, the
// chances and cost as the search computes them, a search sent, and the outcomes it shows.
#include <gtest/gtest.h>

#include <string>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "UnitsForm/Zone/SearchArts.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Zone/ZoneFixture.h"

namespace {

// A search whose outcome a test sets, to be shown by the display class.
class TSearchOutcome : public TSearchArtifacts {
public:
  // Writes the result fields of the base class directly, so ApplyResult shows a chosen outcome and
  // nothing is left to chance. AFound is ordered low, medium, high, as the table in the last test
  // reads it.
  void Set(bool ADead, TFound AFound) {
    FIsDead = ADead;
    FFound = AFound;
  }
};

// The helpers work on the global Form_SearchArts, so ChooseRank belongs inside the inspection part
// of Inside, while the screen is open.
class SearchArtsTest : public TZoneScreensTest {
protected:
  // Goes through the click handler with the rank's own picture as the sender. The index follows
  // TTypeRecruit: 0 selects trNovice and 1 selects trSkilled.
  static void ChooseRank(std::size_t ARank) {
    Form_SearchArts->Img_MiniLogo_UnitClick(Form_SearchArts->Img_MiniLogo_Unit[ARank]);
  }
  // A missing good becomes an empty string, so a comparison fails with a readable message instead
  // of dereferencing null.
  static std::string GoodOf(const TGoodsInfo* AGood) { return AGood ? AGood->Identificator() : std::string(); }
};

TEST_F(SearchArtsTest, ARankWithoutUnitsOffersNothingAndARankWithUnitsItsSearchesFigures) {
  // The first function opens the screen and the second inspects it. The inspection closes the
  // screen itself with BTN_BackClick.
  Inside(Form_SearchArts, [] { Form_SearchArts->Show(2, true); }, [&] {
    ASSERT_NE(Form_SearchArts->Event(), nullptr);
    EXPECT_EQ(Value(Form_SearchArts->L_Count_Unit[0]), 5);
    EXPECT_FALSE(Form_SearchArts->BTN_Send->Visible());
    ChooseRank(2);  // zone 2 has no veterans
    // Send stays hidden both before any choice and after choosing a rank with no units in the
    // zone.
    EXPECT_FALSE(Form_SearchArts->BTN_Send->Visible());
    EXPECT_FALSE(Form_SearchArts->P_Current_Situation->Visible());
    ChooseRank(1);
    // Bound only after the rank is chosen and used only until Back, because closing the screen
    // discards an unsent search.
    const TSearchArtifactsBase& search = *Form_SearchArts->Event();
    EXPECT_TRUE(Form_SearchArts->BTN_Send->Visible());
    EXPECT_EQ(search.UnitRank(), TTypeRecruit::trSkilled);
    EXPECT_EQ(Value(Form_SearchArts->L_Comands), 2);
    {
      // The chances are computed again here from the game's state, which is read under the lobby's
      // lock. The braces release it before the screen is closed.
      TLobbyReadLock lock(Lobby());
      EXPECT_EQ(Form_SearchArts->L_Current_SearchChance->Caption(), std::to_string(search.GetSearchChance()) + "%");
      EXPECT_EQ(Form_SearchArts->L_Current_DieChance->Caption(),
                KeyWith("[Form_SearchArts].FT_4", {search.GetChanceOfDeath()}));
      EXPECT_EQ(GoodOf(search.Armor()), Player().UnitTemplates(TTypeRecruit::trSkilled).Armor);
    }
    EXPECT_FALSE(Form_SearchArts->Img_Armor->Visible()) << "the rank's own armour takes nothing from the stock";
    Form_SearchArts->BTN_BackClick(nullptr);
  });
  EXPECT_EQ(Form_SearchArts->Event(), nullptr) << "the search not sent went with the screen";
}

TEST_F(SearchArtsTest, TheEquipmentArrowsStepThroughTheStockWithoutWrappingAndRecomputeTheChances) {
  // A danger of 70: 20 mutants and an activity of 50; a conscript's own coat and pipe gun guard
  // against 2 and 3 of it, the hide against 1, the shotgun against 6.
  Change([&] {
    Zone(2).SetMutants({20, 0, 0, 0});
    Zone(2).SetActiveMutantsPercent(50);
    // One piece of each good gives each arrow exactly one step beyond the rank's own equipment.
    Player().AddStock("hide", 1);
    Player().AddStock("shotgun", 1);
  });
  const auto death = [](std::int32_t AChance) { return KeyWith("[Form_SearchArts].FT_4", {AChance}); };
  Inside(Form_SearchArts, [] { Form_SearchArts->Show(2, true); }, [&] {
    ChooseRank(0);
    ASSERT_TRUE(Form_SearchArts->Armor.has_value());
    // Two entries: the rank's own armour at step 0 and the stocked hide at step 1.
    ASSERT_EQ(Form_SearchArts->Armor->Armors.Count(), 2);
    const TSearchArtifactsBase& search = *Form_SearchArts->Event();
    // This gives 64. The 1 stays in all the sums below, while the armour's term moves between 2
    // and 1 and the weapon's between 3 and 6.
    EXPECT_EQ(Form_SearchArts->L_Current_DieChance->Caption(), death(70 - 1 - 2 - 3));
    // Already at step 0, so the left arrow must stay there and not jump to the last entry.
    Form_SearchArts->BTN_Left_ArmorClick(nullptr);
    EXPECT_EQ(Form_SearchArts->ArmorStep, 0);
    // Two clicks over two entries: the first reaches step 1 and the second must stay there rather
    // than return to 0.
    Form_SearchArts->BTN_Right_ArmorClick(nullptr);
    Form_SearchArts->BTN_Right_ArmorClick(nullptr);
    EXPECT_EQ(Form_SearchArts->ArmorStep, 1);
    EXPECT_EQ(GoodOf(search.Armor()), "hide");
    EXPECT_TRUE(Form_SearchArts->Img_Armor->Visible());
    EXPECT_EQ(Form_SearchArts->L_Armor->Caption(), "1");
    // 65, one more than with the coat: the hide guards against 1 instead of 2, so a good from the
    // stock may also make the search more dangerous.
    EXPECT_EQ(Form_SearchArts->L_Current_DieChance->Caption(), death(70 - 1 - 1 - 3));
    {
      TLobbyReadLock lock(Lobby());
      EXPECT_EQ(Form_SearchArts->L_Current_SearchChance->Caption(), std::to_string(search.GetSearchChance()) + "%");
    }
    Form_SearchArts->BTN_Right_WeaponClick(nullptr);
    EXPECT_EQ(GoodOf(search.Weapon()), "shotgun");
    EXPECT_TRUE(Form_SearchArts->Img_Weapon->Visible());
    // 62: the hide still counts 1 and the shotgun now takes off 6, which shows that both choices
    // apply together.
    EXPECT_EQ(Form_SearchArts->L_Current_DieChance->Caption(), death(70 - 1 - 1 - 6));
    // Stepping both back must restore the rank's own equipment and the first figure of 64, with no
    // trace of the stocked goods.
    Form_SearchArts->BTN_Left_WeaponClick(nullptr);
    Form_SearchArts->BTN_Left_ArmorClick(nullptr);
    EXPECT_EQ(GoodOf(search.Armor()), Player().UnitTemplates(TTypeRecruit::trNovice).Armor);
    EXPECT_FALSE(Form_SearchArts->Img_Armor->Visible());
    EXPECT_EQ(Form_SearchArts->L_Current_DieChance->Caption(), death(70 - 1 - 2 - 3));
    Form_SearchArts->BTN_BackClick(nullptr);
  });
}

TEST_F(SearchArtsTest, ASentSearchShowsItsOutcomeAndPreparesTheNextWithTheSameChoice) {
  SetResource(TFractionResources::frCommands, 20);
  // The count before sending is also the index of the event that sending will append, which is how
  // HistoryEvent(events) finds it below.
  const std::int32_t events = HistoryCount();
  Inside(Form_SearchArts, [] { Form_SearchArts->Show(2, true); }, [&] {
    ChooseRank(0);
    // Kept to compare identities: the object prepared by the screen is itself the one that enters
    // the history, not a copy of it.
    const TSearchArtifactsBase* prepared = Form_SearchArts->Event();
    Form_SearchArts->BTN_SendClick(nullptr);
    ASSERT_EQ(HistoryCount(), events + 1);
    auto* sent = dynamic_cast<TSearchArtifacts*>(HistoryEvent(events));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent, prepared);
    ASSERT_NE(Form_SearchArts->Event(), nullptr);
    // The sent search still exists in the history, so a different address proves that a new one
    // was prepared.
    EXPECT_NE(Form_SearchArts->Event(), prepared);
    EXPECT_EQ(Form_SearchArts->Event()->UnitRank(), TTypeRecruit::trNovice);
    EXPECT_TRUE(Form_SearchArts->P_Result->Visible());
    // The test does not fix the outcome, so the expectations follow IsDead: a death hides Send and
    // lowers the five conscripts to 4, survival leaves both as they were.
    EXPECT_EQ(Form_SearchArts->BTN_Send->Visible(), !sent->IsDead());
    EXPECT_EQ(Value(Form_SearchArts->L_Count_Unit[0]), sent->IsDead() ? 4 : 5);
    // A refusal keeps the prepared search.
    SetResource(TFractionResources::frCommands, 0);
    const TSearchArtifactsBase* next = Form_SearchArts->Event();
    EXPECT_EQ(MessageOf([] { Form_SearchArts->BTN_SendClick(nullptr); }), Text("[Common_Strings].NotEnoughCommands"));
    // The same object must remain, so the player can send it later without choosing again.
    EXPECT_EQ(Form_SearchArts->Event(), next);
    Form_SearchArts->BTN_BackClick(nullptr);
  });
  // Still one event more than at the start: the refused search added nothing to the history.
  EXPECT_EQ(HistoryCount(), events + 1);
}

TEST_F(SearchArtsTest, TheOutcomeSaysWhatTheSearchFound) {
  struct TCase {
    std::int32_t Zone;  // whether it holds artefacts decides FT_1
    bool Dead;
    TSearchArtifactsBase::TFound Found;
    const char* Key;
    std::array<bool, 3> Shown;
  };
  std::int32_t bare = 0, rich = 0;
  // Keeps the last zone of each kind. Zones count from 1, so a 0 left over means that the map has
  // no such zone and the assertion below stops the test.
  for (std::int32_t z = 1; z <= Game().ZonesCount(); ++z)
    (Zone(z).ZoneInfo().Artifacts().Empty() ? bare : rich) = z;
  ASSERT_TRUE(bare && rich);
  const TCase cases[] = {
      {rich, true, {}, "[Form_SearchArts].FT_6", {}},
      {bare, false, {}, "[Form_SearchArts].FT_1", {}},
      {rich, false, {}, "[Form_SearchArts].FT_3", {}},
      {rich, false, {2, 0, 1}, "[Form_SearchArts].FT_5", {true, false, true}},
  };
  // Pointers to members, in the same low, medium, high order as Found and Shown, let one loop
  // check the three pictures and their counts.
  TCGImage* TForm_SearchArts::*images[] = {&TForm_SearchArts::Img_Logo_LowArts, &TForm_SearchArts::Img_Logo_MediumArts,
                                           &TForm_SearchArts::Img_Logo_HightArts};
  TCGLabel* TForm_SearchArts::*counts[] = {&TForm_SearchArts::L_LowArts, &TForm_SearchArts::L_MediumArts,
                                           &TForm_SearchArts::L_HightArts};
  for (const TCase& c : cases) {
    TSearchOutcome search;
    search.SetEventCreator(Zone(c.Zone).Owner());
    search.SetZone(&Zone(c.Zone));
    search.Set(c.Dead, c.Found);
    // Clears what the previous case left on the form, so each case is judged by its own
    // ApplyResult alone.
    Form_SearchArts->ResetResults();
    search.ApplyResult();
    SCOPED_TRACE(c.Key);
    EXPECT_EQ(Form_SearchArts->L_Result->Caption(), Text(c.Key));
    EXPECT_TRUE(Form_SearchArts->P_Result->Visible());
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ((Form_SearchArts->*images[i])->Visible(), c.Shown[i]) << i;
      // A count is compared only where its picture shows: with {2, 0, 1} the low and high labels
      // must read 2 and 1, and the medium one is not looked at.
      if (c.Shown[i]) {
        EXPECT_EQ(Value(Form_SearchArts->*counts[i]), c.Found[i]) << i;
      }
    }
  }
}

}  // namespace
