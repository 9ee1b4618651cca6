/*
 * Joins the subsystems' start and release functions into one ordered table of modules. A null
 * first hook marks a module that has nothing to start and only cleans up at the end.
 */
#include "services/program/ProgramModules.h"

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/UserFolders.h"
#include "OpenGLTools/CustomContext.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/TurnEngine.h"
#include "platform/RealFiles.h"
#include "services/DebugUtils.h"
#include "services/HTTPClient.h"
#include "services/audio/MediaPlayer.h"

namespace {

// The six modules listed after uDebugUtils finalise before it, so the logger is still set while
// they shut down.
void FinalizeDebugUtils() { SetLogger(nullptr); }

void InitializeMediaPlayer() { MediaPlayerInitialize(); }

// The holder keeps the turn engine's history log and lobbies, so their hooks come first.
void InitializeGameEngine() {
  InstallTurnEngine();
  TGameEngine::ClassCreate();
}

}  // namespace

// The order of the rows is the contract: WinHTTP starts last and is released first, FileManager is
// released last. Moving a row changes what still exists when its hooks run.
std::vector<TModule> ProgramModules() {
  return {
      {"FileManager", nullptr, DropRealPathCache},
      {"uFileUtils", nullptr, TFU::Clear},
      {"WorkWithIniFiles", InitWorkWithIniFiles, DoneWorkWithIniFiles},
      {"uDebugUtils", nullptr, FinalizeDebugUtils},
      {"UI2DUtils", nullptr, FinalizeProgramGenerator},
      {"OpenGLWrappers", InitializeOpenGLBackend, FreeTextureCache},
      {"uMediaPlayer", InitializeMediaPlayer, MediaPlayerFinalize},
      {"uGameEngine", InitializeGameEngine, TGameEngine::ClassDestroy},
      {"uGameEvents", GameEventsInitialize, GameEventsFinalize},
      {"WinHTTP", HTTPClientInitialize, HTTPClientFinalize},
  };
}
