/*
 * Shows a network game's players, one row each, with connection state and vote buttons, and holds
 * the dialog open while somebody reconnects. WatchGame subscribes to the lobby when a game begins;
 * a client that starts reconnecting leads to ShowDisconnected, which builds the rows, opens the
 * dialog and pauses the turn countdowns. While open, a second set of subscriptions, made in
 * OnOpening and dropped in OnClosing, refreshes rows. Two one-second timers do the rest:
 * tReconnection lets the lobby process kicks, tUIWait counts down FTime. FRows and FTime share the
 * slot index and are rebuilt together by Inicialization.
 */
#include "UnitsForm/Game/PlayersStatusList.h"

#include <algorithm>
#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Lobby/NetworkRules.h"
#include "UnitsForm/WorldOpeners.h"
#include "UnitsWindow/wMain.h"
#include "core/Threads.h"
#include "network/NetworkLobby.h"
#include "platform/Timers.h"

// Null until CreatePlayersStatusList runs and again after the destructor; the world screen's hooks
// test it before each use.
TWindow_PlayersStatusList* Window_PlayersStatusList = nullptr;

namespace playersstatus {

constexpr std::int32_t kListLeft = 40;
constexpr std::int32_t kListTop = 110;
constexpr std::int32_t kLogoSide = 50;
constexpr std::int32_t kFractionLeft = 60;   // in the list; the headings stand above
// Column positions count from the list's left edge, so a heading adds kListLeft: the name column's
// heading stands at 40 + 330 = 370 in the window.
constexpr std::int32_t kNameLeft = 330;
constexpr std::int32_t kStatusLeft = 560;
constexpr std::int32_t kStatusWidth = 170;
constexpr std::int32_t kVoteButton = 25;
// Sizes the visible part of the list, 8 * 56 = 448 pixels high; it does not limit how many rows
// are built.
constexpr std::int32_t kSlots = 8;
// The low byte is red and the high byte blue: 0x3030FF is a red, 0xFFA040 a light blue.
constexpr TColor kRed = 0x3030FF;
constexpr TColor kGreen = 0x40D040;
constexpr TColor kBlue = 0xFFA040;

TCGLabel* RowLabel(TCGLabel* ALabel, TCGFontGenerator* AFont, std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth) {
  return PlaceLabel(ALabel, AFont, ALeft, ATop, AWidth, kLogoSide, clWhite);
}

// Any colour other than red and blue comes out green.
TColor ColourOf(TStatusColour AColour) {
  switch (AColour) {
    case TStatusColour::scRed:
      return kRed;
    case TStatusColour::scBlue:
      return kBlue;
    default:
      return kGreen;
  }
}

// Gives null both when no lobby runs and when the running one is not a network lobby, so callers
// use it as the test for a network game. It is asked for afresh on each call because the running
// lobby can change while this window exists.
TNetworkLobby* RunningNetworkLobby() { return dynamic_cast<TNetworkLobby*>(TGameEngine::Lobby()); }

}  // namespace playersstatus

// Both timers tick once a second and start switched off. Their handlers capture this, which holds
// because the window owns the timers.
TWindow_PlayersStatusList::TWindow_PlayersStatusList(TComponent* AOwner)
    : TCGScreenFrame(AOwner), tReconnection(std::make_unique<TTimer>()), tUIWait(std::make_unique<TTimer>()) {
  for (TTimer* timer : {tReconnection.get(), tUIWait.get()}) {
    timer->SetInterval(1000);
    timer->SetEnabled(false);
  }
  tReconnection->OnTimer = [this] { tReconnectionTimer(); };
  tUIWait->OnTimer = [this] { tUIWaitTimer(); };
}

TWindow_PlayersStatusList::~TWindow_PlayersStatusList() {
  // Name updates queued by OnPlayerNameChanged capture this, so they must go before the window
  // does.
  TThread::RemoveQueuedEvents(this);
  // The stored pointer is compared with the running lobby before it is followed: a lobby that no
  // longer runs may be gone, and then there is nothing to unsubscribe from.
  if (FWatched && TGameEngine::Lobby() == FWatched)
    FWatched->OnClientStateChanged().Unsubscribe(this, &TWindow_PlayersStatusList::OnWatchedStateChanged);
  if (FLobby && TGameEngine::Lobby() == FLobby) {
    FLobby->OnClientStateChanged().Unsubscribe(this, &TWindow_PlayersStatusList::OnClientStateChanged);
    FLobby->OnPlayerNameChanged().Unsubscribe(this, &TWindow_PlayersStatusList::OnPlayerNameChanged);
  }
  if (Window_PlayersStatusList == this) Window_PlayersStatusList = nullptr;
}

