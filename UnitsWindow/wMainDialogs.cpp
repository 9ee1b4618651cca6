// The main window's dialog stack: the z-order of the scene's children, a panel that blocks
// what lies under the top dialog, nested loops for modal dialogs and waits, and the error box
// that stays above everything.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFrame.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGTextControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniCache.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

namespace {

void AssertMainThread(const char* AFile, int ALine) {
  if (!TThread::IsMainThread()) AssertionFailed("Вызывать только в основном потоке", AFile, ALine);
}
#define TV_MAIN_THREAD() AssertMainThread(__FILE__, __LINE__)

// Changes AControl's visibility with it disabled meanwhile, so a screen hears neither opening
// nor closing: it is only covered or uncovered.
void SetVisibleQuietly(TControl& AControl, bool AVisible) {
  const bool enabled = AControl.Enabled();
  AControl.SetEnabled(false);
  AControl.SetVisible(AVisible);
  AControl.SetEnabled(enabled);
}

}  // namespace

int TfMain::ActiveIndex(const TCGFrame* AFrame) const {
  for (std::size_t i = 0; i < FActiveDialogs.size(); ++i)
    if (FActiveDialogs[i].FFrame == AFrame) return static_cast<int>(i);
  return -1;
}

TControl* TfMain::CoveredKeyControl() {
  if (FErrorVisible) {
    // The box keeps it for the dialog under it, which the new one covers now.
    TControl* kept = FErrorCoveredKey.Get();
    FErrorCoveredKey = nullptr;
    return kept;
  }
  return cgsMainScene->KeyControl();
}

void TfMain::GiveBackKey(TControl* AControl) {
  // A refusal or a question shown over a field must not leave the typing nowhere.
  auto* input = dynamic_cast<TControlWithInput*>(AControl);
  TControl* top = LastDialog();
  if (!input || !top || cgsMainScene->KeyControl() || !input->IsInside(top) || !input->Visible() || !input->Enabled())
    return;
  input->SetFocus();
}

TControl* TfMain::LastDialog() const {
  TV_MAIN_THREAD();
  const std::vector<TWinControl*>& children = cgsMainScene->WinControls();
  const std::size_t depth = FErrorVisible ? 3 : 1;
  return children.size() >= depth ? children[children.size() - depth] : nullptr;
}

bool TfMain::DialogOpened(const TCGFrame* AFrame) const {
  TV_MAIN_THREAD();
  return ActiveIndex(AFrame) >= 0;
}

bool TfMain::CurrentDialogIs(const TControl* AFrame) const { return AFrame && LastDialog() == AFrame; }

bool TfMain::IsAwaiting() const { return LastDialog() == FEmptyPanel; }

bool TfMain::IsGameNotLocked() const { return FGameFrame && LastDialog() == FGameFrame.Get(); }

namespace {

// AFrame in the middle of AScene; a frame aligned to the scene stays as its alignment has it.
void CenterOnScene(const TCGScene& AScene, TCGFrame& AFrame) {
  if (AFrame.Align() != alNone) return;
  AFrame.SetBounds((AScene.Width() - AFrame.Width()) / 2, (AScene.Height() - AFrame.Height()) / 2, AFrame.Width(),
                   AFrame.Height());
}

}  // namespace

void TfMain::DoCenterDialor(TCGFrame* AFrame) {
  AFrame->SetAnchors({});
  AFrame->SetVisible(false);
  CenterOnScene(*cgsMainScene, *AFrame);
}

void TfMain::CenterOpenDialogs() {
  // Without anchors a dialog keeps its centre in proportion to the scene, which leaves it a
  // pixel off the middle where the margins were odd.
  for (const TActiveDialog& dialog : FActiveDialogs) CenterOnScene(*cgsMainScene, *dialog.FFrame);
  if (FErrorVisible && fErrorMsg) CenterOnScene(*cgsMainScene, *fErrorMsg);
}

void TfMain::ResetCapture() { cgsMainScene->ResetCapture(); }

void TfMain::ShowDialog(TCGFrame* AFrame, bool HideParent, TProc AOnClose) {
  TV_MAIN_THREAD();
  PushDialog(AFrame, HideParent, std::move(AOnClose), CoveredKeyControl());
}

