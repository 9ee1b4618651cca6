/*
 * Gives tests one shared window and OpenGL context to draw into and read back; Use must come
 * before drawing or Frame, since creating the context leaves GL as it was.
 */
#include "tests/UnitsWindow/MapWindow.h"

#include <algorithm>

#include "OpenGLTools/CustomContext.h"

TMapGL& TMapGL::Get() {
  static TMapGL context;
  return context;
}

TMapGL::TMapGL() {
  FWindow = Platform().CreateWindow(TWindowParams{"Map tests", Width, Height, false});
  const TGLFunctions saved = GL;
  FContext = std::make_unique<TCustomContext>();
  FContext->CreateContext(FWindow.get());
  FTable = GL;
  GL = saved;
}

TMapGL::~TMapGL() {
  FContext->DestroyContext();
  GL = TGLFunctions();
}

void TMapGL::Use() {
  FContext->Activate();
  GL = FTable;
  FContext->SetViewPort(TRect(0, 0, Width, Height));
}

std::vector<TRgba> TMapGL::Frame() const {
  GL.glFinish();
  GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<TRgba> rows(static_cast<std::size_t>(Width) * Height);
  GL.glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  std::vector<TRgba> frame(rows.size());
  // glReadPixels delivers the bottom row first, so rows are mirrored: row 719 as read becomes row
  // 0.
  for (int y = 0; y < Height; ++y)
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(Height - 1 - y) * Width, Width,
                frame.begin() + static_cast<std::ptrdiff_t>(y) * Width);
  return frame;
}

