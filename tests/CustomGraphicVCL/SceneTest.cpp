// The scene: frames, deferred releases, context lifetime, mouse and key routing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomGraphicVCL/SceneComponents.h"
#include "platform/MessageLoop.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

using TLines = std::vector<std::string>;

namespace {

// A leaf that swaps its background while it is drawn.
class TSwappingControl : public TCGControl {
public:
  using TCGControl::TCGControl;
  // Drawable to install as the background during the coming frame. DoRender consumes it, so one
  // assignment gives one swap.
  TGeneric2DObject* Next = nullptr;

protected:
  // The swap runs inside the frame, so the replaced drawable has to be released while the frame is
  // still using the context. Clearing Next keeps later frames from calling SetBackground again
  // with the same pointer.
  void DoRender(TCGContextBase*, const TRect&) override {
    if (Next) SetBackground(Next);
    Next = nullptr;
  }
};

// Derives straight from TControl rather than TCGControl, so it stands for a child that the
// toolkit's containers have to refuse.
class TForeignControl : public TControl {
public:
  using TControl::TControl;
};

// A container whose scene check lets every parent through.
class TAnySceneBox : public TCGPanel {
public:
  using TCGPanel::TCGPanel;

protected:
  // Emptying this check lets SetParent with a foreign box get as far as the next check, whose
  // message has a different wording. Without the override that second refusal could not be reached
  // from a test.
  void SceneChanged(TWinControl*) override {}
};

}  // namespace

class SceneTest : public TSceneTest {};

// The expected log fixes the whole order of a frame: activate, viewport, clear, OnPaint, scene
// background, leaves, containers with their children, border, deferred releases, deactivate. The
// scene background is inset by the border of 2 on both sides, giving 2,2 and 640-4 by 480-4, while
// the leaf keeps its own bounds at 0,0.
TEST_F(SceneTest, AFrameDrawsLeavesUnderContainersThenBorderThenReleasesAndSwaps) {
  FScene->SetClearMask(16384);
  FScene->SetColor(clRed);
  FScene->OnPaint = [](TObject*) { TestLog().Add("paint"); };
  auto* border = new TCGBorderTemplate(FRoot.get());
  border->SetScene(FScene);
  border->SetBorderSize(2);
  border->SetTopLeftCornerImage(new TRecordingFigure("corner"));
  FScene->SetBorder(border);
  FScene->SetBackground(new TRecordingFigure("sceneBg"));
  auto* panel = Add<TCGPanel>(FScene, Bounds(100, 100, 200, 100));
  panel->SetBackground(new TRecordingFigure("panelBg"));
  // Positions in the log are in scene coordinates: the panel's 100,100 plus 10,10 gives the
  // 110,110 expected for "inner".
  Add<TLoggingControl>(panel, Bounds(10, 10, 20, 20), "inner");
  Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "leaf");  // made later, still drawn first
  Add<TLoggingControl>(FScene, Bounds(60, 0, 50, 50), "hidden")->Hide();
  // Drops what the setup logged, so the comparison below holds the entries of this frame alone.
  TestLog().Clear();
  FScene->Invalidate();
  Pump();
  EXPECT_EQ(TestLog().Entries(),
            (TLines{"activate", "viewport 0,0 640x480", "clear 16384 0000FF", "paint", "init sceneBg",
                    "draw sceneBg 2,2 636x476", "render leaf 0,0 50x50", "init panelBg", "draw panelBg 100,100 200x100",
                    "render inner 110,110 20x20", "init corner", "draw corner 0,0 2x2", "deactivate"}));
  // The swap leaves no entry in the log, so it is counted on the window instead.
  EXPECT_EQ(Window().Swaps, 1);
  TestLog().Clear();
  Pump();
  EXPECT_TRUE(TestLog().Entries().empty());  // one frame per invalidation
}

// Two rules of the release queue: a drawable replaced in mid-frame is freed before that frame
// deactivates the context, and a release queued by a running release is kept for the next frame.
// The second rule keeps a release that queues another from prolonging the frame that runs it.
TEST_F(SceneTest, ADrawableReplacedDuringAFrameIsReleasedAtItsEndAndOneQueuedByAReleaseWaits) {
  auto* control = Add<TSwappingControl>(FScene, Bounds(0, 0, 10, 10));
  control->SetBackground(new TRecordingFigure("old"));
  FScene->Invalidate();
  Pump();  // "old" is drawn, so initialised
  TestLog().Clear();
  control->Next = new TRecordingFigure("new");
  // Queued before the frame and run at its end. The inner AddToFreeContext call then happens while
  // the queue is being worked through, which is the case under test.
  FScene->AddToFreeContext([this](TCGContextBase*) {
    TestLog().Add("first release");
    FScene->AddToFreeContext([](TCGContextBase*) { TestLog().Add("second release"); });
  });
  FScene->Invalidate();
  Pump();
  // One "free" entry means that "old" was released and "new", now the background, was not.
  EXPECT_EQ(TestLog().Starting("free").size(), 1u);
  const TLines& log = TestLog().Entries();
  const auto freeOld = std::find(log.begin(), log.end(), "free old");
  const auto deactivate = std::find(log.begin(), log.end(), "deactivate");
  // If "free old" were missing, freeOld would be end() and could not come before the found
  // "deactivate", so this check also fails when there is no release.
  EXPECT_LT(freeOld, deactivate);
  EXPECT_EQ(TestLog().Starting("first release").size(), 1u);
  EXPECT_TRUE(TestLog().Starting("second release").empty());
  TestLog().Clear();
  // The queue is emptied at the end of a frame, so another invalidation is needed before the
  // waiting release can run.
  FScene->Invalidate();
  Pump();
  EXPECT_EQ(TestLog().Starting("second release").size(), 1u);
}

