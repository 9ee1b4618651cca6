/*
 * Runs the options tab for the first player's nickname and the chat message interval. The two
 * values travel differently: a typed name stays in the edit box until OnClosing writes it and
 * hands it to the lobby, while a click on an interval button is written, saved and given to the
 * lobby at once. The interval marks are read from the lobby and not from the settings. The lobby
 * is fetched anew by each method that needs it and may be null.
 */
#include "UnitsForm/Options/OptionsOther.h"

#include <string>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/GraphicContext.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Lobby/EditLimit.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/StrUtils.h"

TForm_OptionsOther* Form_OptionsOther = nullptr;

namespace optionsother {

constexpr std::int32_t kEditLeft = 490;
constexpr std::int32_t kEditWidth = 320;
constexpr std::int32_t kPanelTop = 250;
constexpr std::int32_t kButtonsLeft = 450;
// Eight columns of 60 starting at 450 end at 450 + 8 * 60 = 930, measured inside the panel.
constexpr std::int32_t kButtonPitch = 60;
// Entry i is the caption under button i, so the order must match kIntervals: entry 4, "10",
// belongs to 10000 ms. InicializationStatic replaces the first caption with a text from the text
// file.
constexpr const char* kSeconds[] = {"", "1", "3", "5", "10", "20", "30", "60"};

}  // namespace optionsother

TForm_OptionsOther::~TForm_OptionsOther() {
  // The test keeps a newer form's pointer intact when an older one is destroyed after it.
  if (Form_OptionsOther == this) Form_OptionsOther = nullptr;
}

void TForm_OptionsOther::DesignLayout() {
  L_Text1 = RowLabel("L_Text1", 0, kCaptionLeft, kCaptionWidth);
  E_NamePlayer = Design<TCGEdit>("E_NamePlayer", this);
  E_NamePlayer->SetBounds(optionsother::kEditLeft, RowTop(0) + 2, optionsother::kEditWidth, kRowHeight - 4);
  E_NamePlayer->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  E_NamePlayer->SetColor(clWhite);
  E_NamePlayer->SetBorder(DesignReference<TCGBorderTemplate>("fMain.btThickWhiteBorder"));
  E_NamePlayer->Padding().SetBounds(6, 4, 6, 4);
  E_NamePlayer->OnChange = Handler(&TForm_OptionsOther::E_NamePlayerChange);

  // The heading, buttons and captions below are all created on this panel, so
  // InicializationDynamic shows or hides the whole block with one call.
  cgpMessageTimer = Design<TCGPanel>("cgpMessageTimer", this);
  cgpMessageTimer->SetBounds(0, optionsother::kPanelTop, kWidth, 100);
  L_Text2 = Design<TCGLabel>("L_Text2", cgpMessageTimer);
  StyleLabel(*L_Text2, DesignReference<TCGFontGenerator>("fMain.fgMin"), Bounds(kCaptionLeft, 0, 400, kRowHeight),
             taLeftJustify, clWhite);
  L_Text2->SetLayout(tlCenter);
  TCGFontGenerator* small = DesignReference<TCGFontGenerator>("fMain.fg10");
  for (std::size_t i = 0; i < RBTN_MT.size(); ++i) {
    const std::int32_t left = optionsother::kButtonsLeft + static_cast<std::int32_t>(i) * optionsother::kButtonPitch;
    // Each button is centred in its column and carries its interval as the tag, so one click
    // handler serves all eight.
    RBTN_MT[i] = Radio("RBTN_MT_" + std::to_string(i), cgpMessageTimer, left + (optionsother::kButtonPitch - kRadioSide) / 2,
                       (kRowHeight - kRadioSide) / 2, kIntervals[i], nullptr);
    RBTN_MT[i]->OnClick = Handler(&TForm_OptionsOther::RBTN_MTClick);
    TCGLabel* seconds = Design<TCGLabel>(i == 0 ? std::string("L_Off") : "L_MT_" + std::to_string(i), cgpMessageTimer);
    StyleLabel(*seconds, small, Bounds(left, kRowHeight, optionsother::kButtonPitch, 24), taCenter, clWhite);
    seconds->SetCaption(optionsother::kSeconds[i]);
    L_Seconds[i] = seconds;
  }
}

