/*
 * Runs the main menu and the loading window. The menu is laid out in DesignLayout, gets its
 * pictures and captions in Inicialization, and opens its pages as dialogs from the button
 * handlers; AfterConstruction starts the music and, if enabled, a background version check that
 * can reveal the update label. The loading window is reached through two hooks in TGlobal: showing
 * it hides the background and the game frame, and closing it puts back the visibility recorded
 * before. Both windows are found through global pointers, which their destructors clear.
 */
#include "UnitsForm/MainMenu.h"

#include <filesystem>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Lobby/MultiPlayerType.h"
#include "UnitsForm/Menu/Campaigns.h"
#include "UnitsForm/Options/OptionsVideo.h"
#include "UnitsForm/ProjectPages.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/wMain.h"
#include "core/Threads.h"
#include "services/Global.h"
#include "services/OSUtils.h"
#include "services/VersionCheck.h"
#include "audio/MediaPlayer.h"

// Callbacks that can outlive a window test these pointers instead of capturing the window, so null
// has to mean that it is gone.
TForm_MainMenu* Form_MainMenu = nullptr;
TWindow_LoadingScreen* Window_LoadingScreen = nullptr;

namespace {

constexpr std::int32_t kMenuWidth = 440;
constexpr std::int32_t kMenuHeight = 700;
constexpr std::int32_t kButtonWidth = 300;
constexpr std::int32_t kButtonHeight = 50;
constexpr std::int32_t kFirstButtonTop = 190;
constexpr std::int32_t kButtonPitch = 58;
constexpr TColor kVersionColour = 0xC8C8C8;
constexpr TColor kUpdateColour = 0x40E0FF;
constexpr std::int32_t kAnimationSide = 100;

// A picture the menu cannot do without.
template <class T>
T* Required(TRef<T> APicture, const char* AWhat) {
  // Fails at once with the picture's name instead of handing a null picture to the controls.
  if (!APicture) throw Exception(std::string("The main menu has no picture ") + AWhat);
  return APicture.Get();
}

}  // namespace

TForm_MainMenu::~TForm_MainMenu() {
  // A check still running finds no menu to tell; it is not waited for.
  if (FVersionCheck) FVersionCheck->Cancel();
  // Left alone if another menu has been registered meanwhile.
  if (Form_MainMenu == this) Form_MainMenu = nullptr;
}

void TForm_MainMenu::DesignLayout() {
  SetScene(DesignReference<TCGScene>("fMain.cgsMainScene"));
  SetVisible(false);
  SendToBack();
  SetBounds(0, 0, kMenuWidth, kMenuHeight);
  SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgBig"));
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  const auto button = [&](const char* AName, int AIndex) {
    auto* b = Design<TCGButton>(AName, this);
    // Centred, with the index choosing the row: left is (440 - 300) / 2 = 70, and index 3 gives
    // top 190 + 3 * 58 = 364.
    b->SetBounds((kMenuWidth - kButtonWidth) / 2, kFirstButtonTop + AIndex * kButtonPitch, kButtonWidth, kButtonHeight);
    StyleButton(*b, buttons);
    return b;
  };
  BTN_SinglePlay = button("BTN_SinglePlay", 0);
  BTN_MultiPlay = button("BTN_MultiPlay", 1);
  BTN_Options = button("BTN_Options", 2);
  BTN_MyOtherProjects = button("BTN_MyOtherProjects", 3);
  BTN_Modding = button("BTN_Modding", 4);
  BTN_Credits = button("BTN_Credits", 5);
  BTN_HelpProject = button("BTN_HelpProject", 6);
  BTN_Exit = button("BTN_Exit", 7);
  BTN_SinglePlay->OnClick = Handler(&TForm_MainMenu::BTN_SinglePlayClick);
  BTN_MultiPlay->OnClick = Handler(&TForm_MainMenu::BTN_MultiPlayClick);
  BTN_Options->OnClick = Handler(&TForm_MainMenu::BTN_OptionsClick);
  BTN_MyOtherProjects->OnClick = Handler(&TForm_MainMenu::BTN_MyOtherProjectsClick);
  BTN_Modding->OnClick = Handler(&TForm_MainMenu::BTN_ModdingClick);
  BTN_Credits->OnClick = Handler(&TForm_MainMenu::BTN_CreditsClick);
  BTN_HelpProject->OnClick = Handler(&TForm_MainMenu::BTN_HelpProjectClick);
  BTN_Exit->OnClick = Handler(&TForm_MainMenu::BTN_ExitClick);

  TCGFontGenerator* small = DesignReference<TCGFontGenerator>("fMain.fg10");
  const auto label = [&](const char* AName, std::int32_t ATop, TColor AColour) {
    auto* l = Design<TCGLabel>(AName, this);
    l->SetAutoSize(false);
    l->SetBounds(0, ATop, kMenuWidth, 20);
    l->SetFontGenerator(small);
    l->SetAlignment(taCenter);
    l->SetColor(AColour);
    return l;
  };
  // First free row under the eight buttons: 190 + 8 * 58 = 654. The labels then take 656 to 676
  // and 678 to 698, just inside the menu height of 700, so a ninth button needs a taller menu or a
  // smaller pitch.
  const std::int32_t below = kFirstButtonTop + 8 * kButtonPitch;
  L_Version = label("L_Version", below + 2, kVersionColour);
  L_Update = label("L_Update", below + 24, kUpdateColour);
  // Hidden until the version check calls ShowNewVersionMessage.
  L_Update->SetVisible(false);
  L_Update->SetCursor(crHandPoint);
  L_Update->OnClick = Handler(&TForm_MainMenu::L_UpdateClick);
}