void TWindow_PlayersStatusList::DesignLayout() {
  using namespace playersstatus;
  SetBounds(0, 0, kWidth, kHeight);
  TCGFontGenerator* text = DesignReference<TCGFontGenerator>("fMain.fg14");
  L_Form = PlaceLabel(Design<TCGLabel>("L_Form", this), DesignReference<TCGFontGenerator>("fMain.fgBig"), 0, 18, kWidth,
                      44, clWhite);
  L_Form->SetAlignment(taCenter);
  // Places a heading 36 pixels above the list, over the column that starts at ALeft. Widths leave
  // 10 pixels before the next column: the name heading gets 560 - 330 - 10 = 220.
  const auto heading = [&](const char* AName, std::int32_t ALeft, std::int32_t AWidth) {
    return PlaceLabel(Design<TCGLabel>(AName, this), DesignReference<TCGFontGenerator>("fMain.fgMain"), kListLeft + ALeft,
                      kListTop - 36, AWidth, 30, clWhite);
  };
  L_Text1 = heading("L_Text1", kFractionLeft, kNameLeft - kFractionLeft - 10);
  L_Text2 = heading("L_Text2", kNameLeft, kStatusLeft - kNameLeft - 10);
  L_Text3 = heading("L_Text3", kStatusLeft, kStatusWidth);
  cgsbPlayersList = Design<TCGScrollBox>("cgsbPlayersList", this);
  cgsbPlayersList->SetBounds(kListLeft, kListTop, kWidth - 2 * kListLeft, kSlots * kRowPitch);
  cgsbPlayersList->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  cglWaitLabel = PlaceLabel(Design<TCGLabel>("cglWaitLabel", this), text, kListLeft, kHeight - 100,
                            kWidth - 2 * kListLeft, 28, kBlue);
  cglWaitLabel->SetAlignment(taCenter);
  L_Hint = PlaceLabel(Design<TCGLabel>("L_Hint", this), DesignReference<TCGFontGenerator>("fMain.fg10"), kListLeft,
                      kHeight - 128, kWidth - 2 * kListLeft, 26, clSilver);
  L_Hint->SetAlignment(taCenter);
  BTN_Back = Design<TCGButton>("BTN_Back", this);
  BTN_Back->SetBounds((kWidth - 200) / 2, kHeight - 66, 200, 50);
  StyleButton(*BTN_Back, DesignReference<TCGFontGenerator>("fMain.fgBtns"));
  BTN_Back->OnClick = Handler(&TWindow_PlayersStatusList::BTN_BackClick);
  OnKeyUp = Handler(&TWindow_PlayersStatusList::CGFrameKeyUp);
}

void TWindow_PlayersStatusList::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

// Also resets the leaving state to Back shown and wait label hidden; ShowDisconnected relies on
// running after this to turn both round.
void TWindow_PlayersStatusList::InicializationStatic() {
  SetBackground(GetTexture(GetWayForStaticImg("PlayersStatusList-Fon"), {}, ":active:\\").Get());
  StandardButtonPictures(*BTN_Back);
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  BTN_Back->SetVisible(true);
  cglWaitLabel->SetCaption(GetTextFromFile("[Window_PlayersStatusList].WaitPlayers"));
  cglWaitLabel->SetVisible(false);
}

