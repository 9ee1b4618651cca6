#pragma once
// The main menu the player sees after start-up and after leaving a game, and the loading window
// that covers the interface while fonts are built and while a game is prepared. Main thread
// only.

#include <memory>
#include <string>

#include "CustomGraphicVCL/CGFrame.h"

class TCGButton;
class TCGImage;
class TCGLabel;
class TTask;

class TForm_MainMenu : public TCGFrame {
public:
  using inherited = TCGFrame;
  using TCGFrame::TCGFrame;
  ~TForm_MainMenu() override;
  void DesignLayout();

  // Once at start-up: pictures and texts. A picture of the menu that cannot be had raises.
  void Inicialization();
  // After construction: the volumes, the menu's music and, with [Main] "CheckUpdate", the
  // version check on the thread pool.
  void AfterConstruction();
  // A newer version was published: the notice shows.
  void ShowNewVersionMessage();
  // The version check's task; none unless [Main] "CheckUpdate" is on.
  const std::shared_ptr<TTask>& VersionCheck() const { return FVersionCheck; }

  TCGButton* BTN_SinglePlay = nullptr;
  TCGButton* BTN_MultiPlay = nullptr;
  TCGButton* BTN_Options = nullptr;
  TCGButton* BTN_MyOtherProjects = nullptr;
  TCGButton* BTN_Modding = nullptr;
  TCGButton* BTN_Credits = nullptr;
  TCGButton* BTN_HelpProject = nullptr;
  TCGButton* BTN_Exit = nullptr;
  TCGLabel* L_Version = nullptr;
  TCGLabel* L_Update = nullptr;

  // Where the version text is published, and the community page the notice opens.
  static constexpr const char* kVersionUrl = "https://www.tessvar.example/Programs/TVX/version.txt";
  static constexpr const char* kCommunityUrl = "https://community.tessvar.example/";
  // The scenario editor, started from the working folder.
  static constexpr const char* kEditor = "DevuvazeZariziVurir.exe";

private:
  void InicializationStatic();
  void BTN_SinglePlayClick(TObject* Sender);
  void BTN_MultiPlayClick(TObject* Sender);
  void BTN_OptionsClick(TObject* Sender);
  void BTN_MyOtherProjectsClick(TObject* Sender);
  void BTN_ModdingClick(TObject* Sender);
  void BTN_CreditsClick(TObject* Sender);
  void BTN_HelpProjectClick(TObject* Sender);
  void BTN_ExitClick(TObject* Sender);
  void L_UpdateClick(TObject* Sender);

  std::shared_ptr<TTask> FVersionCheck;
};

// Black over the whole scene with a turning picture in its middle.
class TWindow_LoadingScreen : public TCGFrame {
public:
  using inherited = TCGFrame;
  using TCGFrame::TCGFrame;
  ~TWindow_LoadingScreen() override;
  void DesignLayout();

  // Hides the background and the game and covers them; what was visible is remembered.
  void Show();
  // Only while it is the current dialog: uncovers and restores what it hid.
  void Close();

  TCGImage* cgiAnimation = nullptr;

private:
  void CenterAnimation();

  bool FBackgroundWasActive = false;
  bool FGameWasActive = false;
};

extern TForm_MainMenu* Form_MainMenu;
extern TWindow_LoadingScreen* Window_LoadingScreen;

// The factories of the program's screen list. The loading window installs its handlers behind
// the interface bridge.
TForm_MainMenu* CreateMainMenu(TComponent* AOwner);
TWindow_LoadingScreen* CreateLoadingScreen(TComponent* AOwner);
