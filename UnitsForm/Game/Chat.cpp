/*
 * Shows one chat channel of the running network lobby and sends what is typed to that same
 * channel. FCurrentChat names the channel and FShownUpTo the last line shown of it; changing
 * channel empties the grid, zeroes the mark and reads the log anew. New lines, whether told by the
 * lobby or just sent from here, go through ShowNewLines, which appends only what lies above the
 * mark. The subscription to the lobby lasts from OnOpening to OnClosing, with the destructor as a
 * second place to end it. Player data is read under the lobby's read lock.
 */
#include "UnitsForm/Game/Chat.h"

#include <string>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsForm/Lobby/EditLimit.h"
#include "UnitsForm/Lobby/NetworkRules.h"
#include "UnitsForm/WorldOpeners.h"
#include "UnitsWindow/PictureBuilders.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "network/NetworkLobby.h"

TForm_Chat* Form_Chat = nullptr;

namespace chat {

constexpr std::int32_t kMargin = 30;
constexpr std::int32_t kChannel = 64;
constexpr std::int32_t kChannelPitch = 112;
constexpr std::int32_t kMute = 30;
constexpr std::int32_t kChannelsTop = 96;
constexpr TColor kOwnMessageColour = 0x008000;  // green: red 0, green 128, blue 0

// Null both when there is no lobby and when the lobby is of another kind, such as a local game's,
// so each caller tests the result before using it.
TNetworkLobby* RunningNetworkLobby() { return dynamic_cast<TNetworkLobby*>(TGameEngine::Lobby()); }

// The player's name and the name and emblem of his fraction, read under the lobby's lock.
struct TChatPlayer {
  std::string Name;
  std::string Fraction;
  std::string Icon;
};

// The caller holds the lobby's read lock. A bad index gives an empty record; a valid player whose
// fraction is out of range, or who has no game data yet, still gets his name, with the fraction
// and icon left empty.
TChatPlayer PlayerOf(TNetworkLobby& ALobby, std::int32_t AIndex) {
  TChatPlayer player;
  if (AIndex < 0 || AIndex >= ALobby.PlayersCount()) return player;
  player.Name = PeerText(ALobby.PlayerName(AIndex));
  const std::int32_t fraction = ALobby.PlayerFraction(AIndex);
  if (const TGameData* game = TGameEngine::Game(); game && fraction >= 0 && fraction < game->GetFractionsCount()) {
    player.Fraction = game->GetFractionData(fraction)->Info().Name();
    player.Icon = game->GetFractionData(fraction)->Icon();
  }
  return player;
}

// The text under AKey takes the player's name as its first argument and the fraction's name as its
// second.
std::string Enumeration(const char* AKey, const TChatPlayer& APlayer) {
  return FormatDataText(GetTextFromFile(AKey), APlayer.Name, APlayer.Fraction);
}

}  // namespace chat

TForm_Chat::~TForm_Chat() {
  // FLobby is compared with the current lobby before it is used, because a lobby that has since
  // been replaced may no longer exist. Then there is nothing to unsubscribe from.
  if (FLobby && TGameEngine::Lobby() == FLobby) FLobby->OnChatMessage().Unsubscribe(this, &TForm_Chat::OnChatMessage);
  if (Form_Chat == this) Form_Chat = nullptr;
}

