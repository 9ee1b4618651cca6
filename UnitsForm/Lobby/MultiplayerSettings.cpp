/*
 * Builds a screen of radio rows and edits, fills it, and carries the choices into the current
 * lobby and the settings. DesignLayout must run first, since it creates the controls the other
 * methods use, and a lobby must be installed before ShowForm. A click on a radio button stores the
 * value its tag carries and redraws the row from the stored value, so the mark follows the store
 * and not the click. Names and password wait for the Next button, which checks them, saves them,
 * hands the timers to the lobby and opens the campaigns. Back drops the lobby instead.
 */
#include "UnitsForm/Lobby/MultiplayerSettings.h"

#include <string>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Lobby/EditLimit.h"
#include "UnitsForm/Lobby/NetworkRules.h"
#include "UnitsForm/Menu/Campaigns.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"

TForm_MultiplayerSettings* Form_MultiplayerSettings = nullptr;

namespace multiplayersettings {

constexpr std::int32_t kLeft = 90;
constexpr std::int32_t kRight = 700;
// Must hold the longest row, the eight chat timer buttons: the last one starts at 7 * 68 + 24 =
// 500, its value at 530, and that value is 36 wide, so the row ends at 566.
constexpr std::int32_t kGroupWidth = 580;
constexpr std::int32_t kGroupHeight = 80;
constexpr std::int32_t kRadio = 26;
constexpr std::int32_t kRadioPitch = 68;
// A timer's first button is "off", a word rather than a number: its column is this much wider.
constexpr std::int32_t kOffExtra = 24;
constexpr std::int32_t kCaptionHeight = 32;
constexpr std::int32_t kEditWidth = 230;
constexpr std::int32_t kEditHeight = 30;
constexpr TColor kValueColour = 0x60D0F0;

// A marked button shows the marked pictures, every other the unmarked ones.
void MarkRadio(TCGButton& AButton, bool AMarked) {
  AButton.SetDefaultPicture(GetTexture(GetImgForRadioBTNStr(AMarked, false), {}, ":active:\\").Get());
  AButton.SetHoverPicture(GetTexture(GetImgForRadioBTNStr(AMarked, true), {}, ":active:\\").Get());
}

// Goes over the whole row, so the button marked before loses its mark in the same pass. The tags
// decide, not the positions, and at most one button matches as long as the tags of a row differ.
template <std::size_t N>
void MarkGroup(const std::array<TCGButton*, N>& AGroup, std::intptr_t ATag) {
  for (TCGButton* button : AGroup) MarkRadio(*button, button->Tag() == ATag);
}

// The value of a timer button: its minutes or seconds; the off button has a caption of its own.
std::string ValueText(std::int32_t AValue) { return std::to_string(AValue); }

}  // namespace multiplayersettings

TForm_MultiplayerSettings::~TForm_MultiplayerSettings() {
  // Only the instance the global names may clear it; destroying another one must leave the pointer
  // to the live screen alone.
  if (Form_MultiplayerSettings == this) Form_MultiplayerSettings = nullptr;
}

