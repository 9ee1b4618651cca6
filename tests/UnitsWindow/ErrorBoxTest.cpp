// The error box: above every dialog and wait, not modal, its text growing while it shows and
// kept within 400 characters, closed by its button or Enter without touching the dialog below.
#include <gtest/gtest.h>

#include <thread>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "services/Global.h"
#include "tests/support/screens/MenuFixture.h"

namespace {

TEST(ErrorText, GrowsWithEachMessageAndDropsTheOldestLinesBeyond400Characters) {
  const std::string x100(100, 'x');
  const std::string y250(250, 'y');
  const std::string z450(450, 'z');
  // A fill constructor repeats a single char, so the two-byte letter has to be appended in a loop;
  // the result is 250 characters in 500 bytes.
  const std::string ru250 = [] {
    std::string text;
    for (int i = 0; i < 250; ++i) text += "ж";  // two bytes, one character
    return text;
  }();
  struct TCase {
    const char* Name;
    std::string Old;
    std::string Message;
    std::string Expected;
  };
  // Lengths including the separators: in the second case 100+1+100+1+250 is 452, over the limit,
  // and dropping the first line leaves 351. With three old lines the total is 553, one drop still
  // leaves 452, so two must go. The 450-character message exceeds the limit by itself, so the old
  // text goes and the message stays uncut. The last case is 254 characters but 504 bytes, so
  // counting bytes would wrongly drop the old line.
  const std::vector<TCase> cases = {
      {"short texts join", "First", "Second", "First\rSecond"},
      {"the oldest line goes", x100 + "\r" + x100, y250, x100 + "\r" + y250},
      {"as many old lines as needed", x100 + "\r" + x100 + "\r" + x100, y250, x100 + "\r" + y250},
      {"the newest stays whole even when too long", x100 + "\r" + x100, z450, z450},
      {"characters, not bytes, are counted", ru250, "abc", ru250 + "\rabc"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(JoinErrorText(c.Old, c.Message), c.Expected);
  }
}

using ErrorBoxTest = TMenuTest;

TEST_F(ErrorBoxTest, AnErrorDuringAModalDialogStaysAboveItAndEnterClosesOnlyTheBox) {
  Window_Msg->Initialize("Question", "");
  std::vector<std::string> seen;
  // Queued before ShowModal because that call blocks: the callback runs in a pass of the dialog's
  // own nested loop, the only place where the dialog is still open to be checked.
  AtNextPass([&] {
    TGlobal::ShowErrorMessage("Something failed");
    EXPECT_TRUE(fErrorMsg->Visible());
    EXPECT_EQ(fErrorMsg->L_Text->Caption(), "Something failed");
    // Top names the uppermost entries with the topmost last, so the blocking panel has moved from
    // under the dialog to between it and the box.
    EXPECT_EQ(Top(3), (std::vector<std::string>{"Window_Msg", "BlockPanel", "fErrorMsg"}));
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_Msg)) << "the box is not part of the stack";
    PostKey(VK_RETURN);
    // The posted key is handled only after this callback returns, so its effect has to be checked
    // one pass later.
    AtNextPass([&] {
      EXPECT_FALSE(fErrorMsg->Visible()) << "Enter closed the box";
      EXPECT_FALSE(fMain->ErrorVisible());
      EXPECT_EQ(fErrorMsg->L_Text->Caption(), "");
      EXPECT_TRUE(fMain->CurrentDialogIs(Window_Msg)) << "and the message is still open";
      EXPECT_EQ(Top(2), (std::vector<std::string>{"BlockPanel", "Window_Msg"}));
      // This second Enter goes to the dialog, now topmost again; without it ShowModal would not
      // return and the test would hang.
      PostKey(VK_RETURN);
    });
  });
  Window_Msg->ShowModal(false);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
}

TEST_F(ErrorBoxTest, TheBoxButtonClosesItAndASecondErrorExtendsItsText) {
  TGlobal::ShowErrorMessage("One");
  TGlobal::ShowErrorMessage("Two");
  EXPECT_EQ(fErrorMsg->L_Text->Caption(), "One\rTwo");
  // A screen opened while the box shows lies under it.
  TLoggedScreen* screen = Screen("Screen");
  fMain->ShowDialog(screen, false, nullptr);
  EXPECT_EQ(Top(3), (std::vector<std::string>{"Screen", "BlockPanel", "fErrorMsg"}));
  EXPECT_TRUE(fMain->CurrentDialogIs(screen));
  // The click is only queued here; the pass that follows delivers it.
  PostClick(*fErrorMsg->BTN_Next);
  Pump();
  EXPECT_FALSE(fMain->ErrorVisible());
  EXPECT_EQ(Top(2), (std::vector<std::string>{"BlockPanel", "Screen"}));
  fMain->CloseDialog(screen);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
}

