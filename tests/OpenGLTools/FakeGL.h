#pragma once
// A recording stand-in for the OpenGL driver: while it lives, the call table holds its fake
// entry points; each call that changes state is written as one line ("glUseProgram(7)"),
// and queries are answered from the fields below.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLLoader.h"

// The recorded calls whose text starts with AStart, in order.
std::vector<std::string> Matching(const std::vector<std::string>& ACalls, const std::string& AStart);

class TFakeGL {
public:
  TFakeGL();   // installs the fakes (and the fake lookup) over the current table
  ~TFakeGL();  // puts the previous table and lookup back
  TFakeGL(const TFakeGL&) = delete;
  TFakeGL& operator=(const TFakeGL&) = delete;

  // The recorded calls since the last TakeCalls, which empties the record.
  std::vector<std::string> TakeCalls();
  std::vector<std::string> Calls;

  // Driver answers.
  std::deque<GLenum> PendingErrors;  // glGetError takes them in order, then 0
  std::string FailingCall;           // a recorded call starting with this text queues FailingError
  GLenum FailingError = GL_INVALID_OPERATION;
  std::string Version = "2.1 Fake";
  std::string Vendor = "Fake";
  std::string ExtensionString;
  bool LinkSucceeds = true;
  bool CreateShaderFails = false;
  std::string ShaderLog;   // every shader's info log
  std::string ProgramLog;  // every program's info log
  std::set<std::string> UnusedUniforms;  // glGetUniformLocation gives -1 for these

  // What was compiled: the source parts of each shader by name.
  std::map<GLuint, std::vector<std::string>> ShaderParts;
  std::map<GLuint, GLenum> ShaderTypes;

  // The lookup: faked functions by their address, names in MissingEntryPoints as null, any
  // other name as a non-null address that must never be called (as GLX answers).
  std::set<std::string> MissingEntryPoints;
  std::vector<std::string> LookedUp;  // every name asked for, in order
  static void* Lookup(const char* AName);

  // Textures and buffers: what was uploaded into each name (one byte per component, the
  // rows as sent), and what is bound to each target.
  struct TImage {
    GLsizei Width = 0;
    GLsizei Height = 0;
    int PixelSize = 0;  // bytes per pixel
    std::vector<std::uint8_t> Pixels;
    std::vector<std::vector<std::uint8_t>> MipLevels;  // level 1 first, as sent
  };
  std::map<GLuint, TImage> Textures;
  std::map<GLuint, std::vector<std::uint8_t>> Buffers;
  std::map<GLenum, GLuint> BoundTextures;  // by target (texture units are not told apart)
  std::map<GLenum, GLuint> BoundBuffers;   // by target
  std::map<GLenum, GLint> Integers;        // what glGetIntegerv answers; 0 for the rest

  static TFakeGL& Current();
  GLuint NextName = 1;  // the next shader, program, texture or buffer name handed out
  std::map<std::string, GLint> UniformLocations;  // locations handed out so far, by name

private:
  TFakeGL* FPrevious;
  TGLFunctions FSavedTable;
  TGLProcAddressLookup FSavedLookup;
};
