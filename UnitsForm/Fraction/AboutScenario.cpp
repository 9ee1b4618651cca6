/*
 * Builds and fills the information screen of the running scenario. DesignLayout creates the
 * controls; Inicialization then loads the fixed texts and pictures, followed by the parts taken
 * from the scenario settings, the lobby and the achievements obtained. Icons are tied to their
 * data by number: the tag set in the layout is what the hover handler uses to fill the one shared
 * hint panel. DesignLayout has to run first, since the later methods use the controls without null
 * checks.
 */
#include "UnitsForm/Fraction/AboutScenario.h"

#include <algorithm>
#include <string>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/StrUtils.h"

TForm_AboutScenario* Form_AboutScenario = nullptr;

namespace aboutscenario {

constexpr std::int32_t kIconSide = 64;
// The pitch is the icon side plus a gap of 10. Icon 1 starts at 48 and icon 16 at 48 + 15 * 74 =
// 1158, so a full row ends at 1222.
constexpr std::int32_t kIconPitch = 74;
constexpr TColor kHintStatusColour = 0x70C8F0;

}  // namespace aboutscenario

// The switch is tested before the count, so a bad count in a scenario without achievements is not
// reported. With achievements on, 20 is reported and becomes 16, -3 is reported and becomes 0, and
// 5 passes unchanged. The result never exceeds the number of icons that DesignLayout creates.
std::int32_t ShownAchievementsCount(bool AAchievements, std::int32_t ACount) {
  if (!AAchievements) return 0;
  if (ACount < 0 || ACount > TForm_AboutScenario::kMaxAchievements) {
    ReportBadValue("settings.ini", "Main", "AchievementsCount", IntToStr(ACount));
    return std::clamp(ACount, 0, TForm_AboutScenario::kMaxAchievements);
  }
  return ACount;
}

TForm_AboutScenario::~TForm_AboutScenario() {
  if (Form_AboutScenario == this) Form_AboutScenario = nullptr;
}