void TForm_Chat::DesignLayout() {
  using namespace chat;
  SetBounds(0, 0, kWidth, kHeight);
  TCGFontGenerator* text = DesignReference<TCGFontGenerator>("fMain.fg14");
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  L_Form = PlaceLabel(Design<TCGLabel>("L_Form", this), DesignReference<TCGFontGenerator>("fMain.fgBig"), 0, 14, kWidth,
                      44, clWhite);
  L_Form->SetAlignment(taCenter);
  L_Text1 = PlaceLabel(Design<TCGLabel>("L_Text1", this), text, kMargin, 60, kWidth - 2 * kMargin, 30, clWhite);

  // The channels in a row: all, allies, then each other player with his mute button below.
  const auto channel = [&](const std::string& AName, std::int32_t AColumn, std::intptr_t ATag) {
    TCGButton* button = Design<TCGButton>(AName, this);
    button->SetBounds(kMargin + AColumn * kChannelPitch, kChannelsTop, kChannel, kChannel);
    button->SetTag(ATag);
    button->SetCursor(crHandPoint);
    button->OnClick = Handler(&TForm_Chat::Img_LogoClick);
    return button;
  };
  // The tag of a channel button is the channel number itself, which Img_LogoClick copies into
  // FCurrentChat. The two fixed channels have negative numbers, so they cannot collide with player
  // indices.
  Img_Logo_All = channel("Img_Logo_All", 0, ChatAllPlayers);
  Img_Logo_Allies = channel("Img_Logo_Allies", 1, ChatAlliesPlayers);
  for (std::size_t i = 0; i < Img_Logo.size(); ++i) {
    // Columns 0 and 1 belong to the fixed channels. The first player button is therefore in column
    // 2, at 30 + 2 * 112 = 254.
    const auto column = static_cast<std::int32_t>(i) + 2;
    // The tag -1 only fills the place until ResetChatButtons assigns a player; buttons without one
    // are hidden by InicializationDynamic.
    Img_Logo[i] = channel("Img_Logo_" + std::to_string(i + 1), column, -1);
    TCGButton* mute = Design<TCGButton>("cgbMute" + std::to_string(i + 1), this);
    // The mute button stands 4 pixels right of the picture and shares its lower edge: 96 + 64 - 30
    // = 130 for the top, 160 for the bottom.
    mute->SetBounds(kMargin + column * kChannelPitch + kChannel + 4, kChannelsTop + kChannel - kMute, kMute, kMute);
    mute->SetCursor(crHandPoint);
    mute->OnClick = Handler(&TForm_Chat::cgbMuteClick);
    cgbMute[i] = mute;
  }

  // The log starts at 96 + 64 + 16 = 176 and is 640 - 176 - 160 = 304 high. It ends at 480, which
  // leaves 22 pixels above the message field at 502.
  const std::int32_t logTop = kChannelsTop + kChannel + 16;
  clChat = Design<TCGStringGrid>("clChat", this);
  clChat->SetBounds(kMargin, logTop, kWidth - 2 * kMargin, kHeight - logTop - 160);
  clChat->SetFontGenerator(text);
  clChat->SetColor(clWhite);
  clChat->SetColCount(2);
  clChat->SetHeaderHeight(0);
  clChat->SetWordWrap(true);
  clChat->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  clChat->SetBackground(GetSolidBrush(clBlack, 0.6f).Get());
  clChat->SetColWidths(0, kSenderColumn);
  clChat->SetColWidths(1, clChat->Width() - kSenderColumn);
  clChat->OnGetDrawCellParameters = [this](TObject*, int, int ARow, TColor& AColour, bool) {
    // The row data holds the message flags stored by AddRow. Exactly 1 turns the row green; other
    // values keep the colour the grid passed in.
    if (clChat->GetRowData(ARow) == 1) AColour = kOwnMessageColour;
  };
  E_Message = Design<TCGEdit>("E_Message", this);
  E_Message->SetBounds(kMargin, kHeight - 138, kWidth - 2 * kMargin - 220, 34);
  E_Message->SetFontGenerator(text);
  E_Message->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  E_Message->OnChange = Handler(&TForm_Chat::E_MessageChange);
  E_Message->OnKeyDown = Handler(&TForm_Chat::E_MessageKeyDown);
  BTN_Send = Design<TCGButton>("BTN_Send", this);
  BTN_Send->SetBounds(kWidth - kMargin - 200, kHeight - 146, 200, 50);
  StyleButton(*BTN_Send, buttons);
  BTN_Send->OnClick = Handler(&TForm_Chat::BTN_SendClick);
  L_Hint = PlaceLabel(Design<TCGLabel>("L_Hint", this), DesignReference<TCGFontGenerator>("fMain.fg10"), kMargin,
                      kHeight - 96, kWidth - 2 * kMargin, 26, clSilver);
  BTN_Back = Design<TCGButton>("BTN_Back", this);
  BTN_Back->SetBounds((kWidth - 200) / 2, kHeight - 64, 200, 50);
  StyleButton(*BTN_Back, buttons);
  BTN_Back->OnClick = Handler(&TForm_Chat::BTN_BackClick);
  for (TControl* control : std::initializer_list<TControl*>{Img_Logo_All, Img_Logo_Allies, BTN_Send, BTN_Back})
    static_cast<TCGControl*>(control)->SetAutoHint(L_Hint);
  for (std::size_t i = 0; i < Img_Logo.size(); ++i) {
    Img_Logo[i]->SetAutoHint(L_Hint);
    cgbMute[i]->SetAutoHint(L_Hint);
  }
  OnKeyUp = Handler(&TForm_Chat::CGFrameKeyUp);
}