void TForm_MainMenu::AfterConstruction() {
  if (MediaPlayer) {
    MediaPlayer->Initialize();
    MediaPlayer->PlayMainMenuMusic();
  }
  // With update checks switched off, FVersionCheck stays empty, which is why the destructor tests
  // it. Start-up work that does not depend on this setting belongs above this line.
  if (!GetCheckUpdateBool()) return;
  FVersionCheck = TTask::Run([](TTask& ATask) {
    // Catches a cancel that came before the task began; once the check is under way, the test of
    // Form_MainMenu in the callback takes over.
    if (ATask.IsCancelled()) return;
    CheckActualVersion(kVersionUrl, [](const std::string&) {
      if (Form_MainMenu) Form_MainMenu->ShowNewVersionMessage();
    });
  });
}

void TForm_MainMenu::Inicialization() { InicializationStatic(); }

void TForm_MainMenu::InicializationStatic() {
  SetBackground(Required(GetInterfaceImage("Graphics", "MainMenu-GameLogo"), "MainMenu-GameLogo"));
  // Fetched once and shared by all eight buttons.
  const TRef<TFloatBilboard> normal = GetImgForBTNEngine(false, "Standard");
  const TRef<TFloatBilboard> hover = GetImgForBTNEngine(true, "Standard");
  for (TCGButton* b : {BTN_SinglePlay, BTN_MultiPlay, BTN_Options, BTN_MyOtherProjects, BTN_Modding, BTN_Credits,
                       BTN_HelpProject, BTN_Exit}) {
    b->SetDefaultPicture(Required(normal, "Standard"));
    b->SetHoverPicture(Required(hover, "Standard (active)"));
  }
  L_Version->SetCaption(GetTextFromFile("[Form_MainMenu].Version.Part.Text") + " " + GetGameVersionForMenuStr());
  BTN_SinglePlay->SetCaption(GetTextFromFile("[Buttons].BTN_SinglePlay.Text"));
  BTN_MultiPlay->SetCaption(GetTextFromFile("[Buttons].BTN_MultiPlay.Text"));
  BTN_Options->SetCaption(GetTextFromFile("[Buttons].BTN_Options.Text"));
  BTN_MyOtherProjects->SetCaption(GetTextFromFile("[Buttons].BTN_MyOtherProjects.Text"));
  BTN_Modding->SetCaption(GetTextFromFile("[Buttons].BTN_Modding.Text"));
  BTN_Credits->SetCaption(GetTextFromFile("[Buttons].BTN_Credits.Text"));
  BTN_HelpProject->SetCaption(GetTextFromFile("[Buttons].BTN_HelpProject.Text"));
  BTN_Exit->SetCaption(GetTextFromFile("[Buttons].BTN_Exit.Text"));
  // Set even while the label is hidden, so that revealing it later needs no text lookup.
  L_Update->SetCaption(GetTextFromFile("[Form_MainMenu].Update.NewVersion.Text"));
}

void TForm_MainMenu::ShowNewVersionMessage() { L_Update->SetVisible(true); }

namespace {

// A page of the menu, shown over the hidden menu until it closes.
template <class T>
void ShowPage(T& APage) {
  PlayClickSound();
  // Refreshed on every opening, before the page is shown. The page object itself must already
  // exist, because the handlers dereference its pointer.
  APage.Inicialization();
  APage.ShowModal(true);
}

}  // namespace

void TForm_MainMenu::BTN_SinglePlayClick(TObject*) {
  PlayClickSound();
  SaveGameSettingsFile();
  // A fresh one-player game replaces whatever lobby was left.
  TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(1, fMain->Discord())));
  // Comes after SetLobby, so that whatever the page reads from the engine's lobby belongs to the
  // new game.
  Form_Campanings->Inicialization(true);
  fMain->ShowDialog(Form_Campanings, true, nullptr);
}

void TForm_MainMenu::BTN_MultiPlayClick(TObject*) {
  PlayClickSound();
  Form_MultiPlayerType->Inicialization();
  fMain->ShowDialog(Form_MultiPlayerType, true, nullptr);
}

void TForm_MainMenu::BTN_OptionsClick(TObject*) { ShowPage(*Form_OptionsVideo); }

