/*
 * Shows and stores five interface options, one per row: game log detail, notification level, log
 * at the end of a round, scaling and the changing menu background. A click writes the setting,
 * saves the file and then calls the row's refresh method, which reads the setting back and marks
 * the button whose tag equals it. Filling the tab uses the same refresh methods, so a row looks
 * the same after a click as after opening. The running game's log is not touched by the clicks but
 * rebuilt once on closing, if its level differs from the one noted when the tab was filled.
 */
#include "UnitsForm/Options/OptionsInterface.h"

#include <string>

#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Options/OptionsGame.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"

TForm_OptionsInterface* Form_OptionsInterface = nullptr;

namespace optionsinterface {

// The widest row has four radio buttons, the last from 810 + 3 * 40 = 930 to 955, so the hints at
// 980 clear it. They end at 1270, inside the frame's 1280.
constexpr std::int32_t kHintLeft = 980;
constexpr std::int32_t kHintWidth = 290;
constexpr TColor kHintColour = 0xB0D8F0;

// The texts of the rows' values.
constexpr const char* kLogTexts[] = {"[Form_Options].Text.Log1", "[Form_Options].Text.Log2", "[Form_Options].Text.Log3",
                                     "[Form_Options].Text.Log4"};
// The position is the stored level: 0, 1, 2. It has to agree with the tags given in DesignLayout,
// so the entries cannot be reordered alone.
constexpr const char* kNotificationTexts[] = {"[Form_Options].Text.All", "[Form_Options].Text.Part",
                                              "[Form_Options].Text.No"};
// Here 2 stands for off and 0 for automatic, unlike the on/off rows, where 0 is off.
constexpr const char* kScaleTexts[] = {"[Form_Options].Text.Auto", "[Form_Options].Text.On", "[Form_Options].Text.Off"};
constexpr const char* kOn = "[Form_Options].Text.On";
constexpr const char* kOff = "[Form_Options].Text.Off";

// The text of AValue among ATexts (the values 0 .. N-1 from AFirst on); null for another value.
template <std::size_t N>
const char* ValueText(const char* const (&ATexts)[N], std::int32_t AValue, std::int32_t AFirst = 0) {
  // The log levels start at 1, so level 4 with AFirst 1 gives index 3, the last text. Level 0
  // gives -1 and level 5 gives 4, both outside the array, hence null.
  const std::int32_t index = AValue - AFirst;
  return index >= 0 && index < static_cast<std::int32_t>(N) ? ATexts[index] : nullptr;
}

// A row whose value picks one of its buttons: the status text (unchanged for a value without
// one) and the marked button.
template <std::size_t N>
void ShowChoice(TCGLabel& AStatus, const char* AText, TCGButton* const (&AButtons)[N], std::int32_t AValue) {
  if (AText) AStatus.SetCaption(GetTextFromFile(AText));
  // Every button is redrawn, which also takes the mark off the one chosen before. A value that
  // matches no tag leaves the whole row unmarked.
  for (TCGButton* button : AButtons) TfrmOptionsBase::SetRadioPictures(*button, button->Tag() == AValue);
}

}  // namespace optionsinterface

TForm_OptionsInterface::~TForm_OptionsInterface() {
  // The global is cleared only if it still points to this instance, so another one registered
  // since then stays reachable.
  if (Form_OptionsInterface == this) Form_OptionsInterface = nullptr;
}

