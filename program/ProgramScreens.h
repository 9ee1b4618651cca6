#pragma once
// The screens start-up creates, in their order, and the start-up steps of the main window.
// Screen modules register here during module initialisation; the main window comes first.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TComponent;

// One screen: Create makes it with AOwner (the application) as its owner and keeps it in the
// screen's global.
struct TScreenFactory {
  std::string Name;
  std::function<void(TComponent* AOwner)> Create;
};

// What the program body asks of the main window and the main menu once every screen exists,
// in the order of the declarations.
class IMainWindowStartup {
public:
  virtual ~IMainWindowStartup() = default;
  virtual void InterfaceScaling() = 0;
  // Applies the window mode of the video setting.
  virtual void LoadingWorldFormSize() = 0;
  virtual void BringWorldToFront() = 0;
  // The main menu's pictures and texts; a failure ends start-up with kNoResourcesMessage.
  virtual void MainMenuInicialization() = 0;
  // Shows the background frame, the main menu and the loading window.
  virtual void InitMainMenu() = 0;
  // The message loop, until the application ends.
  virtual void Run() = 0;
  // Frees the scene's rendering context.
  virtual void DoFreeContext() = 0;
  // The application's handling of an error that left Run or DoFreeContext.
  virtual void HandleException(std::exception_ptr AError) = 0;
  // Main thread: a connection link another start of the program handed over.
  virtual void HandOverLink(const std::string& ALink) = 0;
};

class TProgramScreens {
public:
  TProgramScreens() = delete;

  // The main window's screen, created first, and its start-up steps; once only.
  static void RegisterMainWindow(TScreenFactory AScreen, std::unique_ptr<IMainWindowStartup> ASteps);
  // Any other screen, after the main window, in creation order.
  static void RegisterScreen(TScreenFactory AScreen);

  // Null until a main window is registered.
  static IMainWindowStartup* MainWindow();
  // The main window's screen first.
  static const std::vector<TScreenFactory>& Screens();
  // Forgets every registration (the end of the program).
  static void Clear();
};

// Registers the program's screens in their creation order, the main window first with its
// start-up steps; the module "TVX" calls it.
void RegisterProgramScreens();
