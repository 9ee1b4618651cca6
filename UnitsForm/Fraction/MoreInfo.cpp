/*
 * Computes a fraction's summary figures and shows them on a screen that also leads to four others.
 * FractionStatistics gathers the numbers without touching a control, and InicializationDynamic
 * copies them into the labels under the lobby's read lock. The table kStatLines ties the parts
 * together: one index selects the label's number, the text key and the value in Stats, so all
 * three must keep the same order. DesignLayout creates the controls and must run before either
 * set-up method. InicializationDynamic can be repeated on its own when only the figures have
 * changed.
 */
#include "UnitsForm/Fraction/MoreInfo.h"

#include <string>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Fraction/AboutScenario.h"
#include "UnitsForm/Fraction/Advisor.h"
#include "UnitsForm/Fraction/Ideology.h"
#include "UnitsForm/Fraction/RulesForm.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "UnitsForm/WorldOpeners.h"

TForm_MoreInfo* Form_MoreInfo = nullptr;

namespace moreinfo {

// The label number and the key of each statistics line.
struct TStatLine {
  std::int32_t Label;
  const char* Key;
};
// The order here is that of the values in Stats, not of the label numbers. Index 4 is the
// attackers' PVM bonus on label 6, while index 6 is the defenders' PVP bonus on label 5. Label and
// key numbers also part: index 13 is label 24 with StatsHint40. A new line needs an entry here, a
// value at the same index in FractionStatistics and a larger kStatCount.
constexpr TStatLine kStatLines[TFractionStatistics::kStatCount] = {
    {1, "[Common_Strings].StatsHint1"},   {2, "[Common_Strings].StatsHint2"},   {3, "[Common_Strings].StatsHint3"},
    {4, "[Common_Strings].StatsHint4"},   {6, "[Common_Strings].StatsHint6"},   {8, "[Common_Strings].StatsHint8"},
    {5, "[Common_Strings].StatsHint5"},   {7, "[Common_Strings].StatsHint7"},   {9, "[Common_Strings].StatsHint9"},
    {20, "[Common_Strings].StatsHint20"}, {21, "[Common_Strings].StatsHint21"}, {22, "[Common_Strings].StatsHint22"},
    {23, "[Common_Strings].StatsHint23"}, {24, "[Common_Strings].StatsHint40"}, {25, "[Common_Strings].StatsHint41"},
    {26, "[Common_Strings].StatsHint42"}, {27, "[Common_Strings].StatsHint43"},
};

}  // namespace moreinfo

// AIndex is not checked and must be below kStatCount.
const char* FractionStatisticKey(std::size_t AIndex) { return moreinfo::kStatLines[AIndex].Key; }

// Works in three passes: units by rank, then recruits and food summed over the fraction's zones,
// then the bonuses that count once for the whole fraction. The caller must keep AFraction from
// changing meanwhile; InicializationDynamic does so with the lobby's read lock.
TFractionStatistics FractionStatistics(const TFractionData& AFraction) {
  TFractionStatistics result;
  const std::int32_t comming = AFraction.GetSummaBonusOfUpgrade("UpRecruitsCountComming");
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    result.Units[Ord(rank)] = GetAllCountSelectUnitOfFractionInt(AFraction, rank);
  for (const TZoneData* zone : AFraction.Zones()) {
    const TRecruits growth = zone->GetRecruits();
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
      std::int32_t& recruits = result.Recruits[Ord(rank)];
      // The upgrade bonus counts once for every zone and rank that already has growth, and a zone
      // without growth of a rank gets none. With a bonus of 2 and two zones growing 3 and 0 of a
      // rank, the sum is 5, not 7.
      if (growth[rank] > 0) recruits = CheckedAdd(recruits, CheckedAdd(comming, growth[rank]));
      // A unit eats its rank's ordinal plus one, so 10 troops of the first rank and 5 of the third
      // need 10 * 1 + 5 * 3 = 25 food.
      result.Food = CheckedAdd(result.Food, CheckedMul(zone->Troops()[rank], Ord(rank) + 1));
    }
  }
  // Added after the zones and once per rank, so it counts even for a rank that grows in no zone.
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    result.Recruits[Ord(rank)] = CheckedAdd(result.Recruits[Ord(rank)], AFraction.BonusRecruitGrowth(rank));
  const std::int32_t index = AFraction.FractionIndex();
  result.Comands = CheckedAdd(GetBonusComandsAllBuildAllZoneInt(index), GetBonusComandsWithoutZoneInt(index));
  const TBattleBonuses attack = AFraction.GetBonusForAtackers();
  const TBattleBonuses defence = AFraction.GetBonusForDefenders();
  // The order must match kStatLines, as the captions are paired with these values by index alone.
  result.Stats = {AFraction.BonusSpy(),
                  AFraction.BonusAntiSpy(),
                  AFraction.BonusSearchArts(),
                  attack.PVP,
                  attack.PVM,
                  attack.Range,
                  defence.PVP,
                  defence.PVM,
                  defence.Range,
                  GetBonusBootyPartsWithoutZoneInt(AFraction),
                  GetBonusBootyCashWithoutZoneInt(AFraction),
                  AFraction.GetCostCPSpy(),
                  AFraction.GetCostCPAdvisor(),
                  AFraction.GetCostChangeMainBase(),
                  AFraction.GetPercentLostResources(),
                  AFraction.GetSummaBonusOfUpgrade("RearmBonus"),
                  AFraction.GetSummaBonusOfUpgrade("IdeologyChangeBonus")};
  return result;
}

