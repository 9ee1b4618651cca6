/*
 * Creates one window and context on first use and keeps the driver's call table beside them. Load
 * fills that table through GL but puts the previous GL back, so tests have to call Use before they
 * draw or read a pixel.
 */
#include "tests/OpenGLTools/RealGL.h"

#include "OpenGLTools/OpenGLLoader.h"

TRealGL& TRealGL::Get() {
  static TRealGL context;
  return context;
}

TRealGL::TRealGL() {
  FWindow = Platform().CreateWindow(TWindowParams{"OpenGL tests", Width, Height, false});
  FContext = FWindow->CreateGLContext();
  Load();
}

TRealGL::~TRealGL() {
  GL = TGLFunctions();
  FWindow->DeleteGLContext(FContext);
}

void TRealGL::Load() {
  FWindow->MakeGLCurrent(FContext);
  const TGLFunctions saved = GL;
  TPlatformWindow* window = FWindow.get();
  // The lookup is replaced just for the loading and then restored, since it refers to this window.
  const TGLProcAddressLookup previous = SetGLProcAddressLookup(
      [window](const char* AName) { return window->GetGLProcAddress(AName); });
  InitializeAll();
  FTable = GL;
  GL = saved;
  SetGLProcAddressLookup(previous);
}

void TRealGL::Use() {
  FWindow->MakeGLCurrent(FContext);
  GL = FTable;
}

std::array<std::uint8_t, 4> TRealGL::Pixel(int AX, int AY) const {
  std::array<std::uint8_t, 4> colour{};
  // GL counts rows from the bottom, so AY = 0 reads row 63.
  GL.glReadPixels(AX, Height - 1 - AY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
  return colour;
}