void TForm_MultiplayerSettings::DesignLayout() {
  using namespace multiplayersettings;
  SetBounds(0, 0, kWidth, kHeight);
  TCGFontGenerator* text = DesignReference<TCGFontGenerator>("fMain.fg14");
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  L_Form = PlaceLabel(Design<TCGLabel>("L_Form", this), DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"), 0, 16,
                   kWidth, 56, clWhite);
  L_Form->SetAlignment(taCenter);

  // A group: a panel with its caption and a row of radio buttons, each with its value beside it.
  std::int32_t top = 100;
  // Each call places its panel at the current top and then moves top down by 94, so the order of
  // the calls is the order on screen: 100, 194, 288, 382. The panel pointer is set here, which is
  // why a group comes before the radio calls that use it as parent.
  const auto group = [&](const char* APanel, const char* ACaption, TCGPanel*& APanelOut, TCGLabel*& ACaptionOut) {
    APanelOut = Design<TCGPanel>(APanel, this);
    APanelOut->SetBounds(kLeft, top, kGroupWidth, kGroupHeight);
    ACaptionOut = PlaceLabel(Design<TCGLabel>(ACaption, APanelOut), text, 0, 0, kGroupWidth, kCaptionHeight, clWhite);
    top += kGroupHeight + 14;
  };
  // Makes one button with its value label and returns both. The tag given here is what the click
  // handler later stores and what MarkGroup compares, so it must be in the same unit as the stored
  // value.
  const auto radio = [&](TCGPanel* APanel, const std::string& AName, std::int32_t AColumn, std::intptr_t ATag,
                         void (TForm_MultiplayerSettings::*AClick)(TObject*), const std::string& AValueName,
                         bool AOffFirst) {
    // With an "off" column the first button stays at 0 and the later ones shift by 24: 92, 160,
    // 228. The off label starts at 30 and is 68 - 26 - 6 + 24 = 60 wide, so it ends at 90, just
    // short of the second button.
    const std::int32_t left = AColumn * kRadioPitch + (AOffFirst && AColumn > 0 ? kOffExtra : 0);
    const std::int32_t valueWidth = kRadioPitch - kRadio - 6 + (AOffFirst && AColumn == 0 ? kOffExtra : 0);
    TCGButton* button = Design<TCGButton>(AName, APanel);
    button->SetBounds(left, kCaptionHeight + 10, kRadio, kRadio);
    button->SetTag(ATag);
    button->SetCursor(crHandPoint);
    button->OnClick = Handler(AClick);
    TCGLabel* value = PlaceLabel(Design<TCGLabel>(AValueName, APanel), text, left + kRadio + 4, kCaptionHeight + 10,
                                 valueWidth, kRadio, kValueColour);
    return std::pair{button, value};
  };

  group("P_PlayersCount", "L_Text2", P_PlayersCount, L_Text2);
  for (std::size_t i = 0; i < RBTN_PC.size(); ++i) {
    // The tag is the slot count itself: array index 0 stands for 2 slots, index 6 for 8.
    const auto slots = static_cast<std::int32_t>(i) + 2;
    TCGLabel* value = nullptr;
    std::tie(RBTN_PC[i], value) = radio(P_PlayersCount, "RBTN_PC_" + std::to_string(slots), static_cast<std::int32_t>(i),
                                        slots, &TForm_MultiplayerSettings::RBTN_PCClick, "L_PC_" + std::to_string(slots),
                                        false);
    value->SetCaption(ValueText(slots));
  }
  group("P_StepTimer", "L_Text3", P_StepTimer, L_Text3);
  // The tag is an index into kTimerMinutes, not a number of minutes; only the caption shows the
  // minutes. The table therefore needs an entry for each button of this row.
  for (std::size_t i = 0; i < RBTN_PT.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    TCGLabel* value = nullptr;
    std::tie(RBTN_PT[i], value) = radio(P_StepTimer, "RBTN_PT_" + std::to_string(i), index, index,
                                        &TForm_MultiplayerSettings::RBTN_PTClick, i == 0 ? "L_Off1" : "L_PT_" + std::to_string(i),
                                        true);
    if (i == 0) L_Off1 = value; else value->SetCaption(ValueText(kTimerMinutes[i]));
  }
  group("P_StartStepTimer", "L_Text4", P_StartStepTimer, L_Text4);
  // Shares kTimerMinutes with the row above but offers only its first four entries.
  for (std::size_t i = 0; i < RBTN_ST.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    TCGLabel* value = nullptr;
    std::tie(RBTN_ST[i], value) = radio(P_StartStepTimer, "RBTN_ST_" + std::to_string(i), index, index,
                                        &TForm_MultiplayerSettings::RBTN_STClick, i == 0 ? "L_Off2" : "L_ST_" + std::to_string(i),
                                        true);
    if (i == 0) L_Off2 = value; else value->SetCaption(ValueText(kTimerMinutes[i]));
  }
  group("cgpMessageTimer", "L_Text6", cgpMessageTimer, L_Text6);
  // Unlike the two rows above, the tag is the time itself in milliseconds, and the caption divides
  // it by 1000 to show seconds.
  for (std::size_t i = 0; i < RBTN_MT.size(); ++i) {
    TCGLabel* value = nullptr;
    std::tie(RBTN_MT[i], value) = radio(cgpMessageTimer, "RBTN_MT_" + std::to_string(i), static_cast<std::int32_t>(i),
                                        kMessageTimers[i], &TForm_MultiplayerSettings::RBTN_MTClick,
                                        i == 0 ? "L_Off3" : "L_MT_" + std::to_string(i), true);
    if (i == 0) L_Off3 = value; else value->SetCaption(ValueText(kMessageTimers[i] / 1000));
  }

  // The right column: the hot-seat names in two columns of four, or the save password.
  const TRef<TCGSolidBrush> black = GetSolidBrush(clBlack, 1.0f);
  cgpNames = Design<TCGPanel>("cgpNames", this);
  cgpNames->SetBounds(kRight, 100, 2 * kEditWidth + 20, kCaptionHeight + 4 * (kEditHeight + 14));
  L_Text5 = PlaceLabel(Design<TCGLabel>("L_Text5", cgpNames), text, 0, 0, 2 * kEditWidth + 20, kCaptionHeight, clWhite);
  for (std::size_t i = 0; i < E_Player.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    TCGEdit* edit = Design<TCGEdit>("E_Player" + std::to_string(i + 1), cgpNames);
    // Fills downwards first, four to a column: index 5 goes to column 1, row 1, at x = 250 and y =
    // 38 + 44 = 82.
    edit->SetBounds((index / 4) * (kEditWidth + 20), kCaptionHeight + 6 + (index % 4) * (kEditHeight + 14), kEditWidth,
                    kEditHeight);
    edit->SetFontGenerator(text);
    edit->SetBackground(black.Get());
    edit->SetTag(index + 1);
    edit->OnChange = Handler(&TForm_MultiplayerSettings::E_PlayerChange);
    E_Player[i] = edit;
  }
  // Takes the same place as the names panel; InicializationDynamic shows exactly one of the two.
  cgpSecretKey = Design<TCGPanel>("cgpSecretKey", this);
  cgpSecretKey->SetBounds(kRight, 100, 2 * kEditWidth + 20, 2 * kCaptionHeight + kEditHeight);
  L_Text1 = PlaceLabel(Design<TCGLabel>("L_Text1", cgpSecretKey), text, 0, 0, 2 * kEditWidth + 20, kCaptionHeight, clWhite);
  cgeSecretKey = Design<TCGEdit>("cgeSecretKey", cgpSecretKey);
  cgeSecretKey->SetBounds(0, kCaptionHeight + 6, kEditWidth, kEditHeight);
  cgeSecretKey->SetFontGenerator(text);
  cgeSecretKey->SetBackground(black.Get());
  // A password is never drawn as typed, nor copied or cut.
  cgeSecretKey->SetPasswordChar(u'\u2022');

  BTN_Back = Design<TCGButton>("BTN_Back", this);
  BTN_Back->SetBounds(kLeft, kHeight - 66, 200, 50);
  StyleButton(*BTN_Back, buttons);
  BTN_Back->OnClick = Handler(&TForm_MultiplayerSettings::BTN_BackClick);
  BTN_Next = Design<TCGButton>("BTN_Next", this);
  BTN_Next->SetBounds(kWidth - kLeft - 200, kHeight - 66, 200, 50);
  StyleButton(*BTN_Next, buttons);
  BTN_Next->OnClick = Handler(&TForm_MultiplayerSettings::BTN_NextClick);
  OnKeyUp = Handler(&TForm_MultiplayerSettings::CGFrameKeyUp);
}

