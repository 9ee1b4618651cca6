// The edit (caret, selection, keys, clipboard, masked mode, scrolling, drawing) and the spin
// edit (validation, spin buttons, auto-repeat, wheel).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

using TLines = std::vector<std::string>;

// The coordinates expected below follow from this set-up: the edit starts at 10,10 and is 20 high,
// and the test font's characters are 8 wide and 16 high. Character n therefore begins at x 10 +
// 8n, and the text's top is 10 + (20 - 16) / 2 = 12.
class EditTest : public TSceneTest {
protected:
  EditTest() {
    FScene->SetFontGenerator(MakeFont());
    FEdit = Add<TCGEdit>(FScene, Bounds(10, 10, 100, 20));
    FEdit->OnChange = [](TObject*) { TestLog().Add("change"); };
    FEdit->SetSelectionColor(clYellow);
    FEdit->SetFocus();
  }
  // Sends characters without key presses; Key is its counterpart and sends a press without a
  // character or a release. Both pump the messages, so the edit has reacted when they return.
  void Type(const std::string& AText) {
    FPlatform.Type(Window(), AText);
    Pump();
  }
  void Key(std::uint16_t AKey, TShiftState AShift = {}) {
    FPlatform.KeyDown(Window(), AKey, AShift);
    Pump();
  }
  // The edit holds AText with the selection from AAnchor to the caret ACaret.
  void Given(const std::string& AText, std::int32_t AAnchor, std::int32_t ACaret) {
    // The anchor is set first and the caret is then walked with Shift and the arrows, since
    // SetSelStart and SetSelLength cannot put the caret before the anchor. For anchor 3 and caret
    // 1 that is two presses of Shift+Left. One press must move by one unit, so AText may not hold
    // characters of two UTF-16 units. The edit needs the focus to get the keys.
    FEdit->SetText(AText);
    FEdit->SetSelLength(0);
    FEdit->SetSelStart(AAnchor);
    for (std::int32_t i = AAnchor; i != ACaret; i += ACaret > AAnchor ? 1 : -1)
      Key(ACaret > AAnchor ? VK_RIGHT : VK_LEFT, {ssShift});
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(FEdit->SelectionEnd().SymbolPosition, ACaret);
    // Cleared last, so the changes made by the preparation are not counted by Changes.
    TestLog().Clear();
  }
  std::size_t Changes() const { return TestLog().Starting("change").size(); }
  // Throws away what was logged before, so count changes before drawing. Afterwards the log still
  // holds this frame, and the tests may filter it with TestLog().Starting.
  TLines Frame() {
    TestLog().Clear();
    FScene->Invalidate();
    Pump();
    return TestLog().Entries();
  }

  TCGEdit* FEdit = nullptr;
};

TEST_F(EditTest, TypingMovesTheCaretAndReplacesTheSelection) {
  Type("abc");
  EXPECT_EQ(FEdit->Text(), "abc");
  EXPECT_EQ(FEdit->SelStart(), 3);
  // Home and then Shift+End select forwards, with the anchor at 0. The typed letter replaces the
  // three and the caret ends behind it.
  Key(VK_HOME);
  Key(VK_END, {ssShift});
  EXPECT_EQ(FEdit->SelText(), "abc");
  Type("d");
  EXPECT_EQ(FEdit->Text(), "d");
  EXPECT_EQ(FEdit->SelStart(), 1);
  EXPECT_EQ(FEdit->SelLength(), 0);
  Type("\t\x1b");  // control characters type nothing
  EXPECT_EQ(FEdit->Text(), "d");
  // Ctrl+A takes the whole text: Backspace then empties the field, a letter replaces it.
  Type("ef");
  Key('A', {ssCtrl});
  Key(VK_BACK);
  EXPECT_EQ(FEdit->Text(), "");
  Type("gh");
  Key('A', {ssCtrl});
  Type("i");
  EXPECT_EQ(FEdit->Text(), "i");
}

