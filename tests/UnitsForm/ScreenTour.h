#pragma once
// A tour of every screen of the program as a player reaches it, on the fake platform: before a
// game, in a single player's game and in a host's network game with one peer. Whenever a new
// screen comes on top (or the error box shows), one frame of the scene is drawn and what it
// drew is kept under the screen's name, with the hints of the screen's controls; a screen the
// tour only looks at is then closed as its player would close it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/UnitsForm/MultiplayerFixture.h"

class TControl;
class TFakePeer;

class TScreenTour : public TMultiplayerTest {
public:
  // Where a screen is reached: before a game, in a single player's game, in a host's game.
  enum TPart { tpMenu, tpGame, tpHost };
  // A stop of the tour: the screen (by the name start-up gives it) and the way to it, from the
  // main menu (tpMenu), the world screen of the player's turn (tpGame) or the host's scenario
  // settings and then its world screen (tpHost); a stop without a way is seen on the way of
  // the stop before it.
  struct TStop {
    const char* Screen;
    TPart Part;
    std::function<void(TScreenTour&)> Way;
  };
  static const std::vector<TStop>& Stops();

  // The messages a player meets, each where he meets it (ways for Go). The history's refusal of
  // a second replay ("[GameLog].AutoPlayRunning") is none of them: the notifications button is
  // quiet while a replay runs, and every other request for one checks first.
  // Before a game: a link to a Steam address that cannot be read.
  void BadSteamAddress();
  // In the single player's game: a link handed over asks whether to leave for it (no).
  void LinkDuringAGame();
  // Money sent to the drifters, whose purse it would overflow.
  void TooLargeSum();
  // The in-game menu loads the save "tour" (saved on the way to the saves list).
  void LoadTheSave();
  // In the host's game: the peer's connection breaks.
  void PeerLosesItsConnection();
  // On the host's settings: Next with a game too large for one message.
  void TooLargeGame();

protected:
  // AMoreSettings: more of the user's settings file.
  explicit TScreenTour(const std::string& AMoreSettings = {});
  ~TScreenTour() override;

  // Runs the way of every stop of APart with one; the game or the host's lobby of the part
  // is begun first.
  void Tour(TPart APart);
  // Runs the way of the stop for AScreen alone (its part's game begun by the caller).
  void Visit(const std::string& AScreen);
  // Runs AWay and comes back to where the ways of APart start.
  void Go(TPart APart, const std::function<void(TScreenTour&)>& AWay);
  // Some text shown on AScreen holds AText.
  void ExpectShown(const std::string& AScreen, const std::string& AText);
  // A single player's game of vurnbasin as the wardens, begun through single play, until the
  // player's first turn.
  void BeginSinglePlayersGame();
  // A host's lobby of ferrocove with one peer that took the second fraction, on the settings.
  void HostWithAPeer();
  // Next on the host's settings, until the host's first turn.
  void BeginHostsGame();

  // Once AFrame was read on top, AAction runs (once).
  void WhenRead(const TControl* AFrame, std::function<void()> AAction);
  // AShow shows AScreen, which is left once read.
  void ShowAndLeave(TControl* AScreen, const std::function<void()>& AShow);
  // AScreen initialised and shown over the hidden screen below, as its openers show it.
  template <class TScreen>
  void ShowModally(TScreen* AScreen) {
    ShowAndLeave(AScreen, [AScreen] {
      AScreen->Inicialization();
      AScreen->ShowModal(true);
    });
  }
  // AButton pressed; the screen AScreen it opens is left once read.
  void PressAndLeave(const TControl& AButton, TControl* AScreen);
  // The screen AFrame closes as its player closes it (the error box by its button).
  static void Leave(TControl* AFrame);
  // A left click on AControl as a player makes it, apart from the click before.
  void Press(const TControl& AControl);
  // The top screen: the error box while it shows, else the dialog stack's top.
  static TControl* Top();

  // What was shown under each screen's name: texts drawn and hints.
  std::map<std::string, std::vector<std::string>> FShown;
  std::unique_ptr<TFakePeer> FPeer;

private:
  // The ways of more than one screen or step.
  void SinglePlayRoad();
  void LostHost();
  void InGameMenuAndQuestion();
  void SaveAndItsMessage();
  void DialogWindow();
  void PsyControl();
  void Traders();
  void Attack();

  bool ReadTop();
  void Read(const TControl& ATop);
  void BackTo(const TControl* AFrame);
  void RunWay(const TStop& AStop);

  std::map<const TControl*, std::function<void()>> FWhenRead;
  const TControl* FLastRead = nullptr;
};
