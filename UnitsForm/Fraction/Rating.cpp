/*
 * Ranks the fractions by share of territory and of army strength and draws both as rows of bars in
 * a scrolling list. RatingRows turns the game into plain rows, InicializationDynamic fetches them
 * under the lobby's read lock, and ProcessLine puts each into the controls of its index. Row
 * controls are created when an index is first needed, then reused and hidden rather than freed.
 * The five control lists therefore grow together, and one index means the same row in all of them.
 * A click on a row's stock button goes out through OnShowStock with the fraction's index.
 */
#include "UnitsForm/Fraction/Rating.h"

#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/RatingImage.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/Checked.h"
#include "UnitsForm/WorldOpeners.h"

TForm_Rating* Form_Rating = nullptr;

namespace rating {

// The colour values hold blue in the high byte and red in the low one: hex FF901E is blue FF,
// green 90, red 1E.
constexpr TColor kOwnColour = 16748574;   // hex FF901E: blue
constexpr TColor kWarColour = 4678655;    // hex 4763FF: red
constexpr TColor kAllyColour = 5098303;   // hex 4DCB3F: green
constexpr std::int32_t kListWidth = 1000;

// The permanent forms of war and alliance look like the ordinary ones; every other status is
// white.
TColor StatusColour(TDiplomacyStatus AStatus) {
  switch (AStatus) {
    case TDiplomacyStatus::dsWar:
    case TDiplomacyStatus::dsAlwaysWar: return kWarColour;
    case TDiplomacyStatus::dsAlly:
    case TDiplomacyStatus::dsAlwaysAlly: return kAllyColour;
    default: return clWhite;
  }
}

bool Ranked(const TFractionData& AFraction) { return AFraction.IsAlive() && AFraction.Info().RatingShow(); }

}  // namespace rating

// Counts by RatingShow alone, without the test for being alive that Ranked adds, so the sum can
// include fractions that get no row.
std::int32_t RatingTotalArmy(const TGameData& AGame) {
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < AGame.GetFractionsCount(); ++i) {
    const TFractionData& fraction = *AGame.GetFractionData(i);
    if (fraction.Info().RatingShow()) total = CheckedAdd(total, fraction.GetArmyRating());
  }
  // The result is used as a divisor, so it is never below 1. If no fraction has an army, each
  // share becomes 0 * 100 / 1 = 0.
  return total > 0 ? total : 1;
}

// The active fraction comes first, the others follow in the game's order: with A, B, C and B
// active the rows are B, A, C. Without an active fraction nobody is moved to the front and all
// rows are white. An active fraction that is not ranked gets no row but still decides the colours
// of the others.
std::vector<TRatingRow> RatingRows(const TGameData& AGame, const TFractionData* AActive) {
  const std::int32_t totalArmy = RatingTotalArmy(AGame);
  const std::int32_t areas = AGame.Scenario().ZonesCount();
  const auto row = [&](const TFractionData& AFraction) {
    TRatingRow result;
    result.Fraction = &AFraction;
    // Multiplied before dividing, since the whole-number division would otherwise give 0 for any
    // part below the whole. The share is rounded down: 7 of 40 zones give 700 / 40 = 17. A
    // scenario without zones gives 0.
    result.TerritoryShare = areas > 0 ? CheckedMul(AFraction.ZonesCount(), 100) / areas : 0;
    result.ArmyShare = CheckedMul(AFraction.GetArmyRating(), 100) / totalArmy;
    if (!AActive)
      result.Colour = clWhite;
    else if (&AFraction == AActive)
      result.Colour = rating::kOwnColour;
    else
      result.Colour = rating::StatusColour(AActive->GetDiplomaticStatus(AFraction));
    return result;
  };
  std::vector<TRatingRow> rows;
  if (AActive && rating::Ranked(*AActive)) rows.push_back(row(*AActive));
  for (std::int32_t i = 0; i < AGame.GetFractionsCount(); ++i) {
    const TFractionData& fraction = *AGame.GetFractionData(i);
    if (&fraction != AActive && rating::Ranked(fraction)) rows.push_back(row(fraction));
  }
  return rows;
}

