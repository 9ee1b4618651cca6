// The dialog stack of the main window: which screen is on top and takes input, what is hidden
// or covered under it, the refusals, and the modal loops that wait for a screen to close.
#include <gtest/gtest.h>

#include <thread>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "core/Threads.h"
#include "platform/MessageLoop.h"
#include "services/Global.h"
#include "tests/support/screens/MenuFixture.h"

namespace {

using DialogStackTest = TMenuTest;

TEST_F(DialogStackTest, StartUpLeavesTheMainMenuOverTheBackground) {
  EXPECT_EQ(Top(3), (std::vector<std::string>{"fBackground", "BlockPanel", "Form_MainMenu"}));
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  EXPECT_TRUE(fBackground->Visible());
  EXPECT_FALSE(Window_LoadingScreen->Visible());
  EXPECT_TRUE(fMain->DialogOpened(fBackground));
  EXPECT_FALSE(fMain->DialogOpened(Window_LoadingScreen));
}

TEST_F(DialogStackTest, APushedScreenIsCurrentAndTheOneBelowHiddenOrCoveredWithoutHearingOfIt) {
  for (const bool hideParent : {false, true}) {
    SCOPED_TRACE(hideParent);
    Log.clear();
    TLoggedScreen* first = Screen("First");
    TLoggedScreen* second = Screen("Second");
    fMain->ShowDialog(first, false, nullptr);
    fMain->ShowDialog(second, hideParent, nullptr);
    EXPECT_EQ(Top(3), (std::vector<std::string>{"First", "BlockPanel", "Second"}));
    EXPECT_TRUE(fMain->CurrentDialogIs(second));
    EXPECT_EQ(first->Visible(), !hideParent);
    // Centred on the scene.
    EXPECT_EQ(second->Left(), (fMain->cgsMainScene->Width() - 300) / 2);
    EXPECT_EQ(second->Top(), (fMain->cgsMainScene->Height() - 200) / 2);

    fMain->CloseDialog(second);
    EXPECT_TRUE(first->Visible());
    EXPECT_TRUE(fMain->CurrentDialogIs(first));
    EXPECT_EQ(Top(3), (std::vector<std::string>{"Form_MainMenu", "BlockPanel", "First"}));
    fMain->CloseDialog(nullptr);
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
    // One opening per push and one closing per pop; covering and uncovering are silent.
    EXPECT_EQ(Log, (std::vector<std::string>{"open First", "open Second", "close Second", "close First"}));
    delete first;
    delete second;
  }
}

// A window mode chosen in the options changes the scene's size under the open dialogs: they, and
// the error box over them, stand centred on it again, where they would open now.
TEST_F(DialogStackTest, OpenDialogsAndTheErrorBoxStayCentredWhenTheSceneChangesItsSize) {
  TCGScene& scene = *fMain->cgsMainScene;
  TLoggedScreen* first = Screen("First");
  first->SetBounds(0, 0, 500, 400);
  TLoggedScreen* second = Screen("Second");
  fMain->ShowDialog(first, false, nullptr);
  fMain->ShowDialog(second, false, nullptr);
  TGlobal::ShowErrorMessage("over the dialogs");
  ASSERT_TRUE(fMain->ErrorVisible());
  // The last size leaves odd margins, which the anchors alone once left a pixel off the middle.
  for (const TSize size : {TSize{1600, 900}, TSize{1366, 768}, TSize{1365, 767}}) {
    SCOPED_TRACE(size.cx);
    scene.SetBounds(scene.Left(), scene.Top(), size.cx, size.cy);
    ASSERT_EQ(scene.Width(), size.cx);
    for (const TCGFrame* frame : std::initializer_list<const TCGFrame*>{first, second, fErrorMsg}) {
      EXPECT_EQ(frame->Left(), (scene.Width() - frame->Width()) / 2) << frame->Name();
      EXPECT_EQ(frame->Top(), (scene.Height() - frame->Height()) / 2) << frame->Name();
    }
    EXPECT_EQ(fBackground->BoundsRect(), scene.GetClientRect()) << "aligned to the scene, it fills it";
  }
  PostClick(*fErrorMsg->BTN_Next);
  Pump();
  fMain->CloseDialog(second);
  fMain->CloseDialog(first);
  delete second;
  delete first;
}

// What lies under the top dialog takes no click anywhere on the scene, at full size and with the
// interface scaled down for a narrow display (which once left the blocking panel four fifths of
// the scene, the right and bottom of the screens under a dialog taking clicks).
TEST_F(DialogStackTest, NothingUnderTheTopDialogTakesAClickAnywhereOnTheScene) {
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled);
    TCGScene& scene = *fMain->cgsMainScene;
    if (scaled) {
      scene.SetBounds(scene.Left(), scene.Top(), 1024, 768);
      fMain->ScaleScene(8, 10);
    }
    TLoggedScreen* below = Screen("Below");
    below->SetBounds(0, 0, scene.ClientWidth(), scene.ClientHeight());
    int clicks = 0;
    std::vector<TCGButton*> corners;
    for (const TPoint at : {TPoint{0, 0}, TPoint{scene.ClientWidth() - 40, scene.ClientHeight() - 20}}) {
      auto* button = new TCGButton(below);
      button->SetBounds(at.X, at.Y, 40, 20);
      button->SetParent(below);
      button->OnClick = [&](TObject*) { ++clicks; };
      corners.push_back(button);
    }
    fMain->ShowDialog(below, false, nullptr);
    TLoggedScreen* top = Screen("Top");
    fMain->ShowDialog(top, false, nullptr);
    EXPECT_EQ(fMain->BlockPanel()->BoundsRect(), scene.GetClientRect());
    for (TCGButton* button : corners) {
      PostClick(*button);
      Pump();
    }
    EXPECT_EQ(clicks, 0);
    fMain->CloseDialog(top);
    for (TCGButton* button : corners) {
      PostClick(*button);
      Pump();
    }
    EXPECT_EQ(clicks, 2) << "the corners take clicks once uncovered";
    fMain->CloseDialog(below);
    delete top;
    delete below;
  }
}

