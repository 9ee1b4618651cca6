/*
 * Starts the program's screens with the main menu up, then makes logging screens and reads the
 * scene's child order back.
 */
#include "tests/support/screens/MenuFixture.h"

#include "CustomGraphicVCL/CGControls.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/wMain.h"

TMenuTest::TMenuTest(const std::string& AUserSettings) : TScreensTest(AUserSettings) {
  CreateScreens();
  fMain->InitMainMenu(Form_MainMenu);
  FontsReady();
}

TLoggedScreen* TMenuTest::Screen(const std::string& AName) {
  TLoggedScreen* screen = CreateFrame<TLoggedScreen>(FOwner.get());
  screen->SetName(AName);
  screen->Log = &Log;
  return screen;
}

std::vector<std::string> TMenuTest::Top(std::size_t ACount) const {
  const std::vector<TWinControl*>& children = fMain->cgsMainScene->WinControls();
  std::vector<std::string> names;
  // With 5 children and ACount 2 this starts at 3; the test before subtracting keeps the unsigned
  // difference from wrapping round.
  for (std::size_t i = children.size() > ACount ? children.size() - ACount : 0; i < children.size(); ++i)
    names.push_back(children[i]->Name());
  return names;
}
