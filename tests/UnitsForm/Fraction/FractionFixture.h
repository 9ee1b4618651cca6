#pragma once
// The program's screens over a single-player game of a bundled scenario begun headless through
// a local lobby (the world screen's part left out), with helpers that answer the modal windows
// the fraction's screens open and change the game as the event thread would.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/screens/ScreensTestSupport.h"

class TControl;
class TWinControl;
class TFractionData;
class TGameData;
class TLobbyBase;

class TFractionScreensTest : public TScreensTest {
protected:
  TFractionScreensTest();
  ~TFractionScreensTest() override;

  // A single-player game of ACampaign/AScenario, the player holding the fraction AFraction
  // (identifier); returns once its first day began and the player has the turn.
  void BeginGame(const std::string& ACampaign, const std::string& AScenario, const std::string& AFraction);
  TLobbyBase& Lobby();
  TGameData& Game();
  // The player's fraction; another fraction by identifier.
  TFractionData& Player();
  TFractionData& Fraction(const std::string& AName);
  // AChange runs under the lobby's write lock, as the event thread changes the game.
  void Change(const std::function<void()>& AChange);

  // At the passes to come, the first time AFrame is the current dialog, AAction runs.
  void WhenShown(const TControl* AFrame, std::function<void()> AAction);
  // The confirmation window, once shown, is answered.
  void AnswerConfirmation(bool AConfirm);
  // The text of the message window that AAction shows (closed again); empty when none.
  std::string MessageOf(const std::function<void()>& AAction);
  // The names of the shown controls of the fraction screen AScreen that cross the top edge of
  // the bar its background draws under the buttons (the contents of scroll boxes, clipped to
  // them, left out).
  static std::vector<std::string> AcrossTheButtonBar(const TWinControl& AScreen);

private:
  void WhenShownPass(const TControl* AFrame, std::shared_ptr<std::function<void()>> AAction, int ALeft);
};

// A language text by key, as the screens show it.
std::string Text(const std::string& AKey);