TEST_F(DialogStackTest, TheProcedureOfAClosedDialogRunsLastWithTheStackSettled) {
  TLoggedScreen* screen = Screen("Screen");
  bool ran = false;
  fMain->ShowDialog(screen, true, [&] {
    ran = true;
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
    EXPECT_FALSE(fMain->DialogOpened(screen));
  });
  fMain->CloseDialog(screen);
  EXPECT_TRUE(ran);
}

// A logged screen that frees itself as it closes. Not local to its test: the layouts read its
// inherited through a template, which a compiler takes for a local alias never used.
class TSelfFreeing : public TLoggedScreen {
public:
  using inherited = TLoggedScreen;
  using TLoggedScreen::TLoggedScreen;
  void DesignLayout() {}

protected:
  void OnClosing() override {
    TLoggedScreen::OnClosing();
    delete this;
  }
};

// A screen may go with its own close (its owner frees it as it closes): the stack keeps no entry
// of it, so a later change of the scene's size reads no freed frame, and its close procedure runs.
TEST_F(DialogStackTest, AScreenFreedByItsOwnCloseLeavesNoEntryAndItsProcedureRuns) {
  auto* screen = CreateFrame<TSelfFreeing>(nullptr);
  screen->SetName("SelfFreeing");
  screen->Log = &Log;
  const TComponentRef<TCGFrame> ref(screen);
  bool ran = false;
  fMain->ShowDialog(screen, false, [&] { ran = true; });
  fMain->CloseDialog(screen);
  ASSERT_FALSE(ref) << "freed by its close";
  EXPECT_TRUE(ran);
  EXPECT_FALSE(fMain->DialogOpened(screen));
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  EXPECT_TRUE(Form_MainMenu->Visible());
  TCGScene& scene = *fMain->cgsMainScene;
  scene.SetBounds(scene.Left(), scene.Top(), scene.Width() - 2, scene.Height() - 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"open SelfFreeing", "close SelfFreeing"}));
}