// There is no Pump between the two SetBackground calls, so "a" has nothing in the context to give
// back. It can be destroyed at once instead of waiting in the queue for a frame.
TEST_F(SceneTest, ReplacingADrawableThatWasNeverDrawnQueuesNoRelease) {
  const int before = LiveDrawables();
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 10, 10));
  panel->SetBackground(new TRecordingFigure("a"));
  panel->SetBackground(new TRecordingFigure("b"));
  EXPECT_EQ(FScene->PendingFreeContextCount(), 0u);
  // The count is relative to the drawables alive before the test's own; the one left over is "b".
  EXPECT_EQ(LiveDrawables(), before + 1);  // "a" went with its last reference
}

// Subscribers are told in the order they subscribed, then OnCreateContext runs, and after that the
// context counts as available. Code in the event therefore can't rely on
// IsRenderingContextAvailable.
TEST_F(SceneTest, ContextCreationTellsSubscribersThenOnCreateContextBeforeItCountsAsAvailable) {
  auto* scene = new TCGScene(FRoot.get());
  scene->SetBounds(0, 0, 100, 100);
  // Starts as true so that the false expected below proves two things: the event ran, and the
  // context was not yet available in it.
  bool availableInEvent = true;
  scene->SubscribeToContext(&availableInEvent, [](TCGContextBase* c, bool init) { TestLog().Add(init ? "one up" : "one down"); });
  // The first argument identifies the subscriber. This address is already subscribed, so the
  // second callback is ignored and "duplicate" must not appear in the log.
  scene->SubscribeToContext(&availableInEvent, [](TCGContextBase*, bool) { TestLog().Add("duplicate"); });
  scene->SubscribeToContext(scene, [](TCGContextBase* c, bool init) { TestLog().Add(init ? "two up" : "two down"); });
  scene->OnCreateContext = [&](TObject*) { availableInEvent = scene->IsRenderingContextAvailable(); };
  scene->HandleNeeded();
  EXPECT_EQ(TestLog().Entries(), (TLines{"create context", "one up", "two up"}));
  EXPECT_FALSE(availableInEvent);
  EXPECT_TRUE(scene->IsRenderingContextAvailable());

  auto* bare = new TCGScene(FRoot.get());  // no subscriber at all
  bool created = false;
  bare->OnCreateContext = [&](TObject*) { created = true; };
  bare->HandleNeeded();
  EXPECT_TRUE(created);
  EXPECT_TRUE(bare->IsRenderingContextAvailable());
}

// A failure while the handle is being made has to undo the work done so far: the error reaches the
// caller, the scene has no handle, and the platform has as many windows as before.
TEST_F(SceneTest, AContextThatCannotBeCreatedLeavesNoWindow) {
  auto* scene = new TCGScene(FRoot.get());
  const std::size_t windows = FPlatform.Windows().size();
  TRecordingContext::FailCreation = true;
  EXPECT_THROW(scene->HandleNeeded(), EOSError);
  // The flag is static and would make later scenes fail too. EXPECT_THROW does not leave the test
  // when it fails, so this reset is reached either way.
  TRecordingContext::FailCreation = false;
  EXPECT_FALSE(scene->HandleAllocated());
  EXPECT_EQ(FPlatform.Windows().size(), windows);
}

// Teardown makes the context current first, because the steps after it still release things in it.
// Subscribers hear of it before the tree lets go of its drawables, the queue follows, and the
// context is destroyed last.
TEST_F(SceneTest, TearingTheContextDownReleasesTheTreeAndTheQueueThenDestroysIt) {
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 10, 10));
  panel->SetBackground(new TRecordingFigure("bg"));
  // The frame initialises "bg". A drawable that was not drawn would have nothing to release, and
  // "free bg" would be missing from the log below.
  FScene->Invalidate();
  Pump();
  FScene->SubscribeToContext(this, [](TCGContextBase*, bool init) { TestLog().Add(init ? "up" : "down"); });
  // Logged after "free bg": by the time this event runs, the panel's own background has been
  // released.
  panel->OnFreeContext = [](TObject*) { TestLog().Add("panel released"); };
  FScene->AddToFreeContext([](TCGContextBase*) { TestLog().Add("queued"); });
  TestLog().Clear();
  FScene->DoFreeContext();
  EXPECT_EQ(TestLog().Entries(), (TLines{"activate", "down", "free bg", "panel released", "queued", "destroy context"}));
  EXPECT_EQ(FScene->GraphicContext(), nullptr);
  EXPECT_FALSE(FScene->IsRenderingContextAvailable());
}

// An exception from a subscriber must not leave the context behind. The error still reaches the
// caller of DoFreeContext, but the context is destroyed and the scene's pointer to it is null by
// then.
TEST_F(SceneTest, AnErrorWhileReleasingStillDestroysTheContext) {
  FScene->SubscribeToContext(this, [](TCGContextBase*, bool init) {
    if (!init) throw Exception("release failed");
  });
  TestLog().Clear();
  EXPECT_RAISES_MSG(FScene->DoFreeContext(), Exception, "release failed");
  EXPECT_EQ(TestLog().Starting("destroy context").size(), 1u);
  EXPECT_EQ(FScene->GraphicContext(), nullptr);
  // Checks the same thing from the window's side: one deletion, neither skipped nor done twice.
  EXPECT_EQ(Window().ContextsDeleted, 1);
}

