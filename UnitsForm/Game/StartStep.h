#pragma once
// The window that opens a player's turn with the fraction's emblem and name. When several
// players share the game and a start timer is set, it counts the seconds down and closes by
// itself at zero, but only while it is the current dialog: a window opened above it (an event
// of the turn) is never closed under the player, the count waits for it. Main thread only.

#include <cstdint>
#include <memory>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGImage;
class TCGLabel;
class TTimer;

class TWindow_StartStep : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  explicit TWindow_StartStep(TComponent* AOwner);
  ~TWindow_StartStep() override;
  void DesignLayout();

  // The active player's fraction and the countdown; the world screen then shows the window.
  void Inicialization();
  // Counts while seconds are left (the world screen's countdowns run again).
  void EnsureAutoSkipEnabled();
  // Stops counting (a player reconnects, the world screen's countdowns pause).
  void PauseAutoSkip();
  void tAutoCloseTimer();
  void BTN_NextClick(TObject* Sender);

  std::int32_t TimeToClose() const { return FTimeToClose; }

  TCGLabel* L_Form = nullptr;
  TCGImage* Logo_Group = nullptr;
  TCGLabel* L_Group_Name = nullptr;
  TCGLabel* L_Text = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGLabel* L_Timer = nullptr;
  TCGButton* BTN_Next = nullptr;
  std::unique_ptr<TTimer> tAutoClose;

  static constexpr std::int32_t kWidth = 560;
  static constexpr std::int32_t kHeight = 520;

private:
  void InicializationStatic();
  void InicializationDynamic();
  void ShowTimer();
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  std::int32_t FTimeToClose = 0;  // seconds; 0 when stopped
};

extern TWindow_StartStep* Window_StartStep;

// The countdowns of a player's turn run again, or pause while a player reconnects: the world
// screen's and the start-of-turn window's.
void RestartTurnCountdowns();
void PauseTurnCountdowns();

TWindow_StartStep* CreateStartStep(TComponent* AOwner);