void TForm_MultiplayerSettings::ShowForm() {
  // Filled before it is pushed, so the screen opens with the values of the present lobby.
  Inicialization();
  fMain->ShowDialog(this, true, nullptr);
}

void TForm_MultiplayerSettings::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

// Runs again on each ShowForm, so pictures and texts are fetched anew at each visit.
void TForm_MultiplayerSettings::InicializationStatic() {
  SetBackground(GetInterfaceImage("Graphics", "MultiplayerSettings-Fon").Get());
  StandardButtonPictures(*BTN_Back);
  StandardButtonPictures(*BTN_Next);
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
  L_Form->SetCaption(GetTextFromFile("[Form_MultiplayerSettings].TitleText"));
  L_Text1->SetCaption(GetTextFromFile("[Form_MultiplayerSettings].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Form_MultiplayerSettings].Text2"));
  L_Text3->SetCaption(GetTextFromFile("[Form_MultiplayerSettings].Text3"));
  L_Text4->SetCaption(GetTextFromFile("[Form_MultiplayerSettings].Text4"));
  L_Text5->SetCaption(GetTextFromFile("[Form_MultiplayerSettings].Text5"));
  L_Text6->SetCaption(GetTextFromFile("[Form_MultiplayerSettings].Text6"));
  for (TCGLabel* off : {L_Off1, L_Off2, L_Off3}) off->SetCaption(GetTextFromFile("[Common_Strings].OffShort"));
}

