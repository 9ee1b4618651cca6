#pragma once
// The main window: the one scene every screen is drawn on, its seven fonts and shared
// templates, the redraw and presence timers, the application's error handling, the close
// request, the dialog stack with its waits and the error box, and the passage between the
// main menu and a running game. Main thread only, unless a member says otherwise.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CustomGraphicVCL/Classes.h"

class TCGBorderTemplate;
class TCGFontGenerator;
class TCGFrame;
class TCGPanel;
class TCGScene;
class TCGScrollBarTemplate;
class TControl;
class TDiscordWrapper;
class TEvent;
class TFontWatcher;
class TTimer;
class TUpDownTemplate;

// The presence application the status is published for.
constexpr std::int64_t kPresenceApplicationId = 1101010110101011011LL;

class TfMain : public TComponent {
public:
  using TProc = std::function<void()>;

  // The designed components (FormCreate's steps 1 to 6 and 8): the scene, fonts, templates,
  // panels and timers, the presence wrapper, and the handlers behind the interface bridge.
  explicit TfMain(TComponent* AOwner);
  // Stops the presence timer, clears the published status, puts the bridge's handlers back
  // to their headless forms; touches no service of the program.
  ~TfMain() override;

  // The rest of creation: the game's own font (step 7), then the scene window with its
  // rendering context (which starts the fonts). Raises when the driver lacks OpenGL 2.1.
  void CreateSceneWindow();

  // --- designed components ---
  TCGScene* cgsMainScene = nullptr;
  TCGFontGenerator* fgMain = nullptr;
  TCGFontGenerator* fgBig = nullptr;
  TCGFontGenerator* fgMin = nullptr;
  TCGFontGenerator* fg14 = nullptr;
  TCGFontGenerator* fg10 = nullptr;
  TCGFontGenerator* fgCGBoldBig = nullptr;
  TCGFontGenerator* fgBtns = nullptr;
  TCGScrollBarTemplate* sbVertical = nullptr;
  TCGScrollBarTemplate* sbHorizontal = nullptr;
  TCGBorderTemplate* btDialogBorder = nullptr;
  TCGBorderTemplate* btThickWhiteBorder = nullptr;
  TUpDownTemplate* udtBig = nullptr;
  std::unique_ptr<TTimer> tForceDraw;
  std::unique_ptr<TTimer> tDiscord;

  // --- the window ---
  // The window appears (the message loop starts): redraws begin, a link on the command line
  // is taken.
  void FormShow();
  void FormHide();
  // The fit of the framed window counted no frame and is taken again once the window system
  // tells one (FitFramedWindowToItsFrame).
  bool FrameFitAwaited = false;
  // Centres the open dialogs and the error box on the scene's new size, then stores the
  // window's size and state in the settings (the size only of a window in the windowed mode
  // that is not maximized).
  void FormResize();
  // Scales the scene and every screen on it by AM / AD; the remembered size stays.
  void ScaleScene(std::int32_t AM, std::int32_t AD);
  // The user asked to close the window (its close button, SIGTERM, SIGINT): shut-down
  // proceeds on its own, the window stays. From then on no modal dialog waits for the player,
  // a running game is stopped after the lobby's current task, then the program ends; a second
  // request changes nothing.
  void FormCloseQuery();
  // Every exception that reaches the message loop: a failed check of another machine's event
  // is only logged, the verdict on a discrepancy is shown, any other error shows its reason in
  // the error box while the log keeps its stack.
  void AppEventsException(std::exception_ptr AError);
  void UpdateDiscordStatus();
  // Hands the pending link to the network screen.
  void ProcessAutoConnect();
  // A link another start of the program handed over: it becomes the pending one and is acted
  // on as a link of the command line is.
  void HandOverLink(const std::string& ALink);
  // While a lost link's reconnection runs (held until released), the question about a link
  // handed over waits; once released the newest link is asked about, unless AForget (the game
  // went with the reconnection). The reload that ends a rejoin closes every screen, a question
  // asked meanwhile among them.
  void HoldLinkQuestion();
  void ReleaseLinkQuestion(bool AForget);
  // Task thread (or main thread): leaves the running game and then the program.
  void CloseGame();
  void ApplicationClose();

  // Connects to a link (the network screen installs it); none until that screen exists.
  std::function<void(const std::string& ALink)> OnConnectTo;

  // --- the dialog stack ---
  // Pushes AFrame and returns; AOnClose (may be empty) runs when it is closed.
  void ShowDialog(TCGFrame* AFrame, bool HideParent, TProc AOnClose);
  // Pops the top dialog; AFrame null stands for it, otherwise it must be the top.
  void CloseDialog(TCGFrame* AFrame);
  // Pushes AFrame and returns once it has been closed, running the message loop meanwhile.
  void ShowModalDialog(TCGFrame* AFrame, bool HideParent);
  // Runs the message loop with input blocked until AEvent is signalled or the program ends.
  void Await(TEvent& AEvent);
  // Closes dialogs down to the game or the main menu, then runs AAfterClose; from inside a
  // nested loop one dialog closes per pass of the loop.
  void CloseAll(TProc AAfterClose);
  bool DialogOpened(const TCGFrame* AFrame) const;
  bool CurrentDialogIs(const TControl* AFrame) const;
  bool IsAwaiting() const;
  bool IsGameNotLocked() const;
  // The top of the stack (the error box, when shown, is not part of it).
  TControl* LastDialog() const;
  void DoCenterDialor(TCGFrame* AFrame);
  // Every open dialog and the error box where it would open on the scene now.
  void CenterOpenDialogs();
  // Ends the mouse capture and the keyboard focus inside the scene.
  void ResetCapture();
  // The plain message window, modal; callable from any thread.
  void ShowMessage(const std::string& AMessage);
  // The error box above every dialog, not modal; callable from any thread.
  void ShowErrorMessage(const std::string& AMessage);
  // The box's button (also Enter on the box).
  void ErrorClose();
  // AAction runs at a later pass of the loop once the error box is closed (at once when it is
  // not shown): what the box said happens when the player has read it.
  void AfterErrorClosed(TProc AAction);

