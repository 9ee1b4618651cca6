#pragma once
// The OpenGL rendering context of the scene window, and the start-up step that hands the
// backend's classes to the toolkit.

#include "CustomGraphicVCL/GraphicContext.h"
#include "platform/Window.h"

// The window's GL context; its entry points are loaded when it is created.
class TCustomContext : public TCGContextBase {
public:
  void SetScissor(const TScissorRect& R) override;
  void DoScissorActive(bool IsActive) override;
  // Makes the context current unless it already is; raises EOSError on failure.
  void Activate() override;
  // The viewport and the size every shader reads.
  void SetViewPort(const TRect& R) override;
  void PrepareNewFrame(std::uint32_t ClearBits, const TColor4f& Color) override;
  // Releases the context from the thread (clips are not checked).
  void Deactivate() override;
  // Creates a context on the window, current afterwards, and loads the call table; raises
  // EOSError "Creating render context fail." around the window's reason when it has none to give.
  void CreateContext(TPlatformWindow* DC) override;
  // Ignores failures.
  void DestroyContext() override;
  bool IsContextCreated() override { return FGLRC != nullptr; }

private:
  TPlatformWindow* FDC = nullptr;
  TGLContextHandle FGLRC = nullptr;
};

// Registers the context, font backend and solid brush classes and the backend's shader
// patterns; once, before any scene window exists.
void InitializeOpenGLBackend();