void TForm_OptionsInterface::DesignLayout() {
  for (std::int32_t row = 0; row < 5; ++row) {
    // Rows count from 0 but names from 1: row 0 holds L_Text1 and L_Current_1. The captions
    // "Text1" to "Text5" follow the same numbering.
    const std::string number = std::to_string(row + 1);
    L_Text[static_cast<std::size_t>(row)] = RowLabel("L_Text" + number, row, kCaptionLeft, kCaptionWidth);
    L_Current[static_cast<std::size_t>(row)] = RowLabel("L_Current_" + number, row, kCurrentLeft, kCurrentWidth);
  }
  // A value too long for the column (the notifications' "attacks by fractions only") takes two lines of the row.
  const auto status = [&](const char* AName, std::int32_t ARow) {
    TCGLabel* label = RowLabel(AName, ARow, kStatusLeft, kStatusWidth);
    label->SetWordWrap(true);
    return label;
  };
  // So does a hint too long for its column (the same choice's, in Russian).
  const auto hint = [&](const char* AName, std::int32_t ARow) {
    TCGLabel* label =
        RowLabel(AName, ARow, optionsinterface::kHintLeft, optionsinterface::kHintWidth, optionsinterface::kHintColour);
    label->SetWordWrap(true);
    return label;
  };
  L_PriorityGameLog_Status = status("L_PriorityGameLog_Status", 0);
  L_Notification_Status = status("L_Notification_Status", 1);
  L_ShowGameLogEndRound_Status = status("L_ShowGameLogEndRound_Status", 2);
  L_Scale_Status = status("L_Scale_Status", 3);
  L_BackgroundMainMenuRandom_Status = status("L_BackgroundMainMenuRandom_Status", 4);
  L_PriorityGameLog_Hint = hint("L_PriorityGameLog_Hint", 0);
  L_Notification_Hint = hint("L_Notification_Hint", 1);
  L_ShowGameLogEndRound_Hint = hint("L_ShowGameLogEndRound_Hint", 2);
  L_NeedRestart = hint("L_NeedRestart", 3);
  L_BackgroundMainMenuRandom_Hint = hint("L_BackgroundMainMenuRandom_Hint", 4);

  using T = TForm_OptionsInterface;
  // AColumn is only the place, 810 + AColumn * 40, while ATag is the value. The two differ in some
  // rows: log level 1 stands in column 0, and "on" with tag 1 stands left of "off" with tag 0.
  const auto radio = [&](const std::string& AName, std::int32_t ARow, std::int32_t AColumn, std::intptr_t ATag,
                         TCGLabel* AHint, void (T::*AClick)(TObject*)) {
    TCGButton* button = RowRadio(AName, ARow, kRadioLeft + AColumn * kRadioPitch, ATag, AHint);
    button->OnClick = Handler(AClick);
    return button;
  };
  // Runs parallel to the buttons: entry i handles the button with tag i + 1, so the order here
  // must follow the levels.
  void (T::*logClicks[])(TObject*) = {&T::RBTN_PriorityGameLog_1Click, &T::RBTN_PriorityGameLog_2Click,
                                      &T::RBTN_PriorityGameLog_3Click, &T::RBTN_PriorityGameLog_4Click};
  for (std::int32_t i = 0; i < 4; ++i)
    RBTN_PriorityGameLog[static_cast<std::size_t>(i)] =
        radio("RBTN_PriorityGameLog_" + std::to_string(i + 1), 0, i, i + 1, L_PriorityGameLog_Hint, logClicks[i]);
  // These three share one handler, which writes the tag as the new level. A wrong tag would
  // therefore store a wrong setting, not just mark the wrong button.
  RBTN_NotificationsCenter_Off = radio("RBTN_NotificationsCenter_Off", 1, 0, 0, L_Notification_Hint, &T::RBTN_NotificationsCenter_Click);
  RBTN_NotificationsCenter_Part = radio("RBTN_NotificationsCenter_Part", 1, 1, 1, L_Notification_Hint, &T::RBTN_NotificationsCenter_Click);
  RBTN_NotificationsCenter_On = radio("RBTN_NotificationsCenter_On", 1, 2, 2, L_Notification_Hint, &T::RBTN_NotificationsCenter_Click);
  // Tags 1 and 0 match what the refresh method passes for true and false.
  RBTN_ShowGameLogEndRound_On = radio("RBTN_ShowGameLogEndRound_On", 2, 0, 1, L_ShowGameLogEndRound_Hint,
                                      &T::RBTN_ShowGameLogEndRound_OnClick);
  RBTN_ShowGameLogEndRound_Off = radio("RBTN_ShowGameLogEndRound_Off", 2, 1, 0, L_ShowGameLogEndRound_Hint,
                                       &T::RBTN_ShowGameLogEndRound_OffClick);
  // No hint label is given, because the hint column of this row holds L_NeedRestart, whose fixed
  // text must stay visible.
  RBTN_Scale_Auto = radio("RBTN_Scale_Auto", 3, 0, 0, nullptr, &T::RBTN_Scale_AutoClick);
  RBTN_Scale_On = radio("RBTN_Scale_On", 3, 1, 1, nullptr, &T::RBTN_Scale_OnClick);
  RBTN_Scale_Off = radio("RBTN_Scale_Off", 3, 2, 2, nullptr, &T::RBTN_Scale_OffClick);
  RBTN_BackgroundMainMenuRandom_On = radio("RBTN_BackgroundMainMenuRandom_On", 4, 0, 1, L_BackgroundMainMenuRandom_Hint,
                                           &T::RBTN_BackgroundMainMenuRandom_OnClick);
  RBTN_BackgroundMainMenuRandom_Off = radio("RBTN_BackgroundMainMenuRandom_Off", 4, 1, 0, L_BackgroundMainMenuRandom_Hint,
                                            &T::RBTN_BackgroundMainMenuRandom_OffClick);
}