void TForm_MultiplayerSettings::InicializationDynamic() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  // DrawPlayersCount below reads the slot count straight from the lobby, so the screen cannot be
  // set up without one.
  TV_ASSERT(lobby, "The multiplayer settings without a lobby");
  const bool hotseat = lobby->IsHotseat();
  // A hot-seat game asks for names; any other lobby asks for the chat timer and the password.
  cgpNames->SetVisible(hotseat);
  cgpMessageTimer->SetVisible(!hotseat);
  cgpSecretKey->SetVisible(!hotseat);
  cgeSecretKey->SetText(GetStatsSettingsEngineStr("LastSecretKey"));
  DrawPlayersCount();
  DrawStepTimer();
  DrawStartTimer();
  DrawMessageTimer();
  // All eight names are loaded, hidden edits too, so raising the slot count later reveals a name
  // already filled in.
  for (std::size_t k = 0; k < E_Player.size(); ++k)
    E_Player[k]->SetText(GetStatsSettingsEngineStr("Nickname-Player-" + std::to_string(k + 1)));
}

// Expects a lobby, whose slot count is the only source for this row. Edit k belongs to player k +
// 1, and the first edit is left alone because it is needed at any count. With 3 slots, k = 1 and k
// = 2 are shown and k = 3 onwards hidden; a hidden edit keeps its text.
void TForm_MultiplayerSettings::DrawPlayersCount() {
  const std::int32_t slots = TGameEngine::Lobby()->MaxPlayersCount();
  multiplayersettings::MarkGroup(RBTN_PC, slots);
  for (std::size_t k = 1; k < E_Player.size(); ++k) E_Player[k]->SetVisible(slots >= static_cast<std::int32_t>(k) + 1);
}

void TForm_MultiplayerSettings::DrawStepTimer() {
  // The stored value is a button index, the same unit as the tags of this row.
  multiplayersettings::MarkGroup(RBTN_PT, GetMultiplayerSettingsEngineInt("PlayerTimer"));
}

void TForm_MultiplayerSettings::DrawStartTimer() {
  multiplayersettings::MarkGroup(RBTN_ST, GetMultiplayerSettingsEngineInt("StartTimer"));
}

void TForm_MultiplayerSettings::DrawMessageTimer() {
  // A stored value no button offers marks none.
  multiplayersettings::MarkGroup(RBTN_MT, GetMultiplayerSettingsEngineInt("MessageTimer"));
}

// Judges by the texture of the default picture alone; the hover picture is not looked at. A button
// with no picture, or one of another kind, counts as unmarked.
bool TForm_MultiplayerSettings::Marked(const TCGButton& AButton) {
  const auto* shown = dynamic_cast<const TBilboardObject*>(AButton.DefaultPicture());
  const TRef<TBilboardObject> marked = GetTexture(GetImgForRadioBTNStr(true, false), {}, ":active:\\");
  return shown && marked && shown->Texture() == marked->Texture();
}

// The slot count goes to the lobby and not to the settings. The redraw asks the lobby again, so
// the row and the name edits follow the count it actually holds.
void TForm_MultiplayerSettings::RBTN_PCClick(TObject* Sender) {
  if (TLobbyBase* lobby = TGameEngine::Lobby())
    lobby->SetMaxPlayersCount(static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag()));
  DrawPlayersCount();
}

// Saved to the file at once, so the choice stays even if the player then goes back. The lobby
// learns of it only in BTN_NextClick.
void TForm_MultiplayerSettings::RBTN_PTClick(TObject* Sender) {
  TEngineSettings::WriteEngineSettings("MultiPlayer", "PlayerTimer", std::int64_t{static_cast<TCGButton*>(Sender)->Tag()});
  SaveGameSettingsFile();
  DrawStepTimer();
}