// Rebuilds the rows from the running network lobby, which must exist. Names, fractions and slot
// numbers are taken under the read lock; the statuses are filled in by a second pass once the rows
// stand.
void TWindow_PlayersStatusList::InicializationDynamic() {
  using namespace playersstatus;
  TNetworkLobby* lobby = RunningNetworkLobby();
  TV_ASSERT(lobby, "The players' status without a network game");
  // FRows holds plain pointers to controls in the list, so both are emptied together.
  ClearComponents(*cgsbPlayersList);
  FRows.clear();
  TCGFontGenerator* text = fMain->fg14;
  const std::string kickHint = GetTextFromFile("[Window_PlayersStatusList].Kick");
  const std::string skipHint = GetTextFromFile("[Window_PlayersStatusList].No");
  const std::string spectator = GetTextFromFile("[Form_ScenarioSettings].Spectator_Name");
  {
    TLobbyReadLock lock(*lobby);
    // A row needs a player entry and a client entry, so the smaller count wins: 4 players with 3
    // client infos give 3 rows.
    const std::int32_t count = std::min(lobby->PlayersCount(), lobby->ClientInfoCount());
    // Zero means no refresh is due. The clamp keeps a negative count from turning into a huge
    // size.
    FTime.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    const TGameData* game = TGameEngine::Game();
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      const std::int32_t top = i * kRowPitch;
      const std::int32_t fraction = lobby->PlayerFraction(i);
      // Stays null without a game or for a fraction outside the game's range, including the
      // spectator's -2. Such a row gets no fraction icon, and its name is empty unless it is a
      // spectator's.
      const TFractionData* data =
          game && fraction >= 0 && fraction < game->GetFractionsCount() ? game->GetFractionData(fraction) : nullptr;
      TRow row;
      row.Logo = new TCGImage(cgsbPlayersList);
      row.Logo->SetName("Img_Logo_Group_Player" + n);
      row.Logo->SetBounds(0, top, kLogoSide, kLogoSide);
      row.Logo->SetStretch(true);
      row.Logo->SetProportional(true);
      if (fraction == -2)
        row.Logo->SetPicture(GetInterfaceImage("Graphics", "Spectator-Logo-Standart").Get());
      else if (data)
        row.Logo->SetPicture(GetTexture(data->Icon(), {}, ":active:\\").Get());
      row.Logo->SetParent(cgsbPlayersList);
      row.Fraction = RowLabel(new TCGLabel(cgsbPlayersList), text, kFractionLeft, top, kNameLeft - kFractionLeft - 10);
      row.Fraction->SetName("L_FractionName" + n);
      row.Fraction->SetCaption(fraction == -2 ? spectator : data ? data->Info().Name() : std::string());
      row.Fraction->SetParent(cgsbPlayersList);
      row.Name = RowLabel(new TCGLabel(cgsbPlayersList), text, kNameLeft, top, kStatusLeft - kNameLeft - 10);
      row.Name->SetName("L_PlayerName" + n);
      row.Name->SetCaption(PeerText(lobby->PlayerName(i)));
      row.Name->SetParent(cgsbPlayersList);
      row.Status = RowLabel(new TCGLabel(cgsbPlayersList), text, kStatusLeft, top, kStatusWidth);
      row.Status->SetName("L_Status" + n);
      row.Status->SetParent(cgsbPlayersList);
      // Builds one hidden vote button, centred in the row's height: (50 - 25) / 2 puts it 12
      // pixels below the row's top. The lambda reads i, n and top by reference, so it has to be
      // called within the same pass of the loop.
      const auto vote = [&](const std::string& AName, std::int32_t ALeft, const char* AStyle, const std::string& AHint,
                            void (TWindow_PlayersStatusList::*AClick)(TObject*)) {
        auto* button = new TCGButton(cgsbPlayersList);
        button->SetName(AName + n);
        button->SetBounds(ALeft, top + (kLogoSide - kVoteButton) / 2, kVoteButton, kVoteButton);
        // The tag carries the slot number to Vote, which has no other way to tell which row was
        // clicked.
        button->SetTag(i);
        button->SetCursor(crHandPoint);
        button->SetDefaultPicture(GetImgForBTNEngine(false, AStyle).Get());
        button->SetHoverPicture(GetImgForBTNEngine(true, AStyle).Get());
        button->SetHint(AHint);
        button->SetAutoHint(L_Hint);
        // ChangePlayerStatus shows the button when the lobby's vote state calls for it.
        button->SetVisible(false);
        button->OnClick = Handler(AClick);
        button->SetParent(cgsbPlayersList);
        return button;
      };
      // Kick starts at 560 + 170 + 8 = 738 and ends at 763; Skip follows at 771, again 8 pixels
      // on.
      row.Kick = vote("BTN_Kick_Player", kStatusLeft + kStatusWidth + 8, "Kick", kickHint,
                      &TWindow_PlayersStatusList::BTN_KickClick);
      row.Skip = vote("BTN_SkipKick_Player", kStatusLeft + kStatusWidth + 16 + kVoteButton, "No", skipHint,
                      &TWindow_PlayersStatusList::BTN_SkipKickClick);
      FRows.push_back(row);
    }
  }
  // Runs after the loop because ChangePlayerStatus looks its row up in FRows and ignores an index
  // that is not there yet. It may also start tUIWait for votes already going on.
  for (std::size_t i = 0; i < FRows.size(); ++i) ChangePlayerStatus(static_cast<std::int32_t>(i));
  L_Form->SetCaption(GetTextFromFile("[Window_PlayersStatusList].Title"));
  L_Text1->SetCaption(GetTextFromFile("[Window_PlayersStatusList].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Window_PlayersStatusList].Text2"));
  L_Text3->SetCaption(GetTextFromFile("[Window_PlayersStatusList].Text3"));
}

