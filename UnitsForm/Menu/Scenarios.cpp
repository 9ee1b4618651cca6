/*
 * Shows the scenarios of one campaign as a row of logo buttons, and the chosen one's description
 * and achievements below. Inicialization rebuilds the row: each folder with a Settings.ini is
 * connected for a moment under a reading folder of its own, its logos are fetched, and the layers
 * are undone before the next. A click then sets the scenario in the shared lobby, and the details
 * are read through TGameEngine and ":active:". A button's tag is its place in FScenariosNameList,
 * so buttons and names have to be cleared and added together. Next leaves the lobby's choice in
 * place for the settings form, while Back clears it.
 */
#include "UnitsForm/Menu/Scenarios.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/UserFolders.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/CampaignController.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/WindowMode.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

TForm_Scenarios* Form_Scenarios = nullptr;

namespace scenarios {

// Where scenarios are read while the list is built, beside the game's ":active:".
constexpr const char* kReadFolder = ":current";
constexpr std::int32_t kMargin = 40;
constexpr std::int32_t kIconSide = 75;
constexpr std::int32_t kIconGap = 6;
constexpr std::int32_t kIconColumns = 4;
// The scroll box above ends at 80 + 270 = 350, so the lower part starts 10 below it.
constexpr std::int32_t kLowerTop = 360;
constexpr TColor kHintStatusColour = 0x60D0F0;

// The folder name at the end of a virtual path.
std::string FolderName(std::string_view APath) {
  while (!APath.empty() && APath.back() == '\\') APath.remove_suffix(1);
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
  // "campanings\jorv\one\" gives "one".
  return std::string(APath.substr(APath.rfind('\\') + 1));
}

// Undoes the layers read for one scenario: the controller's choice and the prepared standard
// layers, in one batch.
void UndoScenarioLayers(TCampaignController& AController, const TFolderConnections& APrepared) {
  // A batch of its own: AddScenario's batch is already gone when this runs, whether its try block
  // ended normally or by an exception. Empty names take back the controller's choice; an empty
  // APrepared leaves nothing to disconnect.
  TFileManagerBatchConnection batch;
  batch.BeginUpdate(*FM);
  AController.SetCampaign("", "");
  TFolderConnectionInfo::DoDisconnectAll(APrepared);
  batch.EndUpdate();
}

// Common set-up of the title and the hint's three labels: fixed bounds, centred text. Word wrap is
// on only for those that may need several lines.
TCGLabel* HintLabel(TCGLabel* ALabel, TCGFontGenerator* AFont, const TRect& ABounds, TColor AColour, bool AWordWrap) {
  ALabel->SetAutoSize(false);
  ALabel->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  ALabel->SetFontGenerator(AFont);
  ALabel->SetAlignment(taCenter);
  ALabel->SetColor(AColour);
  ALabel->SetWordWrap(AWordWrap);
  return ALabel;
}

}  // namespace scenarios

TForm_Scenarios::~TForm_Scenarios() {
  // Another instance may be the registered one, and its pointer must survive.
  if (Form_Scenarios == this) Form_Scenarios = nullptr;
}

