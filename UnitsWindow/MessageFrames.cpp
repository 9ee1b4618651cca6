/*
 * Implements the message window, the confirmation window, the error box and the fading main menu
 * background, and trims accumulated error text. Layouts are built once, while Initialize and Ask
 * fill in the dialogs' pictures and texts before a showing. A question runs through Ask, which
 * blocks in ShowModal while a button or key stores the result through FAnswer and closes the
 * window. The background is a countdown driven by a timer, where FAnimationFrameCounter selects
 * the phase of each tick.
 */
#include "UnitsWindow/MessageFrames.h"

#include <cstdlib>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "OpenGLTools/TextureCache.h"
#include "UnitsWindow/ScreenRandom.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "platform/Timers.h"
#include "platform/Window.h"

TfErrorMsg* fErrorMsg = nullptr;
TWindow_Msg* Window_Msg = nullptr;
TWindow_Dlg* Window_Dlg = nullptr;
TfBackground* fBackground = nullptr;

namespace {

constexpr std::int32_t kSide = 500;
constexpr std::int32_t kButtonWidth = 200;
constexpr std::int32_t kButtonHeight = 50;
// Comes to 500 - 50 - 28 = 422. The label heights derive from it: 30 + (422 - 45) and 60 + (422 -
// 75) both end at 407, 15 above the buttons.
constexpr std::int32_t kButtonTop = kSide - kButtonHeight - 28;
constexpr std::size_t kErrorTextLimit = 400;

// A word-wrapped white label for a message.
TCGLabel* MessageLabel(TCGLabel* ALabel, TCGFontGenerator* AFont, TTextLayout ALayout) {
  ALabel->SetAutoSize(false);
  ALabel->SetFontGenerator(AFont);
  ALabel->SetColor(clWhite);
  ALabel->SetAlignment(taCenter);
  ALabel->SetLayout(ALayout);
  ALabel->SetWordWrap(true);
  return ALabel;
}

TCGButton* DialogButton(TCGButton* AButton, TCGFontGenerator* AFont, std::int32_t ALeft, const std::string& ACaption) {
  AButton->SetBounds(ALeft, kButtonTop, kButtonWidth, kButtonHeight);
  StyleButton(*AButton, AFont);
  AButton->SetCaption(ACaption);
  return AButton;
}

}  // namespace

// Joins both texts with a break, then drops whole lines from the front until the rest fits. Old
// lines of 150 and 200 characters with a message of 100 make 452; cutting at the first break
// leaves 200 + 1 + 100 = 301.
std::string JoinErrorText(const std::string& AOld, const std::string& AMessage) {
  // Characters are counted as the text's UTF-16 units.
  std::u16string text = UTF8ToUTF16(AOld) + u'\r';
  const std::size_t newest = text.size() - 1;  // the line break before AMessage
  text += UTF8ToUTF16(AMessage);
  if (text.size() <= kErrorTextLimit) return UTF16ToUTF8(text);
  std::size_t cut = text.find(u'\r');
  while (text.size() - cut - 1 > kErrorTextLimit) {
    const std::size_t next = text.find(u'\r', cut + 1);
    // Breaks inside AMessage are no cut points. A message of 500 characters thus comes back whole,
    // over the limit, with the old text gone.
    if (next == std::u16string::npos || next > newest) break;
    cut = next;
  }
  return UTF16ToUTF8(text.substr(cut + 1));
}

// ---- the error box ----

TfErrorMsg::~TfErrorMsg() {
  // Cleared only while it still names this frame, so destroying an older instance leaves a newer
  // one registered.
  if (fErrorMsg == this) fErrorMsg = nullptr;
}

void TfErrorMsg::DesignLayout() {
  SetBounds(0, 0, kSide, kSide);
  L_Text = MessageLabel(Design<TCGLabel>("L_Text", this), DesignReference<TCGFontGenerator>("fMain.fg14"), tlCenter);
  L_Text->SetBounds(30, 30, kSide - 60, kButtonTop - 45);
  // A text taller than the box starts at its top and scrolls, so its beginning is never cut.
  L_Text->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  // Its caption is set whenever the box shows.
  BTN_Next = DialogButton(Design<TCGButton>("BTN_Next", this), DesignReference<TCGFontGenerator>("fMain.fgBtns"),
                          (kSide - kButtonWidth) / 2, "");
  OnKeyUp = Handler(&TfErrorMsg::CGFrameKeyUp);
}

void TfErrorMsg::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // TakesKeys would not do here: it is false while the error box is visible, which is just when
  // this key counts. DesignLayout assigns no OnClick, hence the test before the call.
  if (Key == VK_RETURN && fMain && fMain->ErrorVisible() && BTN_Next->OnClick) BTN_Next->OnClick(BTN_Next);
}

// ---- the message window ----

TWindow_Msg::~TWindow_Msg() {
  if (Window_Msg == this) Window_Msg = nullptr;
}

