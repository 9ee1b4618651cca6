/*
 * Replaces the toolkit's rendering context, brushes, texts and font backend with ones that write
 * text entries into one shared log, and adds controls that log their input there.
 * RegisterRecordingClasses installs the replacements, and has to run before a scene creates its
 * context or a font its backend. TSceneTest does this, builds a scene on the fake platform and
 * empties the log, so that a test sees just what it caused. The order of entries is the order of
 * calls, so moving a log line before or after a base call changes what tests read.
 */
#include "tests/support/toolkit/ToolkitTestSupport.h"

#include <algorithm>

#include "CustomGraphicVCL/CGFonts.h"
#include "platform/MessageLoop.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

// Shared by the figure, picture, brush and text classes: each constructor adds one and each
// destructor takes one off, so a leaked reference leaves it too high.
int gLiveDrawables = 0;

std::string Point(TPoint P) { return std::to_string(P.X) + "," + std::to_string(P.Y); }
std::string Size(std::int32_t W, std::int32_t H) { return std::to_string(W) + "x" + std::to_string(H); }
// Prints the corner and the size, not the right and bottom edges: 10,20 to 40,60 becomes "10,20
// 30x40".
std::string Rect(const TRect& R) { return Point(R.TopLeft()) + " " + Size(R.Width(), R.Height()); }

// The figure's place and size from its corner points.
std::string Figure(TPoint Pos, std::span<const TPoint> APonts) {
  // The size is the largest X and Y, counted from 0 and not from the smallest point. Corners 0,0
  // and 100,50 give 100x50; negative coordinates add nothing.
  std::int32_t w = 0, h = 0;
  for (const TPoint& p : APonts) {
    w = std::max(w, p.X);
    h = std::max(h, p.Y);
  }
  return Point(Pos) + " " + Size(w, h);
}

std::string ButtonName(TMouseButton AButton) {
  switch (AButton) {
    case mbLeft: return "left";
    case mbRight: return "right";
    case mbMiddle: return "middle";
    default: return "extra";
  }
}

void LogPress(const std::string& AName, TMouseButton AButton, TShiftState AShift, int X, int Y) {
  // A second press is told by ssDouble and logs "dblclick left"; the separate "dblclick event"
  // entry comes from the DblClick handlers.
  TestLog().Add(AName + (AShift.Contains(ssDouble) ? " dblclick " : " down ") + ButtonName(AButton) + " " + Point({X, Y}));
}

void LogRelease(const std::string& AName, TMouseButton AButton, int X, int Y) {
  TestLog().Add(AName + " up " + ButtonName(AButton) + " " + Point({X, Y}));
}

// The fake layout: 8 x 16 pixels a character; lines break at "\n" and, with word wrap, after
// as many characters as MaxWidth holds.
TPoint FakeTextSize(const TTextData& AInfo) {
  // Zero stands for no wrapping. A MaxWidth under 8 falls here too, which keeps the division below
  // from dividing by zero.
  const std::int32_t perLine = AInfo.WordWrap && AInfo.MaxWidth >= 8 ? AInfo.MaxWidth / 8 : 0;
  std::int32_t width = 0, lines = 0;
  for (const std::string& line : SplitString(AInfo.Text, "\n")) {
    const auto length = static_cast<std::int32_t>(UTF16Length(line));
    if (perLine == 0) {
      width = std::max(width, length * 8);
      ++lines;
    } else {
      width = std::max(width, std::min(length, perLine) * 8);
      // Rounds up: 25 characters with a MaxWidth of 80 hold 10 a line, so they take 3 lines and
      // measure 80x48. An empty line still counts as one.
      lines += std::max(1, (length + perLine - 1) / perLine);
    }
  }
  return {width, std::max(lines, 1) * 16};
}

void LogWheel(const std::string& AName, int ADelta, TPoint APos) {
  TestLog().Add(AName + " wheel " + std::to_string(ADelta) + " " + Point(APos));
}

}  // namespace

// Static, so a value set by one test outlasts it; the TSceneTest constructor sets it back.
bool TRecordingContext::FailCreation = false;
// It is only raised in the fake backend, so a test compares it with a value taken before.
int TFakeFontGenerator::ContextFrees = 0;

std::vector<std::string> TTestLog::Starting(const std::string& APrefix) const {
  std::vector<std::string> result;
  for (const auto& entry : FEntries)
    if (entry.rfind(APrefix, 0) == 0) result.push_back(entry);
  return result;
}

