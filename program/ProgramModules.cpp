#include "program/ProgramModules.h"

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/UserFolders.h"
#include "OpenGLTools/CustomContext.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureCache.h"
#include "network/NetworkEvents.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MovePaths.h"
#include "UnitsForm/Army/ArmyMove.h"
#include "UnitsForm/Army/AtackResult.h"
#include "UnitsForm/Diplomacy/DiplomacyShown.h"
#include "UnitsForm/Diplomacy/SelectTrader.h"
#include "UnitsForm/Zone/SearchArts.h"
#include "UnitsForm/Zone/Spy.h"
#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/Achievements.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/TurnEngine.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "platform/RealFiles.h"
#include "program/ProgramScreens.h"
#include "services/DebugUtils.h"
#include "services/HTTPClient.h"
#include "audio/MediaPlayer.h"

namespace {

void FinalizeDebugUtils() { SetLogger(nullptr); }

void InitializeMediaPlayer() { MediaPlayerInitialize(); }

void InitializeEnabledMoves() { EnabledMoves.Initialize(); }

void FinalizeEnabledMoves() { EnabledMoves.Finalize(); }

// The holder keeps the turn engine's history log and lobbies, so their hooks come first.
void InitializeGameEngine() {
  InstallTurnEngine();
  TGameEngine::ClassCreate();
}

// Whether a program without screens, sound and network needs the module.
enum class TModuleUse { muHeadless, muInterface };

struct TListedModule {
  TModule Module;
  TModuleUse Use;
};

std::vector<TListedModule> ListedModules() {
  using enum TModuleUse;
  return {
      {{"FileManager", nullptr, DropRealPathCache}, muHeadless},
      {{"uFileUtils", nullptr, TFU::Clear}, muHeadless},
      {{"WorkWithIniFiles", InitWorkWithIniFiles, DoneWorkWithIniFiles}, muHeadless},
      {{"uDebugUtils", nullptr, FinalizeDebugUtils}, muHeadless},
      // The paths of the zone selected on the world map.
      {{"LoadZonaInfoHelper", InitializeEnabledMoves, FinalizeEnabledMoves}, muInterface},
      // Registers the one-fraction actions; the factory goes with "uGameEvents".
      {{"uUserActionEvents", UserActionEventsInitialize, nullptr}, muHeadless},
      // Registers diplomacy, money between fractions and the attack.
      {{"uTwoUserActionEvents", TwoUserActionEventsInitialize, nullptr}, muHeadless},
      {{"UI2DUtils", nullptr, FinalizeProgramGenerator}, muInterface},
      {{"OpenGLWrappers", InitializeOpenGLBackend, FreeTextureCache}, muInterface},
      {{"uMediaPlayer", InitializeMediaPlayer, MediaPlayerFinalize}, muInterface},
      // Registers the computer players' bonus goods event.
      {{"lAI", AIInitialize, nullptr}, muHeadless},
      // Registers the events only network games make.
      {{"uNetwork", NetworkInitialize, nullptr}, muHeadless},
      // The screens' display classes, each installed over its logic event: the contact with a
      // trader that opens the market, the spying, the diplomacy events shown on the diplomacy
      // screen, the artefact search, the army move and the battles.
      {{"fSelectTrader", SelectTraderInitialize, nullptr}, muInterface},
      {{"fSpy", SpyInitialize, nullptr}, muInterface},
      {{"fDiplomacy", DiplomacyInitialize, nullptr}, muInterface},
      {{"fSearchArts", SearchArtsInitialize, nullptr}, muInterface},
      {{"fArmyMove", ArmyMoveInitialize, nullptr}, muInterface},
      {{"fAtackResult", AtackResultInitialize, nullptr}, muInterface},
      // Registers the world events and puts them behind the end of the round.
      {{"lEvents", WorldEventsInitialize, nullptr}, muHeadless},
      // Registers the achievement event, so a game without screens can earn achievements.
      {{"lAchiv", AchievementsInitialize, nullptr}, muHeadless},
      // Registers the turn cycle's events; the factory goes with "uGameEvents".
      {{"lEndRound", EndRoundInitialize, nullptr}, muHeadless},
      // The factory outlives the engine holder: a lobby freed there may still make events
      // while its tasks drain.
      {{"uGameEvents", GameEventsInitialize, GameEventsFinalize}, muHeadless},
      {{"uGameEngine", InitializeGameEngine, TGameEngine::ClassDestroy}, muHeadless},
      {{"WinHTTP", HTTPClientInitialize, HTTPClientFinalize}, muInterface},
      // The program's own module: the screens the body creates, in their order.
      {{"TVX", RegisterProgramScreens, TProgramScreens::Clear}, muInterface},
  };
}

}  // namespace

std::vector<TModule> ProgramModules() {
  std::vector<TModule> modules;
  for (TListedModule& listed : ListedModules()) modules.push_back(std::move(listed.Module));
  return modules;
}

std::vector<TModule> HeadlessProgramModules() {
  std::vector<TModule> modules;
  for (TListedModule& listed : ListedModules())
    if (listed.Use == TModuleUse::muHeadless) modules.push_back(std::move(listed.Module));
  return modules;
}