// This and the four lookups below accept any index and give null outside the built rows, also
// before the first Inicialization.
TCGLabel* TWindow_PlayersStatusList::StatusLabel(std::int32_t AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FRows.size()) ? FRows[static_cast<std::size_t>(AIndex)].Status : nullptr;
}
TCGButton* TWindow_PlayersStatusList::KickButton(std::int32_t AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FRows.size()) ? FRows[static_cast<std::size_t>(AIndex)].Kick : nullptr;
}
TCGButton* TWindow_PlayersStatusList::SkipButton(std::int32_t AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FRows.size()) ? FRows[static_cast<std::size_t>(AIndex)].Skip : nullptr;
}
TCGLabel* TWindow_PlayersStatusList::NameLabel(std::int32_t AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FRows.size()) ? FRows[static_cast<std::size_t>(AIndex)].Name : nullptr;
}
TCGLabel* TWindow_PlayersStatusList::FractionLabel(std::int32_t AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FRows.size()) ? FRows[static_cast<std::size_t>(AIndex)].Fraction : nullptr;
}
// Zero means either that no refresh is due or that the slot does not exist.
std::int32_t TWindow_PlayersStatusList::Time(std::int32_t AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FTime.size()) ? FTime[static_cast<std::size_t>(AIndex)] : 0;
}

// Reads the slot's state, vote and timer from the lobby, lets PlayerStatusRow decide what to show,
// and applies that to the row's controls. It is the common refresh for timers, lobby events and
// the first build.
void TWindow_PlayersStatusList::ChangePlayerStatus(std::int32_t AIndex) {
  TNetworkLobby* lobby = playersstatus::RunningNetworkLobby();
  // The lobby's client count is checked as well as the rows, since the rows date from the last
  // build and the lobby may have changed since.
  if (!lobby || AIndex < 0 || AIndex >= static_cast<std::int32_t>(FRows.size()) || AIndex >= lobby->ClientInfoCount())
    return;
  const TStatusRow shown = PlayerStatusRow(lobby->GetClientState(AIndex), lobby->GetVoteState(AIndex),
                                           lobby->CanVoteFor(AIndex), lobby->GetMyVote(AIndex),
                                           lobby->GetActualTimer(AIndex));
  const TRow& row = FRows[static_cast<std::size_t>(AIndex)];
  // An empty key means the row shows a bare number of seconds; otherwise the key names a text to
  // look up.
  row.Status->SetCaption(shown.Key.empty() ? std::to_string(shown.Seconds) : GetTextFromFile(shown.Key));
  row.Status->SetColor(playersstatus::ColourOf(shown.Colour));
  row.Kick->SetVisible(shown.Kick);
  row.Skip->SetVisible(shown.Skip);
  if (shown.VoteShown) {
    // The vote's seconds move on: the row is looked at again next second.
    FTime[static_cast<std::size_t>(AIndex)] = 1;
    // The timer may have stopped itself when nothing was left to count, so it is switched on here.
    tUIWait->SetEnabled(true);
  }
}

void TWindow_PlayersStatusList::HideButtons(std::int32_t AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<std::int32_t>(FRows.size())) return;
  FRows[static_cast<std::size_t>(AIndex)].Kick->SetVisible(false);
  FRows[static_cast<std::size_t>(AIndex)].Skip->SetVisible(false);
}

// Looks at the lobby's clients rather than at the rows, so the answer holds even when the list has
// not been built. Without a network lobby nobody counts as reconnecting.
bool TWindow_PlayersStatusList::AnyReconnecting() {
  TNetworkLobby* lobby = playersstatus::RunningNetworkLobby();
  if (!lobby) return false;
  for (std::int32_t i = 0; i < lobby->ClientInfoCount(); ++i)
    if (lobby->GetClientState(i) == TClientState::psReconecting) return true;
  return false;
}