void TForm_MultiplayerSettings::RBTN_STClick(TObject* Sender) {
  TEngineSettings::WriteEngineSettings("MultiPlayer", "StartTimer", std::int64_t{static_cast<TCGButton*>(Sender)->Tag()});
  SaveGameSettingsFile();
  DrawStartTimer();
}

// Stores milliseconds, which BTN_NextClick passes on without a table lookup.
void TForm_MultiplayerSettings::RBTN_MTClick(TObject* Sender) {
  TEngineSettings::WriteEngineSettings("MultiPlayer", "MessageTimer", std::int64_t{static_cast<TCGButton*>(Sender)->Tag()});
  SaveGameSettingsFile();
  DrawMessageTimer();
}

void TForm_MultiplayerSettings::E_PlayerChange(TObject* Sender) {
  auto* edit = static_cast<TCGEdit*>(Sender);
  // Handles edits as they are made, so a name is held to kPlayerNameLength before Next reads it;
  // the caret position goes along with the text.
  LimitEditText(*edit, kPlayerNameLength, edit->SelStart());
}

// Writes the names untrimmed and includes the hidden edits. The file is not touched here: a caller
// that needs them on disk must call SaveGameSettingsFile afterwards.
void TForm_MultiplayerSettings::WriteNames() {
  for (std::size_t k = 0; k < E_Player.size(); ++k)
    TEngineSettings::WriteEngineSettings("Stats", "Nickname-Player-" + std::to_string(k + 1), E_Player[k]->Text());
}

void TForm_MultiplayerSettings::BTN_NextClick(TObject*) {
  PlayClickSound();
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby) return;
  std::vector<std::string> names;
  // All eight are gathered, but the check looks only at as many as the lobby has slots, so a blank
  // hidden edit does no harm.
  for (TCGEdit* edit : E_Player) names.push_back(edit->Text());
  const std::string password = cgeSecretKey->Text();
  const std::string refusal = MultiplayerSettingsRefusal(lobby->IsHotseat(), names, lobby->MaxPlayersCount(), password);
  // The refusal is the key of a text, empty when all is well. Returning here comes before any
  // write, so a refused entry changes neither settings nor lobby.
  if (!refusal.empty()) {
    ShowMessage(GetTextFromFile(refusal));
    return;
  }
  // The settings keep the password in memory only (never in the file). The names are saved at
  // once: the lobby reads them once a scenario is chosen, and choosing one reads the settings
  // file again, which would lose names only written.
  TEngineSettings::WriteEngineSettings("Stats", "LastSecretKey", password);
  WriteNames();
  SaveGameSettingsFile();
  Form_Campanings->Inicialization(false);
  // Turns the stored button index into minutes; an index outside the table throws ERangeError and
  // the campaigns are not shown.
  lobby->SetPlayerTimer(TimerMinutes(GetMultiplayerSettingsEngineInt("PlayerTimer")));
  lobby->SetStartTimer(TimerMinutes(GetMultiplayerSettingsEngineInt("StartTimer")));
  const std::int32_t messageTimer = GetMultiplayerSettingsEngineInt("MessageTimer");
  // Tested before the cast, because -1 would become 4294967295 milliseconds.
  if (messageTimer < 0) throw ERangeError();
  lobby->SetMessageTimer(static_cast<std::uint32_t>(messageTimer));
  // The lobby's secret is the password's first 16 bytes, never cutting a character.
  if (!lobby->IsLocalGame()) lobby->SetSecretKey(std::string(TruncateUTF8(password, 16)));
  fMain->ShowDialog(Form_Campanings, true, nullptr);
}

// Keeps the typed names for the next visit but not the password. The lobby is let go before the
// Discord status is updated, so the status is worked out without it.
void TForm_MultiplayerSettings::BTN_BackClick(TObject*) {
  PlayClickSound();
  WriteNames();
  TGameEngine::SetLobby(nullptr);
  fMain->UpdateDiscordStatus();
  Close();
}

void TForm_MultiplayerSettings::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // Escape goes through the Back button's handler, so the lobby is dropped that way too.
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

TForm_MultiplayerSettings* CreateMultiplayerSettings(TComponent* AOwner) {
  // The global handed over here is the one the destructor clears.
  return CreateScreen(AOwner, Form_MultiplayerSettings, "Form_MultiplayerSettings");
}