TEST_F(DialogStackTest, RefusalsLeaveTheStackAsItWas) {
  TLoggedScreen* open = Screen("Open");
  TLoggedScreen* other = Screen("Other");
  fMain->ShowDialog(open, false, nullptr);
  fMain->ShowDialog(other, false, nullptr);
  TCGScene elsewhere(nullptr);
  TLoggedScreen* foreign = Screen("Foreign");
  foreign->SetParent(nullptr);
  foreign->SetScene(&elsewhere);
  struct TCase {
    const char* Name;
    std::function<void()> Action;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {"reopening", [&] { fMain->ShowDialog(open, false, nullptr); },
       "Нельзя переоткрыть уже открытый диалог\rOther BlockPanel Open "},
      {"another scene", [&] { fMain->ShowDialog(foreign, false, nullptr); }, "Диалог предназначен для другой сцены"},
      {"not the top", [&] { fMain->CloseDialog(open); }, "Не самый верхний диалог"},
  };
  const std::vector<std::string> before = Top(6);
  Log.clear();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_RAISES_MSG(c.Action(), Exception, c.Message);
    EXPECT_EQ(Top(6), before);
    EXPECT_TRUE(fMain->CurrentDialogIs(other));
  }
  EXPECT_TRUE(Log.empty());
  fMain->CloseDialog(other);
  fMain->CloseDialog(open);
  foreign->SetScene(nullptr);
  delete foreign;
}

TEST_F(DialogStackTest, NothingToCloseAndTheGameAreRefusedByCloseDialog) {
  TLoggedScreen* game = Screen("Game");
  fMain->UIBeginGame(game);
  EXPECT_TRUE(fMain->IsGameNotLocked());
  EXPECT_FALSE(Form_MainMenu->Visible());
  EXPECT_TRUE(fBackground->Visible()) << "covered, not closed";
  EXPECT_RAISES_MSG(fMain->CloseDialog(nullptr), Exception, "Для закрытия игры используйте StopGame");
  // While a wait covers everything there is no dialog to close.
  TEvent never;
  AtNextPass([&] {
    EXPECT_RAISES_MSG(fMain->CloseDialog(nullptr), Exception, "Нет диалога для закрытия");
    EXPECT_RAISES_MSG(fMain->ShowModalDialog(Window_Msg, false), Exception,
                      "Попытка открыть модальный диалог во время ожидания результата!");
    never.SetEvent();
  });
  fMain->Await(never);
  EXPECT_TRUE(fMain->IsGameNotLocked());
}

TEST_F(DialogStackTest, OnlyTheMainThreadMayChangeTheStack) {
  std::string message;
  std::thread worker([&] {
    try {
      fMain->ShowDialog(Window_Msg, false, nullptr);
    } catch (const EAssertionFailed& e) {
      message = e.Message();
    }
  });
  worker.join();
  EXPECT_TRUE(message.starts_with("Вызывать только в основном потоке")) << message;
  EXPECT_TRUE(message.find("wMainDialogs") != std::string::npos) << "names the source: " << message;
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
}

TEST_F(DialogStackTest, AModalDialogReturnsOnceClosedByItsKeyAndTheLevelGoesBack) {
  Window_Msg->Initialize("Hello", "");
  AtNextPass([&] {
    EXPECT_EQ(fMain->CustomModalLevel(), 1);
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_Msg));
    PostKey(VK_ESCAPE);
  });
  Window_Msg->ShowModal(false);
  EXPECT_EQ(fMain->CustomModalLevel(), 0);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  EXPECT_TRUE(Form_MainMenu->Visible()) << "shown under the message";
}

