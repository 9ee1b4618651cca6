#pragma once
// A running game on a generated map of 200 zones for the benchmarks: the bundled "ferrocove"
// scenario laid in a temporary data folder with its map replaced by a 20 x 10 grid (links to
// the neighbours on the right and below, both ways, and every fifth zone also to its lower
// right neighbour), owners in four bands with a seeded scattering, and seeded troops and
// mutants. The game is installed as the engine holder's running game for its lifetime.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSource.h"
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
  static constexpr std::int32_t kWidth = 20;
  static constexpr std::int32_t kHeight = 10;
  static constexpr std::int32_t kZones = kWidth * kHeight;

  TGeneratedGame() {
    namespace fs = std::filesystem;
    TThread::SetMainThread();
    std::string pattern = (fs::temp_directory_path() / "tessvar-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    FRoot = pattern;
    const fs::path data = BenchSourceDir() / "data";
    const fs::path active = FRoot / "data" / "active";
    fs::create_directories(active / "map");
    fs::copy(data / "campanings" / "jorv" / "ferrocove", active, fs::copy_options::recursive);
    fs::copy(data / "maps" / "ferro", active / "map", fs::copy_options::recursive);
    GenerateMap(active);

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
    while (TThread::CheckSynchronize(0)) {
    }
    if (FErrors != 0 || TGameEngine::RunningGame().ZonesCount() != kZones) {
      std::cerr << "the generated game did not load cleanly\n";
      std::abort();
    }
  }

  ~TGeneratedGame() {
    TGameEngine::ReplaceGame(nullptr);
    TGameEngine::FreeScenarioInfo();
    FM = nullptr;
    FManager.reset();
    ClearCache();
    DoneWorkWithIniFiles();
    while (TThread::CheckSynchronize(0)) {
    }
    TGlobal::SetHeadlessDefaults();
    std::error_code ignored;
    std::filesystem::remove_all(FRoot, ignored);
  }

  TGameData& Game() const { return TGameEngine::RunningGame(); }

 private:
  static void Write(const std::filesystem::path& APath, const std::string& AText) {
    std::ofstream(APath, std::ios::binary) << AText;
  }

  static std::string Zona(std::int32_t AZone) { return "Zona" + std::to_string(AZone); }

  void GenerateMap(const std::filesystem::path& AActive) {
    std::mt19937 random(20240611);
    const auto chance = [&](std::int32_t APercent) {
      return std::uniform_int_distribution<std::int32_t>(0, 99)(random) < APercent;
    };
    const auto upTo = [&](std::int32_t AMax) { return std::uniform_int_distribution<std::int32_t>(0, AMax)(random); };

    std::map<std::int32_t, std::vector<std::int32_t>> links;
    const auto link = [&](std::int32_t A, std::int32_t B) {
      links[A].push_back(B);
      links[B].push_back(A);
    };
    const char* bands[] = {"wardens", "drifters", "ashen", "Mutants"};
    const char* others[] = {"drifters", "ashen", "wardens", "wardens"};
    std::vector<std::string> owners(kZones + 1);
    for (std::int32_t y = 0; y < kHeight; ++y)
      for (std::int32_t x = 0; x < kWidth; ++x) {
        const std::int32_t zone = y * kWidth + x + 1;
        if (x + 1 < kWidth) link(zone, zone + 1);
        if (y + 1 < kHeight) link(zone, zone + kWidth);
        if (zone % 5 == 0 && x + 1 < kWidth && y + 1 < kHeight) link(zone, zone + kWidth + 1);
        const std::int32_t band = x / 5;
        owners[static_cast<std::size_t>(zone)] = chance(15) ? others[band] : bands[band];
      }

    std::ostringstream linkText, terrain, arts, info, images, icons, main;
    for (const auto& [zone, targets] : links) {
      linkText << "[Zona-" << zone << "]\nCount=" << targets.size() << "\n";
      for (std::size_t i = 0; i < targets.size(); ++i) linkText << i + 1 << "=" << targets[i] << "\n";
    }
    const char* terrains[] = {"plain", "swamp", "industrial", "ruins"};
    const char* locations[] = {"cove", "dunes", "foundry"};
    std::map<std::string, std::int32_t> mains;
    for (std::int32_t zone = 1; zone <= kZones; ++zone) {
      const std::string& owner = owners[static_cast<std::size_t>(zone)];
      terrain << Zona(zone) << "=" << terrains[zone % 4] << "\n";
      arts << Zona(zone) << "=" << zone % 8 << "\n";
      info << Zona(zone) << "=" << locations[zone % 3] << "\n";
      images << Zona(zone) << "=gfx\\zones\\cove.png\n";
      icons << Zona(zone) << "-X=" << (zone - 1) % kWidth * 30 + 15 << "\n"
            << Zona(zone) << "-Y=" << (zone - 1) / kWidth * 30 + 15 << "\n";
      const bool mutants = owner == "Mutants";
      main << "[" << Zona(zone) << "]\n";
      for (std::int32_t rank = 1; rank <= 4; ++rank)
        main << "Unit" << rank << "=" << (mutants ? 0 : upTo(40 / rank)) << "\nMutant" << rank << "="
             << (mutants || chance(20) ? upTo(30 / rank) : 0) << "\n";
      main << "Owner=" << owner << "\n";
      if (!mutants && !mains.contains(owner)) mains[owner] = zone;
    }
    main << "[MainZoneFraction]\nMutants=0\n";
    for (const auto& [fraction, zone] : mains) main << fraction << "=" << zone << "\n";
    // The wardens and the ashen stand together against the drifters; everybody fights the
    // mutants.
    main << "[Diplomacy]\nwardens-drifters=0\ndrifters-ashen=0\nwardens-ashen=2\n"
         << "wardens-Mutants=-1\ndrifters-Mutants=-1\nashen-Mutants=-1\n";

    Write(AActive / "map" / "links.ini", linkText.str());
    Write(AActive / "map" / "territories.ini",
          "[Zona-TypeLand]\n" + terrain.str() + "[TypeArts]\n" + arts.str() + "[Zona-Recruits]\n");
    Write(AActive / "map" / "territoriesinfo.ini", "[Location]\n" + info.str() + "[Image]\n" + images.str());
    Write(AActive / "map" / "territories_icon_coordinates.ini", "[Icons]\n" + icons.str());
    Write(AActive / "map" / "map.bt", AreaFile());
    Write(AActive / "main.ini", WithoutZones(AActive / "main.ini") + main.str());
  }

  // An area file of version 2 that announces the zones and an empty table of centres, with no
  // raster: nothing here draws the map.
  static std::string AreaFile() {
    std::string bytes{'G', 'B', 'M', '\0'};
    const auto put32 = [&](std::uint32_t AValue) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((AValue >> (8 * i)) & 0xFF));
    };
    put32(0);  // width
    put32(0);  // height
    bytes.push_back(1);  // bytes per pixel
    bytes.push_back(2);  // version
    bytes.push_back(4);  // bytes per centre
    bytes.push_back(0);  // not packed
    put32(kZones);
    bytes.append(static_cast<std::size_t>(kZones) * 4, '\0');
    return bytes;
  }

  // The scenario's "main.ini" without the sections the generator writes again.
  static std::string WithoutZones(const std::filesystem::path& APath) {
    std::ifstream in(APath);
    std::string result;
    bool skip = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("[")) {
        skip = line.starts_with("[Zona") || line == "[MainZoneFraction]" || line == "[Diplomacy]";
      }
      if (!skip) result += line + "\n";
    }
    return result;
  }

  std::filesystem::path FRoot;
  std::unique_ptr<TFileManager> FManager;
  TScenarioSettingsInfo FConstants;
  TScenarioSettings FOptions;
  std::int32_t FErrors = 0;
};
