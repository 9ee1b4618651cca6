#pragma once
// The rating screen: for each living fraction shown in ratings, its name twice with two bars,
// its share of the map's zones and its share of the total army rating, the names coloured by
// its diplomatic status seen from the player. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGScrollBox;
class TFractionData;
class TGameData;

// One row of the rating.
struct TRatingRow {
  const TFractionData* Fraction = nullptr;
  std::int32_t TerritoryShare = 0;  // percent of the map's zones
  std::int32_t ArmyShare = 0;       // percent of the total army rating
  TColor Colour = clWhite;          // of both names
};
// The total army rating of the fractions shown in ratings, living or not; 1 when 0 or less.
std::int32_t RatingTotalArmy(const TGameData& AGame);
// The rows: AActive's first (when given, alive and shown in ratings), then every other living
// fraction shown in ratings in index order. AActive is null for the judge, whose names are white.
std::vector<TRatingRow> RatingRows(const TGameData& AGame, const TFractionData* AActive);

class TForm_Rating : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_Rating() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  // The rows and their bars from the running game.
  void InicializationDynamic();
  // Opens the stock of the fraction of the button's tag (the judge's extended view).
  void BTN_ShowClick(TObject* Sender);
  void ChangeScale(std::int32_t M, std::int32_t D) override;

  // Opens the stock screen for a fraction; installed by the stock screen, none until then.
  std::function<void(std::int32_t AFraction)> OnShowStock;

  TCGLabel* L_PT = nullptr;
  TCGLabel* L_PA = nullptr;
  TCGScrollBox* cgcbRatingList = nullptr;
  // The row controls, by row; they accumulate up to the most rows ever shown.
  std::vector<TCGImage*> FImg_T_Group;
  std::vector<TCGImage*> FImg_A_Group;
  std::vector<TCGLabel*> FL_T_Group;
  std::vector<TCGLabel*> FL_A_Group;
  std::vector<TCGButton*> FShow;

  // Left edges and widths of territory bar, army bar, territory name, army name, stock button.
  std::int32_t ControlOffsets[5] = {212, 702, 0, 494, 968};
  std::int32_t ControlSizes[5] = {260, 260, 206, 206, 25};
  std::int32_t RowHeight = 25;
  std::int32_t RowPitch = 31;

private:
  void ProcessLine(const TRatingRow& ARow, std::size_t AIndex, bool AShowStock);
};

extern TForm_Rating* Form_Rating;

TForm_Rating* CreateRating(TComponent* AOwner);