void TWindow_Msg::DesignLayout() {
  SetBounds(0, 0, kSide, kSide);
  L_Text = MessageLabel(Design<TCGLabel>("L_Text", this), DesignReference<TCGFontGenerator>("fMain.fg14"), tlCenter);
  L_Text->SetBounds(30, 30, kSide - 60, kButtonTop - 45);
  L_Text->SetCaption("Текст...");
  BTN_Next = DialogButton(Design<TCGButton>("BTN_Next", this), DesignReference<TCGFontGenerator>("fMain.fgBtns"),
                          (kSide - kButtonWidth) / 2, "Продолжить");
  BTN_Next->OnClick = Handler(&TWindow_Msg::BTN_NextClick);
  OnKeyUp = Handler(&TWindow_Msg::CGFrameKeyUp);
}

void TWindow_Msg::Initialize(const std::string& AMessage, const std::string& AButtonText) {
  SetBackground(GetInterfaceImage("Graphics", "InfoDialog-Fon").Get());
  StandardButtonPictures(*BTN_Next);
  const std::string caption = AButtonText.empty() ? GetTextFromFile("[Buttons].BTN_Next.Text") : AButtonText;
  if (BTN_Next->Caption() != caption) BTN_Next->SetCaption(caption);
  L_Text->SetCaption(AMessage);
}

void TWindow_Msg::BTN_NextClick(TObject*) {
  PlayClickSound();
  Close();
}

void TWindow_Msg::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && TakesKeys()) BTN_NextClick(this);
}

// ---- the confirmation window ----

TWindow_Dlg::~TWindow_Dlg() {
  if (Window_Dlg == this) Window_Dlg = nullptr;
}

void TWindow_Dlg::DesignLayout() {
  SetBounds(0, 0, kSide, kSide);
  L_Text = MessageLabel(Design<TCGLabel>("L_Text", this), DesignReference<TCGFontGenerator>("fMain.fgBig"), tlTop);
  L_Text->SetBounds(30, 60, kSide - 60, kButtonTop - 75);
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  // The free width is split in three: (500 - 400) / 3 = 33. The back button spans 33 to 233, the
  // confirm button 267 to 467.
  const std::int32_t margin = (kSide - 2 * kButtonWidth) / 3;
  BTN_Back = DialogButton(Design<TCGButton>("BTN_Back", this), buttons, margin, "");
  BTN_Back->OnClick = Handler(&TWindow_Dlg::BTN_BackClick);
  BTN_Next = DialogButton(Design<TCGButton>("BTN_Next", this), buttons, kSide - margin - kButtonWidth, "");
  BTN_Next->OnClick = Handler(&TWindow_Dlg::BTN_NextClick);
  OnKeyUp = Handler(&TWindow_Dlg::CGFrameKeyUp);
}

void TWindow_Dlg::Inicialization() {
  SetBackground(GetInterfaceImage("Graphics", "InfoDialog-Fon").Get());
  StandardButtonPictures(*BTN_Back);
  StandardButtonPictures(*BTN_Next);
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
}

// FAnswer points at the local answer while ShowModal blocks. Withdraw comes first so that a
// standing question gets its result before FAnswer is aimed at the new one; an outer Ask
// interrupted this way returns daWithdrawn once its own ShowModal ends.
TWindow_Dlg::TAnswer TWindow_Dlg::Ask(const std::string& AText, const std::string& AOkButton) {
  Withdraw();
  Inicialization();
  BTN_Next->SetCaption(AOkButton.empty() ? GetTextFromFile("[Buttons].BTN_Next.Text") : AOkButton);
  L_Text->SetCaption(Trim(AText));
  // A question the stack never shows (the program is ending) ends as refused.
  TAnswer answer = TAnswer::daBack;
  FAnswer = &answer;
  try {
    ShowModal(false);
  } catch (...) {
    // The local is about to go, so FAnswer must not keep its address; a newer question's pointer
    // is left alone.
    if (FAnswer == &answer) FAnswer = nullptr;
    throw;
  }
  if (FAnswer == &answer) FAnswer = nullptr;
  return answer;
}

bool TWindow_Dlg::ShowModal(const std::string& AText, const std::string& AOkButton) {
  return Ask(AText, AOkButton) == TAnswer::daNext;
}

// The result is stored before anything closes, since the waiting Ask reads it as soon as ShowModal
// returns. Dialogs lying above go first because Close needs this window on top.
void TWindow_Dlg::Withdraw() {
  if (!fMain->DialogOpened(this)) return;
  if (FAnswer) *FAnswer = TAnswer::daWithdrawn;
  FAnswer = nullptr;
  while (!fMain->CurrentDialogIs(this)) fMain->CloseDialog(nullptr);
  Close();
}

// The result must reach the caller's variable before Close lets Ask return. FAnswer is null when
// the window was shown without Ask.
void TWindow_Dlg::Answer(TAnswer AAnswer) {
  PlayClickSound();
  if (FAnswer) *FAnswer = AAnswer;
  FAnswer = nullptr;
  Close();
}

void TWindow_Dlg::BTN_NextClick(TObject*) { Answer(TAnswer::daNext); }

void TWindow_Dlg::BTN_BackClick(TObject*) { Answer(TAnswer::daBack); }

