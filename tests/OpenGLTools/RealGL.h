#pragma once
// A hidden window of the installed platform with a current OpenGL context, and the call
// table loaded from its driver; made once per test program, used by the real-driver tests.

#include <array>
#include <cstdint>
#include <memory>

#include "OpenGLTools/GLFunctions.h"
#include "platform/Window.h"

class TRealGL {
public:
  static constexpr int Width = 64;
  static constexpr int Height = 64;

  // The context, made on first use; raises when the driver offers none.
  static TRealGL& Get();
  // Makes the context current and puts its table into GL.
  void Use();
  // Loads the table from the driver again (InitializeAll through the window's lookup).
  void Load();
  // The colour at (AX, AY) of the drawn frame, Y counted from the top.
  std::array<std::uint8_t, 4> Pixel(int AX, int AY) const;

  ~TRealGL();

private:
  TRealGL();
  std::unique_ptr<TPlatformWindow> FWindow;
  TGLContextHandle FContext = nullptr;
  TGLFunctions FTable;
};