void TfMain::PushDialog(TCGFrame* AFrame, bool HideParent, TProc AOnClose, TControl* ACoveredKey) {
  if (ActiveIndex(AFrame) >= 0) {
    std::string names;
    const std::vector<TWinControl*>& children = cgsMainScene->WinControls();
    auto it = children.rbegin();
    for (; it != children.rend(); ++it) {
      names += (*it)->Name() + " ";
      if (*it == AFrame) break;
    }
    if (it == children.rend()) names += "{END}";
    throw EAssertionFailed("Нельзя переоткрыть уже открытый диалог\r" + names);
  }
  if (AFrame->GetScene() != cgsMainScene) throw EAssertionFailed("Диалог предназначен для другой сцены");
  ResetCapture();
  TControl* below = LastDialog();
  // The world stays drawn and alive under every dialog.
  if (below && below != FGameFrame.Get()) SetVisibleQuietly(*below, !HideParent);
  FActiveDialogs.push_back({AFrame, std::move(AOnClose), ACoveredKey});
  if (!FErrorVisible) {
    FBlockPanel->BringToFront();
    FBlockPanel->SetVisible(true);
  }
  DoCenterDialor(AFrame);
  AFrame->SetEnabled(false);
  AFrame->SetVisible(false);
  AFrame->BringToFront();
  AFrame->SetEnabled(true);
  AFrame->SetVisible(true);  // the screen's OnOpening
  ActuateError();
}

void TfMain::CloseDialog(TCGFrame* AFrame) {
  TV_MAIN_THREAD();
  auto* top = dynamic_cast<TCGFrame*>(LastDialog());
  if (!top) throw EAssertionFailed("Нет диалога для закрытия");
  if (AFrame && AFrame != top) throw EAssertionFailed("Не самый верхний диалог");
  if (top == FGameFrame.Get()) throw EAssertionFailed("Для закрытия игры используйте StopGame");
  ResetCapture();
  const TComponentRef<TCGFrame> closed(top);
  const bool enabled = top->Enabled();
  top->SetEnabled(true);
  top->SetVisible(false);  // the screen's OnClosing
  // A screen may go with its own close: its entry goes on every road, or a resize would read it.
  TProc onClose;
  TComponentRef<TControl> coveredKey;
  if (const int index = ActiveIndex(top); index >= 0) {
    TActiveDialog& entry = FActiveDialogs[static_cast<std::size_t>(index)];
    onClose = std::move(entry.FOnClose);
    coveredKey = std::move(entry.FCoveredKey);
    FActiveDialogs.erase(FActiveDialogs.begin() + index);
  }
  if (closed) {
    top->SetEnabled(enabled);
    top->SendToBack();
  }

  TControl* next = LastDialog();
  if (next == FBlockPanel) {
    if (FErrorVisible) throw EAssertionFailed("Что-то пошло не так, из-за показа ошибки все диалоги перемешались.");
    const std::vector<TWinControl*>& children = cgsMainScene->WinControls();
    const auto at = std::find(children.begin(), children.end(), static_cast<TWinControl*>(FBlockPanel));
    next = at != children.begin() ? *(at - 1) : nullptr;
  }
  if (next) {
    next->BringToFront();
    SetVisibleQuietly(*next, true);
  }
  ActuateError();
  // Under the error box the keyboard waits for the box to go.
  if (FErrorVisible)
    FErrorCoveredKey = coveredKey.Get();
  else
    GiveBackKey(coveredKey.Get());
  if (onClose) onClose();
}

void TfMain::ShowModalDialog(TCGFrame* AFrame, bool HideParent) {
  TV_MAIN_THREAD();
  // The program is ending and nobody answers: the dialog counts as dismissed at once.
  if (FCloseRequested) return;
  if (IsAwaiting()) throw EAssertionFailed("Попытка открыть модальный диалог во время ожидания результата!");
  TControl* coveredKey = CoveredKeyControl();
  ResetCapture();
  ++FCustomModalLevel;
  struct TLevel {
    std::int32_t& Level;
    ~TLevel() { --Level; }
  } level{FCustomModalLevel};
  auto closed = std::make_shared<bool>(false);
  PushDialog(AFrame, HideParent, [closed] { *closed = true; }, coveredKey);
  while (!*closed && !TMessageLoop::Terminated()) TMessageLoop::ProcessMessages(INFINITE);
}

