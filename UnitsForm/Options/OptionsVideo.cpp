/*
 * Builds a settings screen of eight rows and keeps each row in step with the engine settings.
 * DesignLayout creates the labels and radio buttons and has to run first, because the other
 * methods use those pointers without checking them. InicializationStatic fills in the fixed texts;
 * InicializationDynamic reads the settings and marks the buttons. A click writes one setting and
 * saves the file, and its row is redrawn by the same method that drew it at the start, which reads
 * the value back. The form itself keeps no copy of a setting.
 */
#include "UnitsForm/Options/OptionsVideo.h"

#include <string>

#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "UnitsWindow/WindowMode.h"

// Handed to CreateScreen by the factory at the end and cleared by the destructor, so test it for
// null before use.
TForm_OptionsVideo* Form_OptionsVideo = nullptr;

namespace optionsvideo {

constexpr std::int32_t kHintLeft = 940;
constexpr std::int32_t kHintWidth = 320;
constexpr TColor kHintColour = 0xB0D8F0;
// The tags of the two On buttons, written to the settings as they are. Both must stay at 2 or
// above, since ShowSpeed shows smaller values as Fast or Off.
constexpr std::int32_t kNormalEvents = 4;
constexpr std::int32_t kNormalBattles = 3;
// Has to stay 1: ShowSpeed compares with a literal 1 to recognise the fast speed.
constexpr std::int32_t kFast = 1;

}  // namespace optionsvideo

TForm_OptionsVideo::~TForm_OptionsVideo() {
  // Cleared only when it still points here, so the end of one instance does not wipe the pointer
  // to another.
  if (Form_OptionsVideo == this) Form_OptionsVideo = nullptr;
}