// Two presses pair up when they hit the same control less than 500 ms apart with nothing pressed
// in between. The limit itself is outside: a second press exactly 500 ms later is a plain press.
TEST_F(SceneTest, DoubleClicksAreMadeFromPressesOnTheSameControlWithinTheTime) {
  struct TCase {
    const char* Name;
    std::function<void()> Between;  // runs after the first click
    bool Double;
  } cases[] = {
      {"quick second click", [] {}, true},
      {"too late", [this] { FPlatform.Ticks += 500; }, false},
      {"click elsewhere between", [this] { Click({300, 10}); }, false},
      {"down here, up elsewhere",
       [this] {
         FPlatform.MouseDown(Window(), {10, 10});
         FPlatform.MouseMove(Window(), {300, 10});
         FPlatform.MouseUp(Window(), {300, 10});
         Pump();
       },
       false},
  };
  for (const auto& c : cases) {
    // Both controls are made anew for each row and deleted at its end, so a click recorded in one
    // row can't pair with the first click of the next.
    auto* a = Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "a");
    auto* b = Add<TLoggingControl>(FScene, Bounds(290, 0, 50, 50), "b");
    Click({10, 10});
    c.Between();
    TestLog().Clear();
    FPlatform.MouseDown(Window(), {10, 10});
    Pump();
    // The prefix "a d" matches both "a down" and "a dblclick", so one filter shows which of them
    // the press became and leaves out "a click" and "a up".
    EXPECT_EQ(TestLog().Starting("a d"), c.Double ? (TLines{"a dblclick event", "a dblclick left 10,10"}) : TLines{"a down left 10,10"})
        << c.Name;
    FPlatform.MouseUp(Window(), {10, 10});
    Pump();
    delete a;
    delete b;
  }
}

// The second click completes the pair and ends the sequence. The third comes with no time passed,
// yet is heard as a plain press, so three quick clicks don't make two double clicks.
TEST_F(SceneTest, AThirdClickStartsANewSequence) {
  Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "a");
  Click({10, 10});
  Click({10, 10});
  TestLog().Clear();
  Click({10, 10});
  // The click is reported before the button-up message; handlers that destroy the control in
  // OnClick depend on this order.
  EXPECT_EQ(TestLog().Entries(), (TLines{"a down left 10,10", "a click", "a up left 10,10"}));
}

// The first click hides the control it hit, uncovering another under the pointer; with the
// scene reset, as the dialog stack resets it when a screen opens or closes, a quick second press
// at that place is the second click of a double click and reaches nothing.
TEST_F(SceneTest, TheSecondClickOfADoubleClickWhoseFirstChangedTheScreenReachesNothing) {
  struct TCase {
    const char* Name;
    // When set, the handler calls ResetCapture after hiding the control. Hiding alone does not
    // make the scene drop the second press, as the last row shows.
    bool Reset;  // the first click changed the screen
    // The tolerance is measured on both axes: 14,6 is 4 pixels off each way and still counts as
    // the same place, while 15,10 is 5 pixels off and counts as a new click.
    TPoint At;   // the second press
    // Milliseconds between the clicks. 499 is still within the double-click time and 500 is past
    // it.
    std::uint32_t After;
    TMouseButton Button;
    bool Reaches;
  } cases[] = {
      {"at once, at the same place", true, {10, 10}, 0, mbLeft, false},
      {"a few pixels off, soon", true, {14, 6}, 499, mbLeft, false},
      {"farther off", true, {15, 10}, 0, mbLeft, true},
      {"after the double-click time", true, {10, 10}, 500, mbLeft, true},
      {"another button", true, {10, 10}, 0, mbRight, true},
      {"the screen did not change", false, {10, 10}, 0, mbLeft, true},
  };
  for (const auto& c : cases) {
    auto* under = Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "under");
    // Made after "under" with the same bounds, so it lies on top and takes the first click. Hiding
    // it uncovers "under" at the same point.
    auto* first = Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "first");
    first->OnClick = [&](TObject*) {
      first->Hide();
      if (c.Reset) FScene->ResetCapture();
    };
    Settle();
    Click({10, 10});
    // Stops the test here if the first click went elsewhere, because an empty log after the second
    // click would then prove nothing.
    ASSERT_EQ(TestLog().Starting("first click").size(), 1u) << c.Name;
    TestLog().Clear();
    FPlatform.Ticks += c.After;
    Click(c.At, c.Button);
    const std::string at = std::to_string(c.At.X) + "," + std::to_string(c.At.Y);
    // Stays empty for the rows where the second click is to reach nothing.
    TLines expected;
    if (c.Reaches && c.Button == mbLeft) expected = {"under down left " + at, "under click", "under up left " + at};
    // The right button gives a down and an up but no click entry.
    if (c.Reaches && c.Button == mbRight) expected = {"under down right " + at, "under up right " + at};
    TLines heard;
    for (const std::string& entry : TestLog().Starting("under ")) {
      if (entry != "under tick") heard.push_back(entry);  // the repeat timer, as time passed
    }
    EXPECT_EQ(heard, expected) << c.Name;
    delete first;
    delete under;
    // Puts 1000 ms between the rows, well past the 500 ms limit, so the next row's first click is
    // not taken for a second one.
    FPlatform.Ticks += 1000;
  }
}

