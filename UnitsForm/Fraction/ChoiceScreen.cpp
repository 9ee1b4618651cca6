/*
 * Shows one candidate out of a list that the derived screen holds, with arrows to step through it.
 * The derived class supplies the count and fills or empties its controls through CandidateCount,
 * ShowAt and ShowNone, while ShowCandidate updates the position and the arrows. DesignLayout must
 * run before DesignChoice, which uses L_Hint, and InicializationChoice needs the controls of both.
 */
#include "UnitsForm/Fraction/ChoiceScreen.h"

#include <algorithm>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"

void TChoiceScreen::DesignLayout() {
  L_Text1 = DesignLabel("L_Text1", "fMain.fg14", Bounds(40, 60, kWidth - 80, 26), taCenter, clSilver, false);
  // The arrows stand 20 away from either side of the picture, which DesignChoice places at 540 to
  // 740, and share its vertical middle at 200.
  BTN_Left_Foto = DesignButton("BTN_Left_Foto", Bounds(470, 175, 50, 50));
  BTN_Left_Foto->OnClick = Handler(&TChoiceScreen::BTN_Left_FotoClick);
  BTN_Right_Foto = DesignButton("BTN_Right_Foto", Bounds(760, 175, 50, 50));
  BTN_Right_Foto->OnClick = Handler(&TChoiceScreen::BTN_Right_FotoClick);
  Resource_Commands = Design<TCGImage>("Resource_Commands", this);
  Resource_Commands->SetBounds(560, 342, 30, 30);
  Resource_Commands->SetStretch(true);
  L_Hint2 = DesignLabel("L_Hint2", "fMain.fgMin", Bounds(140, 448, 1000, 120), taCenter, clWhite, true);
  L_Hint2->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  L_Hint = DesignLabel("L_Hint", "fMain.fgMin", Bounds(40, 574, kWidth - 80, 50), taCenter, clSilver, true);
  L_Text1->SetAutoHint(L_Hint);
}

TChoiceScreen::TChoiceControls TChoiceScreen::DesignChoice(const char* APicture, const char* AName, const char* ACost,
                                                           const char* AConfirm, const char* ALeftPanel,
                                                           const char* ARightPanel) {
  TChoiceControls controls{};
  controls.Picture = Design<TCGImage>(APicture, this);
  controls.Picture->SetBounds(540, 100, 200, 200);
  controls.Picture->SetStretch(true);
  controls.Picture->SetProportional(true);
  controls.Name = DesignLabel(AName, "fMain.fgBig", Bounds(390, 304, 500, 34), taCenter, clWhite, false);
  // The price starts at 596, just right of the commands picture, which ends at 590; both have
  // their vertical middle at 357.
  controls.Cost = DesignLabel(ACost, "fMain.fg14", Bounds(596, 344, 140, 26), taLeftJustify, clWhite, false);
  controls.Confirm = DesignButton(AConfirm, Bounds(540, 386, 200, 50));
  controls.Confirm->SetAutoHint(L_Hint);
  auto* bar = DesignReference<TCGScrollBarTemplate>("fMain.sbVertical");
  controls.LeftPanel = DesignLabel(ALeftPanel, "fMain.fgMin", Bounds(40, 100, 400, 336), taLeftJustify, clWhite, true);
  controls.LeftPanel->SetVerticalScrollBar(bar);
  controls.RightPanel = DesignLabel(ARightPanel, "fMain.fgMin", Bounds(840, 100, 400, 336), taLeftJustify, clWhite, true);
  controls.RightPanel->SetVerticalScrollBar(bar);
  return controls;
}

void TChoiceScreen::InicializationChoice(const char* ABackgroundKey, TCGButton& AConfirm,
                                         const std::string& AConfirmKey) {
  // No title key is passed, so InicializationFrame leaves L_Form alone and the derived screen has
  // to set its title itself.
  InicializationFrame("Graphics-In-game", ABackgroundKey, {});
  StandardButtonPictures(AConfirm);
  AConfirm.SetCaption(GetTextFromFile(AConfirmKey));
  BTN_Left_Foto->SetDefaultPicture(GetImgForBTNEngine(false, "ArrowLeft").Get());
  BTN_Left_Foto->SetHoverPicture(GetImgForBTNEngine(true, "ArrowLeft").Get());
  BTN_Right_Foto->SetDefaultPicture(GetImgForBTNEngine(false, "ArrowRight").Get());
  BTN_Right_Foto->SetHoverPicture(GetImgForBTNEngine(true, "ArrowRight").Get());
  Resource_Commands->SetPicture(GetTexture(GetImgResourceStr("Comands"), {}, ":active:\\").Get());
}

void TChoiceScreen::ShowCandidate(std::int32_t APosition) {
  const std::int32_t count = CandidateCount();
  // The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs its bounds in
  // order. With three candidates, 5 becomes 2: the left arrow shows and the right one does not,
  // since 2 + 1 is not below 3.
  FPosition = std::clamp(APosition, 0, std::max(count - 1, 0));
  BTN_Left_Foto->SetVisible(count > 0 && FPosition > 0);
  BTN_Right_Foto->SetVisible(FPosition + 1 < count);
  if (count == 0)
    ShowNone();
  else
    ShowAt(FPosition);
}

void TChoiceScreen::BTN_Left_FotoClick(TObject*) {
  PlayClickSound();
  // No range test is needed: at the first candidate this asks for -1, which ShowCandidate turns
  // back into 0.
  ShowCandidate(FPosition - 1);
}

void TChoiceScreen::BTN_Right_FotoClick(TObject*) {
  PlayClickSound();
  ShowCandidate(FPosition + 1);
}