// Works in dependency order: the hint labels come before the radio buttons, because each button is
// given its hint label as a pointer value and would get null if the order were turned round.
void TForm_OptionsVideo::DesignLayout() {
  // Rows count from 0 but component names from 1: row 0 makes L_Text1 and L_Current_1, row 7 makes
  // L_Text8 and L_Current_8.
  for (std::int32_t row = 0; row < 8; ++row) {
    const std::string number = std::to_string(row + 1);
    L_Text[static_cast<std::size_t>(row)] = RowLabel("L_Text" + number, row, kCaptionLeft, kCaptionWidth);
    L_Current[static_cast<std::size_t>(row)] = RowLabel("L_Current_" + number, row, kCurrentLeft, kCurrentWidth);
  }
  const auto status = [&](const char* AName, std::int32_t ARow) { return RowLabel(AName, ARow, kStatusLeft, kStatusWidth); };
  const auto hint = [&](const char* AName, std::int32_t ARow) {
    return RowLabel(AName, ARow, optionsvideo::kHintLeft, optionsvideo::kHintWidth, optionsvideo::kHintColour);
  };
  L_Video_Status = status("L_Video_Status", 0);
  L_Font_Status = status("L_Font_Status", 1);
  L_BorderOtherTerritoriesShow_Status = status("L_BorderOtherTerritoriesShow_Status", 2);
  L_AutoMoveToZone_Status = status("L_AutoMoveToZone_Status", 3);
  L_EventsAnimationReturn_Status = status("L_EventsAnimationReturn_Status", 4);
  L_ManualMoveToZone_Status = status("L_ManualMoveToZone_Status", 5);
  L_EventsAnimations_Status = status("L_EventsAnimations_Status", 6);
  L_BattlesAnimations_Status = status("L_BattlesAnimations_Status", 7);
  L_Video_Hint = hint("L_Video_Hint", 0);
  // Row 1 uses its hint column for a standing notice, filled once in InicializationStatic. That is
  // why the two font buttons below are created with no hint label.
  L_TextNeedRestart = hint("L_TextNeedRestart", 1);
  L_BorderOtherTerritoriesShow_Hint = hint("L_BorderOtherTerritoriesShow_Hint", 2);
  L_AutoMoveToZone_Hint = hint("L_AutoMoveToZone_Hint", 3);
  L_EventsAnimationReturn_Hint = hint("L_EventsAnimationReturn_Hint", 4);
  L_ManualMoveToZone_Hint = hint("L_ManualMoveToZone_Hint", 5);
  L_EventsAnimations_Hint = hint("L_EventsAnimations_Hint", 6);
  L_BattlesAnimations_Hint = hint("L_BattlesAnimations_Hint", 7);

  // Places a button by column: column 0 stands at kRadioLeft, column 2 two pitches further right.
  // The click handlers of this form read ATag only in the two speed rows; the others have their
  // value written into the handler.
  const auto radio = [&](const char* AName, std::int32_t ARow, std::int32_t AColumn, std::intptr_t ATag, TCGLabel* AHint,
                         void (TForm_OptionsVideo::*AClick)(TObject*)) {
    TCGButton* button = RowRadio(AName, ARow, kRadioLeft + AColumn * kRadioPitch, ATag, AHint);
    button->OnClick = Handler(AClick);
    return button;
  };
  using T = TForm_OptionsVideo;
  // The tags 0 and 1 equal the modes that the two handlers write and that SetVideoRadioBTNActive
  // compares with.
  RBTN_WindowMode = radio("RBTN_WindowMode", 0, 0, 0, L_Video_Hint, &T::RBTN_WindowModeClick);
  RBTN_WindowModeWithoutTitle = radio("RBTN_WindowModeWithoutTitle", 0, 1, 1, L_Video_Hint, &T::RBTN_WindowModeWithoutTitleClick);
  RBTN_Font_On = radio("RBTN_Font_On", 1, 0, 1, nullptr, &T::RBTN_Font_OnClick);
  RBTN_Font_Off = radio("RBTN_Font_Off", 1, 1, 0, nullptr, &T::RBTN_Font_OffClick);
  RBTN_BorderOtherTerritoriesShow_On = radio("RBTN_BorderOtherTerritoriesShow_On", 2, 0, 1, L_BorderOtherTerritoriesShow_Hint,
                                             &T::RBTN_BorderOtherTerritoriesShow_OnClick);
  RBTN_BorderOtherTerritoriesShow_Off = radio("RBTN_BorderOtherTerritoriesShow_Off", 2, 1, 0,
                                              L_BorderOtherTerritoriesShow_Hint, &T::RBTN_BorderOtherTerritoriesShow_OffClick);
  RBTN_AutoMoveToZone_On = radio("RBTN_AutoMoveToZone_On", 3, 0, 1, L_AutoMoveToZone_Hint, &T::RBTN_AutoMoveToZone_OnClick);
  RBTN_AutoMoveToZone_Off = radio("RBTN_AutoMoveToZone_Off", 3, 1, 0, L_AutoMoveToZone_Hint, &T::RBTN_AutoMoveToZone_OffClick);
  RBTN_EventsAnimationReturn_On = radio("RBTN_EventsAnimationReturn_On", 4, 0, 1, L_EventsAnimationReturn_Hint,
                                        &T::RBTN_EventsAnimationReturn_OnClick);
  RBTN_EventsAnimationReturn_Off = radio("RBTN_EventsAnimationReturn_Off", 4, 1, 0, L_EventsAnimationReturn_Hint,
                                         &T::RBTN_EventsAnimationReturn_OffClick);
  RBTN_ManualMoveToZone_On = radio("RBTN_ManualMoveToZone_On", 5, 0, 1, L_ManualMoveToZone_Hint,
                                   &T::RBTN_ManualMoveToZone_OnClick);
  RBTN_ManualMoveToZone_Off = radio("RBTN_ManualMoveToZone_Off", 5, 1, 0, L_ManualMoveToZone_Hint,
                                    &T::RBTN_ManualMoveToZone_OffClick);
  // The three buttons share one handler, so the tag alone decides what is stored: 4, 1 or 0 from
  // left to right.
  RBTN_EventsAnimations_On = radio("RBTN_EventsAnimations_On", 6, 0, optionsvideo::kNormalEvents, L_EventsAnimations_Hint,
                                   &T::RBTN_EventsAnimations_Click);
  RBTN_EventsAnimations_Fast = radio("RBTN_EventsAnimations_Fast", 6, 1, optionsvideo::kFast, L_EventsAnimations_Hint,
                                     &T::RBTN_EventsAnimations_Click);
  RBTN_EventsAnimations_Off = radio("RBTN_EventsAnimations_Off", 6, 2, 0, L_EventsAnimations_Hint, &T::RBTN_EventsAnimations_Click);
  // Same scheme as the row above, but normal speed is stored as 3 here, not 4.
  RBTN_BattlesAnimations_On = radio("RBTN_BattlesAnimations_On", 7, 0, optionsvideo::kNormalBattles, L_BattlesAnimations_Hint,
                                    &T::RBTN_BattlesAnimations_Click);
  RBTN_BattlesAnimations_Fast = radio("RBTN_BattlesAnimations_Fast", 7, 1, optionsvideo::kFast, L_BattlesAnimations_Hint,
                                      &T::RBTN_BattlesAnimations_Click);
  RBTN_BattlesAnimations_Off = radio("RBTN_BattlesAnimations_Off", 7, 2, 0, L_BattlesAnimations_Hint,
                                     &T::RBTN_BattlesAnimations_Click);
}