// The global is reset only by the instance it points to; BTN_AcceptClick of the ideology screen
// tests it for null before refreshing this screen.
TForm_MoreInfo::~TForm_MoreInfo() {
  if (Form_MoreInfo == this) Form_MoreInfo = nullptr;
}

void TForm_MoreInfo::DesignLayout() {
  // Created first, because rankRow below hands it to the rank pictures as the label for their
  // hints.
  L_Hint = DesignLabel("L_Hint", "fMain.fgMin", Bounds(520, 440, 720, 48), taLeftJustify, clSilver, true);
  // Left: units and recruits by rank, then the daily commands and food.
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    // The headings start at 70, 200, 330 and 460, and the pictures of each block 32 lower, at 102,
    // 232, 362 and 492. Moving a heading means moving its block as well.
    L_Texts[i] = DesignLabel("L_Text" + n, "fMain.fg14", Bounds(40, 70 + static_cast<std::int32_t>(i) * 130, 460, 26),
                             taLeftJustify, clSilver, false);
  }
  // Lays out four pictures 115 apart, at 40, 155, 270 and 385, each with its number 54 to the
  // right of the picture's left edge. The arrays are filled by rank, which InicializationDynamic
  // relies on when it indexes them.
  const auto rankRow = [&](std::array<TCGImage*, 4>& AImages, std::array<TCGLabel*, 4>& ALabels,
                           const std::string& AImageName, const std::string& ALabelName, std::int32_t ATop) {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      const std::int32_t left = 40 + static_cast<std::int32_t>(i) * 115;
      AImages[i] = Design<TCGImage>(AImageName + n, this);
      AImages[i]->SetBounds(left, ATop, 50, 50);
      AImages[i]->SetStretch(true);
      AImages[i]->SetAutoHint(L_Hint);
      ALabels[i] = DesignLabel(ALabelName + n, "fMain.fg14", Bounds(left + 54, ATop + 12, 56, 26), taLeftJustify,
                               clWhite, false);
    }
  };
  rankRow(Img_MiniLogo_Units, L_Count_Units, "Img_MiniLogo_Unit", "L_Count_Unit", 102);
  rankRow(Img2_MiniLogo_Units, L_Count_Recruits, "Img2_MiniLogo_Unit", "L_Count_Recruits", 232);
  Resource_Commands = Design<TCGImage>("Resource_Commands", this);
  Resource_Commands->SetBounds(40, 362, 50, 50);
  Resource_Commands->SetStretch(true);
  L_Count_Comands = DesignLabel("L_Count_Comands", "fMain.fg14", Bounds(94, 374, 100, 26), taLeftJustify, clWhite, false);
  Resource_Food = Design<TCGImage>("Resource_Food", this);
  Resource_Food->SetBounds(40, 492, 50, 50);
  Resource_Food->SetStretch(true);
  L_Count_Food = DesignLabel("L_Count_Food", "fMain.fg14", Bounds(94, 504, 100, 26), taLeftJustify, clWhite, false);
  // Right: the statistics lines, in two columns.
  for (std::size_t i = 0; i < L_Stats.size(); ++i) {
    // Nine lines fill a column: index 8 is the last of the left one, and index 9 starts the right
    // one at left 890, top 70. The ninth row ends at 428, just above the hint label at 440.
    const auto row = static_cast<std::int32_t>(i % 9), column = static_cast<std::int32_t>(i / 9);
    L_Stats[i] = DesignLabel("L_Stat_" + std::to_string(moreinfo::kStatLines[i].Label), "fMain.fgMin",
                             Bounds(520 + column * 370, 70 + row * 40, 360, 38), taLeftJustify, clWhite, true);
  }
  // The buttons to the other screens, above the back button.
  constexpr std::int32_t top = 578;
  BTN_Advisor = DesignButton("BTN_Advisor", Bounds(220, top, 200, 50));
  BTN_Advisor->OnClick = Handler(&TForm_MoreInfo::BTN_AdvisorClick);
  BTN_Ideology = DesignButton("BTN_Ideology", Bounds(430, top, 200, 50));
  BTN_Ideology->OnClick = Handler(&TForm_MoreInfo::BTN_IdeologyClick);
  BTN_Rules = DesignButton("BTN_Rules", Bounds(640, top, 200, 50));
  BTN_Rules->OnClick = Handler(&TForm_MoreInfo::BTN_RulesClick);
  BTN_Target = DesignButton("BTN_Target", Bounds(850, top, 200, 50));
  BTN_Target->OnClick = Handler(&TForm_MoreInfo::BTN_TargetClick);
}

