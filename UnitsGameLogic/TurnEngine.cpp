/*
 * Fills a set of hooks with small captureless lambdas, each forwarding to one history log or lobby
 * call, and passes it to TGameEngine, which thereby gets at these classes indirectly.
 */
#include "UnitsGameLogic/TurnEngine.h"

#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"

void InstallTurnEngine() {
  TTurnEngineHooks hooks;
  hooks.CreateHistoryLog = [] { return new TGameHistoryLog(); };
  hooks.ClearHistoryLog = [](TGameHistoryLog& AEvents) { AEvents.Clear(); };
  hooks.FreeHistoryLog = [](TGameHistoryLog* AEvents) { delete AEvents; };
  hooks.InitCustomEvents = [](TLobbyBase& ALobby) { ALobby.InitCustomEvents(); };
  hooks.FreeLobby = [](TLobbyBase* ALobby) { TLobbyBase::Free(ALobby); };
  TGameEngine::SetTurnEngineHooks(hooks);
}