TEST_F(EditTest, KeysEditAndMoveTheCaret) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::int32_t Anchor, Caret;
    std::uint16_t Key;
    TShiftState Shift;
    std::string After;
    std::int32_t SelStart, SelLength;
    // How often OnChange must fire: once for a key that alters the text, even when it removes a
    // whole selection, and not at all for one that only moves the caret or finds nothing to
    // delete.
    std::size_t Changes;
  };
  // Anchor and caret give the direction of the selection, while SelStart is its lower end in
  // either direction. In "shift+right shrinks" the caret goes from 1 to 2 with the anchor at 3,
  // leaving start 2 and length 1. In "right collapses onto the caret" the selection is dropped and
  // the caret still takes its step, from 3 to 4.
  const std::vector<TCase> cases = {
      {"backspace", "abcd", 2, 2, VK_BACK, {}, "acd", 1, 0, 1},
      {"backspace at the start", "abcd", 0, 0, VK_BACK, {}, "abcd", 0, 0, 0},
      {"delete", "abcd", 2, 2, VK_DELETE, {}, "abd", 2, 0, 1},
      {"delete at the end", "abcd", 4, 4, VK_DELETE, {}, "abcd", 4, 0, 0},
      {"backspace a selection", "abcd", 3, 1, VK_BACK, {}, "ad", 1, 0, 1},
      {"delete a selection", "abcd", 1, 3, VK_DELETE, {}, "ad", 1, 0, 1},
      {"left", "abcd", 2, 2, VK_LEFT, {}, "abcd", 1, 0, 0},
      {"left at the start", "abcd", 0, 0, VK_LEFT, {}, "abcd", 0, 0, 0},
      {"right at the end", "abcd", 4, 4, VK_RIGHT, {}, "abcd", 4, 0, 0},
      {"shift+left grows", "abcd", 2, 2, VK_LEFT, {ssShift}, "abcd", 1, 1, 0},
      {"shift+right shrinks", "abcd", 3, 1, VK_RIGHT, {ssShift}, "abcd", 2, 1, 0},
      {"right collapses onto the caret", "abcd", 1, 3, VK_RIGHT, {}, "abcd", 4, 0, 0},
      {"home", "abcd", 3, 3, VK_HOME, {}, "abcd", 0, 0, 0},
      {"shift+home", "abcd", 3, 3, VK_HOME, {ssShift}, "abcd", 0, 3, 0},
      {"enter is left to the screens", "abcd", 2, 2, VK_RETURN, {}, "abcd", 2, 0, 0},
      {"ctrl+a selects all", "abcd", 2, 2, 'A', {ssCtrl}, "abcd", 0, 4, 0},
      {"ctrl+a over a selection", "abcd", 3, 1, 'A', {ssCtrl}, "abcd", 0, 4, 0},
      {"ctrl+shift+a is no ctrl+a", "abcd", 2, 2, 'A', {ssCtrl, ssShift}, "abcd", 2, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Given(c.Text, c.Anchor, c.Caret);
    Key(c.Key, c.Shift);
    EXPECT_EQ(FEdit->Text(), c.After);
    EXPECT_EQ(FEdit->SelStart(), c.SelStart);
    EXPECT_EQ(FEdit->SelLength(), c.SelLength);
    EXPECT_EQ(Changes(), c.Changes);
  }
}