void TForm_Chat::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Chat::InicializationStatic() {
  SetBackground(GetTexture(GetWayForStaticImg("Chat-Fon"), {}, ":active:\\").Get());
  StandardButtonPictures(*BTN_Send);
  StandardButtonPictures(*BTN_Back);
  BTN_Send->SetCaption(GetTextFromFile("[Buttons].BTN_Send.Text"));
  BTN_Send->SetHint(GetTextFromFile("[Form_Chat].BTN_Send.Hint"));
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  BTN_Back->SetHint(GetTextFromFile("[Form_Chat].BTN_Back.Hint"));
  Img_Logo_All->SetHint(GetTextFromFile("[Form_Chat].FHint1"));
  Img_Logo_Allies->SetHint(GetTextFromFile("[Form_Chat].FHint2"));
}

void TForm_Chat::InicializationDynamic() {
  L_Form->SetCaption(GetTextFromFile("[Form_Chat].TitleText"));
  L_Text1->SetCaption(GetTextFromFile("[Form_Chat].Text1"));
  // The loop starts where the assigned buttons end: with three other players, slots 0 to 2 are in
  // use and 3 to 6 are hidden. Without a network lobby the result is 0 and the whole row
  // disappears.
  for (std::size_t i = ResetChatButtons(); i < Img_Logo.size(); ++i) {
    Img_Logo[i]->SetVisible(false);
    cgbMute[i]->SetVisible(false);
  }
  // The channel must be set before LoadNewChat, which reads the log of FCurrentChat. The selected
  // drawing comes after ResetChatButtons, since that forgets the selection.
  FCurrentChat = ChatAllPlayers;
  DrawChannel(*Img_Logo_All, true);
  LoadNewChat();
}

void TForm_Chat::DrawChannel(TCGButton& AButton, bool ASelected) {
  std::string icon;
  if (&AButton == Img_Logo_All) {
    icon = GetInterfaceString("Graphics-BTN-Standart", "Chat-All");
  } else if (&AButton == Img_Logo_Allies) {
    icon = GetInterfaceString("Graphics-BTN-Standart", "Chat-Allies");
  } else if (TNetworkLobby* lobby = chat::RunningNetworkLobby()) {
    TLobbyReadLock lock(*lobby);
    icon = chat::PlayerOf(*lobby, static_cast<std::int32_t>(AButton.Tag())).Icon;
  }
  GenerateButton(AButton, ASelected, icon);
  // Drawing a button plain does not clear the record of the selected one; ResetChatButtons does
  // that.
  if (ASelected) FSelected = &AButton;
}

bool TForm_Chat::Selected(const TCGButton& AButton) const { return FSelected == &AButton; }