// What waits for the box runs once the player has closed it, after the close, each thing once;
// with no box shown it runs at the next pass.
TEST_F(ErrorBoxTest, WhatWaitsForTheBoxRunsOnceItIsClosed) {
  std::vector<std::string> ran;
  TGlobal::ShowErrorMessage("The host has left");
  // The callback records whether the box is visible at the moment it runs, so the text in the list
  // proves the order, not just that it ran.
  fMain->AfterErrorClosed([&] { ran.push_back(fMain->ErrorVisible() ? "under the box" : "after the box"); });
  // Several passes give a callback that ignores the box the chance to run too early.
  Pump(3);
  EXPECT_TRUE(ran.empty()) << "the box still shows";
  PostClick(*fErrorMsg->BTN_Next);
  Pump(3);
  EXPECT_EQ(ran, std::vector<std::string>{"after the box"});
  fMain->AfterErrorClosed([&] { ran.push_back("no box"); });
  EXPECT_EQ(ran.size(), 1u) << "not inside the call";
  Pump();
  // Showing and closing a second box would run again any callback that had been kept after its
  // first run.
  TGlobal::ShowErrorMessage("Another");
  PostClick(*fErrorMsg->BTN_Next);
  Pump(3);
  EXPECT_EQ(ran, (std::vector<std::string>{"after the box", "no box"})) << "each ran once";
}

TEST_F(ErrorBoxTest, DuringAWaitTheBoxStaysOnTopAndTheWaitPutsItsPanelsBack) {
  TEvent done;
  AtNextPass([&] {
    TGlobal::ShowErrorMessage("While waiting");
    EXPECT_EQ(Top(3), (std::vector<std::string>{"EmptyPanel", "BlockPanel", "fErrorMsg"}));
    EXPECT_TRUE(fMain->IsAwaiting());
    // Set from inside the wait's own loop: Await blocks the test's thread, so an event set after
    // the call would never be reached.
    done.SetEvent();
  });
  fMain->Await(done);
  // The end of the wait takes away only its own panels; the box outlives it and has to be closed
  // separately.
  EXPECT_TRUE(fMain->ErrorVisible());
  EXPECT_FALSE(fMain->IsAwaiting());
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  fMain->ErrorClose();
  EXPECT_EQ(Top(2), (std::vector<std::string>{"BlockPanel", "Form_MainMenu"}));
}

TEST_F(ErrorBoxTest, AReasonTallerThanTheBoxStartsAtItsTopAndScrolls) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool Scrolls;
  };
  const std::vector<TCase> cases = {
      {"a short reason stays in the middle", "The map could not be read.", false},
      {"a long one starts at the top", "The reason comes first. " + std::string(2000, 'x'), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The long reason has 2024 characters, far over the 400 limit, yet must appear whole because a
    // newest message is not cut.
    TGlobal::ShowErrorMessage(c.Text);
    // The text is measured when drawn; the next frame fits the bar to it.
    fMain->cgsMainScene->Paint();
    fMain->cgsMainScene->Paint();
    const TCGLabel& text = *fErrorMsg->L_Text;
    EXPECT_EQ(text.Caption(), c.Text) << "the whole reason";
    EXPECT_EQ(text.ScrollBars().Vertical.Enabled, c.Scrolls);
    EXPECT_EQ(text.ActualHeight() > text.Height(), c.Scrolls);
    EXPECT_EQ(text.VerticalOffset(), 0) << "its beginning shows";
    // Closing empties the text, so the next case starts from its own message instead of being
    // joined to this one.
    fMain->ErrorClose();
  }
}

TEST_F(ErrorBoxTest, AnErrorOfAnotherThreadIsShownByTheMainThread) {
  std::thread worker([] { TGlobal::ShowErrorMessage("From a worker"); });
  // Joining first makes the next check certain: the worker's call has returned, while the main
  // thread has run no pass since. It also shows that the call does not wait for the main thread,
  // or this join would deadlock.
  worker.join();
  EXPECT_FALSE(fMain->ErrorVisible()) << "the toolkit is touched on the main thread only";
  Pump();
  EXPECT_TRUE(fMain->ErrorVisible());
  EXPECT_EQ(fErrorMsg->L_Text->Caption(), "From a worker");
  // Shown errors are logged as well.
  EXPECT_NE(FRoot.ReadFile("Documents/Tessvar/OpenGL.log").find("TfMain.ShowErrorMessage: From a worker"),
            std::string::npos);
}

}  // namespace
