// The world screen's game log: the rows the history's replay adds, clears and trims, their
// colours and clicks, the replay's 200 ms pacing, the end of the game (which starts no turn to
// ask for the replay) and the notification counter.
#include <algorithm>
#include <cmath>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/Threads.h"
#include "platform/Timers.h"

namespace worldlog {

// The relative luminance of a colour 0x00BBGGRR (sRGB).
double Luminance(TColor AColour) {
  const auto channel = [AColour](int AShift) {
    const double v = ((AColour >> AShift) & 0xFF) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(0) + 0.7152 * channel(8) + 0.0722 * channel(16);
}

// An event's colour as the log's black field shows it: one too dark to read there (the pure blue
// of a new day and of a turn's end) is mixed with white until it stands out 3:1 from black, the
// least every text of the screens keeps.
TColor ReadableOnBlack(TColor AColour) {
  TColor colour = ColorToRGB(AColour) & 0xFFFFFF;
  for (int step = 0; step < 16 && (Luminance(colour) + 0.05) / 0.05 < 3.0; ++step) {
    TColor lighter = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int v = (colour >> shift) & 0xFF;
      lighter |= (v + (255 - v + 7) / 8) << shift;
    }
    colour = lighter;
  }
  return colour;
}

}  // namespace worldlog

void TForm_World::AddToGameHistoryLog(const std::string& AText, std::int32_t AIndex) {
  const std::int32_t row = clGameLog->RowCount();
  clGameLog->SetCells(0, row, AText);
  clGameLog->SetRowData(row, AIndex);
}

void TForm_World::ClearGameHistoryLog() { clGameLog->SetRowCount(0); }

void TForm_World::RemoveOldGameHistoryLog(std::int32_t AFirstIndex) {
  const std::int32_t count = clGameLog->RowCount();
  std::int32_t old = 0;
  while (old < count && clGameLog->GetRowData(old) < AFirstIndex) ++old;
  if (old == 0) return;
  for (std::int32_t i = 0; i + old < count; ++i) clGameLog->Exchange(i, i + old);
  clGameLog->SetRowCount(count - old);
}

void TForm_World::FitGameLogColumn() {
  // The one column fills the grid inside its margins and beside its scroll bar: a column of no
  // width shows no row and takes no click.
  const TCGScrollBarTemplate* bar = clGameLog->VerticalScrollBar();
  const std::int32_t width = clGameLog->Width() - 2 * clGameLog->Padding().Left() - (bar ? bar->ButtonSize() : 0);
  clGameLog->SetColWidths(0, std::max(width, 0));
}

void TForm_World::MBTN_LogMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  PlayClickSound();
  if (Button == mbLeft) GameLog(!clGameLog->Visible());
}

void TForm_World::GameLog(bool AShow) {
  if (AShow == clGameLog->Visible()) return;
  // It opens on its newest rows, and follows new ones until the player scrolls back.
  if (AShow) clGameLog->SetAutoScroll(true);
  clGameLog->SetVisible(AShow);
  const char* picture = AShow ? "GameLogForClose" : "GameLogForOpen";
  MBTN_Log->SetDefaultPicture(GetImgForBTNEngine(false, picture).Get());
  MBTN_Log->SetHoverPicture(GetImgForBTNEngine(true, picture).Get());
  // The log opened or closed under the button's tooltip: the tooltip moves clear of it, or back.
  if (FTooltipOf == MBTN_Log && HintDefaultPanel->Visible()) ShowHintMouseEnter(MBTN_Log);
}

void TForm_World::clGameLogDrawCell(std::int32_t ARow, TColor& AColour) {
  TGameHistoryLog* history = TGameEngine::Events();
  if (TBaseEvent* event = history ? history->EventAt(clGameLog->GetRowData(ARow)) : nullptr)
    AColour = worldlog::ReadableOnBlack(event->GetColor());
}

void TForm_World::clGameLogCellClick(std::int32_t ARow, TMouseButton AButton) {
  if (AButton != mbLeft || ARow < 0 || ARow >= clGameLog->RowCount()) return;
  TGameHistoryLog* history = TGameEngine::Events();
  if (TBaseEvent* event = history ? history->EventAt(clGameLog->GetRowData(ARow)) : nullptr) event->TryShow();
}

void TForm_World::tEventUpdateTimerTimer() {
  tEventUpdateTimer->SetEnabled(false);
  // The next step follows unless the game is gone meanwhile (a step may show the end window,
  // whose button stops the game) or over: nothing is replayed over the end window.
  struct TRestart {
    TForm_World& World;
    ~TRestart() {
      if (TGameEngine::Lobby() && !TGameEngine::GameClosing() && fMain && fMain->GameFrame() == &World &&
          !(Window_End && Window_End->Shown()))
        World.tEventUpdateTimer->SetEnabled(true);
    }
  } restart{*this};
  // No pop-up opens while the interface waits for a result: the step comes back later.
  if (fMain && fMain->IsAwaiting()) return;
  RunPendingActivation();
  TGameHistoryLog* history = TGameEngine::Events();
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!history || !lobby) return;
  if (FInReplay || FReplayHeld || (Window_End && Window_End->Shown())) return;
  // A game that is over starts no turn, so nothing else asks for the replay that shows its end.
  if (!FGameEndReplayed && lobby->GameEnd() && !history->UseAutoPlay()) {
    FGameEndReplayed = true;
    history->UpdateGameLog(true, lobby->IsHotseat());
  }
  RunReplayStep();
  // The end of the game, kept by whichever way reached it first, shows here alone: after the news
  // the step replayed, out of any wait, once.
  if (Window_End) Window_End->ShowKeptEnd();
}

void TForm_World::ReleaseReplay() {
  if (!FReplayHeld) return;
  FReplayHeld = false;
  // At once, before the player can act, but queued: the window may close amid a close of every
  // dialog that goes on to end the turn, whose wait the replay leaves alone.
  TThread::ForceQueue(this, [this] {
    if (fMain && !fMain->IsAwaiting()) RunReplayStep();
  });
}

void TForm_World::RunReplayStep() {
  TGameHistoryLog* history = TGameEngine::Events();
  if (!history || FInReplay || FReplayHeld || TGameEngine::GameClosing()) return;
  FInReplay = true;
  struct TLeave {
    bool& Flag;
    ~TLeave() { Flag = false; }
  } leave{FInReplay};
  history->ProcessEvent();
}

// ---- notifications ----

void TForm_World::InitNotificationButton() { UpdateOpenerButton(TWorldOpener::woNotifications); }

void TForm_World::IncrementEventNotifyCount() {
  ++FHiddenNotifications;
  InitNotificationButton();
}

void TForm_World::DecrementEventNotifyCount() {
  --FHiddenNotifications;
  InitNotificationButton();
}

void TForm_World::MBTN_NotificationsClick() {
  if (FHiddenNotifications <= 0) return;
  TGameHistoryLog* history = TGameEngine::Events();
  if (!history) return;
  // An automatic replay still under way is not asked for again (the history refuses that); the
  // button works once it has ended.
  if (FInReplay || history->UseAutoPlay()) return;
  history->SetShowNotifications(true);
  history->UpdateGameLog(true, false);
  RunReplayStep();
}

void TForm_World::MBTN_NotificationsMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbRight) return;
  FHiddenNotifications = 0;
  InitNotificationButton();
}