TTestLog& TestLog() {
  static TTestLog log;
  return log;
}

void TRecordingContext::SetScissor(const TScissorRect& R) {
  // Gives the left and bottom edge, while the viewport entry gives left and top.
  TestLog().Add("scissor " + std::to_string(R.Left) + "," + std::to_string(R.Bottom) + " " + Size(R.Width, R.Height));
}

void TRecordingContext::DoScissorActive(bool IsActive) { TestLog().Add(IsActive ? "scissor on" : "scissor off"); }

void TRecordingContext::Activate() {
  // Needs CreateContext first, which sets the window used here.
  FWindow->MakeGLCurrent(static_cast<TGLContextHandle>(FHandle));
  TestLog().Add("activate");
}

void TRecordingContext::SetViewPort(const TRect& R) { TestLog().Add("viewport " + Rect(R)); }

void TRecordingContext::PrepareNewFrame(std::uint32_t ClearBits, const TColor4f& Color) {
  TestLog().Add("clear " + std::to_string(ClearBits) + " " + IntToHex(static_cast<std::uint32_t>(static_cast<TColor>(Color)), 6));
}

void TRecordingContext::Deactivate() {
  // The base goes first, while the context is still current.
  TCGContextBase::Deactivate();
  FWindow->MakeGLCurrent(nullptr);
  TestLog().Add("deactivate");
}

void TRecordingContext::CreateContext(TPlatformWindow* DC) {
  // Thrown before any field changes, so IsContextCreated keeps its answer and no entry is logged.
  if (FailCreation) throw EOSError("Creating render context fail.");
  FWindow = DC;
  FHandle = DC->CreateGLContext();
  TestLog().Add("create context");
}

void TRecordingContext::DestroyContext() {
  if (FWindow && FHandle) FWindow->DeleteGLContext(static_cast<TGLContextHandle>(FHandle));
  // Clearing the handle makes a second call delete nothing, though it still logs an entry.
  FHandle = nullptr;
  TestLog().Add("destroy context");
}

int LiveDrawables() { return gLiveDrawables; }

TRecordingFigure::TRecordingFigure(std::string AName) : FName(std::move(AName)) { ++gLiveDrawables; }
TRecordingFigure::~TRecordingFigure() { --gLiveDrawables; }
void TRecordingFigure::InnerInitContext() { TestLog().Add("init " + FName); }
void TRecordingFigure::InnerFreeContext(TCGContextBase* AContext) { TestLog().Add("free " + FName); }
void TRecordingFigure::DrawFigure(TPoint Pos, std::span<const TPoint> APonts) {
  TestLog().Add("draw " + FName + " " + Figure(Pos, APonts));
}

TRecordingPicture::TRecordingPicture(std::string AName, std::int32_t AWidth, std::int32_t AHeight)
    : FName(std::move(AName)), FWidth(AWidth), FHeight(AHeight) {
  ++gLiveDrawables;
}
TRecordingPicture::~TRecordingPicture() { --gLiveDrawables; }
void TRecordingPicture::InnerInitContext() { TestLog().Add("init " + FName); }
void TRecordingPicture::InnerFreeContext(TCGContextBase* AContext) { TestLog().Add("free " + FName); }
void TRecordingPicture::DrawFigure(TPoint Pos, std::span<const TPoint> APonts) {
  // Says "figure" where DrawBilboard says "picture", so a test can tell which way the picture was
  // drawn.
  TestLog().Add("figure " + FName + " " + Figure(Pos, APonts));
}
void TRecordingPicture::DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) {
  TestLog().Add("picture " + FName + " " + Rect(Bilboard) + " from " + Rect(TexCoord));
}

TRecordingBrush::TRecordingBrush(TColor AColor, float Alpha) : TCGSolidBrush(AColor, Alpha) { ++gLiveDrawables; }
TRecordingBrush::~TRecordingBrush() { --gLiveDrawables; }
void TRecordingBrush::DrawFigure(TPoint Pos, std::span<const TPoint> APonts) {
  TestLog().Add("brush " + IntToHex(static_cast<std::uint32_t>(Color()), 6) + " " + Figure(Pos, APonts));
}

