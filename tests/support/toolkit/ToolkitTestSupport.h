#pragma once
// Test support for the toolkit: a rendering context, drawables and a font backend that record
// what they are asked to do in one ordered log, a leaf control that logs its input, and a
// fixture with a scene on the fake platform.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGControls.h"
#include "platform/FakePlatform.h"

class TCGFontGenerator;

// The ordered record of draws, context calls and input that tests assert on.
class TTestLog {
public:
  void Add(std::string AEntry) { FEntries.push_back(std::move(AEntry)); }
  void Clear() { FEntries.clear(); }
  const std::vector<std::string>& Entries() const { return FEntries; }
  // The entries that start with APrefix, in order.
  std::vector<std::string> Starting(const std::string& APrefix) const;

private:
  std::vector<std::string> FEntries;
};

TTestLog& TestLog();

// Records every call; creates the window's (fake or real) context so the scene sees one.
class TRecordingContext : public TCGContextBase {
public:
  void SetScissor(const TScissorRect& R) override;
  void DoScissorActive(bool IsActive) override;
  void Activate() override;
  void SetViewPort(const TRect& R) override;
  void PrepareNewFrame(std::uint32_t ClearBits, const TColor4f& Color) override;
  void Deactivate() override;
  void CreateContext(TPlatformWindow* DC) override;
  void DestroyContext() override;
  bool IsContextCreated() override { return FHandle != nullptr; }

  // CreateContext raises EOSError while set.
  static bool FailCreation;

private:
  TPlatformWindow* FWindow = nullptr;
  void* FHandle = nullptr;
};

// The number of recording drawables alive (a release that frees shows here).
int LiveDrawables();

// A figure that logs "init NAME", "free NAME" and "draw NAME X,Y WxH".
class TRecordingFigure : public TGeneric2DObject {
public:
  explicit TRecordingFigure(std::string AName);
  ~TRecordingFigure() override;
  void InnerInitContext() override;
  void InnerFreeContext(TCGContextBase* AContext) override;
  void ActualizeContext() override {}
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override;

private:
  std::string FName;
};

// A picture of a fixed size that logs "picture NAME L,T WxH from L,T WxH".
class TRecordingPicture : public TCGBilboard {
public:
  TRecordingPicture(std::string AName, std::int32_t AWidth, std::int32_t AHeight);
  ~TRecordingPicture() override;
  void InnerInitContext() override;
  void InnerFreeContext(TCGContextBase* AContext) override;
  void ActualizeContext() override {}
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override;
  std::int32_t GetHeight() override { return FHeight; }
  std::int32_t GetWidth() override { return FWidth; }
  void DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) override;

private:
  std::string FName;
  std::int32_t FWidth, FHeight;
};

// A solid brush that logs like a figure ("brush RRGGBB").
class TRecordingBrush : public TCGSolidBrush {
public:
  TRecordingBrush(TColor AColor, float Alpha);
  ~TRecordingBrush() override;
  void InnerInitContext() override {}
  void InnerFreeContext(TCGContextBase* AContext) override {}
  void ActualizeContext() override {}
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override;
};

// A text of fixed-width glyphs: 8 pixels per character, 16 per line; lines break at "\n" and,
// with word wrap, where MaxWidth ends. Logs "free text 'TEXT'" when its backend objects go.
class TRecordingText : public TSimple2DText {
public:
  explicit TRecordingText(const TTextData& AInfo);
  ~TRecordingText() override;
  void InnerInitContext() override {}
  void InnerFreeContext(TCGContextBase* AContext) override;
  void ActualizeContext() override { FReady = true; }
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override {}
  std::int32_t GetHeight() override;
  std::int32_t GetWidth() override;
  void SetColor(TColor AValue) override { FInfo.Color = AValue; }
  TColor GetColor() override { return FInfo.Color; }
  void Draw(std::int32_t X, std::int32_t Y) override;
  void DrawFrame(std::int32_t X, std::int32_t Y, const TRect& ARect) override;

private:
  TTextData FInfo;
};

// A font backend of fixed-width glyphs laid out like TRecordingText.
class TFakeFontGenerator : public TCGFontGeneratorBase {
public:
  TFakeFontGenerator(const TFont& AFont, const std::string& ACharSet) : Font(AFont) {}
  void SetNeedRefresh(TNotifyEvent Value) override { NeedRefresh = std::move(Value); }
  std::int32_t GetLineHeight() override { return LineHeight; }
  TRef<TSimple2DText> GenerateText(const TTextData& AInfo) override;
  TTextPosition GetCursorPosition(const TTextData& AInfo, std::int32_t X, std::int32_t Y) override;
  TTextPosition GetCursorPosition(const TTextData& AInfo, std::int32_t Index) override;
  bool GetSizes(const TTextData& AInfo, TPoint& ASize) override;
  void FreeContext(TCGContextBase* AContext) override { ++ContextFrees; }
  static int ContextFrees;  // FreeContext calls of every fake backend

  TNotifyEvent NeedRefresh;
  TFont Font;  // the description it was made from
  std::int32_t LineHeight = 16;
  bool SizesReady = true;  // GetSizes answers final sizes
};

// Registers the recording context, the fake font backend and the recording brush.
void RegisterRecordingClasses();

// A leaf control that logs "NAME event ..." for its mouse, key and focus events and
// "render NAME L,T,R,B" when drawn. No mouse capture unless ACapture.
class TLoggingControl : public TCGControl {
public:
  TLoggingControl(TComponent* AOwner, std::string AName, bool ACapture = false);

  void DoLostFocus() override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyUp(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  void DoRender(TCGContextBase* Context, const TRect& R) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Click() override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

public:
  bool HandlesWheel = false;
};

// A container that logs its own mouse input, keys and wheel like TLoggingControl.
class TLoggingPanel : public TCGPanel {
public:
  TLoggingPanel(TComponent* AOwner, std::string AName);
  bool HandlesWheel = false;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void Dispatch(TMessage& AMessage) override;
};

// A plain container that is not of the toolkit.
class TForeignBox : public TWinControl {
public:
  using TWinControl::TWinControl;
};

// A scene of 640 x 480 on a fake platform, its window and recording context created.
class TSceneTest : public testing::Test {
protected:
  TSceneTest();
  ~TSceneTest() override;

  TFakeWindow& Window() const { return static_cast<TFakeWindow&>(*FScene->Window()); }
  // Runs one pass of the message loop (the posted events, timers, a frame when invalidated).
  void Pump();
  // Draws the pending frame and empties the log: what follows starts from a quiet scene.
  void Settle();
  void Click(TPoint APos, TMouseButton AButton = mbLeft);
  // A font component of the scene with the fake backend.
  TCGFontGenerator* MakeFont();
  // The fake backend of AFont (made when needed).
  static TFakeFontGenerator& Backend(TCGFontGenerator& AFont);
  template <class T, class... A>
  T* Add(TWinControl* AParent, const TRect& ABounds, A&&... AArgs) {
    T* control = new T(FRoot.get(), std::forward<A>(AArgs)...);
    control->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    control->SetParent(AParent);
    return control;
  }

  TFakePlatform FPlatform;
  TPlatformScope FScope{FPlatform};
  std::unique_ptr<TComponent> FRoot;  // owns the scene and every control made by Add
  TCGScene* FScene = nullptr;
};
