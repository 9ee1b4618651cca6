#pragma once
// The table through which every OpenGL call of the system goes: one pointer per entry
// point, filled by the loader from the platform's lookup, or by a test with fakes.
// Include it only from .cpp files: it brings in the GL headers.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1  // the prototypes give each pointer its type; nothing links them
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// OpenGL 1.0 and 1.1 functions the system calls (no group: every context has them).
#define TV_GL_BASE(X) \
  X(glGetError) X(glGetString) X(glGetIntegerv) X(glEnable) X(glDisable) X(glBindTexture) \
  X(glGenTextures) X(glDeleteTextures) X(glIsTexture) X(glTexImage1D) X(glTexImage2D) X(glTexSubImage2D) X(glTexParameteri) \
  X(glPixelStorei) X(glTexEnvi) X(glViewport) X(glScissor) X(glClear) X(glClearColor) X(glBlendFunc) \
  X(glBegin) X(glEnd) X(glReadPixels) X(glFinish) X(glHint)

// The version groups: the entry points each core version adds, as the registry lists them.
// 4 entry points
#define TV_GL_VERSION_1_2(X) \
  X(glDrawRangeElements) X(glTexImage3D) X(glTexSubImage3D) X(glCopyTexSubImage3D)

// 46 entry points
#define TV_GL_VERSION_1_3(X) \
  X(glActiveTexture) X(glSampleCoverage) X(glCompressedTexImage3D) X(glCompressedTexImage2D) \
  X(glCompressedTexImage1D) X(glCompressedTexSubImage3D) X(glCompressedTexSubImage2D) \
  X(glCompressedTexSubImage1D) X(glGetCompressedTexImage) X(glClientActiveTexture) \
  X(glMultiTexCoord1d) X(glMultiTexCoord1dv) X(glMultiTexCoord1f) X(glMultiTexCoord1fv) \
  X(glMultiTexCoord1i) X(glMultiTexCoord1iv) X(glMultiTexCoord1s) X(glMultiTexCoord1sv) \
  X(glMultiTexCoord2d) X(glMultiTexCoord2dv) X(glMultiTexCoord2f) X(glMultiTexCoord2fv) \
  X(glMultiTexCoord2i) X(glMultiTexCoord2iv) X(glMultiTexCoord2s) X(glMultiTexCoord2sv) \
  X(glMultiTexCoord3d) X(glMultiTexCoord3dv) X(glMultiTexCoord3f) X(glMultiTexCoord3fv) \
  X(glMultiTexCoord3i) X(glMultiTexCoord3iv) X(glMultiTexCoord3s) X(glMultiTexCoord3sv) \
  X(glMultiTexCoord4d) X(glMultiTexCoord4dv) X(glMultiTexCoord4f) X(glMultiTexCoord4fv) \
  X(glMultiTexCoord4i) X(glMultiTexCoord4iv) X(glMultiTexCoord4s) X(glMultiTexCoord4sv) \
  X(glLoadTransposeMatrixf) X(glLoadTransposeMatrixd) X(glMultTransposeMatrixf) \
  X(glMultTransposeMatrixd)

// 47 entry points
#define TV_GL_VERSION_1_4(X) \
  X(glBlendFuncSeparate) X(glMultiDrawArrays) X(glMultiDrawElements) X(glPointParameterf) \
  X(glPointParameterfv) X(glPointParameteri) X(glPointParameteriv) X(glFogCoordf) X(glFogCoordfv) \
  X(glFogCoordd) X(glFogCoorddv) X(glFogCoordPointer) X(glSecondaryColor3b) \
  X(glSecondaryColor3bv) X(glSecondaryColor3d) X(glSecondaryColor3dv) X(glSecondaryColor3f) \
  X(glSecondaryColor3fv) X(glSecondaryColor3i) X(glSecondaryColor3iv) X(glSecondaryColor3s) \
  X(glSecondaryColor3sv) X(glSecondaryColor3ub) X(glSecondaryColor3ubv) X(glSecondaryColor3ui) \
  X(glSecondaryColor3uiv) X(glSecondaryColor3us) X(glSecondaryColor3usv) \
  X(glSecondaryColorPointer) X(glWindowPos2d) X(glWindowPos2dv) X(glWindowPos2f) \
  X(glWindowPos2fv) X(glWindowPos2i) X(glWindowPos2iv) X(glWindowPos2s) X(glWindowPos2sv) \
  X(glWindowPos3d) X(glWindowPos3dv) X(glWindowPos3f) X(glWindowPos3fv) X(glWindowPos3i) \
  X(glWindowPos3iv) X(glWindowPos3s) X(glWindowPos3sv) X(glBlendColor) X(glBlendEquation)