void TWindow_PlayersStatusList::UpdateLeaving() {
  const bool reconnecting = AnyReconnecting();
  BTN_Back->SetVisible(!reconnecting);
  cglWaitLabel->SetVisible(reconnecting);
}

// ASender must be one of the row buttons, as it is cast without a check and its tag is taken as
// the slot.
void TWindow_PlayersStatusList::Vote(TObject* ASender, bool AKick) {
  PlayClickSound();
  const auto slot = static_cast<std::int32_t>(static_cast<TCGButton*>(ASender)->Tag());
  TNetworkLobby* lobby = playersstatus::RunningNetworkLobby();
  if (!lobby || slot < 0 || slot >= static_cast<std::int32_t>(FTime.size())) return;
  // Hiding the buttons keeps a second click from sending another vote straight away. This and the
  // wait are set before the lobby gets the vote, so a refresh raised during that call would not be
  // overwritten here.
  HideButtons(slot);
  // Five ticks of tUIWait: 5, 4, 3, 2, 1, then the row is refreshed at 0, unless something
  // refreshes it sooner.
  FTime[static_cast<std::size_t>(slot)] = 5;
  tUIWait->SetEnabled(true);
  lobby->TryKickPlayer(slot, AKick);
}

// Once nobody is reconnecting after the vote, Back returns and the turn countdowns paused by
// ShowDisconnected run again, provided the lobby is still connected.
void TWindow_PlayersStatusList::BTN_KickClick(TObject* Sender) {
  Vote(Sender, true);
  if (AnyReconnecting()) return;
  BTN_Back->SetVisible(true);
  if (TNetworkLobby* lobby = playersstatus::RunningNetworkLobby(); lobby && lobby->IsConnected()) RestartTurnCountdowns();
}

void TWindow_PlayersStatusList::BTN_SkipKickClick(TObject* Sender) { Vote(Sender, false); }

// Takes a second off each waiting slot and refreshes those that reach zero. A slot with a running
// vote is set back to 1 by its refresh, so it comes round every second until the vote ends.
void TWindow_PlayersStatusList::tUIWaitTimer() {
  bool waiting = false;
  for (std::size_t i = 0; i < FTime.size(); ++i) {
    if (FTime[i] <= 0) continue;
    if (--FTime[i] <= 0)
      ChangePlayerStatus(static_cast<std::int32_t>(i));
    // A row shown again may be waiting once more (a vote on display).
    waiting = waiting || FTime[i] > 0;
  }
  // Must come last: it overrides what ChangePlayerStatus set during the loop, and waiting already
  // counts the slots renewed there.
  tUIWait->SetEnabled(waiting);
}

// ProcessKick's answer decides whether the timer keeps running; without a network lobby it stops.
void TWindow_PlayersStatusList::tReconnectionTimer() {
  TNetworkLobby* lobby = playersstatus::RunningNetworkLobby();
  tReconnection->SetEnabled(lobby && lobby->ProcessKick());
  // Kicks are processed even while the window is hidden; only the redrawing is skipped.
  if (!Visible()) return;
  for (std::size_t i = 0; i < FRows.size(); ++i) ChangePlayerStatus(static_cast<std::int32_t>(i));
  UpdateLeaving();
}

// An open window just refreshes the one row, which keeps its list in place; a closed one is
// rebuilt first, since its rows may belong to an earlier state.
void TWindow_PlayersStatusList::ShowDisconnected(std::int32_t APlayer) {
  if (fMain->DialogOpened(this)) {
    ChangePlayerStatus(APlayer);
  } else {
    Inicialization();
    fMain->ShowDialog(this, false, nullptr);
  }
  // These come after Inicialization, which would otherwise show Back and hide the label again.
  cglWaitLabel->SetVisible(true);
  PauseTurnCountdowns();
  BTN_Back->SetVisible(false);
  tReconnection->SetEnabled(true);
}

void TWindow_PlayersStatusList::OnClientStateChanged(std::int32_t AIndex) {
  // Goes first because the test below reads Back's visibility as the answer to whether anybody
  // still reconnects.
  UpdateLeaving();
  if (TNetworkLobby* lobby = playersstatus::RunningNetworkLobby();
      BTN_Back->Visible() && lobby && lobby->IsConnected())
    RestartTurnCountdowns();
  ChangePlayerStatus(AIndex);
}