TForm_Rating::~TForm_Rating() {
  if (Form_Rating == this) Form_Rating = nullptr;
}

void TForm_Rating::DesignLayout() {
  // Centres the list: (1280 - 1000) / 2 = 140. ControlOffsets count from the list's edge, so the
  // headings, which lie outside it, add this value.
  constexpr std::int32_t left = (kWidth - rating::kListWidth) / 2;
  // Each heading over the middle of its column's bars.
  L_PT = DesignLabel("L_PT", "fMain.fg14", Bounds(left + ControlOffsets[0], 78, ControlSizes[0], 26), taCenter, clSilver,
                     false);
  L_PA = DesignLabel("L_PA", "fMain.fg14", Bounds(left + ControlOffsets[1], 78, ControlSizes[1], 26), taCenter, clSilver,
                     false);
  cgcbRatingList = Design<TCGScrollBox>("cgcbRatingList", this);
  cgcbRatingList->SetBounds(left, 112, rating::kListWidth, 500);
  cgcbRatingList->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  // Only reserves room; the lists stay empty until ProcessLine adds rows, and may grow past 20.
  for (auto* list : {&FImg_T_Group, &FImg_A_Group}) list->reserve(20);
  for (auto* list : {&FL_T_Group, &FL_A_Group}) list->reserve(20);
  FShow.reserve(20);
}

// ProcessLine places new rows from these stored measures, so they have to follow the scale or rows
// added later would not match the rest. Each call scales the already scaled values: an offset of
// 100 becomes 150 at 3 / 2.
void TForm_Rating::ChangeScale(std::int32_t M, std::int32_t D) {
  TFractionScreen::ChangeScale(M, D);
  if (M == D) return;
  for (std::size_t i = 0; i < 5; ++i) {
    ControlOffsets[i] = MulDiv(ControlOffsets[i], M, D);
    ControlSizes[i] = MulDiv(ControlSizes[i], M, D);
  }
  RowHeight = MulDiv(RowHeight, M, D);
  RowPitch = MulDiv(RowPitch, M, D);
}

void TForm_Rating::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Rating::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Rating-Fon", "[Form_Rating].TitleText");
  L_PT->SetCaption(GetTextFromFile("[Form_Rating].Text1"));
  L_PA->SetCaption(GetTextFromFile("[Form_Rating].Text2"));
}

void TForm_Rating::InicializationDynamic() {
  TLobbyBase* lobby = FractionLobby();
  const TGameData* game = TGameEngine::Game();
  std::vector<TRatingRow> rows;
  bool showStock = false;
  // Without a lobby or a game the rows stay empty, and the loop at the end hides all existing
  // ones.
  if (lobby && game) {
    TLobbyReadLock lock(*lobby);
    const bool judge = lobby->GetActivePlayerIsJudge();
    showStock = judge && lobby->IsExtendedJudge();
    // A judge has no side, so null is passed: no fraction comes first and no diplomatic colours
    // are used.
    rows = RatingRows(*game, judge ? nullptr : lobby->GetActivePlayer());
  }
  for (std::size_t i = 0; i < rows.size(); ++i) ProcessLine(rows[i], i, showStock);
  // Runs over the rows ever created, not only those filled now, so that rows left from a longer
  // list disappear. For a filled row the stock button is left as ProcessLine set it.
  for (std::size_t i = 0; i < FL_T_Group.size(); ++i) {
    const bool filled = i < rows.size();
    for (TCGControl* control : {static_cast<TCGControl*>(FImg_T_Group[i]), static_cast<TCGControl*>(FImg_A_Group[i]),
                                static_cast<TCGControl*>(FL_T_Group[i]), static_cast<TCGControl*>(FL_A_Group[i])})
      control->SetVisible(filled);
    // A stock button of a row no longer filled goes with its row.
    if (!filled) FShow[i]->SetVisible(false);
  }
}

