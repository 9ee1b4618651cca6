/*
 * Runs one window's OpenGL context from creation to deletion and passes viewport, clear and
 * scissor requests to the loaded call table. The GL calls act on whichever context is current on
 * the thread, so Activate has to come before them. The closing function is separate: it registers
 * the classes and shader patterns the toolkit later creates its objects from.
 */
#include "OpenGLTools/CustomContext.h"

#include "OpenGLTools/BitmapFont.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLLoader.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "core/SysUtils.h"

void TCustomContext::SetScissor(const TScissorRect& R) { GL.glScissor(R.Left, R.Bottom, R.Width, R.Height); }

void TCustomContext::DoScissorActive(bool IsActive) {
  if (IsActive) GL.glEnable(GL_SCISSOR_TEST);
  else GL.glDisable(GL_SCISSOR_TEST);
}

void TCustomContext::Activate() {
  if (FDC->CurrentGLContext() != FGLRC) FDC->MakeGLCurrent(FGLRC);
}

void TCustomContext::SetViewPort(const TRect& R) {
  // glViewport alone changes only the pixel mapping; the brushes read the size back through
  // GetViewPortSize, so both must change together.
  SetViewPortSize(R.Width(), R.Height());
  GL.glViewport(R.Left, R.Top, R.Width(), R.Height());
}

void TCustomContext::PrepareNewFrame(std::uint32_t ClearBits, const TColor4f& Color) {
  GL.glClearColor(Color.Red, Color.Green, Color.Blue, Color.Alpha);
  GL.glClear(ClearBits);
}

void TCustomContext::Deactivate() { FDC->MakeGLCurrent(nullptr); }

void TCustomContext::CreateContext(TPlatformWindow* DC) {
  FDC = DC;
  try {
    FGLRC = DC->CreateGLContext();
  } catch (const EOSError&) {
    throw EOSError("Creating render context fail.", std::current_exception());
  }
  // The lookup is this window's only while the table is filled.
  const TGLProcAddressLookup previous =
      SetGLProcAddressLookup([DC](const char* AName) { return DC->GetGLProcAddress(AName); });
  try {
    InitializeAll();
  } catch (...) {
    // The installed lookup captures DC, so it is taken out on failure too; destroying the context
    // then leaves FGLRC null, and IsContextCreated answers false.
    SetGLProcAddressLookup(previous);
    DestroyContext();
    throw;
  }
  SetGLProcAddressLookup(previous);
}

void TCustomContext::DestroyContext() {
  if (!FGLRC) return;
  try {
    FDC->MakeGLCurrent(nullptr);
    FDC->DeleteGLContext(FGLRC);
  } catch (...) {
    // The context goes either way; nothing can be done about a failed release.
  }
  FGLRC = nullptr;
}

void InitializeOpenGLBackend() {
  SetContextClass(&ContextClassOf<TCustomContext>);
  SetDefaultFontGeneratorClass(&FontGeneratorClassOf<TCustomFontGenerator>);
  SetSolidBrushClass(&SolidBrushClassOf<TSolidBrush>);
  RegisterBackendPatterns(ProgramGenerator());
}