// Runs at each game's start. Returning early for the same lobby avoids subscribing twice; a null
// lobby just ends the watching.
void TWindow_PlayersStatusList::WatchGame() {
  TNetworkLobby* lobby = playersstatus::RunningNetworkLobby();
  if (lobby == FWatched) return;
  if (FWatched && TGameEngine::Lobby() == FWatched)
    FWatched->OnClientStateChanged().Unsubscribe(this, &TWindow_PlayersStatusList::OnWatchedStateChanged);
  FWatched = lobby;
  if (lobby) lobby->OnClientStateChanged().Subscribe(this, &TWindow_PlayersStatusList::OnWatchedStateChanged);
}

void TWindow_PlayersStatusList::OnWatchedStateChanged(std::int32_t AIndex) {
  TNetworkLobby* lobby = playersstatus::RunningNetworkLobby();
  // Changes before the game starts are ignored, as are those of a lobby no longer watched.
  if (!lobby || lobby != FWatched || !lobby->IsGameStarted() || AIndex < 0 || AIndex >= lobby->ClientInfoCount()) return;
  if (lobby->GetClientState(AIndex) == TClientState::psReconecting) ShowDisconnected(AIndex);
}

// The update runs later from the queue. By then the window may be closed, which makes FLobby null,
// or another lobby may run, so both are checked again there.
void TWindow_PlayersStatusList::OnPlayerNameChanged(TScenarioSettings*) {
  TThread::Queue(this, [this] {
    TNetworkLobby* lobby = playersstatus::RunningNetworkLobby();
    if (!lobby || lobby != FLobby) return;
    TLobbyReadLock lock(*lobby);
    // Bounded by rows and players alike, as either number may have changed since the rows were
    // built.
    for (std::size_t i = 0; i < FRows.size() && static_cast<std::int32_t>(i) < lobby->PlayersCount(); ++i)
      FRows[i].Name->SetCaption(PeerText(lobby->PlayerName(static_cast<std::int32_t>(i))));
  });
}

void TWindow_PlayersStatusList::OnOpening() {
  FLobby = playersstatus::RunningNetworkLobby();
  if (!FLobby) return;
  FLobby->OnClientStateChanged().Subscribe(this, &TWindow_PlayersStatusList::OnClientStateChanged);
  FLobby->OnPlayerNameChanged().Subscribe(this, &TWindow_PlayersStatusList::OnPlayerNameChanged);
}

// Undoes OnOpening and stops the row countdown. tReconnection is left as it is, so kick processing
// can go on behind a closed window; the WatchGame subscription stays too and can open the window
// again.
void TWindow_PlayersStatusList::OnClosing() {
  TThread::RemoveQueuedEvents(this);
  tUIWait->SetEnabled(false);
  if (FLobby && TGameEngine::Lobby() == FLobby) {
    FLobby->OnClientStateChanged().Unsubscribe(this, &TWindow_PlayersStatusList::OnClientStateChanged);
    FLobby->OnPlayerNameChanged().Unsubscribe(this, &TWindow_PlayersStatusList::OnPlayerNameChanged);
  }
  FLobby = nullptr;
}

void TWindow_PlayersStatusList::BTN_BackClick(TObject*) {
  // Nobody leaves while a player reconnects.
  if (!BTN_Back->Visible()) return;
  PlayClickSound();
  Close();
}

void TWindow_PlayersStatusList::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // Escape goes through Back's handler, so it is refused in the same way while Back is hidden.
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

// Creates the window and ties it to the world screen. Without a world screen it returns before
// setting any hook, so the window does not open by itself.
TWindow_PlayersStatusList* CreatePlayersStatusList(TComponent* AOwner) {
  CreateScreen(AOwner, Window_PlayersStatusList, "Window_PlayersStatusList");
  OpenFromWorld(TWorldOpener::woPlayersStatusList, Window_PlayersStatusList);
  if (!Form_World) return Window_PlayersStatusList;
  Form_World->AddBeginGameHook([] {
    if (Window_PlayersStatusList) Window_PlayersStatusList->WatchGame();
  });
  // Lets the world screen switch the kick timer on or off without knowing this window.
  Form_World->Hooks().ReconnectionTimer = [](bool AOn) {
    if (Window_PlayersStatusList) Window_PlayersStatusList->tReconnection->SetEnabled(AOn);
  };
  return Window_PlayersStatusList;
}