TEST_F(EditTest, TheClipboardCommandsByModeAndSelection) {
  struct TCase {
    const char* Name;
    bool ReadOnly;
    char16_t Mask;
    std::int32_t Anchor, Caret;
    std::uint16_t Key;
    TShiftState Shift;
    std::string Text, Clipboard;
  };
  // The clipboard text "before" shows whether a command wrote to it: where it is still there,
  // nothing was copied. A paste over the selected "bc" gives a + before + d. A masked edit must
  // not give its hidden text away by copy or cut, but may still take a paste.
  const std::vector<TCase> cases = {
      {"copy", false, 0, 1, 3, 'C', {ssCtrl}, "abcd", "bc"},
      {"copy by insert", false, 0, 1, 3, VK_INSERT, {ssCtrl}, "abcd", "bc"},
      {"copy nothing", false, 0, 2, 2, 'C', {ssCtrl}, "abcd", "before"},
      {"cut", false, 0, 1, 3, 'X', {ssCtrl}, "ad", "bc"},
      {"cut by shift+delete", false, 0, 3, 1, VK_DELETE, {ssShift}, "ad", "bc"},
      {"paste", false, 0, 1, 3, 'V', {ssCtrl}, "abefored", "before"},
      {"paste by shift+insert", false, 0, 4, 4, VK_INSERT, {ssShift}, "abcdbefore", "before"},
      {"read-only copies", true, 0, 1, 3, 'C', {ssCtrl}, "abcd", "bc"},
      {"read-only cut only copies", true, 0, 1, 3, 'X', {ssCtrl}, "abcd", "bc"},
      {"read-only refuses paste", true, 0, 1, 3, 'V', {ssCtrl}, "abcd", "before"},
      {"masked refuses copy", false, u'*', 1, 3, 'C', {ssCtrl}, "abcd", "before"},
      {"masked refuses cut", false, u'*', 1, 3, 'X', {ssCtrl}, "abcd", "before"},
      {"masked takes a paste", false, u'*', 4, 4, 'V', {ssCtrl}, "abcdbefore", "before"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FEdit->SetReadOnly(c.ReadOnly);
    FEdit->SetPasswordChar(c.Mask);
    // Set again for each case, because an earlier copy or cut has replaced it.
    FPlatform.Clipboard = "before";
    // Setting the text from code works in read-only mode too; only the user's input is refused.
    Given("abcd", c.Anchor, c.Caret);
    Key(c.Key, c.Shift);
    EXPECT_EQ(FEdit->Text(), c.Text);
    EXPECT_EQ(FPlatform.Clipboard, c.Clipboard);
  }
}

TEST_F(EditTest, ReadOnlyKeepsTheTextButLetsTheCaretMove) {
  FEdit->SetReadOnly(true);
  Given("abcd", 2, 2);
  Type("x");
  Key(VK_BACK);
  Key(VK_DELETE);
  EXPECT_EQ(FEdit->Text(), "abcd");
  Key(VK_LEFT);
  EXPECT_EQ(FEdit->SelStart(), 1);
  FEdit->Perform(WM_CLEAR);
  // Covers the whole run: the typed letter, the two deleting keys and WM_CLEAR, which arrives as a
  // message and not as a key.
  EXPECT_EQ(Changes(), 0u);
}

TEST_F(EditTest, APasteIntoTheSingleLineDropsControlCharacters) {
  Given("ab", 1, 1);
  // The line break, the tab, Esc and U+0085 (the bytes c2 85, a control character above the ASCII
  // range) are dropped. The four characters x, y, z and ! remain, so the caret moves from 1 to 5.
  FPlatform.Clipboard = "x\r\ny\tz\x1b\xc2\x85!";
  Key('V', {ssCtrl});
  EXPECT_EQ(FEdit->Text(), "axyz!b");
  EXPECT_EQ(FEdit->SelStart(), 5);
}

TEST_F(EditTest, APasteMeetsTheKeyFilterAsTypingDoes) {
  // Digits only, and "a" typed as "A"; a character beyond the first plane comes as two units.
  FEdit->OnKeyPress = [](TObject*, char16_t& AKey) {
    // The handler may change a character or refuse it by setting it to 0. A paste has to pass each
    // unit through it, or it could bring in what typing cannot.
    if (AKey == u'a') AKey = u'A';
    else if (AKey < u'0' || AKey > u'9') AKey = 0;
  };
  Given("12", 1, 1);
  // Of the pasted text 3, A and 4 pass, so the caret goes from 1 to 4; both units of the character
  // beyond the first plane are refused. The literal is split before the 4 because the hex escape
  // would otherwise take that digit as its own.
  FPlatform.Clipboard = "..\\x/3a\xf0\x9f\x98\x80" "4";
  Key('V', {ssCtrl});
  EXPECT_EQ(FEdit->Text(), "13A42");
  EXPECT_EQ(FEdit->SelStart(), 4);
  Type("..b5");
  EXPECT_EQ(FEdit->Text(), "13A452") << "typing is filtered as before";
}

TEST_F(EditTest, AMaskedEditShowsOnlyMaskCharacters) {
  FEdit->SetPasswordChar(u'*');
  // Three characters in four bytes: the mask must show one star for each character, not for each
  // byte. The text itself is stored unmasked.
  Type("pw\xd0\x96");
  EXPECT_EQ(FEdit->Text(), "pw\xd0\x96");
  const TLines frame = Frame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "text '***' 10,12"), frame.end());
  FEdit->SetPasswordChar(0);
  const TLines plain = Frame();
  EXPECT_NE(std::find(plain.begin(), plain.end(), "text 'pw\xd0\x96' 10,12"), plain.end());
}

TEST_F(EditTest, ACharacterBeyondTheFirstPlaneIsTypedDeletedAndCrossedWhole) {
  const std::string smile = "\xf0\x9f\x98\x80";  // two UTF-16 units
  Type("a" + smile + "b");
  EXPECT_EQ(FEdit->Text(), "a" + smile + "b");
  // The caret counts UTF-16 units: 1 + 2 + 1 = 4. One arrow press crosses the pair whole, from 3
  // to 1, and Backspace removes both units; stopping between them would leave half a character in
  // the text.
  EXPECT_EQ(FEdit->SelStart(), 4);
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(FEdit->SelStart(), 1);
  Key(VK_RIGHT);
  Key(VK_BACK);
  EXPECT_EQ(FEdit->Text(), "ab");
  EXPECT_EQ(FEdit->SelStart(), 1);
}

