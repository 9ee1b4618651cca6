#pragma once
// The screen on which the players of a game being set up choose their fractions and the host
// the game's options: one screen for every kind of lobby (single player, hot seat, network
// host or client). Every choice is written into the current lobby and the screen redraws from
// the lobby's notifications, so choices made elsewhere show the same way. Main thread only;
// the lobby's notifications may come from any thread and are handed to the main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/FractionInfo.h"
#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGEdit;
class TCGImage;
class TCGLabel;
class TCGPanel;
class TCGScrollBox;
class TCGStringGrid;
class TGameStream;
class TLobbyBase;
class TScenarioSettings;
struct TGameSaveData;
struct TLobbyKind;
struct TPlayerMessage;

// One entry of the fraction grid: a selectable fraction, the random entry or the spectator.
class TFractionInfoPreview : public TFractionInfoMini {
public:
  // The fraction AFraction of the scenario on ":active:", AReader reading its file: the logo
  // of its starting ideology, else of its main block, else the "no data" logo.
  void Load(const std::string& AFraction, TGameStream& AReader);
  void InitRandom();
  void InitSpectator();
  const std::string& Icon() const { return FIcon; }

private:
  std::string FIcon;
};

class TForm_Scenario_Settings : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TForm_Scenario_Settings() override;
  void DesignLayout();

  // Opens the screen for the current lobby: a new game without ASave, else the saved one. The
  // screen shows once the lobby reports it is ready (AfterInitLobby).
  void ShowForm(const TGameSaveData* ASave);
  // The lobby's handlers: ready, and closing (first while it starts, then once shown).
  void AfterInitLobby(TLobbyBase* ALobby);
  void BeforeInitClosingLobby(TLobbyBase* ALobby);
  void AfterDisconnectLobby(TLobbyBase* ALobby);

  // The lobby's notifications.
  void OnDifficultyChange(TScenarioSettings* Sender);
  void OnEnableRandomEvents(TScenarioSettings* Sender);
  void OnEnableStoryEvents(TScenarioSettings* Sender);
  void OnThroughAlliesMoveOption(TScenarioSettings* Sender);
  void OnEnableBurst(TScenarioSettings* Sender);
  void OnPlayerNameChanged(TScenarioSettings* Sender);
  void OnPlayersCountChanged(TScenarioSettings* Sender);
  void OnPlayerFractionChanged(TScenarioSettings* Sender);

  void Logo_GroupClick(TObject* Sender);
  void RBTN_Select(TObject* Sender);
  void BTN_DifficultyClick(TObject* Sender);
  void BTN_RandomEventsClick(TObject* Sender);
  void BTN_StoryEventsClick(TObject* Sender);
  void BTN_BurstClick(TObject* Sender);
  void BTN_ThroughAlliesClick(TObject* Sender);
  void BTN_NextClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);

  // The network chat: a received line, the send button (and Enter in the field), the field's
  // cut to the longest message.
  void OnChatMessage(std::int32_t AChannel, TPlayerMessage AMessage);
  void MBTN_SendClick(TObject* Sender);
  void cgMessageChange(TObject* Sender);
  // The host's management of the slots: kick, ban (asked first), up, down; the addresses.
  void MicroBTN_KickClick(TObject* Sender);
  void cgbBanClick(TObject* Sender);
  void cgbUpClick(TObject* Sender);
  void cgbDownClick(TObject* Sender);
  void BTN_ServerInfoClick(TObject* Sender);

  // The grid's entries: the selectable fractions, the random entry, the spectator (not in hot
  // seat). A lobby's fraction value indexes it; -2 is the spectator.
  const std::vector<std::unique_ptr<TFractionInfoPreview>>& ActiveFractions() const { return FActiveFractions; }

  TCGLabel* L_Form = nullptr;
  TCGScrollBox* cgsbGroups = nullptr;
  TCGLabel* L_Groups_Desc = nullptr;
  TCGLabel* L_Difficulty = nullptr;
  TCGLabel* L_Dif_Status = nullptr;
  std::array<TCGImage*, 4> Img_Logo_Level{};  // Img_Logo_Level_1 .. 4
  TCGButton* BTN_Radio_Novice = nullptr;
  TCGButton* BTN_Radio_Skilled = nullptr;
  TCGButton* BTN_Radio_Veteran = nullptr;
  TCGButton* BTN_Radio_Master = nullptr;
  TCGLabel* L_Events_Random = nullptr;
  TCGLabel* L_Events_Random_Status = nullptr;
  TCGButton* BTN_Radio_RE_On = nullptr;
  TCGButton* BTN_Radio_RE_Off = nullptr;
  TCGLabel* L_Events_Story = nullptr;
  TCGLabel* L_Events_Story_Status = nullptr;
  TCGButton* BTN_Radio_SE_On = nullptr;
  TCGButton* BTN_Radio_SE_Off = nullptr;
  TCGLabel* L_Burst = nullptr;
  TCGLabel* L_Burst_Status = nullptr;
  TCGButton* BTN_Radio_Burst_On = nullptr;
  TCGButton* BTN_Radio_Burst_Off = nullptr;
  TCGLabel* L_RA = nullptr;
  TCGLabel* L_RA_Status = nullptr;
  TCGButton* BTN_Radio_RA_Off = nullptr;
  TCGButton* BTN_Radio_RA_Relocation = nullptr;
  TCGButton* BTN_Radio_RA_Atack = nullptr;
  TCGPanel* cgpHotseat = nullptr;
  std::array<TCGButton*, 8> RBTN_CP{};  // RBTN_CP_1 .. 8, tags 1 .. 8
  TCGPanel* cgpPlayersInfo = nullptr;
  std::array<TCGLabel*, 8> L_Player_Nick{};      // L_Player_Nick_1 .. 8, tags 1 .. 8
  std::array<TCGLabel*, 8> L_Player_Fraction{};  // L_Player_Fraction_1 .. 8, tags 1 .. 8
  TCGPanel* cgpChatPanel = nullptr;
  TCGEdit* cgMessage = nullptr;
  TCGStringGrid* clChat = nullptr;
  TCGButton* MBTN_Send = nullptr;
  TCGPanel* cgpServerButtons = nullptr;
  std::array<TCGButton*, 8> MicroBTN_Kick_Player{};  // 1 .. 8, tag = slot - 1
  std::array<TCGButton*, 8> cgbBan{};                // 1 .. 8
  std::array<TCGButton*, 7> cgbUp{};                 // 2 .. 8
  std::array<TCGButton*, 7> cgbDown{};               // 1 .. 7
  TCGButton* BTN_ServerInfo = nullptr;
  TCGButton* BTN_Back = nullptr;
  TCGButton* BTN_Next = nullptr;

  // The tags of the random and the spectator entries.
  static constexpr std::int32_t kRandomTag = -3;
  static constexpr std::int32_t kSpectatorTag = -2;
  static constexpr std::int32_t kWidth = 1280;
  static constexpr std::int32_t kHeight = 700;

