#pragma once
// A hidden 1280 x 720 window of the installed platform with the backend's OpenGL context on it
// (Mesa's software renderer under SDL's offscreen driver in tests and benchmarks), its call
// table kept apart from GL, and the frame read back.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "CustomGraphicVCL/GraphicContext.h"
#include "OpenGLTools/GLFunctions.h"
#include "platform/Window.h"

using TRgba = std::array<std::uint8_t, 4>;

// The window's context, made on first use.
class TMapGL {
public:
  static constexpr int Width = 1280;
  static constexpr int Height = 720;

  static TMapGL& Get();
  // Makes the context current, puts its table into GL and the whole window into the viewport.
  void Use();
  // The drawn frame, Width x Height pixels, row 0 at the top.
  std::vector<TRgba> Frame() const;

  ~TMapGL();

private:
  TMapGL();
  std::unique_ptr<TPlatformWindow> FWindow;
  std::unique_ptr<TCGContextBase> FContext;
  TGLFunctions FTable;
};