void TForm_MoreInfo::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_MoreInfo::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "MoreInfo-Fon", "[Form_MoreInfo].TitleText");
  Resource_Commands->SetPicture(GetTexture(GetImgResourceStr("Comands"), {}, ":active:\\").Get());
  Resource_Food->SetPicture(GetTexture(GetImgResourceStr("Food"), {}, ":active:\\").Get());
  for (std::size_t i = 0; i < 4; ++i) {
    // Units and recruits of a rank share one icon; the two rows differ only in their hints and
    // numbers.
    const std::string key = "Unit" + std::to_string(i + 1) + "-Icon";
    Img_MiniLogo_Units[i]->SetPicture(GetInterfaceImage("Graphics-In-game", key).Get());
    Img2_MiniLogo_Units[i]->SetPicture(GetInterfaceImage("Graphics-In-game", key).Get());
    L_Texts[i]->SetCaption(GetTextFromFile("[Form_MoreInfo].Text" + std::to_string(i + 1)));
  }
  const std::pair<TCGButton*, const char*> buttons[] = {{BTN_Advisor, "[Buttons].BTN_Advisor.Text"},
                                                        {BTN_Ideology, "[Buttons].BTN_Ideology.Text"},
                                                        {BTN_Rules, "[Buttons].BTN_Rules.Text"},
                                                        {BTN_Target, "[Buttons].BTN_Target.Text"}};
  for (const auto& [button, key] : buttons) {
    StandardButtonPictures(*button);
    button->SetCaption(GetTextFromFile(key));
  }
}

// The counts are zeroed before anything is read, so leaving early, without a game or as a judge,
// shows zeros instead of the figures of an earlier opening.
void TForm_MoreInfo::InicializationDynamic() {
  for (TCGLabel* label : L_Count_Units) TCGLabelHelper::SetValue(*label, 0);
  for (TCGLabel* label : L_Count_Recruits) TCGLabelHelper::SetValue(*label, 0);
  TCGLabelHelper::SetValue(*L_Count_Comands, 0);
  TCGLabelHelper::SetValue(*L_Count_Food, 0);
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  // Held to the end of the method, because the fraction is still read for the unit titles after
  // its figures have been computed.
  TLobbyReadLock lock(*lobby);
  const bool judge = lobby->GetActivePlayerIsJudge();
  // A judge has no fraction to act for, so these three go. BTN_Target is not in the list and stays
  // for everyone.
  for (TCGButton* button : {BTN_Advisor, BTN_Ideology, BTN_Rules}) button->SetVisible(!judge);
  const TFractionData* fraction = lobby->GetActivePlayer();
  if (!fraction) {
    for (TCGLabel* label : L_Stats) label->SetCaption("");
    return;
  }
  // Computed completely before a label is filled: if the arithmetic raises on overflow, the count
  // labels keep their zeros rather than a mixture.
  const TFractionStatistics figures = FractionStatistics(*fraction);
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const auto i = static_cast<std::size_t>(Ord(rank));
    TCGLabelHelper::SetValue(*L_Count_Units[i], figures.Units[i]);
    TCGLabelHelper::SetValue(*L_Count_Recruits[i], figures.Recruits[i]);
    // The title comes from the fraction's own templates, so the hints are set here on every
    // refresh and not in the static part.
    const std::string& title = fraction->UnitTemplates(rank).Title;
    Img_MiniLogo_Units[i]->SetHint(FormatDataText(GetTextFromFile("[Common_Strings].MiniIcon_Unit_Rang"), title));
    Img2_MiniLogo_Units[i]->SetHint(
        FormatDataText(GetTextFromFile("[Common_Strings].MiniIcon_Unit_Recruit"), title));
  }
  TCGLabelHelper::SetValue(*L_Count_Comands, figures.Comands);
  TCGLabelHelper::SetValue(*L_Count_Food, figures.Food);
  for (std::size_t i = 0; i < L_Stats.size(); ++i)
    L_Stats[i]->SetCaption(FormatDataText(GetTextFromFile(moreinfo::kStatLines[i].Key), figures.Stats[i]));
}

// This handler and the three below dereference the global pointer of their screen, so those
// screens must have been created before a button is clicked. ShowFractionScreen fills the screen
// anew on every opening.
void TForm_MoreInfo::BTN_AdvisorClick(TObject*) { ShowFractionScreen(*Form_Advisor); }

void TForm_MoreInfo::BTN_IdeologyClick(TObject*) { ShowFractionScreen(*Form_Ideology); }

void TForm_MoreInfo::BTN_RulesClick(TObject*) { ShowFractionScreen(*Form_FractionRules); }

void TForm_MoreInfo::BTN_TargetClick(TObject*) { ShowFractionScreen(*Form_AboutScenario); }

TForm_MoreInfo* CreateMoreInfo(TComponent* AOwner) {
  // Sets Form_MoreInfo, which the next line passes on, so the two calls cannot change places.
  CreateScreen(AOwner, Form_MoreInfo, "Form_MoreInfo");
  OpenFromWorld(TWorldOpener::woMoreInfo, Form_MoreInfo);
  return Form_MoreInfo;
}
