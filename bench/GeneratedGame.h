/*
 * Builds the whole fixture in the constructor and takes it down in the destructor. Bundled
 * scenario and map files are copied to a fresh folder, the grid is written over them, and then
 * settings, scenario and game are loaded in that order, each needing the one before. The file
 * manager pointer, error handler and running game are shared by the whole process, so only one
 * instance may live at a time.
 */
#pragma once
// A running game on the generated map of 200 zones (bench/GeneratedMap.h), laid in a temporary
// data folder. The game is installed as the engine holder's running game for its lifetime.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "bench/BenchSource.h"
#include "bench/GeneratedMap.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioSettings.h"
#include "SharedGame/ScenarioSources.h"
#include "services/Global.h"
#include "core/Threads.h"

class TGeneratedGame {
 public:
  static constexpr std::int32_t kWidth = kGeneratedWidth;
  static constexpr std::int32_t kHeight = kGeneratedHeight;
  static constexpr std::int32_t kZones = kWidth * kHeight;

  TGeneratedGame() {
    namespace fs = std::filesystem;
    TThread::SetMainThread();
    std::string pattern = (fs::temp_directory_path() / "tessvar-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string.
    if (!mkdtemp(pattern.data())) std::abort();
    FRoot = pattern;
    const fs::path data = BenchSourceDir() / "data";
    const fs::path active = FRoot / "data" / "active";
    fs::create_directories(active / "map");
    fs::copy(data / "campanings" / "jorv" / "ferrocove", active, fs::copy_options::recursive);
    fs::copy(data / "maps" / "ferro", active / "map", fs::copy_options::recursive);
    // Must follow both copies: it rereads the copied main.ini, keeps the sections it does not
    // generate and appends the 200 zones.
    WriteGeneratedMap(active / "map", active, kWidth, kHeight);

    // Errors are counted rather than fatal here, so all of them are printed before the check at
    // the end. The handler captures this and must not outlive the object.
    TGlobal::SetErrorMessage([this](const std::string& AText) {
      std::cerr << "data error: " << AText << "\n";
      ++FErrors;
    });
    InitWorkWithIniFiles();
    FManager = std::make_unique<TFileManager>((FRoot / "data").string());
    FM = FManager.get();
    FM->ConnectDirectoryAs("active", ":active:\\");
    TEngineSettings::InitMessages();

    {
      TIniReader settings(":active:\\settings.ini");
      FConstants.Load(settings);
    }
    TGameEngine::InitScenarioInfo();
    TScenarioInfo& scenario = *TGameEngine::Scenario();
    {
      TIniReader main(":active:\\main.ini");
      TFileManagerScenarioFiles files;
      scenario.Load(FOptions, FConstants, main, files);
    }
    TGameDataPtr game(new TGameData(scenario, FConstants));
    {
      TIniReader main(":active:\\main.ini");
      game->Load(true, FOptions, main);
    }
    FOptions.SetThroughAlliesMoveOption(TThroughAlliesMoveOption::tamoMoveAndAttack);
    TGameEngine::ReplaceGame(std::move(game));
    // Runs the calls queued for the main thread until none is left, before the error count is
    // read.
    while (TThread::CheckSynchronize(0)) {
    }
    if (FErrors != 0 || TGameEngine::RunningGame().ZonesCount() != kZones) {
      std::cerr << "the generated game did not load cleanly\n";
      std::abort();
    }
  }

  ~TGeneratedGame() {
    // The game goes before the scenario it was built from, and FM is cleared before its manager is
    // freed, so it never dangles.
    TGameEngine::ReplaceGame(nullptr);
    TGameEngine::FreeScenarioInfo();
    FM = nullptr;
    FManager.reset();
    ClearCache();
    DoneWorkWithIniFiles();
    while (TThread::CheckSynchronize(0)) {
    }
    TGlobal::SetHeadlessDefaults();
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FRoot, ignored);
  }

  TGameData& Game() const { return TGameEngine::RunningGame(); }

 private:
  std::filesystem::path FRoot;
  std::unique_ptr<TFileManager> FManager;
  TScenarioSettingsInfo FConstants;
  TScenarioSettings FOptions;
  std::int32_t FErrors = 0;
};
