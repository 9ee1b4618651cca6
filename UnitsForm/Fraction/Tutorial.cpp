/*
 * Shows one tutorial page at a time, taking the pages from the current scenario and keeping the
 * position in CurrentPage. The paging buttons, the arrow keys and the initialisation go through
 * ShowPage, which brings the wanted number into range before the labels and pictures are filled
 * from it. CreateTutorial ties the screen to the world screen through two hooks: one puts the
 * position back to the first page when a game begins, the other opens the screen on the world's
 * request. The destructor takes the second hook away again.
 */
#include "UnitsForm/Fraction/Tutorial.h"

#include <algorithm>
#include <string>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsForm/WorldOpeners.h"

TForm_Tutorial* Form_Tutorial = nullptr;

// Only the instance registered in Form_Tutorial clears the globals. The ShowTutorial hook passes
// Form_Tutorial on without testing it, so it has to go together with the screen; the begin-game
// hook tests for null itself and may stay.
TForm_Tutorial::~TForm_Tutorial() {
  if (Form_Tutorial != this) return;
  Form_Tutorial = nullptr;
  if (Form_World) Form_World->Hooks().ShowTutorial = nullptr;
}

void TForm_Tutorial::DesignLayout() {
  Img_Face_Advisor = Design<TCGImage>("Img_Face_Advisor", this);
  Img_Face_Advisor->SetBounds(40, 80, 200, 200);
  Img_Face_Advisor->SetStretch(true);
  Img_Face_Advisor->SetProportional(true);
  L_TutorialText = DesignLabel("L_TutorialText", "fMain.fg14", Bounds(260, 80, 560, 460), taLeftJustify, clWhite, true);
  L_TutorialText->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  Img_ScreenShot = Design<TCGImage>("Img_ScreenShot", this);
  Img_ScreenShot->SetBounds(840, 80, 400, 300);
  Img_ScreenShot->SetStretch(true);
  Img_ScreenShot->SetProportional(true);
  BTN_Left_Page = DesignButton("BTN_Left_Page", Bounds(480, 560, 50, 50));
  BTN_Left_Page->OnClick = Handler(&TForm_Tutorial::BTN_Left_PageClick);
  L_Page_Now = DesignLabel("L_Page_Now", "fMain.fg14", Bounds(540, 572, 80, 26), taRightJustify, clWhite, false);
  L_Page_Slash = DesignLabel("L_Page_Slash", "fMain.fg14", Bounds(620, 572, 40, 26), taCenter, clWhite, false);
  L_Page_Slash->SetCaption("/");
  L_Page_All = DesignLabel("L_Page_All", "fMain.fg14", Bounds(660, 572, 80, 26), taLeftJustify, clWhite, false);
  BTN_Right_Page = DesignButton("BTN_Right_Page", Bounds(750, 560, 50, 50));
  BTN_Right_Page->OnClick = Handler(&TForm_Tutorial::BTN_Right_PageClick);
  // The base's handler takes Esc; the arrows page.
  const TKeyEvent back = OnKeyUp;
  // The earlier handler was copied before this assignment replaces it, and it runs after the
  // paging, so both see the same key.
  OnKeyUp = [this, back](TObject* Sender, std::uint16_t& Key, TShiftState Shift) {
    PageKeyUp(Sender, Key, Shift);
    if (back) back(Sender, Key, Shift);
  };
}

void TForm_Tutorial::Inicialization() {
  InicializationFrame("Graphics", "Tutorial-Fon", {});
  BTN_Left_Page->SetDefaultPicture(GetImgForBTNEngine(false, "Left_Page").Get());
  BTN_Left_Page->SetHoverPicture(GetImgForBTNEngine(true, "Left_Page").Get());
  BTN_Right_Page->SetDefaultPicture(GetImgForBTNEngine(false, "Right_Page").Get());
  BTN_Right_Page->SetHoverPicture(GetImgForBTNEngine(true, "Right_Page").Get());
  const std::int32_t count = PageCount();
  TCGLabelHelper::SetValue(*L_Page_All, count);
  // ShowPage returns at once when there are no pages, so the labels and pictures are emptied here;
  // otherwise an earlier tutorial's page would stay visible.
  if (count == 0) {
    if (TGameEngine::Scenario()) ReportBadValue("tutorial.ini", "main", "CountPages", "0");
    L_Page_Now->SetCaption("0");
    L_TutorialText->SetCaption("");
    Img_Face_Advisor->SetPicture(nullptr);
    Img_ScreenShot->SetVisible(false);
    return;
  }
  ShowPage(CurrentPage);
}

std::int32_t TForm_Tutorial::PageCount() const {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  return scenario ? scenario->Tutorial().PageCount() : 0;
}

void TForm_Tutorial::ShowPage(std::int32_t APage) {
  const std::int32_t count = PageCount();
  if (count == 0) return;
  // The count is at least 1 here, which std::clamp needs for a valid range. With 5 pages, going
  // left from page 1 asks for 0 and stays on 1, and going right from page 5 asks for 6 and stays
  // on 5.
  CurrentPage = std::clamp(APage, 1, count);
  const TTutorialInfo& tutorial = TGameEngine::Scenario()->Tutorial();
  TCGLabelHelper::SetValue(*L_Page_Now, CurrentPage);
  L_TutorialText->SetCaption(tutorial.PageText(CurrentPage - 1));
  // Without this a new page would open at the scroll position of the one before it.
  L_TutorialText->SetVerticalOffset(0);
  Img_Face_Advisor->SetPicture(GetPortraitWithBorder(tutorial.PageFace(CurrentPage - 1)).Get());
  const std::string& image = tutorial.PageImage(CurrentPage - 1);
  Img_ScreenShot->SetVisible(!image.empty());
  if (!image.empty()) Img_ScreenShot->SetPicture(GetTexture(image, {}, ":active:\\").Get());
}

void TForm_Tutorial::BTN_Left_PageClick(TObject*) {
  PlayClickSound();
  ShowPage(CurrentPage - 1);
}

void TForm_Tutorial::BTN_Right_PageClick(TObject*) {
  PlayClickSound();
  ShowPage(CurrentPage + 1);
}

void TForm_Tutorial::PageKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (!TakesKeys()) return;
  if (Key == VK_LEFT) ShowPage(CurrentPage - 1);
  if (Key == VK_RIGHT) ShowPage(CurrentPage + 1);
}

TForm_Tutorial* CreateTutorial(TComponent* AOwner) {
  CreateScreen(AOwner, Form_Tutorial, "Form_Tutorial");
  OpenFromWorld(TWorldOpener::woTutorial, Form_Tutorial);
  if (!Form_World) return Form_Tutorial;
  // Every game starts its tutorial at the first page; a tutorial scenario opens it at its first
  // turn, as the toolbar's button does.
  Form_World->AddBeginGameHook([] {
    if (Form_Tutorial) Form_Tutorial->Reset();
  });
  // This needs the world screen, as does the hook above; without one the function has already
  // returned the bare form.
  Form_World->Hooks().ShowTutorial = [] { ShowOverWorld(Form_Tutorial); };
  return Form_Tutorial;
}
