#pragma once
// The chat of a running network game: a row of channel buttons chooses what the log shows and
// where a message goes (all players, the local player's allies, or one other player), with a
// mute button beside each player's. The logs, the rules of who hears what, the sending and the
// mutes are the lobby's; this screen shows one channel, appends lines as they come and sends
// what the player types. Main thread only; the lobby's list calls it there.
//
// Lines are filed on the network's threads while the screen opens: it listens first and then
// takes from the log what it has not shown (by the lines' numbers), so a line heard of and read
// both shows once.

#include <array>
#include <cstdint>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGEdit;
class TCGLabel;
class TCGStringGrid;
class TNetworkLobby;
struct TPlayerMessage;

class TForm_Chat : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TForm_Chat() override;
  void DesignLayout();

  // The channel of all, with one button per other player; the world screen then shows it.
  void Inicialization();
  // The lobby's list: a line for channel AChannel.
  void OnChatMessage(std::int32_t AChannel, TPlayerMessage AMessage);
  void Img_LogoClick(TObject* Sender);
  void cgbMuteClick(TObject* Sender);
  void BTN_SendClick(TObject* Sender);
  void E_MessageChange(TObject* Sender);
  void BTN_BackClick(TObject* Sender);

  // The channel shown and written to: -1 all, -2 allies, or a player index.
  std::int32_t CurrentChat() const { return FCurrentChat; }
  // Whether a channel button is drawn selected.
  bool Selected(const TCGButton& AButton) const;

  TCGLabel* L_Form = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGButton* Img_Logo_All = nullptr;
  TCGButton* Img_Logo_Allies = nullptr;
  std::array<TCGButton*, 7> Img_Logo{};  // Img_Logo_1 .. 7
  std::array<TCGButton*, 7> cgbMute{};   // cgbMute1 .. 7
  TCGStringGrid* clChat = nullptr;
  TCGEdit* E_Message = nullptr;
  TCGButton* BTN_Send = nullptr;
  TCGButton* BTN_Back = nullptr;
  TCGLabel* L_Hint = nullptr;

  static constexpr std::int32_t kWidth = 1000;
  static constexpr std::int32_t kHeight = 640;
  static constexpr std::int32_t kSenderColumn = 200;

protected:
  void OnOpening() override;
  void OnClosing() override;

private:
  void InicializationStatic();
  void InicializationDynamic();
  // Sets the channel and mute buttons up for the players; the number of the first player
  // button left without a player.
  std::size_t ResetChatButtons();
  // The log of the current channel.
  void LoadNewChat();
  // Appends the current channel's lines numbered above FShownUpTo, in the log's order.
  void ShowNewLines();
  void AddRow(const std::string& APlayer, const std::string& AText, std::int32_t AFlags);
  // The mute button AButton of player APlayer: its pictures and hint by the lobby's flag.
  void UpdateMuteForPlayer(TCGButton& AButton, std::int32_t APlayer);
  // The picture of a channel button, drawn selected or plain.
  void DrawChannel(TCGButton& AButton, bool ASelected);
  void E_MessageKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  std::int32_t FCurrentChat = -1;
  std::int64_t FShownUpTo = 0;          // the number of the last line of the channel shown
  TCGButton* FSelected = nullptr;       // the channel button drawn selected
  TNetworkLobby* FLobby = nullptr;      // the lobby the screen is subscribed to
};

extern TForm_Chat* Form_Chat;

TForm_Chat* CreateChat(TComponent* AOwner);
