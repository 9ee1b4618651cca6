#pragma once
// The video tab of the options, the one the main menu and the in-game menu open: the window
// mode, the new font, the borders of other territories, three camera behaviours around events
// and the speeds of event and battle animations. Each row shows its setting in words and marks
// its radio button; a click writes the setting and the settings file at once. Main thread only.

#include <array>
#include <cstdint>

#include "UnitsForm/Options/OptionsBase.h"

class TForm_OptionsVideo : public TfrmOptionsBase {
public:
  using inherited = TfrmOptionsBase;
  using TfrmOptionsBase::TfrmOptionsBase;
  ~TForm_OptionsVideo() override;
  void DesignLayout();

  void InicializationStatic() override;
  void InicializationDynamic() override;

  // Leaves a fixed resolution that held before (oldVal above 1), then applies the mode of the
  // settings to the window.
  void UpdateVideo(std::int32_t oldVal);

  void RBTN_WindowModeClick(TObject* Sender);
  void RBTN_WindowModeWithoutTitleClick(TObject* Sender);
  void RBTN_Font_OnClick(TObject* Sender);
  void RBTN_Font_OffClick(TObject* Sender);
  void RBTN_BorderOtherTerritoriesShow_OnClick(TObject* Sender);
  void RBTN_BorderOtherTerritoriesShow_OffClick(TObject* Sender);
  void RBTN_AutoMoveToZone_OnClick(TObject* Sender);
  void RBTN_AutoMoveToZone_OffClick(TObject* Sender);
  void RBTN_EventsAnimationReturn_OnClick(TObject* Sender);
  void RBTN_EventsAnimationReturn_OffClick(TObject* Sender);
  void RBTN_ManualMoveToZone_OnClick(TObject* Sender);
  void RBTN_ManualMoveToZone_OffClick(TObject* Sender);
  // The three buttons of a speed row write their tag.
  void RBTN_EventsAnimations_Click(TObject* Sender);
  void RBTN_BattlesAnimations_Click(TObject* Sender);

  void SetVideoRadioBTNActive();
  void SetFontRadioBTNActive();
  void SetBorderOtherTerritoriesShowRadioBTNActive();
  void SetAutoMoveToZoneRadioBTNActive();
  void SetEventsAnimationReturnRadioBTNActive();
  void SetManualMoveToZoneRadioBTNActive();
  void SetEventsAnimationsRadioBTNActive();
  void SetBattlesAnimationsRadioBTNActive();

  std::array<TCGLabel*, 8> L_Text{};     // L_Text1 .. L_Text8, the rows' captions
  std::array<TCGLabel*, 8> L_Current{};  // L_Current_1 .. L_Current_8
  TCGLabel* L_Video_Status = nullptr;
  TCGLabel* L_Font_Status = nullptr;
  TCGLabel* L_BorderOtherTerritoriesShow_Status = nullptr;
  TCGLabel* L_AutoMoveToZone_Status = nullptr;
  TCGLabel* L_EventsAnimationReturn_Status = nullptr;
  TCGLabel* L_ManualMoveToZone_Status = nullptr;
  TCGLabel* L_EventsAnimations_Status = nullptr;
  TCGLabel* L_BattlesAnimations_Status = nullptr;
  TCGLabel* L_Video_Hint = nullptr;
  TCGLabel* L_BorderOtherTerritoriesShow_Hint = nullptr;
  TCGLabel* L_AutoMoveToZone_Hint = nullptr;
  TCGLabel* L_EventsAnimationReturn_Hint = nullptr;
  TCGLabel* L_ManualMoveToZone_Hint = nullptr;
  TCGLabel* L_EventsAnimations_Hint = nullptr;
  TCGLabel* L_BattlesAnimations_Hint = nullptr;
  TCGLabel* L_TextNeedRestart = nullptr;
  TCGButton* RBTN_WindowMode = nullptr;
  TCGButton* RBTN_WindowModeWithoutTitle = nullptr;
  TCGButton* RBTN_Font_On = nullptr;
  TCGButton* RBTN_Font_Off = nullptr;
  TCGButton* RBTN_BorderOtherTerritoriesShow_On = nullptr;
  TCGButton* RBTN_BorderOtherTerritoriesShow_Off = nullptr;
  TCGButton* RBTN_AutoMoveToZone_On = nullptr;
  TCGButton* RBTN_AutoMoveToZone_Off = nullptr;
  TCGButton* RBTN_EventsAnimationReturn_On = nullptr;
  TCGButton* RBTN_EventsAnimationReturn_Off = nullptr;
  TCGButton* RBTN_ManualMoveToZone_On = nullptr;
  TCGButton* RBTN_ManualMoveToZone_Off = nullptr;
  TCGButton* RBTN_EventsAnimations_On = nullptr;    // writes 4
  TCGButton* RBTN_EventsAnimations_Fast = nullptr;  // writes 1
  TCGButton* RBTN_EventsAnimations_Off = nullptr;   // writes 0
  TCGButton* RBTN_BattlesAnimations_On = nullptr;   // writes 3
  TCGButton* RBTN_BattlesAnimations_Fast = nullptr;
  TCGButton* RBTN_BattlesAnimations_Off = nullptr;

private:
  // A Boolean row: the status label in words and the marked button.
  static void ShowSwitch(bool AValue, TCGLabel& AStatus, TCGButton& AOn, TCGButton& AOff);
  // A speed row: off (0), fast (1) or on (2 and more).
  static void ShowSpeed(std::int32_t AValue, TCGLabel& AStatus, TCGButton& AOn, TCGButton& AFast, TCGButton& AOff);
  // Writes a Boolean of a row, saves the file and shows the row again.
  void WriteSwitch(const char* ASection, const char* AKey, bool AValue, void (TForm_OptionsVideo::*ARefresh)());
  void WriteWindowMode(std::int32_t AMode);
};

extern TForm_OptionsVideo* Form_OptionsVideo;

TForm_OptionsVideo* CreateOptionsVideo(TComponent* AOwner);