void TForm_AboutScenario::DesignLayout() {
  L_ScenarioName = DesignLabel("L_ScenarioName", "fMain.fgBig", Bounds(40, 58, kWidth - 80, 34), taCenter, 0x70C8F0,
                               false);
  L_Victory = DesignLabel("L_Victory", "fMain.fgMin", Bounds(40, 100, 600, 100), taLeftJustify, 0x8CE68C, true);
  L_Lose = DesignLabel("L_Lose", "fMain.fgMin", Bounds(40, 206, 600, 100), taLeftJustify, 0x8C8CF0, true);
  // This array and values are parallel: entry i of both makes one row, and the loop takes its
  // length from captions alone, so a new option must be added to both at the same place. The
  // entries hold addresses of the member pointers, through which the loop stores the new labels.
  const std::pair<TCGLabel**, const char*> captions[] = {{&L_Difficulty, "L_Difficulty"},
                                                         {&L_Events_Random, "L_Events_Random"},
                                                         {&L_Events_Story, "L_Events_Story"},
                                                         {&L_RA, "L_RA"},
                                                         {&L_Burst, "L_Burst"}};
  const std::pair<TCGLabel**, const char*> values[] = {{&L_Dif_Status, "L_Dif_Status"},
                                                       {&L_Events_Random_Status, "L_Events_Random_Status"},
                                                       {&L_Events_Story_Status, "L_Events_Story_Status"},
                                                       {&L_RA_Status, "L_RA_Status"},
                                                       {&L_Burst_Status, "L_Burst_Status"}};
  for (std::size_t i = 0; i < std::size(captions); ++i) {
    const std::int32_t top = 320 + static_cast<std::int32_t>(i) * 30;
    *captions[i].first =
        DesignLabel(captions[i].second, "fMain.fg14", Bounds(40, top, 380, 26), taLeftJustify, clSilver, false);
    // Up to the description, for the longest value ("move only" in Russian).
    *values[i].first = DesignLabel(values[i].second, "fMain.fg14", Bounds(430, top, 240, 26), taLeftJustify, clWhite,
                                   false);
  }
  L_Desc_Title = DesignLabel("L_Desc_Title", "fMain.fg14", Bounds(680, 100, 560, 26), taLeftJustify, clSilver, false);
  L_Description = DesignLabel("L_Description", "fMain.fgMin", Bounds(680, 130, 560, 340), taLeftJustify, clWhite, true);
  L_Description->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  for (std::int32_t n = 1; n <= kMaxAchievements; ++n) {
    TCGImage* icon = Design<TCGImage>("Icon_Achievement_" + std::to_string(n), this);
    icon->SetBounds(48 + (n - 1) * aboutscenario::kIconPitch, 490, aboutscenario::kIconSide, aboutscenario::kIconSide);
    icon->SetStretch(true);
    icon->SetProportional(true);
    // The tag counts from 1, like the numbers in the settings and text keys; the array index is
    // one less.
    icon->SetTag(n);
    icon->SetVisible(false);
    icon->OnMouseEnter = Handler(&TForm_AboutScenario::Icon_AchievementMouseEnter);
    icon->OnMouseLeave = Handler(&TForm_AboutScenario::Icon_AchievementMouseLeave);
    Icon_Achievement[static_cast<std::size_t>(n - 1)] = icon;
  }
  constexpr std::int32_t hintWidth = 360, hintHeight = 230;
  // The hint spans 250 to 480 vertically and so stays clear of the icon row at 490; a panel
  // reaching over the hovered icon could come between it and the pointer.
  P_AchivHint = Design<TCGPanel>("P_AchivHint", this);
  P_AchivHint->SetBounds((kWidth - hintWidth) / 2, 250, hintWidth, hintHeight);
  P_AchivHint->SetVisible(false);
  Img_AchivHintFon = Design<TCGImage>("Img_AchivHintFon", P_AchivHint);
  Img_AchivHintFon->SetBounds(0, 0, hintWidth, hintHeight);
  Img_AchivHintFon->SetStretch(true);
  Img_AchivHintLogo = Design<TCGImage>("Img_AchivHintLogo", P_AchivHint);
  Img_AchivHintLogo->SetBounds((hintWidth - aboutscenario::kIconSide) / 2, 10, aboutscenario::kIconSide,
                               aboutscenario::kIconSide);
  Img_AchivHintLogo->SetStretch(true);
  Img_AchivHintLogo->SetProportional(true);
  L_AchivHintName = DesignLabel("L_AchivHintName", "fMain.fg14", Bounds(8, 80, hintWidth - 16, 26), taCenter, clWhite,
                                false, P_AchivHint);
  L_AchivHintDesc = DesignLabel("L_AchivHintDesc", "fMain.fgMin", Bounds(8, 110, hintWidth - 16, 84), taCenter,
                                clWhite, true, P_AchivHint);
  L_AchivHintStatus = DesignLabel("L_AchivHintStatus", "fMain.fgMin", Bounds(8, 198, hintWidth - 16, 24), taCenter,
                                  aboutscenario::kHintStatusColour, false, P_AchivHint);
}

void TForm_AboutScenario::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_AboutScenario::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Advisor-Fon", "[Form_AboutScenario].TitleText");
  Img_AchivHintFon->SetPicture(GetInterfaceImage("Graphics", "ScenarioAchivHint-Fon").Get());
  const std::pair<TCGLabel*, const char*> captions[] = {{L_Difficulty, "[Common_Strings].DifLevelText"},
                                                        {L_Events_Random, "[Common_Strings].RandomEventsLevelText"},
                                                        {L_Events_Story, "[Common_Strings].StoryEventsLevelText"},
                                                        {L_RA, "[Common_Strings].EnclaveLevelText"},
                                                        {L_Burst, "[Common_Strings].BurstLevelText"},
                                                        {L_Desc_Title, "[Form_AboutScenario].Text6"}};
  for (const auto& [label, key] : captions) label->SetCaption(GetTextFromFile(key));
}

