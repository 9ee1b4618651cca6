// A scene on a real window (SDL's offscreen driver with Mesa): one frame clears it to the
// scene's colour, read back through the GL entry points the window looks up.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGControls.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"

namespace {

// Runs one real frame of a scene and checks the colour that reaches the window. The context class
// below makes a GL context on the window, looks up the few entry points a clear needs and forwards
// the scene's viewport and clear calls to them. The test registers that class, gives the scene a
// mask and a colour, and lets the message loop paint. The pixel is read inside the paint handler,
// while the frame's context is in use, and checked afterwards.
constexpr unsigned GL_COLOR_BUFFER_BIT = 0x4000;
constexpr unsigned GL_RGBA = 0x1908;
constexpr unsigned GL_UNSIGNED_BYTE = 0x1401;

// Just enough of a GL context to clear a frame.
class TClearingContext : public TCGContextBase {
public:
  // The window is stored first because activation and destruction go back to it. The entry points
  // stay null until this has run, so no frame may be prepared before it.
  void CreateContext(TPlatformWindow* DC) override {
    FWindow = DC;
    FHandle = DC->CreateGLContext();
    FClearColor = reinterpret_cast<void (*)(float, float, float, float)>(DC->GetGLProcAddress("glClearColor"));
    FClear = reinterpret_cast<void (*)(unsigned)>(DC->GetGLProcAddress("glClear"));
    FViewport = reinterpret_cast<void (*)(int, int, int, int)>(DC->GetGLProcAddress("glViewport"));
    ReadPixels = reinterpret_cast<void (*)(int, int, int, int, unsigned, unsigned, void*)>(
        DC->GetGLProcAddress("glReadPixels"));
  }
  // Asks the window which context is current and skips the switch when it is already this one.
  void Activate() override {
    if (FWindow->CurrentGLContext() != FHandle) FWindow->MakeGLCurrent(FHandle);
  }
  void Deactivate() override {
    TCGContextBase::Deactivate();
    FWindow->MakeGLCurrent(nullptr);
  }
  void SetViewPort(const TRect& R) override { FViewport(R.Left, R.Top, R.Width(), R.Height()); }
  void PrepareNewFrame(std::uint32_t ClearBits, const TColor4f& Color) override {
    FClearColor(Color.Red, Color.Green, Color.Blue, Color.Alpha);
    FClear(ClearBits);
  }
  // The handle is nulled after deletion because IsContextCreated judges by it alone.
  void DestroyContext() override {
    FWindow->DeleteGLContext(FHandle);
    FHandle = nullptr;
  }
  bool IsContextCreated() override { return FHandle != nullptr; }

  void (*ReadPixels)(int, int, int, int, unsigned, unsigned, void*) = nullptr;

private:
  TPlatformWindow* FWindow = nullptr;
  TGLContextHandle FHandle = nullptr;
  void (*FClearColor)(float, float, float, float) = nullptr;
  void (*FClear)(unsigned) = nullptr;
  void (*FViewport)(int, int, int, int) = nullptr;
};

}  // namespace

TEST(SceneWindow, AFrameClearsTheWindowToTheScenesColour) {
  const std::unique_ptr<TPlatform> sdl = CreateSdlPlatform();
  // Declared after the platform and before the root, so on leaving the test the root goes first,
  // then the scope, then the platform.
  TPlatformScope scope(*sdl);
  SetContextClass(&ContextClassOf<TClearingContext>);
  TComponent root(nullptr);
  auto* scene = new TCGScene(&root);
  scene->SetBounds(0, 0, 64, 48);
  scene->SetClearMask(GL_COLOR_BUFFER_BIT);
  scene->SetColor(0xFF8000);  // blue 255, green 128, red 0
  unsigned char pixel[4] = {};
  int frames = 0;
  scene->OnPaint = [&](TObject*) {
    ++frames;
    // The downcast holds because TClearingContext is the class registered above.
    auto* context = static_cast<TClearingContext*>(scene->GraphicContext());
    context->ReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  };
  scene->HandleNeeded();
  ASSERT_TRUE(scene->IsRenderingContextAvailable());
  // Invalidating only asks for a paint; the handler runs while messages are processed, and one
  // request must give exactly one frame.
  scene->Invalidate();
  TMessageLoop::ProcessMessages();
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 128);
  EXPECT_EQ(pixel[2], 255);
  scene->DoFreeContext();
  EXPECT_EQ(scene->GraphicContext(), nullptr);
  // The registered class outlives this test's objects unless it is reset here.
  SetContextClass(nullptr);
}
