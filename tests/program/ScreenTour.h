#pragma once
// The tour of every screen: the whole program on the bundled data, piloted through the menus,
// a hosted network lobby and a single-player game, stops at each of the program's screens with
// its texts filled, draws a frame of it twice (with its texts and without them) and hands each
// stop to the checks of a test. What the toolkit drew is heard where text objects are drawn
// (SetTextDrawHook), so a check reads the texts of a frame as the player sees them.
//
// The stops are a table (TourStops) that must name every screen of the program's screens list:
// a screen added without its stop fails the tour. A stop is reached by a player's clicks where
// that is cheap, or through the program's own opener of the screen in a step of the test where
// clicks would need a long game (the table says which); the checks look at what is drawn, not
// at the way there.

#include <functional>
#include <string>
#include <vector>

#include "CustomGraphicVCL/Graphics.h"
#include "core/Types.h"
#include "platform/Picture.h"
#include "tests/program/PilotFixture.h"

class TCGControl;
class TCGWinControl;
class TControl;

// One text a frame drew.
struct TTourText {
  std::string Text;
  TColor Colour = clBlack;              // an RGB value
  TRect Area;                           // its laid-out lines (TDrawnText::Area)
  TRect Clip;                           // where drawing could reach
  const TCGControl* Control = nullptr;  // valid while the checks run
};

// One screen shown with its texts filled, or what pointing at one of its items showed.
struct TTourStop {
  std::string Screen;   // the frame's name in the program's screens list
  std::string Variant;  // what tells two stops of one screen apart; may be empty
  // The item the mouse rests on (its path in the frame, or "zone-N" of the world's map) when the
  // stop is what pointing at it showed: then Texts holds only the texts the frame did not show
  // before; empty for the screen as it opened.
  std::string Hovered;
  const TControl* Frame = nullptr;
  TPicture Shot;                  // the frame as drawn
  TPicture Bare;                  // the same frame drawn without any text
  std::vector<TTourText> Texts;   // the texts of the screen's own controls, in drawing order
  std::vector<TTourText> Others;  // what other frames drew around it (the screens below)

  // "Screen", "Screen (variant)", then ", pointing at <item>" for a hover.
  std::string Name() const {
    return (Variant.empty() ? Screen : Screen + " (" + Variant + ")") + (Hovered.empty() ? "" : ", pointing at " + Hovered);
  }
};

// A check of one stop; it runs inside the program, so a control of a text may be asked.
using TTourCheck = std::function<void(const TTourStop&)>;

// The part two rectangles share (empty, at the first's place, when none).
TRect Common(const TRect& A, const TRect& B);
// Where a container shows its children, in scene coordinates: its box less its padding, where
// it stands whatever its scroll offsets.
TRect ShownArea(const TCGWinControl& AContainer);
// The part of AControl a player sees: its box cut by the shown area of every container above it.
TRect SeenPart(const TControl& AControl);
// "Parent.Control" from AControl up to AFrame, a nameless control as "?".
std::string ControlPath(const TControl* AControl, const TControl* AFrame);

// How a stop is reached.
enum class TTourWay { twClicks, twOpener };

struct TTourEntry {
  std::string Screen;
  std::string Variant;
  TTourWay Way = TTourWay::twClicks;
  // Steps from where the stop before left the program to this screen shown and filled.
  std::function<void(TPilot&)> Open;
  // Steps that leave it, to where the next stop begins.
  std::function<void(TPilot&)> Leave;
};

// The stops in their order.
const std::vector<TTourEntry>& TourStops();

// The screens of the program's screens list (made at start-up) that no stop of TourStops
// names; read while the program runs.
std::vector<std::string> ScreensWithoutStop();

// Runs the program on the bundled data under the pilot, in the locale ALocale ("enUS",
// "ruRU"), full size or scaled to 80 %, and hands every stop to each of AChecks. At each stop
// it then points the mouse at every item of the screen that shows a text on hover (an
// automatic hint or a handler of the mouse's entry; on the world's map every zone, whose hint
// shows after a delay) that no earlier stop of the screen pointed at with the same hint, and
// hands what each shows to AChecks as a stop of its own (Hovered set). A frame of each stop is
// written as AShots/<screen>.png, and for each control that shows hover texts the frame of the
// item that showed the longest there as AShots/<screen>-hover-<item>.png. Fails the test
// (through the pilot) when a stop cannot be reached, or when an item cannot be pointed at.
class TScreenTourFixture : public TPilotFixture {
protected:
  explicit TScreenTourFixture(bool AScaled) : TPilotFixture(AScaled ? 1 : 2), FScaled(AScaled) {}

  // The program's exit code; APilot holds the failures of the tour itself.
  // ASampled: on each screen one item of each kind that shows a text on hover is pointed at (one
  // zone of the map, one good of a list), not every item: the paths each kind takes, as a run
  // under a sanitizer needs them, without the layout's every text.
  int Tour(TPilot& APilot, const std::string& ALocale, const std::string& AShots,
           const std::vector<TTourCheck>& AChecks, bool ASampled = false);

private:
  bool FScaled;
};