void TForm_MainMenu::BTN_MyOtherProjectsClick(TObject*) { ShowPage(*Form_OtherProjects); }

void TForm_MainMenu::BTN_ModdingClick(TObject*) {
  PlayClickSound();
  std::error_code error;
  // The overload with an error code does not throw. On failure it returns an empty path, and the
  // join below then yields kEditor alone, as a relative path.
  const std::filesystem::path folder = std::filesystem::current_path(error);
  StartProgram((folder / kEditor).string(), {}, 0);
}

void TForm_MainMenu::BTN_CreditsClick(TObject*) { ShowPage(*Form_Credits); }

void TForm_MainMenu::BTN_HelpProjectClick(TObject*) { ShowPage(*Form_HelpProject); }

void TForm_MainMenu::BTN_ExitClick(TObject*) {
  PlayClickSound();
  // The menu closes nothing itself; leaving the program is handed to the main form.
  fMain->FormCloseQuery();
}

void TForm_MainMenu::L_UpdateClick(TObject*) {
  PlayClickSound();
  OpenWebPage(kCommunityUrl);
}

// ---- the loading window ----

TWindow_LoadingScreen::~TWindow_LoadingScreen() {
  // A window that is no longer the registered one must not unhook its successor.
  if (Window_LoadingScreen != this) return;
  Window_LoadingScreen = nullptr;
  // Empty functions replace the hooks, so later calls to show or close the loading screen do
  // nothing and the hooks stay callable.
  TGlobal::SetShowLoadingScreen([] {});
  TGlobal::SetCloseLoadingScreen([] {});
}

void TWindow_LoadingScreen::DesignLayout() {
  TCGScene* scene = DesignReference<TCGScene>("fMain.cgsMainScene");
  SetScene(scene);
  SetVisible(false);
  SendToBack();
  SetBounds(0, 0, scene->Width(), scene->Height());
  SetAlign(alClient);
  cgiAnimation = Design<TCGImage>("cgiAnimation", this);
  cgiAnimation->SetBounds(0, 0, kAnimationSide, kAnimationSide);
  cgiAnimation->SetStretch(true);
  // Together with stretching, this fits the picture into the square of 100 without distorting it.
  cgiAnimation->SetProportional(true);
  OnResize = [this](TObject*) { CenterAnimation(); };
  // The handler was attached after the bounds were set, so the first centring is done by hand.
  CenterAnimation();
}

void TWindow_LoadingScreen::CenterAnimation() {
  // Half of the spare space on each side: in a window of 1280 by 720, the image of 100 lands at
  // 590, 310.
  cgiAnimation->SetLeft((Width() - cgiAnimation->Width()) / 2);
  cgiAnimation->SetTop((Height() - cgiAnimation->Height()) / 2);
}

void TWindow_LoadingScreen::Show() {
  cgiAnimation->SetPicture(GetInterfaceImage("Graphics", "LoadingImage").Get());
  SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  TCGFrame* game = fMain->GameFrame();
  // Both states must be read before the hiding below; read afterwards they would be false, and
  // Close would leave the layers hidden. A missing layer counts as not visible.
  FBackgroundWasActive = fBackground && fBackground->Visible();
  FGameWasActive = game && game->Visible();
  if (fBackground) fBackground->SetVisible(false);
  if (game) game->SetVisible(false);
  fMain->ShowDialog(this, true, nullptr);
}

void TWindow_LoadingScreen::Close() {
  // Ignores a close without a matching show, which would otherwise apply stale visibility flags to
  // the background and the game.
  if (!fMain->CurrentDialogIs(this)) return;
  fMain->CloseDialog(this);
  if (fBackground) fBackground->SetVisible(FBackgroundWasActive);
  // The frame is asked for again because it may have changed during loading. If there was none
  // when the screen was shown, the flag is false and a frame created since is set hidden here.
  if (TCGFrame* game = fMain->GameFrame()) game->SetVisible(FGameWasActive);
}

// ---- factories ----

TForm_MainMenu* CreateMainMenu(TComponent* AOwner) {
  // AfterConstruction is not called by the menu's own code but here, once CreateScreen has
  // returned the menu.
  CreateScreen(AOwner, Form_MainMenu, "Form_MainMenu")->AfterConstruction();
  return Form_MainMenu;
}

TWindow_LoadingScreen* CreateLoadingScreen(TComponent* AOwner) {
  CreateScreen(AOwner, Window_LoadingScreen, "Window_LoadingScreen");
  // The hooks look the window up on each call, so they hold no pointer that could go stale.
  TGlobal::SetShowLoadingScreen([] {
    if (Window_LoadingScreen) Window_LoadingScreen->Show();
  });
  TGlobal::SetCloseLoadingScreen([] {
    if (Window_LoadingScreen) Window_LoadingScreen->Close();
  });
  return Window_LoadingScreen;
}
