/*
 * Keeps the screen factories and the main window's start-up steps in two variables that
 * registration fills and start-up reads. Registering the main window first puts its factory at the
 * front of the list, and the screens are later created in list order.
 */
#include "program/ProgramScreens.h"

#include "core/SysUtils.h"

namespace {

// Registered and read on the main thread only.
std::vector<TScreenFactory> gScreens;
std::unique_ptr<IMainWindowStartup> gMainWindow;

}  // namespace

void TProgramScreens::RegisterMainWindow(TScreenFactory AScreen, std::unique_ptr<IMainWindowStartup> ASteps) {
  TV_ASSERT(!gMainWindow && gScreens.empty(), "The main window is the first screen");
  TV_ASSERT(ASteps && AScreen.Create, "A main window needs its screen and its steps");
  gMainWindow = std::move(ASteps);
  gScreens.push_back(std::move(AScreen));
}

void TProgramScreens::RegisterScreen(TScreenFactory AScreen) {
  TV_ASSERT(gMainWindow, "Screens come after the main window");
  TV_ASSERT(static_cast<bool>(AScreen.Create), "A screen needs its factory");
  gScreens.push_back(std::move(AScreen));
}

IMainWindowStartup* TProgramScreens::MainWindow() { return gMainWindow.get(); }

const std::vector<TScreenFactory>& TProgramScreens::Screens() { return gScreens; }

// May run twice in one program run, as the finalisation of "TVX" and again at the end of
// RunProgram; the second call finds both variables empty and changes nothing.
void TProgramScreens::Clear() {
  gScreens.clear();
  gMainWindow.reset();
}
