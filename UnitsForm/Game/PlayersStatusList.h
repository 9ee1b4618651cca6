#pragma once
// The players of a network game with their connection states: online, offline, or
// reconnecting with the seconds left; the buttons to vote a player out or to keep him. It
// opens by itself while a player reconnects and cannot be left then. The states, windows and
// votes are the lobby's; this window shows them and hands the player's votes to it. Main
// thread only; the lobby's lists call it there.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGImage;
class TCGLabel;
class TCGScrollBox;
class TNetworkLobby;
class TScenarioSettings;
class TTimer;

class TWindow_PlayersStatusList : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  explicit TWindow_PlayersStatusList(TComponent* AOwner);
  ~TWindow_PlayersStatusList() override;
  void DesignLayout();

  // One row per player slot of the running network lobby.
  void Inicialization();
  // A player started reconnecting: the window shows (opened over the world screen when it is
  // not open) and cannot be left until nobody reconnects.
  void ShowDisconnected(std::int32_t APlayer);
  // The lobby's lists.
  void OnClientStateChanged(std::int32_t AIndex);
  void OnPlayerNameChanged(TScenarioSettings* Sender);
  void BTN_KickClick(TObject* Sender);
  void BTN_SkipKickClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);
  void tUIWaitTimer();
  void tReconnectionTimer();
  // A game begins on the world screen: the window watches its network lobby, and opens by itself
  // when a player starts reconnecting.
  void WatchGame();
  void OnWatchedStateChanged(std::int32_t AIndex);

  // The controls of slot AIndex's row; null beyond the rows built.
  TCGLabel* StatusLabel(std::int32_t AIndex) const;
  TCGButton* KickButton(std::int32_t AIndex) const;
  TCGButton* SkipButton(std::int32_t AIndex) const;
  TCGLabel* NameLabel(std::int32_t AIndex) const;
  TCGLabel* FractionLabel(std::int32_t AIndex) const;
  // Seconds until a slot's row is shown again (5 after a vote click, 1 while a vote shows).
  std::int32_t Time(std::int32_t AIndex) const;

  TCGLabel* L_Form = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGLabel* L_Text3 = nullptr;
  TCGScrollBox* cgsbPlayersList = nullptr;
  TCGLabel* cglWaitLabel = nullptr;
  TCGLabel* L_Hint = nullptr;
  TCGButton* BTN_Back = nullptr;
  std::unique_ptr<TTimer> tReconnection;
  std::unique_ptr<TTimer> tUIWait;

  static constexpr std::int32_t kWidth = 900;
  static constexpr std::int32_t kHeight = 620;
  static constexpr std::int32_t kRowPitch = 56;

protected:
  void OnOpening() override;
  void OnClosing() override;

private:
  struct TRow {
    TCGLabel* Fraction = nullptr;
    TCGLabel* Name = nullptr;
    TCGLabel* Status = nullptr;
    TCGButton* Kick = nullptr;
    TCGButton* Skip = nullptr;
    TCGImage* Logo = nullptr;
  };

  void InicializationStatic();
  void InicializationDynamic();
  // Shows slot AIndex's state, vote and buttons.
  void ChangePlayerStatus(std::int32_t AIndex);
  void HideButtons(std::int32_t AIndex);
  // After a vote click: the row's buttons go and the row is looked at again 5 s later.
  void Vote(TObject* ASender, bool AKick);
  bool AnyReconnecting();
  // Back shows exactly while nobody reconnects; the wait label the other way round.
  void UpdateLeaving();
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  std::vector<TRow> FRows;
  std::vector<std::int32_t> FTime;
  TNetworkLobby* FLobby = nullptr;    // the lobby the open window is subscribed to
  TNetworkLobby* FWatched = nullptr;  // the lobby whose reconnections open the window
};

extern TWindow_PlayersStatusList* Window_PlayersStatusList;

TWindow_PlayersStatusList* CreatePlayersStatusList(TComponent* AOwner);