  // --- the main menu and the game ---
  // Once: the background, the main menu and the loading window over them.
  void InitMainMenu(TCGFrame* AMainMenu);
  // AGameFrame becomes the base of a running game, every dialog above the main menu closed.
  void UIBeginGame(TCGFrame* AGameFrame);
  // Leaves the game: every dialog closed, the lobby freed, the main menu back, AAfterClose.
  void StopGame(TProc AAfterClose);

  // --- state ---
  bool ErrorVisible() const { return FErrorVisible; }
  std::int32_t CustomModalLevel() const { return FCustomModalLevel; }
  std::int32_t FontsLoadedCount() const { return FFontsLoadedCount; }
  const std::string& NeedConnetTo() const { return FNeedConnetTo; }
  TCGPanel* BlockPanel() const { return FBlockPanel; }
  TCGPanel* EmptyPanel() const { return FEmptyPanel; }
  TCGFrame* MainMenu() const { return FMainMenu.Get(); }
  TCGFrame* GameFrame() const { return FGameFrame.Get(); }
  TDiscordWrapper* Discord() const { return FDiscord.get(); }

private:
  friend class TFontWatcher;

  void FormCreate();
  void LoadGameFont();
  void cgsMainSceneCreateContext();
  void cgsMainScenePaint();
  void cgsMainSceneFreeContext();
  void tForceDrawTimer();
  void tDiscordTimer();
  void CMFontGeneratorChanged(TCGFontGenerator* AFont);
  void CMNeedConnect();
  void PostNeedConnect();
  // The question about a link that waits is asked, once nothing holds it.
  void AskWaitingLink();
  void ShowErrorBox(const std::string& AMessage);
  void ActuateError();
  void InternalCloseAll();
  void CMCloseAll(std::shared_ptr<TProc> AAfterClose);
  // The close's next step: after a stop of the game under way, the game's stop, or the end.
  void ProceedClose();
  // Index in FActiveDialogs, or -1.
  int ActiveIndex(const TCGFrame* AFrame) const;
  void PushDialog(TCGFrame* AFrame, bool HideParent, TProc AOnClose, TControl* ACoveredKey);
  // The control that has the keyboard under what is about to cover it: the scene's key
  // control, or the one the error box keeps while it stands over everything.
  TControl* CoveredKeyControl();
  // The keyboard back to AControl once what covered it has gone, if it still stands in the
  // dialog now on top and can take it.
  void GiveBackKey(TControl* AControl);

  // An open dialog, what runs when it closes, and the control that had the keyboard in the
  // dialog it covers.
  struct TActiveDialog {
    TCGFrame* FFrame;
    TProc FOnClose;
    TComponentRef<TControl> FCoveredKey;
  };

  TComponentRef<TCGFrame> FGameFrame;
  std::vector<TActiveDialog> FActiveDialogs;
  // The control that had the keyboard when the error box came, given back when it goes.
  TComponentRef<TControl> FErrorCoveredKey;
  // What runs once the error box is closed.
  std::vector<TProc> FAfterErrorClosed;
  TCGPanel* FBlockPanel = nullptr;
  TCGPanel* FEmptyPanel = nullptr;
  TComponentRef<TCGFrame> FMainMenu;
  std::unique_ptr<TDiscordWrapper> FDiscord;
  std::int64_t FGameStart = 0;  // Unix seconds
  bool FErrorVisible = false;
  bool FScaling = false;
  bool FCloseRequested = false;
  bool FCloseAfterStop = false;
  std::int32_t FCustomModalLevel = 0;
  std::int32_t FFontsLoadedCount = 0;
  std::string FNeedConnetTo;
  std::uint32_t FConnectAsks = 0;  // the asks about a handed-over link so far
  bool FLinkQuestionHeld = false;   // a reconnection runs
  bool FLinkQuestionWaits = false;  // a link's question waits for the hold or a close to end
  std::int32_t FClosingAll = 0;     // closes of everything running one dialog per pass
  TFontWatcher* FFontWatcher = nullptr;
  std::vector<TCGFontGenerator*> FFontsToLoad;
};

// The main window; null before it is made and after it goes.
extern TfMain* fMain;

// Makes the main window (owned by AOwner, kept in fMain) with its scene window.
TfMain* CreateMainWindow(TComponent* AOwner);

class EFinalCheaterError;
// The host's verdict on a discrepancy as the error box shows it: the player named out of step,
// too few players to tell, or more than one.
std::string CheatVerdictText(const EFinalCheaterError& AError);