// A first click whose handler holds the window (a close that waits) leaves the next press
// waiting in the system's queue: it counts by when the player made it, not by when the window
// got to it, both for a double click over a new screen and on one control. Each press's time is
// read from two clocks as it is handled, so two presses made at once may read a millisecond
// apart either way.
TEST_F(SceneTest, APressHandledLateCountsFromWhenThePlayerMadeIt) {
  struct TCase {
    const char* Name;
    bool ChangesScreen;       // the first click hides its control and resets the scene
    // Signed, because two clocks may place the second press slightly before the first: -1 is one
    // millisecond earlier and must still count as made at once.
    std::int32_t MadeAfter;   // ms from the first click to the second press
    // A double click on one control gives the event, the double-click message and the up, with no
    // separate click entry. An empty list means that the press was dropped.
    TLines Heard;             // what the second click reaches
  } cases[] = {
      {"a double click over a new screen", true, 100, {}},
      {"one made at once, read a moment earlier, over a new screen", true, -1, {}},
      {"a new click over a new screen", true, 600, {"under down left 10,10", "under click", "under up left 10,10"}},
      {"a double click on one control", false, 100, {"first dblclick event", "first dblclick left 10,10", "first up left 10,10"}},
      {"one made at once, read a moment earlier, on one control", false, -1,
       {"first dblclick event", "first dblclick left 10,10", "first up left 10,10"}},
      {"two clicks on one control", false, 600, {"first down left 10,10", "first click", "first up left 10,10"}},
  };
  for (const auto& c : cases) {
    auto* under = Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "under");
    auto* first = Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "first");
    if (c.ChangesScreen)
      first->OnClick = [&](TObject*) {
        first->Hide();
        FScene->ResetCapture();
      };
    Settle();
    // Both the moment the window gets to the second press and the moment the press was made are
    // reckoned from this tick.
    const std::uint32_t clicked = FPlatform.Ticks;
    Click({10, 10});
    TestLog().Clear();
    // The first click held the window for a second; the second one was made meanwhile.
    FPlatform.Ticks = clicked + 1000;
    TPlatformEvent press;
    press.Kind = pekMouseDown;
    press.Pos = {10, 10};
    // The cast turns -1 into 2^32 - 1, and the unsigned sum wraps round to clicked - 1, which is
    // the intended time.
    const std::uint32_t made = clicked + static_cast<std::uint32_t>(c.MadeAfter);
    // Posted with its own time while the clock already stands at clicked + 1000. Judged by the
    // time of handling, even the rows made 100 ms after the first click would be past the 500 ms
    // limit.
    FPlatform.PostAt(Window(), press, made);
    TPlatformEvent release = press;
    release.Kind = pekMouseUp;
    // The release copies the press, so it has the same position, and is stamped 20 ms after it.
    FPlatform.PostAt(Window(), release, made + 20);
    Pump();
    TLines heard;
    // The clock jumped by a second, so repeat-timer ticks may stand among the entries; they are
    // left out along with the scene's own.
    for (const std::string& entry : TestLog().Entries())
      if ((entry.starts_with("under ") || entry.starts_with("first ")) && !entry.ends_with(" tick")) heard.push_back(entry);
    EXPECT_EQ(heard, c.Heard) << c.Name;
    delete first;
    delete under;
    FPlatform.Ticks += 1000;
  }
}

// A dropped press must not serve as the start of a further pair. If it did, clicking quickly at a
// new screen would go on being ignored.
TEST_F(SceneTest, AClickAfterADroppedSecondClickReachesWhatIsUnderThePointer) {
  Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "under");
  auto* first = Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "first");
  first->OnClick = [&](TObject*) {
    first->Hide();
    FScene->ResetCapture();
  };
  Settle();
  Click({10, 10});
  // This is the second half of the double click, and it reaches nothing.
  Click({10, 10});
  TestLog().Clear();
  // No time has passed since the dropped click, so this one gets through because the sequence has
  // ended, not because the time ran out.
  Click({10, 10});
  EXPECT_EQ(TestLog().Starting("under "), (TLines{"under down left 10,10", "under click", "under up left 10,10"}));
}

TEST_F(SceneTest, DoubleClickTimeIsElapsedTimeSoTheCounterWrapDoesNotMatter) {
  Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "a");
  // Recorded time + double-click time passes 2^32 although only 16 ms go by.
  FPlatform.Ticks = 0xFFFFFF00u;
  Click({10, 10});
  // Comparing against the recorded time plus 500 would go wrong here: 0xFFFFFF00 + 0x1F4 wraps to
  // 0xF4, which is less than the present tick. The unsigned difference is 0x10, or 16 ms.
  FPlatform.Ticks = 0xFFFFFF10u;
  TestLog().Clear();
  Click({10, 10});
  EXPECT_EQ(TestLog().Starting("a dblclick"), (TLines{"a dblclick event", "a dblclick left 10,10"}));
  // And across the wrap itself.
  FPlatform.Ticks = 0xFFFFFFF0u;
  // The previous pair is complete, so this click starts a new one although it comes just 0xE0, or
  // 224 ms, after it.
  Click({10, 10});
  // 0x20 - 0xFFFFFFF0 is 0x30 in unsigned arithmetic, so 48 ms have passed across the wrap.
  FPlatform.Ticks = 0x20u;
  TestLog().Clear();
  Click({10, 10});
  // Two entries make one double click: the event and the message.
  EXPECT_EQ(TestLog().Starting("a dblclick").size(), 2u);
}

// The key control hears the plain key first and the clipboard command after it. Modifiers have to
// match exactly: Ctrl+C copies, while Ctrl+Shift+C and C alone give just the key.
TEST_F(SceneTest, ClipboardKeysReachTheKeyControlAfterItsOwnKeyDown) {
  struct TCase {
    std::uint16_t Key;
    TShiftState Shift;
    const char* Command;  // nullptr: none
  } cases[] = {
      {'C', {ssCtrl}, "copy"},           {VK_INSERT, {ssCtrl}, "copy"},    {'V', {ssCtrl}, "paste"},
      {'X', {ssCtrl}, "cut"},            {VK_INSERT, {ssShift}, "paste"},  {VK_DELETE, {ssShift}, "cut"},
      {'C', {ssCtrl, ssShift}, nullptr}, {'C', {}, nullptr},               {VK_DELETE, {ssCtrl}, nullptr},
  };
  auto* key = Add<TLoggingControl>(FScene, Bounds(0, 0, 10, 10), "k");
  FScene->SetKeyControl(key);
  for (const auto& c : cases) {
    Settle();
    FPlatform.KeyDown(Window(), c.Key, c.Shift);
    Pump();
    TLines expected{"k keydown " + std::to_string(c.Key)};
    if (c.Command) expected.push_back(std::string("k ") + c.Command);
    EXPECT_EQ(TestLog().Entries(), expected) << c.Key << " " << c.Shift.Bits();
  }
  TestLog().Clear();
  FPlatform.KeyUp(Window(), 'C');
  // A letter outside ASCII must arrive as one character: its code point U+0436 is 1078, not two
  // separate bytes.
  FPlatform.Type(Window(), "ж");
  Pump();
  EXPECT_EQ(TestLog().Entries(), (TLines{"k keyup 67", "k char 1078"}));
}

