/*
 * Lays out and runs the choice of a campaign: a grid of buttons whose tags index the Campaings
 * table, with Back and the way to the saves list below it. DesignLayout has to create the controls
 * before Inicialization fills them. Inicialization notes whether Back drops the lobby, loads
 * pictures and texts, then hides the disabled campaigns and regroups the rest. A click hands the
 * table's folder name to Form_Scenarios, which is filled before it is shown. The lobby itself
 * lives in TGameEngine, where the scenario screen looks it up too.
 */
#include "UnitsForm/Menu/Campaigns.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Menu/Scenarios.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsWindow/wMain.h"

TForm_Campanings* Form_Campanings = nullptr;

namespace campaigns {

constexpr std::int32_t kButtonWidth = 300;
constexpr std::int32_t kButtonHeight = 250;
constexpr std::int32_t kGap = 16;
constexpr std::int32_t kFirstRow = 90;
// 634 for a height of 700. The two rows end at 90 + 2 * 250 + 16 = 606, so the 50-high lower
// buttons clear them by 28 and end 16 above the bottom edge.
constexpr std::int32_t kBottomTop = TForm_Campanings::kHeight - 66;

}  // namespace campaigns

TForm_Campanings::~TForm_Campanings() {
  // Only the registered instance clears the global and the lobby; destroying another one leaves
  // both alone.
  if (Form_Campanings != this) return;
  Form_Campanings = nullptr;
  if (TGameEngine::Lobby()) TGameEngine::SetLobby(nullptr);
}

void TForm_Campanings::DesignLayout() {
  SetBounds(0, 0, kWidth, kHeight);
  L_Form = Design<TCGLabel>("L_Form", this);
  L_Form->SetAutoSize(false);
  L_Form->SetBounds(0, 24, kWidth, 52);
  L_Form->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"));
  L_Form->SetAlignment(taCenter);
  L_Form->SetColor(clWhite);
  // Two rows of four, centred.
  const std::int32_t left = (kWidth - 4 * campaigns::kButtonWidth - 3 * campaigns::kGap) / 2;
  for (std::size_t i = 0; i < Camp.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    TCGButton* button = Design<TCGButton>("Camp_" + std::to_string(i + 1), this);
    // With left = 16, index 5 falls in column 1 of row 1: x = 16 + 316 = 332, y = 90 + 266 = 356.
    // InicializationDynamic later moves the buttons that are shown.
    button->SetBounds(left + (index % 4) * (campaigns::kButtonWidth + campaigns::kGap), campaigns::kFirstRow + (index / 4) * (campaigns::kButtonHeight + campaigns::kGap),
                      campaigns::kButtonWidth, campaigns::kButtonHeight);
    // CampClick uses the tag as the index into Campaings, so Camp and that table must keep the
    // same order.
    button->SetTag(index);
    button->SetCursor(crHandPoint);
    button->OnClick = Handler(&TForm_Campanings::CampClick);
    Camp[i] = button;
  }
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  BTN_Back = Design<TCGButton>("BTN_Back", this);
  // Wide enough for "Load game" in every bundled language on one line.
  BTN_Back->SetBounds(left, campaigns::kBottomTop, 240, 50);
  StyleButton(*BTN_Back, buttons);
  BTN_Back->OnClick = Handler(&TForm_Campanings::BTN_BackClick);
  BTN_LoadSave = Design<TCGButton>("BTN_LoadSave", this);
  BTN_LoadSave->SetBounds(kWidth - left - 240, campaigns::kBottomTop, 240, 50);
  StyleButton(*BTN_LoadSave, buttons);
  BTN_LoadSave->OnClick = Handler(&TForm_Campanings::BTN_LoadSaveClick);
  OnKeyUp = Handler(&TForm_Campanings::CGFrameKeyUp);
}

