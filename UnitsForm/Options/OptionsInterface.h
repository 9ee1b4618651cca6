#pragma once
// The interface tab of the options: how much the game log shows, whether battle reports open
// as windows at the start of a turn or wait in the notification centre, whether the game log
// opens when the turn ends, the interface scaling and the random change of the main menu's
// background. A changed log detail rebuilds the game log once, when the tab closes. Main thread
// only.

#include <array>
#include <cstdint>

#include "UnitsForm/Options/OptionsBase.h"

class TForm_OptionsInterface : public TfrmOptionsBase {
public:
  using inherited = TfrmOptionsBase;
  using TfrmOptionsBase::TfrmOptionsBase;
  ~TForm_OptionsInterface() override;
  void DesignLayout();

  void InicializationStatic() override;
  void InicializationDynamic() override;

  void RBTN_PriorityGameLog_1Click(TObject* Sender);
  void RBTN_PriorityGameLog_2Click(TObject* Sender);
  void RBTN_PriorityGameLog_3Click(TObject* Sender);
  void RBTN_PriorityGameLog_4Click(TObject* Sender);
  // The three buttons of the notification centre write their tag.
  void RBTN_NotificationsCenter_Click(TObject* Sender);
  void RBTN_ShowGameLogEndRound_OnClick(TObject* Sender);
  void RBTN_ShowGameLogEndRound_OffClick(TObject* Sender);
  void RBTN_Scale_AutoClick(TObject* Sender);
  void RBTN_Scale_OnClick(TObject* Sender);
  void RBTN_Scale_OffClick(TObject* Sender);
  // Switching the change on starts the background's timer at once when it shows.
  void RBTN_BackgroundMainMenuRandom_OnClick(TObject* Sender);
  void RBTN_BackgroundMainMenuRandom_OffClick(TObject* Sender);

  void SetPriorityGameLogRadioBTNActive();
  void SetNotificationsCenterRadioBTNActive();
  void SetShowGameLogEndStepRadioBTNActive();
  void SetScaleRadioBTNActive();
  void SetBackgroundMainMenuRandomRadioBTNActive();

  std::array<TCGLabel*, 5> L_Text{};
  std::array<TCGLabel*, 5> L_Current{};
  TCGLabel* L_PriorityGameLog_Status = nullptr;
  TCGLabel* L_Notification_Status = nullptr;
  TCGLabel* L_ShowGameLogEndRound_Status = nullptr;
  TCGLabel* L_Scale_Status = nullptr;
  TCGLabel* L_BackgroundMainMenuRandom_Status = nullptr;
  TCGLabel* L_PriorityGameLog_Hint = nullptr;
  TCGLabel* L_Notification_Hint = nullptr;
  TCGLabel* L_ShowGameLogEndRound_Hint = nullptr;
  TCGLabel* L_BackgroundMainMenuRandom_Hint = nullptr;
  TCGLabel* L_NeedRestart = nullptr;
  std::array<TCGButton*, 4> RBTN_PriorityGameLog{};  // RBTN_PriorityGameLog_1 .. _4
  TCGButton* RBTN_NotificationsCenter_Off = nullptr;   // 0: every report opens
  TCGButton* RBTN_NotificationsCenter_Part = nullptr;  // 1
  TCGButton* RBTN_NotificationsCenter_On = nullptr;    // 2: none opens
  TCGButton* RBTN_ShowGameLogEndRound_On = nullptr;
  TCGButton* RBTN_ShowGameLogEndRound_Off = nullptr;
  TCGButton* RBTN_Scale_Auto = nullptr;
  TCGButton* RBTN_Scale_On = nullptr;
  TCGButton* RBTN_Scale_Off = nullptr;
  TCGButton* RBTN_BackgroundMainMenuRandom_On = nullptr;
  TCGButton* RBTN_BackgroundMainMenuRandom_Off = nullptr;

  // The game-log detail when the tab was last filled.
  std::int32_t LastLogLevel = 0;

protected:
  // The inherited closing; then, in a running game whose log detail changed, the game log is
  // rebuilt.
  void OnClosing() override;

private:
  // Shows the new value's text at once, writes it, saves the file and shows the row again.
  void WriteRow(TCGLabel& AStatus, const char* AText, const char* AKey, std::int32_t AValue,
                void (TForm_OptionsInterface::*ARefresh)());
  void WriteRow(TCGLabel& AStatus, const char* AText, const char* AKey, bool AValue,
                void (TForm_OptionsInterface::*ARefresh)());
};

extern TForm_OptionsInterface* Form_OptionsInterface;

TForm_OptionsInterface* CreateOptionsInterface(TComponent* AOwner);
