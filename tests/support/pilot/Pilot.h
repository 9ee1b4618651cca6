#pragma once
// The pilot: drives the real program as a person would. It runs on the main thread at the
// start of every pass of the message loop (also inside nested loops; a pass inside one of its
// own steps is skipped), works through a script of steps, pushes real SDL events into the
// window, finds controls by name through the scene tree, waits on named conditions with a
// time limit, and saves screenshots read back before the swap. A step that is done lets the
// next one start at the next pass rather than when a timer or an event next wakes the loop.
//
// A wait that runs out of time is a test failure that names the step it stood at, with the last
// steps done; the pilot then ends the program, so a test always ends by itself.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Types.h"
#include "platform/Picture.h"
#include "program/ProgramPilot.h"

class TControl;
class TCGListBox;
class TCGScene;
class TCGStringGrid;

class TPilot : public IProgramPilot {
public:
  using TCondition = std::function<bool()>;
  // Where in a control a player clicks, in scene coordinates; nothing while that place is not
  // on the screen.
  using TLocator = std::function<std::optional<TPoint>(const TControl& AControl)>;
  // A row or line of a grid or list, picked when the step runs; -1 while there is none.
  using TGridRow = std::function<std::int32_t(const TCGStringGrid& AGrid)>;
  using TListLine = std::function<std::int32_t(const TCGListBox& AList)>;

  // ALimit bounds each wait; it guards against a hang and is never a pause.
  explicit TPilot(std::chrono::seconds ALimit = std::chrono::seconds(60));

  // --- the script, run in order ---
  TPilot& WaitFor(std::string AName, TCondition ACondition);
  TPilot& Do(std::string AName, std::function<void()> AAction);
  // Steps known only once the program shows something: when the step AName runs, ASteps adds
  // steps to the pilot it is handed, and they run next, before the steps after AName.
  TPilot& Then(std::string AName, std::function<void(TPilot&)> ASteps);
  // Waits until the control at APath shows and is enabled, then moves the mouse onto its
  // middle, presses and releases the left button.
  TPilot& Click(const std::string& APath);
  // The same for a control whose path is known only once the step runs (a grid's entry of the
  // running game), as the step AName.
  TPilot& Click(std::string AName, std::function<std::string()> APath);
  // Clicks AClicks times at once (2: a double click) where ALocate points in the control at
  // APath, as the step AName, once the control shows, is enabled and the place is on the screen.
  TPilot& ClickAt(const std::string& APath, std::string AName, TLocator ALocate, std::uint8_t AClicks = 1);
  // Clicks twice at once at the middle of the control at APath, as a hasty player does: the
  // second click comes within the double-click time, after whatever the first one opened or
  // closed.
  TPilot& DoubleClick(const std::string& APath);
  // The same, the second click pushed only once ASecondWhen holds (what the first one opened or
  // closed has settled), as a person's slower double click; the step fails when that comes too
  // late for a double click.
  TPilot& DoubleClick(const std::string& APath, TCondition ASecondWhen);
  // Moves the mouse onto the middle of the control at APath and leaves it there, unpressed.
  TPilot& Hover(const std::string& APath);
  // The same for a control whose path is known only once the step runs, as the step AName.
  TPilot& Hover(std::string AName, std::function<std::string()> APath);
  // Ctrl held down, for Key (SDL's KMOD_CTRL).
  static constexpr std::uint16_t kHeldCtrl = 0x00C0;
  // A key pressed and released; ATyped is the text the key types, if any; AHeld the modifier
  // keys held down meanwhile (SDL's KMOD_ bits).
  TPilot& Key(std::uint16_t AVirtualKey, const std::string& ATyped = {}, std::uint16_t AHeld = 0);
  // Clicks the field at APath, selects what it holds (a double click) and types AText over it,
  // as text input events of a few characters each.
  TPilot& Type(const std::string& APath, const std::string& AText);
  TPilot& Wheel(const std::string& APath, std::int32_t ANotches);
  // The window's close button.
  TPilot& CloseWindow();
  // The next frame, drawn and read back before its swap, as a PNG file.
  TPilot& Screenshot(const std::string& AFile);

