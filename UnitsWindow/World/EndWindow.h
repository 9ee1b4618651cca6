#pragma once
// The end-of-game window: the fraction's victory or defeat picture and text, and the ways out
// (the main menu; in a local game, loading a save). TGameEndEvent shows it when the history's
// replay plays the end of the game. Main thread.

#include <cstdint>
#include <functional>

#include "SharedGame/GameConstants.h"
#include "UnitsGameLogic/GameEvents.h"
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

  // The saves window in load mode, shown modally over this one (the saves screen installs it);
  // without it the load button is shown as a screen still to come.
  static std::function<void()> OnLoadSave;

  TCGImage* Logo = nullptr;
  TCGLabel* L_Text = nullptr;
  TCGButton* BTN_LoadSave = nullptr;
  TCGButton* BTN_MainMenu = nullptr;
};

// The display of the end of the game.
class TGameEndEvent : public TGameEndEventBase {
  TV_EVENT_CLASS(TGameEndEvent, TGameEndEventBase)
public:
  // Stops the countdown and shows the end window until the player leaves through it.
  void AutoPlay() override;
};

extern TWindow_End* Window_End;
TWindow_End* CreateWindowEnd(TComponent* AOwner);
// Installs TGameEndEvent over its base.
void RegisterGameEndDisplay();