// Sets what does not depend on the current settings. The status labels are left to the
// Set...Active methods.
void TForm_OptionsVideo::InicializationStatic() {
  TfrmOptionsBase::InicializationStatic();
  // This form is the video tab, so the button leading to it is switched off.
  BTN_TabVideo->SetEnabled(false);
  // The caption keys count from 1 like the label names: i = 0 reads Text1, i = 7 reads Text8. The
  // second text is the same for all rows.
  for (std::size_t i = 0; i < L_Text.size(); ++i) {
    L_Text[i]->SetCaption(GetTextFromFile("[Form_OptionsVideo].Text" + std::to_string(i + 1)));
    L_Current[i]->SetCaption(GetTextFromFile("[Form_Options].Text.Current"));
  }
  L_TextNeedRestart->SetCaption(GetTextFromFile("[Form_OptionsVideo].TextNeedRestart"));
  L_CurrenTab->SetCaption(GetTextFromFile("[Form_Options].Text.TabVideo"));
  RBTN_WindowMode->SetHint(GetTextFromFile("[Form_Options].Text.WindowWithBorder"));
  RBTN_WindowModeWithoutTitle->SetHint(GetTextFromFile("[Form_Options].Text.WindowWithoutBorder"));
  // Read once here and shared by the buttons below; the status labels fetch the same On, Off and
  // Fast keys, so button hints and status use the same words.
  const std::string on = GetTextFromFile("[Form_Options].Text.On");
  const std::string off = GetTextFromFile("[Form_Options].Text.Off");
  const std::string fast = GetTextFromFile("[Form_Options].Text.Fast");
  // The font buttons are left out of both lists, as they have no hint label. A new row with a hint
  // needs its buttons added here.
  for (TCGButton* button : {RBTN_BorderOtherTerritoriesShow_On, RBTN_AutoMoveToZone_On, RBTN_EventsAnimationReturn_On,
                            RBTN_ManualMoveToZone_On, RBTN_EventsAnimations_On, RBTN_BattlesAnimations_On})
    button->SetHint(on);
  for (TCGButton* button : {RBTN_BorderOtherTerritoriesShow_Off, RBTN_AutoMoveToZone_Off, RBTN_EventsAnimationReturn_Off,
                            RBTN_ManualMoveToZone_Off, RBTN_EventsAnimations_Off, RBTN_BattlesAnimations_Off})
    button->SetHint(off);
  RBTN_EventsAnimations_Fast->SetHint(fast);
  RBTN_BattlesAnimations_Fast->SetHint(fast);
}

// Each call below reads its own setting and touches only the widgets of its own row, so their
// order among themselves does not matter. A new row needs its call here, or it would show no state
// until its first click.
void TForm_OptionsVideo::InicializationDynamic() {
  TfrmOptionsBase::InicializationDynamic();
  SetVideoRadioBTNActive();
  SetBorderOtherTerritoriesShowRadioBTNActive();
  SetFontRadioBTNActive();
  SetAutoMoveToZoneRadioBTNActive();
  SetManualMoveToZoneRadioBTNActive();
  SetEventsAnimationsRadioBTNActive();
  SetBattlesAnimationsRadioBTNActive();
  SetEventsAnimationReturnRadioBTNActive();
}

// oldVal has to be the mode read before the new one was written. With an old mode of 2 the default
// screen is restored first and the window sized afterwards; with 0 or 1 only the sizing runs.
void TForm_OptionsVideo::UpdateVideo(std::int32_t oldVal) {
  if (oldVal > 1) ReturnToDefaultScreeen();
  LoadingWorldFormSize();
}

// ---- the rows ----

void TForm_OptionsVideo::ShowSwitch(bool AValue, TCGLabel& AStatus, TCGButton& AOn, TCGButton& AOff) {
  // The two buttons get opposite values, so exactly one of them is marked whatever the setting is.
  AStatus.SetCaption(GetTextFromFile(AValue ? "[Form_Options].Text.On" : "[Form_Options].Text.Off"));
  SetRadioPictures(AOn, AValue);
  SetRadioPictures(AOff, !AValue);
}

