/*
 * Lays out and runs the frame around the option tabs: it fills a tab, swaps one tab for another,
 * saves on closing and resets the options. A tab is filled by Inicialization, whose two virtual
 * steps let a derived tab add its own controls after the shared ones. Settings live in the global
 * engine settings, not in the tab, so a reset changes them there first and then has the running
 * game, the media player and the tabs read them again. The row and radio helpers at the end give
 * the derived tabs a common grid.
 */
#include "UnitsForm/Options/OptionsBase.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Options/OptionsGame.h"
#include "UnitsForm/Options/OptionsInterface.h"
#include "UnitsForm/Options/OptionsOther.h"
#include "UnitsForm/Options/OptionsSound.h"
#include "UnitsForm/Options/OptionsVideo.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "audio/MediaPlayer.h"

namespace optionsbase {

// Four tabs and three gaps take 4 * 200 + 3 * 20 = 860 of the 1280, which leaves 210 on either
// side. The tabs start at 210, 430, 650 and 870.
constexpr std::int32_t kTabWidth = 200;
constexpr std::int32_t kTabGap = 20;
constexpr std::int32_t kTabTop = 74;
constexpr std::int32_t kFirstRowTop = 176;
constexpr std::int32_t kRowPitch = 52;
constexpr TColor kTabNameColour = 0x70D0F0;

// The running game's part of a reset: the game log when its detail changed, the world's left
// buttons, the network player's name, the chat interval. Nothing without a lobby.
void ResetRunningGame(std::int32_t AOldLogLevel) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby) return;
  // AOldLogLevel has to be read before the reset, as the getter already returns the new level
  // here. With equal levels the log is left alone.
  if (GetGameLogPriorityInt() != AOldLogLevel)
    if (TGameHistoryLog* events = TGameEngine::Events()) events->UpdateGameLog(false, true);
  RefreshWorldLeftButtons();
  // An index below 0 means there is no active player to name; in a local game the names stay as
  // they are.
  if (!lobby->IsLocalGame() && lobby->ActivePlayerIndex() >= 0)
    lobby->SetPlayerName(lobby->ActivePlayerIndex(), GetStatsSettingsEngineStr("Nickname-Player-1"));
  lobby->SetMessageTimer(static_cast<std::uint32_t>(GetMultiplayerMessageTimerInt()));
}

}  // namespace optionsbase

void TfrmOptionsBase::DesignLayout() {
  SetBounds(0, 0, kWidth, kHeight);
  Form_Options = Design<TCGLabel>("Form_Options", this);
  StyleLabel(*Form_Options, DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"), Bounds(0, 18, kWidth, 48), taCenter,
             clWhite);

  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  const auto button = [&](const char* AName, std::int32_t ALeft, std::int32_t ATop) {
    auto* b = Design<TCGButton>(AName, this);
    b->SetBounds(ALeft, ATop, optionsbase::kTabWidth, 50);
    StyleButton(*b, buttons);
    return b;
  };
  const std::int32_t tabsLeft = (kWidth - 4 * optionsbase::kTabWidth - 3 * optionsbase::kTabGap) / 2;
  const std::int32_t tabPitch = optionsbase::kTabWidth + optionsbase::kTabGap;
  BTN_TabVideo = button("BTN_TabVideo", tabsLeft, optionsbase::kTabTop);
  BTN_TabSound = button("BTN_TabSound", tabsLeft + tabPitch, optionsbase::kTabTop);
  BTN_TabInterface = button("BTN_TabInterface", tabsLeft + 2 * tabPitch, optionsbase::kTabTop);
  BTN_TabOther = button("BTN_TabOther", tabsLeft + 3 * tabPitch, optionsbase::kTabTop);
  BTN_Back = button("BTN_Back", 40, kHeight - 74);
  // Mirrors the back button: its right edge is 40 from the frame's, so its left is 1280 - 40 - 200
  // = 1040.
  BTN_ResetSettings = button("BTN_ResetSettings", kWidth - 40 - optionsbase::kTabWidth, kHeight - 74);
  BTN_TabVideo->OnClick = Handler(&TfrmOptionsBase::BTN_TabVideoClick);
  BTN_TabSound->OnClick = Handler(&TfrmOptionsBase::BTN_TabSoundClick);
  BTN_TabInterface->OnClick = Handler(&TfrmOptionsBase::BTN_TabInterfaceClick);
  BTN_TabOther->OnClick = Handler(&TfrmOptionsBase::BTN_TabOtherClick);
  BTN_Back->OnClick = Handler(&TfrmOptionsBase::BTN_BackClick);
  BTN_ResetSettings->OnClick = Handler(&TfrmOptionsBase::BTN_ResetSettingsClick);

  L_CurrenTab = Design<TCGLabel>("L_CurrenTab", this);
  StyleLabel(*L_CurrenTab, DesignReference<TCGFontGenerator>("fMain.fg14"), Bounds(0, optionsbase::kTabTop + 58, kWidth, 30),
             taCenter, optionsbase::kTabNameColour);
  OnKeyUp = Handler(&TfrmOptionsBase::CGFrameKeyUp);
}

