// The rating: its rows and their order, the shares of territory and army, the colours by
// diplomatic status, and the screen's rows reused from one opening to the next.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "OpenGLTools/RatingImage.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Fraction/Rating.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

namespace {

class RatingTest : public TFractionScreensTest {
protected:
  void SetUp() override { BeginGame("jorv", "vurnbasin", "wardens"); }

  // The player takes every zone of the game.
  void TakeEveryZone() {
    // Zones are numbered from 1, so the loop includes ZonesCount(). Everything happens under one
    // write lock, so nobody sees the zones half handed over.
    Change([&] {
      for (std::int32_t z = 1; z <= Game().ZonesCount(); ++z) Game().GetZoneData(z)->SetOwner(&Player());
      // Changing owners leaves the other fractions without zones; this brings their alive state up
      // to date, which decides who gets a row in the rating.
      Game().ActualizeLiveStatuses();
    });
  }
  // The result points into ARows, so the caller must keep the vector in a variable while using it.
  // It is null when the fraction has no row.
  static const TRatingRow* RowOf(const std::vector<TRatingRow>& ARows, const TFractionData& AFraction) {
    for (const TRatingRow& row : ARows)
      if (row.Fraction == &AFraction) return &row;
    return nullptr;
  }
};

TEST_F(RatingTest, ThePlayersRowComesFirstThenTheLivingRankedFractionsInIndexOrder) {
  const std::vector<TRatingRow> rows = RatingRows(Game(), &Player());
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].Fraction, &Player());
  EXPECT_EQ(rows[0].Colour, 16748574u) << "own row";
  // Below any valid index, so the first fraction after the player's passes the comparison.
  std::int32_t last = -1;
  std::size_t ranked = 0;
  for (std::int32_t i = 0; i < Game().GetFractionsCount(); ++i) {
    const TFractionData& fraction = *Game().GetFractionData(i);
    const bool shown = fraction.IsAlive() && fraction.Info().RatingShow();
    ranked += shown;
    // Checks both directions: a fraction that should be shown has a row, and a dead or unranked
    // one has none.
    EXPECT_EQ(RowOf(rows, fraction) != nullptr, shown) << fraction.Identificator();
  }
  // Together with the loop above this rules out duplicate rows.
  EXPECT_EQ(rows.size(), ranked);
  // Row 0 is left out because the player comes first whatever its index. A player with index 2
  // among 0 to 3 gives the order 2, 0, 1, 3.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_GT(rows[i].Fraction->FractionIndex(), last);
    last = rows[i].Fraction->FractionIndex();
  }
  // The judge has no row of its own first, and every name is white.
  const std::vector<TRatingRow> judge = RatingRows(Game(), nullptr);
  // The same number of rows as for the player: without an own fraction, the wardens move to their
  // place in the order and are not dropped.
  EXPECT_EQ(judge.size(), rows.size());
  for (const TRatingRow& row : judge) EXPECT_EQ(row.Colour, clWhite) << row.Fraction->Identificator();
}

TEST_F(RatingTest, NamesAreColouredByTheStatusSeenFromThePlayer) {
  const TFractionData& other = Fraction("drifters");
  // Each status shares its colour with its permanent form, so the six cases give three colours.
  const std::pair<TDiplomacyStatus, TColor> cases[] = {
      {TDiplomacyStatus::dsWar, 4678655},      {TDiplomacyStatus::dsAlwaysWar, 4678655},
      {TDiplomacyStatus::dsNeutral, clWhite},  {TDiplomacyStatus::dsAlwaysNeutral, clWhite},
      {TDiplomacyStatus::dsAlly, 5098303},     {TDiplomacyStatus::dsAlwaysAlly, 5098303}};
  for (const auto& [status, colour] : cases) {
    SCOPED_TRACE(static_cast<int>(status));
    // Set from the player's side towards the other fraction, which is the direction the colours
    // are read in.
    Change([&] { Game().SetDiplomaticStatus(Player().FractionIndex(), other.FractionIndex(), status); });
    const std::vector<TRatingRow> rows = RatingRows(Game(), &Player());
    const TRatingRow* row = RowOf(rows, other);
    // Stops the test before the pointer is used if the drifters have no row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Colour, colour);
  }
}

TEST_F(RatingTest, SharesAreIntegerPercentagesOfTheZonesAndOfTheArmyTotal) {
  const std::int32_t total = RatingTotalArmy(Game());
  for (const TRatingRow& row : RatingRows(Game(), &Player())) {
    SCOPED_TRACE(row.Fraction->Identificator());
    // Multiplied before dividing, and the remainder is dropped: 3 zones of 28 give 300 / 28 = 10,
    // whereas 3 / 28 first would give 0.
    EXPECT_EQ(row.TerritoryShare, row.Fraction->ZonesCount() * 100 / Game().Scenario().ZonesCount());
    EXPECT_EQ(row.ArmyShare, row.Fraction->GetArmyRating() * 100 / total);
  }
  // Without any army the total is 1 and every army share 0.
  Change([&] {
    for (std::int32_t z = 1; z <= Game().ZonesCount(); ++z) Game().GetZoneData(z)->SetTroops({});
  });
  // A total of 1 in place of 0 keeps the division valid, and 0 * 100 / 1 still gives every
  // fraction a share of 0.
  EXPECT_EQ(RatingTotalArmy(Game()), 1);
  for (const TRatingRow& row : RatingRows(Game(), &Player())) EXPECT_EQ(row.ArmyShare, 0);
  // Holding every zone: the only living fraction, with a full territory bar.
  TakeEveryZone();
  const std::vector<TRatingRow> rows = RatingRows(Game(), &Player());
  // The fractions that lost their last zone are no longer alive, so only the player's row remains.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].TerritoryShare, 100);
}