void TForm_OptionsVideo::ShowSpeed(std::int32_t AValue, TCGLabel& AStatus, TCGButton& AOn, TCGButton& AFast,
                                   TCGButton& AOff) {
  // Covers every integer, not just the values the buttons write: -1 and 0 read as Off, 1 as Fast,
  // and 2, 3 or 4 as On.
  const char* key = AValue <= 0 ? "[Form_Options].Text.Off" : AValue == 1 ? "[Form_Options].Text.Fast" : "[Form_Options].Text.On";
  AStatus.SetCaption(GetTextFromFile(key));
  // These three tests split the integers at the same points as the key above, so one button is
  // marked and it agrees with the words. Change the limits in both places together.
  SetRadioPictures(AOff, AValue <= 0);
  SetRadioPictures(AFast, AValue == 1);
  SetRadioPictures(AOn, AValue >= 2);
}

void TForm_OptionsVideo::SetVideoRadioBTNActive() {
  const std::int32_t mode = GetVideoSettingsInt();
  // A mode without a title leaves the caption as it was instead of blanking it.
  if (const std::string title = VideoModeTitle(mode); !title.empty()) L_Video_Status->SetCaption(title);
  // The row has buttons for modes 0 and 1 only. With any other mode, such as 2, neither is marked
  // and only the status label can tell which mode holds.
  SetRadioPictures(*RBTN_WindowMode, mode == 0);
  SetRadioPictures(*RBTN_WindowModeWithoutTitle, mode == 1);
}

// Takes no value and reads the setting itself. This lets the same method serve the opening of the
// form and, through a member pointer, the refresh in WriteSwitch; the other On/Off rows work
// alike.
void TForm_OptionsVideo::SetFontRadioBTNActive() {
  ShowSwitch(GetGameNewFontBool(), *L_Font_Status, *RBTN_Font_On, *RBTN_Font_Off);
}

void TForm_OptionsVideo::SetBorderOtherTerritoriesShowRadioBTNActive() {
  ShowSwitch(GetGlobalMapSettingsBorderOtherTerritoriesShowBool(), *L_BorderOtherTerritoriesShow_Status,
             *RBTN_BorderOtherTerritoriesShow_On, *RBTN_BorderOtherTerritoriesShow_Off);
}

void TForm_OptionsVideo::SetAutoMoveToZoneRadioBTNActive() {
  ShowSwitch(GetAutoMoveToZoneBool(), *L_AutoMoveToZone_Status, *RBTN_AutoMoveToZone_On, *RBTN_AutoMoveToZone_Off);
}

void TForm_OptionsVideo::SetEventsAnimationReturnRadioBTNActive() {
  ShowSwitch(GetEventsAnimationReturnBool(), *L_EventsAnimationReturn_Status, *RBTN_EventsAnimationReturn_On,
             *RBTN_EventsAnimationReturn_Off);
}

void TForm_OptionsVideo::SetManualMoveToZoneRadioBTNActive() {
  ShowSwitch(GetManualMoveToZoneBool(), *L_ManualMoveToZone_Status, *RBTN_ManualMoveToZone_On, *RBTN_ManualMoveToZone_Off);
}

// A stored 2 or 3 is shown as On too, although a click on that button would store 4.
void TForm_OptionsVideo::SetEventsAnimationsRadioBTNActive() {
  ShowSpeed(GetEventsAnimationsInt(), *L_EventsAnimations_Status, *RBTN_EventsAnimations_On, *RBTN_EventsAnimations_Fast,
            *RBTN_EventsAnimations_Off);
}

// Here the On button stores 3, which falls in the same "2 and more" range of ShowSpeed.
void TForm_OptionsVideo::SetBattlesAnimationsRadioBTNActive() {
  ShowSpeed(GetBattlesAnimationsInt(), *L_BattlesAnimations_Status, *RBTN_BattlesAnimations_On,
            *RBTN_BattlesAnimations_Fast, *RBTN_BattlesAnimations_Off);
}

// ---- the clicks ----

void TForm_OptionsVideo::WriteSwitch(const char* ASection, const char* AKey, bool AValue,
                                     void (TForm_OptionsVideo::*ARefresh)()) {
  // The write comes first because ARefresh reads the setting back. ASection and AKey must
  // therefore name the very setting that ARefresh shows, or the click would leave the row looking
  // unchanged.
  TEngineSettings::WriteEngineSettings(ASection, AKey, AValue);
  SaveGameSettingsFile();
  (this->*ARefresh)();
}