void TForm_OptionsOther::InicializationStatic() {
  TfrmOptionsBase::InicializationStatic();
  BTN_TabOther->SetEnabled(false);
  E_NamePlayer->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  L_Text1->SetCaption(GetTextFromFile("[Form_OptionsOther].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Form_OptionsOther].Text2"));
  L_Seconds[0]->SetCaption(GetTextFromFile("[Common_Strings].OffShort"));
}

void TForm_OptionsOther::InicializationDynamic() {
  TfrmOptionsBase::InicializationDynamic();
  E_NamePlayer->SetText(GetStatsSettingsEngineStr("Nickname-Player-1"));
  L_CurrenTab->SetCaption(GetTextFromFile("[Form_Options].Text.TabOther"));
  // Null when there is no lobby; the panel is then hidden and the nickname row alone remains.
  const TLobbyBase* lobby = TGameEngine::Lobby();
  // Only the host of a network game sets the interval.
  cgpMessageTimer->SetVisible(lobby && lobby->IsHost() && !lobby->IsLocalGame());
  if (cgpMessageTimer->Visible()) SetMTRadioBTNActive();
}

void TForm_OptionsOther::E_NamePlayerChange(TObject*) {
  // Cut where a character begins, as the multiplayer names are: half a character would be
  // stored as a replacement character.
  LimitEditText(*E_NamePlayer, static_cast<std::size_t>(kNameLength), E_NamePlayer->SelStart() + 1);
}

void TForm_OptionsOther::ChangeName() {
  const std::string name = E_NamePlayer->Text();
  // Trim serves the test only: " Bob " is stored with its spaces, while a text of spaces leaves
  // the former name in place.
  if (Trim(name).empty()) return;
  // The explicit string_view picks the text form of the call; RBTN_MTClick passes an integer to
  // the same function.
  TEngineSettings::WriteEngineSettings("Stats", "Nickname-Player-1", std::string_view(name));
}

void TForm_OptionsOther::OnClosing() {
  // Must come before the inherited closing, which saves the file; a name written later would miss
  // that save.
  ChangeName();
  TfrmOptionsBase::OnClosing();
  TLobbyBase* lobby = TGameEngine::Lobby();
  // A negative index means that no slot is active, so there is nothing to rename. The name is read
  // back from the settings below, so a blank entry passes on the former name.
  if (!lobby || lobby->IsLocalGame() || lobby->ActivePlayerIndex() < 0) return;
  // The host and client lobbies pass the change on to the other players.
  lobby->SetPlayerName(lobby->ActivePlayerIndex(), GetStatsSettingsEngineStr("Nickname-Player-1"));
}

void TForm_OptionsOther::RBTN_MTClick(TObject* Sender) {
  const auto interval = static_cast<std::int32_t>(static_cast<TComponent*>(Sender)->Tag());
  TEngineSettings::WriteEngineSettings("MultiPlayer", "MessageTimer", interval);
  SaveGameSettingsFile();
  // The lobby must take the interval before the marks are refreshed, because SetMTRadioBTNActive
  // compares the buttons with the lobby's value. A click on "3" stores 3000 and passes 3000 here.
  if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->SetMessageTimer(static_cast<std::uint32_t>(interval));
  SetMTRadioBTNActive();
}

void TForm_OptionsOther::SetMTRadioBTNActive() {
  // Without a lobby no button is marked, whatever the settings hold.
  const TLobbyBase* lobby = TGameEngine::Lobby();
  for (std::size_t i = 0; i < RBTN_MT.size(); ++i)
    SetRadioPictures(*RBTN_MT[i], lobby && lobby->MessageTimer() == static_cast<std::uint32_t>(kIntervals[i]));
}

TForm_OptionsOther* CreateOptionsOther(TComponent* AOwner) { return CreateScreen(AOwner, Form_OptionsOther, "Form_OptionsOther"); }
