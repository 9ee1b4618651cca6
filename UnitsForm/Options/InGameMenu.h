#pragma once
// The small menu the world screen's options button opens during a game: load and save (the
// saves list), the options, leaving the game for the main menu, leaving the program, back.
// Loading and saving show only while the active player may act, loading only in a local game.
// While the menu is open (an option tab over it included) a local game's countdown holds at its
// last second.
// Main thread only.

#include <cstdint>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGLabel;

class TWindow_Options : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TWindow_Options() override;
  void DesignLayout();

  // InicializationStatic, then InicializationDynamic.
  void Inicialization();
  void InicializationStatic();
  // The visibility of load and save, then the title.
  void InicializationDynamic();
  // Load and save may show in a lone spectator's game while its end-of-turn button may be
  // pressed, or while the active player may act; load only in a local game. Neither without a
  // lobby.
  void InicializationWatcherMode();
  // How the world screen opens the menu: over the hidden world, leaving shown.
  void ShowFromWorld();

  void BTN_LoadClick(TObject* Sender);
  void BTN_SaveClick(TObject* Sender);
  void BTN_OptionsClick(TObject* Sender);
  // Both ask first; a refusal changes nothing.
  void BTN_LeaveSessionClick(TObject* Sender);
  void BTN_LeaveGameClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);

  TCGLabel* L_Form = nullptr;
  TCGButton* BTN_Load = nullptr;
  TCGButton* BTN_Save = nullptr;
  TCGButton* BTN_Options = nullptr;
  TCGButton* BTN_LeaveSession = nullptr;
  TCGButton* BTN_LeaveGame = nullptr;
  TCGButton* BTN_Back = nullptr;

  static constexpr std::int32_t kWidth = 500;
  static constexpr std::int32_t kHeight = 500;

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void ShowSavesList(bool ASave);
};

extern TWindow_Options* Window_Options;

TWindow_Options* CreateWindowOptions(TComponent* AOwner);