// The window mode has its own path, because the change must also be applied to the window and
// needs the mode that held before.
void TForm_OptionsVideo::WriteWindowMode(std::int32_t AMode) {
  PlayClickSound();
  // Must be read before the write below; afterwards the getter would give the new mode, and
  // UpdateVideo could not tell that a fixed resolution has to be left.
  const std::int32_t old = GetVideoSettingsInt();
  WriteVideoSettingsInt(AMode);
  // Runs after the write, since UpdateVideo is told only the old mode and takes the new one from
  // the settings.
  UpdateVideo(old);
  SetVideoRadioBTNActive();
  SaveGameSettingsFile();
}

void TForm_OptionsVideo::RBTN_WindowModeClick(TObject*) { WriteWindowMode(0); }
void TForm_OptionsVideo::RBTN_WindowModeWithoutTitleClick(TObject*) { WriteWindowMode(1); }

void TForm_OptionsVideo::RBTN_Font_OnClick(TObject*) {
  WriteSwitch("Main", "NewFont", true, &TForm_OptionsVideo::SetFontRadioBTNActive);
}
void TForm_OptionsVideo::RBTN_Font_OffClick(TObject*) {
  WriteSwitch("Main", "NewFont", false, &TForm_OptionsVideo::SetFontRadioBTNActive);
}
// This pair is stored in the section "GlobalMap"; the other On/Off rows use "Main".
void TForm_OptionsVideo::RBTN_BorderOtherTerritoriesShow_OnClick(TObject*) {
  WriteSwitch("GlobalMap", "BorderOtherTerritoriesShow", true, &TForm_OptionsVideo::SetBorderOtherTerritoriesShowRadioBTNActive);
}
void TForm_OptionsVideo::RBTN_BorderOtherTerritoriesShow_OffClick(TObject*) {
  WriteSwitch("GlobalMap", "BorderOtherTerritoriesShow", false, &TForm_OptionsVideo::SetBorderOtherTerritoriesShowRadioBTNActive);
}
void TForm_OptionsVideo::RBTN_AutoMoveToZone_OnClick(TObject*) {
  WriteSwitch("Main", "AutoMoveToZone", true, &TForm_OptionsVideo::SetAutoMoveToZoneRadioBTNActive);
}
void TForm_OptionsVideo::RBTN_AutoMoveToZone_OffClick(TObject*) {
  WriteSwitch("Main", "AutoMoveToZone", false, &TForm_OptionsVideo::SetAutoMoveToZoneRadioBTNActive);
}
// The On and Off handlers of a row must pass the same key and the same refresh method and differ
// only in the Boolean.
void TForm_OptionsVideo::RBTN_EventsAnimationReturn_OnClick(TObject*) {
  WriteSwitch("Main", "EventsAnimationReturn", true, &TForm_OptionsVideo::SetEventsAnimationReturnRadioBTNActive);
}
void TForm_OptionsVideo::RBTN_EventsAnimationReturn_OffClick(TObject*) {
  WriteSwitch("Main", "EventsAnimationReturn", false, &TForm_OptionsVideo::SetEventsAnimationReturnRadioBTNActive);
}
void TForm_OptionsVideo::RBTN_ManualMoveToZone_OnClick(TObject*) {
  WriteSwitch("Main", "ManualMoveToZone", true, &TForm_OptionsVideo::SetManualMoveToZoneRadioBTNActive);
}
void TForm_OptionsVideo::RBTN_ManualMoveToZone_OffClick(TObject*) {
  WriteSwitch("Main", "ManualMoveToZone", false, &TForm_OptionsVideo::SetManualMoveToZoneRadioBTNActive);
}

// Serves all three buttons of the row. The cast of Sender is unchecked, so attach this handler
// only to components whose tag is a valid speed.
void TForm_OptionsVideo::RBTN_EventsAnimations_Click(TObject* Sender) {
  TEngineSettings::WriteEngineSettings("Main", "EventsAnimations", static_cast<std::int32_t>(static_cast<TComponent*>(Sender)->Tag()));
  SaveGameSettingsFile();
  SetEventsAnimationsRadioBTNActive();
}

void TForm_OptionsVideo::RBTN_BattlesAnimations_Click(TObject* Sender) {
  // The tag is narrowed from intptr_t to the 32-bit integer kept in the settings; the row's tags
  // 3, 1 and 0 fit easily.
  TEngineSettings::WriteEngineSettings("Main", "BattlesAnimations", static_cast<std::int32_t>(static_cast<TComponent*>(Sender)->Tag()));
  SaveGameSettingsFile();
  SetBattlesAnimationsRadioBTNActive();
}

// The factory passes the same global variable that the destructor clears.
TForm_OptionsVideo* CreateOptionsVideo(TComponent* AOwner) { return CreateScreen(AOwner, Form_OptionsVideo, "Form_OptionsVideo"); }