TEST_F(EditTest, SelectionPropertiesWorkInUnitsOfTheText) {
  Given("h\xc3\xa9llo", 0, 0);  // é is one unit
  FEdit->SetSelStart(1);
  FEdit->SetSelLength(3);
  EXPECT_EQ(FEdit->SelText(), "\xc3\xa9ll");
  // The new text replaces units 1 to 3, and the caret ends behind it at 1 + 2 = 3 with nothing
  // selected.
  FEdit->SetSelText("EY");
  EXPECT_EQ(FEdit->Text(), "hEYo");
  EXPECT_EQ(FEdit->SelStart(), 3);
  EXPECT_EQ(FEdit->SelLength(), 0);
  Given("abcdef", 4, 2);  // the caret before the anchor: re-anchored at the lower end
  // The selection covers 2 to 4. Three units from its lower end are 2 to 5, which is "cde".
  FEdit->SetSelLength(3);
  EXPECT_EQ(FEdit->SelText(), "cde");
  FEdit->SetText("ab");  // both ends beyond the new text go to its end
  EXPECT_EQ(FEdit->SelStart(), 2);
  EXPECT_EQ(FEdit->SelLength(), 0);
}

TEST_F(EditTest, ALongTextScrollsSoTheCaretStaysInside) {
  Type(std::string(20, 'x'));  // 160 pixels in a view of 100
  const TLines end = Frame();
  // The caret at x 160 has to show at 100 - 2 = 98, so the text is shifted by 62 and drawn from 10
  // - 62 = -52.
  EXPECT_EQ(FEdit->TextOffset(), 62);  // the last character 2 pixels from the right edge
  EXPECT_NE(std::find(end.begin(), end.end(), "text '" + std::string(20, 'x') + "' -52,12"), end.end());
  Key(VK_HOME);
  Frame();
  EXPECT_EQ(FEdit->TextOffset(), 0);
  for (int i = 0; i < 13; ++i) Key(VK_RIGHT);  // x 104, beyond 100 - 2
  Frame();
  // 104 - 98 = 6: the text scrolls just far enough to bring the caret back inside.
  EXPECT_EQ(FEdit->TextOffset(), 6);
  Key(VK_LEFT);
  Frame();
  // The caret is now at 96 - 6 = 90, within the view, so the offset is left alone rather than
  // reduced.
  EXPECT_EQ(FEdit->TextOffset(), 6);  // still inside
  FEdit->SetText("ab");
  Frame();
  EXPECT_EQ(FEdit->TextOffset(), 0);  // a short text is not scrolled
}

TEST_F(EditTest, TheSelectionAndCaretAreDrawnByFocusAndHideSelection) {
  struct TCase {
    const char* Name;
    bool Focused, Hide;
    std::int32_t Anchor, Caret;
    TLines Brushes;
  };
  // Units 1 to 3 are two characters, so the bar starts at 10 + 8 = 18 and is 16 wide; the caret at
  // 2 is a bar 2 wide at 26. One replaces the other: a frame with a selection draws no caret. The
  // logged colours are in the order blue, green, red.
  const std::vector<TCase> cases = {
      {"focused selection", true, true, 1, 3, {"brush 00FFFF 18,12 16x16"}},
      {"focused caret", true, true, 2, 2, {"brush FFFFFF 26,12 2x16"}},
      {"unfocused, hidden selection", false, true, 1, 3, {}},
      {"unfocused, shown selection", false, false, 1, 3, {"brush 00FFFF 18,12 16x16"}},
      {"unfocused caret", false, false, 2, 2, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FEdit->SetFocus();
    FEdit->SetHideSelection(c.Hide);
    Given("abcd", c.Anchor, c.Caret);
    // The focus is taken away only after Given, whose arrow keys need it. That is also why every
    // case begins by setting it again.
    if (!c.Focused) FScene->SetKeyControl(nullptr);
    Frame();
    EXPECT_EQ(TestLog().Starting("brush"), c.Brushes);
  }
  FEdit->SetFocus();
  Given("abcd", 1, 3);
  FEdit->SetSelectionColor(clRed);  // a new brush of the new colour
  Frame();
  EXPECT_EQ(TestLog().Starting("brush"), TLines{"brush 0000FF 18,12 16x16"});
}

// The text lies where the caret and the selection do, in the middle of the padded area, so the
// padding never cuts its descenders off.
TEST_F(EditTest, APaddedEditDrawsItsTextInLineWithTheCaretInsideThePadding) {
  struct TCase {
    std::int32_t Top, Bottom;
    std::string Text, Caret;
  };
  // The top is 10 + padding above + half of the height left over. With 10 and 2, 40 - 12 = 28
  // remain, so it is 10 + 10 + (28 - 16) / 2 = 26. Text and caret must share this value.
  const std::vector<TCase> cases = {
      {0, 0, "text 'ab' 10,22", "brush FFFFFF 26,22 2x16"},   // 40 high: (40 - 16) div 2
      {4, 4, "text 'ab' 10,22", "brush FFFFFF 26,22 2x16"},   // the padding on both sides keeps the middle
      {10, 2, "text 'ab' 10,26", "brush FFFFFF 26,26 2x16"},  // the middle of the 28 pixels left
  };
  FEdit->SetHeight(40);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text + " with padding " + std::to_string(c.Top) + "/" + std::to_string(c.Bottom));
    FEdit->Padding().SetBounds(0, c.Top, 0, c.Bottom);
    Given("ab", 2, 2);
    const TLines frame = Frame();
    EXPECT_NE(std::find(frame.begin(), frame.end(), c.Text), frame.end());
    EXPECT_EQ(TestLog().Starting("brush"), TLines{c.Caret});
  }
}