protected:
  void OnClosing() override;

private:
  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic(TLobbyBase& ALobby);
  // How many fractions of the grid a player may choose: its entries but the random one and
  // the spectator.
  std::int32_t SelectableFractions(const TLobbyBase& ALobby) const;
  void InicializationRadio(TLobbyBase& ALobby);
  void HideOrShowElementsForPlayer(TLobbyBase& ALobby);
  // Marks the active slot's radio button (disabled shows it marked).
  void MarkActiveSlot(TLobbyBase& ALobby);
  void SubscribeSettings(TScenarioSettings& ASettings);
  void UnsubscribeSettings(TScenarioSettings& ASettings);
  // AWork runs on the main thread (at once when called there) with the lobby, unless that
  // lobby has been dropped meanwhile.
  void OnMainThread(TScenarioSettings* ASender, void (TForm_Scenario_Settings::*AWork)(TLobbyBase&));
  void DrawDifficulty(TLobbyBase& ALobby);
  void DrawRandomEvents(TLobbyBase& ALobby);
  void DrawStoryEvents(TLobbyBase& ALobby);
  void DrawThroughAllies(TLobbyBase& ALobby);
  void DrawBurst(TLobbyBase& ALobby);
  void DrawNames(TLobbyBase& ALobby);
  void DrawPlayersCount(TLobbyBase& ALobby);
  void DrawFractions(TLobbyBase& ALobby);
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void cgMessageKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  // A row of the chat: the sender's label and the text, as a peer's text is shown; AOwn marks
  // the local player's own line.
  void AddChatRow(const std::string& APlayer, const std::string& AText, bool AOwn);

  std::vector<std::unique_ptr<TFractionInfoPreview>> FActiveFractions;
  std::vector<TCGButton*> FLogos;   // the grid's buttons, by entry
  TLobbyBase* FLobby = nullptr;     // the lobby the screen is subscribed to
};

extern TForm_Scenario_Settings* Form_Scenario_Settings;

TForm_Scenario_Settings* CreateScenarioSettings(TComponent* AOwner);