// At most one row is added per call, so new indexes must come in ascending order without gaps, as
// the caller's loop from 0 delivers them.
void TForm_Rating::ProcessLine(const TRatingRow& ARow, std::size_t AIndex, bool AShowStock) {
  if (AIndex >= FL_T_Group.size()) {
    const std::string n = std::to_string(AIndex);
    const auto image = [&](const std::string& AName) {
      auto* control = new TCGImage(cgcbRatingList);
      control->SetName(AName + n);
      control->SetStretch(true);
      control->SetParent(cgcbRatingList);
      return control;
    };
    const auto label = [&](const std::string& AName) {
      auto* control = new TCGLabel(cgcbRatingList);
      control->SetName(AName + n);
      control->SetAutoSize(false);
      control->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
      control->SetLayout(tlCenter);
      control->SetParent(cgcbRatingList);
      return control;
    };
    FImg_T_Group.push_back(image("Img_T_"));
    FImg_A_Group.push_back(image("Img_A_"));
    FL_T_Group.push_back(label("L_T_"));
    FL_A_Group.push_back(label("L_A_"));
    auto* show = new TCGButton(cgcbRatingList);
    show->SetName("BTN_Show" + n);
    show->SetDefaultPicture(GetImgForBTNEngine(false, "Stock_Other_Player").Get());
    show->SetHoverPicture(GetImgForBTNEngine(true, "Stock_Other_Player").Get());
    show->SetCursor(crHandPoint);
    show->OnClick = Handler(&TForm_Rating::BTN_ShowClick);
    show->SetParent(cgcbRatingList);
    FShow.push_back(show);
    const std::int32_t top = static_cast<std::int32_t>(AIndex) * RowPitch;
    // The order must be that of ControlOffsets and ControlSizes: the two bars, the two names, then
    // the button. Only the button at index 4 uses its width as its height.
    TCGControl* controls[5] = {FImg_T_Group.back(), FImg_A_Group.back(), FL_T_Group.back(), FL_A_Group.back(), show};
    for (std::size_t i = 0; i < 5; ++i)
      controls[i]->SetBounds(ControlOffsets[i], top, ControlSizes[i], i == 4 ? ControlSizes[4] : RowHeight);
  }
  // Set on every refresh, because a reused row may now show another fraction; BTN_ShowClick reads
  // the index back from the tag.
  FShow[AIndex]->SetTag(ARow.Fraction->FractionIndex());
  FShow[AIndex]->SetVisible(AShowStock);
  const auto bar = [](std::int32_t AShare) {
    TRef<TCGBilboard> picture(new TRatingImage(GetTexture("gfx\\0.png", {}, ":active:\\"),
                                               GetTexture("gfx\\100.png", {}, ":active:\\"), AShare));
    return picture;
  };
  FImg_T_Group[AIndex]->SetPicture(bar(ARow.TerritoryShare).Get());
  FImg_A_Group[AIndex]->SetPicture(bar(ARow.ArmyShare).Get());
  const std::string name = ARow.Fraction->Info().Name();
  for (TCGLabel* label : {FL_T_Group[AIndex], FL_A_Group[AIndex]}) {
    label->SetCaption(name);
    label->SetColor(ARow.Colour);
  }
}

void TForm_Rating::BTN_ShowClick(TObject* Sender) {
  PlayClickSound();
  // Sender must be one of the buttons from ProcessLine, as the cast is not checked. Without a
  // handler in OnShowStock the click only makes its sound.
  if (OnShowStock) OnShowStock(static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag()));
}

TForm_Rating* CreateRating(TComponent* AOwner) {
  // Fills Form_Rating before OpenFromWorld receives it.
  CreateScreen(AOwner, Form_Rating, "Form_Rating");
  OpenFromWorld(TWorldOpener::woRatings, Form_Rating);
  return Form_Rating;
}