std::size_t TForm_Chat::ResetChatButtons() {
  TNetworkLobby* lobby = chat::RunningNetworkLobby();
  std::size_t next = 0;
  if (lobby) {
    TLobbyReadLock lock(*lobby);
    std::vector<std::int32_t> fractions;
    for (std::int32_t i = 0; i < lobby->PlayersCount(); ++i) fractions.push_back(lobby->PlayerFraction(i));
    // The fractions are listed by player index, so the players that come back are indices into the
    // lobby as well and can serve as tags.
    const TChatChannels channels = ChatChannels(fractions, lobby->ActivePlayerIndex());
    Img_Logo_Allies->SetVisible(channels.Allies);
    // Each listed player takes the next slot of both arrays, so a picture and its mute button
    // share an index. The arrays have seven slots, which is the most players this list may hold.
    for (const std::int32_t player : channels.Players) {
      const chat::TChatPlayer shown = chat::PlayerOf(*lobby, player);
      TCGButton& mute = *cgbMute[next];
      mute.SetTag(player);
      UpdateMuteForPlayer(mute, player);
      mute.SetVisible(true);
      TCGButton& button = *Img_Logo[next];
      button.SetTag(player);
      GenerateButton(button, false, shown.Icon);
      button.SetHint(chat::Enumeration("[Common_Strings].Enumeration", shown));
      button.SetVisible(true);
      ++next;
    }
  }
  DrawChannel(*Img_Logo_All, false);
  DrawChannel(*Img_Logo_Allies, false);
  // No channel is selected from here on. The caller has to draw its chosen button selected
  // afterwards, as InicializationDynamic and Img_LogoClick do.
  FSelected = nullptr;
  return next;
}

void TForm_Chat::UpdateMuteForPlayer(TCGButton& AButton, std::int32_t APlayer) {
  TNetworkLobby* lobby = chat::RunningNetworkLobby();
  // The mute flags go by client info, so the index is checked against that count and not against
  // the number of players. Out of range, the button keeps the pictures and hint it had.
  if (!lobby || APlayer < 0 || APlayer >= lobby->ClientInfoCount()) return;
  const bool muted = lobby->GetIsMuted(APlayer);
  // The picture shows what a click will do, not the present state: a muted player gets the Unmute
  // picture.
  const char* style = muted ? "Unmute" : "Mute";
  AButton.SetDefaultPicture(GetImgForBTNEngine(false, style).Get());
  AButton.SetHoverPicture(GetImgForBTNEngine(true, style).Get());
  chat::TChatPlayer shown;
  {
    // ResetChatButtons calls this with its own read lock still held, so the lock has to allow
    // nesting on one thread.
    TLobbyReadLock lock(*lobby);
    shown = chat::PlayerOf(*lobby, APlayer);
  }
  AButton.SetHint(chat::Enumeration(muted ? "[Form_Chat].HintUnmute" : "[Form_Chat].HintMute", shown));
}

void TForm_Chat::Img_LogoClick(TObject* Sender) {
  PlayClickSound();
  auto* button = static_cast<TCGButton*>(Sender);
  const auto channel = static_cast<std::int32_t>(button->Tag());
  // Clicking the channel already shown leaves the log alone, so it is not read again and keeps its
  // place.
  if (channel == FCurrentChat) return;
  FCurrentChat = channel;
  ResetChatButtons();
  DrawChannel(*button, true);
  LoadNewChat();
}

void TForm_Chat::LoadNewChat() {
  clChat->SetRowCount(0);
  // With the mark at 0, the whole log of the new channel counts as unseen. Lines must therefore be
  // numbered from 1 upwards, and the mark of the previous channel must not survive the change.
  FShownUpTo = 0;
  ShowNewLines();
  clChat->SetAutoScroll(true);
}

void TForm_Chat::ShowNewLines() {
  TNetworkLobby* lobby = chat::RunningNetworkLobby();
  if (!lobby || !lobby->IsChatChannel(FCurrentChat)) return;
  for (const TPlayerMessage& message : lobby->GetMessageLogFor(FCurrentChat)) {
    if (message.Number <= FShownUpTo) continue;
    AddRow(message.Player, message.Text, message.Flags);
    FShownUpTo = message.Number;
  }
}