// 19 entry points
#define TV_GL_VERSION_1_5(X) \
  X(glGenQueries) X(glDeleteQueries) X(glIsQuery) X(glBeginQuery) X(glEndQuery) X(glGetQueryiv) \
  X(glGetQueryObjectiv) X(glGetQueryObjectuiv) X(glBindBuffer) X(glDeleteBuffers) X(glGenBuffers) \
  X(glIsBuffer) X(glBufferData) X(glBufferSubData) X(glGetBufferSubData) X(glMapBuffer) \
  X(glUnmapBuffer) X(glGetBufferParameteriv) X(glGetBufferPointerv)

// 93 entry points
#define TV_GL_VERSION_2_0(X) \
  X(glBlendEquationSeparate) X(glDrawBuffers) X(glStencilOpSeparate) X(glStencilFuncSeparate) \
  X(glStencilMaskSeparate) X(glAttachShader) X(glBindAttribLocation) X(glCompileShader) \
  X(glCreateProgram) X(glCreateShader) X(glDeleteProgram) X(glDeleteShader) X(glDetachShader) \
  X(glDisableVertexAttribArray) X(glEnableVertexAttribArray) X(glGetActiveAttrib) \
  X(glGetActiveUniform) X(glGetAttachedShaders) X(glGetAttribLocation) X(glGetProgramiv) \
  X(glGetProgramInfoLog) X(glGetShaderiv) X(glGetShaderInfoLog) X(glGetShaderSource) \
  X(glGetUniformLocation) X(glGetUniformfv) X(glGetUniformiv) X(glGetVertexAttribdv) \
  X(glGetVertexAttribfv) X(glGetVertexAttribiv) X(glGetVertexAttribPointerv) X(glIsProgram) \
  X(glIsShader) X(glLinkProgram) X(glShaderSource) X(glUseProgram) X(glUniform1f) X(glUniform2f) \
  X(glUniform3f) X(glUniform4f) X(glUniform1i) X(glUniform2i) X(glUniform3i) X(glUniform4i) \
  X(glUniform1fv) X(glUniform2fv) X(glUniform3fv) X(glUniform4fv) X(glUniform1iv) X(glUniform2iv) \
  X(glUniform3iv) X(glUniform4iv) X(glUniformMatrix2fv) X(glUniformMatrix3fv) \
  X(glUniformMatrix4fv) X(glValidateProgram) X(glVertexAttrib1d) X(glVertexAttrib1dv) \
  X(glVertexAttrib1f) X(glVertexAttrib1fv) X(glVertexAttrib1s) X(glVertexAttrib1sv) \
  X(glVertexAttrib2d) X(glVertexAttrib2dv) X(glVertexAttrib2f) X(glVertexAttrib2fv) \
  X(glVertexAttrib2s) X(glVertexAttrib2sv) X(glVertexAttrib3d) X(glVertexAttrib3dv) \
  X(glVertexAttrib3f) X(glVertexAttrib3fv) X(glVertexAttrib3s) X(glVertexAttrib3sv) \
  X(glVertexAttrib4Nbv) X(glVertexAttrib4Niv) X(glVertexAttrib4Nsv) X(glVertexAttrib4Nub) \
  X(glVertexAttrib4Nubv) X(glVertexAttrib4Nuiv) X(glVertexAttrib4Nusv) X(glVertexAttrib4bv) \
  X(glVertexAttrib4d) X(glVertexAttrib4dv) X(glVertexAttrib4f) X(glVertexAttrib4fv) \
  X(glVertexAttrib4iv) X(glVertexAttrib4s) X(glVertexAttrib4sv) X(glVertexAttrib4ubv) \
  X(glVertexAttrib4uiv) X(glVertexAttrib4usv) X(glVertexAttribPointer)

// 6 entry points
#define TV_GL_VERSION_2_1(X) \
  X(glUniformMatrix2x3fv) X(glUniformMatrix3x2fv) X(glUniformMatrix2x4fv) X(glUniformMatrix4x2fv) \
  X(glUniformMatrix3x4fv) X(glUniformMatrix4x3fv)

// Every pointer has the type of the function it stands for; all are empty until loaded.
struct TGLFunctions {
#define TV_GL_POINTER(AName) decltype(&::AName) AName = nullptr;
  TV_GL_BASE(TV_GL_POINTER)
  TV_GL_VERSION_1_2(TV_GL_POINTER)
  TV_GL_VERSION_1_3(TV_GL_POINTER)
  TV_GL_VERSION_1_4(TV_GL_POINTER)
  TV_GL_VERSION_1_5(TV_GL_POINTER)
  TV_GL_VERSION_2_0(TV_GL_POINTER)
  TV_GL_VERSION_2_1(TV_GL_POINTER)
#undef TV_GL_POINTER
  void* wglCreateContextAttribsARB = nullptr;  // looked up by name only; never called here
};

// The process-wide table; main thread only, with the scene's context current.
extern TGLFunctions GL;
