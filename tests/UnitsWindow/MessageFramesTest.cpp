// The message and confirmation windows answered by keys and buttons, a question that comes while
// another stands, and the background's fades on the test's clock.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/Drawables.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "platform/Timers.h"
#include "services/Global.h"
#include "tests/support/screens/MenuFixture.h"

namespace {

using MessageFramesTest = TMenuTest;

// ShowModal returns only once the question is answered, so each answer is queued with AtNextPass
// beforehand and runs while the question stands.
TEST_F(MessageFramesTest, TheConfirmationIsAnsweredByKeysAndButtons) {
  struct TCase {
    const char* Name;
    std::function<void()> Answer;
    bool Confirmed;
  };
  const std::vector<TCase> cases = {
      {"Enter", [&] { PostKey(VK_RETURN); }, true},
      {"Esc", [&] { PostKey(VK_ESCAPE); }, false},
      {"the confirm button", [&] { PostClick(*Window_Dlg->BTN_Next); }, true},
      {"the back button", [&] { PostClick(*Window_Dlg->BTN_Back); }, false},
      {"another key", [&] {
         // A key without a meaning here must not confirm. Esc follows one pass later to end the
         // wait, and the result is then the refusal by Esc.
         PostKey('A');
         AtNextPass([&] { PostKey(VK_ESCAPE); });
       }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    AtNextPass([&] {
      EXPECT_TRUE(fMain->CurrentDialogIs(Window_Dlg));
      EXPECT_TRUE(Form_MainMenu->Visible()) << "asked over the screen below";
      c.Answer();
    });
    // The blanks around the question are there to be trimmed, as the caption checked next shows.
    EXPECT_EQ(Window_Dlg->ShowModal("  Leave the game?  ", "Leave"), c.Confirmed);
    EXPECT_EQ(Window_Dlg->L_Text->Caption(), "Leave the game?");
    EXPECT_EQ(Window_Dlg->BTN_Next->Caption(), "Leave");
    EXPECT_EQ(Window_Dlg->BTN_Back->Caption(), GetTextFromFile("[Buttons].BTN_Back.Text"));
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  }
}

TEST_F(MessageFramesTest, EmptyCaptionsTakeTheLanguagesNext) {
  AtNextPass([&] { PostKey(VK_RETURN); });
  EXPECT_TRUE(Window_Dlg->ShowModal("Sure?", ""));
  EXPECT_EQ(Window_Dlg->BTN_Next->Caption(), GetTextFromFile("[Buttons].BTN_Next.Text"));

  for (const std::string& button : {std::string(), std::string("Understood")}) {
    SCOPED_TRACE(button);
    // Initialize sets the texts without showing the window, so nothing has to be answered here.
    Window_Msg->Initialize("Note", button);
    EXPECT_EQ(Window_Msg->BTN_Next->Caption(), button.empty() ? GetTextFromFile("[Buttons].BTN_Next.Text") : button);
  }
}

TEST_F(MessageFramesTest, TheMessageIsDismissedByEnterOrEscAndShownTrimmed) {
  for (const std::uint16_t key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key);
    // Filled while the message is up, because ShowMessage returns only after the key has dismissed
    // it.
    std::string shown;
    AtNextPass([&] {
      shown = Window_Msg->L_Text->Caption();
      EXPECT_TRUE(fMain->CurrentDialogIs(Window_Msg));
      PostKey(key);
    });
    TGlobal::ShowMessage("\r\n  Saved.  ");
    EXPECT_EQ(shown, "Saved.");
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  }
}

TEST_F(MessageFramesTest, KeysReachOnlyTheCurrentDialog) {
  // Esc while a confirmation stands over a message answers the confirmation alone.
  Window_Msg->Initialize("Below", "");
  // The outer step runs while the message waits and opens the confirmation; the inner one runs
  // while the confirmation waits. Esc ends the inner wait alone, and Enter is then needed to end
  // the message's own.
  AtNextPass([&] {
    AtNextPass([&] { PostKey(VK_ESCAPE); });
    EXPECT_FALSE(Window_Dlg->ShowModal("Above?", ""));
    EXPECT_TRUE(fMain->CurrentDialogIs(Window_Msg)) << "Esc did not reach the message";
    PostKey(VK_RETURN);
  });
  Window_Msg->ShowModal(false);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
}

// A question that comes while another stands (a lost link's, a handed-over link's) withdraws it,
// with a message shown over it: the standing one's caller reads a refusal whatever the new one
// is answered, so its action is never taken on the new one's answer.
TEST_F(MessageFramesTest, AQuestionAskedWhileAnotherStandsWithdrawsItAndItsCallerReadsNo) {
  // Both answers are tried, since a confirmed second question is the case where the first caller
  // could wrongly read a yes.
  for (const bool confirm : {true, false}) {
    for (const bool messageOver : {false, true}) {
      SCOPED_TRACE(std::string(confirm ? "confirmed" : "refused") + (messageOver ? ", a message over it" : ""));
      // Starts as the opposite of the expected answer, so the later check passes only if the
      // second ShowModal has returned and set it.
      bool second = !confirm;
      std::string asked;
      AtNextPass([&] {
        if (messageOver) {
          Window_Msg->Initialize("Over the question", "");
          // ShowDialog returns at once, unlike ShowModal, so the second question can be asked with
          // the message still on top.
          fMain->ShowDialog(Window_Msg, false, nullptr);
        }
        AtNextPass([&] {
          // Stays empty if another window is on top when the answer is posted, which makes the
          // later comparison fail.
          asked = fMain->CurrentDialogIs(Window_Dlg) ? Window_Dlg->L_Text->Caption() : "";
          PostKey(confirm ? VK_RETURN : VK_ESCAPE);
        });
        // The same window is asked again from within its own wait, so this call has to return
        // before the standing one can.
        second = Window_Dlg->ShowModal("Connect again?", "Connect");
        EXPECT_FALSE(fMain->DialogOpened(Window_Msg)) << "went with the question under it";
      });
      EXPECT_FALSE(Window_Dlg->ShowModal("Leave the game?", "")) << "the standing question went unanswered";
      EXPECT_EQ(asked, "Connect again?");
      EXPECT_EQ(second, confirm);
      EXPECT_FALSE(fMain->ErrorVisible());
      EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
      // Both nested waits have been left, and none is still counted.
      EXPECT_EQ(fMain->CustomModalLevel(), 0);
    }
  }
}

// The background: after start-up its first picture is chosen and fully transparent, and its
// fade-in is due.
class BackgroundTest : public TMenuTest {
protected:
  // Random changes are off by default, so a test sees one picture unless its fixture passes other
  // settings.
  explicit BackgroundTest(const std::string& ASettings = "[Main]\r\nBackgroundMainMenuRandom=False\r\n")
      : TMenuTest(ASettings) {}
  // One tick of the background's timer.
  void Tick() { Advance(100); }
  // The value grows with opacity: 0 is fully transparent and 1 fully shown.
  float Transparency() const { return fBackground->Picture()->Transparency(); }
};

TEST_F(BackgroundTest, WithoutChangesThePictureFadesInOnceAndStays) {
  ASSERT_NE(fBackground->Picture(), nullptr);
  EXPECT_TRUE(fBackground->Picture()->CustomTransparency());
  TBilboardObject* first = fBackground->Picture();
  EXPECT_EQ(fBackground->AnimationFrameCounter(), 29);
  EXPECT_FLOAT_EQ(Transparency(), 0.0f);
  EXPECT_TRUE(fBackground->tAnimation().Enabled());
  // Each tick adds 1/29, so the fade-in takes 29 ticks of 100 ms, or 2.9 s, and the last one lands
  // exactly on 1.
  for (int tick = 1; tick <= 29; ++tick) {
    Tick();
    EXPECT_FLOAT_EQ(Transparency(), static_cast<float>(tick) / 29.0f) << tick;
  }
  EXPECT_EQ(fBackground->AnimationFrameCounter(), 0);
  EXPECT_FALSE(fBackground->tAnimation().Enabled());
  // Another 40 s on the test's clock, in which the stopped timer must change neither the picture
  // nor its opacity.
  for (int tick = 0; tick < 400; ++tick) Tick();
  EXPECT_EQ(fBackground->Picture(), first);
  EXPECT_FLOAT_EQ(Transparency(), 1.0f);
}

TEST_F(BackgroundTest, CoveringTheBackgroundStopsItsTimerUntilItOpensAgain) {
  TLoggedScreen* screen = Screen("Screen");
  fMain->ShowDialog(screen, true, nullptr);  // hides the menu, not the background
  EXPECT_TRUE(fBackground->tAnimation().Enabled());
  Window_LoadingScreen->Show();
  EXPECT_FALSE(fBackground->Visible());
  EXPECT_FALSE(fBackground->tAnimation().Enabled());
  // A tick while the background is covered must not use up a frame: the counter stays at 29, and
  // the fade-in is still whole when the background opens again.
  Tick();
  EXPECT_EQ(fBackground->AnimationFrameCounter(), 29);
  Window_LoadingScreen->Close();
  EXPECT_TRUE(fBackground->Visible());
  EXPECT_TRUE(fBackground->tAnimation().Enabled());
  fMain->CloseDialog(screen);
}

class RandomBackgroundTest : public BackgroundTest {
protected:
  // The timer setting is in milliseconds, so the wait of twice its value is 20 s, or 200 ticks.
  RandomBackgroundTest()
      : BackgroundTest("[Main]\r\nBackgroundMainMenuRandom=True\r\nBackgroundMainMenuRandomTimer=10000\r\n") {}
};

TEST_F(RandomBackgroundTest, ANewPictureStartsFadingOutTwiceTheTimerAfterTheFadeInEnded) {
  for (int tick = 0; tick < 29; ++tick) Tick();
  ASSERT_EQ(fBackground->AnimationFrameCounter(), 0);
  EXPECT_TRUE(fBackground->tAnimation().Enabled()) << "waiting for the next change";
  TBilboardObject* first = fBackground->Picture();
  // Due once more than 20 s have passed since the fade-in ended: the 201st tick of waiting.
  for (int tick = 0; tick < 200; ++tick) Tick();
  EXPECT_EQ(fBackground->AnimationFrameCounter(), 0);
  // 200 ticks make exactly 20 s, which is not yet more than the wait; this one passes it and only
  // starts the sequence. Its 60 frames are 30 of fading out, one for the change and 29 of fading
  // in.
  Tick();
  EXPECT_EQ(fBackground->AnimationFrameCounter(), 60);
  for (int tick = 1; tick <= 30; ++tick) {
    Tick();
    // The first tick of fading out still shows the picture fully, 29/29, and the 30th reaches 0,
    // which is why fading out takes one tick more than fading in.
    EXPECT_FLOAT_EQ(Transparency(), static_cast<float>(29 - (tick - 1)) / 29.0f) << tick;
  }
  EXPECT_EQ(fBackground->Picture(), first) << "fading out";
  EXPECT_FLOAT_EQ(Transparency(), 0.0f);
  // The picture is exchanged on a tick of its own while nothing is visible, so the new one also
  // starts at 0.
  Tick();
  EXPECT_NE(fBackground->Picture(), first) << "the change";
  EXPECT_FLOAT_EQ(Transparency(), 0.0f);
  for (int tick = 0; tick < 29; ++tick) Tick();
  EXPECT_FLOAT_EQ(Transparency(), 1.0f);
  EXPECT_EQ(fBackground->AnimationFrameCounter(), 0);
}

}  // namespace