// With no key control the key goes through the tree of containers, children before their parent,
// and to the scene last. Hidden and disabled containers are passed over.
TEST_F(SceneTest, WithoutAKeyControlEveryVisibleEnabledFrameSeesTheKeyAsPressed) {
  auto* a = Add<TLoggingPanel>(FScene, Bounds(0, 0, 100, 100), "a");
  Add<TLoggingPanel>(a, Bounds(0, 0, 10, 10), "a1");
  Add<TLoggingPanel>(FScene, Bounds(0, 0, 100, 100), "hidden")->Hide();
  Add<TLoggingPanel>(FScene, Bounds(0, 0, 100, 100), "disabled")->SetEnabled(false);
  Add<TLoggingPanel>(FScene, Bounds(0, 0, 100, 100), "d");
  a->OnKeyDown = [](TObject*, std::uint16_t& key, TShiftState) { key = 0; };  // swallowed for itself only
  FScene->OnKeyDown = [](TObject*, std::uint16_t& key, TShiftState) { TestLog().Add("scene keydown " + std::to_string(key)); };
  Settle();
  FPlatform.KeyDown(Window(), 'A', {ssCtrl});
  Pump();
  // "a keydown 0" shows that the handler's change is seen by "a" itself, while "d" and the scene
  // after it still get 65.
  EXPECT_EQ(TestLog().Entries(), (TLines{"a1 keydown 65", "a keydown 0", "d keydown 65", "scene keydown 65"}));

  // A clipboard key with no key control: the frames see it, nobody gets a clipboard command,
  // not even the control that was the key control before.
  auto* former = Add<TLoggingControl>(FScene, Bounds(0, 0, 10, 10), "k");
  FScene->SetKeyControl(former);
  // Taking the role away must leave no trace: in the rounds below "k" gets neither the key nor the
  // copy command that both combinations would give a key control.
  FScene->SetKeyControl(nullptr);
  for (const std::uint16_t key : {std::uint16_t('C'), std::uint16_t(VK_INSERT)}) {
    Settle();
    FPlatform.KeyDown(Window(), key, {ssCtrl});
    Pump();
    const std::string pressed = std::to_string(key);
    EXPECT_EQ(TestLog().Entries(), (TLines{"a1 keydown " + pressed, "a keydown 0", "d keydown " + pressed,
                                           "scene keydown " + pressed}));
  }
}

// The leaf is made last and contains the point, yet containers lie above leaves whatever the order
// of creation. Among containers the later one is on top, and 170-150 gives the 20,20 that "p2"
// hears.
TEST_F(SceneTest, TheLaterOfOverlappingContainersTakesTheClickAndTheLeafUnderBothNothing) {
  Add<TLoggingPanel>(FScene, Bounds(100, 100, 200, 200), "p1");
  Add<TLoggingPanel>(FScene, Bounds(150, 150, 200, 200), "p2");
  Add<TLoggingControl>(FScene, Bounds(160, 160, 20, 20), "leaf");
  Settle();
  Click({170, 170});
  EXPECT_EQ(TestLog().Entries(), (TLines{"p2 down left 20,20", "p2 up left 20,20"}));
}

// An unhandled wheel goes from the child under the pointer to its container, then to the leaf
// lying beneath the container, and finally to the scene. Whoever handles it ends the chain.
TEST_F(SceneTest, TheWheelFallsBackFromAChildContainerToTheLeafUnderThePointThenTheContainer) {
  auto* panel = Add<TLoggingPanel>(FScene, Bounds(100, 100, 200, 200), "p");
  auto* inner = Add<TLoggingControl>(panel, Bounds(10, 10, 50, 50), "inner");
  auto* leaf = Add<TLoggingControl>(FScene, Bounds(100, 100, 100, 100), "leaf");  // under the panel
  FScene->OnMouseWheel = [](TObject*, TShiftState, int delta, TPoint pos, bool&) {
    TestLog().Add("scene wheel " + std::to_string(delta) + " " + std::to_string(pos.X) + "," + std::to_string(pos.Y));
  };
  Settle();
  FPlatform.Wheel(Window(), {120, 130}, -120);
  Pump();
  EXPECT_EQ(TestLog().Starting("inner wheel").size(), 1u);
  // "inner" and "p" both report the point in the panel's coordinates, 120-100 and 130-100, so
  // "inner" does not get it relative to its own corner. "leaf" and the scene get the scene's
  // 120,130.
  EXPECT_EQ(TestLog().Entries(), (TLines{"inner wheel -120 20,30", "p wheel -120 20,30", "leaf wheel -120 120,130",
                                         "scene wheel -120 120,130"}));
  // Now the chain stops at the leaf, and the scene's handler no longer hears the wheel.
  leaf->HandlesWheel = true;
  TestLog().Clear();
  FPlatform.Wheel(Window(), {120, 130}, 240);
  Pump();
  EXPECT_EQ(TestLog().Entries(), (TLines{"inner wheel 240 20,30", "p wheel 240 20,30", "leaf wheel 240 120,130"}));
  inner->HandlesWheel = true;
  TestLog().Clear();
  FPlatform.Wheel(Window(), {120, 130}, 120);
  Pump();
  EXPECT_EQ(TestLog().Entries(), (TLines{"inner wheel 120 20,30"}));
}