// The text keeps its own copy of the description: SetColor changes that copy, and the sizes are
// worked out from it on each call.
TRecordingText::TRecordingText(const TTextData& AInfo) : FInfo(AInfo) { ++gLiveDrawables; }
TRecordingText::~TRecordingText() { --gLiveDrawables; }
void TRecordingText::InnerFreeContext(TCGContextBase* AContext) { TestLog().Add("free text '" + FInfo.Text + "'"); }
std::int32_t TRecordingText::GetWidth() { return FakeTextSize(FInfo).X; }
std::int32_t TRecordingText::GetHeight() { return FakeTextSize(FInfo).Y; }
void TRecordingText::Draw(std::int32_t X, std::int32_t Y) { TestLog().Add("text '" + FInfo.Text + "' " + Point({X, Y})); }
void TRecordingText::DrawFrame(std::int32_t X, std::int32_t Y, const TRect& ARect) {
  TestLog().Add("text '" + FInfo.Text + "' " + Point({X, Y}) + " in " + Rect(ARect));
}

TRef<TSimple2DText> TFakeFontGenerator::GenerateText(const TTextData& AInfo) {
  // Nothing is cached: each call makes a new text and raises LiveDrawables by one.
  return TRef<TSimple2DText>(new TRecordingText(AInfo));
}

TTextPosition TFakeFontGenerator::GetCursorPosition(const TTextData& AInfo, std::int32_t X, std::int32_t Y) {
  const auto length = static_cast<std::int32_t>(UTF16Length(AInfo.Text));
  // Adding 4 picks the nearer edge of a character: X 11 gives index 1, X 12 gives 2. The clamp
  // keeps clicks outside the text at its ends, and Y plays no part.
  const std::int32_t index = std::clamp((X + 4) / 8, 0, length);
  return GetCursorPosition(AInfo, index);
}

TTextPosition TFakeFontGenerator::GetCursorPosition(const TTextData& AInfo, std::int32_t Index) {
  // The text counts as a single line here, even where FakeTextSize would wrap it; index 3 lies at
  // pixel 24. The index is not clamped.
  return {Index, 0, Index, Index * 8, 0};
}

bool TFakeFontGenerator::GetSizes(const TTextData& AInfo, TPoint& ASize) {
  // The size is filled in even when SizesReady is false; the result alone tells the caller that it
  // is not final.
  ASize = FakeTextSize(AInfo);
  return SizesReady;
}

void RegisterRecordingClasses() {
  SetContextClass(&ContextClassOf<TRecordingContext>);
  SetDefaultFontGeneratorClass(&FontGeneratorClassOf<TFakeFontGenerator>);
  SetSolidBrushClass(&SolidBrushClassOf<TRecordingBrush>);
}

// ---------------------------------------------------------------------------------------
TLoggingControl::TLoggingControl(TComponent* AOwner, std::string AName, bool ACapture) : TCGControl(AOwner) {
  SetName(std::move(AName));
  TControlStyle style{csClickEvents, csDoubleClicks};
  if (ACapture) style.Include(csCaptureMouse);
  // Sets the whole style instead of adding to the inherited one, so capture is off unless asked
  // for.
  SetControlStyle(style);
}

void TLoggingControl::DoLostFocus() { TestLog().Add(Name() + " lost focus"); }

void TLoggingControl::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // The key handlers log without calling the base and leave Key as it was.
  TestLog().Add(Name() + " keydown " + std::to_string(Key));
}

void TLoggingControl::KeyUp(std::uint16_t& Key, TShiftState Shift) { TestLog().Add(Name() + " keyup " + std::to_string(Key)); }

void TLoggingControl::KeyPress(char16_t& Key) {
  TestLog().Add(Name() + " char " + std::to_string(static_cast<int>(Key)));
}

void TLoggingControl::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    // As in the VCL, a nonzero LParam marks a message passed up from a child, so just the
    // control's own enter and leave are logged. Either way the message goes on to the base.
    case CM_MOUSEENTER: if (AMessage.LParam == 0) TestLog().Add(Name() + " enter"); break;
    case CM_MOUSELEAVE: if (AMessage.LParam == 0) TestLog().Add(Name() + " leave"); break;
    case CM_REPEATTIMER: TestLog().Add(Name() + " tick"); break;
    case WM_COPY: TestLog().Add(Name() + " copy"); break;
    case WM_CUT: TestLog().Add(Name() + " cut"); break;
    case WM_PASTE: TestLog().Add(Name() + " paste"); break;
    default: break;
  }
  TCGControl::Dispatch(AMessage);
}