  // --- named conditions ---
  // The frame named AFrame is the top of the dialog stack (and no wait covers it).
  static TCondition DialogIsCurrent(const std::string& AFrame);
  // The fonts are built and the loading window has gone.
  static TCondition LoadingWindowClosed();
  // The control at APath ("Frame.Control") shows on the scene.
  static TCondition ControlVisible(const std::string& APath);

  // --- what the drawn frame shows: a frame is drawn and the place read back ---
  // The edit at APath holds AText, and the frame shows it there: pixels that stand out from the
  // field's background start at the text's place and span about the width the field's font
  // gives AText. Text of any colour counts; text in the background's own colour shows nothing.
  static TCondition FrameShowsText(const std::string& APath, const std::string& AText);
  // The frame shows the text of the grid's row ARow in column 0, the whole row in the grid's view:
  // pixels standing out from the row's background across at least half the width its text takes.
  static TCondition FrameShowsGridRow(const std::string& APath, TGridRow ARow);
  // The frame shows the caption of the label at APath: pixels standing out from the label's
  // background, inside its box, across at least half the width its text takes.
  static TCondition FrameShowsCaption(const std::string& APath);

  // --- places to click ---
  // The middle of the cell in column ACol of the grid's row ARow, of a column's title, of a
  // list's line.
  static TLocator GridCell(std::int32_t ACol, TGridRow ARow);
  static TLocator GridTitle(std::int32_t ACol);
  static TLocator ListLine(TListLine ALine);

  // For steps that decide as they go (a whole game): the left click of Click pushed at once,
  // false while the control is missing, hidden or disabled; the screenshot of Screenshot taken
  // at once, false without a drawing context.
  static bool PushClick(const std::string& APath);
  // The mouse moved to AAt (scene coordinates) at once, unpressed; false without a window.
  static bool PushHover(TPoint AAt);
  // The wheel turned by ANotches (up is positive) at AAt at once; false without a window.
  static bool PushWheel(TPoint AAt, std::int32_t ANotches);
  // The wheel of Wheel turned at once, false while the control is missing or hidden.
  static bool PushWheel(const std::string& APath, std::int32_t ANotches);
  static bool SaveScreenshot(const std::string& AFile);
  // The next frame, drawn and read back before its swap; an empty picture without a drawing
  // context. ARedraw: the window draws its frame again afterwards, as after any change (a
  // caller that reads frames of a screen that does not change can spare that frame).
  static TPicture CaptureFrame(bool ARedraw = true);
  // A frame drawn now (without the swap) and ARect of it, in scene coordinates, read back; an
  // empty picture without a drawing context.
  static TPicture ReadFrame(const TRect& ARect, bool ARedraw = true);

  // The control at APath: the first name a child of the scene, each further one a component
  // of the one before; null when there is none.
  static TControl* FindControl(const std::string& APath);
  static TCGScene* Scene();

  // Every step ran.
  bool Finished() const { return FSteps.empty() && FFailures.empty(); }
  const std::vector<std::string>& Failures() const { return FFailures; }
  // The steps done, by name, for failure messages.
  const std::vector<std::string>& Done() const { return FDone; }

  void Pass() override;

private:
  struct TStep {
    std::string Name;
    // Answers true when the step is done; called once per pass until then.
    std::function<bool()> Run;
    // A step of Then: adds its steps to the pilot it is handed, once. Handed to whichever pilot
    // runs it, since a step of Then can itself add a Then.
    std::function<void(TPilot&)> Steps;
  };
  void Add(std::string AName, std::function<bool()> ARun);
  void Fail(const std::string& AWhy);

  std::chrono::seconds FLimit;
  std::deque<TStep> FSteps;
  std::vector<std::string> FDone;
  std::vector<std::string> FFailures;
  std::chrono::steady_clock::time_point FStepStarted{};
  bool FStepStarting = true;
  bool FInPass = false;
};

// What a test program started by a test (a pilot's second program) says of its failures, read
// from its GoogleTest output AOutput: each failure's lines, from its "file:line: Failure" to the
// next line GoogleTest writes for itself; empty when it failed nothing. The starting test shows
// them last, so a log cut to its end still says where that program stood.
std::string ChildFailures(const std::string& AOutput);