void TForm_Campanings::Inicialization(bool AShouldCloseLobby) {
  FCloseLobby = AShouldCloseLobby;
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Campanings::InicializationStatic() {
  SetBackground(GetInterfaceImage("Graphics", "Campanings-Fon").Get());
  for (std::size_t i = 0; i < Camp.size(); ++i) {
    Camp[i]->SetDefaultPicture(GetTexture(GetImgForCampanings(0, Campaings[i].Code), {}, ":active:\\").Get());
    Camp[i]->SetHoverPicture(GetTexture(GetImgForCampanings(1, Campaings[i].Code), {}, ":active:\\").Get());
  }
  StandardButtonPictures(*BTN_Back);
  StandardButtonPictures(*BTN_LoadSave);
  BTN_LoadSave->SetCaption(GetTextFromFile("[Buttons].BTN_LoadSave.Text"));
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  L_Form->SetCaption(GetTextFromFile("[Form_Campanings].TitleText"));
}

void TForm_Campanings::InicializationDynamic() {
  std::vector<TCGButton*> shown;
  for (std::size_t i = 0; i < Camp.size(); ++i) {
    const bool enabled = GetCampaningEnabledStatusBool(Campaings[i].Code);
    Camp[i]->SetVisible(enabled);
    if (enabled) shown.push_back(Camp[i]);
  }
  // The campaigns shown stand together in the middle, four to a row, rather than in the places of
  // the hidden ones. The design's sizes follow the screen's scale.
  if (shown.empty()) return;
  // Multiplies before dividing, so rounding down costs less than one pixel: at a Width() of 1024 a
  // button's 300 becomes 240 and the gap's 16 becomes 12.
  const auto scaled = [this](std::int32_t AValue) { return AValue * Width() / kWidth; };
  const std::int32_t width = scaled(campaigns::kButtonWidth);
  const std::int32_t height = scaled(campaigns::kButtonHeight);
  const std::int32_t gap = scaled(campaigns::kGap);
  const std::int32_t count = static_cast<std::int32_t>(shown.size());
  // Rounds up: four campaigns need one row, five need two.
  const std::int32_t rows = (count + 3) / 4;
  const std::int32_t areaTop = scaled(campaigns::kFirstRow);
  const std::int32_t areaHeight = 2 * height + gap;
  // Centres the rows in the height of two. Unscaled, one row starts at 90 + (516 - 250) / 2 = 223,
  // while two rows fill the area and start at 90.
  const std::int32_t top = areaTop + (areaHeight - rows * height - (rows - 1) * gap) / 2;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t row = i / 4;
    // The last row may be short and is centred by its own length: of five campaigns the fifth
    // stands alone at (1280 - 300) / 2 = 490.
    const std::int32_t inRow = std::min<std::int32_t>(4, count - row * 4);
    const std::int32_t left = (Width() - inRow * width - (inRow - 1) * gap) / 2;
    shown[static_cast<std::size_t>(i)]->SetBounds(left + (i % 4) * (width + gap), top + row * (height + gap), width,
                                                   height);
  }
}

void TForm_Campanings::CampClick(TObject* Sender) {
  PlayClickSound();
  const auto tag = static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag());
  if (tag < 0 || tag >= static_cast<std::int32_t>(Campaings.size())) return;
  // Choosing the tutorial counts as having passed it.
  if (!GetTutorialPassedBool() && tag == kTutorial) {
    WriteTutorialPassedBool(true);
    SaveGameSettingsFile();
  }
  if (!GetTutorialPassedBool()) {
    ShowMessage(GetTextFromFile("[Form_Campanings].Tutorial.Text"));
    return;
  }
  Form_Scenarios->Inicialization(Campaings[static_cast<std::size_t>(tag)].Folder);
  fMain->ShowDialog(Form_Scenarios, true, nullptr);
}

void TForm_Campanings::BTN_LoadSaveClick(TObject*) {
  PlayClickSound();
  Window_SavesList->Inicialization(false);
  Window_SavesList->ShowModal(false);
}

void TForm_Campanings::BTN_BackClick(TObject*) {
  PlayClickSound();
  // Clearing the flag means that a repeated Back does not drop a lobby again unless Inicialization
  // asks for it anew.
  if (FCloseLobby) {
    TGameEngine::SetLobby(nullptr);
    FCloseLobby = false;
  }
  Close();
}

void TForm_Campanings::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

TForm_Campanings* CreateCampanings(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_Campanings, "Form_Campanings");
}