// A container counts as entered while the pointer is over one of its children, so going from "a"
// to "b" gives no leave for "p". Both entering and leaving are reported for the container first
// and the child after it.
TEST_F(SceneTest, EnterAndLeaveFollowThePointerThroughTheTree) {
  auto* panel = Add<TLoggingPanel>(FScene, Bounds(100, 100, 200, 200), "p");
  Add<TLoggingControl>(panel, Bounds(0, 0, 50, 50), "a");
  Add<TLoggingControl>(panel, Bounds(100, 0, 50, 50), "b");
  Settle();
  FPlatform.MouseMove(Window(), {110, 110});
  FPlatform.MouseMove(Window(), {210, 110});
  FPlatform.MouseMove(Window(), {400, 400});
  FPlatform.MouseMove(Window(), {210, 110});
  FPlatform.MouseLeave(Window());
  Pump();
  // The three prefixes together account for the whole log, so no other control heard anything.
  EXPECT_EQ(TestLog().Starting("a ").size() + TestLog().Starting("b ").size() + TestLog().Starting("p ").size(),
            TestLog().Entries().size());
  EXPECT_EQ(TestLog().Entries(), (TLines{"p enter", "a enter", "a move 10,10", "a leave", "b enter", "b move 10,10",
                                         "p leave", "b leave", "p enter", "b enter", "b move 10,10", "p leave", "b leave"}));
  EXPECT_EQ(Window().LeaveRequests, 0);  // asked once, answered by the leave
}

// The control's corner lies at 110,110 in the scene, so the press is at 5,5. While captured, the
// move to 400,50 is still reported to it as 290,-60, outside its bounds and negative.
TEST_F(SceneTest, ACapturingControlGetsTheMouseOutsideItselfUntilReleased) {
  auto* panel = Add<TCGPanel>(FScene, Bounds(100, 100, 200, 200));
  Add<TLoggingControl>(panel, Bounds(10, 10, 20, 20), "c", true);
  Settle();
  FPlatform.MouseDown(Window(), {115, 115});
  Pump();
  EXPECT_TRUE(Window().Captured);
  FPlatform.MouseMove(Window(), {400, 50});
  FPlatform.MouseUp(Window(), {400, 50});
  Pump();
  // The button-up releases the capture. As it happened outside the control, the log below has an
  // up but no click.
  EXPECT_FALSE(Window().Captured);
  // Pressed without a move first: it is entered with the first captured move.
  EXPECT_EQ(TestLog().Starting("c "), (TLines{"c down left 5,5", "c enter", "c move 290,-60", "c up left 290,-60"}));
  TestLog().Clear();
  FPlatform.Ticks += 1000;  // not a double click
  Click({115, 115});
  EXPECT_EQ(TestLog().Starting("c click").size(), 1u);
}

// Hiding the parent is enough: the child gives up both roles although its own visibility has not
// changed.
TEST_F(SceneTest, AHiddenControlStopsBeingKeyControlAndMouseControl) {
  auto* frame = Add<TCGPanel>(FScene, Bounds(0, 0, 300, 300));
  auto* a = Add<TLoggingControl>(frame, Bounds(0, 0, 50, 50), "a");
  FScene->SetKeyControl(a);
  FPlatform.MouseMove(Window(), {10, 10});
  Click({10, 10});
  TestLog().Clear();
  frame->Hide();
  EXPECT_EQ(FScene->KeyControl(), nullptr);
  // There is no Pump before this check, so the leave and the loss of focus are reported during
  // Hide itself.
  EXPECT_EQ(TestLog().Entries(), (TLines{"a leave", "a lost focus"}));
  frame->Show();
  EXPECT_EQ(FScene->KeyControl(), nullptr);  // not restored
  Settle();
  FPlatform.MouseDown(Window(), {10, 10});
  Pump();
  // The click before the hiding counts for nothing: no double click.
  EXPECT_EQ(TestLog().Entries(), (TLines{"a down left 10,10"}));
  TestLog().Clear();
  FPlatform.MouseMove(Window(), {11, 11});
  Pump();
  EXPECT_EQ(TestLog().Entries(), (TLines{"a enter", "a move 11,11"}));  // entered anew
}

// The dialog stack resets the scene before a dialog covers what the mouse rests on.
TEST_F(SceneTest, ResettingTheSceneLeavesWhatIsUnderTheRestingMouse) {
  auto* panel = Add<TLoggingPanel>(FScene, Bounds(100, 100, 200, 200), "p");
  Add<TLoggingControl>(panel, Bounds(0, 0, 50, 50), "a");
  Settle();
  FPlatform.MouseMove(Window(), {110, 110});
  Pump();
  TestLog().Clear();
  // Takes effect at once, with no message pump, so a dialog opened right after it finds nothing
  // still marked as under the mouse.
  FScene->ResetCapture();
  EXPECT_EQ(TestLog().Entries(), (TLines{"p leave", "a leave"}));
  TestLog().Clear();
  // With nothing entered any more, a second reset has no one to tell.
  FScene->ResetCapture();
  EXPECT_TRUE(TestLog().Entries().empty()) << "left twice";
  FPlatform.MouseMove(Window(), {111, 111});
  Pump();
  EXPECT_EQ(TestLog().Entries(), (TLines{"p enter", "a enter", "a move 11,11"}));  // entered anew
}

// The control is key control, mouse control and capture holder at the same time when it is
// deleted, so each of these references has to be cleared by its destruction.
TEST_F(SceneTest, ADestroyedControlLeavesNoRecordBehind) {
  auto* a = Add<TLoggingControl>(FScene, Bounds(0, 0, 50, 50), "a", true);
  auto* frame = Add<TLoggingPanel>(FScene, Bounds(100, 0, 100, 100), "frame");
  FScene->SetKeyControl(a);
  FPlatform.MouseMove(Window(), {10, 10});
  FPlatform.MouseDown(Window(), {10, 10});
  Pump();
  EXPECT_EQ(GetCaptureControl(), a);
  TestLog().Clear();
  delete a;
  EXPECT_EQ(FScene->KeyControl(), nullptr);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_TRUE(TestLog().Entries().empty());  // nothing is said to a control on its way out
  Settle();
  FPlatform.MouseUp(Window(), {10, 10});
  FPlatform.MouseMove(Window(), {120, 10});
  FPlatform.KeyDown(Window(), 'Q');
  Pump();
  // The button-up has no pressed control left to go to and is dropped. With no key control, Q goes
  // to the containers, so "frame" hears 81.
  EXPECT_EQ(TestLog().Entries(), (TLines{"frame enter", "frame keydown 81"}));
  // The pointer is over the frame when it goes. Nothing is asserted after this; the move and the
  // leave must get by without reaching for the deleted frame.
  delete frame;
  FPlatform.MouseMove(Window(), {10, 10});
  FPlatform.MouseLeave(Window());
  Pump();
}

