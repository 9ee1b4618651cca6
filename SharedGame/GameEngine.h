#pragma once
// The one place where the running game's objects live for the whole program: the scenario,
// the game state, the campaign controller with the active scenario's constants, the mounted
// save archive, and the turn engine's history log and game lobby. Never instantiated.
//
// The history log and the lobby belong to the turn engine, a library above this one: the
// holder keeps them through TTurnEngineHooks, which the turn engine installs before the
// holder is created. Without hooks both slots stay empty.
//
// Game and Scenario are replaced only under the lobby's write lock or while no lobby thread
// runs; GameLoading and GameClosing are read by worker threads between steps.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "SharedGame/GameData.h"

class TCampaignController;
class TGameHistoryLog;  // the turn engine's event history
class TGameSave;
class TGameStream;
class TIndexedObject;
class TLobbyBase;  // the turn engine's game lobby
class TScenarioInfo;
class TScenarioSettingsInfo;
class TUniqueNamedObject;

// What the holder asks of the turn engine: making, clearing and freeing the history log,
// freeing a lobby and letting a lobby install its event classes.
struct TTurnEngineHooks {
  TGameHistoryLog* (*CreateHistoryLog)() = nullptr;
  void (*ClearHistoryLog)(TGameHistoryLog& AEvents) = nullptr;
  void (*FreeHistoryLog)(TGameHistoryLog* AEvents) = nullptr;
  void (*InitCustomEvents)(TLobbyBase& ALobby) = nullptr;
  void (*FreeLobby)(TLobbyBase* ALobby) = nullptr;
};

// Frees a lobby through the turn engine's hook.
struct TLobbyRelease {
  void operator()(TLobbyBase* ALobby) const;
};
using TLobbyPtr = std::unique_ptr<TLobbyBase, TLobbyRelease>;

class TGameEngine {
 public:
  TGameEngine() = delete;

  // Installs the turn engine's hooks; before ClassCreate.
  static void SetTurnEngineHooks(const TTurnEngineHooks& AHooks);
  // The module's start: the history log (when the turn engine is there), the campaign
  // controller on ":active:", and the hooks through which the media player finds the
  // scenario's sounds and the engine texts its goods' titles.
  static void ClassCreate();
  // The module's end: frees the lobby, removes the hooks, frees the game state, the scenario,
  // the history log, the current save and the controller.
  static void ClassDestroy();

  static TGameHistoryLog* Events() { return FEvents; }
  static TLobbyBase* Lobby() { return FLobby.get(); }
  // Nothing for the present lobby; otherwise frees the present one, keeps ALobby and lets it
  // install its event classes (InitCustomEvents). Main thread.
  static void SetLobby(TLobbyPtr ALobby);
  // Null while no game is begun.
  static TScenarioInfo* Scenario() { return FScenarioInfo.get(); }
  static TGameData* Game() { return FGame.load(std::memory_order_acquire); }
  // The game and the scenario of a running game; a developer error without one.
  static TGameData& RunningGame();
  static const TScenarioInfo& RunningScenario();
  // The active scenario's constants; null while no scenario is chosen.
  static const TScenarioSettingsInfo* ScenarioSettings();
  static const TScenarioSettingsInfo* GetScenarioSettings() { return ScenarioSettings(); }
  static bool GameLoading() { return FGameLoading.load(std::memory_order_acquire); }
  static void SetGameLoading(bool AValue) { FGameLoading.store(AValue, std::memory_order_release); }
  static bool GameClosing() { return FGameClosing.load(std::memory_order_acquire); }
  // Set ahead of StopGame when the close of the window must wait for the lobby's tasks.
  static void SetGameClosing(bool AValue) { FGameClosing.store(AValue, std::memory_order_release); }

  // Frees the scenario and makes an empty one.
  static void InitScenarioInfo();
  // Frees the game state and makes an empty one of the scenario and its constants.
  static void InitGame();
  static void FreeGame();
  static void FreeScenarioInfo();
  // Installs ANewGame without freeing the present state, which it returns with its queued
  // notifications dropped.
  static TGameDataPtr ReplaceGame(TGameDataPtr ANewGame);
  // Sets GameClosing and lets the interface close the game; its stop procedure (main thread)
  // drops a lobby the interface left, clears the history log, frees the game state and the
  // scenario, runs AAfterClose and clears GameClosing.
  static void StopGame(std::function<void()> AAfterClose);

  // Mounts the save archive ASave (coded with ASecret, empty for none) so that its
  // "main.ini" reads as ":active:\main.ini"; a save mounted before is unmounted first.
  static void GenerateCurrentSave(const std::string& ASave, const std::string& ASecret);
  // Unmounts the current save, if any: the scenario's own "main.ini" reads again.
  static void DropCurrentSave();
  // Chooses campaign and scenario; an empty campaign also unmounts the current save.
  static void SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName);
  // Campaign, a character of code 0 and scenario: the key network peers compare.
  static std::string GetCampaign();
  // Campaign, "\" and scenario, for messages.
  static std::string GetCampaignReadable();
  // Writes the campaign and scenario names into the current block of a save header.
  static void SaveScenario(TGameStream& AWriter);

  // The game or scenario object of class AClass by identifier: TFractionData, TBuildInfo,
  // TIdeologyInfo. An empty identifier gives null; an unknown one raises the lookup's
  // EGameDataException; another class raises "Error Message". Scenario objects stay
  // read-only: take them as const.
  static TUniqueNamedObject* GetClassObject(const std::type_info& AClass, std::string_view AIdentificator);
  // By index: TZoneData (by number), TReceipt, TStoryEventInfo, TRandomEventInfo,
  // TGoodsInfo (by position). A negative index gives null; a position beyond its list is
  // ERangeError; another class raises "Error Message".
  static TIndexedObject* GetClassObject(const std::type_info& AClass, std::int32_t AIndex);
  template <class T>
  static T* GetClassObject(std::string_view AIdentificator) {
    return dynamic_cast<T*>(GetClassObject(typeid(std::remove_const_t<T>), AIdentificator));
  }
  template <class T>
  static T* GetClassObject(std::int32_t AIndex) {
    return dynamic_cast<T*>(GetClassObject(typeid(std::remove_const_t<T>), AIndex));
  }

 private:
  friend struct TLobbyRelease;

  static TCampaignController& Campaign();
  // Frees the lobby while Lobby() still answers it, so work its threads finish meanwhile
  // still finds it.
  static void DropLobby();
  // Installs AGame and returns the state it replaces.
  static TGameDataPtr SwapGame(TGameDataPtr AGame);

  static TTurnEngineHooks FHooks;
  static TGameHistoryLog* FEvents;
  static TLobbyPtr FLobby;
  static std::unique_ptr<TScenarioInfo> FScenarioInfo;
  static TGameDataPtr FGameData;
  // FGameData's state, read by the screens between the lobby's locks while a rejoin replaces it.
  static std::atomic<TGameData*> FGame;
  static std::unique_ptr<TCampaignController> FCampaign;
  static std::shared_ptr<TGameSave> FCurrentSave;
  static std::atomic<bool> FGameClosing;
  static std::atomic<bool> FGameLoading;
};