void TForm_Scenarios::DesignLayout() {
  SetScene(DesignReference<TCGScene>("fMain.cgsMainScene"));
  SetVisible(false);
  SendToBack();
  SetBounds(0, 0, kWidth, kHeight);
  L_Form = Design<TCGLabel>("L_Form", this);
  scenarios::HintLabel(L_Form, DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"), Bounds(0, 20, kWidth, 50), clWhite, false);

  cgsbScenarios = Design<TCGScrollBox>("cgsbScenarios", this);
  cgsbScenarios->SetBounds(scenarios::kMargin, 80, kWidth - 2 * scenarios::kMargin, 270);
  cgsbScenarios->SetHorizontalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbHorizontal"));

  L_Description = Design<TCGLabel>("L_Description", this);
  L_Description->SetAutoSize(false);
  L_Description->SetBounds(scenarios::kMargin, scenarios::kLowerTop, 600, 265);
  L_Description->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  L_Description->SetColor(clWhite);
  L_Description->SetWordWrap(true);
  L_Description->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));

  // The achievements: four rows of four beside the description.
  const std::int32_t iconsLeft = scenarios::kMargin + 600 + 30;
  for (std::size_t i = 0; i < Icon_Achievement.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    TCGImage* icon = Design<TCGImage>("Icon_Achievement_" + std::to_string(i + 1), this);
    // The icons repeat every 75 + 6 = 81 pixels from iconsLeft = 670. Index 6 is column 2 of row
    // 1: x = 670 + 162 = 832, y = 360 + 81 = 441.
    icon->SetBounds(iconsLeft + (index % scenarios::kIconColumns) * (scenarios::kIconSide + scenarios::kIconGap),
                    scenarios::kLowerTop + (index / scenarios::kIconColumns) * (scenarios::kIconSide + scenarios::kIconGap), scenarios::kIconSide, scenarios::kIconSide);
    icon->SetStretch(true);
    icon->SetProportional(true);
    // Counted from 1, unlike the array, because the handlers use the tag directly as the
    // achievement's number in the settings and language texts.
    icon->SetTag(index + 1);
    icon->OnMouseEnter = Handler(&TForm_Scenarios::Icon_AchievementMouseEnter);
    icon->OnMouseLeave = Handler(&TForm_Scenarios::Icon_AchievementMouseLeave);
    Icon_Achievement[i] = icon;
  }

  // The hint stands right of the icons, above Next.
  const std::int32_t hintLeft = iconsLeft + scenarios::kIconColumns * (scenarios::kIconSide + scenarios::kIconGap) + 14;
  const std::int32_t hintWidth = kWidth - scenarios::kMargin - hintLeft;
  P_AchivHint = Design<TCGPanel>("P_AchivHint", this);
  P_AchivHint->SetBounds(hintLeft, scenarios::kLowerTop, hintWidth, 265);
  // The background and the texts are children of P_AchivHint, so their bounds count from the
  // panel's corner, and showing or hiding the panel covers them all.
  Img_AchivHintFon = Design<TCGImage>("Img_AchivHintFon", P_AchivHint);
  Img_AchivHintFon->SetBounds(0, 0, hintWidth, 265);
  Img_AchivHintFon->SetStretch(true);
  Img_AchivHintLogo = Design<TCGImage>("Img_AchivHintLogo", P_AchivHint);
  Img_AchivHintLogo->SetBounds((hintWidth - scenarios::kIconSide) / 2, 10, scenarios::kIconSide, scenarios::kIconSide);
  Img_AchivHintLogo->SetStretch(true);
  Img_AchivHintLogo->SetProportional(true);
  TCGFontGenerator* small = DesignReference<TCGFontGenerator>("fMain.fg10");
  L_AchivHintName = Design<TCGLabel>("L_AchivHintName", P_AchivHint);
  // Two whole lines of the name (a Russian one wraps), between the medal and the description.
  scenarios::HintLabel(L_AchivHintName, DesignReference<TCGFontGenerator>("fMain.fg14"), Bounds(8, 88, hintWidth - 16, 48),
            clWhite, true);
  L_AchivHintDesc = Design<TCGLabel>("L_AchivHintDesc", P_AchivHint);
  scenarios::HintLabel(L_AchivHintDesc, small, Bounds(8, 138, hintWidth - 16, 90), clWhite, true);
  L_AchivHintStatus = Design<TCGLabel>("L_AchivHintStatus", P_AchivHint);
  scenarios::HintLabel(L_AchivHintStatus, small, Bounds(8, 234, hintWidth - 16, 22), scenarios::kHintStatusColour, false);

  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  BTN_Back = Design<TCGButton>("BTN_Back", this);
  BTN_Back->SetBounds(scenarios::kMargin, kHeight - 66, 200, 50);
  StyleButton(*BTN_Back, buttons);
  BTN_Back->OnClick = Handler(&TForm_Scenarios::BTN_BackClick);
  BTN_Next = Design<TCGButton>("BTN_Next", this);
  BTN_Next->SetBounds(kWidth - scenarios::kMargin - 200, kHeight - 66, 200, 50);
  StyleButton(*BTN_Next, buttons);
  BTN_Next->OnClick = Handler(&TForm_Scenarios::BTN_NextClick);
  OnKeyUp = Handler(&TForm_Scenarios::CGFrameKeyUp);
  // Has to stay last: it hides the description, Next, the icons and the hint through their
  // pointers, which are set only by the lines above.
  DeactivateScenario();
}