// Each part destroys something the scene is still working with: the clicked control, its parent,
// the next receiver, the control being entered, a sibling in the timer's round, and finally the
// scene itself. After calling a handler, dispatch must not assume that what it held before still
// exists.
TEST_F(SceneTest, HandlersMayDestroyControlsInTheMiddleOfDispatch) {
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 300, 300));
  auto* self = Add<TLoggingControl>(panel, Bounds(0, 0, 50, 50), "self", true);
  // The click comes before the up, so the up message is still due when the control deletes itself,
  // and it must not be delivered.
  self->OnClick = [self](TObject*) { delete self; };
  Click({10, 10});
  EXPECT_TRUE(TestLog().Starting("self up").empty());

  auto* parentKiller = Add<TLoggingControl>(panel, Bounds(100, 0, 50, 50), "killer");
  parentKiller->OnMouseDown = [panel](TObject*, TMouseButton, TShiftState, int, int) { delete panel; };
  Click({110, 10});

  auto* first = Add<TLoggingPanel>(FScene, Bounds(0, 0, 10, 10), "first");
  auto* second = Add<TLoggingPanel>(FScene, Bounds(0, 0, 10, 10), "second");
  // Both panels are due to get the key because there is no key control. Deleting "second" from the
  // first one's handler means that the round has to skip it.
  first->OnKeyDown = [second](TObject*, std::uint16_t&, TShiftState) { delete second; };
  Settle();
  FPlatform.KeyDown(Window(), 'K');
  Pump();
  EXPECT_EQ(TestLog().Starting("first"), (TLines{"first keydown 75"}));
  EXPECT_TRUE(TestLog().Starting("second").empty());

  auto* entered = Add<TLoggingControl>(FScene, Bounds(400, 400, 20, 20), "entered");
  // Deleted while it is being entered, so the following move must not send it a leave.
  entered->OnMouseEnter = [entered](TObject*) { delete entered; };
  FPlatform.MouseMove(Window(), {405, 405});
  FPlatform.MouseMove(Window(), {500, 405});
  Pump();

  // A tick handler that destroys a later sibling.
  struct TKiller : TLoggingControl {
    using TLoggingControl::TLoggingControl;
    // Control to destroy at the next tick; null when there is none.
    TControl* Victim = nullptr;
    void Dispatch(TMessage& m) override {
      // std::exchange clears the pointer before the delete, so a later tick can't delete the same
      // control again.
      if (m.Msg == CM_REPEATTIMER && Victim) delete std::exchange(Victim, nullptr);
      TLoggingControl::Dispatch(m);
    }
  };
  // Made before its victim so that it gets its tick first; the victim is then gone before its own
  // turn.
  auto* killer = Add<TKiller>(FScene, Bounds(0, 0, 5, 5), "killer");
  killer->Victim = Add<TLoggingControl>(FScene, Bounds(0, 0, 5, 5), "victim");
  Settle();
  FPlatform.Ticks += 200;
  Pump();
  EXPECT_EQ(TestLog().Starting("victim").size(), 0u);
  EXPECT_EQ(TestLog().Starting("killer tick").size(), 1u);

  // The whole tree, scene included, from a click.
  auto* last = Add<TLoggingControl>(FScene, Bounds(600, 400, 20, 20), "last");
  // The reset destroys the scene in the middle of its own mouse handling. The lambda reaches FRoot
  // through the fixture, which outlives the tree.
  last->OnClick = [this](TObject*) { FRoot.reset(); };
  Click({605, 405});
  EXPECT_EQ(FRoot, nullptr);
}

// Controls get their tick before the scene's OnRepeatTimer. At an interval of 200, nothing happens
// after 199 ms and one more brings the tick; "b" is disabled and "c" hidden, so neither is told.
TEST_F(SceneTest, TheRepeatTimerTicksEnabledVisibleControlsWhileTheSceneIsVisible) {
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 100, 100));
  Add<TLoggingControl>(panel, Bounds(0, 0, 5, 5), "a");
  Add<TLoggingControl>(FScene, Bounds(0, 0, 5, 5), "b")->SetEnabled(false);
  Add<TLoggingControl>(FScene, Bounds(0, 0, 5, 5), "c")->Hide();
  FScene->OnRepeatTimer = [](TObject*) { TestLog().Add("repeat"); };
  EXPECT_EQ(FScene->RepeatTimer(), 200u);
  Settle();
  FPlatform.Ticks += 199;
  Pump();
  EXPECT_TRUE(TestLog().Entries().empty());
  FPlatform.Ticks += 1;
  Pump();
  EXPECT_EQ(TestLog().Entries(), (TLines{"a tick", "repeat"}));
  FScene->Hide();
  Settle();
  // Five intervals pass with the scene hidden, and neither the control nor the scene's event hears
  // of them.
  FPlatform.Ticks += 1000;
  Pump();
  EXPECT_TRUE(TestLog().Entries().empty());
}

TEST_F(SceneTest, InvalidationOfAVisibleControlAsksForAFrameAndOfAHiddenOneDoesNot) {
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 100, 100));
  auto* leaf = Add<TLoggingControl>(panel, Bounds(0, 0, 5, 5), "a");
  // Uses up the frame asked for by the setup, so that the request seen below comes from the leaf.
  Pump();
  leaf->Invalidate();
  EXPECT_TRUE(Window().Invalidated());
  Pump();
  leaf->SetVisible(false);
  // Uses up whatever frame the hiding itself asked for; otherwise the window could still be
  // invalidated for that reason.
  Pump();
  leaf->Invalidate();
  EXPECT_FALSE(Window().Invalidated());
  panel->Invalidate();
  EXPECT_TRUE(Window().Invalidated());
}

