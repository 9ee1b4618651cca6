#pragma once
// The end-of-game window: the fraction's victory or defeat picture and text, and the ways out
// (the main menu; in a local game, loading a save). TGameEndEvent hands it the end when the
// history's replay plays the end of the game (or a network lobby tells it), and the world
// screen's replay step shows it, once a game. Main thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "SharedGame/GameConstants.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGImage;
class TCGLabel;

class TWindow_End : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TWindow_End() override;
  void DesignLayout();

  // The background, the buttons' pictures and captions; the load button only in a local game.
  void Inicialization();
  // The picture and text of AFractionIndex's victory or defeat for ATypeEnd.
  void InicializationDynamicDepedenceObj(TGameEndReason ATypeEnd, TGameEndStatus ATypeStatus, std::int32_t AFractionIndex);
  void BTN_MainMenuClick(TObject* Sender);
  void BTN_LoadSaveClick(TObject* Sender);

  // The end of the running game for this machine's player, kept for the world screen's replay
  // step to show; the first one a game asks for is the one shown, and none once the window shows.
  void KeepEnd(const TGameEndResult& AEnd);
  // The world screen's replay step, out of any wait: shows the kept end modally, once.
  void ShowKeptEnd();
  // The window stands over the game: the game is over, and nothing more is replayed over it.
  bool Shown() const;
  // A game is set up: nothing kept from the last one.
  void ForgetEnd() { FKeptEnd.reset(); }

  // The saves window in load mode, shown modally over this one (the saves screen installs it);
  // without it the load button is shown as a screen still to come.
  static std::function<void()> OnLoadSave;

  TCGImage* Logo = nullptr;
  TCGLabel* L_Text = nullptr;
  TCGButton* BTN_LoadSave = nullptr;
  TCGButton* BTN_MainMenu = nullptr;

private:
  std::optional<TGameEndResult> FKeptEnd;
};

// The display of the end of the game.
class TGameEndEvent : public TGameEndEventBase {
  TV_EVENT_CLASS(TGameEndEvent, TGameEndEventBase)
public:
  // Stops the countdown and hands the end to the end window, which the world screen's replay
  // step shows until the player leaves through it.
  void AutoPlay() override;
};

extern TWindow_End* Window_End;
TWindow_End* CreateWindowEnd(TComponent* AOwner);
// Installs TGameEndEvent over its base.
void RegisterGameEndDisplay();