void TLoggingControl::DoRender(TCGContextBase* Context, const TRect& R) { TestLog().Add("render " + Name() + " " + Rect(R)); }

void TLoggingControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Logged before the base call, so entries from whatever the base sets off come after this one.
  LogPress(Name(), Button, Shift, X, Y);
  TCGControl::MouseDown(Button, Shift, X, Y);
}

void TLoggingControl::MouseMove(TShiftState Shift, int X, int Y) {
  TestLog().Add(Name() + " move " + Point({X, Y}));
  TCGControl::MouseMove(Shift, X, Y);
}

void TLoggingControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  LogRelease(Name(), Button, X, Y);
  TCGControl::MouseUp(Button, Shift, X, Y);
}

void TLoggingControl::Click() {
  TestLog().Add(Name() + " click");
  TCGControl::Click();
}

void TLoggingControl::DblClick() {
  TestLog().Add(Name() + " dblclick event");
  TCGControl::DblClick();
}

bool TLoggingControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  LogWheel(Name(), WheelDelta, MousePos);
  // The test decides through HandlesWheel whether the wheel counts as handled; the base is not
  // asked.
  return HandlesWheel;
}

TLoggingPanel::TLoggingPanel(TComponent* AOwner, std::string AName) : TCGPanel(AOwner) { SetName(std::move(AName)); }

void TLoggingPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  LogPress(Name(), Button, Shift, X, Y);
  TCGPanel::MouseDown(Button, Shift, X, Y);
}

void TLoggingPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  LogRelease(Name(), Button, X, Y);
  TCGPanel::MouseUp(Button, Shift, X, Y);
}

void TLoggingPanel::DblClick() {
  TestLog().Add(Name() + " dblclick event");
  TCGPanel::DblClick();
}

bool TLoggingPanel::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  LogWheel(Name(), WheelDelta, MousePos);
  return HandlesWheel;
}

void TLoggingPanel::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // Unlike the mouse handlers this calls the base first. Key is passed by reference, so the entry
  // shows the value the base left in it.
  TCGPanel::KeyDown(Key, Shift);
  TestLog().Add(Name() + " keydown " + std::to_string(Key));
}

void TLoggingPanel::Dispatch(TMessage& AMessage) {
  if (AMessage.LParam == 0 && AMessage.Msg == CM_MOUSEENTER) TestLog().Add(Name() + " enter");
  if (AMessage.LParam == 0 && AMessage.Msg == CM_MOUSELEAVE) TestLog().Add(Name() + " leave");
  TCGPanel::Dispatch(AMessage);
}

// ---------------------------------------------------------------------------------------
TSceneTest::TSceneTest() {
  // Must come before HandleNeeded, which creates the window and the context from the registered
  // class.
  RegisterRecordingClasses();
  TRecordingContext::FailCreation = false;
  FRoot = std::make_unique<TComponent>(nullptr);
  FScene = new TCGScene(FRoot.get());
  FScene->SetName("scene");
  FScene->SetBounds(0, 0, 640, 480);
  FScene->HandleNeeded();
  // Drops the entries made while the scene was set up.
  TestLog().Clear();
}

TSceneTest::~TSceneTest() {
  // Ends the scene and its controls first. The capture is global and could still point to one of
  // them, and their end writes entries, so the log is cleared last.
  FRoot.reset();
  SetCaptureControl(nullptr);
  TestLog().Clear();
}

void TSceneTest::Pump() { TMessageLoop::ProcessMessages(); }

void TSceneTest::Settle() {
  // The pass draws what is pending, and its entries are then thrown away; clearing first would
  // leave them in the log.
  Pump();
  TestLog().Clear();
}

TCGFontGenerator* TSceneTest::MakeFont() {
  // FRoot owns the font, so the caller does not delete it.
  auto* font = new TCGFontGenerator(FRoot.get());
  font->SetScene(FScene);
  return font;
}

TFakeFontGenerator& TSceneTest::Backend(TCGFontGenerator& AFont) {
  // The checked cast throws std::bad_cast if the backend is not the fake one.
  return dynamic_cast<TFakeFontGenerator&>(*AFont.FontGenerator());
}

void TSceneTest::Click(TPoint APos, TMouseButton AButton) {
  // Press and release are both posted before the single pass, so no frame or timer pass that the
  // test runs comes between them.
  FPlatform.MouseDown(Window(), APos, AButton);
  FPlatform.MouseUp(Window(), APos, AButton);
  Pump();
}