TEST_F(RatingTest, TheScreenReusesItsRowsAndHidesThoseNoLongerFilled) {
  Form_Rating->Inicialization();
  // Remembered from before the player takes every zone; the last loop uses it to reach the rows
  // that are no longer filled.
  const std::size_t rows = RatingRows(Game(), &Player()).size();
  const std::int32_t controls = Form_Rating->cgcbRatingList->ComponentCount();
  ASSERT_EQ(Form_Rating->FL_T_Group.size(), rows);
  // Each row is made of five controls: a label and a bar image in each of the two columns, and a
  // stock button.
  EXPECT_EQ(controls, static_cast<std::int32_t>(rows * 5));
  EXPECT_EQ(Form_Rating->FL_T_Group[0]->Caption(), Player().Info().Name());
  EXPECT_EQ(Form_Rating->FL_A_Group[0]->Color(), 16748574u);
  auto* bar = dynamic_cast<TRatingImage*>(Form_Rating->FImg_T_Group[0]->Picture());
  ASSERT_NE(bar, nullptr);
  // The bar's position is the percentage itself, with no scaling in between.
  EXPECT_EQ(bar->Position(), RatingRows(Game(), &Player())[0].TerritoryShare);
  EXPECT_NE(bar->Background(), nullptr);
  EXPECT_NE(bar->Foreground(), nullptr);
  // The second row stands one pitch down, measured from the top of the list.
  EXPECT_EQ(Form_Rating->FL_T_Group[1]->Top(), Form_Rating->RowPitch);
  for (TCGButton* stock : Form_Rating->FShow) EXPECT_FALSE(stock->Visible()) << "a player sees no stock";
  Form_Rating->Inicialization();
  EXPECT_EQ(Form_Rating->cgcbRatingList->ComponentCount(), controls) << "the rows are reused";

  TakeEveryZone();
  Form_Rating->Inicialization();
  // Only one row is filled now, yet the number of controls is unchanged: surplus rows are hidden,
  // not destroyed.
  EXPECT_EQ(Form_Rating->cgcbRatingList->ComponentCount(), controls);
  EXPECT_TRUE(Form_Rating->FL_T_Group[0]->Visible());
  EXPECT_EQ(dynamic_cast<TRatingImage*>(Form_Rating->FImg_T_Group[0]->Picture())->Position(), 100);
  for (std::size_t i = 1; i < rows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(Form_Rating->FL_T_Group[i]->Visible());
    EXPECT_FALSE(Form_Rating->FImg_A_Group[i]->Visible());
    EXPECT_FALSE(Form_Rating->FShow[i]->Visible());
  }
  EXPECT_FALSE(fMain->ErrorVisible()) << "both bar pictures exist";
}

// Each heading stands over its column of bars, in the middle of them, at full size and scaled.
TEST_F(RatingTest, EachHeadingStandsCentredOverItsBars) {
  // Full size comes first because the scaling is not undone between the rounds.
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "full size");
    if (scaled) fMain->ScaleScene(8, 10);
    // Called again after the scaling so that the rows and headings checked are those of the
    // current scale.
    Form_Rating->Inicialization();
    const std::pair<TCGLabel*, TCGImage*> columns[] = {{Form_Rating->L_PT, Form_Rating->FImg_T_Group[0]},
                                                        {Form_Rating->L_PA, Form_Rating->FImg_A_Group[0]}};
    for (const auto& [heading, bar] : columns) {
      SCOPED_TRACE(heading->Name());
      const TRect above = heading->GetClientRectWithOffset();
      const TRect below = bar->GetClientRectWithOffset();
      // One unit of difference is allowed because halving drops the remainder: a width of 15 gives
      // a half of 7.
      EXPECT_NEAR(above.Left + above.Width() / 2, below.Left + below.Width() / 2, 1);
      EXPECT_LT(above.Bottom, below.Top);
    }
  }
}

TEST_F(RatingTest, TheExtendedJudgeGetsAStockButtonPerRowTaggedWithTheFraction) {
  const std::int32_t own = Player().FractionIndex();
  // Both settings are needed: -2 makes the player a judge, and the flag makes that judge an
  // extended one. The last part of the test clears only the flag, and the buttons go.
  Lobby().SetPlayerFraction(0, -2);
  Lobby().SetIsExtendedJudge(true);
  Form_Rating->Inicialization();
  std::vector<std::int32_t> opened;
  // The handler refers to the local vector, so it is removed at the end of the test; the form must
  // not keep it once the vector is gone.
  Form_Rating->OnShowStock = [&](std::int32_t AFraction) { opened.push_back(AFraction); };
  ASSERT_FALSE(Form_Rating->FShow.empty());
  for (TCGButton* stock : Form_Rating->FShow) EXPECT_TRUE(stock->Visible());
  // The button is passed as the sender because the handler learns from it which fraction is meant.
  Form_Rating->BTN_ShowClick(Form_Rating->FShow[0]);
  // The index of the fraction in the first row is expected, not the number of the row.
  EXPECT_EQ(opened, std::vector<std::int32_t>{RatingRows(Game(), nullptr).at(0).Fraction->FractionIndex()});
  EXPECT_EQ(Form_Rating->FL_T_Group[0]->Color(), clWhite);
  Lobby().SetIsExtendedJudge(false);
  Form_Rating->Inicialization();
  // The player is still a judge here, so this shows that a plain judge gets no stock buttons.
  for (TCGButton* stock : Form_Rating->FShow) EXPECT_FALSE(stock->Visible());
  Lobby().SetPlayerFraction(0, own);
  Form_Rating->OnShowStock = nullptr;
}

}  // namespace