void TfMain::Await(TEvent& AEvent) {
  TV_MAIN_THREAD();
  ResetCapture();
  ++FCustomModalLevel;
  FBlockPanel->BringToFront();
  FBlockPanel->SetVisible(true);
  FEmptyPanel->BringToFront();
  FEmptyPanel->SetVisible(true);
  ActuateError();
  const auto restore = [this] {
    --FCustomModalLevel;
    std::vector<TWinControl*> children = cgsMainScene->WinControls();
    const auto at = std::find(children.rbegin(), children.rend(), static_cast<TWinControl*>(FEmptyPanel));
    if (at == children.rend()) return;
    const std::size_t index = static_cast<std::size_t>(children.rend() - at) - 1;
    if (index <= 1) return;
    const bool wasLast = index == children.size() - 1;
    FEmptyPanel->SendToBack();
    // The dialog that was on top before the wait comes back above the block panel.
    if (wasLast) cgsMainScene->WinControls()[index - 1]->BringToFront();
  };
  try {
    // A signal from another thread is seen at the latest with the next 100 ms redraw.
    while (!TMessageLoop::Terminated() && AEvent.WaitFor(0) == TWaitResult::wrTimeout)
      TMessageLoop::ProcessMessages(100);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TfMain::InternalCloseAll() {
  while (!CurrentDialogIs(FGameFrame.Get()) && !CurrentDialogIs(FMainMenu.Get())) CloseDialog(nullptr);
}

void TfMain::CloseAll(TProc AAfterClose) {
  TV_MAIN_THREAD();
  if (FCustomModalLevel == 0) {
    InternalCloseAll();
    if (AAfterClose) AAfterClose();
    return;
  }
  // The nested loops cannot be unwound from here: one dialog closes per pass instead.
  auto afterClose = std::make_shared<TProc>(std::move(AAfterClose));
  ++FClosingAll;
  TThread::ForceQueue(this, [this, afterClose] { CMCloseAll(afterClose); });
}

void TfMain::CMCloseAll(std::shared_ptr<TProc> AAfterClose) {
  if (CurrentDialogIs(FGameFrame.Get()) || CurrentDialogIs(FMainMenu.Get())) {
    --FClosingAll;
    if (*AAfterClose) (*AAfterClose)();
    AskWaitingLink();
    return;
  }
  if (!IsAwaiting()) CloseDialog(nullptr);
  TThread::ForceQueue(this, [this, AAfterClose] { CMCloseAll(AAfterClose); });
}

// ---- the error box and the plain message ----

void TfMain::ShowErrorMessage(const std::string& AMessage) {
  if (!TThread::IsMainThread()) {
    // The toolkit belongs to the main thread; the box follows when it is free.
    TThread::Queue(nullptr, [AMessage] {
      if (fMain) fMain->ShowErrorMessage(AMessage);
    });
    return;
  }
  if (const auto logger = Logger()) logger->LogMessage("TfMain", "ShowErrorMessage", AMessage);
  std::fprintf(stderr, "%s\n", StringReplace(StringReplace(AMessage, "\r\n", "\n", true), "\r", "\n", true).c_str());
  ShowErrorBox(AMessage);
}

void TfMain::ShowErrorBox(const std::string& AMessage) {
  if (!fErrorMsg) return;
  if (FErrorVisible) {
    fErrorMsg->L_Text->SetCaption(JoinErrorText(fErrorMsg->L_Text->Caption(), AMessage));
    return;
  }
  fErrorMsg->SetBackground(GetInterfaceImage("Graphics", "InfoDialog-Fon").Get());
  StandardButtonPictures(*fErrorMsg->BTN_Next);
  fErrorMsg->BTN_Next->SetCaption(GetTextFromFile("[Window_ErrorMsg].BTN_Next.Text"));
  fErrorMsg->L_Text->SetCaption(AMessage);
  fErrorMsg->BTN_Next->OnClick = [this](TObject*) { ErrorClose(); };
  FErrorCoveredKey = cgsMainScene->KeyControl();
  FErrorVisible = true;
  DoCenterDialor(fErrorMsg);
  ResetCapture();
  ActuateError();
}

void TfMain::ActuateError() {
  if (!FErrorVisible) return;
  FBlockPanel->BringToFront();
  FBlockPanel->SetVisible(true);
  fErrorMsg->BringToFront();
  fErrorMsg->SetVisible(true);
}

void TfMain::ErrorClose() {
  fErrorMsg->SetVisible(false);
  fErrorMsg->L_Text->SetCaption("");
  TControl* below = LastDialog();
  if (below == FBlockPanel) throw EAssertionFailed("Ошибка закрытия окна");
  fErrorMsg->SendToBack();
  if (below) {
    below->BringToFront();
    below->SetEnabled(true);
    below->SetVisible(true);
  }
  FErrorVisible = false;
  TControl* coveredKey = FErrorCoveredKey.Get();
  FErrorCoveredKey = nullptr;
  GiveBackKey(coveredKey);
  for (TProc& action : std::exchange(FAfterErrorClosed, {})) TThread::ForceQueue(this, std::move(action));
}

void TfMain::AfterErrorClosed(TProc AAction) {
  if (FErrorVisible)
    FAfterErrorClosed.push_back(std::move(AAction));
  else
    TThread::ForceQueue(this, std::move(AAction));
}

void TfMain::ShowMessage(const std::string& AMessage) {
  if (!TThread::IsMainThread()) {
    // Shown by the main thread while the caller waits, as a message of the caller's own.
    TThread::Synchronize([AMessage] {
      if (fMain) fMain->ShowMessage(AMessage);
    });
    return;
  }
  if (FCloseRequested) return;  // nobody reads it any more
  Window_Msg->Initialize(Trim(AMessage), "");
  Window_Msg->ShowModal(false);
}

// ---- the main menu and the game ----

void TfMain::InitMainMenu(TCGFrame* AMainMenu) {
  TV_MAIN_THREAD();
  if (FMainMenu) return;
  FMainMenu = AMainMenu;
  ShowDialog(fBackground, true, nullptr);
  ShowDialog(AMainMenu, false, nullptr);
  // Fonts already ready would never close it again.
  if (FFontsLoadedCount > 0) TGlobal::ShowLoadingScreen()();
}

void TfMain::UIBeginGame(TCGFrame* AGameFrame) {
  TV_MAIN_THREAD();
  TV_ASSERT(FCustomModalLevel == 0, "Сначала закрыть все модальные окна, а потом начинать новую игру");
  FGameFrame = AGameFrame;
  AGameFrame->SetParent(cgsMainScene);
  AGameFrame->SetScene(cgsMainScene);
  AGameFrame->SetBounds(0, 0, cgsMainScene->ClientWidth(), cgsMainScene->ClientHeight());
  AGameFrame->SetAlign(alClient);
  InternalCloseAll();
  if (TCGFrame* menu = FMainMenu.Get()) menu->SetVisible(false);
  AGameFrame->BringToFront();
  AGameFrame->SetVisible(true);
  ActuateError();
}

void TfMain::StopGame(TProc AAfterClose) {
  TV_MAIN_THREAD();
  ResetCapture();
  if (TCGFrame* game = FGameFrame.Get()) game->SetVisible(false);
  CloseAll([this, AAfterClose = std::move(AAfterClose)] {
    FGameFrame = nullptr;
    TGameEngine::SetLobby(nullptr);
    FActiveDialogs.clear();
    if (TCGFrame* menu = FMainMenu.Get()) {
      ShowDialog(fBackground, true, nullptr);
      ShowDialog(menu, false, nullptr);
    }
    if (AAfterClose) AAfterClose();
    ClearCache();
    // A close asked for during the stop goes on after what the stop queued (a load's game).
    if (std::exchange(FCloseAfterStop, false)) TThread::ForceQueue(this, [this] { ProceedClose(); });
  });
}

#undef TV_MAIN_THREAD