void TForm_OptionsInterface::InicializationStatic() {
  // Has to come first: it enables all the tab buttons and writes the video tab's name, both of
  // which are changed below.
  TfrmOptionsBase::InicializationStatic();
  // Shows this tab as the current one through the lit disabled picture, and keeps OpenTab from
  // being called with the tab already open.
  BTN_TabInterface->SetEnabled(false);
  for (std::size_t i = 0; i < L_Text.size(); ++i) {
    L_Text[i]->SetCaption(GetTextFromFile("[Form_OptionsInterface].Text" + std::to_string(i + 1)));
    L_Current[i]->SetCaption(GetTextFromFile("[Form_Options].Text.Current"));
  }
  L_NeedRestart->SetCaption(GetTextFromFile("[Form_OptionsInterface].Text.NeedRestart"));
  L_CurrenTab->SetCaption(GetTextFromFile("[Form_Options].Text.TabInterface"));
  // kLogTexts must hold a text for each button. Button i has tag i + 1, and ValueText finds the
  // same text for that level, so hint and status agree.
  for (std::size_t i = 0; i < RBTN_PriorityGameLog.size(); ++i)
    RBTN_PriorityGameLog[i]->SetHint(GetTextFromFile(optionsinterface::kLogTexts[i]));
  // The texts follow the tags, not the button names: _Off has tag 0, for which kNotificationTexts
  // also gives Text.All. A change to one list needs the same change in the other.
  RBTN_NotificationsCenter_Off->SetHint(GetTextFromFile("[Form_Options].Text.All"));
  RBTN_NotificationsCenter_Part->SetHint(GetTextFromFile("[Form_Options].Text.Part"));
  RBTN_NotificationsCenter_On->SetHint(GetTextFromFile("[Form_Options].Text.No"));
  RBTN_Scale_Auto->SetHint(GetTextFromFile("[Form_Options].Text.Auto"));
  for (TCGButton* button : {RBTN_ShowGameLogEndRound_On, RBTN_Scale_On, RBTN_BackgroundMainMenuRandom_On})
    button->SetHint(GetTextFromFile(optionsinterface::kOn));
  for (TCGButton* button : {RBTN_ShowGameLogEndRound_Off, RBTN_Scale_Off, RBTN_BackgroundMainMenuRandom_Off})
    button->SetHint(GetTextFromFile(optionsinterface::kOff));
}

void TForm_OptionsInterface::InicializationDynamic() {
  TfrmOptionsBase::InicializationDynamic();
  SetPriorityGameLogRadioBTNActive();
  SetShowGameLogEndStepRadioBTNActive();
  SetScaleRadioBTNActive();
  SetBackgroundMainMenuRandomRadioBTNActive();
  SetNotificationsCenterRadioBTNActive();
  // The level to compare with on closing. A reset also comes through here after rebuilding the log
  // itself, so closing the tab does not rebuild it a second time.
  LastLogLevel = GetGameLogPriorityInt();
}

void TForm_OptionsInterface::OnClosing() {
  TfrmOptionsBase::OnClosing();
  // Nothing to rebuild without a main form or a game frame, or when the level ends where it began.
  // Opened at 2, switched to 4 and back to 2, the tab leaves the log alone; left at 4, it causes a
  // single rebuild.
  if (!fMain || !fMain->GameFrame() || GetGameLogPriorityInt() == LastLogLevel) return;
  if (TGameHistoryLog* events = TGameEngine::Events()) events->UpdateGameLog(false, true);
}

// ---- the rows ----

void TForm_OptionsInterface::SetPriorityGameLogRadioBTNActive() {
  const std::int32_t level = GetGameLogPriorityInt();
  // Copied into a plain array because ShowChoice deduces the number of buttons from the array's
  // type.
  TCGButton* const buttons[] = {RBTN_PriorityGameLog[0], RBTN_PriorityGameLog[1], RBTN_PriorityGameLog[2],
                                RBTN_PriorityGameLog[3]};
  // The 1 is the lowest level. Without it level 1 would show the second text, and level 4 would
  // find none.
  optionsinterface::ShowChoice(*L_PriorityGameLog_Status, optionsinterface::ValueText(optionsinterface::kLogTexts, level, 1),
                               buttons, level);
}