TEST_F(EditTest, TheMousePlacesTheCaretDragsASelectionAndDoubleClickSelectsAll) {
  Given("abcdefgh", 0, 0);
  Click({10 + 19, 15});  // nearest to x 19: between b and c
  EXPECT_EQ(FEdit->SelStart(), 2);
  // Time passes so that the next press is not taken together with the last one as a double click.
  FPlatform.Ticks += 1000;
  // With Shift the anchor stays at 2 and only the caret moves, to 40 / 8 = 5, which selects "cde".
  FPlatform.MouseDown(Window(), {10 + 40, 15}, mbLeft, {ssShift});
  FPlatform.MouseUp(Window(), {10 + 40, 15});
  Pump();
  EXPECT_EQ(FEdit->SelText(), "cde");
  FPlatform.Ticks += 1000;
  // A drag from x 8 to x 32 runs from position 1 to 4, and the caret stays at the end where the
  // button was released.
  FPlatform.MouseDown(Window(), {10 + 8, 15});
  FPlatform.MouseMove(Window(), {10 + 32, 15});
  FPlatform.MouseUp(Window(), {10 + 32, 15});
  Pump();
  EXPECT_EQ(FEdit->SelText(), "bcd");
  EXPECT_EQ(FEdit->SelectionEnd().SymbolPosition, 4);
  FPlatform.Ticks += 1000;
  // No time passes between these two clicks, so they make a double click.
  Click({10 + 8, 15});
  Click({10 + 8, 15});
  EXPECT_EQ(FEdit->SelText(), "abcdefgh");
}