// Each refusal is followed by a look at Parent: the check has to come before the move, so a
// refused control stays where it was.
TEST_F(SceneTest, WrongParentsAndChildrenAreRefusedBeforeAnythingChanges) {
  auto* foreign = new TForeignBox(FRoot.get());
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 10, 10));
  EXPECT_RAISES_MSG(panel->SetParent(foreign), EInvalidOperation,
                    "Custom Graphic container can be placed only on TCGScene or Custom Graphic containers: TForeignBox");
  EXPECT_EQ(panel->Parent(), FScene);
  auto* leaf = Add<TLoggingControl>(FScene, Bounds(0, 0, 10, 10), "leaf");
  EXPECT_RAISES_MSG(leaf->SetParent(foreign), EInvalidOperation,
                    "Custom Graphic Controls can be placed only on TCGScene or Custom Graphic containers");
  EXPECT_EQ(leaf->Parent(), FScene);
  // A container that takes any scene still needs a toolkit container as its parent.
  auto* anyScene = new TAnySceneBox(FRoot.get());
  EXPECT_RAISES_MSG(anyScene->SetParent(foreign), EInvalidOperation,
                    "Custom Graphic Container can be placed only on TCGScene or another Custom Graphic containers: "
                    "TForeignBox");
  EXPECT_EQ(anyScene->Parent(), nullptr);
  auto* plain = new TForeignControl(FRoot.get());
  // The other direction: here the container is valid and turns down a child that is not a toolkit
  // control.
  EXPECT_RAISES_MSG(plain->SetParent(panel), EInvalidOperation, "TCGScene support only Custom Graphic Controls");
  EXPECT_EQ(plain->Parent(), nullptr);
}

// The border's size is added to the padding set by the user and kept apart from it. Left is
// 4+16=20 at first, and a size of 1 makes it 4+1=5 rather than adding to the 20.
TEST_F(SceneTest, ABorderSizeChangeMovesThePaddingOfEveryUser) {
  auto* border = new TCGBorderTemplate(FRoot.get());
  border->SetScene(FScene);
  border->SetBorderSize(16);
  auto* panel = Add<TCGPanel>(FScene, Bounds(0, 0, 100, 100));
  panel->Padding().SetLeft(4);
  panel->SetBorder(border);
  auto* leaf = Add<TLoggingControl>(panel, Bounds(0, 0, 50, 50), "leaf");
  leaf->SetBorder(border);
  EXPECT_EQ(panel->Padding().Left(), 20);
  border->SetBorderSize(1);
  EXPECT_EQ(panel->Padding().Left(), 5);
  EXPECT_EQ(panel->Padding().Top(), 1);
  EXPECT_EQ(leaf->Padding().Right(), 1);
  auto* other = new TCGScene(FRoot.get());
  // The cast gives both elements of the list the same type, which the loop needs to deduce it.
  // Neither null nor another scene may replace the scene once assigned.
  for (TCGScene* scene : {static_cast<TCGScene*>(nullptr), other}) {
    EXPECT_RAISES_MSG(border->SetScene(scene), Exception, "Can't change scene after assigning");
    EXPECT_EQ(border->Scene(), FScene);
  }
  delete border;  // users let go of it
  EXPECT_EQ(panel->Border(), nullptr);
  EXPECT_EQ(leaf->Border(), nullptr);
}

// Indices 0 and 1 give the corner, 10+1 and 20+2; 2 and 3 give the size with both sides taken off,
// 100-1-3=96 and 50-2-4=44. Index 4 yields the left edge again, and 8 yields 0.
TEST_F(SceneTest, PaddingReportsTheContentAreaAsTheControlsBounds) {
  auto* panel = Add<TCGPanel>(FScene, Bounds(10, 20, 100, 50));
  panel->Padding().SetBounds(1, 2, 3, 4);
  const TMargins& padding = panel->Padding();
  EXPECT_EQ(padding.GetControlBound(0), 11);
  EXPECT_EQ(padding.GetControlBound(1), 22);
  EXPECT_EQ(padding.GetControlBound(2), 96);
  EXPECT_EQ(padding.GetControlBound(3), 44);
  EXPECT_EQ(padding.GetControlBound(4), 11);
  EXPECT_EQ(padding.GetControlBound(8), 0);
}

TEST_F(SceneTest, TheWindowsSizeIsTheScenesSize) {
  auto* client = Add<TCGPanel>(FScene, Bounds(0, 0, 1, 1));
  client->SetAlign(alClient);
  Window().SetClientSize(800, 600);
  // The new window size reaches the scene as an event, so it has to be pumped before the bounds
  // are read. The client-aligned panel follows in the same step.
  Pump();
  EXPECT_EQ(FScene->BoundsRect(), Bounds(0, 0, 800, 600));
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 0, 800, 600));
  // In this direction no pump is needed: setting the scene's bounds resizes the window at once.
  FScene->SetBounds(0, 0, 320, 200);
  EXPECT_EQ(Window().Size, TSize(320, 200));
}

// The innermost control under the pointer decides: 105,105 is inside "beam", 150,150 is on the
// panel beside it, and 10,10 is on the bare scene, which shows the arrow.
TEST_F(SceneTest, TheCursorIsTheOneOfTheControlUnderThePointer) {
  auto* panel = Add<TCGPanel>(FScene, Bounds(100, 100, 100, 100));
  panel->SetCursor(crHandPoint);
  Add<TLoggingControl>(panel, Bounds(0, 0, 10, 10), "beam")->SetCursor(crIBeam);
  FPlatform.MouseMove(Window(), {105, 105});
  Pump();
  EXPECT_EQ(Window().Cursor, crIBeam);
  FPlatform.MouseMove(Window(), {150, 150});
  Pump();
  EXPECT_EQ(Window().Cursor, crHandPoint);
  FPlatform.MouseMove(Window(), {10, 10});
  Pump();
  EXPECT_EQ(Window().Cursor, crArrow);
}