void TForm_OptionsInterface::SetNotificationsCenterRadioBTNActive() {
  const std::int32_t level = GetNotificationsCenterLevelInt();
  TCGButton* const buttons[] = {RBTN_NotificationsCenter_Off, RBTN_NotificationsCenter_Part, RBTN_NotificationsCenter_On};
  // Levels start at 0 here, so the default AFirst applies. For a level outside 0 to 2 the status
  // keeps its old text and no button is marked.
  optionsinterface::ShowChoice(*L_Notification_Status, optionsinterface::ValueText(optionsinterface::kNotificationTexts, level),
                               buttons, level);
}

void TForm_OptionsInterface::SetShowGameLogEndStepRadioBTNActive() {
  const bool shown = GetShowOrNoGameLogIfClickEndRoundBool();
  TCGButton* const buttons[] = {RBTN_ShowGameLogEndRound_On, RBTN_ShowGameLogEndRound_Off};
  // The text is picked directly and is never null, so this row always updates its status.
  optionsinterface::ShowChoice(*L_ShowGameLogEndRound_Status, shown ? optionsinterface::kOn : optionsinterface::kOff,
                               buttons, shown ? 1 : 0);
}

void TForm_OptionsInterface::SetScaleRadioBTNActive() {
  const std::int32_t status = GetScaleStatusInt();
  TCGButton* const buttons[] = {RBTN_Scale_Auto, RBTN_Scale_On, RBTN_Scale_Off};
  // Status 2 gives Text.Off and marks RBTN_Scale_Off, the button with tag 2.
  optionsinterface::ShowChoice(*L_Scale_Status, optionsinterface::ValueText(optionsinterface::kScaleTexts, status), buttons,
                               status);
}

void TForm_OptionsInterface::SetBackgroundMainMenuRandomRadioBTNActive() {
  const bool random = GetBackgroundMainMenuRandomBool();
  TCGButton* const buttons[] = {RBTN_BackgroundMainMenuRandom_On, RBTN_BackgroundMainMenuRandom_Off};
  optionsinterface::ShowChoice(*L_BackgroundMainMenuRandom_Status, random ? optionsinterface::kOn : optionsinterface::kOff,
                               buttons, random ? 1 : 0);
}

// ---- the clicks ----

void TForm_OptionsInterface::WriteRow(TCGLabel& AStatus, const char* AText, const char* AKey, std::int32_t AValue,
                                      void (TForm_OptionsInterface::*ARefresh)()) {
  AStatus.SetCaption(GetTextFromFile(AText));
  // The setting must be written before ARefresh runs, since the refresh takes the value from the
  // settings and not from AValue. In the other order the old button would stay marked.
  TEngineSettings::WriteEngineSettings("Main", AKey, AValue);
  // Saved at each click, so the choice is on file without waiting for the tab to close.
  SaveGameSettingsFile();
  (this->*ARefresh)();
}

// The same steps for an on/off setting. The type of the literal picks the overload: true and false
// come here, 1 and 0 go to the integer version, so the on/off handlers must not pass numbers.
void TForm_OptionsInterface::WriteRow(TCGLabel& AStatus, const char* AText, const char* AKey, bool AValue,
                                      void (TForm_OptionsInterface::*ARefresh)()) {
  AStatus.SetCaption(GetTextFromFile(AText));
  TEngineSettings::WriteEngineSettings("Main", AKey, AValue);
  SaveGameSettingsFile();
  (this->*ARefresh)();
}