void TfrmOptionsBase::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TfrmOptionsBase::InicializationStatic() {
  SetBackground(GetInterfaceImage("Graphics", "Options-Fon").Get());
  for (TCGButton* button : {BTN_Back, BTN_ResetSettings, BTN_TabVideo, BTN_TabSound, BTN_TabInterface, BTN_TabOther}) {
    StandardButtonPictures(*button);
    // All are enabled again first, because a derived tab disables its own tab button only after
    // this method has returned.
    button->SetEnabled(true);
  }
  // The button of the tab showing, which cannot be pressed, stands out as the one under the mouse.
  const TRef<TFloatBilboard> lit = GetImgForBTNEngine(true, "Standard");
  for (TCGButton* tab : {BTN_TabVideo, BTN_TabSound, BTN_TabInterface, BTN_TabOther}) {
    tab->SetDisabledPicture(lit.Get());
    tab->SetHoverDisabledPicture(lit.Get());
  }
  Form_Options->SetCaption(GetTextFromFile("[Form_Options].TitleText"));
  // A default only: TForm_OptionsInterface overwrites it with its own name after calling this
  // method.
  L_CurrenTab->SetCaption(GetTextFromFile("[Form_Options].Text.TabVideo"));
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  BTN_ResetSettings->SetCaption(GetTextFromFile("[Buttons].BTN_ResetSettings.Text"));
  BTN_TabVideo->SetCaption(GetTextFromFile("[Buttons].BTN_TabVideo.Text"));
  BTN_TabSound->SetCaption(GetTextFromFile("[Buttons].BTN_TabSound.Text"));
  BTN_TabInterface->SetCaption(GetTextFromFile("[Buttons].BTN_TabInterface.Text"));
  BTN_TabOther->SetCaption(GetTextFromFile("[Buttons].BTN_TabOther.Text"));
}

void TfrmOptionsBase::OnClosing() {
  // An override in a derived tab that calls this method first, as TForm_OptionsInterface does,
  // finds the file already saved.
  TCGScreenFrame::OnClosing();
  SaveGameSettingsFile();
}

void TfrmOptionsBase::OpenTab(TfrmOptionsBase& ATab) {
  PlayClickSound();
  // The new tab is filled while this one is still open, so it is complete by the time it is shown.
  // The call reaches the derived tab's versions of both steps.
  ATab.Inicialization();
  // This tab's closing saves the settings file before the other one opens.
  Close();
  fMain->ShowDialog(&ATab, true, nullptr);
}

// The four click handlers dereference the tabs' globals without a test, so all the tabs must have
// been created before one is shown. A tab cannot reopen itself, its own button being disabled.
void TfrmOptionsBase::BTN_TabVideoClick(TObject*) { OpenTab(*Form_OptionsVideo); }
void TfrmOptionsBase::BTN_TabSoundClick(TObject*) { OpenTab(*Form_OptionsSound); }
void TfrmOptionsBase::BTN_TabInterfaceClick(TObject*) { OpenTab(*Form_OptionsInterface); }
void TfrmOptionsBase::BTN_TabOtherClick(TObject*) { OpenTab(*Form_OptionsOther); }