void TForm_Chat::AddRow(const std::string& APlayer, const std::string& AText, std::int32_t AFlags) {
  // The old row count is the index of the new row, so the grid is enlarged before its cells are
  // filled.
  const std::int32_t row = clChat->RowCount();
  clChat->SetRowCount(row + 1);
  clChat->SetCells(0, row, PeerText(APlayer));
  clChat->SetCells(1, row, PeerText(AText));
  clChat->SetRowData(row, AFlags);
}

void TForm_Chat::OnChatMessage(std::int32_t AChannel, TPlayerMessage AMessage) {
  // Taken from the log, not from the call: calls queued by two threads may come in another
  // order than their lines were filed, and a line read already is passed over by its number.
  if (AChannel == FCurrentChat && AMessage.Number > FShownUpTo) ShowNewLines();
}

void TForm_Chat::BTN_SendClick(TObject*) {
  PlayClickSound();
  TNetworkLobby* lobby = chat::RunningNetworkLobby();
  const std::string text = E_Message->Text();
  // Trimming serves only to turn away blank messages; the text is sent as typed.
  if (!lobby || Trim(text).empty()) return;
  // Refused too soon after the last one: the lobby said so, the text stays.
  if (!lobby->SendMessageTo(FCurrentChat, text)) return;
  // Filed in the log, untold: taken from there with any line filed before it.
  ShowNewLines();
  E_Message->SetText("");
}

void TForm_Chat::E_MessageChange(TObject*) { LimitEditText(*E_Message, MaxChatMessageSize); }

void TForm_Chat::E_MessageKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  // In a local game or without a lobby, Enter is left unhandled. Otherwise the key is set to 0, so
  // that later handlers do not act on it again, and the message goes out as if by the button.
  if (Key != VK_RETURN || !lobby || lobby->IsLocalGame()) return;
  Key = 0;
  BTN_SendClick(this);
}

void TForm_Chat::cgbMuteClick(TObject* Sender) {
  PlayClickSound();
  auto* button = static_cast<TCGButton*>(Sender);
  const auto player = static_cast<std::int32_t>(button->Tag());
  TNetworkLobby* lobby = chat::RunningNetworkLobby();
  if (!lobby || player < 0 || player >= lobby->ClientInfoCount()) return;
  // The lobby's flag is turned over first, because UpdateMuteForPlayer reads it back to choose the
  // pictures and the hint.
  lobby->SetIsMuted(player, !lobby->GetIsMuted(player));
  UpdateMuteForPlayer(*button, player);
  // The pointer rests on the button it clicked: its hint says the new state at once.
  if (TControl* hint = button->AutoHint()) hint->SetText(button->Hint());
}

void TForm_Chat::BTN_BackClick(TObject*) {
  PlayClickSound();
  Close();
}

void TForm_Chat::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

void TForm_Chat::OnOpening() {
  // The lobby is remembered so that closing ends the subscription on the same object that was
  // subscribed to. Without a network lobby the screen opens but listens to nothing.
  FLobby = chat::RunningNetworkLobby();
  if (!FLobby) return;
  // Listening first, then reading what was filed since the initialisation read the log: a line
  // filed in between is in this read, and one filed from now on is also told.
  FLobby->OnChatMessage().Subscribe(this, &TForm_Chat::OnChatMessage);
  ShowNewLines();
}

void TForm_Chat::OnClosing() {
  if (FLobby && TGameEngine::Lobby() == FLobby) FLobby->OnChatMessage().Unsubscribe(this, &TForm_Chat::OnChatMessage);
  // Forgetting the lobby also keeps the destructor from unsubscribing a second time.
  FLobby = nullptr;
}

TForm_Chat* CreateChat(TComponent* AOwner) {
  CreateScreen(AOwner, Form_Chat, "Form_Chat");
  OpenFromWorld(TWorldOpener::woChat, Form_Chat);
  return Form_Chat;
}