// In the four log handlers the text index is one below the level written: kLogTexts[0] goes with
// 1, kLogTexts[3] with 4.
void TForm_OptionsInterface::RBTN_PriorityGameLog_1Click(TObject*) {
  WriteRow(*L_PriorityGameLog_Status, optionsinterface::kLogTexts[0], "GameLogPriority", 1,
           &TForm_OptionsInterface::SetPriorityGameLogRadioBTNActive);
}
void TForm_OptionsInterface::RBTN_PriorityGameLog_2Click(TObject*) {
  WriteRow(*L_PriorityGameLog_Status, optionsinterface::kLogTexts[1], "GameLogPriority", 2,
           &TForm_OptionsInterface::SetPriorityGameLogRadioBTNActive);
}
void TForm_OptionsInterface::RBTN_PriorityGameLog_3Click(TObject*) {
  WriteRow(*L_PriorityGameLog_Status, optionsinterface::kLogTexts[2], "GameLogPriority", 3,
           &TForm_OptionsInterface::SetPriorityGameLogRadioBTNActive);
}
void TForm_OptionsInterface::RBTN_PriorityGameLog_4Click(TObject*) {
  WriteRow(*L_PriorityGameLog_Status, optionsinterface::kLogTexts[3], "GameLogPriority", 4,
           &TForm_OptionsInterface::SetPriorityGameLogRadioBTNActive);
}

void TForm_OptionsInterface::RBTN_NotificationsCenter_Click(TObject* Sender) {
  // Sender must be a component whose tag is a level, as it is for the three buttons wired to this
  // handler. No status text is set here, because the refresh at the end finds it from the level.
  TEngineSettings::WriteEngineSettings("Main", "NotificationCenterLevel",
                                       static_cast<std::int32_t>(static_cast<TComponent*>(Sender)->Tag()));
  SaveGameSettingsFile();
  // Comes after the write, as the left column is drawn from the options in effect. Without a
  // running world it does nothing.
  RefreshWorldLeftButtons();
  SetNotificationsCenterRadioBTNActive();
}

void TForm_OptionsInterface::RBTN_ShowGameLogEndRound_OnClick(TObject*) {
  WriteRow(*L_ShowGameLogEndRound_Status, optionsinterface::kOn, "ShowGameLogIfClickEndRound", true,
           &TForm_OptionsInterface::SetShowGameLogEndStepRadioBTNActive);
}
void TForm_OptionsInterface::RBTN_ShowGameLogEndRound_OffClick(TObject*) {
  WriteRow(*L_ShowGameLogEndRound_Status, optionsinterface::kOff, "ShowGameLogIfClickEndRound", false,
           &TForm_OptionsInterface::SetShowGameLogEndStepRadioBTNActive);
}

// The scale handlers only store the choice and redraw the row; nothing here rescales the running
// program, and L_NeedRestart stands beside the buttons.
void TForm_OptionsInterface::RBTN_Scale_AutoClick(TObject*) {
  WriteRow(*L_Scale_Status, optionsinterface::kScaleTexts[0], "ScaleStatus", 0, &TForm_OptionsInterface::SetScaleRadioBTNActive);
}
void TForm_OptionsInterface::RBTN_Scale_OnClick(TObject*) {
  WriteRow(*L_Scale_Status, optionsinterface::kScaleTexts[1], "ScaleStatus", 1, &TForm_OptionsInterface::SetScaleRadioBTNActive);
}
void TForm_OptionsInterface::RBTN_Scale_OffClick(TObject*) {
  WriteRow(*L_Scale_Status, optionsinterface::kScaleTexts[2], "ScaleStatus", 2, &TForm_OptionsInterface::SetScaleRadioBTNActive);
}

void TForm_OptionsInterface::RBTN_BackgroundMainMenuRandom_OnClick(TObject*) {
  // Goes through the steps of WriteRow by hand, because the menu background has to be told in
  // between, after the new value is written. The background may be missing, hence the test before
  // that call.
  L_BackgroundMainMenuRandom_Status->SetCaption(GetTextFromFile(optionsinterface::kOn));
  TEngineSettings::WriteEngineSettings("Main", "BackgroundMainMenuRandom", true);
  // Switching the change off needs no call: the background's timer reads the setting each tick.
  if (fBackground) fBackground->UpdateBackgroundState();
  SaveGameSettingsFile();
  SetBackgroundMainMenuRandomRadioBTNActive();
}

void TForm_OptionsInterface::RBTN_BackgroundMainMenuRandom_OffClick(TObject*) {
  WriteRow(*L_BackgroundMainMenuRandom_Status, optionsinterface::kOff, "BackgroundMainMenuRandom", false,
           &TForm_OptionsInterface::SetBackgroundMainMenuRandomRadioBTNActive);
}

TForm_OptionsInterface* CreateOptionsInterface(TComponent* AOwner) {
  // Sets the global that the base frame's tab button dereferences, so this must have run before
  // any option tab can be clicked.
  return CreateScreen(AOwner, Form_OptionsInterface, "Form_OptionsInterface");
}
