// One frame of the bundled map "vurn" in a 1280 x 720 view as the world screen draws it during a
// game (the picture's tiles, three zone highlights, forty zone icons), on Mesa's software
// renderer under SDL's offscreen driver. The map covers the whole view, so no clear is needed;
// the frame is finished (glFinish) inside the measured time; the first frame, which uploads
// the textures, is not measured.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureData.h"
#include "core/Threads.h"
#include "tests/UnitsWindow/MapWindow.h"
#include "tests/UnitsWindow/VurnbasinMap.h"

namespace {

void BM_MapFrame(benchmark::State& AState) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  TThread::SetMainThread();
  TMapGL::Get().Use();
  GL.glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &Max3dTextureSize);
  RegisterBackendPatterns(ProgramGenerator());
  GL.glEnable(GL_BLEND);
  GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  {
    TVurnbasinMap scene(TV_SOURCE_DIR "/data");
    scene.Map().UpdateImage();
    GL.glFinish();
    for (auto _ : AState) {
      scene.Map().UpdateImage();
      GL.glFinish();
    }
  }
  ProgramGenerator().FreeContext();
  FinalizeProgramGenerator();
  if (LogOutputAllErrors("BM_MapFrame", "end")) AState.SkipWithError("a GL error is pending");
}
BENCHMARK(BM_MapFrame)->Name("MapFrame1280x720")->Unit(benchmark::kMillisecond)->Repetitions(10);

}  // namespace
