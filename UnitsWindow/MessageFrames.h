#pragma once
// The small frames every screen relies on: the plain message window, the confirmation
// window, the error box the main window keeps above every dialog, and the background under
// the main menu. Main thread only.

#include <cstdint>
#include <string>

#include "UnitsWindow/ScreenFrame.h"

class TBilboardObject;
class TCGButton;
class TCGLabel;
class TTimer;

// The error box: text and one button; the main window shows and closes it.
class TfErrorMsg : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TfErrorMsg() override;
  void DesignLayout();

  TCGLabel* L_Text = nullptr;
  TCGButton* BTN_Next = nullptr;

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

// A message with one button that dismisses it.
class TWindow_Msg : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TWindow_Msg() override;
  void DesignLayout();

  // The picture, the button's caption (AButtonText, or the language's "next" when empty) and
  // the text; the caller shows it.
  void Initialize(const std::string& AMessage, const std::string& AButtonText);
  void BTN_NextClick(TObject* Sender);

  TCGLabel* L_Text = nullptr;
  TCGButton* BTN_Next = nullptr;

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

// A question answered with a confirm or a back button. One question stands at a time: a new
// one (a lost link's, a handed-over link's) withdraws the one standing, whose caller reads that
// it went unanswered.
class TWindow_Dlg : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TWindow_Dlg() override;
  using TCGScreenFrame::ShowModal;
  void DesignLayout();

  enum class TAnswer { daBack, daNext, daWithdrawn };
  // Shows AText (trimmed) over the screen below and returns once it is answered or withdrawn;
  // AOkButton is the confirm caption (the language's "next" when empty).
  TAnswer Ask(const std::string& AText, const std::string& AOkButton);
  // Whether the player confirmed: a withdrawn question counts as refused.
  bool ShowModal(const std::string& AText, const std::string& AOkButton);
  // Closes a standing question unanswered, with whatever was opened over it.
  void Withdraw();
  void Inicialization();
  void BTN_NextClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);

  TCGLabel* L_Text = nullptr;
  TCGButton* BTN_Back = nullptr;
  TCGButton* BTN_Next = nullptr;

private:
  void Answer(TAnswer AAnswer);
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  // The answer of the standing question: each question has its own, so one withdrawn under a
  // newer one never reads the newer one's.
  TAnswer* FAnswer = nullptr;
};

// The picture under the main menu, over the whole scene; with [Main] "BackgroundMainMenuRandom"
// it changes to another picture of the folder now and then, fading out and in.
class TfBackground : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  explicit TfBackground(TComponent* AOwner);
  ~TfBackground() override;
  void DesignLayout();

  // The first picture, chosen and fully transparent; it fades in when the frame first opens.
  void AfterConstruction();
  // Starts the timer when the frame shows and a change is on or a fade is in progress.
  void UpdateBackgroundState();
  // One step of 100 ms: fade out, change, fade in, or wait for the next change.
  void tAnimationTimer();

  TTimer& tAnimation() { return *FAnimation; }
  std::int32_t AnimationFrameCounter() const { return FAnimationFrameCounter; }
  // The picture shown; null when the folder gave none.
  TBilboardObject* Picture() const { return FPicture; }

  // The folder of the pictures.
  static constexpr const char* kFolder = ":active:\\gfx\\interface\\MainMenuFons";

protected:
  void OnOpening() override;
  void OnClosing() override;

private:
  void ChangePicture();
  void SetTransparency(float AValue);

  std::unique_ptr<TTimer> FAnimation;
  std::int32_t FAnimationFrameCounter = 0;
  std::uint32_t FLastChange = 0;  // tick count
  TBilboardObject* FPicture = nullptr;  // the frame's background holds the reference
};

extern TfErrorMsg* fErrorMsg;
extern TWindow_Msg* Window_Msg;
extern TWindow_Dlg* Window_Dlg;
extern TfBackground* fBackground;

// The factories of the program's screen list; each keeps its screen in its global.
TfErrorMsg* CreateErrorMsg(TComponent* AOwner);
TWindow_Msg* CreateWindowMsg(TComponent* AOwner);
TWindow_Dlg* CreateWindowDlg(TComponent* AOwner);
TfBackground* CreateBackground(TComponent* AOwner);

// The error box's text after AMessage joined AOld: the oldest lines go while the whole is
// longer than 400 characters, never a part of AMessage.
std::string JoinErrorText(const std::string& AOld, const std::string& AMessage);
