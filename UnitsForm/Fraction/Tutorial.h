#pragma once
// The scenario's tutorial, one page at a time with its text, the guide's portrait and a
// picture; the page is kept between openings and goes back to the first when a game begins.
// Main thread only.

#include <cstdint>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;

class TForm_Tutorial : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_Tutorial() override;
  void DesignLayout();

  // Background and buttons, then the page count and the current page. A tutorial without
  // pages is reported and shows nothing.
  void Inicialization();
  // Page 1 (a game begins).
  void Reset() { CurrentPage = 1; }
  // Shows page APage moved into 1 to the page count.
  void ShowPage(std::int32_t APage);
  void BTN_Left_PageClick(TObject* Sender);
  void BTN_Right_PageClick(TObject* Sender);

  TCGLabel* L_TutorialText = nullptr;
  TCGImage* Img_Face_Advisor = nullptr;
  TCGImage* Img_ScreenShot = nullptr;
  TCGLabel* L_Page_Now = nullptr;
  TCGLabel* L_Page_Slash = nullptr;
  TCGLabel* L_Page_All = nullptr;
  TCGButton* BTN_Left_Page = nullptr;
  TCGButton* BTN_Right_Page = nullptr;

  std::int32_t CurrentPage = 1;  // from 1

private:
  void PageKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  std::int32_t PageCount() const;
};

extern TForm_Tutorial* Form_Tutorial;

TForm_Tutorial* CreateTutorial(TComponent* AOwner);