void TForm_Scenarios::Inicialization(const std::string& ACampaignName) {
  // Stored first, because the list and every later SetCampaign for a click build on this folder
  // name.
  FCampaignName = ACampaignName;
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Scenarios::InicializationStatic() {
  SetBackground(GetInterfaceImage("Graphics", "Campanings-Fon").Get());
  StandardButtonPictures(*BTN_Back);
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  const TRef<TFloatBilboard> next = GetImgForBTNEngine(false, "Standard");
  BTN_Next->SetDefaultPicture(next.Get());
  BTN_Next->SetHoverPicture(next.Get());
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
  Img_AchivHintFon->SetPicture(GetInterfaceImage("Graphics", "ScenarioAchivHint-Fon").Get());
  // The design's caption is one language's; the player's comes from the language files.
  L_Form->SetCaption(GetTextFromFile("[Form_Scenarios].TitleText"));
}

void TForm_Scenarios::InicializationDynamic() {
  // Lives only while the list is built and works under kReadFolder, so reading the logos does not
  // go through the lobby or its chosen scenario.
  TCampaignController controller(scenarios::kReadFolder);
  DeactivateScenario();
  TCGScreenFrame::ClearComponents(*cgsbScenarios);
  // Goes with the removal of the buttons: a leftover name would shift the index of every new
  // button, since AddScenario numbers them by this list's size.
  FScenariosNameList.clear();
  std::vector<std::string> folders;
  FM->GetFilesInDir("campanings\\" + FCampaignName + "\\", "*", ftFolders, folders);
  for (const std::string& folder : folders) {
    const std::string name = scenarios::FolderName(folder);
    // A folder without settings is not a scenario and is passed over without an error message.
    if (!FM->FileExists("campanings\\" + FCampaignName + "\\" + name + "\\Settings.ini")) continue;
    try {
      AddScenario(controller, name);
    } catch (const Exception& e) {
      // A scenario that cannot be read gets no button; the others still do.
      TGlobal::ShowErrorMessageAsync(e.Message(), nullptr);
    }
  }
}

// Adds one button, or throws with the list unchanged when the scenario's layers, settings or logos
// cannot be read. The work falls in two parts: the layers are connected only while the logos are
// fetched, and the button is built after they are undone.
void TForm_Scenarios::AddScenario(TCampaignController& AController, const std::string& AName) {
  TFolderConnections prepared;
  // Declared outside the try block so that the references keep the pictures alive after the layers
  // are gone, until the button has received them.
  TRef<TBilboardObject> normal;
  TRef<TBilboardObject> active;
  try {
    TFileManagerBatchConnection batch;
    batch.BeginUpdate(*FM);
    // If this throws, prepared is still empty and the undo below has only the controller's choice
    // to take back.
    prepared = TFU::PrepareCustomFolder(scenarios::kReadFolder);
    AController.SetCampaign(FCampaignName, AName);
    // The batch ends before the settings and logos are read, since both come from the folders it
    // connects.
    batch.EndUpdate();
    const TScenarioSettingsInfo& info = *AController.ScenarioSettings();
    const std::string folder = std::string(scenarios::kReadFolder) + "\\";
    normal = GetTexture(info.ScenarioLogo(false), {}, folder);
    active = GetTexture(info.ScenarioLogo(true), {}, folder);
  } catch (...) {
    // Kept so that the caller gets the original error. A failure of the undo itself is only logged
    // and does not replace it.
    const std::exception_ptr error = std::current_exception();
    try {
      scenarios::UndoScenarioLayers(AController, prepared);
    } catch (const Exception& e) {
      LogWithStack(this, "AddScenario", e.Message());
    }
    std::rethrow_exception(error);
  }
  // The normal path undoes the layers too; otherwise the next scenario would be read with this
  // one's files still connected.
  scenarios::UndoScenarioLayers(AController, prepared);

  const bool scaled = IsScaled();
  const std::int32_t width = scaled ? 120 : 150;
  const std::int32_t height = scaled ? 200 : 250;
  // Button width plus a gap: 150 + 6, or 120 + 5 when scaled. The third button, index 2, starts at
  // 312 or 250.
  const std::int32_t pitch = scaled ? 125 : 156;
  // The number of buttons made so far, not the folder's position: if the third folder fails, the
  // fourth takes index 2 and the row has no hole.
  const auto index = static_cast<std::int32_t>(FScenariosNameList.size());
  auto button = std::make_unique<TCGButton>(cgsbScenarios);
  button->SetName("Scenario_" + std::to_string(index));
  button->SetCaption("");
  button->SetTag(index);
  button->SetCursor(crHandPoint);
  button->OnClick = Handler(&TForm_Scenarios::Scenario_Click);
  // A double click takes the same way as Next, which relies on the scenario already being set in
  // the lobby.
  button->OnDblClick = Handler(&TForm_Scenarios::BTN_NextClick);
  button->SetBounds(index * pitch, 0, width, height);
  button->SetDefaultPicture(normal.Get());
  button->SetHoverPicture(active.Get());
  // An animated logo starts from its first frame whenever the pointer moves onto it or off.
  button->OnRenderingNewPicture = [](TCGBilboard* APicture) {
    // Pictures of other kinds reach this handler as well; the cast gives null for them and nothing
    // happens.
    if (auto* animation = dynamic_cast<TAnimatedTexture*>(APicture)) animation->ResetAnimation();
  };
  button->SetParent(cgsbScenarios);
  // Up to here the unique_ptr deletes the button if a step throws. From now on it is left to the
  // scroll box, its owner and parent.
  button.release();
  FScenariosNameList.push_back(AName);
}

// Hides all that belongs to a chosen scenario. It changes only what is visible; the lobby keeps
// its choice, which BTN_NextClick depends on.
void TForm_Scenarios::DeactivateScenario() {
  L_Description->SetVisible(false);
  BTN_Next->SetVisible(false);
  for (TCGImage* icon : Icon_Achievement) icon->SetVisible(false);
  P_AchivHint->SetVisible(false);
}

void TForm_Scenarios::Scenario_Click(TObject* Sender) {
  PlayClickSound();
  const auto index = static_cast<std::size_t>(static_cast<TCGButton*>(Sender)->Tag());
  TLobbyBase* lobby = TGameEngine::Lobby();
  // Without a lobby there is nothing to set the choice in, so the click has no effect beyond its
  // sound.
  if (!lobby || index >= FScenariosNameList.size()) return;
  // Must come before ScenarioSettings is asked for, so that the details shown are those of the
  // scenario just clicked.
  lobby->SetCampaign(FCampaignName, FScenariosNameList[index]);
  const TScenarioSettingsInfo* info = TGameEngine::ScenarioSettings();
  if (!info) return;
  L_Description->SetCaption(info->Title() + "\n" + info->Description());
  // The label is reused, so a long description scrolled down earlier would otherwise leave the new
  // one starting in its middle.
  L_Description->SetVerticalOffset(0);
  L_Description->SetVisible(true);
  BTN_Next->SetVisible(true);
  ShowAchievements(*info);
}

void TForm_Scenarios::ShowAchievements(const TScenarioSettingsInfo& AInfo) {
  // The count matters only when the scenario has achievements switched on; otherwise it is 0 and
  // every icon is hidden.
  std::int32_t count = AInfo.Achievements() ? AInfo.AchievementsCount() : 0;
  if (count < 0 || count > kMaxAchievements) {
    // The bad value is reported before it is clamped, so the message shows what the file holds. A
    // count of -1 then becomes 0, and one that is too large becomes kMaxAchievements.
    ReportBadValue(":active:\\settings.ini", "Main", "AchievementsCount", IntToStr(count));
    count = std::clamp(count, 0, kMaxAchievements);
  }
  // Runs over all the icons rather than just count, so those left from a scenario with more
  // achievements are hidden. n counts from 1, the array from 0.
  for (std::int32_t n = 1; n <= kMaxAchievements; ++n) {
    TCGImage& icon = *Icon_Achievement[static_cast<std::size_t>(n - 1)];
    icon.SetVisible(n <= count);
    if (n > count) continue;
    const bool obtained = GetStatusAchivBool(GetParamAchivStr(n, "ID"));
    TTexturingOptions options;
    // Achievements not yet obtained show the same logo in grey.
    if (!obtained) options.Include(toGray);
    icon.SetPicture(GetTexture(GetParamAchivStr(n, "ImgLogoEnabled"), options, ":active:\\").Get());
  }
}

void TForm_Scenarios::Icon_AchievementMouseEnter(TObject* Sender) {
  const auto n = static_cast<std::int32_t>(static_cast<TCGImage*>(Sender)->Tag());
  // For the third icon this gives "[Achievements.Achiv-3]", to which the key is appended, as in
  // "[Achievements.Achiv-3].Name".
  const std::string section = "[Achievements.Achiv-" + std::to_string(n) + "]";
  L_AchivHintName->SetCaption(GetTextFromFile(section + ".Name"));
  L_AchivHintDesc->SetCaption(GetTextFromFile(section + ".Desc-Logo"));
  const bool obtained = GetStatusAchivBool(GetParamAchivStr(n, "ID"));
  L_AchivHintStatus->SetCaption(GetTextFromFile(obtained ? "[Common_Strings].AchivTake" : "[Common_Strings].AchivNoTake"));
  // Loaded without toGray, so the hint shows the logo in colour even where the icon is grey; the
  // status line tells whether it was obtained.
  Img_AchivHintLogo->SetPicture(GetTexture(GetParamAchivStr(n, "ImgLogoEnabled"), {}, ":active:\\").Get());
  P_AchivHint->SetVisible(true);
}

void TForm_Scenarios::Icon_AchievementMouseLeave(TObject*) { P_AchivHint->SetVisible(false); }

void TForm_Scenarios::BTN_NextClick(TObject*) {
  PlayClickSound();
  DeactivateScenario();
  Form_Scenario_Settings->ShowForm(nullptr);
}

void TForm_Scenarios::BTN_BackClick(TObject*) {
  // Takes the scenario back out of the lobby, if there is one. The lobby itself stays for the
  // campaign screen.
  if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->SetCampaign("", "");
  PlayClickSound();
  L_Description->SetVisible(false);
  BTN_Next->SetVisible(false);
  ClearCache();
  fMain->CloseDialog(this);
}

void TForm_Scenarios::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // Escape acts as Back only while this screen is the current dialog and no error message is up,
  // so one key press does not also close the screen beneath.
  if (Key == VK_ESCAPE && fMain->CurrentDialogIs(this) && !fMain->ErrorVisible()) BTN_BackClick(this);
}

TForm_Scenarios* CreateScenarios(TComponent* AOwner) { return CreateScreen(AOwner, Form_Scenarios, "Form_Scenarios"); }