// Fills the parts taken from the scenario and the lobby. Without scenario settings the count is 0,
// so all icons are hidden and the scenario texts keep their former captions; without a lobby the
// option values keep theirs.
void TForm_AboutScenario::InicializationDynamic() {
  // A hint left open earlier would otherwise still be showing beside the refreshed icons.
  P_AchivHint->SetVisible(false);
  const TScenarioSettingsInfo* info = TGameEngine::ScenarioSettings();
  const std::int32_t count = info ? ShownAchievementsCount(info->Achievements(), info->AchievementsCount()) : 0;
  for (std::int32_t n = 1; n <= kMaxAchievements; ++n) {
    TCGImage& icon = *Icon_Achievement[static_cast<std::size_t>(n - 1)];
    icon.SetVisible(n <= count);
    if (n > count) continue;
    TTexturingOptions options;
    // An achievement not yet obtained is drawn grey. The options are made anew for each icon, so
    // the grey does not carry over to the next one.
    if (!GetStatusAchivBool(GetParamAchivStr(n, "ID"))) options.Include(toGray);
    icon.SetPicture(GetTexture(GetParamAchivStr(n, "ImgLogoEnabled"), options, ":active:\\").Get());
  }
  if (info) {
    L_Victory->SetCaption(info->ScenarioVictoryDescription());
    L_Lose->SetCaption(info->ScenarioLoseDescription());
    L_ScenarioName->SetCaption(info->Title());
    L_Description->SetCaption(info->Description());
    // Starts the description at its top, however far the player had scrolled before.
    L_Description->SetVerticalOffset(0);
  }
  if (TLobbyBase* lobby = FractionLobby()) {
    L_Dif_Status->SetCaption(lobby->TitleDifficulty());
    L_Events_Random_Status->SetCaption(lobby->TitleEnableRandomEvents());
    L_Events_Story_Status->SetCaption(lobby->TitleEnableStoryEvents());
    L_RA_Status->SetCaption(lobby->TitleThroughAlliesMoveOption());
    L_Burst_Status->SetCaption(lobby->TitleEnableBurst());
  }
}

// Sender must be one of the achievement icons: it is cast to TCGImage unchecked and its tag gives
// the number. For tag 3 the texts come from [Achievements.Achiv-3].Name and .Desc-Logo, and the
// status from that achievement's ID parameter. The panel is shown last, when its contents already
// belong to this icon.
void TForm_AboutScenario::Icon_AchievementMouseEnter(TObject* Sender) {
  const auto n = static_cast<std::int32_t>(static_cast<TCGImage*>(Sender)->Tag());
  const std::string section = "[Achievements.Achiv-" + std::to_string(n) + "]";
  L_AchivHintName->SetCaption(GetTextFromFile(section + ".Name"));
  L_AchivHintDesc->SetCaption(GetTextFromFile(section + ".Desc-Logo"));
  const bool obtained = GetStatusAchivBool(GetParamAchivStr(n, "ID"));
  L_AchivHintStatus->SetCaption(
      GetTextFromFile(obtained ? "[Common_Strings].AchivTake" : "[Common_Strings].AchivNoTake"));
  // Unlike the icon in the row, the logo is loaded without toGray, so it keeps its colours even
  // before the achievement is obtained.
  Img_AchivHintLogo->SetPicture(GetTexture(GetParamAchivStr(n, "ImgLogoEnabled"), {}, ":active:\\").Get());
  P_AchivHint->SetVisible(true);
}

void TForm_AboutScenario::Icon_AchievementMouseLeave(TObject*) { P_AchivHint->SetVisible(false); }

TForm_AboutScenario* CreateAboutScenario(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_AboutScenario, "Form_AboutScenario");
}