TEST_F(DialogStackTest, CloseAllFromInsideModalDialogsClosesOnePerPassThenRunsItsProcedure) {
  TLoggedScreen* outer = Screen("Outer");
  TLoggedScreen* inner = Screen("Inner");
  std::vector<std::string> closedAt;
  bool after = false;
  AtNextPass([&] {
    AtNextPass([&] {
      // Both loops are running: CloseAll cannot unwind them and returns at once.
      fMain->CloseAll([&] {
        after = true;
        EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
      });
      EXPECT_FALSE(after);
      EXPECT_TRUE(fMain->CurrentDialogIs(inner));
    });
    fMain->ShowModalDialog(inner, true);
    closedAt.push_back("inner");
  });
  fMain->ShowModalDialog(outer, true);
  closedAt.push_back("outer");
  // The procedure runs once the last dialog above the menu has closed.
  Pump(3);
  EXPECT_TRUE(after);
  EXPECT_EQ(closedAt, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(Log, (std::vector<std::string>{"open Outer", "open Inner", "close Inner", "close Outer"}));
}

TEST_F(DialogStackTest, AWaitBlocksInputUntilItsEventAndPutsTheTopDialogBack) {
  TLoggedScreen* screen = Screen("Screen");
  auto* button = new TCGButton(screen);
  button->SetBounds(10, 10, 100, 40);
  button->SetParent(screen);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  fMain->ShowDialog(screen, false, nullptr);
  TEvent done;
  std::thread worker;
  bool queuedRan = false;
  AtNextPass([&] { PostClick(*button); });
  AtNextPass([&] {
    EXPECT_TRUE(fMain->IsAwaiting());
    EXPECT_EQ(Top(4), (std::vector<std::string>{"Form_MainMenu", "Screen", "BlockPanel", "EmptyPanel"}));
    EXPECT_FALSE(fMain->CurrentDialogIs(screen));
    // Work another thread queues runs on the main thread during the wait, and ends it.
    worker = std::thread([&] {
      TThread::Queue(nullptr, [&] {
        queuedRan = true;
        done.SetEvent();
      });
    });
  });
  fMain->Await(done);
  worker.join();
  EXPECT_TRUE(queuedRan);
  EXPECT_EQ(clicks, 0) << "no control takes input during a wait";
  PostClick(*button);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(fMain->IsAwaiting());
  EXPECT_EQ(Top(3), (std::vector<std::string>{"Form_MainMenu", "BlockPanel", "Screen"}));
  EXPECT_TRUE(fMain->CurrentDialogIs(screen));
  EXPECT_EQ(fMain->CustomModalLevel(), 0);
  fMain->CloseDialog(screen);
}

TEST_F(DialogStackTest, WaitsAndModalLoopsEndWhenTheProgramEnds) {
  TEvent never;
  AtNextPass([] { TMessageLoop::Terminate(); });
  fMain->Await(never);
  EXPECT_FALSE(fMain->IsAwaiting());
  TLoggedScreen* screen = Screen("Screen");
  fMain->ShowModalDialog(screen, false);  // returns at once: the program is ending
  EXPECT_EQ(fMain->CustomModalLevel(), 0);
}

TEST_F(DialogStackTest, LeavingAGameWithDialogsOpenEndsWithTheMenuAndNoLobby) {
  TLoggedScreen* game = Screen("Game");
  fMain->UIBeginGame(game);
  for (const char* name : {"One", "Two", "Three"}) fMain->ShowDialog(Screen(name), true, nullptr);
  bool after = false;
  fMain->StopGame([&] { after = true; });
  EXPECT_TRUE(after);
  EXPECT_EQ(fMain->GameFrame(), nullptr);
  EXPECT_FALSE(game->Visible());
  EXPECT_EQ(Top(3), (std::vector<std::string>{"fBackground", "BlockPanel", "Form_MainMenu"}));
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  EXPECT_TRUE(fBackground->Visible());
}

}  // namespace