// A focused edit keeps the keys it edits with; Enter and Esc, which it leaves, reach the window
// it stands in (down, character and up), unless the edit's own handler took the press.
TEST_F(EditTest, EnterAndEscTheEditLeavesReachItsWindow) {
  auto* window = Add<TCGPanel>(FScene, Bounds(0, 100, 300, 100));
  auto* edit = Add<TCGEdit>(window, Bounds(10, 10, 100, 20));
  window->OnKeyDown = [](TObject*, std::uint16_t& AKey, TShiftState) { TestLog().Add("window down " + std::to_string(AKey)); };
  window->OnKeyPress = [](TObject*, char16_t& AKey) { TestLog().Add("window char " + std::to_string(AKey)); };
  window->OnKeyUp = [](TObject*, std::uint16_t& AKey, TShiftState) { TestLog().Add("window up " + std::to_string(AKey)); };
  bool takeDown = false, takeUp = false;
  // Setting the key to 0 marks it as handled by the edit, so it does not travel on to the window.
  edit->OnKeyDown = [&](TObject*, std::uint16_t& AKey, TShiftState) {
    if (takeDown) AKey = 0;
  };
  edit->OnKeyUp = [&](TObject*, std::uint16_t& AKey, TShiftState) {
    if (takeUp) AKey = 0;
  };
  edit->SetFocus();
  // The cases share one edit and run in order without a reset, so Text carries over: the "a" of
  // the first case stays until Backspace removes it in the fourth. Taking the press keeps the
  // character and the release from the window as well; taking the release stops only the release.
  struct TCase {
    std::uint16_t Key;
    const char* Typed;
    bool TakeDown, TakeUp;
    TLines Window;
    const char* Text;  // the edit's text afterwards
  } cases[] = {
      {'A', "a", false, false, {}, "a"},
      {VK_RETURN, "\r", false, false, {"window down 13", "window char 13", "window up 13"}, "a"},
      {VK_ESCAPE, "\x1b", false, false, {"window down 27", "window char 27", "window up 27"}, "a"},
      {VK_BACK, "\b", false, false, {}, ""},
      // The edit's handler acted on the press (a chat line sent): its release is the edit's too.
      {VK_RETURN, "\r", true, false, {}, ""},
      {VK_RETURN, "\r", false, false, {"window down 13", "window char 13", "window up 13"}, ""},
      {VK_ESCAPE, "\x1b", false, true, {"window down 27", "window char 27"}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    takeDown = c.TakeDown;
    takeUp = c.TakeUp;
    TestLog().Clear();
    // The press, the character and the release are sent one by one, as a real key stroke would
    // deliver them.
    FPlatform.KeyDown(Window(), c.Key);
    FPlatform.Type(Window(), c.Typed);
    FPlatform.KeyUp(Window(), c.Key);
    Pump();
    EXPECT_EQ(TestLog().Starting("window"), c.Window);
    EXPECT_EQ(edit->Text(), c.Text);
  }
  EXPECT_EQ(FScene->KeyControl(), edit);
}
// Builds on EditTest, so its edit is on the scene too. The spin edit takes the focus last, and
// Type and Key therefore act on it. It begins at 15 within 1 to 99.
class SpinTest : public EditTest {
protected:
  SpinTest() {
    FSpin = Add<TCGSpinEdit>(FScene, Bounds(200, 10, 100, 20));
    FSpin->SetMinValue(1);
    FSpin->SetMaxValue(99);
    FSpin->SetValue(15);
    FSpin->OnChange = [](TObject* Sender) {
      TestLog().Add("change " + static_cast<TCGSpinEdit*>(Sender)->Text());
    };
    FSpin->SetFocus();
    // Leaves the caret behind "15" with nothing selected, so the next digit is appended instead of
    // replacing the number.
    FSpin->SetSelLength(0);
    FSpin->SetSelStart(2);
    TestLog().Clear();
  }
  // Gives the spin edit a button column 20 wide at its right end, x 280 to 300. The up button
  // fills the upper half, y 10 to 20, and the down button the lower, y 20 to 30; the mouse tests
  // aim at 290,12 and 290,25.
  TUpDownTemplate* MakeUpDown() {
    auto* upDown = new TUpDownTemplate(FRoot.get());
    upDown->SetScene(FScene);
    upDown->SetButtonWidth(20);
    upDown->SetButtonUp(new TRecordingFigure("up"));
    upDown->SetButtonDown(new TRecordingFigure("down"));
    upDown->SetButtonHoverUp(new TRecordingFigure("up hover"));
    upDown->SetButtonHoverDown(new TRecordingFigure("down hover"));
    FSpin->SetUpDown(upDown);
    return upDown;
  }

  TCGSpinEdit* FSpin = nullptr;
};

TEST_F(SpinTest, TypedNumbersAreKeptWithinTheBounds) {
  Type("0");
  EXPECT_EQ(FSpin->Text(), "99");
  // The digit makes 150, which is replaced by 99 before OnChange fires, so the handler is called
  // once and sees only the valid number.
  EXPECT_EQ(TestLog().Starting("change"), TLines{"change 99"});  // 150 itself never counts
  Key(VK_HOME);
  Key(VK_END, {ssShift});
  Key(VK_DELETE);
  EXPECT_EQ(FSpin->Text(), "1");
  EXPECT_EQ(FSpin->SelText(), "1");  // selected whole
  // The minimum was selected whole, so the minus replaces it. A lone minus is allowed to stand as
  // the start of a number; with the 5 it becomes -5, which is below 1 and is raised.
  Type("-");
  EXPECT_EQ(FSpin->Text(), "-");
  Type("5");
  EXPECT_EQ(FSpin->Text(), "1");
  Type("a ");  // neither digits nor a leading minus
  EXPECT_EQ(FSpin->Text(), "1");
  FSpin->SetText("abc");
  EXPECT_EQ(FSpin->Value(), 1);
  // Only a 32-bit whole number is a number: a longer one is replaced like any other text.
  FSpin->SetText("99999999999");
  EXPECT_EQ(FSpin->Text(), "1");
  // One below the smallest 32-bit number, so it counts as no number and gives the minimum, while
  // 2147483647 below still fits and is cut to the maximum.
  FSpin->SetText("-2147483649");
  EXPECT_EQ(FSpin->Text(), "1");
  FSpin->SetText("2147483647");
  EXPECT_EQ(FSpin->Text(), "99");
}

TEST_F(SpinTest, AReplacedNumberLeavesTheCaretAtItsEndForTheNextKey) {
  struct TCase {
    std::int32_t Max;
    const char* Given;
    std::int32_t Caret;
    const char* Typed;
    const char* Shown;  // after the digit, and the caret at its end
    std::uint16_t NextKey;
    const char* ThenShown;
    std::int32_t ThenCaret;
  } cases[] = {
      // Clamped to a maximum as long as what was typed: the next key acts at its end.
      {50000, "9999", 4, "9", "50000", VK_BACK, "5000", 4},
      {50000, "9999", 1, "9", "50000", VK_LEFT, "50000", 4},
      // Clamped to a shorter maximum.
      {99, "15", 2, "0", "99", VK_BACK, "9", 1},
      // Raised to the minimum; emptied, the minimum comes back selected whole.
      {99, "1", 0, "-", "1", VK_BACK, "1", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Given) + " + " + c.Typed);
    // The maximum has to be raised before the text is set, or "9999" would be cut to 99 at once.
    FSpin->SetMaxValue(c.Max);
    FSpin->SetText(c.Given);
    FSpin->SetSelLength(0);
    FSpin->SetSelStart(c.Caret);
    Type(c.Typed);
    EXPECT_EQ(FSpin->Text(), c.Shown);
    EXPECT_EQ(FSpin->SelLength(), 0);
    // The caret must follow the replacement and not the typed text: "9999" with a 9 typed at 1
    // becomes 99999, is cut to 50000, and the caret goes to 5, so that Left then reaches 4.
    EXPECT_EQ(FSpin->SelStart(), static_cast<std::int32_t>(std::string(c.Shown).size()));
    Key(c.NextKey);
    EXPECT_EQ(FSpin->Text(), c.ThenShown);
    EXPECT_EQ(FSpin->SelectionEnd().SymbolPosition, c.ThenCaret);
  }
}

