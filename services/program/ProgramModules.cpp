#include "services/program/ProgramModules.h"

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/UserFolders.h"
#include "OpenGLTools/CustomContext.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "platform/RealFiles.h"
#include "services/DebugUtils.h"

namespace {

void FinalizeDebugUtils() { SetLogger(nullptr); }

}  // namespace

std::vector<TModule> ProgramModules() {
  return {
      {"FileManager", nullptr, DropRealPathCache},
      {"uFileUtils", nullptr, TFU::Clear},
      {"WorkWithIniFiles", InitWorkWithIniFiles, DoneWorkWithIniFiles},
      {"uDebugUtils", nullptr, FinalizeDebugUtils},
      {"UI2DUtils", nullptr, FinalizeProgramGenerator},
      {"OpenGLWrappers", InitializeOpenGLBackend, nullptr},
  };
}