void TfrmOptionsBase::BTN_BackClick(TObject*) {
  PlayClickSound();
  Close();
}

void TfrmOptionsBase::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

void TfrmOptionsBase::BTN_ResetSettingsClick(TObject*) {
  PlayClickSound();
  if (!Window_Dlg->ShowModal(GetTextFromFile("[frmOptionsBase].Message1"), GetTextFromFile("[Buttons].BTN_Reset.Text")))
    return;
  // Both old values are taken before the reset wipes them; the later steps compare against them or
  // pass them on. If the level was 4 and the shipped one is 2, the running game's log is rebuilt.
  const std::int32_t logLevel = GetGameLogPriorityInt();
  const std::int32_t video = GetVideoSettingsInt();
  // The nickname and the other [Stats] values stay.
  TEngineSettings::ResetEngineSettings("Stats");
  // From here on each step reads the settings again, so none of them may move above the reset.
  optionsbase::ResetRunningGame(logLevel);
  if (MediaPlayer) MediaPlayer->Initialize();
  // The sound and video tabs apply their settings whichever tab is showing, so both must exist
  // even when the reset is pressed elsewhere.
  Form_OptionsSound->UpdateMusic();
  Form_OptionsVideo->UpdateVideo(video);
  // Virtual: refills the tab now showing, whose controls still display the values from before the
  // reset.
  InicializationDynamic();
}

void TfrmOptionsBase::SetRadioPictures(TCGButton& AButton, bool AMarked) {
  // The mark is held by the pictures alone, the button storing no state. Both are replaced
  // together, otherwise the mark would change when the mouse passes over.
  AButton.SetDefaultPicture(GetTexture(GetImgForRadioBTNStr(AMarked, false), {}, ":active:\\").Get());
  AButton.SetHoverPicture(GetTexture(GetImgForRadioBTNStr(AMarked, true), {}, ":active:\\").Get());
}

// Row 0 starts at 176 and row 4 at 176 + 4 * 52 = 384. With a row height of 40, 12 stay free
// between rows.
std::int32_t TfrmOptionsBase::RowTop(std::int32_t ARow) { return optionsbase::kFirstRowTop + ARow * optionsbase::kRowPitch; }

TCGLabel* TfrmOptionsBase::RowLabel(const std::string& AName, std::int32_t ARow, std::int32_t ALeft, std::int32_t AWidth,
                                    TColor AColour) {
  auto* label = Design<TCGLabel>(AName, this);
  StyleLabel(*label, DesignReference<TCGFontGenerator>("fMain.fgMin"), Bounds(ALeft, RowTop(ARow), AWidth, kRowHeight),
             taLeftJustify, AColour);
  label->SetLayout(tlCenter);
  return label;
}

TCGButton* TfrmOptionsBase::RowRadio(const std::string& AName, std::int32_t ARow, std::int32_t ALeft, std::intptr_t ATag,
                                     TCGLabel* AHint) {
  // Centres the 25-high button in the 40-high row: (40 - 25) / 2 is 7 in whole numbers, so the
  // button of row 0 has its top at 183.
  return Radio(AName, this, ALeft, RowTop(ARow) + (kRowHeight - kRadioSide) / 2, ATag, AHint);
}

TCGButton* TfrmOptionsBase::Radio(const std::string& AName, TWinControl* AParent, std::int32_t ALeft, std::int32_t ATop,
                                  std::intptr_t ATag, TCGLabel* AHint) {
  auto* radio = Design<TCGButton>(AName, AParent);
  radio->SetBounds(ALeft, ATop, kRadioSide, kRadioSide);
  // The tag is the setting's value this button stands for; TForm_OptionsInterface compares it with
  // the stored value to find the marked button. The click handler and the pictures are left to the
  // caller.
  radio->SetTag(ATag);
  radio->SetCaption("");
  radio->SetCursor(crHandPoint);
  radio->SetAutoHint(AHint);
  return radio;
}
