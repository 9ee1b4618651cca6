#pragma once
// The screen between the choice of a multiplayer kind and the campaigns, for a hot-seat game
// and for hosting a network game: the number of player slots, the turn and start-of-turn
// timers, and the players' names (hot seat) or the chat timer and the save password (network
// host). The values go into the lobby the previous screen made and, the timers, names and
// password, into the settings, so the next visit starts from them. Main thread only.

#include <array>
#include <cstdint>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGEdit;
class TCGLabel;
class TCGPanel;

class TForm_MultiplayerSettings : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TForm_MultiplayerSettings() override;
  void DesignLayout();

  // Sets the screen up from the lobby and the settings and pushes it, hiding the screen below.
  void ShowForm();
  void Inicialization();

  void RBTN_PCClick(TObject* Sender);
  void RBTN_PTClick(TObject* Sender);
  void RBTN_STClick(TObject* Sender);
  void RBTN_MTClick(TObject* Sender);
  void E_PlayerChange(TObject* Sender);
  void BTN_NextClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);

  // Whether a radio button shows the marked pictures.
  static bool Marked(const TCGButton& AButton);

  TCGLabel* L_Form = nullptr;
  TCGPanel* P_PlayersCount = nullptr;
  TCGLabel* L_Text2 = nullptr;
  std::array<TCGButton*, 7> RBTN_PC{};  // RBTN_PC_2 .. 8, tags 2 .. 8
  TCGPanel* P_StepTimer = nullptr;
  TCGLabel* L_Text3 = nullptr;
  std::array<TCGButton*, 7> RBTN_PT{};  // RBTN_PT_0 .. 6, tags 0 .. 6
  TCGPanel* P_StartStepTimer = nullptr;
  TCGLabel* L_Text4 = nullptr;
  std::array<TCGButton*, 4> RBTN_ST{};  // RBTN_ST_0 .. 3, tags 0 .. 3
  TCGPanel* cgpMessageTimer = nullptr;
  TCGLabel* L_Text6 = nullptr;
  std::array<TCGButton*, 8> RBTN_MT{};  // RBTN_MT_0 .. 7, tags = milliseconds
  TCGLabel* L_Off1 = nullptr;
  TCGLabel* L_Off2 = nullptr;
  TCGLabel* L_Off3 = nullptr;
  TCGPanel* cgpNames = nullptr;
  TCGLabel* L_Text5 = nullptr;
  std::array<TCGEdit*, 8> E_Player{};  // E_Player1 .. 8
  TCGPanel* cgpSecretKey = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGEdit* cgeSecretKey = nullptr;
  TCGButton* BTN_Back = nullptr;
  TCGButton* BTN_Next = nullptr;

  static constexpr std::int32_t kWidth = 1280;
  static constexpr std::int32_t kHeight = 700;

private:
  void InicializationStatic();
  void InicializationDynamic();
  void DrawPlayersCount();
  void DrawStepTimer();
  void DrawStartTimer();
  void DrawMessageTimer();
  // The names as typed into the eight settings keys.
  void WriteNames();
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TForm_MultiplayerSettings* Form_MultiplayerSettings;

TForm_MultiplayerSettings* CreateMultiplayerSettings(TComponent* AOwner);