void TWindow_Dlg::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (!TakesKeys()) return;
  if (Key == VK_RETURN)
    BTN_NextClick(this);
  else if (Key == VK_ESCAPE)
    BTN_BackClick(this);
}

// ---- the background ----

namespace {

// The fade's phases in ticks of the 100 ms timer.
constexpr std::int32_t kFadeOutFrom = 60;
// At this count the picture is swapped while invisible. Counts 60 to 31 fade out and 29 to 1 fade
// in, so a full change takes 60 ticks, about 6 seconds.
constexpr std::int32_t kChange = 30;
// Lets the fades end on exact values: (60 - 30 - 1) / 29 = 1 at the start, 0 at count 31, and (30
// - 1) / 29 = 1 at count 1. It has to change together with the two counts.
constexpr float kFadeSteps = 29.0f;

}  // namespace

TfBackground::TfBackground(TComponent* AOwner) : TCGScreenFrame(AOwner), FAnimation(std::make_unique<TTimer>()) {
  FAnimation->SetInterval(100);
  FAnimation->SetEnabled(false);
  FAnimation->OnTimer = [this] { tAnimationTimer(); };
}

TfBackground::~TfBackground() {
  FAnimation.reset();
  if (fBackground == this) fBackground = nullptr;
}

void TfBackground::DesignLayout() {
  TCGScene* scene = GetScene();
  SetBounds(0, 0, scene->Width(), scene->Height());
  SetAlign(alClient);
}

void TfBackground::AfterConstruction() {
  // Runs the change step by hand, which leaves the count at 29. As that is above 0, the first
  // opening starts the timer even with random changes off.
  FAnimationFrameCounter = kChange;
  tAnimationTimer();
}

void TfBackground::OnOpening() { UpdateBackgroundState(); }

// The count is kept, so an interrupted fade goes on from the same step at the next opening.
void TfBackground::OnClosing() { FAnimation->SetEnabled(false); }

void TfBackground::UpdateBackgroundState() {
  if (Visible() && (GetBackgroundMainMenuRandomBool() || FAnimationFrameCounter > 0)) FAnimation->SetEnabled(true);
}

void TfBackground::SetTransparency(float AValue) {
  if (FPicture && FPicture->CustomTransparency()) FPicture->SetTransparency(AValue);
}

void TfBackground::ChangePicture() {
  std::vector<std::string> files;
  if (FM) FM->GetFilesInDir(kFolder, "*", ftFiles, files);
  if (files.empty()) return;  // the old picture stays
  const TRef<TBilboardObject> picture =
      GetTexture(files[static_cast<std::size_t>(ScreenRandom(static_cast<std::int32_t>(files.size())))],
                 {toCustomTransparensy});
  if (!picture) return;
  // FPicture is a bare pointer, so it must move together with the background, which holds the
  // reference; the local one keeps the picture alive until then.
  FPicture = picture.Get();
  SetBackground(FPicture);
}

void TfBackground::tAnimationTimer() {
  const std::int32_t counter = FAnimationFrameCounter;
  if (counter > kChange) {
    SetTransparency(static_cast<float>(counter - kChange - 1) / kFadeSteps);
    --FAnimationFrameCounter;
    Invalidate();
  } else if (counter == kChange) {
    ChangePicture();
    SetTransparency(0.0f);
    --FAnimationFrameCounter;
  } else if (counter > 0) {
    SetTransparency(static_cast<float>(kChange - counter) / kFadeSteps);
    Invalidate();
    if (--FAnimationFrameCounter == 0) {
      FLastChange = GetTickCount() + static_cast<std::uint32_t>(GetBackgroundMainMenuRandomTimerInt());
      if (!GetBackgroundMainMenuRandomBool()) FAnimation->SetEnabled(false);
    }
  } else if (GetBackgroundMainMenuRandomBool()) {
    // The change is due twice the interval after the fade-in ended, as the distance is taken
    // without sign from a point that far ahead.
    const auto distance = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(GetTickCount() - FLastChange)));
    // With an interval of 10000 ms the distance starts at 10000, falls to 0 after 10 s and exceeds
    // 10000 again after 20 s; the strict comparison keeps the starting value from triggering a
    // change. The signed 32-bit difference also holds when the tick count wraps.
    if (distance > GetBackgroundMainMenuRandomTimerInt()) FAnimationFrameCounter = kFadeOutFrom;
  } else {
    // Reached when the option went off during the wait. UpdateBackgroundState is then needed to
    // start the timer again.
    FAnimation->SetEnabled(false);
  }
}

// ---- factories ----

TfErrorMsg* CreateErrorMsg(TComponent* AOwner) { return CreateScreen(AOwner, fErrorMsg, "fErrorMsg"); }

TWindow_Msg* CreateWindowMsg(TComponent* AOwner) { return CreateScreen(AOwner, Window_Msg, "Window_Msg"); }

TWindow_Dlg* CreateWindowDlg(TComponent* AOwner) { return CreateScreen(AOwner, Window_Dlg, "Window_Dlg"); }

TfBackground* CreateBackground(TComponent* AOwner) {
  CreateScreen(AOwner, fBackground, "fBackground")->AfterConstruction();
  return fBackground;
}