TEST_F(SpinTest, HoldingTheUpButtonStepsOnceWaitsThenRepeatsUpToTheMaximum) {
  MakeUpDown();
  FSpin->SetValue(90);
  FPlatform.MouseMove(Window(), {290, 12});
  FPlatform.MouseDown(Window(), {290, 12});
  Pump();
  EXPECT_EQ(FSpin->Value(), 91);
  // Three rounds of 200 ticks pass without a second step: a held button waits longer than that
  // before it begins to repeat.
  for (int tick = 0; tick < 3; ++tick) {
    FPlatform.Ticks += 200;
    Pump();
  }
  EXPECT_EQ(FSpin->Value(), 91);
  std::vector<std::int32_t> values;
  for (int tick = 0; tick < 10; ++tick) {
    FPlatform.Ticks += 200;
    Pump();
    values.push_back(FSpin->Value());
  }
  // Eight steps lead from 91 to 99; the last two rounds find the maximum and change nothing.
  EXPECT_EQ(values, (std::vector<std::int32_t>{92, 93, 94, 95, 96, 97, 98, 99, 99, 99}));
  FPlatform.MouseUp(Window(), {290, 12});
  Pump();
  EXPECT_FALSE(FSpin->MouseControl().IsDragging);
  EXPECT_EQ(FSpin->Value(), 99);
  // The lower half steps down, and moving off the button pauses the repeat.
  FPlatform.MouseDown(Window(), {290, 25});
  Pump();
  EXPECT_EQ(FSpin->Value(), 98);
  FPlatform.MouseMove(Window(), {100, 100});
  // Long enough for the wait and more, yet the value stays because the pointer is off the button,
  // though the button is still held.
  FPlatform.Ticks += 2000;
  Pump();
  EXPECT_EQ(FSpin->Value(), 98);
  FPlatform.MouseUp(Window(), {100, 100});
  Pump();
}

// What the dialog stack calls before it changes the screen: the held spin press ends (no
// more steps), the capture goes, and no control keeps the keys.
TEST_F(SpinTest, ResettingTheSceneEndsAHeldPressAndTheFocus) {
  MakeUpDown();
  FPlatform.MouseMove(Window(), {290, 12});
  FPlatform.MouseDown(Window(), {290, 12});
  Pump();
  // The press has stepped 15 to 16 and holds both capture and focus. Without these three the
  // checks after the reset would prove nothing.
  ASSERT_EQ(FSpin->Value(), 16);
  ASSERT_EQ(GetCaptureControl(), FSpin);
  ASSERT_EQ(FScene->KeyControl(), FSpin);

  FScene->ResetCapture();
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(FScene->KeyControl(), nullptr);
  EXPECT_FALSE(FSpin->MouseControl().IsDragging);
  // Both the first wait and a repeat interval go by, so a press that was still alive would show
  // itself as a step.
  FPlatform.Ticks += 2000;
  Pump();
  FPlatform.Ticks += 200;
  Pump();
  EXPECT_EQ(FSpin->Value(), 16);  // no repeat of a cancelled press
  // The release of the cancelled press arrives late and must do no harm.
  FPlatform.MouseUp(Window(), {290, 12});
  Pump();
  // The next press steps again as usual.
  FPlatform.Ticks += 1000;
  Click({290, 12});
  EXPECT_EQ(FSpin->Value(), 17);
}

TEST_F(SpinTest, TheWheelStepsByWholeNotches) {
  // One notch is 120 units.
  FPlatform.Wheel(Window(), {250, 15}, 120);
  Pump();
  EXPECT_EQ(FSpin->Value(), 16);
  // Half a notch steps by nothing, but still sets the value and selects it whole.
  FSpin->SetSelLength(0);
  FPlatform.Wheel(Window(), {250, 15}, 60);
  Pump();
  EXPECT_EQ(FSpin->Value(), 16);
  EXPECT_EQ(FSpin->SelText(), "16");
  FSpin->SetReadOnly(true);
  // Two notches down would give 14, but a read-only spin edit ignores the wheel.
  FPlatform.Wheel(Window(), {250, 15}, -240);
  Pump();
  EXPECT_EQ(FSpin->Value(), 16);
}

TEST_F(SpinTest, IncrementsNearTheLimitsOfTheNumbersStopAtTheBounds) {
  struct TCase {
    std::int32_t Min, Max, Start;
    std::int64_t Increment;
    std::int32_t Expected;
  };
  // The sum has to be formed in 64 bits and limited before it is narrowed. INT32_MAX - 5 + 1000
  // overflows 32 bits, and INT64_MAX / 2 cut to 32 bits would be -1, turning 5 into 4 instead of
  // 10.
  const std::vector<TCase> cases = {
      {INT32_MIN, INT32_MAX, INT32_MAX - 5, 1000, INT32_MAX},
      {INT32_MIN, INT32_MAX, INT32_MIN + 5, -1000, INT32_MIN},
      {0, 10, 5, INT64_MAX / 2, 10},
      {0, 10, 5, -3, 2},
  };
  for (const TCase& c : cases) {
    FSpin->SetMinValue(c.Min);
    FSpin->SetMaxValue(c.Max);
    FSpin->SetValue(c.Start);
    FSpin->IncrementValue(c.Increment);
    EXPECT_EQ(FSpin->Value(), c.Expected);
  }
}

// With 1 as minimum and 0 as maximum no value satisfies both. Raising to one and cutting to the
// other in turn would never settle, so the minimum wins for any value set or stepped to.
TEST_F(SpinTest, AMaximumBelowTheMinimumLeavesTheMinimumInsteadOfSwingingBetweenThem) {
  FSpin->SetMinValue(1);
  FSpin->SetMaxValue(0);
  for (const std::int32_t value : {1, 0, 5, -3}) {
    SCOPED_TRACE(value);
    FSpin->SetValue(value);
    EXPECT_EQ(FSpin->Value(), 1);
    EXPECT_EQ(FSpin->Text(), "1");
  }
  FSpin->IncrementValue(4);
  EXPECT_EQ(FSpin->Value(), 1);
}

TEST_F(SpinTest, TheSpinButtonsAreDrawnBesideTheTextAndAGoneTemplateIsDropped) {
  auto* upDown = MakeUpDown();
  const TLines frame = Frame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "draw up 280,10 20x10"), frame.end());
  EXPECT_NE(std::find(frame.begin(), frame.end(), "draw down 280,20 20x10"), frame.end());
  // The text is clipped to 100 - 20 = 80 pixels, so it cannot run under the buttons. The y counts
  // from the bottom of the window, as OpenGL does, up to the edit's lower edge.
  EXPECT_NE(std::find(frame.begin(), frame.end(), "scissor 200,450 80x20"), frame.end());
  // The spin edit does not own the template and has to forget it when it is destroyed; the frame
  // drawn afterwards would otherwise use a dead object.
  delete upDown;
  EXPECT_EQ(FSpin->UpDown(), nullptr);
  Frame();
}
